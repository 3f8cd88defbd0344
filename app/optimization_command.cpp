#include "app/optimization_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/case_file_names.h"
#include "run/classic_drivers.h"
#include "run/drivers.h"
#include "run/initial_blade.h"
#include "base/case_files.h"
#include "base/option_files.h"
#include "design/settings_file.h"

namespace korvane {
namespace {

// The F and CR that the strategy list suggests with two of the strategies.
struct StrategyHint {
  int strategy;
  const char* hint;
};
constexpr StrategyHint kStrategyHints[] = {{2, " (try F=.7, CR=.5)"}, {3, " (try F=.85, CR=1)"}};

// The DE data file holds the dialog's immune percentages as fractions.
constexpr double kPercentToFraction = 0.01;
constexpr double kFractionToPercent = 100.0;

// The highest member index r1..r5 that each mutation formula of the engine
// uses (formula 1 to 5: best/1, rand/1, rand-to-best/1, best/2, rand/2),
// and the number of members it combines.
constexpr int kHighestMemberUsed[] = {3, 3, 2, 4, 5};
constexpr int kMembersCombined[] = {2, 3, 2, 4, 5};

// The formula (1..5) of strategy 1..10; the bin strategies follow the exp
// ones in the same order.
int FormulaOf(int strategy) { return strategy > 5 ? strategy - 5 : strategy; }

// The list item for a code digit (1-based); "" outside the list.
template <size_t N>
const char* ItemOfDigit(const std::array<const char*, N>& items, int digit) {
  if (digit < 1 || digit > static_cast<int>(N)) return "";
  return items[static_cast<size_t>(digit - 1)];
}

// The code digit of a list item (1-based); 0 when the name is none of them.
template <size_t N>
int DigitOfItem(const std::array<const char*, N>& items, std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == items[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

void TakeDeItems(OptimizationOptions* options) {
  OptimizationDialogValues& v = options->values;
  if (!options->read.record.de) return;
  const DeSettings& s = options->read.record.de->values;
  options->read.strategy = s.strategy;
  // The settings as the file holds them; the strategy and the immune shares
  // are shown by name and in percent.
  v.de = s;
  v.strategyName = StrategyNameOf(s.strategy);
  v.PBA = s.PBA * kFractionToPercent;
  v.PEA = s.PEA * kFractionToPercent;
  v.PGA = s.PGA * kFractionToPercent;
}

void TakeDsItems(OptimizationOptions* options) {
  OptimizationDialogValues& v = options->values;
  if (!options->read.record.ds) return;
  const DeSettings& s = options->read.record.ds->values;
  options->read.hybridization = s.hybridization;
  v.hybridize = s.hybridization != 0;
  // The frequency and the iteration limit are kept with hybridization off
  // too, so that switching it on again finds them.
  v.de.frequency = s.frequency;
  v.de.simplexIterations = s.simplexIterations;
  if (s.hybridization != 0) {
    v.simplexName = ItemOfDigit(kSimplexChoiceNames, s.SimplexChoice());
    v.replacementName = ItemOfDigit(kReplacementListNames, s.ReplacementChoice());
  }
}

void TakeAnnealingItems(OptimizationOptions* options) {
  OptimizationDialogValues& v = options->values;
  if (!options->read.record.annealing) return;
  const AnnealingSchedule& schedule = options->read.record.annealing->values;
  v.annealingStageEvaluations = schedule.m;
  v.annealingCooling = schedule.epsilon;
  v.annealingStartFactor = schedule.k;
}

Status WriteOptimizerFile(const CaseFolder& folder, const char* keyword, int n, Console& console) {
  if (keyword != nullptr) return WriteNameAndFlag(folder, kOptimizerFile, keyword, n, console);
  console.Write("\nNo optimizer chosen");
  CaseFileWriter out(folder, kOptimizerFile, &console);
  if (!out) return Status::Error("Error opening Optimizr.r");
  std::fprintf(out.get(), "%d", n);
  return out.Commit() ? Status::Ok() : Status::Error("Error writing Optimizr.r");
}

}  // namespace

std::string StrategyNameOf(int strategy) {
  std::string name = StrategyName(strategy);
  for (const StrategyHint& hint : kStrategyHints) {
    if (hint.strategy == strategy) name += hint.hint;
  }
  return name;
}

int SmallestPopulation(int strategy) {
  if (strategy < 1 || strategy > kStrategyCount) return 0;
  return kHighestMemberUsed[FormulaOf(strategy) - 1] + 1;
}

int MembersDrawn(int strategy) {
  if (strategy < 1 || strategy > kStrategyCount) return 0;
  return kMembersCombined[FormulaOf(strategy) - 1];
}

int StrategyNumberOf(std::string_view name) {
  for (int strategy = 1; strategy <= kStrategyCount; ++strategy) {
    if (name == StrategyNameOf(strategy)) return strategy;
  }
  return 0;
}

const std::array<std::string, kStrategyCount>& StrategyListNames() {
  static const std::array<std::string, kStrategyCount> names = [] {
    std::array<std::string, kStrategyCount> list;
    for (size_t i = 0; i < list.size(); ++i) list[i] = StrategyNameOf(kStrategyListOrder[i]);
    return list;
  }();
  return names;
}

std::vector<std::string> OptimizerListNames() {
  std::vector<std::string> names;
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (entry.driver != nullptr) names.emplace_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const char* OptimizerKeyword(std::string_view name) {
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (entry.driver != nullptr && name == entry.name) return entry.keyword;
  }
  return nullptr;
}

const char* OptimizerNameOf(std::string_view keyword) {
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (entry.driver != nullptr && keyword == entry.keyword) return entry.name;
  }
  return "";
}

int HybridizationCode(const OptimizationFilesRead& read, const OptimizationDialogValues& v) {
  if (!v.hybridize) return 0;
  // Each digit comes from its list, or from the code read when the list
  // has no choice (a digit the lists do not know).
  int simplex = DigitOfItem(kSimplexChoiceNames, v.simplexName);
  if (simplex == 0) simplex = read.hybridization / 10;
  int replacement = DigitOfItem(kReplacementListNames, v.replacementName);
  if (replacement == 0) replacement = read.hybridization % 10;
  return simplex * 10 + replacement;
}

DeSettings DeSettingsToWrite(const OptimizationFilesRead& read, const OptimizationDialogValues& v) {
  // The dialog's own representations go back to the file's: the strategy
  // and the simplex and replacement choices by name, the immune shares in
  // percent, the IADE switch as 0 or 1.
  DeSettings s = v.de;
  s.strategy = StrategyNumberOf(v.strategyName);
  if (s.strategy == 0) s.strategy = read.strategy;
  s.iade = v.de.iade != 0 ? 1 : 0;
  s.PBA = v.PBA * kPercentToFraction;
  s.PEA = v.PEA * kPercentToFraction;
  s.PGA = v.PGA * kPercentToFraction;
  s.hybridization = HybridizationCode(read, v);
  return s;
}

OptimizationOptions ReadOptimizationOptions(const AppState& state, Console& console) {
  OptimizationOptions options;
  OptimizationDialogValues& v = options.values;
  CaseOptions& record = options.read.record;

  // Keyword and pointer files that are missing leave the dialog's defaults
  // without a message; data files that cannot be read are reported on the
  // console and leave them too.
  static_cast<void>(record.Read(state.folder, console, kOptimizerGroup | kDeGroup | kSettingsGroup));
  if (record.optimizer) {
    options.read.optimizerKeyword = record.optimizer->word;
    v.optimizerName = OptimizerNameOf(record.optimizer->word);
    v.toleranceInverse = record.optimizer->flag;
  }
  v.minimumValue = state.settings.minimumValue;
  v.design = state.settings.design;
  v.designLocked = state.runActive.load();

  TakeDeItems(&options);
  // D is what the current options give, not what the DE data file says.
  v.de.D = CountDesignVariables(state.folder, state.settings.design.spacing, console);
  v.variablesBySpacing.assign(kSpacingListOrder.size(), 0);
  for (SpacingMode mode : kSpacingListOrder) {
    v.variablesBySpacing[static_cast<size_t>(mode)] =
        CountDesignVariables(state.folder, mode, console);
  }
  static_cast<void>(record.Read(state.folder, console, kDsGroup | kAnnealingGroup));
  TakeDsItems(&options);
  TakeAnnealingItems(&options);
  return options;
}

Status WriteOptimizationOptions(AppState& state, const OptimizationFilesRead& read,
                                const OptimizationDialogValues& values, Console& console) {
  CaseOptions record = read.record;
  if (state.runActive.load()) {
    // The working run reads the minimum value as it goes; the file waits
    // for File > Save settings once the run has ended.
    state.settings.minimumValue = values.minimumValue;
  } else {
    record.settings = state.settings;
    record.settings.minimumValue = values.minimumValue;
    record.settings.design = values.design;
    // When "Settings.r" cannot be written, nothing else changes.
    if (const Status written = record.Write(state.folder, console, kSettingsGroup); !written) {
      return written;
    }
    state.settings = record.settings;
  }

  const char* keyword = OptimizerKeyword(values.optimizerName);
  // A keyword the list does not offer (written by hand) stays when no
  // optimizer was chosen, instead of being lost.
  if (keyword == nullptr && values.optimizerName.empty() && !read.optimizerKeyword.empty()) {
    keyword = read.optimizerKeyword.c_str();
  }
  // Every file is written; every failure is reported.
  Status result = Status::Ok();
  if (keyword != nullptr) {
    record.optimizer = WordAndFlag{keyword, values.toleranceInverse};
  } else {
    result = WriteOptimizerFile(state.folder, keyword, values.toleranceInverse, console);
  }
  const DeSettings settings = DeSettingsToWrite(read, values);
  if (values.optimizerName == kDeOptimizerName) {
    record.de = Pointed<DeSettings>{kDeDataFile, 0, settings};
  }
  DeSettings hybrid;
  hybrid.hybridization = settings.hybridization;
  hybrid.frequency = settings.frequency;
  hybrid.simplexIterations = settings.simplexIterations;
  record.ds = Pointed<DeSettings>{kDsDataFile, 0, hybrid};
  if (values.optimizerName == kAnnealingOptimizerName) {
    record.annealing = Pointed<AnnealingSchedule>{
        kAnnealingDataFile, 0,
        AnnealingSchedule{values.annealingStageEvaluations, values.annealingCooling,
                          values.annealingStartFactor}};
  }
  const Status written = record.Write(state.folder, console,
                                      kOptimizerGroup | kDeGroup | kDsGroup | kAnnealingGroup);
  return result ? written : result;
}

}  // namespace korvane
