// Damaged and out-of-range option files, run end to end: every run either
// stops with its file's message or runs with the meaning the files give,
// within a bounded number of generations, and leaves the user's files as
// they were (only line 4 of the DE data file is rewritten by design).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optim/numerics.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// A small DE: 2 generations of 6 members, strategy 7 (DE/rand/1/bin).
constexpr const char* kTinyDe =
    "7\n2\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
    "0 0.000000 0.000000 0.000000\n";
// A short annealing schedule, with a coarse tolerance in "Optimizr.r".
constexpr const char* kTinyAnnealing = "4 0.5 1.0\n";

// Repaints (improvements and DE generations) after which the guard stops a
// run; none of the runs below comes near it.
constexpr int kRepaintBound = 400;

// Builds the exact text of the message box for an option file that cannot be opened. The call with
// "Target", "TargType.r" and "Aerodynamic Target" gives "Error opening Target data file
// TargType.r.", a line end, then "Redefine Aerodynamic Target options." The test compares the box
// byte for byte, so a change of one space or full stop here fails every case built on it.
std::string OptionError(const std::string& what, const std::string& file, const std::string& group) {
  return "Error opening " + what + " data file " + file + ".\nRedefine " + group + " options.";
}

// A 400-pair target: one pair more than the target arrays hold.
std::string LongTarget() {
  // The x values run from 0.000000 to 0.997500 in steps of 0.0025, which the six decimals of
  // std::to_string hold exactly, so every pair is a valid, distinct point. Only the count can be
  // at fault, and the case expects the message to quote both numbers: 400 given, at most 399.
  std::string text;
  // Dividing by 400.0 keeps this in floating point; with an integer 400 every x would be 0.
  for (int i = 0; i < 400; ++i) text += std::to_string(i / 400.0) + " -0.5\n";
  return text;
}

// Joins copies of a piece with nothing between them, so a piece that stands for a line must bring
// its own "\n". A count of zero or less gives an empty string. The cases use it both for files
// that are too long and to fill the rows after a damaged first one.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A DE data file in the layout the run writes back, so that its lines other
// than line 4 keep their bytes.
std::string DeFile(int strategy, int genmax, int NP, float F, float CR, int seed, float BR,
                   const char* last = "0 0.000000 0.000000 0.000000") {
  // The longest text comes from F = 1e30f, which %f writes with 31 digits before the point; with
  // the other eleven short lines it still fits well within 512 bytes. A much longer last line
  // would be cut off by snprintf without any error, and the case would then test a different file.
  char text[512];
  std::snprintf(text, sizeof text, "%d\n%d\n1\n17\n%d\n1.000000\n0.000000\n%f\n%f\n%d\n%f\n%s\n",
                strategy, genmax, NP, static_cast<double>(F), static_cast<double>(CR), seed,
                static_cast<double>(BR), last);
  // The returned string ends at the terminating zero that snprintf writes, so the unused rest of
  // the buffer is not part of the file.
  return text;
}

// Marks a file to be removed rather than written. It starts with a control character so that it
// cannot be mistaken for the content of an option file, and it differs from "", which leaves an
// existing file of zero bytes. The hex escape ends before the "m" because that letter is not a hex
// digit; a marker word starting with a to f would be swallowed into the escape.
constexpr const char* kMissing = "\x01missing";

// One damaged input and what the run must do with it. The records in Cases() are filled by
// position, so a new field or a changed order has to be carried through the whole table. The
// message has three states: std::nullopt leaves the first box unchecked, an empty string demands
// that no box appears, and other text must equal the first box. The log text only has to occur
// somewhere in "stdout.out".
struct BadInput {
  // Also the source of the test's name: CaseName() turns it into an identifier, so two records
  // must still differ once their spaces and punctuation have become underscores.
  const char* name;
  // Folder of the example that PrepareCase() copies before it applies the damage. Both pointers
  // refer to string literals, so copies of the record stay valid.
  const char* example;
  // Files to change ("" empties one; kMissing removes it).
  std::vector<std::pair<std::string, std::string>> files;
  // Compared with the value RunOptimization() returns. It also decides whether the boxes are
  // searched for "Error opening", which is only allowed when kStopped is expected.
  RunOutcome outcome;
  // The first message box, exactly ("" = no message box at all).
  std::optional<std::string> message;
  // A text that "stdout.out" holds ("" = no check).
  std::string log;
};

