/*
 * Moves the session settings between memory and a case folder's optional text file. Reading takes
 * three values in a fixed order, checks each before the next is read, and hands them over together
 * at the end. Writing puts out the same three in the same order, so a change to one side needs the
 * matching change to the other.
 */
#include "design/settings_file.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/case_files.h"
#include "base/option_files.h"

namespace korvane {
namespace {

// The longest panel a blade may be built with: a chord.
constexpr double kLongestPanel = 1.0;

Status Refused(Console& console, Status status) {
  console.Print("%s\n", status.message.c_str());
  return status;
}

}  // namespace

// Compares the reals exactly, so a difference in the last bit already counts as a changed setting.
bool IsDefaultSettings(const SessionSettings& settings) {
  const SessionSettings defaults;
  return settings.nacaTarget == defaults.nacaTarget &&
         settings.maxPanelLength == defaults.maxPanelLength &&
         settings.minimumValue == defaults.minimumValue;
}

Status ReadCaseSettings(const CaseFolder& folder, SessionSettings* settings, bool* found,
                        Console& console) {
  *found = false;
  std::error_code error;
  // The error_code overload does not throw; a failed lookup counts as a missing file. Once the
  // file is seen, *found stays true even if reading it then fails.
  if (!std::filesystem::exists(folder.Resolve(kCaseSettingsFile), error)) return Status::Ok();
  *found = true;
  OptionFileReader in(folder, kCaseSettingsFile);
  if (!in) return Refused(console, in.OpenError());

  int naca = 0;
  ItemRead read = in.ReadInteger(&naca);
  if (read != ItemRead::kOk) return Refused(console, in.ItemError(read, "the NACA layout"));
  if (naca != 0 && naca != 1) {
    return Refused(console, in.ReadError("the NACA layout is " + in.ItemText() +
                                         ", not 1 (on) or 0 (off), on line " +
                                         std::to_string(in.ItemLine())));
  }
  double panel = 0.0;
  read = in.ReadReal(&panel);
  if (read != ItemRead::kOk) return Refused(console, in.ItemError(read, "the maximum panel length"));
  // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
  if (!(panel > 0.0 && panel <= kLongestPanel)) {
    return Refused(console, in.ReadError("the maximum panel length is " + in.ItemText() +
                                         ", not above 0 and at most 1 chord, on line " +
                                         std::to_string(in.ItemLine())));
  }
  double minimum = 0.0;
  read = in.ReadReal(&minimum);
  if (read != ItemRead::kOk) return Refused(console, in.ItemError(read, "the minimum function value"));
  if (!(minimum >= 0.0)) {
    return Refused(console, in.ReadError("the minimum function value is " + in.ItemText() +
                                         ", below 0, on line " + std::to_string(in.ItemLine())));
  }
  // Reached only when all three values have passed, so a bad third line cannot leave the first two
  // applied.
  settings->nacaTarget = naca == 1;
  settings->maxPanelLength = panel;
  settings->minimumValue = minimum;
  return Status::Ok();
}

Status WriteCaseSettings(const CaseFolder& folder, const SessionSettings& settings,
                         Console& console) {
  CaseFileWriter out(folder, kCaseSettingsFile, &console);
  if (out) {
    std::fprintf(out.get(), "%d\n", settings.nacaTarget ? 1 : 0);
    std::fprintf(out.get(), "%.10g\n", settings.maxPanelLength);
    std::fprintf(out.get(), "%.10g\n", settings.minimumValue);
  }
  // Taken before Finish() so that the message can tell a failed open from a failed write.
  const bool opened = static_cast<bool>(out);
  if (out.Finish()) return Status::Ok();
  return Status::Error(std::string(opened ? "Error writing " : "Error opening ") + kCaseSettingsFile);
}

}  // namespace korvane
