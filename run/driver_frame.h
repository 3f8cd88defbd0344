// What every optimizer driver does around its optimizer: the header line,
// the closing report and one more evaluation of the best design with the
// final-output flag set, which writes the single-design output files.
#pragma once

#include <string>

#include "design/design_vector.h"
#include "design/run_state.h"

namespace korvane {

class RunObjective;

// The closing report of a driver.
struct DriverSummary {
  double bestError = 0.0;
  int functionCalls = 0;
  int iterations = -1;     // printed after the error norm when >= 0 (Powell)
  std::string extraLines;  // printed after the counters (annealing settings)
  bool polished = false;   // the driver polished its design itself
  bool stopped = false;    // the optimizer ended at a stop request: no polish
};

// Flow calculations plus constraint failures: the function-call count of
// the drivers whose optimizer does not count its own evaluations.
int FlowAndFailureCalls(const RunState& state);

class DriverFrame {
 public:
  // Prints the header line (for example
  // "\nOptimizing using Differential Evolution.\n\n").
  DriverFrame(const RunContext& context, const char* header);

  // Polishes the best design by least squares when the case asks for it
  // (a pressure target, any optimizer but the least squares themselves):
  // best becomes the polished design. Then sets the final-output flag,
  // prints the report lines and evaluates the best design once more.
  void Finish(RunObjective& objective, DesignVector& best, const DriverSummary& summary);

  // The optimizer did not run (refused settings, unreadable files): prints
  // the line as given. No error norm is reported and nothing is evaluated,
  // since no best design exists.
  void Abandon(const std::string& line);

 private:
  const RunContext& context_;
};

}  // namespace korvane