// Builds the table, one record per test, grouped by the option file that is damaged. Each record
// changes as little as it can from a working example, so that the outcome can be put down to the
// file in its name. The lambdas and strings ahead of the table hold the wording that many records
// share; a change of wording in the program is then followed in one place.
std::vector<BadInput> Cases() {
  // Expected box for a file that cannot be opened. The first argument is the program's own term
  // for the file and does not always match the file name: "Design.r" and "InterDes.r" are both
  // reported as "flow angle" data.
  const auto stop = [](const char* what, const char* file, const char* group) {
    return std::optional<std::string>(OptionError(what, file, group));
  };
  // A file that opened but could not be read: the reader's message, which
  // names the cause, and the option group to redefine.
  const auto bad = [](const std::string& message, const char* group) {
    // The full stop is added here, so the message passed in must not end with one. For example,
    // "Error reading TargType.r" with "Aerodynamic Target" becomes "Error reading TargType.r.", a
    // line end and "Redefine Aerodynamic Target options." The log texts in the table are written
    // without this ending, since only the box carries it.
    return std::optional<std::string>(message + ".\nRedefine " + group + " options.");
  };
  // The counts in the DE warnings follow from this example's 17 variables: 8 for camber, 7 for
  // thickness and 2 for spacing. Leaving out the spacing gives D=15, a camber taken as fixed gives
  // D=9, and a count of the spacing alone gives D=2. The same 17 is why hybridization asks for at
  // least D+2=19 members, and why one InterHDE case raises NP from 6 to 19.
  const char* pd = "pd-bezier-de";
  // Used where the PARSEC files themselves are under test. Their boxes have their own wording
  // without a "Redefine" line, and say "Error opening" even when the log says "Error reading", so
  // these records spell the text out instead of using the lambdas. In the case with flags of 5,
  // D=67 is 13 rows times 5 plus the 2 spacing variables.
  const char* parsec = "pd-parsec4-de";
  // PrepareCase() compares the example's name with this same text to decide whether to write the
  // short annealing schedule. If the folder is renamed here alone, the annealing cases run with
  // the example's own schedule and optimizer file.
  const char* annealing = "pd-bezier-annealing";
  // 27 characters, well past the limit of 15 that the messages quote. It holds no space, because a
  // name with a space is refused with a different message, which has its own case.
  const std::string longWord = "ThisWordIsLongerThanFifteen";
  // Shared by the empty, the truncated and the non-numeric schedule. "200 slow 1.0" has three
  // words but is expected to give the same message as "200 0.1", which has only two.
  const std::optional<std::string> few = bad(
      "Error reading SAdata.r: it holds fewer than its three numbers m, epsilon and k",
      "Optimization");
  // Gives the bare message, without full stop or option group, so that it can be passed on to
  // bad(). The word is quoted in full, which is why the "Target.r" case has to pass the name with
  // its ".dat".
  const auto tooLong = [](const std::string& file, const std::string& word) {
    return "Error reading " + file + ": the name '" + word + "' is longer than 15 characters";
  };
  // Log text expected from runs that got past the reading of their files, whether they then
  // completed or ended as kNotOptimized. In the records that use it, it is the sign that the run
  // went on to report a result instead of stopping at an option file.
  const std::string ran = "\n\nL2 error norm: ";
  // Log text in front of the DE engine's own reason for refusing its settings. In most of these
  // records the reason is checked through the message box and the log is searched for this prefix
  // only; the PARSEC case with flags of 5 joins the two, because its first box names the rejected
  // initial design instead.
  const std::string refused = "\nDifferential Evolution did not run: ";
  // When adding a record, choose the outcome first: kStopped for a file refused before the
  // optimization, kNotOptimized for a run that went on but optimized nothing, kFatal for a run
  // ended by a fatal error. Numbers in the texts are part of the check. The huge velocity, for
  // instance, is a word of 401 characters, while the expected message quotes a 1 and 39 zeros, so
  // the quotation is cut at 40 characters.
  return {
      // "TargType.r"
      {"TargType missing", pd, {{"TargType.r", kMissing}}, RunOutcome::kStopped,
       stop("Target", "TargType.r", "Aerodynamic Target"), "\nError opening TargType.r"},
      {"TargType empty", pd, {{"TargType.r", ""}}, RunOutcome::kStopped,
       bad("Error reading TargType.r", "Aerodynamic Target"), "Error reading TargType.r"},
      {"TargType truncated", pd, {{"TargType.r", "PD"}}, RunOutcome::kStopped,
       bad("Error reading TargType.r", "Aerodynamic Target"), "Error reading TargType.r"},
      {"TargType non-numeric", pd, {{"TargType.r", "PD\nzero"}}, RunOutcome::kStopped,
       bad("Error reading TargType.r", "Aerodynamic Target"), "Error reading TargType.r"},
      {"TargType over-long", pd, {{"TargType.r", longWord + "\n0"}}, RunOutcome::kStopped,
       bad(tooLong("TargType.r", longWord), "Aerodynamic Target"), "Error reading TargType.r"},
      // Any other word matches a pressure distribution, but only "PD" counts
      // the spacing variables: the members then hold fewer values than the
      // design, whose spacing keeps its starting values.
      {"TargType LiftDrag", pd, {{"TargType.r", "LiftDrag\n0"}}, RunOutcome::kCompleted,
       std::nullopt, "DE warning: D=15, but the design has 17 variables\n"},

      // "Target.r" and the target data file
      {"Target.r missing", pd, {{"Target.r", kMissing}}, RunOutcome::kStopped,
       stop("Target descriptor", "Target.r", "Aerodynamic Target"), "\nError opening Target.r"},
      {"Target.r empty", pd, {{"Target.r", ""}}, RunOutcome::kStopped,
       bad("Error reading Target.r", "Aerodynamic Target"), "Error reading Target.r"},
      {"Target.r truncated", pd, {{"Target.r", "target.dat\n"}}, RunOutcome::kStopped,
       bad("Error reading Target.r", "Aerodynamic Target"), "Error reading Target.r"},
      {"Target.r over-long", pd, {{"Target.r", longWord + ".dat\n0"}}, RunOutcome::kStopped,
       bad(tooLong("Target.r", longWord + ".dat"), "Aerodynamic Target"), "Error reading Target.r"},
      {"Target.r name with a space", pd, {{"Target.r", "my target.dat\n0"}}, RunOutcome::kStopped,
       bad("Error reading Target.r: the name 'my target.dat' holds a space; names hold no white "
           "space",
           "Aerodynamic Target"),
       "holds a space"},
      {"Target.r names a missing file", pd, {{"Target.r", "nothere.dat\n0"}}, RunOutcome::kStopped,
       stop("Target", "nothere.dat", "Aerodynamic Target"), "\nError opening nothere.dat"},
      // An empty target reads as zero points; a run refuses it.
      {"target empty", pd, {{"target.dat", ""}}, RunOutcome::kStopped,
       "Error in target.dat: the target holds no points.\nRedefine Aerodynamic Target options.",
       "\nError in target.dat: the target holds no points\n"},
      // An editor that writes no final line end loses no point.
      {"target without a final line end", pd,
       {{"target.dat", "0.1 -0.5\n0.3 -0.6\n0.6 -0.3\n1.0 0.0\n0.6 0.2\n0.3 0.1"}},
       RunOutcome::kCompleted, std::nullopt, ran},
      {"target x without y", pd, {{"target.dat", "0.1 -0.5\n0.2\n"}}, RunOutcome::kStopped,
       bad("Error reading target.dat: the last x has no y", "Aerodynamic Target"),
       "Error reading target.dat: the last x has no y"},
      {"target non-numeric", pd, {{"target.dat", "0.1 -0.5\nx y\n"}}, RunOutcome::kStopped,
       bad("Error reading target.dat, line 2: 'x' is not a number", "Aerodynamic Target"),
       "Error reading target.dat, line 2: 'x' is not a number"},
      {"target over-long", pd, {{"target.dat", LongTarget()}}, RunOutcome::kStopped,
       bad("Error reading target.dat: too many target points (400, at most 399)",
           "Aerodynamic Target"),
       "Error reading target.dat: too many target points (400, at most 399)"},
      {"target not a number", pd, {{"target.dat", "0.1 -0.5\nnan nan\n0.5 inf\n"}},
       RunOutcome::kStopped,
       bad("Error reading target.dat, line 2: 'nan' is not a finite number", "Aerodynamic Target"),
       "Error reading target.dat, line 2: 'nan' is not a finite number"},

      // "Design.r" and "InterDes.r"
      {"Design.r missing", pd, {{"Design.r", kMissing}}, RunOutcome::kStopped,
       stop("flow angle", "Design.r", "Aerodynamic Target"), "\nError opening Design.r"},
      {"Design.r non-numeric", pd, {{"Design.r", "InterDes.r\nnone"}}, RunOutcome::kStopped,
       bad("Error reading Design.r", "Aerodynamic Target"), "Error reading Design.r"},
      {"InterDes missing", pd, {{"InterDes.r", kMissing}}, RunOutcome::kStopped,
       stop("flow angle", "InterDes.r", "Aerodynamic Target"), "\nError opening InterDes.r"},
      {"InterDes empty", pd, {{"InterDes.r", ""}}, RunOutcome::kStopped,
       bad("Error reading InterDes.r", "Aerodynamic Target"), "Error reading InterDes.r"},
      {"InterDes truncated", pd, {{"InterDes.r", "1.0\n30.0\n"}}, RunOutcome::kStopped,
       bad("Error reading InterDes.r", "Aerodynamic Target"), "Error reading InterDes.r"},
      {"InterDes non-numeric", pd, {{"InterDes.r", "1.0\nthirty\n-6.8\n"}}, RunOutcome::kStopped,
       bad("Error reading InterDes.r", "Aerodynamic Target"), "Error reading InterDes.r"},
      {"InterDes over-long", pd, {{"InterDes.r", "1.0\n30.0\n-6.8\n" + Repeat("7.0\n", 500)}},
       RunOutcome::kCompleted, std::nullopt, ran},
      // Outside the target dialog's ranges (velocity 0 to 180, angles -180
      // to 180). A velocity that is not positive would have every design
      // rejected: the run refuses it as `korvane-cli analyze` does.
      {"InterDes zero velocity", pd, {{"InterDes.r", "0.0\n30.0\n-6.8\n"}}, RunOutcome::kStopped,
       "Error in InterDes.r: inlet velocity 0 must be a positive number.\nRedefine Aerodynamic "
       "Target options.",
       "\nError in InterDes.r: inlet velocity 0 must be a positive number\n"},
      {"InterDes negative velocity", pd, {{"InterDes.r", "-5.0\n30.0\n-6.8\n"}},
       RunOutcome::kStopped,
       "Error in InterDes.r: inlet velocity -5 must be a positive number.\nRedefine Aerodynamic "
       "Target options.",
       "inlet velocity -5 must be a positive number"},
      {"InterDes angles out of range", pd, {{"InterDes.r", "1.0\n540.0\n-1e300\n"}},
       RunOutcome::kNotOptimized, std::nullopt, ran},
      // A number too large for a double is an infinity.
      {"InterDes huge number", pd, {{"InterDes.r", "1" + std::string(400, '0') + "\n30\n-6.8\n"}},
       RunOutcome::kStopped,
       bad("Error reading InterDes.r, line 1: '1" + std::string(39, '0') +
               "' is out of range (a number of magnitude at most 1.79769e+308)",
           "Aerodynamic Target"),
       "is out of range (a number of magnitude at most 1.79769e+308)"},
      {"InterDes NaN angle", pd, {{"InterDes.r", "1.0\nNaN\n-6.8\n"}}, RunOutcome::kStopped,
       bad("Error reading InterDes.r, line 2: 'NaN' is not a finite number", "Aerodynamic Target"),
       "Error reading InterDes.r, line 2: 'NaN' is not a finite number"},

      // "GeomType.r"
      {"GeomType missing", pd, {{"GeomType.r", kMissing}}, RunOutcome::kStopped,
       stop("geometry type", "GeomType.r", "Geometry"), "\nError opening GeomType.r"},
      {"GeomType empty", pd, {{"GeomType.r", ""}}, RunOutcome::kStopped,
       bad("Error reading GeomType.r", "Geometry"), "Error reading GeomType.r"},
      {"GeomType truncated", pd, {{"GeomType.r", "BEZIER\n"}}, RunOutcome::kStopped,
       bad("Error reading GeomType.r", "Geometry"), "Error reading GeomType.r"},
      {"GeomType over-long", pd, {{"GeomType.r", longWord + "\n0"}}, RunOutcome::kStopped,
       bad(tooLong("GeomType.r", longWord), "Geometry"), "Error reading GeomType.r"},
      // Any other word builds Bezier blades; the variable count knows only
      // "BEZIER", so the members hold only the spacing variables.
      {"GeomType unknown", pd, {{"GeomType.r", "Spline\n0"}}, RunOutcome::kCompleted,
       std::nullopt, "DE warning: D=2, but the design has 17 variables\n"},

      // "InitCamb.r", "InitThic.r" and their data files
      {"InitCamb missing", pd, {{"InitCamb.r", kMissing}}, RunOutcome::kStopped,
       stop("Initial Camber", "InitCamb.r", "Geometry"), "\nError opening InitCamb.r"},
      {"InitCamb truncated", pd, {{"InitCamb.r", "camber.dat"}}, RunOutcome::kStopped,
       bad("Error reading InitCamb.r", "Geometry"), "Error reading InitCamb.r"},
      {"InitCamb over-long", pd, {{"InitCamb.r", longWord + "\n1"}}, RunOutcome::kStopped,
       bad(tooLong("InitCamb.r", longWord), "Geometry"), "Error reading InitCamb.r"},
      // A flag other than 0 and 1 optimizes the curve, but the count takes
      // it as fixed.
      {"InitCamb flag 2", pd, {{"InitCamb.r", "camber.dat\n2"}}, RunOutcome::kCompleted,
       std::nullopt, "DE warning: D=9, but the design has 17 variables\n"},
      {"camber missing", pd, {{"camber.dat", kMissing}}, RunOutcome::kStopped,
       stop("Initial Camber", "camber.dat", "Geometry"), "\nError opening camber.dat"},
      {"camber empty", pd, {{"camber.dat", ""}}, RunOutcome::kStopped,
       bad("Error reading camber.dat", "Geometry"), "Error reading camber.dat\n"},
      {"camber truncated", pd, {{"camber.dat", "0.1\n0.05\n0.3\n"}}, RunOutcome::kStopped,
       bad("Error reading camber.dat", "Geometry"), "Error reading camber.dat\n"},
      // A word that is not a number is named with its line (left alone it
      // would leave the values from it on as they were, and the design
      // would fail its checks for no reason shown).
      {"camber non-numeric", pd, {{"camber.dat", "0.1\n0.05\nzero\n0.08\n"}},
       RunOutcome::kStopped,
       bad("Error reading camber.dat, line 3: 'zero' is not a number", "Geometry"),
       "Error reading camber.dat, line 3: 'zero' is not a number\n"},
      {"camber over-long", pd, {{"camber.dat", Repeat("0.1\n", 300)}}, RunOutcome::kNotOptimized,
       std::nullopt, ran},
      {"camber out of range", pd, {{"camber.dat", Repeat("1e200\n", 8)}}, RunOutcome::kNotOptimized,
       std::nullopt, ran},
      {"camber NaN", pd, {{"camber.dat", "0.1\n0.05\nnan\n" + Repeat("0.08\n", 5)}},
       RunOutcome::kStopped,
       bad("Error reading camber.dat, line 3: 'nan' is not a finite number", "Geometry"),
       "Error reading camber.dat, line 3: 'nan' is not a finite number\n"},
      {"thick infinite", pd, {{"thick.dat", Repeat("0.02\n", 6) + "-inf\n"}}, RunOutcome::kStopped,
       bad("Error reading thick.dat, line 7: '-inf' is not a finite number", "Geometry"),
       "Error reading thick.dat, line 7: '-inf' is not a finite number\n"},
      // A byte-order mark is skipped: the keyword stays PARSEC, and the
      // design is the PARSEC one.
      {"GeomType byte-order mark", parsec, {{"GeomType.r", "\xEF\xBB\xBFPARSEC\n0"}},
       RunOutcome::kCompleted, std::nullopt, ran},
      {"InitThic missing", pd, {{"InitThic.r", kMissing}}, RunOutcome::kStopped,
       stop("Initial Thickness", "InitThic.r", "Geometry"), "\nError opening InitThic.r"},
      {"InitThic non-numeric", pd, {{"InitThic.r", "thick.dat\nyes"}}, RunOutcome::kStopped,
       bad("Error reading InitThic.r", "Geometry"), "Error reading InitThic.r"},
      {"thick missing", pd, {{"thick.dat", kMissing}}, RunOutcome::kStopped,
       stop("Initial Thickness", "thick.dat", "Geometry"), "\nError opening thick.dat"},
      {"thick truncated", pd, {{"thick.dat", "0.02\n0.15\n"}}, RunOutcome::kStopped,
       bad("Error reading thick.dat", "Geometry"), "Error reading thick.dat\n"},
      {"thick negative", pd, {{"thick.dat", Repeat("-0.5\n", 7)}}, RunOutcome::kNotOptimized,
       std::nullopt, ran},

      // "InitFan.r" and "InterInF.r"
      {"InitFan missing", pd, {{"InitFan.r", kMissing}}, RunOutcome::kStopped,
       stop("initial angle and spacing", "InitFan.r", "Geometry"), "\nError opening InitFan.r"},
      {"InitFan empty", pd, {{"InitFan.r", ""}}, RunOutcome::kStopped,
       bad("Error reading InitFan.r", "Geometry"), "Error reading InitFan.r"},
      {"InterInF missing", pd, {{"InterInF.r", kMissing}}, RunOutcome::kStopped,
       stop("initial angle and spacing", "InterInF.r", "Geometry"), "\nError opening InterInF.r"},
      {"InterInF truncated", pd, {{"InterInF.r", "0.8\n"}}, RunOutcome::kStopped,
       bad("Error reading InterInF.r", "Geometry"), "Error reading InterInF.r"},
      {"InterInF non-numeric", pd, {{"InterInF.r", "0.8\nflat\n0\n"}}, RunOutcome::kStopped,
       bad("Error reading InterInF.r", "Geometry"), "Error reading InterInF.r"},
      // The spacing is checked as `korvane-cli analyze` checks it.
      {"InterInF zero pitch", pd, {{"InterInF.r", "0.0\n0.0\n0\n"}}, RunOutcome::kStopped,
       "Error in InterInF.r: pitch/chord ratio 0 is below the smallest allowed, 0.01.\nRedefine "
       "Geometry options.",
       "\nError in InterInF.r: pitch/chord ratio 0 is below the smallest allowed, 0.01\n"},
      {"InterInF out of range", pd, {{"InterInF.r", "-3.0\n1e9\n0\n"}}, RunOutcome::kStopped,
       "Error in InterInF.r: pitch/chord ratio -3 is below the smallest allowed, 0.01.\nRedefine "
       "Geometry options.",
       "pitch/chord ratio -3 is below the smallest allowed"},
      {"InterInF huge pitch", pd, {{"InterInF.r", "1e6\n30\n0\n"}}, RunOutcome::kStopped,
       "Error in InterInF.r: pitch/chord ratio 1e+06 is above the largest allowed, 100.\nRedefine "
       "Geometry options.",
       "pitch/chord ratio 1e+06 is above the largest allowed, 100"},
      {"InterInF NaN pitch", pd, {{"InterInF.r", "nan\n30\n0\n"}}, RunOutcome::kStopped,
       bad("Error reading InterInF.r, line 1: 'nan' is not a finite number", "Geometry"),
       "Error reading InterInF.r, line 1: 'nan' is not a finite number"},

      // "PARSInfo.r" and "InterPAR.r"
      {"PARSInfo missing", parsec, {{"PARSInfo.r", kMissing}}, RunOutcome::kStopped,
       "Error opening file PARSInfo.r", "\nError opening PARSInfo.r"},
      {"PARSInfo over-long", parsec, {{"PARSInfo.r", longWord + "\n0"}}, RunOutcome::kStopped,
       "Error opening file PARSInfo.r", "Error reading PARSInfo.r"},
      {"InterPAR missing", parsec, {{"InterPAR.r", kMissing}}, RunOutcome::kStopped,
       "Error opening PARSEC data file InterPAR.r.", "\nError opening InterPAR.r"},
      {"InterPAR empty", parsec, {{"InterPAR.r", ""}}, RunOutcome::kStopped,
       "Error opening PARSEC data file InterPAR.r.", "Error reading InterPAR.r"},
      {"InterPAR truncated", parsec, {{"InterPAR.r", "4 0 1\n1 0.25 0.35 0.15\n"}},
       RunOutcome::kStopped, "Error opening PARSEC data file InterPAR.r.", "Error reading InterPAR.r"},
      {"InterPAR non-numeric", parsec,
       {{"InterPAR.r", "4 0 1\n1 0.25 high 0.15\n" + Repeat("0 0.5 0.6 0.4\n", 16)}},
       RunOutcome::kStopped, "Error opening PARSEC data file InterPAR.r.", "Error reading InterPAR.r"},
      {"InterPAR header out of range", parsec,
       {{"InterPAR.r", "9 -4 7\n" + Repeat("1 0.5 0.6 0.4\n", 17)}}, RunOutcome::kNotOptimized,
       std::nullopt, ran},
      {"InterPAR values out of range", parsec,
       {{"InterPAR.r", "4 0 1\n" + Repeat("1 -50 1e100 -1e100\n", 17)}}, RunOutcome::kNotOptimized,
       std::nullopt, ran},
      // The variable count adds each flag's value: thirteen rows flagged 5
      // and the spacing are more variables than the DE engine holds.
      // The run first names the check its initial design fails.
      {"InterPAR flags 5", parsec, {{"InterPAR.r", "3 1 0\n" + Repeat("5 0.3 0.4 0.2\n", 17)}},
       RunOutcome::kNotOptimized,
       "The initial design is rejected: the shape parameters are out of range or inadmissible.",
       refused + "DE Error! D=67 > MAXDIM=35\n"},

      // "Cnstrain.r" and "InterCon.r"
      {"Cnstrain missing", pd, {{"Cnstrain.r", kMissing}}, RunOutcome::kStopped,
       stop("constraint", "Cnstrain.r", "Constraints"), "\nError opening Cnstrain.r"},
      {"Cnstrain over-long", pd, {{"Cnstrain.r", longWord + "\n0"}}, RunOutcome::kStopped,
       bad(tooLong("Cnstrain.r", longWord), "Constraints"), "Error reading Cnstrain.r"},
      {"InterCon missing", pd, {{"InterCon.r", kMissing}}, RunOutcome::kStopped,
       stop("constraint", "InterCon.r", "Constraints"), "\nError opening InterCon.r"},
      {"InterCon empty", pd, {{"InterCon.r", ""}}, RunOutcome::kStopped,
       bad("Error reading InterCon.r", "Constraints"), "Error reading InterCon.r"},
      {"InterCon truncated", pd, {{"InterCon.r", "1 0 0 0\n0 0 0 0\n"}}, RunOutcome::kStopped,
       bad("Error reading InterCon.r", "Constraints"), "Error reading InterCon.r"},
      {"InterCon non-numeric", pd, {{"InterCon.r", "1 0 0 0\n" + Repeat("off 0 0 0\n", 21)}},
       RunOutcome::kStopped, bad("Error reading InterCon.r", "Constraints"),
       "Error reading InterCon.r"},
      // Immune system with percentages far outside 0 to 100 and every
      // constraint active with crossed and huge bounds.
      {"InterCon out of range", parsec,
       {{"InterCon.r", "0 900 -50 1e300\n" + Repeat("1 -1e300 1e300 -7\n", 21)}},
       RunOutcome::kNotOptimized, std::nullopt, ran},
      {"InterCon unknown method", pd, {{"InterCon.r", "7 50 50 50\n" + Repeat("1 1 0 1\n", 21)}},
       RunOutcome::kCompleted, std::nullopt, ran},

      // "Optimizr.r"
      {"Optimizr missing", pd, {{"Optimizr.r", kMissing}}, RunOutcome::kStopped,
       stop("optimizer type", "Optimizr.r", "Optimization"), "\nError opening Optimizr.r"},
      {"Optimizr empty", pd, {{"Optimizr.r", ""}}, RunOutcome::kStopped,
       bad("Error reading Optimizr.r", "Optimization"), "Error reading Optimizr.r"},
      {"Optimizr truncated", pd, {{"Optimizr.r", "DE\n"}}, RunOutcome::kStopped,
       bad("Error reading Optimizr.r", "Optimization"), "Error reading Optimizr.r"},
      {"Optimizr non-numeric", pd, {{"Optimizr.r", "DE\nthousand"}}, RunOutcome::kStopped,
       bad("Error reading Optimizr.r", "Optimization"), "Error reading Optimizr.r"},
      {"Optimizr over-long", pd, {{"Optimizr.r", "DifferentialEvolution\n1000"}},
       RunOutcome::kStopped, bad(tooLong("Optimizr.r", "DifferentialEvolution"), "Optimization"),
       "Error reading Optimizr.r"},
      {"Optimizr N beyond int", pd, {{"Optimizr.r", "DE\n99999999999"}}, RunOutcome::kStopped,
       bad("Error reading Optimizr.r, line 2: the integer '99999999999' is out of range "
           "(an integer from -2147483648 to 2147483647)",
           "Optimization"),
       "'99999999999' is out of range"},
      // N = 0: an infinite tolerance.
      {"Optimizr zero N", pd, {{"Optimizr.r", "DE\n0"}}, RunOutcome::kCompleted, std::nullopt, ran},
      {"Optimizr negative N", pd, {{"Optimizr.r", "DE\n-10"}}, RunOutcome::kCompleted, std::nullopt,
       ran},
      {"Optimizr unknown keyword", pd, {{"Optimizr.r", "Genetic\n1000"}}, RunOutcome::kNotOptimized,
       "Optimizr.r names no optimizer this program knows: \"Genetic\".\nNothing was optimized; "
       "the earlier result files are kept.",
       "Nothing was optimized"},

      // "DEin.r" and "InterDE.r"
      {"DEin missing", pd, {{"DEin.r", kMissing}}, RunOutcome::kStopped,
       stop("DE", "DEin.r", "Optimization"), "\nError opening DEin.r"},
      {"DEin empty", pd, {{"DEin.r", ""}}, RunOutcome::kStopped,
       bad("Error reading DEin.r", "Optimization"),
       "Error reading DEin.r"},
      {"DEin over-long", pd, {{"DEin.r", longWord + "\n0"}}, RunOutcome::kStopped,
       bad(tooLong("DEin.r", longWord), "Optimization"), "Error reading DEin.r"},
      {"InterDE missing", pd, {{"InterDE.r", kMissing}}, RunOutcome::kStopped,
       stop("DE", "InterDE.r", "Optimization"), ""},
      {"InterDE empty", pd, {{"InterDE.r", ""}}, RunOutcome::kNotOptimized,
       "DE Error! D=0, should be > 0\n", "Error reading InterDE.r"},
      {"InterDE truncated", pd, {{"InterDE.r", "7\n2\n1\n17\n6\n"}}, RunOutcome::kNotOptimized,
       "DE Error! seed=0, should be > 0\n", "Error reading InterDE.r"},
      {"InterDE non-numeric", pd, {{"InterDE.r", "7\ntwo\n1\n17\n6\n"}}, RunOutcome::kNotOptimized,
       "DE Error! D=0, should be > 0\n", "Error reading InterDE.r"},
      {"InterDE strategy 11", pd,
       {{"InterDE.r", DeFile(11, 2, 6, 0.7f, 0.9f, 3, 0.0f)}}, RunOutcome::kNotOptimized,
       "DE Error! strategy=11, should be ex {1,2,3,4,5,6,7,8,9,10}\n", refused},
      {"InterDE NP too large", pd,
       {{"InterDE.r", DeFile(7, 2, 501, 0.7f, 0.9f, 3, 0.0f)}},
       RunOutcome::kNotOptimized, "DE Error! NP=501 > MAXPOP=500\n", refused},
      {"InterDE CR above 1", pd, {{"InterDE.r", DeFile(7, 2, 6, 0.7f, 1.5f, 3, 0.0f)}},
       RunOutcome::kNotOptimized, "DE Error! CR=1.500000, should be ex [0,1]\n", refused},
      {"InterDE BR above 1", pd, {{"InterDE.r", DeFile(7, 2, 6, 0.7f, 0.9f, 3, 2.0f)}},
       RunOutcome::kNotOptimized, "DE Error! BR=2.000000, should be ex [0,1]\n", refused},
      {"InterDE IADE percentages", pd,
       {{"InterDE.r", DeFile(7, 2, 6, 0.7f, 0.9f, 3, 0.0f, "1 0.500000 50.000000 0.500000")}},
       RunOutcome::kNotOptimized, "DE Error! PEA=50.000000, should be ex [0,1]\n", refused},
      {"InterDE genmax 0", pd, {{"InterDE.r", DeFile(7, 0, 6, 0.7f, 0.9f, 3, 0.0f)}},
       RunOutcome::kNotOptimized, "DE Error! genmax=0, should be > 0\n", refused},
      {"InterDE negative seed", pd,
       {{"InterDE.r", DeFile(7, 2, 6, 0.7f, 0.9f, -3, 0.0f)}}, RunOutcome::kNotOptimized,
       "DE Error! seed=-3, should be > 0\n", refused},
      {"InterDE one member", pd, {{"InterDE.r", DeFile(7, 2, 1, 0.7f, 0.9f, 3, 0.5f, "1 1.000000 1.000000 1.000000")}},
       RunOutcome::kNotOptimized, "DE Error! NP=1, should be >= 3 for IADE\n", refused},
      {"InterDE huge F", pd, {{"InterDE.r", DeFile(7, 2, 6, 1e30f, 0.9f, 3, 0.5f)}},
       RunOutcome::kCompleted, std::nullopt, ran},
      // Counts that would wrap round and reals that are not finite stop the
      // run before anything is rewritten or run.
      {"InterDE genmax beyond int", pd,
       {{"InterDE.r", "7\n99999999999\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n"
                      "0.000000\n0 0.000000 0.000000 0.000000\n"}},
       RunOutcome::kStopped,
       bad("Error reading InterDE.r, line 2: genmax '99999999999' is out of range "
           "(an integer from -2147483648 to 2147483647)",
           "Optimization"),
       "genmax '99999999999' is out of range"},
      {"InterDE NaN F", pd,
       {{"InterDE.r", "7\n2\n1\n17\n6\n1.000000\n0.000000\nnan\n0.900000\n3\n0.000000\n"
                      "0 0.000000 0.000000 0.000000\n"}},
       RunOutcome::kStopped,
       bad("Error reading InterDE.r, line 8: F 'nan' is not a finite number", "Optimization"),
       "Error reading InterDE.r, line 8: F 'nan' is not a finite number\n"},
      {"InterDE over-long", pd, {{"InterDE.r", std::string(kTinyDe) + Repeat("9 9 9 9\n", 300)}},
       RunOutcome::kCompleted, std::nullopt, ran},

      // "DSin.r" and "InterHDE.r": without them the run goes on unhybridized.
      {"DSin missing", pd, {{"DSin.r", kMissing}}, RunOutcome::kCompleted, std::nullopt,
       "\nCannot open DS input file\n"},
      {"DSin over-long", pd, {{"DSin.r", longWord + "\n0"}}, RunOutcome::kCompleted, std::nullopt,
       "\nCannot open DS input file\n"},
      {"InterHDE missing", pd, {{"InterHDE.r", kMissing}}, RunOutcome::kCompleted, std::nullopt,
       "\nCannot open DS input file\n"},
      {"InterHDE empty", pd, {{"InterHDE.r", ""}}, RunOutcome::kCompleted, std::nullopt, ran},
      {"InterHDE non-numeric", pd, {{"InterHDE.r", "eleven\n1\n5\n"}}, RunOutcome::kCompleted,
       std::nullopt, ran},
      {"InterHDE unknown code", pd, {{"InterHDE.r", "97\n1\n5\n"}}, RunOutcome::kNotOptimized,
       "DE Error! hybridization code=97, should be simplex choice {1,2,3,4} x 10 + replacement "
       "choice {1,2,3,4,5,6}\n",
       refused},
      {"InterHDE zero frequency", pd, {{"InterHDE.r", "46\n0\n5\n"}}, RunOutcome::kNotOptimized,
       "DE Error! frequency=0, should be > 0\n", refused},
      {"InterHDE negative iterations", pd,
       {{"InterHDE.r", "43\n1\n-5\n"}, {"InterDE.r", DeFile(7, 2, 19, 0.7f, 0.9f, 3, 0.0f)}}, RunOutcome::kCompleted,
       std::nullopt, ran},
      {"InterHDE small population", pd, {{"InterHDE.r", "11\n1\n5\n"}}, RunOutcome::kNotOptimized,
       "DE Error! NP=6, should be >= D+2=19 for hybridization\n", refused},
      {"InterHDE frequency beyond int", pd, {{"InterHDE.r", "46\n99999999999\n5\n"}},
       RunOutcome::kStopped,
       bad("Error reading InterHDE.r, line 2: the frequency '99999999999' is out of range "
           "(an integer from -2147483648 to 2147483647)",
           "Optimization"),
       "the frequency '99999999999' is out of range"},

      // "SimAnnIn.r" and the annealing data file: without them the run ends
      // as a fatal error of the run, not of the program.
      {"SimAnnIn missing", annealing, {{"SimAnnIn.r", kMissing}}, RunOutcome::kFatal, "",
       "Cannot open input file"},
      {"SimAnnIn over-long", annealing, {{"SimAnnIn.r", longWord + "\n0"}}, RunOutcome::kStopped,
       bad(tooLong("SimAnnIn.r", longWord), "Optimization"), ""},
      {"SAdata missing", annealing, {{"SAdata.r", kMissing}}, RunOutcome::kFatal, "",
       "Cannot open input file"},
      // A schedule that opens but cannot run stops the run before its first
      // evaluation, with the file's name.
      {"SAdata empty", annealing, {{"SAdata.r", ""}}, RunOutcome::kStopped,
       few, "fewer than its three numbers"},
      {"SAdata truncated", annealing, {{"SAdata.r", "200 0.1"}}, RunOutcome::kStopped,
       few, "fewer than its three numbers"},
      {"SAdata non-numeric", annealing, {{"SAdata.r", "200 slow 1.0\n"}}, RunOutcome::kStopped,
       few, "fewer than its three numbers"},
      {"SAdata m beyond int", annealing, {{"SAdata.r", "99999999999 0.1 1.0\n"}},
       RunOutcome::kStopped,
       bad("Error reading SAdata.r, line 1: m '99999999999' is out of range "
           "(an integer from -2147483648 to 2147483647)",
           "Optimization"),
       "m '99999999999' is out of range"},
      {"SAdata NaN k", annealing, {{"SAdata.r", "4 0.5 nan\n"}}, RunOutcome::kStopped,
       bad("Error reading SAdata.r, line 1: k 'nan' is not a finite number", "Optimization"),
       "Error reading SAdata.r, line 1: k 'nan' is not a finite number"},
      {"SAdata negative budget", annealing, {{"SAdata.r", "-1 0.1 1.0\n"}}, RunOutcome::kStopped,
       bad("The annealing data file SAdata.r gives a negative evaluation budget m; m must be 0 or "
           "more",
           "Optimization"),
       "gives a negative evaluation budget m"},
      {"SAdata zero budget", annealing, {{"SAdata.r", "0 0.5 1.0\n"}}, RunOutcome::kCompleted, "",
       ran},
      {"SAdata epsilon out of range", annealing, {{"SAdata.r", "4 2.5 1.0\n"}},
       RunOutcome::kCompleted, "", ran},
      {"SAdata heating", annealing, {{"SAdata.r", "4 -5 1.0\n"}}, RunOutcome::kCompleted, "", ran},
      {"SAdata over-long", annealing, {{"SAdata.r", "4 0.5 1.0\n" + Repeat("1 2 3\n", 300)}},
       RunOutcome::kCompleted, "", ran},
      // A velocity that would have every design rejected stops an annealing
      // run at its start too.
      {"annealing without a flow calculation", annealing, {{"InterDes.r", "0.0\n30.0\n-6.8\n"}},
       RunOutcome::kStopped,
       "Error in InterDes.r: inlet velocity 0 must be a positive number.\nRedefine Aerodynamic "
       "Target options.",
       "inlet velocity 0 must be a positive number"},
  };
}

