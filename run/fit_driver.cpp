#include "run/fit_driver.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/text_format.h"
#include "design/evaluation.h"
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

// The bounds the least squares keep: PARSEC and BP3333 parameters stay
// between the bounds of their data file, as Differential Evolution keeps
// them; Bezier control values have none, the geometry's checks reject what
// cannot be built. The spacing variables of a pressure target are free but
// for the least pitch/chord ratio a design may have (the bounds of
// Differential Evolution's first population say where to look first, not
// where the answer may be). Empty when nothing is bounded.
void LeastSquaresBounds(const RunState& state, int n, std::vector<double>* lower,
                        std::vector<double>* upper) {
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;
  if (state.geometryKind == GeometryKind::kBezier && !pressure) return;
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  lower->assign(static_cast<size_t>(n), -kUnbounded);
  upper->assign(static_cast<size_t>(n), kUnbounded);
  if (state.geometryKind != GeometryKind::kBezier) {
    DesignVector up;
    DesignVector low;
    CollectParameterBounds(state.shapeTable, TargetKind::kProfile, &up, &low);
    for (int j = 1; j <= up.n && j <= n; ++j) {
      (*lower)[static_cast<size_t>(j - 1)] = std::fmin(low[j], up[j]);
      (*upper)[static_cast<size_t>(j - 1)] = std::fmax(low[j], up[j]);
    }
  }
  if (pressure && state.spacingLayout.PitchFree() && n >= 1) {
    (*lower)[static_cast<size_t>(n - 1)] = kMinPitchChord;
    (*upper)[static_cast<size_t>(n - 1)] = kUnbounded;
  }
  if (pressure && state.spacingLayout.StaggerFree()) {
    const int at = n - state.spacingLayout.Count();
    if (at >= 0) {
      (*lower)[static_cast<size_t>(at)] = -kUnbounded;
      (*upper)[static_cast<size_t>(at)] = kUnbounded;
    }
  }
}

// Levenberg-Marquardt from design on the objective's residuals. The start
// and every trial step are designs of the run, counted and recorded; the
// difference points of the Jacobian are only looked at. design ends at the
// point of least sum of squares; *lowestError, when given, receives the
// lowest error of the objective (every target point, with the penalty) of
// the designs evaluated and *lowest that design.
// The difference step of a pressure target's Jacobian, relative to each
// variable: the blade builder places its stations by searches that end
// within a tolerance, and the panel solution carries that into the Cp as a
// ripple of about 1e-4; a step much smaller than 1 % of a variable measures
// the ripple instead of the slope (from the best design of a Differential
// Evolution run the polish then stalls at an L2 error near 1e-3 where with
// 1 % steps it goes on to 1e-5).
constexpr double kPressureRelativeStep = 1.0e-2;

LeastSquaresOptions OptionsFor(const RunState& state) {
  LeastSquaresOptions options;
  if (state.targetKind == TargetKind::kPressureDistribution) {
    options.relativeStep = kPressureRelativeStep;
  }
  return options;
}

LeastSquaresResult MinimizeResidualsOnce(const RunState& state, RunObjective& objective,
                                         DesignVector& design, double* lowestError,
                                         DesignVector* lowest) {
  const int n = design.n;
  std::vector<double> lower;
  std::vector<double> upper;
  LeastSquaresBounds(state, n, &lower, &upper);
  DesignVector trial = design;
  const auto toTrial = [&](std::span<const double> x) {
    for (int j = 1; j <= n; ++j) trial[j] = x[static_cast<size_t>(j - 1)];
  };
  const ResidualFunction residuals = [&](std::span<const double> x, std::span<double> r) {
    toTrial(x);
    const bool computed = objective.EvaluateResiduals(trial, r);
    if (computed && lowestError != nullptr && objective.LatestError() < *lowestError) {
      *lowestError = objective.LatestError();
      if (lowest != nullptr) *lowest = trial;
    }
    return computed;
  };
  const ResidualFunction differences = [&](std::span<const double> x, std::span<double> r) {
    toTrial(x);
    return objective.ProbeResiduals(trial, r);
  };
  std::vector<double> x(static_cast<size_t>(n));
  for (int j = 1; j <= n; ++j) x[static_cast<size_t>(j - 1)] = design[j];
  const LeastSquaresResult result =
      LevenbergMarquardt(x, objective.ResidualCount(), lower, upper, residuals,
                         OptionsFor(state), [&] { return objective.StopRequested(); },
                         differences);
  if (result.stop != LeastSquaresStop::kNoStart) {
    for (int j = 1; j <= n; ++j) design[j] = x[static_cast<size_t>(j - 1)];
  }
  return result;
}

