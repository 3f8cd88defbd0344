// korvane-cli: runs Korvane design cases without a window.
//
//   korvane-cli run [CASE_DIR ...] [--solver exact|vector]
//   korvane-cli fit [CASE_DIR ...]
//   korvane-cli blade [CASE_DIR] [--flow [--re RE ...]]
//   korvane-cli analyze CONTOUR_FILE --pitch-chord P --stagger DEG --beta1 DEG [--re RE ...]
//   korvane-cli profile NAME -o FILE [--layout selig|naca|xy] [--points N] [--stagger DEG]
//   korvane-cli export CASE_DIR --format selig|csv|dxf -o FILE
//   korvane-cli new CASE_DIR --from NAME --pitch-chord P --stagger DEG --beta1 DEG [--target pd|profile ...]
//   korvane-cli sweep CONTOUR|CASE_DIR --beta1 FROM:TO:STEP [--pitch-chord P --stagger DEG] [-o FILE.csv]
//
// Each case folder is the working folder of its run: the option files are
// read from it and the results are written into it.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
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

#include "base/case_files.h"
#include "base/folder_lock.h"
#include "cli/analyze_command.h"
#include "cli/blade_command.h"
#include "cli/export_command.h"
#include "cli/new_command.h"
#include "cli/profile_command.h"
#include "cli/sweep_command.h"
#include "design/settings_file.h"
#include "run/fit_driver.h"
#include "run/headless_services.h"
#include "run/run_driver.h"

