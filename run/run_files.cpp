#include "run/run_files.h"

#include "run/run_state.h"

namespace korvane {

void WriteRunFiles(const RunContext& context) {
  // The convergence history is recorded by the objective; until it exists
  // there is nothing to write.
  (void)context;
}

}  // namespace korvane
