// korvane-cli: runs Korvane design cases without a window.
//
//   korvane-cli run [CASE_DIR ...]
//   korvane-cli blade [CASE_DIR]
//   korvane-cli analyze CONTOUR_FILE --pitch-chord P --stagger DEG --beta1 DEG
//
// Each case folder is the working folder of its run: the option files are
// read from it and the results are written into it.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include <CLI/CLI.hpp>

#include "cli/analyze_command.h"
#include "cli/blade_command.h"
#include "run/headless_services.h"
#include "run/run_driver.h"

namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;

struct RunOptions {
  std::vector<std::string> folders;
  std::string answer;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string naca = "on";
  double maxPanelLength = 0.04;
  double minValue = 0.01;
};

// Turns Ctrl-C into a stop request: the first one asks the active run to
// stop at the start of its next generation (it still writes its files), a
// second one ends the program. SIGINT is blocked in every thread and taken
// by a thread of its own, so no signal handler touches the run.
class InterruptWatcher {
 public:
  InterruptWatcher() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this] { Watch(); });
  }
  ~InterruptWatcher() {
    running_ = false;
    thread_.join();
  }
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  void Watch(korvane::RunMonitor* monitor) {
    std::lock_guard lock(mutex_);
    monitor_ = monitor;
  }

 private:
  void Watch() {
    const timespec poll{0, 200'000'000};
    int interrupts = 0;
    while (running_) {
      if (sigtimedwait(&signals_, nullptr, &poll) != SIGINT) continue;
      if (++interrupts >= 2) {
        std::fputs("\nInterrupted again: ending now.\n", stderr);
        std::_Exit(130);
      }
      std::fputs("\nStop requested: the run ends at the start of its next generation "
                 "(Ctrl-C again ends the program).\n", stderr);
      std::lock_guard lock(mutex_);
      if (monitor_ != nullptr) monitor_->RequestStop();
    }
  }

  sigset_t signals_;
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  korvane::RunMonitor* monitor_ = nullptr;
  std::thread thread_;
};

korvane::AnswerMode ParseAnswer(const std::string& text) {
  if (text == "yes") return korvane::AnswerMode::kYes;
  if (text == "no") return korvane::AnswerMode::kNo;
  return korvane::AnswerMode::kAsk;
}

int RunCases(const RunOptions& options) {
  const bool stdinIsTerminal = ::isatty(::fileno(stdin));
  const std::string answer = options.answer.empty() ? (stdinIsTerminal ? "ask" : "no") : options.answer;
  korvane::HeadlessServices services(ParseAnswer(answer), stderr, stdinIsTerminal ? stdin : nullptr);

  korvane::SessionSettings settings;
  settings.nacaTarget = options.naca == "on";
  settings.maxPanelLength = options.maxPanelLength;
  settings.minimumValue = options.minValue;
  korvane::SessionGenerators generators;

  std::vector<std::string> folders = options.folders;
  if (folders.empty()) folders.emplace_back(".");

  InterruptWatcher interrupts;
  int status = kExitCompleted;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      std::fprintf(stderr, "korvane-cli: %s is not a case folder\n", folder.c_str());
      return kExitUsage;
    }
    // Each case gets a fresh run state: results of one case never leak into
    // the files of the next.
    auto state = std::make_unique<korvane::RunState>();
    korvane::RunMonitor monitor;
    monitor.Update([](korvane::MonitorState& m) {
      m.nfe = 0;
      m.newRun = true;
      m.runStarted = true;
    });
    korvane::NullConsole copy;
    // The services answer the console questions too: they show each one on
    // the error stream with its answer, which the answer mode gives or the
    // terminal reads.
    const korvane::RunContext context{korvane::CaseFolder(folder), *state, monitor, services, settings,
                                      generators, copy, &services, options.threads};
    korvane::RunOutcome outcome = korvane::RunOutcome::kStopped;
    interrupts.Watch(&monitor);
    services.StartProgress(monitor);
    services.StartWorker([&] { outcome = korvane::RunOptimization(context); });
    services.JoinWorkers();
    services.StopProgress();
    interrupts.Watch(nullptr);
    // A fatal error ends the program, as it would have ended the run's process.
    if (outcome == korvane::RunOutcome::kFatal) return kExitStopped;
    // A stopped run and one whose optimizer did not run both leave the case
    // unoptimized.
    if (outcome != korvane::RunOutcome::kCompleted) status = kExitStopped;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Korvane: inverse design of compressor and fan cascade blades, without a window"};
  app.require_subcommand(1);
  RunOptions options;
  CLI::App* run = app.add_subcommand("run", "Run the optimization of each case folder (default: .)");
  run->add_option("CASE_DIR", options.folders, "Case folders holding the option files");
  run->add_option("--answer", options.answer,
                  "Answer to every Yes/No question and key prompt (default: ask on a terminal, else no)")
      ->check(CLI::IsMember({"yes", "no", "ask"}));
  run->add_option("--threads", options.threads, "Evaluations run on this many threads (default: all cores)")
      ->check(CLI::Range(1, 256));
  run->add_option("--naca", options.naca, "Read profile targets in the NACA layout")
      ->check(CLI::IsMember({"on", "off"}));
  run->add_option("--max-panel-length", options.maxPanelLength, "Longest blade surface panel (chords)")
      ->check(CLI::PositiveNumber);
  run->add_option("--min-value", options.minValue, "Stop value of Differential Evolution");
  korvane::cli::BladeOptions bladeOptions;
  CLI::App* blade = korvane::cli::AddBladeCommand(app, bladeOptions);
  korvane::AnalyzeOptions analyzeOptions;
  CLI::App* analyze = korvane::AddAnalyzeCommand(app, analyzeOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  if (run->parsed()) return RunCases(options);
  if (blade->parsed()) return korvane::cli::RunBladeCommand(bladeOptions);
  if (analyze->parsed()) return korvane::RunAnalyzeCommand(analyzeOptions);
  return kExitUsage;
}
