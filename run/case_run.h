// One run of one case folder without a window, as korvane-cli run, korvane-cli
// batch and the Python module start it: the folder lock, the case's
// settings, a fresh run state and monitor, the run on a worker of the
// headless services, and a summary of what it achieved.
//
// Runs of different case folders may go at the same time on different
// threads: each brings its own services, settings and generators, and a run
// keeps everything else in its own state and folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/run_state.h"
#include "run/headless_services.h"
#include "run/run_driver.h"
#include "run/target_figures.h"

namespace korvane {

// Exit statuses of a case run, as korvane-cli run gives them for one folder.
inline constexpr int kCaseCompleted = 0;      // the run completed
inline constexpr int kCaseStopped = 1;        // the run stopped at an error or did not optimize
inline constexpr int kCaseStopRequested = 3;  // the run completed early at a stop request

struct CaseRunOptions {
  // Overrides of the case's "Settings.r" (a command-line flag, a keyword of
  // the Python call); the others come from the file, else the defaults.
  std::optional<bool> nacaTarget;
  std::optional<double> maxPanelLength;
  std::optional<double> minimumValue;
  int threads = 1;
  FlowArithmetic solver = FlowArithmetic::kExact;
  // Show the services' live progress line while the run works.
  bool progressLine = false;
  // When not empty, the optimizer keyword to run instead of the one
  // "Optimizr.r" names (korvane-cli fit runs "LeastSq").
  std::string optimizer;
};

// How far a case run got.
enum class CaseRunStage {
  kNotStarted,  // the folder is locked by another run, or its "Settings.r" is unreadable
  kRan,         // RunOptimization ran; outcome says how it ended
};

struct CaseRunSummary {
  CaseRunStage stage = CaseRunStage::kNotStarted;
  RunOutcome outcome = RunOutcome::kStopped;
  bool stopRequested = false;  // a stop was requested of the run (Ctrl-C, a Python callback)
  // Why the run did not start ("" when it did).
  std::string refusal;
  // The best error of the run (deviation with penalty); none before the
  // first finished evaluation.
  std::optional<double> finalError;
  // The outlet angle of the best design (pressure-distribution targets
  // with at least one improvement).
  std::optional<double> beta2;
  int flowCalculations = 0;
  double wallSeconds = 0.0;
  // How close the best design came to the target: the Cp differences or
  // profile distances at the target points, the outlet angle and its
  // target, and the verdict (kNone when no design was evaluated).
  TargetFigures figures;
  // What a least-squares fit of a profile target reached.
  std::optional<ProfileFitSummary> fit;
  // The convergence history: evaluation count and error of each improvement.
  std::vector<int> historyNfe;
  std::vector<double> historyError;

  // The exit status of the case alone: kCaseCompleted, kCaseStopped or
  // kCaseStopRequested.
  int ExitStatus() const;
  // How the run ended, as a word: "completed", "stopped", "stop-requested"
  // or "not-started".
  const char* StatusWord() const;
};

// Called with the run's monitor just before the run starts, and with
// nullptr when it has ended (an interrupt watcher, a progress display).
using CaseMonitorHook = std::function<void(RunMonitor*)>;

// The settings of one case: its "Settings.r" when it has one, with the
// overrides of options on top. False with *error set ("FOLDER: reason")
// when the file cannot be read.
bool CaseRunSettings(const CaseFolder& folder, const CaseRunOptions& options,
                     SessionSettings* settings, std::string* error);

// Runs the case in folder: takes its lock (a second run of the folder is
// refused at once), reads its settings into *settings, and runs the
// optimization with a fresh run state and monitor on a worker of services,
// with generators carried on from the caller's earlier runs. Messages go
// through services; a refusal is only returned, for the caller to show.
// A run that evaluated a design ends its console log with the verdict.
CaseRunSummary RunCase(const std::filesystem::path& folder, const CaseRunOptions& options,
                       HeadlessServices& services, SessionSettings& settings,
                       SessionGenerators& generators, const CaseMonitorHook& hook = {});

// The summary of a case for a reader: a line with the folder and how the
// run ended, then a few aligned lines with the final error, the differences
// at the target points, the outlet angle and its target, the flow
// calculations, the wall time and the verdict. Figures the run does not
// have are left out; a run that did not start has the heading alone.
std::string CaseSummaryText(const std::string& folder, const CaseRunSummary& summary);

// The summary of a case as one JSON object on one line (no line end), with
// the keys case, status, final_error, cp_rms, cp_max, beta2, beta2_target,
// flow_calculations, wall_time, then verdict, profile_rms and profile_max;
// null for a figure the run does not have.
std::string CaseSummaryJson(const std::string& folder, const CaseRunSummary& summary);

}  // namespace korvane
