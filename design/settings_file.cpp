/*
 * Reads and writes a case's optional settings file and holds the table that drives its
 * single-value keyword lines. Reading takes three values in a fixed order through
 * OptionFileReader, then passes the same stream to a line parser for the design choices; the
 * caller's settings are assigned only once everything has been accepted. Writing goes the other
 * way and leaves out design choices that equal the defaults. Both directions reach the members of
 * CaseDesignSettings through the member pointers of the table rows, and a refused file is reported
 * on the console as well as in the returned status.
 */
#include "design/settings_file.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/case_files.h"
#include "base/option_files.h"

namespace korvane {
namespace {

// The most further rounds of Differential Evolution a case may ask for.
constexpr double kMostRestarts = 100;
// Within the reading code only count rows are checked against their min and max; positive numbers
// and switches have conditions of their own, so changing the limits of those rows does not change
// what the file accepts.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// In the order the lines are written.
constexpr DesignSettingLine kDesignSettingLines[] = {
    {"bezier-range", "bezier_range", DesignValueKind::kPositive, 0.0, kNoLimit,
     "Half-width around each initial Bezier control value, chords (0: classic)",
     &CaseDesignSettings::bezierRange},
    {"polish", "polish", DesignValueKind::kSwitch, 0.0, 1.0,
     "A least-squares polish at the end of a run", nullptr, nullptr, &CaseDesignSettings::polish},
    {"restarts", "restarts", DesignValueKind::kCount, 0.0, kMostRestarts,
     "Further rounds of Differential Evolution, each polished", nullptr,
     &CaseDesignSettings::restarts},
    {"nose-fold", "nose_fold", DesignValueKind::kSwitch, 0.0, 1.0,
     "The target-point walk keeps the fold of the nose apart (new cases)", nullptr, nullptr,
     &CaseDesignSettings::noseFold},
    {"outlet-weight", "outlet_weight", DesignValueKind::kPositive, 0.0, kNoLimit,
     "Weight of the outlet-angle term of a pressure target's error (1: classic)",
     &CaseDesignSettings::outletWeight},
};

// The longest panel a blade may be built with: a chord.
constexpr double kLongestPanel = 1.0;

// Prints the message and hands the same status back, so that a failing check can report and return
// in one statement.
Status Refused(Console& console, Status status) {
  console.Print("%s\n", status.message.c_str());
  return status;
}

}  // namespace

std::span<const DesignSettingLine> DesignSettingLines() { return kDesignSettingLines; }

// The kind decides which member pointer is followed. The row's other two pointers are null, so a
// row whose kind and pointer disagree would dereference a null member pointer.
double DesignSettingValue(const DesignSettingLine& line, const CaseDesignSettings& design) {
  switch (line.kind) {
    case DesignValueKind::kPositive:
      return design.*line.number;
    case DesignValueKind::kCount:
      return design.*line.count;
    case DesignValueKind::kSwitch:
      return design.*line.on ? 1.0 : 0.0;
  }
  return 0.0;
}

// Stores without any range check, so the caller has to respect the row's limits. A count loses its
// fraction (2.9 becomes 2), and any nonzero number turns a switch on.
void SetDesignSettingValue(const DesignSettingLine& line, double value, CaseDesignSettings* design) {
  switch (line.kind) {
    case DesignValueKind::kPositive:
      design->*line.number = value;
      break;
    case DesignValueKind::kCount:
      design->*line.count = static_cast<int>(value);
      break;
    case DesignValueKind::kSwitch:
      design->*line.on = value != 0.0;
      break;
  }
}

// Compares exactly, without a tolerance, against a freshly built SessionSettings, so a changed
// default in the struct is followed here without an edit.
bool IsDefaultSettings(const SessionSettings& settings) {
  const SessionSettings defaults;
  return settings.nacaTarget == defaults.nacaTarget &&
         settings.maxPanelLength == defaults.maxPanelLength &&
         settings.minimumValue == defaults.minimumValue && settings.design == defaults.design;
}

const char* SpacingModeWord(SpacingMode mode) {
  switch (mode) {
    case SpacingMode::kClassic:
      return "classic";
    case SpacingMode::kFree:
      return "free";
    case SpacingMode::kPitchFixed:
      return "pitch-fixed";
    case SpacingMode::kFixed:
      return "fixed";
  }
  return "classic";
}

// Searches through SpacingModeWord, so the two directions cannot drift apart, but a new mode must
// also join this list to be recognised. On false, *mode keeps its value.
bool SpacingModeOfWord(std::string_view word, SpacingMode* mode) {
  for (SpacingMode m : {SpacingMode::kClassic, SpacingMode::kFree, SpacingMode::kPitchFixed,
                        SpacingMode::kFixed}) {
    if (word == SpacingModeWord(m)) {
      *mode = m;
      return true;
    }
  }
  return false;
}

namespace {

// Matches the file's spelling (bezier-range), not the script key (bezier_range). The returned
// pointer refers to the static table, and nullptr means an unknown keyword.
const DesignSettingLine* LineOfKeyword(std::string_view keyword) {
  for (const DesignSettingLine& line : kDesignSettingLines) {
    if (keyword == line.keyword) return &line;
  }
  return nullptr;
}

// The value of a single-value keyword line; the error names what is wrong.
Status ReadDesignValue(const DesignSettingLine& line, std::istringstream& words,
                       CaseDesignSettings* design) {
  const std::string keyword = line.keyword;
  switch (line.kind) {
    case DesignValueKind::kPositive: {
      double value = 0.0;
      // Zero is refused here although it is the default of bezier-range: in the file, the classic
      // range is expressed by having no such line.
      if (!(words >> value) || !std::isfinite(value) || !(value > 0.0)) {
        return Status::Error("the " + keyword + " is missing or not above 0");
      }
      design->*line.number = value;
      return Status::Ok();
    }
    case DesignValueKind::kCount: {
      int value = -1;
      // Extraction stops at the first character that is not part of a whole number: "3.5" gives 3
      // and leaves ".5", which ReadDesignLines then refuses as trailing text.
      if (!(words >> value) || value < line.min || value > line.max) {
        return Status::Error(keyword + " is not a count from " +
                             std::to_string(static_cast<int>(line.min)) + " to " +
                             std::to_string(static_cast<int>(line.max)));
      }
      design->*line.count = value;
      return Status::Ok();
    }
    case DesignValueKind::kSwitch: {
      int value = -1;
      if (!(words >> value) || (value != 0 && value != 1)) {
        return Status::Error(keyword + " is not 1 (on) or 0 (off)");
      }
      design->*line.on = value == 1;
      return Status::Ok();
    }
  }
  return Status::Ok();
}

// The list of keywords for the message on an unknown one.
std::string KeywordList() {
  std::string list = "spacing";
  const size_t n = std::size(kDesignSettingLines);
  for (size_t i = 0; i < n; ++i) {
    // Puts "or" before the last keyword and commas before the others: "spacing, bezier-range,
    // polish, restarts, nose-fold or outlet-weight".
    list += i + 1 == n ? " or " : ", ";
    list += kDesignSettingLines[i].keyword;
  }
  return list;
}

// The keyword lines after the three classic values, from the stream's
// position; line is the number of the line the stream stands on.
Status ReadDesignLines(std::FILE* in, int line, CaseDesignSettings* design) {
  // Captures line by reference, so each message carries the number of the line being parsed at
  // that moment.
  const auto refuse = [&](const std::string& why) {
    return Status::Error(std::string("Error reading ") + kCaseSettingsFile + ", line " +
                         std::to_string(line) + ": " + why);
  };
  const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
  char buffer[256];
  bool first = true;
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    // The rest of the line the third value stands on is not a line of its own.
    if (!first) ++line;
    const bool partOfValueLine = first;
    first = false;
    std::istringstream words(buffer);
    std::string key;
    if (!(words >> key)) continue;
    if (partOfValueLine) return refuse("'" + key + "' follows the minimum function value");
    std::string rest;
    if (key == "spacing") {
      std::string mode;
      words >> mode;
      SpacingMode parsed = SpacingMode::kClassic;
      // The word "classic" is refused too, since the classic spacing is expressed by leaving the
      // line out.
      if (!SpacingModeOfWord(mode, &parsed) || parsed == SpacingMode::kClassic) {
        return refuse("the spacing is '" + mode + "', not free, pitch-fixed or fixed");
      }
      design->spacing = parsed;
      if (parsed == SpacingMode::kFree || parsed == SpacingMode::kPitchFixed) {
        double stagger = 0.0;
        if (!(words >> stagger) || !positive(stagger)) {
          return refuse("the stagger range of spacing " + mode + " is missing or not above 0");
        }
        design->staggerRange = stagger;
      }
      if (parsed == SpacingMode::kFree) {
        double pitch = 0.0;
        // The range is a fraction of the pitch/chord ratio: 0.3 around a ratio of 0.8 spans 0.56
        // to 1.04, while a fraction of 1 would reach down to a ratio of 0.
        if (!(words >> pitch) || !positive(pitch) || pitch >= 1.0) {
          return refuse("the pitch/chord range of spacing free is missing or not between 0 and 1");
        }
        design->pitchRange = pitch;
      }
    } else if (const DesignSettingLine* row = LineOfKeyword(key)) {
      if (const Status read = ReadDesignValue(*row, words, design); !read) {
        return refuse(read.message);
      }
    } else {
      return refuse("'" + key + "' is not a setting (" + KeywordList() + ")");
    }
    // Each line must be used up completely. A repeated keyword is not refused; the later line
    // overwrites the earlier value.
    if (words >> rest) return refuse("'" + rest + "' after the " + key + " setting");
  }
  return Status::Ok();
}

}  // namespace

