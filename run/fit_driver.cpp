#include "run/fit_driver.h"

#include <cmath>
#include <vector>

#include "base/text_format.h"
#include "optim/least_squares.h"
#include "run/driver_frame.h"
#include "run/run_objective.h"

namespace korvane {
namespace {

const char* StopText(LeastSquaresStop stop) {
  switch (stop) {
    case LeastSquaresStop::kConverged:
      return "the distance stopped falling";
    case LeastSquaresStop::kNoDescent:
      return "no smaller step lowered the distance";
    case LeastSquaresStop::kIterationLimit:
      return "the iteration limit was reached";
    case LeastSquaresStop::kNoStart:
      return "the initial design cannot be built";  // refused before any report
    case LeastSquaresStop::kStopped:
      return "stopped on request";
  }
  return "";
}

// The fit's distances from the residuals of the fitted design.
ProfileFitSummary Summarize(const TargetSpec& target, const std::vector<double>& residuals) {
  ProfileFitSummary fit;
  double sum = 0.0;
  for (int i = 1; i <= target.count; ++i) {
    if (target.x[i] == 0.0) continue;
    const double r = residuals[static_cast<size_t>(i - 1)];
    ++fit.points;
    sum += r * r;
    if (std::fabs(r) > fit.largest) {
      fit.largest = std::fabs(r);
      fit.largestAt = target.x[i];
    }
  }
  if (fit.points > 0) fit.rms = std::sqrt(sum / fit.points);
  return fit;
}

}  // namespace

bool FitProfileLeastSquares(const RunContext& context, DesignVector& design, double /*ftol*/) {
  RunState& state = context.state;
  DriverFrame frame(context, "\nFitting the blade to the target profile by least squares.\n\n");
  const auto refuse = [&](const char* why) {
    frame.Abandon(StringPrintf("%s\n", why));
    context.services.ShowMessage(why);
    return false;
  };
  if (state.targetKind != TargetKind::kProfile) {
    return refuse(
        "The least-squares fit matches a blade profile, and this case's target is a pressure "
        "distribution: choose another optimizer, or a profile target.");
  }
  const int n = design.n;
  if (n < 1) {
    return refuse("The least-squares fit has no design variables to fit: every one is fixed.");
  }
  state.finalOutput = 0;
  RunObjective objective(context);
  const int m = state.target.count;

  // PARSEC and BP3333 parameters stay between the bounds of their data
  // file, as Differential Evolution keeps them; Bezier control values have
  // none, the geometry's checks reject what cannot be built.
  std::vector<double> lower;
  std::vector<double> upper;
  if (state.geometryKind != GeometryKind::kBezier) {
    DesignVector up;
    DesignVector low;
    CollectParameterBounds(state.shapeTable, TargetKind::kProfile, &up, &low);
    for (int j = 1; j <= n; ++j) {
      lower.push_back(std::fmin(low[j], up[j]));
      upper.push_back(std::fmax(low[j], up[j]));
    }
  }

  // The start and every trial step are designs of the run, counted and
  // recorded; the difference points of the Jacobian are only looked at.
  DesignVector trial = design;
  const auto toTrial = [&](std::span<const double> x) {
    for (int j = 1; j <= n; ++j) trial[j] = x[static_cast<size_t>(j - 1)];
  };
  const ResidualFunction residuals = [&](std::span<const double> x, std::span<double> r) {
    toTrial(x);
    return objective.EvaluateResiduals(trial, r);
  };
  const ResidualFunction differences = [&](std::span<const double> x, std::span<double> r) {
    toTrial(x);
    return objective.ProbeResiduals(trial, r);
  };
  std::vector<double> x(static_cast<size_t>(n));
  for (int j = 1; j <= n; ++j) x[static_cast<size_t>(j - 1)] = design[j];
  const LeastSquaresResult result =
      LevenbergMarquardt(x, m, lower, upper, residuals, LeastSquaresOptions{},
                         [&] { return objective.StopRequested(); }, differences);
  if (result.stop == LeastSquaresStop::kNoStart) {
    return refuse("The least-squares fit cannot start: the initial design cannot be built.");
  }
  for (int j = 1; j <= n; ++j) design[j] = x[static_cast<size_t>(j - 1)];

  ProfileFitSummary fit = Summarize(state.target, result.residuals);
  fit.iterations = result.iterations;
  fit.evaluations = result.evaluations;
  state.fit = fit;

  DriverSummary summary;
  summary.bestError = std::sqrt(result.sumSquares);
  summary.iterations = result.iterations;
  // Every residual evaluation, the difference points of the Jacobian too.
  summary.functionCalls = result.evaluations;
  summary.extraLines = StringPrintf(
      "Fit ended: %s.\n"
      "RMS distance from the target profile: %.6f chord over %d points\n"
      "Largest distance: %.6f chord at x/c = %.4f\n",
      StopText(result.stop), fit.rms, fit.points, fit.largest, fit.largestAt);
  frame.Finish(objective, design, summary);
  return true;
}

}  // namespace korvane
