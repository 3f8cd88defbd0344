// The Differential Evolution driver: reads the DE and DS data files that
// "DEin.r" and "DSin.r" name, spreads the initial population around the
// run's design, runs the engine and reports.
#pragma once

#include <string_view>

#include "design/design_vector.h"
#include "optim/de_settings.h"
#include "optim/differential_evolution.h"
#include "base/case_folder.h"
#include "design/run_state.h"

namespace korvane {

// The name of the engine's convergence log in the case folder.
inline constexpr const char* kDeOutputFile = "DEout.txt";

// The bounds of the initial population for the run's design: x + 0.05 and
// x - 0.02 for Bezier variables (x +- bezierRange when that is above 0), the
// parameter bounds for PARSEC and BP3333, and for pressure-distribution
// targets the bounds of the free spacing variables (the last ones): in the
// classic set-up [0, 1] for the scaled stagger and [0.1, 2] for the
// pitch/chord ratio, else around the case's spacing.
void BuildDeBounds(const RunState& state, const DesignVector& design, DesignVector* upper,
                   DesignVector* lower, double bezierRange = 0.0);

// Optimizes the design in place with Differential Evolution. Returns false
// when the engine did not run: its data file cannot be read, it refused its
// settings or its convergence log cannot be created.
bool OptimizeDifferentialEvolution(const RunContext& context, DesignVector& design, double ftol);

}  // namespace korvane