// Levenberg-Marquardt from design on the objective's residuals. The start
// and every trial step are designs of the run, counted and recorded; the
// difference points of the Jacobian are only looked at. design ends at the
// point of least sum of squares; *lowestError, when given, receives the
// lowest error of the objective (every target point, with the penalty) of
// the designs evaluated and *lowest that design.
//
// A pressure target is matched in two stages: first without the target
// points at the trailing edge, whose interpolated Cp jumps with the design
// until it is close, then with them from where the first stage ended.
LeastSquaresResult MinimizeResiduals(const RunState& state, RunObjective& objective,
                                     DesignVector& design, double* lowestError = nullptr,
                                     DesignVector* lowest = nullptr) {
  double lowestSeen = std::numeric_limits<double>::infinity();
  if (state.targetKind != TargetKind::kPressureDistribution) {
    return MinimizeResidualsOnce(state, objective, design, &lowestSeen, lowest);
  }
  objective.SetResidualForm(PressureResiduals::kWithoutTrailingEdge);
  LeastSquaresResult result = MinimizeResidualsOnce(state, objective, design, &lowestSeen, lowest);
  if (result.stop != LeastSquaresStop::kNoStart && result.stop != LeastSquaresStop::kStopped) {
    objective.SetResidualForm(PressureResiduals::kPolish);
    const LeastSquaresResult second =
        MinimizeResidualsOnce(state, objective, design, &lowestSeen, lowest);
    const int evaluations = result.evaluations + second.evaluations;
    const int iterations = result.iterations + second.iterations;
    if (second.stop != LeastSquaresStop::kNoStart) result = second;
    result.evaluations = evaluations;
    result.iterations = iterations;
  }
  if (lowestError != nullptr) *lowestError = lowestSeen;
  return result;
}

}  // namespace

bool FitProfileLeastSquares(const RunContext& context, DesignVector& design, double /*ftol*/) {
  RunState& state = context.state;
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;
  DriverFrame frame(context, pressure
                                 ? "\nMatching the target pressure distribution by least squares.\n\n"
                                 : "\nFitting the blade to the target profile by least squares.\n\n");
  const auto refuse = [&](const char* why) {
    frame.Abandon(StringPrintf("%s\n", why));
    context.services.ShowMessage(why);
    return false;
  };
  if (design.n < 1) {
    return refuse("The least-squares fit has no design variables to fit: every one is fixed.");
  }
  state.finalOutput = 0;
  RunObjective objective(context);
  double lowestError = 0.0;
  DesignVector lowest = design;
  const LeastSquaresResult result =
      MinimizeResiduals(state, objective, design, &lowestError, &lowest);
  if (result.stop == LeastSquaresStop::kNoStart) {
    return refuse("The least-squares fit cannot start: the initial design cannot be built.");
  }

  DriverSummary summary;
  summary.iterations = result.iterations;
  // Every residual evaluation, the difference points of the Jacobian too.
  summary.functionCalls = result.evaluations;
  if (pressure) {
    // The polish's residuals leave some target points out: the design of
    // the run is the one of lowest error with all of them.
    design = lowest;
    summary.bestError = lowestError;
    summary.extraLines = StringPrintf("Fit ended: %s.\n", StopText(result.stop));
  } else {
    summary.bestError = std::sqrt(result.sumSquares);
    ProfileFitSummary fit = Summarize(state.target, result.residuals);
    fit.iterations = result.iterations;
    fit.evaluations = result.evaluations;
    state.fit = fit;
    summary.extraLines = StringPrintf(
        "Fit ended: %s.\n"
        "RMS distance from the target profile: %.6f chord over %d points\n"
        "Largest distance: %.6f chord at x/c = %.4f\n",
        StopText(result.stop), fit.rms, fit.points, fit.largest, fit.largestAt);
  }
  frame.Finish(objective, design, summary);
  return true;
}

bool PolishLeastSquares(const RunContext& context, RunObjective& objective, DesignVector& design,
                        DriverSummary* summary) {
  RunState& state = context.state;
  if (design.n < 1 || state.targetKind != TargetKind::kPressureDistribution) return false;
  context.console.Write("\nPolishing the best design by least squares.\n");
  state.finalOutput = 0;
  DesignVector polished = design;
  DesignVector lowest = design;
  double lowestError = 0.0;
  const LeastSquaresResult result =
      MinimizeResiduals(state, objective, polished, &lowestError, &lowest);
  summary->functionCalls += result.evaluations;
  if (result.stop == LeastSquaresStop::kNoStart) {
    context.console.Write("The polish cannot start: the best design has no flow solution.\n");
    return false;
  }
  const bool better = lowestError < summary->bestError;
  summary->extraLines += StringPrintf(
      "Polish ended: %s; %d steps, %d evaluations; the error went from %g to %g.\n",
      StopText(result.stop), result.iterations, result.evaluations, summary->bestError,
      better ? lowestError : summary->bestError);
  if (better) {
    design = lowest;
    summary->bestError = lowestError;
  }
  return better;
}

}  // namespace korvane
