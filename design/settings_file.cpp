#include "design/settings_file.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/case_files.h"
#include "base/option_files.h"

namespace korvane {
namespace {

// The most further rounds of Differential Evolution a case may ask for.
constexpr int kMostRestarts = 100;

// The longest panel a blade may be built with: a chord.
constexpr double kLongestPanel = 1.0;

Status Refused(Console& console, Status status) {
  console.Print("%s\n", status.message.c_str());
  return status;
}

}  // namespace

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

// The keyword lines after the three classic values, from the stream's
// position; line is the number of the line the stream stands on.
Status ReadDesignLines(std::FILE* in, int line, CaseDesignSettings* design) {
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
        if (!(words >> pitch) || !positive(pitch) || pitch >= 1.0) {
          return refuse("the pitch/chord range of spacing free is missing or not between 0 and 1");
        }
        design->pitchRange = pitch;
      }
    } else if (key == "bezier-range") {
      double range = 0.0;
      if (!(words >> range) || !positive(range)) {
        return refuse("the bezier-range is missing or not above 0");
      }
      design->bezierRange = range;
    } else if (key == "outlet-weight") {
      double weight = 0.0;
      if (!(words >> weight) || !positive(weight)) {
        return refuse("the outlet-weight is missing or not above 0");
      }
      design->outletWeight = weight;
    } else if (key == "nose-fold") {
      int fold = -1;
      if (!(words >> fold) || (fold != 0 && fold != 1)) {
        return refuse("nose-fold is not 1 (on) or 0 (off)");
      }
      design->noseFold = fold == 1;
    } else if (key == "restarts") {
      int restarts = -1;
      if (!(words >> restarts) || restarts < 0 || restarts > kMostRestarts) {
        return refuse("restarts is not a count from 0 to " + std::to_string(kMostRestarts));
      }
      design->restarts = restarts;
    } else if (key == "polish") {
      int polish = -1;
      if (!(words >> polish) || (polish != 0 && polish != 1)) {
        return refuse("polish is not 1 (on) or 0 (off)");
      }
      design->polish = polish == 1;
    } else {
      return refuse("'" + key +
                    "' is not a setting (spacing, bezier-range, polish, restarts, outlet-weight or "
                    "nose-fold)");
    }
    if (words >> rest) return refuse("'" + rest + "' after the " + key + " setting");
  }
  return Status::Ok();
}

}  // namespace

Status ReadCaseSettings(const CaseFolder& folder, SessionSettings* settings, bool* found,
                        Console& console) {
  *found = false;
  std::error_code error;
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
  CaseDesignSettings design;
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
    std::fprintf(out.get(), "%.10g\n", settings.maxPanelLength);
    std::fprintf(out.get(), "%.10g\n", settings.minimumValue);
    const CaseDesignSettings& design = settings.design;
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
    if (design.bezierRange > 0.0) std::fprintf(out.get(), "bezier-range %.10g\n", design.bezierRange);
    if (design.polish) std::fputs("polish 1\n", out.get());
    if (design.restarts > 0) std::fprintf(out.get(), "restarts %d\n", design.restarts);
    if (design.noseFold) std::fputs("nose-fold 1\n", out.get());
    if (design.outletWeight != 1.0) {
      std::fprintf(out.get(), "outlet-weight %.10g\n", design.outletWeight);
    }
  }
  const bool opened = static_cast<bool>(out);
  if (out.Finish()) return Status::Ok();
  return Status::Error(std::string(opened ? "Error writing " : "Error opening ") + kCaseSettingsFile);
}

}  // namespace korvane
