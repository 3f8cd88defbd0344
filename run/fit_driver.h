// Least squares on the differences the objective sums ("LeastSq" in
// "Optimizr.r", and korvane-cli fit): Levenberg-Marquardt from the case's
// initial design. For a profile target the differences are the ordinates at
// every target point; for a pressure target the Cp differences at every
// target point and the outlet-angle difference. Where Differential
// Evolution samples the whole design space, this follows the differences
// straight down to the nearest match, which is what a designer wants when
// the design already looks like the answer: as a method of its own from a
// good initial design, or as the polish of another optimizer's best design.
#pragma once

#include "design/design_vector.h"
#include "design/run_state.h"

namespace korvane {

class RunObjective;
struct DriverSummary;

// The keyword of the fit in "Optimizr.r".
inline constexpr const char* kLeastSquaresFitKeyword = "LeastSq";

// Fits the design, prints the fit's report (for a profile target the
// remaining distances in chords, kept in the run state) after the usual
// closing lines, and evaluates the fitted design once more with the
// final-output flag set. Returns false, having said why, when the design has
// no variables or the initial design cannot be built.
bool FitProfileLeastSquares(const RunContext& context, DesignVector& design, double ftol);

// The polish at the end of a run of a pressure target: least squares from
// the optimizer's best design (whose error is summary->bestError). When it
// finds a lower error, design becomes the polished design, and the summary
// its error; the polish's evaluations are added to the function calls and
// its report to the summary's lines. Returns true when the design changed.
bool PolishLeastSquares(const RunContext& context, RunObjective& objective, DesignVector& design,
                        DriverSummary* summary);

}  // namespace korvane
