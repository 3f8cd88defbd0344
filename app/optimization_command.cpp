#include "app/optimization_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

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

// Keyword and pointer files that are missing leave the dialog's defaults
// without a message.
bool ReadPointer(const CaseFolder& folder, std::string_view fileName, std::string* word,
                 int* flag) {
  NullConsole quiet;
  return ReadNameAndFlag(folder, fileName, word, flag, quiet) == 1;
}

bool FileExists(const CaseFolder& folder, const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder.Resolve(name), error);
}

void ReadDeItems(const AppState& state, Console& console, OptimizationOptions* options) {
  OptimizationDialogValues& v = options->values;
  std::string dataFile;
  int flag = 0;
  if (!ReadPointer(state.folder, "DEin.r", &dataFile, &flag)) return;
  DeSettings s;
  if (const Status read = ReadDeDataFile(state.folder, dataFile, &s); !read) {
    // A NaN or a count beyond int is refused; the dialog keeps its defaults.
    console.Print(read.cannotOpen ? "\n%s" : "%s\n", read.message.c_str());
    return;
  }
  options->read.strategy = s.strategy;
  v.strategyName = StrategyNameOf(s.strategy);
  v.genmax = s.genmax;
  v.refresh = s.refresh;
  v.NP = s.NP;
  v.upperBound = s.inibound_h;
  v.lowerBound = s.inibound_l;
  v.F = s.F;
  v.CR = s.CR;
  v.seed = s.seed;
  v.BR = s.BR;
  v.iade = s.iade != 0;
  v.PBA = s.PBA * kFractionToPercent;
  v.PEA = s.PEA * kFractionToPercent;
  v.PGA = s.PGA * kFractionToPercent;
}

void ReadDsItems(const AppState& state, Console& console, OptimizationOptions* options) {
  OptimizationDialogValues& v = options->values;
  std::string dataFile;
  int flag = 0;
  if (!ReadPointer(state.folder, "DSin.r", &dataFile, &flag)) return;
  DeSettings s;
  if (const Status read = ReadDsDataFile(state.folder, dataFile, &s); !read) {
    // A NaN or a count beyond int is refused; the dialog keeps its defaults.
    console.Print(read.cannotOpen ? "\n%s" : "%s\n", read.message.c_str());
    return;
  }
  options->read.hybridization = s.hybridization;
  v.hybridize = s.hybridization != 0;
  // The frequency and the iteration limit are kept with hybridization off
  // too, so that switching it on again finds them.
  v.frequency = s.frequency;
  v.simplexIterations = s.simplexIterations;
  if (s.hybridization != 0) {
    v.simplexName = ItemOfDigit(kSimplexChoiceNames, s.SimplexChoice());
    v.replacementName = ItemOfDigit(kReplacementListNames, s.ReplacementChoice());
  }
}

void ReadAnnealingItems(const AppState& state, Console& console, OptimizationOptions* options) {
  OptimizationDialogValues& v = options->values;
  std::string dataFile;
  int flag = 0;
  if (!ReadPointer(state.folder, "SimAnnIn.r", &dataFile, &flag)) return;
  if (!FileExists(state.folder, dataFile)) {
    console.Print("\nError opening %s", dataFile.c_str());
    return;
  }
  AnnealingSchedule schedule;
  // Items that did not convert stay 0, as the other data files do.
  static_cast<void>(ReadAnnealingDataFile(state.folder, dataFile, &schedule));
  v.annealingStageEvaluations = schedule.m;
  v.annealingCooling = schedule.epsilon;
  v.annealingStartFactor = schedule.k;
}

Status WriteOptimizerFile(const CaseFolder& folder, const char* keyword, int n, Console& console) {
  if (keyword != nullptr) return WriteNameAndFlag(folder, "Optimizr.r", keyword, n, console);
  console.Write("\nNo optimizer chosen");
  CaseFileWriter out(folder, "Optimizr.r", &console);
  if (!out) return Status::Error("Error opening Optimizr.r");
  std::fprintf(out.get(), "%d", n);
  return out.Commit() ? Status::Ok() : Status::Error("Error writing Optimizr.r");
}

// A data file written by a writer that says only whether it worked.
Status Written(bool ok, const char* name) {
  return ok ? Status::Ok() : Status::Error(std::string("Error writing ") + name);
}

Status WriteDeFiles(const CaseFolder& folder, const OptimizationFilesRead& read,
                    const OptimizationDialogValues& v, Console& console) {
  if (Status pointer = WriteNameAndFlag(folder, "DEin.r", "InterDE.r", 0, console); !pointer) {
    return pointer;
  }
  return Written(WriteDeDataFile(folder, "InterDE.r", DeSettingsToWrite(read, v), console),
                 "InterDE.r");
}

