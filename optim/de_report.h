// How a Differential Evolution run reports in a case folder under a window:
// the settings and the progress go to the run monitor for the real-time
// view, the questions to Yes/No message boxes, the progress lines to the
// run's console, and the convergence log to a file.
//
// The convergence log ("DEout.txt") has one line per generation, the
// evaluation count and the best cost ("%ld   %-15.10g"), appended and
// flushed as the run goes, so that it can be followed and a run that is
// killed leaves the lines it wrote. After the last generation come the best
// cost, the best vector element by element, and a summary of the run
// (generations, evaluations, strategy, hybridization code, NP, F, CR and
// the final cost variance).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "optim/de_settings.h"
#include "optim/differential_evolution.h"
#include "base/console.h"
#include "base/run_monitor.h"
#include "base/window_services.h"

namespace korvane {

// What the options panel shows of the settings.
DeSettingsView MakeSettingsView(const DeSettings& settings);

class DeWindowReporter final : public DeReporter {
 public:
  // logFile is created by OpenLog, not before.
  DeWindowReporter(WindowServices& services, RunMonitor& monitor, Console& console,
                   std::filesystem::path logFile);

  // Publishes the settings for the view's options panel.
  void SettingsRead(const DeSettings& settings) override;
  // A message box with the check's message.
  void Refused(const std::string& message) override;
  // A warning line on the console.
  void DesignSizeDiffers(int D, int n) override;
  bool OpenLog() override;
  // Later runs of the engine with this reporter add to the log instead of
  // starting it anew (the further rounds of a run).
  void AppendToLog(bool append) { appendLog_ = append; }

  // The monitor's stop request (set by Quit), cleared when taken.
  bool TakeStopRequest() override;
  bool RecalculateNegativeError(double e) override;
  // Every 50th generation is printed on the console. The monitor is told of
  // a new convergence point every generation, and of the generation, the
  // evaluation count, the best vector and the cost deviation when refresh is
  // 1 or gen mod refresh is 1 (generations 1, 1 + refresh, ...). Then the
  // window is repainted, its waiting messages run, and the log line is
  // appended.
  void GenerationDone(const DeProgress& progress) override;

  bool ContinueBelowTolerance(double cvar, double tol) override;
  bool ContinueAtGenerationLimit(int genmax) override;
  bool ContinueBelowMinimum(double cmin, double minimum) override;

  // Writes the final report into the log and closes it, then publishes the
  // last generation (its count, evaluations, best vector and cost
  // deviation, whatever the refresh interval), sets the generation limit to
  // it and the optimization-complete flag, and repaints the window.
  void Finished(const DeProgress& progress) override;

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  WindowServices& services_;
  RunMonitor& monitor_;
  Console& console_;
  std::filesystem::path logFile_;
  std::unique_ptr<std::FILE, CloseFile> log_;
  bool appendLog_ = false;
  DeSettings settings_;
};

}  // namespace korvane
