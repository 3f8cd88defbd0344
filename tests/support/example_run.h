// A bundled example run in a temporary copy of its folder, with everything
// a run works on, for the tests of whole runs.
#pragma once

#include <cstdio>
#include <string>

#include "design/run_state.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane::testing {

class ExampleRun {
 public:
  explicit ExampleRun(const char* example) { folder.CopyExample(example); }

  // Runs the case as the Run command does, every question answered No.
  RunOutcome Run(int threads = 1) {
    const RunContext context{folder.Folder(), state,   monitor, services, settings,
                             generators,      console, nullptr, threads};
    monitor.Update([](MonitorState& m) { m.newRun = true; });
    return RunOptimization(context);
  }

  // The error the run's closing report gives ("L2 error norm: ..."), or -1.
  double ReportedError() const {
    const std::string log = folder.Read("stdout.out");
    const size_t at = log.find("L2 error norm: ");
    double error = -1.0;
    if (at != std::string::npos) std::sscanf(log.c_str() + at, "L2 error norm: %lf", &error);
    return error;
  }

  TempCase folder;
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole console;
};

// How often word stands in text.
inline size_t Occurrences(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

}  // namespace korvane::testing
