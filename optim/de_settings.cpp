/*
 * Moves the run settings between a DeSettings and its two text files, and decides whether they can
 * run. The files hold bare values without labels, so readers and writers agree by order alone: a
 * change to one list needs the same change in its counterpart. The readers fill the caller's
 * struct item by item, so a stopped read leaves new values mixed with earlier ones. Whether the
 * values suit a run is left to CheckDeSettings, which DifferentialEvolution::Optimize calls before
 * it evaluates anything.
 */
#include "optim/de_settings.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "base/case_files.h"
#include "base/option_files.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// Numbers count from 1, the table from 0: strategy 6 gives item 5, "DE/best/1/bin", while 0 and 11
// give "". The range test comes before the cast, so a negative number never becomes a huge index.
template <size_t N>
const char* NameOf(const std::array<const char*, N>& names, int number) {
  return number >= 1 && number <= static_cast<int>(N) ? names[static_cast<size_t>(number - 1)] : "";
}

// The outcome of reading a run of items: all read, stopped at one that does
// not convert (the rest keep their values), or refused.
struct ItemsRead {
  bool complete = true;
  Status status;
};

// Reads named items in turn, integers ("%d") or reals ("%lf", or "%f"
// through a float); stops at the first that does not convert and refuses one
// that is not finite or out of range.
template <typename T>
bool ReadItems(OptionFileReader& in, DeDataPrecision precision,
               std::initializer_list<std::pair<const char*, T*>> items, ItemsRead* result) {
  for (const auto& [name, target] : items) {
    ItemRead read;
    // Decided at compile time, because target is an int* or a double* and each reader call must
    // only be compiled for its own type.
    if constexpr (std::is_same_v<T, int>) {
      read = in.ReadInteger(target);
    } else {
      read = in.ReadReal(target, precision == DeDataPrecision::kSingle);
    }
    if (read == ItemRead::kOk) continue;
    // Cleared for every kind of stop, while status is set only for a refusal. A missing item thus
    // shows in complete alone.
    result->complete = false;
    if (read == ItemRead::kNotFinite || read == ItemRead::kOutOfRange) {
      result->status = in.ItemError(read, name);
    }
    return false;
  }
  return true;
}

}  // namespace

const char* StrategyName(int strategy) { return NameOf(kStrategyNames, strategy); }
const char* SimplexChoiceName(int choice) { return NameOf(kSimplexChoiceNames, choice); }
const char* ReplacementChoiceName(int choice) { return NameOf(kReplacementChoiceNames, choice); }

Status ReadDeDataFile(const CaseFolder& folder, std::string_view fileName, DeSettings* s,
                      DeDataPrecision precision, bool* complete) {
  OptionFileReader in(folder, fileName);
  if (!in) return in.OpenError();
  ItemsRead result;
  using Ints = std::initializer_list<std::pair<const char*, int*>>;
  using Reals = std::initializer_list<std::pair<const char*, double*>>;
  // The runs are split where the item type changes, and && ends the chain at the first stopped
  // run. Without it a later run would go on reading from the wrong place in the file.
  ReadItems(in, precision,
            Ints{{"strategy", &s->strategy},
                 {"genmax", &s->genmax},
                 {"refresh", &s->refresh},
                 {"D", &s->D},
                 {"NP", &s->NP}},
            &result) &&
      ReadItems(in, precision,
                Reals{{"inibound_h", &s->inibound_h},
                      {"inibound_l", &s->inibound_l},
                      {"F", &s->F},
                      {"CR", &s->CR}},
                &result) &&
      ReadItems(in, precision, Ints{{"seed", &s->seed}}, &result) &&
      ReadItems(in, precision, Reals{{"BR", &s->BR}}, &result) &&
      ReadItems(in, precision, Ints{{"the IADE switch", &s->iade}}, &result) &&
      ReadItems(in, precision, Reals{{"PBA", &s->PBA}, {"PEA", &s->PEA}, {"PGA", &s->PGA}},
                &result);
  // Not reached when the file cannot be opened; *complete then keeps the caller's value.
  if (complete != nullptr) *complete = result.complete;
  return result.status;
}

bool WriteDeDataFile(const CaseFolder& folder, std::string_view fileName, const DeSettings& s,
                    Console& console) {
  std::string text;
  for (const int value : {s.strategy, s.genmax, s.refresh, s.D, s.NP}) {
    StringAppendF(text, "%d\n", value);
  }
  for (const double value : {s.inibound_h, s.inibound_l, s.F, s.CR}) {
    // Six digits follow the point, so 0.12345678 is written as 0.123457 and reads back as that.
    StringAppendF(text, "%f\n", value);
  }
  StringAppendF(text, "%d\n", s.seed);
  StringAppendF(text, "%f\n", s.BR);
  StringAppendF(text, "%d %f %f %f\n", s.iade, s.PBA, s.PEA, s.PGA);
  return ReplaceCaseFile(folder, fileName, text, console);
}

