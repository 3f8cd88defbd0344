/*
 * Frames an optimizer run: the constructor prints the header, then the driver calls Finish with
 * its best design or Abandon when nothing ran. Finish may polish first, then reports and evaluates
 * the design once more.
 */
#include "run/driver_frame.h"

#include "run/fit_driver.h"
#include "run/run_objective.h"

namespace korvane {

// Failed flow solutions count too: 100 calculations, 20 constraint failures and 5 flow failures
// give 125 calls.
int FlowAndFailureCalls(const RunState& state) { return state.flowCalculations + state.failures + state.flowFailures;
}

DriverFrame::DriverFrame(const RunContext& context, const char* header) : context_(context) {
  context_.console.Write(header);
}

void DriverFrame::Finish(RunObjective& objective, DesignVector& best,
                         const DriverSummary& optimizerSummary) {
  RunState& state = context_.state;
  Console& console = context_.console;
  // A copy, because the polish updates the error, the call count and the extra lines.
  DriverSummary summary = optimizerSummary;
  if (context_.settings.design.polish && state.targetKind == TargetKind::kPressureDistribution &&
      state.optimizerKeyword != kLeastSquaresFitKeyword && !summary.polished &&
      !summary.stopped) {
    PolishLeastSquares(context_, objective, best, &summary);
  }
  // Set only after the polish, which resets the flag to 0 for its own evaluations.
  state.finalOutput = 1;
  console.Print("\n\nL2 error norm: %g\n", summary.bestError);
  if (summary.iterations >= 0) console.Print("Number of iterations: %d\n", summary.iterations);
  console.Print("Total number of function calls: %d\n", summary.functionCalls);
  console.Print("Number of flow calculations:    %d\n", state.flowCalculations);
  console.Print("Number of constraint failures:  %d\n", state.failures);
  if (state.flowFailures > 0) {
    console.Print("Number of failed flow solutions: %d\n", state.flowFailures);
  }
  if (!summary.extraLines.empty()) console.Write(summary.extraLines);
  state.reportedFlowCalculations = state.flowCalculations;
  objective.Evaluate(best);
}

void DriverFrame::Abandon(const std::string& line) { context_.console.Write(line); }

}  // namespace korvane
