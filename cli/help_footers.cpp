/*
 * Keeps the help texts that follow the option lists of korvane-cli and its subcommands, and builds
 * the version line. AddHelpFooters gives the program its own text, then hands each subcommand name
 * and text to SetFooter, which looks the subcommand up on the app. The subcommands must therefore
 * be registered before the call, as Main does, and the call must come before the command line is
 * parsed. The statuses in the texts are plain words: a changed exit constant has to be changed
 * here by hand.
 */
#include "cli/help_footers.h"

#include "korvane_version.h"

namespace korvane::cli {

namespace {

// The text starts right behind the opening parenthesis, so the footer has no blank first line. In
// these raw strings a closing parenthesis directly followed by a double quote ends the literal, so
// the text must not contain that pair. Statuses 130 and 143 repeat kExitInterrupted and
// kExitTerminated.
constexpr const char* kMainFooter = R"(Each subcommand has its own help: korvane-cli SUBCOMMAND --help.

Exit status:
  0    the command did what it was asked (run, fit, batch: every run completed)
  1    a run stopped at an error or optimized nothing; an input was refused or
       a file could not be read or written (the message says which and why)
  2    the command line is wrong: an unknown subcommand or option, a value out
       of range, a folder that is missing or holds a finished run
  3    run, fit or batch was stopped by Ctrl-C (the runs still write their
       result files)
  130  a second Ctrl-C ended the program at once
  143  SIGTERM ended the program (batch takes it as a stop request, status 3)

Files:
  CASE_DIR/*.r        the option files of a case (Optimizr.r, Design.r,
                      InterDE.r, Target.r, Settings.r, ...), written by `new`
                      or the window, read by every command that takes a case
  CASE_DIR/PresDist.prn, Bdata.prn, ConvHistory.prn, Vbles.prn, DEout.txt
                      the result files of a run (pressure distribution, blade,
                      convergence history, design variables, optimizer log),
                      written into the case folder
  CASE_DIR/stdout.out
                      the run's log; its last line is the summary's verdict
  batch-report.csv    the report of `batch` (--report), one line per case

Examples:
  $ korvane-cli new my-case --from 'naca65-(12)10' --pitch-chord 1 --stagger 30 --beta1 45
  $ korvane-cli run my-case
  $ korvane-cli export my-case --format selig -o blade.dat
  $ korvane-cli analyze blade.dat --pitch-chord 1 --stagger 30 --beta1 45
)";

// 143 holds here because RunCases builds its InterruptWatcher with the default, kEndNow.
constexpr const char* kRunFooter = R"(Exit status: 0 every run completed; 1 a run stopped at an error or optimized
nothing; 2 a usage error; 3 stopped by Ctrl-C; 130 a second Ctrl-C; 143 SIGTERM.

Examples:
  $ korvane-cli run my-case --threads 4
  $ korvane-cli run case-a case-b --json
)";

// Can refer to run because Main sends both commands through RunCases, which returns the status.
constexpr const char* kFitFooter = R"(Exit status: as for run.

Examples:
  $ korvane-cli fit my-profile-case
)";

constexpr const char* kBladeFooter = R"(Writes Bdata.prn and the blade's other geometry files (with --flow also
PresDist.prn and Vbles.prn, with --re BLayer.prn) into the case folder or -o.
Exit status: 0 written; 1 the design fails a check or the flow cannot be
solved; 2 a usage error, or a case that holds a finished run without -o.

Examples:
  $ korvane-cli blade --flow -o initial my-case
)";

constexpr const char* kAnalyzeFooter = R"(Writes x/c and Cp per surface element to -o (default PresDist.prn; with --re
also BLayer.prn beside it) and prints the outlet angle and the lift.
Exit status: 0 solved; 1 the contour or the flow was refused; 2 a usage error.

Examples:
  $ korvane-cli analyze blade.dat --pitch-chord 1 --stagger 30 --beta1 45 -o cp.prn
)";

// The section name is quoted because a shell would take its bare parentheses as syntax.
constexpr const char* kProfileFooter = R"(Exit status: 0 written; 1 the file could not be written; 2 a usage error or an
unknown section.

Examples:
  $ korvane-cli profile 'naca65-(12)10' -o naca65.dat
)";

constexpr const char* kExportFooter = R"(Exit status: 0 written; 1 the case has no blade to export or the file could
not be written; 2 a usage error.

Examples:
  $ korvane-cli export my-case --format dxf -o blade.dxf
)";

// The range reads FROM:TO:STEP: 35 to 55 is 20 degrees, ten steps of 2, so the end value falls on
// a step.
constexpr const char* kSweepFooter = R"(Writes the CSV (-o) and its SVG plot (--plot).
Exit status: 0 written; 1 the blade or a flow was refused; 2 a usage error.

Examples:
  $ korvane-cli sweep blade.dat --beta1 35:55:2 --pitch-chord 1 --stagger 30 -o sweep.csv
)";

constexpr const char* kNewFooter = R"(Writes the option files of a case and its target (Target.r) into CASE_DIR.
Exit status: 0 written; 1 the case could not be written; 2 a usage error or a
refused value.

Examples:
  $ korvane-cli new my-case --from 'naca65-(12)10' --pitch-chord 1 --stagger 30 --beta1 45
  $ korvane-cli new my-fit --from c4-10 --camber 30 --target profile --optimizer fit --pitch-chord 1 --stagger 25 --beta1 40
)";

// SIGTERM gives 3 here, not 143: a batch treats it as a stop request, since mpirun passes Ctrl-C
// on to its ranks as SIGTERM.
constexpr const char* kBatchFooter = R"(Exit status: 0 every case completed; 1 any case failed (the others still
run); 2 a usage error; 3 stopped by Ctrl-C or SIGTERM; 130 a second Ctrl-C.

Examples:
  $ korvane-cli batch case-* --jobs 4 --report report.csv
  $ mpirun -n 4 korvane-cli batch case-* --mpi
)";

// The name must match the registered one exactly. A misspelt name is passed over as quietly as an
// absent subcommand, so look at the help after renaming one.
void SetFooter(CLI::App& app, const char* name, const char* footer) {
  // A subcommand that this build leaves out keeps no footer.
  try {
    app.get_subcommand(name)->footer(footer);
  } catch (const CLI::OptionNotFound&) {
  }
}

}  // namespace

// Starting from a std::string makes each + a concatenation, so literals and C strings can both be
// joined.
std::string VersionLine() {
  return std::string("korvane-cli ") + kVersion + " (commit " + kCommit + ")";
}

void AddHelpFooters(CLI::App& app) {
  app.footer(kMainFooter);
  SetFooter(app, "run", kRunFooter);
  SetFooter(app, "fit", kFitFooter);
  SetFooter(app, "blade", kBladeFooter);
  SetFooter(app, "analyze", kAnalyzeFooter);
  SetFooter(app, "profile", kProfileFooter);
  SetFooter(app, "export", kExportFooter);
  SetFooter(app, "sweep", kSweepFooter);
  SetFooter(app, "new", kNewFooter);
  SetFooter(app, "batch", kBatchFooter);
}

}  // namespace korvane::cli