Status ReadDsDataFile(const CaseFolder& folder, std::string_view fileName, DeSettings* s) {
  OptionFileReader in(folder, fileName);
  if (!in) return in.OpenError();
  ItemsRead result;
  // The precision has no effect here, since all three items are integers.
  ReadItems(in, DeDataPrecision::kDouble,
            std::initializer_list<std::pair<const char*, int*>>{
                {"the hybridization code", &s->hybridization},
                {"the frequency", &s->frequency},
                {"the simplex iterations", &s->simplexIterations}},
            &result);
  return result.status;
}

bool WriteDsDataFile(const CaseFolder& folder, std::string_view fileName, const DeSettings& s,
                    Console& console) {
  std::string text;
  for (const int value : {s.hybridization, s.frequency, s.simplexIterations}) {
    StringAppendF(text, "%d\n", value);
  }
  return ReplaceCaseFile(folder, fileName, text, console);
}

std::string CheckDeSettings(const DeSettings& s) {
  // Each member has a row of MAXDIM doubles in PopulationTable; a larger D would run into the next
  // member's row.
  if (s.D > MAXDIM) return StringPrintf("DE Error! D=%d > MAXDIM=%d\n", s.D, MAXDIM);
  if (s.D <= 0) return StringPrintf("DE Error! D=%d, should be > 0\n", s.D);
  if (s.NP > MAXPOP) return StringPrintf("DE Error! NP=%d > MAXPOP=%d\n", s.NP, MAXPOP);
  if (s.NP <= 0) return StringPrintf("DE Error! NP=%d, should be > 0\n", s.NP);
  // Both comparisons are false for a NaN, so this test relies on the reader having refused one.
  if (s.CR < 0.0 || s.CR > 1.0) return StringPrintf("DE Error! CR=%f, should be ex [0,1]\n", s.CR);
  // The engine starts its generator from -seed, so a positive seed gives a negative starting word.
  if (s.seed <= 0) return StringPrintf("DE Error! seed=%d, should be > 0\n", s.seed);
  if (s.refresh <= 0) return StringPrintf("DE Error! refresh=%d, should be > 0\n", s.refresh);
  if (s.genmax <= 0) return StringPrintf("DE Error! genmax=%d, should be > 0\n", s.genmax);
  // BuildTrialVector does not refuse other numbers: 11 would become formula 6 and fall into its
  // default case.
  if (s.strategy < 1 || s.strategy > 10) {
    return StringPrintf("DE Error! strategy=%d, should be ex {1,2,3,4,5,6,7,8,9,10}\n", s.strategy);
  }
  if (s.inibound_h < s.inibound_l) {
    return StringPrintf("DE Error! inibound_h=%f < inibound_l=%f\n", s.inibound_h, s.inibound_l);
  }
  // A birthrate above 1 is never reached by a birth weight.
  if (s.BR < 0.0 || s.BR > 1.0) return StringPrintf("DE Error! BR=%f, should be ex [0,1]\n", s.BR);
  if (s.iade != 0) {
    const std::pair<const char*, double> fractions[] = {
        {"PBA", s.PBA}, {"PEA", s.PEA}, {"PGA", s.PGA}};
    for (const auto& [name, value] : fractions) {
      if (value < 0.0 || value > 1.0) {
        return StringPrintf("DE Error! %s=%f, should be ex [0,1]\n", name, value);
      }
    }
    // The immune acceleration takes at least three antibodies from the
    // population.
    if (s.NP < 3) return StringPrintf("DE Error! NP=%d, should be >= 3 for IADE\n", s.NP);
  }
  if (s.hybridization != 0) {
    // Code 23 splits into simplex choice 2 and replacement choice 3. Code 20 fails below for
    // replacement 0, and code 110 for simplex 11.
    const int simplex = s.SimplexChoice();
    const int replacement = s.ReplacementChoice();
    if (s.hybridization < 0 || simplex < 1 || simplex > 4 || replacement < 1 || replacement > 6) {
      return StringPrintf(
          "DE Error! hybridization code=%d, should be simplex choice {1,2,3,4} x 10 + "
          "replacement choice {1,2,3,4,5,6}\n",
          s.hybridization);
    }
    // The simplex around the best vector comes from no members, so there
    // are no members to hand its vertices back to.
    if (simplex == 4 && (replacement == 1 || replacement == 5)) {
      // Reached by codes 41 and 45. Both choices have passed the range test, so neither name is
      // empty.
      return StringPrintf(
          "DE Error! hybridization code=%d: \"%s\" takes no members to return vertices to "
          "with \"%s\"\n",
          s.hybridization, SimplexChoiceName(simplex), ReplacementChoiceName(replacement));
    }
    // The engine runs the hybrid step when gen % frequency is 0, so the frequency must be a usable
    // divisor.
    if (s.frequency <= 0)
      return StringPrintf("DE Error! frequency=%d, should be > 0\n", s.frequency);
    // The random draws of the hybrid step take D + 1 distinct members from
    // members 0..NP-2.
    if (s.NP < s.D + 2) {
      // With D = 10, NP = 12 leaves members 0..10, exactly the 11 needed.
      return StringPrintf("DE Error! NP=%d, should be >= D+2=%d for hybridization\n", s.NP,
                          s.D + 2);
    }
  }
  return "";
}

}  // namespace korvane
