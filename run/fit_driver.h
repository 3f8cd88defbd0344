// The least-squares fit of a blade parameterization to a profile target
// ("LeastSq" in "Optimizr.r", and korvane-cli fit): Levenberg-Marquardt on
// the ordinate differences at every target point, from the case's initial
// design. Where Differential Evolution samples the whole design space,
// this follows the differences straight down to the nearest fit, which is
// what a designer wants when the initial design already looks like the
// profile.
#pragma once

#include "design/design_vector.h"
#include "design/run_state.h"

namespace korvane {

// The keyword of the fit in "Optimizr.r".
inline constexpr const char* kLeastSquaresFitKeyword = "LeastSq";

// Fits the design, prints the fit's report (the remaining distances in
// chords) after the usual closing lines, keeps it in the run state and
// evaluates the fitted design once more with the final-output flag set.
// Returns false, having said why, when the target is not a profile, the
// design has no variables or the initial design cannot be built.
bool FitProfileLeastSquares(const RunContext& context, DesignVector& design, double ftol);

}  // namespace korvane