// Test names in the output instead of the bytes of the record.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Every file of the folder with its bytes.
std::map<std::string, std::string> Snapshot(const TempCase& dir) {
  // An ordered map, so the later comparison visits the files by name in the same order on every
  // machine, while the order of a directory listing is unspecified.
  std::map<std::string, std::string> files;
  // The iterator does not descend into subfolders; only entries directly in the case folder are
  // recorded.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.Read(name);
  }
  return files;
}

// The first twelve lines of the DE data file without line 4: the run
// rewrites that line and writes nothing after the twelve items.
std::string WithoutLineFour(const std::string& text) {
  std::string kept;
  int line = 1;
  for (char c : text) {
    if (line > 12) break;
    if (line != 4) kept += c;
    if (c == '\n') ++line;
  }
  return kept;
}

// Fills the folder in three layers: the example, then the short optimizer settings, then the files
// of the case. The order matters because each layer overwrites the one before. With the case's
// files written earlier, "InterDE empty" or "SAdata truncated" would be replaced by the small
// valid files and would test nothing.
void PrepareCase(const TempCase& dir, const BadInput& c) {
  dir.CopyExample(c.example);
  // Written for the annealing example too. The small settings keep each DE run far below the
  // repaint bound.
  dir.Write("InterDE.r", kTinyDe);
  // The conversion to std::string makes this a comparison of text; two const char pointers would
  // be compared by address.
  if (std::string(c.example) == "pd-bezier-annealing") {
    dir.Write("SAdata.r", kTinyAnnealing);
    dir.Write("Optimizr.r", "SimAnneal\n10");
  }
  // Applied in the order of the record, so if a name is listed twice the last entry wins.
  for (const auto& [name, content] : c.files) {
    // Compares the content with the marker's text, not its address. An empty content is not the
    // marker and falls through to Write(), which keeps "empty" and "missing" two different cases.
    if (content == kMissing) {
      dir.Remove(name);
    } else {
      dir.Write(name, content);
    }
  }
}

