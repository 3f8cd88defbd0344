// The state the window program owns for its whole life: the case folder it
// works in, the shell's own settings, and the one run state and monitor that
// every run started from the window shares.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "base/case_folder.h"
#include "base/records.h"
#include "base/run_monitor.h"
#include "design/run_state.h"

namespace korvane {

// What the shell keeps besides the session settings (NACA option, maximum
// panel length, minimum function value live in SessionSettings).
struct ShellState {
  bool targetLoaded = false;
  // The current target and geometry kinds, numbered as the target and
  // geometry dialogs exchange them: the values of TargetKind and
  // GeometryKind, -1 when the option file names none, and for targets 2, a
  // lift-drag target, which the dialog offers but no run reads.
  int targetKind = static_cast<int>(TargetKind::kPressureDistribution);
  int geometryType = static_cast<int>(GeometryKind::kParsec);
  // The target as the window shows it, loaded on the window thread (the
  // run keeps its own copy in its run state).
  TargetSpec target;

  // The current kinds as a run knows them; empty for no choice (and a
  // lift-drag target).
  std::optional<TargetKind> KnownTargetKind() const {
    switch (targetKind) {
      case static_cast<int>(TargetKind::kPressureDistribution):
        return TargetKind::kPressureDistribution;
      case static_cast<int>(TargetKind::kProfile):
        return TargetKind::kProfile;
      default:
        return std::nullopt;
    }
  }
  std::optional<GeometryKind> KnownGeometryKind() const {
    switch (geometryType) {
      case static_cast<int>(GeometryKind::kParsec):
        return GeometryKind::kParsec;
      case static_cast<int>(GeometryKind::kBezier):
        return GeometryKind::kBezier;
      case static_cast<int>(GeometryKind::kBP3333):
        return GeometryKind::kBP3333;
      default:
        return std::nullopt;
    }
  }
  void SetTargetKind(TargetKind kind) { targetKind = static_cast<int>(kind); }
  void SetGeometryKind(GeometryKind kind) { geometryType = static_cast<int>(kind); }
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
