// A case folder's own settings ("Settings.r"): the NACA layout of profile
// targets, the maximum panel length and the minimum function value, which
// otherwise are the program's (the window's session settings, korvane-cli's
// flags). The file is optional; a case without one runs with the defaults,
// and flags given on the command line override what it holds.
//
// Three lines: "%d\n" the NACA layout (1 on, 0 off), "%.10g\n" the maximum
// panel length in chords, "%.10g\n" the minimum function value. Then,
// optionally, the case's design choices, one keyword line each (a file of
// three lines is the classic set-up):
//   "spacing free %.10g %.10g\n"   stagger half-range (degrees), pitch/chord half-range (fraction)
//   "spacing pitch-fixed %.10g\n"  stagger half-range
//   "spacing fixed\n"
//   "bezier-range %.10g\n"         half-width around the initial control values, chords
//   "polish %d\n"                  1: least-squares polish at the end of a run
//   "restarts %d\n"                further rounds of Differential Evolution
//   "outlet-weight %.10g\n"        weight of the outlet-angle term of the error
//   "nose-fold %d\n"               1: the target-point walk keeps the nose's fold apart
// Only the lines that differ from the classic set-up are written.
#pragma once

#include <span>
#include <string_view>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"
#include "design/run_state.h"

namespace korvane {

inline constexpr const char* kCaseSettingsFile = "Settings.r";

// The word of a spacing mode in the file and on the command line ("classic",
// "free", "pitch-fixed", "fixed"), and back; false for another word.
const char* SpacingModeWord(SpacingMode mode);
bool SpacingModeOfWord(std::string_view word, SpacingMode* mode);

// The single-value keyword lines of the design choices (all but the
// spacing line), in the order they are written. Each line is written only
// when its value differs from the classic set-up's (the default of its
// member), as "keyword %.10g\n" for a number and "keyword %d\n" for a count
// or a switch. Reading, writing, the case record's check and every listing
// of these settings go through this table, so a new keyword line is one row
// here and one member of CaseDesignSettings.
enum class DesignValueKind {
  kPositive,  // a finite number above 0 (0 in the record: the line is left out)
  kCount,     // a whole number from min to max
  kSwitch,    // 1 (on) or 0 (off)
};
struct DesignSettingLine {
  const char* keyword;      // as the file spells it
  const char* key;          // as scripts spell it (the Python attribute)
  DesignValueKind kind;
  double min;               // the smallest value the record accepts
  double max;               // the largest (kCount); +inf for no limit
  const char* description;  // one line, for listings and docstrings
  double CaseDesignSettings::* number = nullptr;  // kPositive
  int CaseDesignSettings::* count = nullptr;      // kCount
  bool CaseDesignSettings::* on = nullptr;        // kSwitch
};
std::span<const DesignSettingLine> DesignSettingLines();

// The value of a keyword line's member, as a number (a switch as 0 or 1).
double DesignSettingValue(const DesignSettingLine& line, const CaseDesignSettings& design);
void SetDesignSettingValue(const DesignSettingLine& line, double value, CaseDesignSettings* design);

// True when the settings are the program's defaults (a case needs no file).
bool IsDefaultSettings(const SessionSettings& settings);

// Reads the file into *settings; *found tells whether the case has one (a
// missing file is no error and leaves the settings). A file that holds
// anything but a 0 or 1, a panel length in (0, 1] and a finite minimum at
// or above 0 (or an unknown keyword line, a spacing mode other than free,
// pitch-fixed or fixed, a range that is not positive) fails with "Error
// reading Settings.r" and the line and value; the settings change only on
// success.
Status ReadCaseSettings(const CaseFolder& folder, SessionSettings* settings, bool* found,
                        Console& console);

// Writes the settings whole (a failed write leaves the earlier file).
Status WriteCaseSettings(const CaseFolder& folder, const SessionSettings& settings,
                         Console& console);

}  // namespace korvane
