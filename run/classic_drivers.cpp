/*
 * Runs a design through a simplex, Powell or annealing search, and reads, checks and writes the
 * numbers that steer the annealing. The drivers share one path: open a frame, clear finalOutput in
 * the run state, search with a RunObjective, leave the best point in the design, then hand
 * objective, design and summary to the frame. That order matters, because Finish works on whatever
 * the design holds by then. The annealing driver also needs its schedule, reached through a
 * pointer file that names the data file.
 */
#include "run/classic_drivers.h"

#include <cstdio>
#include <string>

#include "base/case_file_names.h"
#include "base/case_files.h"
#include "base/option_files.h"
#include "base/text_format.h"
#include "optim/downhill_simplex.h"
#include "optim/powell.h"
#include "run/driver_frame.h"
#include "run/run_objective.h"

namespace korvane {
namespace {

// Copies the first n entries of a 1-based vector into the design.
void StoreDesign(const DesignVector& best, DesignVector& design) {
  // design.n sets the length, so best must reach index design.n; index 0 is not touched.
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
  // Goes in as the iteration limit; what the search leaves in it is reported below as the number
  // of function calls.
  int counter = kDownhillSimplexIterations;
  DownhillSimplex(simplex, y, n, ftol, objective, &counter);

  // The iteration limit may end the search with the lowest vertex anywhere.
  const int lowest = LowestVertex(y, n + 1);
  // There is one vertex more than variables: with n = 3, the lowest of 4 is copied, and y[lowest]
  // is its error.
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

  // The search starts along the coordinate axes, one variable at a time: for n = 2 the rows are
  // (1, 0) and (0, 1).
  NumMatrix<double> directions = double_matrix(1, n, 1, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) directions[i][j] = i == j ? 1.0 : 0.0;
  }
  int iterations = 0;
  double error = 0.0;
  // The design itself is the search point and is updated in place, so no StoreDesign follows.
  powell(design, directions, n, ftol, &iterations, &error, objective);

  DriverSummary summary;
  summary.bestError = error;
  summary.iterations = iterations;
  summary.functionCalls = FlowAndFailureCalls(context.state);
  frame.Finish(objective, design, summary);
  return true;
}

// Each number is read only if the one before it converted, and item follows along so that an error
// can name the value. A file holding "50 0.1" sets m = 50 and epsilon = 0.1, leaves k alone and
// returns ok with *complete false.
Status ReadAnnealingDataFile(const CaseFolder& folder, std::string_view fileName,
                             AnnealingSchedule* schedule, bool* complete) {
  OptionFileReader in(folder, fileName);
  if (!in) return in.OpenError();
  bool all = false;
  ItemRead read = in.ReadInteger(&schedule->m);
  const char* item = "m";
  if (read == ItemRead::kOk) {
    item = "epsilon";
    read = in.ReadReal(&schedule->epsilon);
  }
  if (read == ItemRead::kOk) {
    item = "k";
    read = in.ReadReal(&schedule->k);
    all = read == ItemRead::kOk;
  }
  if (complete != nullptr) *complete = all;
  // A number that is merely absent or unreadable is not an error here; the caller must look at
  // *complete.
  if (read == ItemRead::kNotFinite || read == ItemRead::kOutOfRange) {
    return in.ItemError(read, item);
  }
  return Status::Ok();
}

Status WriteAnnealingDataFile(const CaseFolder& folder, std::string_view fileName,
                              const AnnealingSchedule& schedule, Console& console) {
  const std::string text = StringPrintf("%d %f %f\n", schedule.m, schedule.epsilon, schedule.k);
  if (ReplaceCaseFile(folder, fileName, text, console)) return Status::Ok();
  return Status::Error("Error opening " + std::string(fileName));
}

Status ReadAnnealingSchedule(const CaseFolder& folder, Console& console,
                             AnnealingSchedule* schedule, std::string* dataFile) {
  // The pointer file carries a flag after the name, which annealing has no use for.
  int ignored = 0;
  const Status pointer = ReadNameAndFlag(folder, kAnnealingPointerFile, dataFile, &ignored, console);
  if (!pointer) return pointer;
  bool complete = false;
  const Status read = ReadAnnealingDataFile(folder, *dataFile, schedule, &complete);
  if (!read) return read;
  // This has to come before the test of m: in a short file, m may still be the caller's old value.
  if (!complete) {
    return Status::Error("Error reading " + *dataFile +
                         ": it holds fewer than its three numbers m, epsilon and k");
  }
  if (schedule->m < 0) {
    return Status::Error("The annealing data file " + *dataFile +
                         " gives a negative evaluation budget m; m must be 0 or more");
  }
  return Status::Ok();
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
  const Status read = ReadAnnealingSchedule(context.folder, context.console, &schedule, &dataFile);
  if (!read) {
    // A file that cannot be opened ends the run with the classic line. The
    // run has refused any other failure before it started; callers that
    // come here directly get the reader's message, which names the file.
    const std::string text = read.cannotOpen ? "Cannot open input file" : read.message;
    std::fprintf(stderr, "\n%s\n", text.c_str());
    throw FatalNumericAbort(text);
  }

  // These point into the run's own generators, so the numbers drawn here advance the run's state,
  // not a copy.
  const AnnealingRandom random{&context.generators.annealingWord,
                               &context.generators.annealingShared};
  AnnealingHost host;
  // The counters are read afresh at each call, through a reference to the run state.
  host.flowCalculations = [&state] { return state.flowCalculations; };
  host.rejectedDesigns = [&state] { return state.failures; };
  host.askKey = [&context](std::string_view question) { return context.services.AskKey(question); };
  AnnealStages(simplex, y, n, best, schedule, ftol, objective, random, context.console, host);

  DriverSummary summary;
  // AnnealingResult supplies the point and also fills in bestError, so the reported error belongs
  // to the stored design.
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