Status ReadCaseSettings(const CaseFolder& folder, SessionSettings* settings, bool* found,
                        Console& console) {
  *found = false;
  std::error_code error;
  // The error_code overload does not throw; a check that fails counts as a missing file. A file
  // that exists but cannot be opened is different: *found is already true and an error is
  // returned.
  if (!std::filesystem::exists(folder.Resolve(kCaseSettingsFile), error)) return Status::Ok();
  *found = true;
  OptionFileReader in(folder, kCaseSettingsFile);
  if (!in) return Refused(console, in.OpenError());

  int naca = 0;
  ItemRead read = in.ReadInteger(&naca);
  if (read == ItemRead::kOutOfRange) {
    return Refused(console, in.ReadError("the NACA layout " + in.ItemText() +
                                         " is out of range: 1 (on) or 0 (off), on line " +
                                         std::to_string(in.ItemLine())));
  }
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
  // Starts from the defaults rather than from *settings, so a keyword line absent from the file
  // means its classic value and not whatever an earlier case left in the session.
  CaseDesignSettings design;
  // Continues on the reader's own stream, which must still stand just behind the third value;
  // ItemLine supplies the matching line number.
  if (const Status lines = ReadDesignLines(in.get(), in.ItemLine(), &design); !lines) {
    return Refused(console, lines);
  }
  settings->nacaTarget = naca == 1;
  settings->maxPanelLength = panel;
  settings->minimumValue = minimum;
  settings->design = design;
  return Status::Ok();
}

