// The state the window program owns for its whole life: the case folder it
// works in, the shell's own settings, and the one run state and monitor that
// every run started from the window shares.
#pragma once

#include <atomic>
#include <memory>

#include "base/case_folder.h"
#include "base/records.h"
#include "base/run_monitor.h"
#include "design/run_state.h"

namespace korvane {

// What the shell keeps besides the session settings (NACA option, maximum
// panel length, minimum function value live in SessionSettings).
struct ShellState {
  bool targetLoaded = false;
  int targetKind = 0;    // 0 pressure distribution, 1 profile, 2 lift-drag, -1 none
  int geometryType = 0;  // 0 PARSEC, 1 BEZIER, 2 BP3333, -1 none
  // The target as the window shows it, loaded on the window thread (the
  // run keeps its own copy in its run state).
  TargetSpec target;
};

struct AppState {
  explicit AppState(CaseFolder caseFolder) : folder(std::move(caseFolder)) {}

  CaseFolder folder;
  ShellState shell;
  SessionSettings settings;
  SessionGenerators generators;
  RunMonitor monitor;
  // Heap-held: the convergence history is large.
  std::unique_ptr<RunState> run = std::make_unique<RunState>();
  // Set while a run is working; only one run may be active at a time.
  std::atomic<bool> runActive{false};
};

}  // namespace korvane
