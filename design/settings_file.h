// A case folder's own settings ("Settings.r"): the NACA layout of profile
// targets, the maximum panel length and the minimum function value, which
// otherwise are the program's (the window's session settings, korvane-cli's
// flags). The file is optional; a case without one runs with the defaults,
// and flags given on the command line override what it holds.
//
// Three lines: "%d\n" the NACA layout (1 on, 0 off), "%.10g\n" the maximum
// panel length in chords, "%.10g\n" the minimum function value.
#pragma once

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"
#include "design/run_state.h"

namespace korvane {

inline constexpr const char* kCaseSettingsFile = "Settings.r";

// True when the settings are the program's defaults (a case needs no file).
bool IsDefaultSettings(const SessionSettings& settings);

// Reads the file into *settings; *found tells whether the case has one (a
// missing file is no error and leaves the settings). A file that holds
// anything but a 0 or 1, a panel length in (0, 1] and a finite minimum at
// or above 0 fails with "Error reading Settings.r" and the line and value;
// the settings change only on success.
Status ReadCaseSettings(const CaseFolder& folder, SessionSettings* settings, bool* found,
                        Console& console);

// Writes the settings whole (a failed write leaves the earlier file).
Status WriteCaseSettings(const CaseFolder& folder, const SessionSettings& settings,
                         Console& console);

}  // namespace korvane