Status WriteCaseSettings(const CaseFolder& folder, const SessionSettings& settings,
                         Console& console) {
  CaseFileWriter out(folder, kCaseSettingsFile, &console);
  if (out) {
    std::fprintf(out.get(), "%d\n", settings.nacaTarget ? 1 : 0);
    // Ten significant digits are kept: a third is written as 0.3333333333, so a value with more
    // digits comes back slightly rounded.
    std::fprintf(out.get(), "%.10g\n", settings.maxPanelLength);
    std::fprintf(out.get(), "%.10g\n", settings.minimumValue);
    const CaseDesignSettings& design = settings.design;
    // Only the ranges the mode uses are written; the stagger range of a fixed spacing, for
    // example, is not stored and reads back as its default.
    switch (design.spacing) {
      case SpacingMode::kClassic:
        break;
      case SpacingMode::kFree:
        std::fprintf(out.get(), "spacing free %.10g %.10g\n", design.staggerRange,
                     design.pitchRange);
        break;
      case SpacingMode::kPitchFixed:
        std::fprintf(out.get(), "spacing pitch-fixed %.10g\n", design.staggerRange);
        break;
      case SpacingMode::kFixed:
        std::fputs("spacing fixed\n", out.get());
        break;
    }
    const CaseDesignSettings classic;
    for (const DesignSettingLine& line : kDesignSettingLines) {
      const double value = DesignSettingValue(line, design);
      // Exact comparison with the default: restarts at 0 writes nothing, restarts at 3 writes
      // "restarts 3".
      if (value == DesignSettingValue(line, classic)) continue;
      if (line.kind == DesignValueKind::kPositive) {
        std::fprintf(out.get(), "%s %.10g\n", line.keyword, value);
      } else {
        std::fprintf(out.get(), "%s %d\n", line.keyword, static_cast<int>(value));
      }
    }
  }
  // Taken before Finish, so the message can tell a file that never opened from one that failed
  // while being written, whatever Finish does to the writer's state.
  const bool opened = static_cast<bool>(out);
  if (out.Finish()) return Status::Ok();
  return Status::Error(std::string(opened ? "Error writing " : "Error opening ") + kCaseSettingsFile);
}

}  // namespace korvane
