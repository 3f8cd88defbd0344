// The body of one optimization run: read every option file, set up the
// design variables and constraints, run one optimizer and write the run files.
#pragma once

#include <string>
#include <string_view>

#include "design/run_state.h"

namespace korvane {

enum class RunOutcome {
  kCompleted,  // the run went through to its result files
  kStopped,    // the run stopped at an option-file or set-up message
  kFatal,      // a fatal error (numerical library, unreadable optimizer file) ended the run
  // Nothing was optimized: the optimizer did not run (its settings
  // refused, its keyword unknown), no design could be computed, or every
  // computed design scored at the rejection level. The earlier result
  // files are kept.
  kNotOptimized,
};

// What a run whose every computed design scored at the rejection level
// says (on its console and in a message).
inline constexpr const char* kNothingUsableMessage =
    "Nothing was optimized: every design was rejected or scored at the rejection level.";

// The name of the run's console log in the case folder.
inline constexpr const char* kConsoleLogName = "stdout.out";

// Runs one optimization in context.folder. The console log "stdout.out" is
// created or emptied first; everything the run prints goes there and to
// context.console.
//
// A fatal error ends the run where it happens: its text is printed to the
// run's console, no run files are written, the outcome is kFatal and, when
// fatalText is given, it receives the text (for the window's message box).
//
// optimizer, when not empty, is the optimizer keyword the run dispatches on
// instead of the one "Optimizr.r" names (korvane-cli fit runs "LeastSq");
// the data files of the named one are then not checked.
//
// A run refused before its first design (RunWasRefused) leaves the log of
// the folder's previous run as it was.
RunOutcome RunOptimization(const RunContext& context, std::string* fatalText = nullptr,
                           std::string_view optimizer = {});

// True for a run that ended before it evaluated any design: an option file
// it cannot use, an optimizer that refused to start, nothing to optimize.
bool RunWasRefused(RunOutcome outcome, const RunState& state);

// The message box of a missing or unreadable option file:
// "Error opening <what> data file <file>.\nRedefine <group> options."
void ReportOptionFileError(WindowServices& services, std::string_view what,
                           std::string_view fileName, std::string_view group);

}  // namespace korvane
