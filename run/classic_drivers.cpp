#include "run/classic_drivers.h"

#include <cstdio>
#include <string>

#include "run/run_objective.h"
#include "optim/downhill_simplex.h"
#include "run/driver_frame.h"
#include "optim/powell.h"
#include "base/case_files.h"
#include "base/option_files.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// Copies the first n entries of a 1-based vector into the design.
void StoreDesign(const DesignVector& best, DesignVector& design) {
  for (int j = 1; j <= design.n; ++j) design[j] = best[j];
}

}  // namespace

bool OptimizeDownhillSimplex(const RunContext& context, DesignVector& design, double ftol) {
  DriverFrame frame(context, "\nOptimizing using the Downhill Simplex method.\n\n");
  // A flag left set by an earlier run's closing evaluation would make every
  // evaluation of this run write the single-design files.
  context.state.finalOutput = 0;
  RunObjective objective(context);
  const int n = design.n;

  NumMatrix<double> simplex;
  NumVector<double> y;
  BuildInitialSimplex(design, objective, &simplex, &y);
  int counter = kDownhillSimplexIterations;
  DownhillSimplex(simplex, y, n, ftol, objective, &counter);

  // The iteration limit may end the search with the lowest vertex anywhere.
  const int lowest = LowestVertex(y, n + 1);
  StoreDesign(SimplexVertex(simplex, lowest, n), design);
  DriverSummary summary;
  summary.bestError = y[lowest];
  summary.functionCalls = counter;
  frame.Finish(objective, design, summary);
  return true;
}

bool OptimizePowell(const RunContext& context, DesignVector& design, double ftol) {
  DriverFrame frame(context, "\nOptimizing using Powell's method.\n\n");
  context.state.finalOutput = 0;
  RunObjective objective(context);
  const int n = design.n;

  NumMatrix<double> directions = double_matrix(1, n, 1, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) directions[i][j] = i == j ? 1.0 : 0.0;
  }
  int iterations = 0;
  double error = 0.0;
  powell(design, directions, n, ftol, &iterations, &error, objective);

  DriverSummary summary;
  summary.bestError = error;
  summary.iterations = iterations;
  summary.functionCalls = FlowAndFailureCalls(context.state);
  frame.Finish(objective, design, summary);
  return true;
}

bool ReadAnnealingDataFile(const CaseFolder& folder, std::string_view fileName,
                           AnnealingSchedule* schedule, bool* complete) {
  CaseFileReader in(folder, fileName);
  std::FILE* file = in.get();
  if (file == nullptr) return false;
  const bool all = std::fscanf(file, "%d", &schedule->m) == 1 &&
                   std::fscanf(file, "%lf", &schedule->epsilon) == 1 &&
                   std::fscanf(file, "%lf", &schedule->k) == 1;
  if (complete != nullptr) *complete = all;
  return true;
}

int WriteAnnealingDataFile(const CaseFolder& folder, std::string_view fileName,
                           const AnnealingSchedule& schedule, Console& console) {
  return ReplaceCaseFile(folder, fileName,
                         StringPrintf("%d %f %f\n", schedule.m, schedule.epsilon, schedule.k),
                         console);
}

bool ReadAnnealingSchedule(const CaseFolder& folder, Console& console, AnnealingSchedule* schedule,
                           std::string* dataFile) {
  int ignored = 0;
  if (!ReadNameAndFlag(folder, "SimAnnIn.r", dataFile, &ignored, console)) return false;
  bool complete = false;
  return ReadAnnealingDataFile(folder, *dataFile, schedule, &complete) && complete;
}

bool OptimizeAnnealing(const RunContext& context, DesignVector& design, double ftol) {
  RunState& state = context.state;
  DriverFrame frame(context, "\nOptimizing using Simulated Annealing.\n\n");
  state.finalOutput = 0;
  RunObjective objective(context);
  const int n = design.n;

  NumMatrix<double> simplex;
  NumVector<double> y;
  BuildAnnealingSimplex(design, objective, &simplex, &y);
  AnnealingBest best(n);

  AnnealingSchedule schedule;
  std::string dataFile;
  if (!ReadAnnealingSchedule(context.folder, context.console, &schedule, &dataFile)) {
    std::fputs("\nCannot open input file\n", stderr);
    throw FatalNumericAbort("Cannot open input file");
  }
  if (schedule.m < 0) {
    // Every stage would end before its first evaluation, and the stages
    // would follow one another for ever.
    const std::string text = "The annealing data file " + dataFile +
                             " gives a negative evaluation budget m; m must be 0 or more.";
    std::fprintf(stderr, "\n%s\n", text.c_str());
    throw FatalNumericAbort(text);
  }

  const AnnealingRandom random{&context.generators.annealingWord,
                               &context.generators.annealingShared};
  AnnealingHost host;
  host.flowCalculations = [&state] { return state.flowCalculations; };
  host.rejectedDesigns = [&state] { return state.failures; };
  host.askKey = [&context](std::string_view question) { return context.services.AskKey(question); };
  AnnealStages(simplex, y, n, best, schedule, ftol, objective, random, context.console, host);

  DriverSummary summary;
  StoreDesign(AnnealingResult(simplex, y, n, best, &summary.bestError), design);
  summary.functionCalls = FlowAndFailureCalls(state);
  char settings[160];
  std::snprintf(settings, sizeof settings, "SA Variables: m=%d epsilon=%g k=%g\n", schedule.m,
                schedule.epsilon, schedule.k);
  summary.extraLines = settings;
  frame.Finish(objective, design, summary);
  return true;
}

}  // namespace korvane
