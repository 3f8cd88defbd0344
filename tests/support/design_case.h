// A design case in a temporary folder with everything a run works on, for
// the tests of the design evaluation.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "run/run_driver.h"
#include "design/run_state.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane::testing {

// A PARSEC / BP3333 parameter data file (17 rows: flag, initial, upper,
// lower) whose initial values build a blade for every geometry kind; the
// flags are given as one digit per row.
inline std::string ParameterData(int leCamberPoints, const std::string& flags) {
  const double initial[17] = {0.15, 0.1,  0.7,  0.75, 0.2,  0.03, 0.1,  0.0, 0.35,
                              0.01, 0.45, 0.35, 0.06, 0.05, 0.0,  -0.5, -0.5};
  std::string text = std::to_string(leCamberPoints) + " 0 0\n";
  char line[128];
  for (int row = 0; row < 17; ++row) {
    const int flag = row < static_cast<int>(flags.size()) ? flags[static_cast<size_t>(row)] - '0' : 0;
    std::snprintf(line, sizeof line, "%d %f %f %f\n", flag, initial[row], initial[row] + 1.0,
                  initial[row] - 1.0);
    text += line;
  }
  return text;
}

class DesignCase {
 public:
  // Copies the bundled example (Bezier, pressure-distribution target) into
  // the folder; "Optimizr.r" names no optimizer, so that Load() reads the
  // options and sets up the run without optimizing (and without touching
  // any result file).
  DesignCase() {
    dir.CopyExample("pd-bezier-de");
    dir.Write("Optimizr.r", "None\n1000");
  }

  // Turns the case into a PARSEC (3 or 4 leading-edge camber points) or
  // BP3333 case with the given optimize flags of the 17 parameter rows.
  void UseParameters(const char* geometry, int leCamberPoints, const std::string& flags) {
    dir.Write("GeomType.r", std::string(geometry) + "\n0");
    dir.Write("PARSInfo.r", "InterPAR.r\n0");
    dir.Write("InterPAR.r", ParameterData(leCamberPoints, flags));
  }

  RunContext Context(int threads = 1) {
    return RunContext{dir.Folder(), state,   monitor, services, settings,
                      generators,   console, nullptr, threads};
  }

  // Reads the options as a run does; true when the set-up succeeded. The
  // run then says that "None" names no optimizer; that message, and the
  // console, are the set-up's and not the test's.
  bool Load() {
    ScriptedServices setUp;
    const RunContext context{dir.Folder(), state,   monitor, setUp, settings,
                             generators,   console, nullptr, 1};
    const RunOutcome outcome = RunOptimization(context);
    console.Clear();
    return outcome == RunOutcome::kNotOptimized && state.optimizerKeyword == "None";
  }

  TempCase dir;
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole console;
};

}  // namespace korvane::testing
