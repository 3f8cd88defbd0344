#include "run/de_driver.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/case_file_names.h"
#include "design/design_variables.h"
#include "run/run_objective.h"
#include "optim/de_extensions.h"
#include "optim/de_report.h"
#include "run/driver_frame.h"
#include "run/fit_driver.h"
#include "base/option_files.h"

namespace korvane {
namespace {

constexpr int kImmuneSystemMethod = 0;

// The seed of each further round of Differential Evolution is this much
// above the one before.
constexpr int kRestartSeedStep = 7919;

// An error (L2 norm) at which further rounds cannot improve the design in a
// way that matters: Cp differences of about 1e-4 at every target point.
constexpr double kCloseEnoughError = 1.0e-3;

// A fatal file problem of the engine: the line goes to the run's console
// and to the error stream, and the run goes on without optimizing.
void ReportFatal(const RunContext& context, const char* line) {
  context.console.Write(line);
  std::fputs(line, stderr);
}

}  // namespace

void BuildDeBounds(const RunState& state, const DesignVector& design, DesignVector* upper,
                   DesignVector* lower, double bezierRange) {
  const int n = design.n;
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;
  const int spacingCount = pressure ? state.spacingLayout.Count() : 0;
  if (state.geometryKind == GeometryKind::kBezier) {
    // The first population around the initial control values: the classic
    // +0.05 / -0.02, or the case's own half-width.
    const double above = bezierRange > 0.0 ? bezierRange : 0.05;
    const double below = bezierRange > 0.0 ? bezierRange : 0.02;
    for (int i = 1; i <= n; ++i) {
      (*upper)[i] = design[i] + above;
      (*lower)[i] = design[i] - below;
    }
  } else {
    CollectParameterBounds(state.shapeTable, state.targetKind, upper, lower);
  }
  upper->n = n;
  lower->n = n;
  if (spacingCount > 0 && n >= spacingCount) {
    double up[2];
    double low[2];
    SpacingBounds(state.spacing, state.spacingLayout, up, low);
    for (int k = 0; k < spacingCount; ++k) {
      (*upper)[n - spacingCount + 1 + k] = up[k];
      (*lower)[n - spacingCount + 1 + k] = low[k];
    }
  }
}

bool OptimizeDifferentialEvolution(const RunContext& context, DesignVector& design, double ftol) {
  RunState& state = context.state;
  DriverFrame frame(context, "\nOptimizing using Differential Evolution.\n\n");
  state.finalOutput = 0;

  DeSettings settings;
  std::string deFile;
  std::string dsFile;
  int ignored = 0;
  if (!ReadNameAndFlag(context.folder, kDePointerFile, &deFile, &ignored, context.console) ||
      !ReadDeDataFile(context.folder, deFile, &settings)) {
    ReportFatal(context, "\nCannot open DE input file\n");
    return false;
  }
  if (!ReadNameAndFlag(context.folder, kDsPointerFile, &dsFile, &ignored, context.console) ||
      !ReadDsDataFile(context.folder, dsFile, &settings)) {
    context.console.Write("\nCannot open DS input file\n");
    settings.hybridization = 0;
  }

  DesignVector upper;
  DesignVector lower;
  BuildDeBounds(state, design, &upper, &lower, context.settings.design.bezierRange);

  RunObjective objective(context);
  DeVariantSteps extensions(ImmuneFractionsOf(state.constraints));
  DeWindowReporter reporter(context.services, context.monitor, context.console,
                            context.folder.Resolve(kDeOutputFile));
  const DeSession session{reporter, context.console, state.combinedShared,
                          context.settings.minimumValue};
  const CaseDesignSettings& choices = context.settings.design;
  const bool polishRounds = choices.polish && state.targetKind == TargetKind::kPressureDistribution;
  const int rounds = 1 + std::max(0, choices.restarts);

  // Each round after the first starts a new population from the initial
  // design, with a seed of its own, so that the rounds search the space
  // independently; each polishes its best, and the best of all is the
  // run's. The rounds end once a design comes close enough.
  DriverSummary summary;
  const DesignVector initial = design;
  DesignVector best = design;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) {
      context.console.Print("\nDifferential Evolution, round %d of %d.\n", round + 1, rounds);
      settings.seed += kRestartSeedStep;
      reporter.AppendToLog(true);
    }
    DesignVector start = initial;
    DifferentialEvolution engine(settings, &extensions);
    const DeProblem problem{objective, start, upper, lower, ftol,
                            state.constraints.method == kImmuneSystemMethod};
    const DeResult result = engine.Optimize(problem, session);
    if (result.status == DeStatus::kRefused) {
      if (round > 0) break;
      frame.Abandon("\nDifferential Evolution did not run: " + result.refusal);
      return false;
    }
    if (result.status == DeStatus::kCannotOpenOutput) {
      if (round > 0) break;
      ReportFatal(context, "\nCannot open output file\n");
      return false;
    }
    DriverSummary roundSummary;
    roundSummary.bestError = result.cost;
    summary.stopped = result.stopRequested;
    if (polishRounds && rounds > 1 && !result.stopRequested) {
      PolishLeastSquares(context, objective, start, &roundSummary);
      summary.extraLines += roundSummary.extraLines;
      summary.polished = true;
    }
    if (round == 0 || roundSummary.bestError < summary.bestError) {
      summary.bestError = roundSummary.bestError;
      best = start;
    }
    // A stop request ends the rounds too.
    if (result.stopRequested || summary.bestError <= kCloseEnoughError) break;
  }
  design = best;
  summary.functionCalls = FlowAndFailureCalls(state);
  frame.Finish(objective, design, summary);
  return true;
}

}  // namespace korvane
