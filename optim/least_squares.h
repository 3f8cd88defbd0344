// Levenberg-Marquardt: minimizes a sum of squared residuals over bounded
// variables, for fits where every residual is known, not only their sum.
//
// The Jacobian is taken by central differences (one-sided at a bound or
// where a point on one side has no residuals), each step solves the damped
// normal equations (J'J + lambda diag(J'J)) dx = -J'r, and the trial point is
// projected onto the bounds. A trial that does not lower the sum raises the
// damping and is tried again; one that does lowers it (Marquardt 1963;
// Nocedal & Wright, Numerical Optimization, 2nd ed., section 10.3).
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace korvane {

// Fills r (m residuals) at x (n variables). Returns false when x has no
// residuals (a design that cannot be built): a step there counts as a step
// uphill.
using ResidualFunction = std::function<bool(std::span<const double> x, std::span<double> r)>;

struct LeastSquaresOptions {
  int maxIterations = 200;
  // Stops once an accepted step lowers the sum of squares by less than this
  // fraction of it.
  double relativeReduction = 1.0e-6;
  // Difference step of variable j: relativeStep * max(|x_j|, stepFloor).
  double relativeStep = 1.0e-6;
  double stepFloor = 1.0e-2;
};

enum class LeastSquaresStop {
  kConverged,       // the sum stopped falling
  kNoDescent,       // no damping found a lower sum
  kIterationLimit,  // maxIterations steps were made
  kNoStart,         // the starting point has no residuals
  kStopped,         // the caller's stop request
};

struct LeastSquaresResult {
  double sumSquares = 0.0;       // at the returned x
  std::vector<double> residuals;  // at the returned x (empty for kNoStart)
  int iterations = 0;       // accepted steps
  int evaluations = 0;      // residual evaluations, the start included
  LeastSquaresStop stop = LeastSquaresStop::kConverged;
};

// Minimizes the sum of the m squared residuals from x, which ends at the
// best point found. lower and upper (n each, or empty for no bounds) bound
// every variable; a start outside them is moved inside first. stopRequested,
// when given, is asked before every iteration. differences, when given,
// computes the residuals at the difference points of the Jacobian instead
// of `residuals`, which then sees only the start and the trial steps (a
// caller that keeps books of its evaluations keeps them of those).
LeastSquaresResult LevenbergMarquardt(std::span<double> x, int m, std::span<const double> lower,
                                      std::span<const double> upper, const ResidualFunction& residuals,
                                      const LeastSquaresOptions& options = {},
                                      const std::function<bool()>& stopRequested = {},
                                      const ResidualFunction& differences = {});

}  // namespace korvane
