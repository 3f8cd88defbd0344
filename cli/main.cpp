// korvane-cli: runs Korvane design cases without a window.
//
//   korvane-cli run [CASE_DIR ...] [--solver exact|vector] [--json]
//   korvane-cli fit [CASE_DIR ...] [--json]
//   korvane-cli blade [CASE_DIR] [--flow [--re RE ...]]
//   korvane-cli analyze CONTOUR_FILE --pitch-chord P --stagger DEG --beta1 DEG [--re RE ...]
//   korvane-cli profile NAME -o FILE [--layout selig|naca|xy] [--points N] [--stagger DEG]
//   korvane-cli export CASE_DIR [--format selig|csv|dxf] -o FILE
//   korvane-cli new CASE_DIR --from NAME --pitch-chord P --stagger DEG --beta1 DEG [--target pd|profile ...]
//   korvane-cli sweep CONTOUR|CASE_DIR --beta1 FROM:TO:STEP [--pitch-chord P --stagger DEG] [-o FILE.csv]
//   korvane-cli batch CASE_DIR... [--jobs N] [--report FILE.csv] [--mpi] [--json]
//
// Each case folder is the working folder of its run: the option files are
// read from it and the results are written into it. run, fit and batch
// print a summary of each case on standard output when it has ended: how
// close its best design came to the target, and a verdict.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include <algorithm>

#include <CLI/CLI.hpp>

#include "base/case_folder.h"
#include "base/usable_cores.h"
#include "cli/analyze_command.h"
#include "cli/batch_command.h"
#include "cli/blade_command.h"
#include "cli/command_typo.h"
#include "cli/export_command.h"
#include "cli/help_footers.h"
#include "cli/interrupt_watcher.h"
#include "cli/new_command.h"
#include "cli/profile_command.h"
#include "cli/sweep_command.h"
#include "run/case_run.h"
#include "run/fit_driver.h"
#include "run/headless_services.h"

namespace {

// Exit statuses of korvane-cli run.
constexpr int kExitCompleted = 0;      // every run completed
constexpr int kExitStopped = 1;        // a run stopped at an error or did not optimize
constexpr int kExitUsage = 2;          // the command line is wrong
constexpr int kExitStopRequested = 3;  // a run was stopped by Ctrl-C

struct RunOptions {
  std::vector<std::string> folders;
  std::string answer;
  int threads = korvane::DefaultThreadCount();
  std::string naca = "on";
  double maxPanelLength = 0.04;
  double minValue = 0.01;
  korvane::FlowArithmetic solver = korvane::FlowArithmetic::kExact;
  // Which of the three settings the command line gave: those override the
  // case's "Settings.r", the others come from it (or stay the defaults).
  bool nacaGiven = false;
  bool maxPanelLengthGiven = false;
  bool minValueGiven = false;
  // korvane-cli fit: the optimizer that replaces the one "Optimizr.r" names.
  std::string optimizer;
  // The summary of each case as a JSON line instead of text.
  bool json = false;
};

// The summary of one case on standard output, as soon as the case has
// ended: a few lines for a reader, or one JSON object per line for a
// program.
void PrintCaseSummary(const std::string& folder, const korvane::CaseRunSummary& run, bool json) {
  const std::string text = json ? korvane::CaseSummaryJson(folder, run) + "\n"
                                : korvane::CaseSummaryText(folder, run);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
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

  korvane::CaseRunOptions caseOptions;
  if (options.nacaGiven) caseOptions.nacaTarget = options.naca == "on";
  if (options.maxPanelLengthGiven) caseOptions.maxPanelLength = options.maxPanelLength;
  if (options.minValueGiven) caseOptions.minimumValue = options.minValue;
  caseOptions.threads = options.threads;
  caseOptions.solver = options.solver;
  caseOptions.progressLine = true;
  caseOptions.optimizer = options.optimizer;

  // Every folder is checked before the first case runs: a misspelt last
  // folder must not wait for the others to end.
  for (const std::string& folder : folders) {
    if (const std::string refusal = korvane::CaseFolderRefusal(folder); !refusal.empty()) {
      std::fprintf(stderr, "korvane-cli: %s\n", refusal.c_str());
      return kExitUsage;
    }
  }
  korvane::cli::InterruptWatcher interrupts;
  int status = kExitCompleted;
  for (const std::string& folder : folders) {
    bool stopRequested = false;
    const korvane::CaseRunSummary run = korvane::RunCase(
        folder, caseOptions, services, settings, generators, [&](korvane::RunMonitor* monitor) {
          if (monitor == nullptr) stopRequested = interrupts.StopRequested();
          interrupts.Watch(monitor);
        });
    if (run.stage == korvane::CaseRunStage::kNotStarted) {
      std::fprintf(stderr, "korvane-cli: %s\n", run.refusal.c_str());
      PrintCaseSummary(folder, run, options.json);
      status = kExitStopped;
      continue;
    }
    PrintCaseSummary(folder, run, options.json);
    // A fatal error ends the program, as it would have ended the run's process.
    if (run.outcome == korvane::RunOutcome::kFatal) return kExitStopped;
    // A stopped run and one whose optimizer did not run both leave the case
    // unoptimized.
    if (run.outcome != korvane::RunOutcome::kCompleted) {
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

namespace {

int Main(int argc, char** argv) {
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
  // The options run and fit share.
  const auto addCaseOptions = [&](CLI::App* command, CLI::Option** nacaOption,
                                  CLI::Option** panelOption) {
    command->add_option("CASE_DIR", options.folders, "Case folders holding the option files");
    command
        ->add_option("--answer", options.answer,
                     "Answer to every Yes/No question and key prompt (default: ask on a terminal, else no)")
        ->check(CLI::IsMember({"yes", "no", "ask"}));
    command
        ->add_option("--threads", options.threads,
                     "Evaluations run on this many threads (default: the usable cores)")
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
    command->add_flag("--json", options.json,
                      "Print the summary of each case as one JSON object per line instead of text");
  };
  addCaseOptions(run, &naca, &maxPanelLength);
  addCaseOptions(fit, &fitNaca, &fitMaxPanelLength);
  CLI::Option* minValue = run->add_option(
      "--min-value", options.minValue,
      "Stop value of Differential Evolution (default: the case's Settings.r, else 0.01)")
      ->check(korvane::AtLeastZero());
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
  korvane::cli::BatchCommandOptions batchOptions;
  CLI::App* batch = korvane::cli::AddBatchCommand(app, batchOptions);
  app.set_version_flag("--version", korvane::cli::VersionLine());
  korvane::cli::AddHelpFooters(app);

  // A first word that is no subcommand is a typo more often than a
  // missing subcommand: name the nearest one.
  if (argc > 1 && argv[1][0] != '-') {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    if (const std::string typo = korvane::cli::UnknownCommandMessage(argv[1], names); !typo.empty()) {
      std::fprintf(stderr, "korvane-cli: %s\nRun with --help for more information.\n", typo.c_str());
      return kExitUsage;
    }
  }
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
  if (batch->parsed()) return korvane::cli::RunBatchCommand(batchOptions, argc, argv);
  return kExitUsage;
}

}  // namespace

// Nothing is thrown past here: a failure the commands did not handle (the
// system refusing a thread or memory) ends the program with a message.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli: %s\n", e.what());
  } catch (...) {
    std::fputs("korvane-cli: an unexpected failure ended the program\n", stderr);
  }
  return kExitStopped;
}
