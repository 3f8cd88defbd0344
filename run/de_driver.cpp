#include "run/de_driver.h"

#include <cstdio>
#include <string>

#include "design/design_variables.h"
#include "run/run_objective.h"
#include "optim/de_extensions.h"
#include "optim/de_report.h"
#include "run/driver_frame.h"
#include "base/option_files.h"

namespace korvane {
namespace {

constexpr int kImmuneSystemMethod = 0;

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
  if (!ReadNameAndFlag(context.folder, "DEin.r", &deFile, &ignored, context.console) ||
      !ReadDeDataFile(context.folder, deFile, &settings)) {
    ReportFatal(context, "\nCannot open DE input file\n");
    return false;
  }
  if (!ReadNameAndFlag(context.folder, "DSin.r", &dsFile, &ignored, context.console) ||
      !ReadDsDataFile(context.folder, dsFile, &settings)) {
    context.console.Write("\nCannot open DS input file\n");
    settings.hybridization = 0;
  }

  DesignVector upper;
  DesignVector lower;
  BuildDeBounds(state, design, &upper, &lower, context.settings.design.bezierRange);

  RunObjective objective(context);
  DeVariantSteps extensions(ImmuneFractionsOf(state.constraints));
  DifferentialEvolution engine(settings, &extensions);
  const DeProblem problem{objective, design, upper, lower, ftol,
                          state.constraints.method == kImmuneSystemMethod};
  DeWindowReporter reporter(context.services, context.monitor, context.console,
                            context.folder.Resolve(kDeOutputFile));
  const DeSession session{reporter, context.console, state.combinedShared,
                          context.settings.minimumValue};
  const DeResult result = engine.Optimize(problem, session);

  switch (result.status) {
    case DeStatus::kCompleted: {
      DriverSummary summary;
      summary.bestError = result.cost;
      summary.functionCalls = FlowAndFailureCalls(state);
      frame.Finish(objective, design, summary);
      return true;
    }
    case DeStatus::kRefused:
      frame.Abandon("\nDifferential Evolution did not run: " + result.refusal);
      return false;
    case DeStatus::kCannotOpenOutput:
      ReportFatal(context, "\nCannot open output file\n");
      return false;
  }
  return false;
}

}  // namespace korvane