namespace {

// Exit statuses of korvane-cli run.
constexpr int kExitCompleted = 0;      // every run completed
constexpr int kExitStopped = 1;        // a run stopped at an error or did not optimize
constexpr int kExitUsage = 2;          // the command line is wrong
constexpr int kExitStopRequested = 3;  // a run was stopped by Ctrl-C
constexpr int kExitInterrupted = 130;  // ended by a second Ctrl-C
constexpr int kExitTerminated = 143;   // ended by SIGTERM

struct RunOptions {
  std::vector<std::string> folders;
  std::string answer;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string naca = "on";
  double maxPanelLength = 0.04;
  double minValue = 0.01;
  korvane::FlowArithmetic solver = korvane::FlowArithmetic::kExact;
  // Which of the three settings the command line gave: those override the
  // case's "Settings.r", the others come from it (or stay the defaults).
  bool nacaGiven = false;
  bool maxPanelLengthGiven = false;
  bool minValueGiven = false;
  // korvane-cli fit: the optimizer that replaces the one "Optimizr.r" names,
  // and the fit's report after each case.
  std::string optimizer;
};

// The settings of one case: its "Settings.r" when it has one, with the
// flags the command line gave on top.
bool CaseSettings(const korvane::CaseFolder& folder, const RunOptions& options,
                  korvane::SessionSettings* settings) {
  *settings = korvane::SessionSettings{};
  korvane::NullConsole quiet;
  bool found = false;
  if (const korvane::Status read = korvane::ReadCaseSettings(folder, settings, &found, quiet); !read) {
    std::fprintf(stderr, "korvane-cli: %s: %s\n", folder.Dir().string().c_str(),
                 read.message.c_str());
    return false;
  }
  if (options.nacaGiven) settings->nacaTarget = options.naca == "on";
  if (options.maxPanelLengthGiven) settings->maxPanelLength = options.maxPanelLength;
  if (options.minValueGiven) settings->minimumValue = options.minValue;
  return true;
}

// Turns Ctrl-C into a stop request: the first one asks the active run to
// stop at its next step (it still writes its files), a second one ends the
// program with status 130; SIGTERM ends it with status 143. The signals are
// blocked in every thread and taken by a thread of its own, so no signal
// handler touches the run. SIGUSR1 wakes that thread when the program is
// done, so that nothing waits at exit.
class InterruptWatcher {
 public:
  InterruptWatcher() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    // A reader that went away (a pipe closed early) makes writes fail
    // instead of ending the program half-way through its files.
    std::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([this] { Watch(); });
  }
  ~InterruptWatcher() {
    running_ = false;
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  // The run whose monitor gets the stop request; forgets an earlier request.
  void Watch(korvane::RunMonitor* monitor) {
    std::lock_guard lock(mutex_);
    monitor_ = monitor;
    requested_ = false;
  }
  // Whether a stop was requested since the last Watch().
  bool StopRequested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  // Ends the program at once, without the half-written temporary files of
  // the active run: the files they were to replace stay as they were.
  [[noreturn]] static void EndNow(int status) {
    korvane::RemoveLiveTemporaries();
    std::_Exit(status);
  }

  void Watch() {
    int interrupts = 0;
    while (running_) {
      int signal = 0;
      if (sigwait(&signals_, &signal) != 0) continue;
      if (signal == SIGTERM) {
        std::fputs("\nTerminated: ending now.\n", stderr);
        EndNow(kExitTerminated);
      }
      if (signal != SIGINT) continue;
      if (++interrupts >= 2) {
        std::fputs("\nInterrupted again: ending now.\n", stderr);
        EndNow(kExitInterrupted);
      }
      std::fputs("\nStop requested: the run ends at its next step "
                 "(Ctrl-C again ends the program).\n", stderr);
      std::lock_guard lock(mutex_);
      requested_ = true;
      if (monitor_ != nullptr) monitor_->RequestStop();
    }
  }

  sigset_t signals_;
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  korvane::RunMonitor* monitor_ = nullptr;
  bool requested_ = false;
  std::thread thread_;
};

void PrintFitReport(const std::string& folder, const korvane::ProfileFitSummary& fit) {
  std::printf(
      "%s: RMS distance from the target profile %.6f chord over %d points, largest %.6f at "
      "x/c = %.4f (%d iterations, %d evaluations)\n",
      folder.c_str(), fit.rms, fit.points, fit.largest, fit.largestAt, fit.iterations,
      fit.evaluations);
}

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
    // One run per folder: a second run (another korvane-cli, the window
    // program) is refused at once.
    std::string busy;
    const korvane::FolderLock lock = korvane::FolderLock::Take(folder, &busy);
    if (!lock) {
      std::fprintf(stderr, "korvane-cli: %s\n", busy.c_str());
      status = kExitStopped;
      continue;
    }
    if (!CaseSettings(korvane::CaseFolder(folder), options, &settings)) {
      status = kExitStopped;
      continue;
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
                                      generators, copy, &services, options.threads,
                                      options.solver};
    korvane::RunOutcome outcome = korvane::RunOutcome::kStopped;
    interrupts.Watch(&monitor);
    services.StartProgress(monitor);
    services.StartWorker(
        [&] { outcome = korvane::RunOptimization(context, nullptr, options.optimizer); });
    services.JoinWorkers();
    services.StopProgress();
    const bool stopRequested = interrupts.StopRequested();
    interrupts.Watch(nullptr);
    // A fatal error ends the program, as it would have ended the run's process.
    if (outcome == korvane::RunOutcome::kFatal) return kExitStopped;
    // A stopped run and one whose optimizer did not run both leave the case
    // unoptimized.
    if (state->fit.has_value()) PrintFitReport(folder, *state->fit);
    if (outcome != korvane::RunOutcome::kCompleted) {
      status = kExitStopped;
    } else if (stopRequested && status == kExitCompleted) {
      status = kExitStopRequested;
    }
    // A stop asked for the whole command: the folders after this one do not run.
    if (stopRequested) break;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Korvane: inverse design of compressor and fan cascade blades, without a window"};
  app.require_subcommand(1);
  RunOptions options;
  CLI::App* run = app.add_subcommand("run", "Run the optimization of each case folder (default: .)");
  CLI::App* fit = app.add_subcommand(
      "fit",
      "Fit the blade of each profile-target case folder (default: .) to its target profile by "
      "least squares, from the case's initial design, and report the remaining distance");
  CLI::Option* naca = nullptr;
  CLI::Option* maxPanelLength = nullptr;
  CLI::Option* fitNaca = nullptr;
  CLI::Option* fitMaxPanelLength = nullptr;
  const auto addCaseOptions = [&](CLI::App* command, CLI::Option** nacaOption,
                                  CLI::Option** panelOption) {
    command->add_option("CASE_DIR", options.folders, "Case folders holding the option files");
    command
        ->add_option("--answer", options.answer,
                     "Answer to every Yes/No question and key prompt (default: ask on a terminal, else no)")
        ->check(CLI::IsMember({"yes", "no", "ask"}));
    command
        ->add_option("--threads", options.threads,
                     "Evaluations run on this many threads (default: all cores)")
        ->check(CLI::Range(1, 256));
    *nacaOption =
        command
            ->add_option("--naca", options.naca,
                         "Read profile targets in the NACA layout (default: the case's Settings.r, else on)")
            ->check(CLI::IsMember({"on", "off"}));
    *panelOption =
        command
            ->add_option("--max-panel-length", options.maxPanelLength,
                         "Longest blade surface panel (chords; default: the case's Settings.r, else 0.04)")
            ->check(CLI::PositiveNumber);
  };
  addCaseOptions(run, &naca, &maxPanelLength);
  addCaseOptions(fit, &fitNaca, &fitMaxPanelLength);
  CLI::Option* minValue = run->add_option(
      "--min-value", options.minValue,
      "Stop value of Differential Evolution (default: the case's Settings.r, else 0.01)");
  korvane::AddSolverOption(*run, options.solver);
  korvane::cli::BladeOptions bladeOptions;
  CLI::App* blade = korvane::cli::AddBladeCommand(app, bladeOptions);
  korvane::AnalyzeOptions analyzeOptions;
  CLI::App* analyze = korvane::AddAnalyzeCommand(app, analyzeOptions);
  korvane::cli::ProfileCommandOptions profileOptions;
  CLI::App* profile = korvane::cli::AddProfileCommand(app, profileOptions);
  korvane::cli::ExportCommandOptions exportOptions;
  CLI::App* exportCommand = korvane::cli::AddExportCommand(app, exportOptions);
  korvane::cli::SweepCommandOptions sweepOptions;
  CLI::App* sweep = korvane::cli::AddSweepCommand(app, sweepOptions);
  korvane::cli::NewCommandOptions newOptions;
  CLI::App* newCommand = korvane::cli::AddNewCommand(app, newOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  if (run->parsed()) {
    options.nacaGiven = naca->count() > 0;
    options.maxPanelLengthGiven = maxPanelLength->count() > 0;
    options.minValueGiven = minValue->count() > 0;
    return RunCases(options);
  }
  if (fit->parsed()) {
    options.nacaGiven = fitNaca->count() > 0;
    options.maxPanelLengthGiven = fitMaxPanelLength->count() > 0;
    options.optimizer = korvane::kLeastSquaresFitKeyword;
    return RunCases(options);
  }
  if (blade->parsed()) return korvane::cli::RunBladeCommand(bladeOptions);
  if (analyze->parsed()) return korvane::RunAnalyzeCommand(analyzeOptions);
  if (profile->parsed()) return korvane::cli::RunProfileCommand(profileOptions);
  if (exportCommand->parsed()) return korvane::cli::RunExportCommand(exportOptions);
  if (sweep->parsed()) return korvane::cli::RunSweepCommand(sweepOptions);
  if (newCommand->parsed()) return korvane::cli::RunNewCommand(newOptions);
  return kExitUsage;
}
