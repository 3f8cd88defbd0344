// The settings of a Differential Evolution run, the reader and writer of the
// DE and DS data files that give them, their display names and their checks.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/limits.h"
#include "base/records.h"

namespace korvane {

// Fixed sizes of the population storage: MAXDIM (base/limits.h) design
// variables per member, and at most this many members.
inline constexpr int MAXPOP = 500;

// The settings of one run, as the DE and DS data files give them.
struct DeSettings {
  int strategy = 0;         // 1..10
  int genmax = 0;           // generation limit (may double during a run)
  int refresh = 0;          // publish progress every this many generations
  int D = 0;                // design variables
  int NP = 0;               // population size
  double inibound_h = 0.0;  // only compared with inibound_l
  double inibound_l = 0.0;
  double F = 0.0;         // weight of the difference vectors
  double CR = 0.0;        // crossover constant, 0..1
  int seed = 0;           // > 0
  double BR = 0.0;        // birthrate; 0 = fixed birthrate
  int iade = 0;           // immune acceleration switch
  double PBA = 0.0;       // antibody share
  double PEA = 0.0;       // exposure share
  double PGA = 0.0;       // antigen share
  int hybridization = 0;  // 0 = off, else simplex choice * 10 + replacement choice
  int frequency = 0;      // a hybrid step every this many generations
  int simplexIterations = 0;

  int SimplexChoice() const { return hybridization / 10; }
  int ReplacementChoice() const { return hybridization % 10; }

  bool operator==(const DeSettings&) const = default;
};

// Names ---------------------------------------------------------------------

// The strategies in the DE/x/y/z notation (base vector, number of difference
// vectors, crossover); item s - 1 names strategy s.
inline constexpr int kStrategyCount = 10;
inline constexpr std::array<const char*, kStrategyCount> kStrategyNames = {
    "DE/best/1/exp", "DE/rand/1/exp", "DE/rand-to-best/1/exp", "DE/best/2/exp", "DE/rand/2/exp",
    "DE/best/1/bin", "DE/rand/1/bin", "DE/rand-to-best/1/bin", "DE/best/2/bin", "DE/rand/2/bin",
};

// The two digits of a hybridization code: item d - 1 names digit d. The
// simplex choice (tens digit) says which members span the simplex, the
// replacement choice (units digit) which members its vertices replace.
inline constexpr std::array<const char*, 4> kSimplexChoiceNames = {"D+1 best", "1 best, D random",
                                                                   "D+1 random", "mutate on best"};
inline constexpr std::array<const char*, 6> kReplacementChoiceNames = {
    "D+1 best", "D+1 worst", "D+1 random", "1 best", "1 of best", "none"};

// The names above by number; "" for numbers outside their tables.
const char* StrategyName(int strategy);
const char* SimplexChoiceName(int choice);
const char* ReplacementChoiceName(int choice);

// The DE data file ("InterDE.r", named by "DEin.r") ----------------------------
//
// Twelve lines: strategy, genmax, refresh, D and NP ("%d\n" each);
// inibound_h, inibound_l, F and CR ("%f\n" each); seed ("%d\n"); BR ("%f\n");
// and the immune acceleration "%d %f %f %f\n": switch, PBA, PEA and PGA.

// How the reals of the DE data file are converted when read.
enum class DeDataPrecision {
  kDouble,  // as the engine and the optimization dialog take them
  kSingle,  // through a float, as the run's rewrite of D keeps them
};

// Reads the items in file order into settings and stops at the first that
// does not convert (a missing item or a word that is not a number): the
// items the file lacks keep their values, and the engine's checks refuse
// what cannot run; *complete, when given, tells whether all twelve lines
// were read. Fails, with the message naming the file, the line and the
// value, for a file that cannot be opened (cannotOpen set), for a NaN or
// infinity and for an integer beyond the range of int (such counts, genmax
// "99999999999" say, would otherwise wrap round into some other number).
Status ReadDeDataFile(const CaseFolder& folder, std::string_view fileName, DeSettings* settings,
                      DeDataPrecision precision = DeDataPrecision::kDouble,
                      bool* complete = nullptr);

// Replaces the file with the twelve lines of settings. Returns true; false after
// "\nError opening %s" when it cannot be written, an earlier file of that
// name then staying as it was.
[[nodiscard]] bool WriteDeDataFile(const CaseFolder& folder, std::string_view fileName, const DeSettings& settings,
                    Console& console);

// The DS data file ("InterHDE.r", named by "DSin.r") ---------------------------
//
// Three lines "%d\n": the hybridization code, the frequency and the simplex
// iterations.

// Reads the three items like ReadDeDataFile, with the same failures.
Status ReadDsDataFile(const CaseFolder& folder, std::string_view fileName, DeSettings* settings);

// Replaces the file with the three lines of settings, like WriteDeDataFile.
[[nodiscard]] bool WriteDsDataFile(const CaseFolder& folder, std::string_view fileName, const DeSettings& settings,
                    Console& console);

// Checks -----------------------------------------------------------

// The message of the first failing parameter check, or "" when the settings
// can run.
std::string CheckDeSettings(const DeSettings& settings);

}  // namespace korvane