Status WriteDsFiles(const CaseFolder& folder, const OptimizationFilesRead& read,
                    const OptimizationDialogValues& v, Console& console) {
  if (Status pointer = WriteNameAndFlag(folder, "DSin.r", "InterHDE.r", 0, console); !pointer) {
    return pointer;
  }
  return Written(WriteDsDataFile(folder, "InterHDE.r", DeSettingsToWrite(read, v), console),
                 "InterHDE.r");
}

Status WriteAnnealingFiles(const CaseFolder& folder, const OptimizationDialogValues& v,
                           Console& console) {
  if (Status pointer = WriteNameAndFlag(folder, "SimAnnIn.r", kAnnealingDataFile, 0, console);
      !pointer) {
    return pointer;
  }
  const AnnealingSchedule schedule{v.annealingStageEvaluations, v.annealingCooling,
                                   v.annealingStartFactor};
  return WriteAnnealingDataFile(folder, kAnnealingDataFile, schedule, console);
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
  DeSettings s;
  s.strategy = StrategyNumberOf(v.strategyName);
  if (s.strategy == 0) s.strategy = read.strategy;
  s.genmax = v.genmax;
  s.refresh = v.refresh;
  s.D = v.D;
  s.NP = v.NP;
  s.inibound_h = v.upperBound;
  s.inibound_l = v.lowerBound;
  s.F = v.F;
  s.CR = v.CR;
  s.seed = v.seed;
  s.BR = v.BR;
  s.iade = v.iade ? 1 : 0;
  s.PBA = v.PBA * kPercentToFraction;
  s.PEA = v.PEA * kPercentToFraction;
  s.PGA = v.PGA * kPercentToFraction;
  s.hybridization = HybridizationCode(read, v);
  s.frequency = v.frequency;
  s.simplexIterations = v.simplexIterations;
  return s;
}

OptimizationOptions ReadOptimizationOptions(const AppState& state, Console& console) {
  OptimizationOptions options;
  OptimizationDialogValues& v = options.values;

  std::string keyword;
  int n = 0;
  if (ReadPointer(state.folder, "Optimizr.r", &keyword, &n)) {
    options.read.optimizerKeyword = keyword;
    v.optimizerName = OptimizerNameOf(keyword);
    v.toleranceInverse = n;
  }
  v.minimumValue = state.settings.minimumValue;
  v.design = state.settings.design;
  v.designLocked = state.runActive.load();

  ReadDeItems(state, console, &options);
  // D is what the current options give, not what the DE data file says.
  v.D = CountDesignVariables(state.folder, state.settings.design.spacing, console);
  v.variablesBySpacing.assign(kSpacingListOrder.size(), 0);
  for (SpacingMode mode : kSpacingListOrder) {
    v.variablesBySpacing[static_cast<size_t>(mode)] =
        CountDesignVariables(state.folder, mode, console);
  }
  ReadDsItems(state, console, &options);
  ReadAnnealingItems(state, console, &options);
  return options;
}

Status WriteOptimizationOptions(AppState& state, const OptimizationFilesRead& read,
                                const OptimizationDialogValues& values, Console& console) {
  if (state.runActive.load()) {
    // The working run reads the minimum value as it goes; the file waits
    // for File > Save settings once the run has ended.
    state.settings.minimumValue = values.minimumValue;
  } else {
    SessionSettings settings = state.settings;
    settings.minimumValue = values.minimumValue;
    settings.design = values.design;
    std::error_code error;
    const bool present = std::filesystem::exists(state.folder.Resolve(kCaseSettingsFile), error);
    if (present || !IsDefaultSettings(settings)) {
      if (const Status written = WriteCaseSettings(state.folder, settings, console); !written) {
        return written;
      }
    }
    state.settings = settings;
  }

  const char* keyword = OptimizerKeyword(values.optimizerName);
  // A keyword the list does not offer (written by hand) stays when no
  // optimizer was chosen, instead of being lost.
  if (keyword == nullptr && values.optimizerName.empty() && !read.optimizerKeyword.empty()) {
    keyword = read.optimizerKeyword.c_str();
  }
  // Every file is written; the first failure is the one reported.
  Status result = WriteOptimizerFile(state.folder, keyword, values.toleranceInverse, console);
  const auto keep = [&result](Status next) {
    if (result) result = std::move(next);
  };
  if (values.optimizerName == kDeOptimizerName) keep(WriteDeFiles(state.folder, read, values, console));
  keep(WriteDsFiles(state.folder, read, values, console));
  if (values.optimizerName == kAnnealingOptimizerName) {
    keep(WriteAnnealingFiles(state.folder, values, console));
  }
  return result;
}

}  // namespace korvane
