#include "run/case_run.h"

#include <memory>

#include "base/folder_lock.h"
#include "design/settings_file.h"

namespace korvane {

int CaseRunSummary::ExitStatus() const {
  if (stage != CaseRunStage::kRan || outcome != RunOutcome::kCompleted) return kCaseStopped;
  return stopRequested ? kCaseStopRequested : kCaseCompleted;
}

bool CaseRunSettings(const CaseFolder& folder, const CaseRunOptions& options,
                     SessionSettings* settings, std::string* error) {
  *settings = SessionSettings{};
  NullConsole quiet;
  bool found = false;
  if (const Status read = ReadCaseSettings(folder, settings, &found, quiet); !read) {
    *error = folder.Dir().string() + ": " + read.message;
    return false;
  }
  if (options.nacaTarget) settings->nacaTarget = *options.nacaTarget;
  if (options.maxPanelLength) settings->maxPanelLength = *options.maxPanelLength;
  if (options.minimumValue) settings->minimumValue = *options.minimumValue;
  return true;
}

CaseRunSummary RunCase(const std::filesystem::path& folder, const CaseRunOptions& options,
                       HeadlessServices& services, SessionSettings& settings,
                       SessionGenerators& generators, const CaseMonitorHook& hook) {
  CaseRunSummary summary;
  // One run per folder: a second run (another korvane-cli, the window
  // program, another job of a batch) is refused at once.
  const FolderLock lock = FolderLock::Take(folder, &summary.refusal);
  if (!lock) return summary;
  summary.refusal.clear();
  if (!CaseRunSettings(CaseFolder(folder), options, &settings, &summary.refusal)) return summary;

  // Each case gets a fresh run state: results of one case never leak into
  // the files of the next.
  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  monitor.Update([](MonitorState& m) {
    m.nfe = 0;
    m.newRun = true;
    m.runStarted = true;
  });
  NullConsole copy;
  // The services answer the console questions too: they show each one with
  // its answer, which the answer mode gives or the terminal reads.
  const RunContext context{CaseFolder(folder), *state,   monitor,         services,
                           settings,           generators, copy,          &services,
                           options.threads,    options.solver};
  if (hook) hook(&monitor);
  if (options.progressLine) services.StartProgress(monitor);
  const auto start = std::chrono::steady_clock::now();
  RunOutcome outcome = RunOutcome::kStopped;
  services.StartWorker([&] { outcome = RunOptimization(context, nullptr, options.optimizer); });
  services.JoinWorkers();
  summary.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (options.progressLine) services.StopProgress();
  summary.stopRequested = monitor.StopWasRequested();
  if (hook) hook(nullptr);

  summary.stage = CaseRunStage::kRan;
  summary.outcome = outcome;
  summary.flowCalculations = state->flowCalculations;
  summary.fit = state->fit;
  const ConvergenceHistory& history = state->history;
  summary.historyNfe.reserve(static_cast<size_t>(history.count));
  summary.historyError.reserve(static_cast<size_t>(history.count));
  for (int h = 0; h < history.count; ++h) {
    summary.historyNfe.push_back(history.Nfe(h));
    summary.historyError.push_back(history.Error(h));
  }
  if (state->bestError >= 0.0) summary.finalError = state->bestError;
  if (state->targetKind == TargetKind::kPressureDistribution && history.count > 0) {
    summary.beta2 = monitor.Read([](const MonitorState& m) { return m.bestBetaOut; });
  }
  return summary;
}

}  // namespace korvane
