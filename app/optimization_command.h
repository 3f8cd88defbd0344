// The file side of the optimization options command: filling the
// optimization dialog's values from "Optimizr.r", the DE, DS and annealing
// data files and the window's session settings (the minimum function value
// and the case's design search), and writing them after OK. Nothing here
// touches a widget.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "base/console.h"
#include "base/records.h"
#include "design/run_state.h"
#include "optim/de_settings.h"
#include "run/case_options.h"

namespace korvane {

// The optimizers whose fields the dialog ties to the choice.
inline constexpr const char* kDeOptimizerName = "Differential Evolution";
inline constexpr const char* kAnnealingOptimizerName = "Simulated Annealing";

// The items of the dialog's drop-down lists, in list order. The optimizers
// are those a run can dispatch to (run/drivers.h), by the names and with
// the keywords of its dispatch table, in alphabetical order as the sorted
// list shows them. The simplex choices are the engine's
// kSimplexChoiceNames, item d - 1 for digit d of the hybridization code.
std::vector<std::string> OptimizerListNames();
// The replacement choices, item d - 1 for digit d: the engine's names,
// except that the dialog calls the fifth "1 random".
inline constexpr std::array<const char*, kReplacementChoiceNames.size()> kReplacementListNames =
    [] {
      auto names = kReplacementChoiceNames;
      names[4] = "1 random";
      return names;
    }();
// The strategies in the order of the dialog's list.
inline constexpr std::array<int, kStrategyCount> kStrategyListOrder = {3, 2, 1, 5, 4,
                                                                       8, 7, 6, 10, 9};

// The strategy list of the dialog, in list order (StrategyNameOf of each
// number of kStrategyListOrder).
const std::array<std::string, kStrategyCount>& StrategyListNames();

// The name the dialog gives DE strategy 1 to 10: the engine's name, for
// strategies 2 and 3 with the F and CR to try first; "" for any other number.
std::string StrategyNameOf(int strategy);
// The smallest population with which strategy 1 to 10 finds all the
// members it combines: the engine draws members r1, r2, ... in turn, each
// different from the member being replaced and from those drawn before, so
// a strategy whose mutation uses member rk needs k + 1 members. DE/rand/2
// (r1 to r5) needs 6; 0 for any other number.
int SmallestPopulation(int strategy);
// The number of members besides the one replaced that strategy 1 to 10
// combines (2 to 5).
int MembersDrawn(int strategy);
// The number of a strategy name of the dialog (exact comparison); 0 when
// none matches.
int StrategyNumberOf(std::string_view name);

// The keyword of "Optimizr.r" for an optimizer name of the list
// ("DE", "DownSimp", "Powell", "SimAnneal"); nullptr for any other name.
const char* OptimizerKeyword(std::string_view name);
// The list name of an optimizer keyword; "" for a keyword the list lacks.
const char* OptimizerNameOf(std::string_view keyword);

// The dialog's values, in the order they are exchanged with its controls.
// Names are "" when no list item is chosen.
struct OptimizationDialogValues {
  std::string strategyName;
  bool hybridize = false;
  std::string replacementName;
  std::string simplexName;
  std::string optimizerName;
  int toleranceInverse = 0;  // N = 1/tolerance
  // The Differential Evolution settings the dialog shows as the DE and DS
  // data files hold them: CR, BR (0 to 1), F, genmax, the initial bounds
  // (inibound_h, inibound_l), NP, refresh, seed, the IADE switch, the
  // hybrid step's frequency and iteration limit, and D (shown only; the
  // design-variable count of the case). The strategy, the hybridization
  // code and the immune shares, which the dialog shows by name and in
  // percent, are the fields above and below; DeSettingsToWrite converts
  // them back, and only its result holds them.
  DeSettings de;
  double PBA = 0.0;  // percent, 0 to 100
  double PEA = 0.0;  // percent, 0 to 100
  double PGA = 0.0;  // percent, 0 to 100
  double minimumValue = 0.0;
  // The simulated-annealing schedule.
  int annealingStageEvaluations = 0;  // m
  double annealingCooling = 0.0;      // epsilon, 0 to 1
  double annealingStartFactor = 0.0;  // k
  // The case's design search (its "Settings.r" lines).
  CaseDesignSettings design;
  // Set while a run is working: the run reads the design search as it
  // goes, so the dialog shows it without letting it change.
  bool designLocked = false;
  // D for each spacing mode, in the order of SpacingMode, since the
  // spacing decides which spacing variables a design carries; empty when
  // the counts are unknown (D then stays as it is).
  std::vector<int> variablesBySpacing;
};

// The spacing modes in the order of the dialog's list, which is their own order.
inline constexpr std::array<SpacingMode, 4> kSpacingListOrder = {
    SpacingMode::kClassic, SpacingMode::kFree, SpacingMode::kPitchFixed, SpacingMode::kFixed};

// The most further rounds of Differential Evolution a case may ask for (as
// "Settings.r" accepts them).
inline constexpr int kMostFurtherRounds = 100;

// What filling read from the files besides the values: writing falls back
// on it where the dialog has no choice.
struct OptimizationFilesRead {
  int strategy = 0;       // DE item 1 as read (0 when no DE data file was read)
  int hybridization = 0;  // DS item 1 as read (0 when no DS data file was read)
  std::string optimizerKeyword;  // the word of "Optimizr.r" ("" when unread)
  // The case's option groups as read, which OK changes and writes.
  CaseOptions record;
};

struct OptimizationOptions {
  OptimizationDialogValues values;
  OptimizationFilesRead read;
};

// Before the dialog opens. Missing keyword and pointer files leave their
// values at 0 or empty without a message; a missing data file named by a
// pointer is reported as "\nError opening %s". D is the case's
// design-variable count.
OptimizationOptions ReadOptimizationOptions(const AppState& state, Console& console);

// After OK: first the session settings, the minimum function value and
// the design search, which "Settings.r" keeps whole with the window's other
// session settings (a case without the file whose settings are all the
// defaults still needs none); then "Optimizr.r", the DE files (only for
// Differential Evolution), the DS files (always) and the annealing files
// (only for Simulated Annealing). While a run works the design search stays
// and no "Settings.r" is written. When "Settings.r" cannot be written,
// nothing changes (neither the session settings nor any file) and the
// failure is returned; the option files report their own failures on the
// console and do not stop the others.
Status WriteOptimizationOptions(AppState& state, const OptimizationFilesRead& read,
                                const OptimizationDialogValues& values, Console& console);

// The hybridization code written for the values: 0 when hybridization is
// off, else the digit of each chosen list item, or the digit read when its
// list has no choice.
int HybridizationCode(const OptimizationFilesRead& read, const OptimizationDialogValues& values);

// The settings OK writes into the DE and DS data files for the values:
// the strategy of the chosen name (or the one read), the immune
// percentages as fractions, the hybridization code.
DeSettings DeSettingsToWrite(const OptimizationFilesRead& read,
                             const OptimizationDialogValues& values);

}  // namespace korvane