// Holds no members: each test builds its own folder, state and services, so the cases can run in
// any order or singly.
class BadInputTest : public ::testing::TestWithParam<BadInput> {};

// Runs one record from start to end: prepare the folder, record its bytes, run the optimization,
// then check the outcome, the boxes, the log and the folder. Most checks are EXPECTs, so a single
// run reports everything that differs; ASSERT is kept for the places where the following line
// could not work after a failure.
TEST_P(BadInputTest, StopsOrRunsAsSpecified) {
  const BadInput& c = GetParam();
  TempCase dir;
  PrepareCase(dir, c);
  // Taken after the damage has been applied and before the run starts. The damaged bytes are thus
  // what the run must leave alone, and a file the case removed is not asked for afterwards.
  const std::map<std::string, std::string> before = Snapshot(dir);

  // New objects for every case, so no settings, generator state or stop request can carry over
  // from the case before.
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;  // every question answered No
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole output;
  // Both variables are captured by reference in the repaint callback below and must therefore live
  // until the run has returned.
  int repaints = 0;
  bool bounded = false;
  services.OnRepaint([&] {
    // The first 399 repaints pass. The 400th marks the run as unbounded and asks it to stop, and
    // each later one asks again. If the run is still repainting at number 801, the callback throws
    // to break out of it. The flag is set before either step, so the test fails however the run
    // ends.
    if (++repaints < kRepaintBound) return;
    bounded = true;
    monitor.RequestStop();
    // An optimizer that does not look at the stop request is ended here.
    if (repaints > 2 * kRepaintBound) throw FatalNumericAbort("repaint bound");
  });
  // Filled by position. The monitor here has to be the one the callback calls RequestStop() on,
  // otherwise the bound could not end a run early.
  const RunContext context{dir.Folder(), state,   monitor, services, settings,
                           generators,   output,  nullptr, 1};
  // Receives the text of a fatal error. It is printed together with the console output when the
  // outcome differs, which is usually the quickest way to see what went wrong.
  std::string fatal;
  const RunOutcome outcome = RunOptimization(context, &fatal);

  // Checked first because a run that was cut off makes the failures after it hard to interpret.
  EXPECT_FALSE(bounded) << "the run did not end by itself";
  EXPECT_EQ(outcome, c.outcome) << fatal << "\n" << output.Text();
  const std::vector<std::string> messages = services.Messages();
  // An optional without a value skips only the comparison of the first box; the search through all
  // boxes further down still applies.
  if (c.message.has_value()) {
    if (c.message->empty()) {
      // Reading front() is fine here although the list is expected to be empty: googletest
      // evaluates the streamed text only when the check fails, and then there is at least one
      // message.
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      // An ASSERT, because the next line reads the first element and an empty list has none.
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.front(), *c.message);
    }
  }
  for (const std::string& message : messages) {
    // Uses the expected outcome, not the actual one. A run that is meant to go on, such as one
    // without "DSin.r", may note the file in its log but must not show the user an "Error opening"
    // box, and this covers every box, not only the first.
    if (c.outcome != RunOutcome::kStopped) {
      EXPECT_EQ(message.find("Error opening"), std::string::npos) << message;
    }
  }
  const std::string log = dir.Read("stdout.out");
  // The log is searched, not compared as a whole, so other output around the expected text does
  // not matter. A few records leave the text empty and rely on the box and the outcome.
  if (!c.log.empty()) {
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
  // Depends on the outcome that really occurred, so the rule is also checked for a run that
  // stopped when it should not have. A stopped run must not leave a convergence history that looks
  // like a result.
  if (outcome == RunOutcome::kStopped) {
    EXPECT_FALSE(dir.Exists("ConvHistory.prn"));
  }
  // A run that did not optimize leaves the earlier run files (here none).
  if (outcome == RunOutcome::kNotOptimized) {
    EXPECT_FALSE(dir.Exists("ConvHistory.prn"));
  }

  // The user's files are as they were; the DE data file changes in line 4
  // at most.
  for (const auto& [name, bytes] : before) {
    // Adds the file's name to each failure in this pass of the loop; without it a difference in
    // bytes would not say which file it belongs to.
    SCOPED_TRACE(name);
    // An ASSERT, so that a deleted file is reported as such and not as a difference in content. It
    // ends the test there, and the remaining files are not compared.
    ASSERT_TRUE(dir.Exists(name));
    if (name == "InterDE.r") {
      EXPECT_EQ(WithoutLineFour(dir.Read(name)), WithoutLineFour(bytes));
    } else {
      // Only names recorded before the run are visited, so result files and the log, which the run
      // adds, do not count as changes.
      EXPECT_EQ(dir.Read(name), bytes);
    }
  }
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    // The folder is listed anew because the earlier snapshot knows nothing of files created by the
    // run. The search finds ".tmp" anywhere in the name, so a temporary name with a further suffix
    // is caught too.
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << entry.path();
  }
}

// Turns a record's name into the last part of the test name, for use in a test filter. googletest
// accepts only letters, digits and underscores there and requires the names within a suite to be
// unique. "TargType non-numeric" becomes "TargType_non_numeric" and "Target.r missing" becomes
// "Target_r_missing"; "a-b" and "a b" would collide.
std::string CaseName(const ::testing::TestParamInfo<BadInput>& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) {
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can have for bytes above 127.
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

// Makes one test for each record, so a new case needs only a new entry in Cases(). The full name
// reads OptionFiles/BadInputTest.StopsOrRunsAsSpecified/ followed by the text from CaseName().
INSTANTIATE_TEST_SUITE_P(OptionFiles, BadInputTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace korvane
