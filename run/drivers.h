// The optimizer drivers a run can dispatch to, by the keyword of "Optimizr.r".
#pragma once

#include <span>

#include "design/design_vector.h"

namespace korvane {

struct RunContext;

// A driver optimizes the design vector in place and ends with one more
// evaluation of its best design with the final-output flag set. It returns
// false when its optimizer did not run (settings refused, a file it needs
// missing): nothing was optimized or evaluated.
using OptimizerDriver = bool (*)(const RunContext& context, DesignVector& design, double ftol);

struct OptimizerEntry {
  const char* keyword;  // as written in "Optimizr.r"
  const char* name;     // as shown to the user
  OptimizerDriver driver;  // nullptr while the optimizer is not part of this build
};

// The dispatch table, in the order the keywords are compared.
std::span<const OptimizerEntry> OptimizerDrivers();

}  // namespace korvane
