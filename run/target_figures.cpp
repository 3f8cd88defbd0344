/*
 * Measures how far a run's best design lies from its target and turns that into a verdict and the
 * texts that report it. MeasureBestDesign fills either the Cp and outlet-angle figures or the
 * profile figures, then has JudgeFigures set the verdict from them. The text functions take that
 * stored verdict as it is, so figures altered afterwards need judging again before they are
 * printed. Which optional figures are set tells the later functions the kind of target; the target
 * kind itself is not passed on.
 */
#include "run/target_figures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/case_files.h"
#include "base/text_format.h"
#include "design/evaluation.h"
#include "run/run_driver.h"

namespace korvane {
namespace {

struct Spread {
  double rms = 0.0;
  double largest = 0.0;
};

// RMS and largest absolute value of the residuals of the points kept.
Spread SpreadOf(const std::vector<double>& residuals, const std::vector<bool>& kept, int* points) {
  // Residuals of 0.03 and -0.04, both kept, give a sum of 0.0025, an RMS of sqrt(0.00125) = 0.035
  // and a largest value of 0.04.
  double sum = 0.0;
  Spread spread;
  *points = 0;
  for (size_t i = 0; i < residuals.size(); ++i) {
    if (!kept[i]) continue;
    ++*points;
    sum += residuals[i] * residuals[i];
    spread.largest = std::max(spread.largest, std::fabs(residuals[i]));
  }
  // With no point kept the RMS stays 0, which looks like a perfect match, so a caller that can
  // drop points has to check the count.
  if (*points > 0) spread.rms = std::sqrt(sum / *points);
  return spread;
}

}  // namespace

TargetFigures MeasureBestDesign(const RunState& state, const MonitorState& monitor) {
  TargetFigures figures;
  const TargetSpec& target = state.target;
  // A negative best error marks a run without an evaluated design, and the default figures
  // returned here carry kNone.
  if (state.bestError < 0.0 || target.count < 1) return figures;
  const auto count = static_cast<size_t>(target.count);
  std::vector<double> residuals(count, 0.0);
  std::vector<bool> kept(count, true);
  if (state.targetKind == TargetKind::kPressureDistribution) {
    // Fewer than two published points leave no segment to interpolate on.
    if (monitor.pressureCount < 2) return figures;
    PressureDeviation(target.x.data(), target.y.data(), target.count, monitor.pressureX.data(),
                      monitor.pressureCp.data(), monitor.pressureCount, nullptr, residuals.data(),
                      PressureResiduals::kObjective, state.noseFold);
    const Spread spread = SpreadOf(residuals, kept, &figures.points);
    figures.cpRms = spread.rms;
    figures.cpMax = spread.largest;
    figures.beta2 = monitor.bestBetaOut;
    figures.beta2Target = state.flow.outletAngle;
  } else {
    if (monitor.bladeCount < 2) return figures;
    // The monitor's blade list is 1-based; the deviation takes the contour
    // 0-based, as the blade was built. Points at x = 0 are not compared.
    ProfileDeviation(target.x.data(), target.y.data(), target.count, monitor.bladeX.data() + 1,
                     monitor.bladeY.data() + 1, monitor.bladeCount, nullptr, residuals.data());
    // Residual i belongs to target point i + 1, because the target's coordinates are 1-based and
    // the residuals 0-based.
    for (size_t i = 0; i < count; ++i) kept[i] = target.x[i + 1] != 0.0;
    const Spread spread = SpreadOf(residuals, kept, &figures.points);
    // When each target point lies at x = 0 nothing was compared. The RMS of 0 would be judged as
    // reached, so empty figures go back instead.
    if (figures.points == 0) return TargetFigures{};
    figures.profileRms = spread.rms;
    figures.profileMax = spread.largest;
  }
  // The verdict comes last, since it is derived from the optional figures set above.
  figures.verdict = JudgeFigures(figures);
  return figures;
}

// An RMS Cp difference of 0.026 with outlet angles of -6.30 and -6.82 (0.52 degrees apart) is
// within both far limits, 0.05 and 1.0, but above the reached limits, 0.01 and 0.1, so it is
// close. Values equal to a limit count as within it.
TargetVerdict JudgeFigures(const TargetFigures& figures) {
  if (figures.cpRms) {
    const double rms = *figures.cpRms;
    // If either outlet angle is absent the offset is 0, and the RMS alone decides.
    const double off = figures.beta2 && figures.beta2Target
                           ? std::fabs(*figures.beta2 - *figures.beta2Target)
                           : 0.0;
    // A figure that is not a number is as far as can be.
    if (!(rms <= kFarCpRms) || !(off <= kFarOutletAngle)) return TargetVerdict::kFar;
    if (rms <= kReachedCpRms && off <= kReachedOutletAngle) return TargetVerdict::kReached;
    return TargetVerdict::kClose;
  }
  if (figures.profileRms) {
    const double rms = *figures.profileRms;
    // The negated comparison also sends a NaN to kFar, which a plain "greater than" test would let
    // through to kClose.
    if (!(rms <= kFarProfileRms)) return TargetVerdict::kFar;
    if (rms <= kReachedProfileRms) return TargetVerdict::kReached;
    return TargetVerdict::kClose;
  }
  return TargetVerdict::kNone;
}

const char* VerdictWord(TargetVerdict verdict) {
  switch (verdict) {
    case TargetVerdict::kReached:
      return "reached";
    case TargetVerdict::kClose:
      return "close";
    case TargetVerdict::kFar:
      return "far";
    case TargetVerdict::kNone:
      break;
  }
  return "";
}

std::string VerdictSentence(const TargetFigures& figures) {
  const char* lead = "";
  switch (figures.verdict) {
    case TargetVerdict::kNone:
      return "";
    case TargetVerdict::kReached:
      lead = "The target is reached";
      break;
    case TargetVerdict::kClose:
      lead = "The design is close to its target";
      break;
    case TargetVerdict::kFar:
      lead = "The design is far from its target";
      break;
  }
  // The Cp figures are looked at first, in the same order as in JudgeFigures, so the text
  // describes the figure the verdict was based on.
  if (figures.cpRms) {
    std::string text = StringPrintf("%s: RMS Cp difference %.3f at the target points", lead, *figures.cpRms);
    if (figures.beta2 && figures.beta2Target) {
      StringAppendF(text, ", outlet angle %.2f degrees from its target",
                    std::fabs(*figures.beta2 - *figures.beta2Target));
    }
    return text + ".";
  }
  return StringPrintf("%s: RMS distance %.6f chord from the target profile at the target points.",
                      lead, figures.profileRms.value_or(0.0));
}

std::string FiguresStatusLine(const std::optional<double>& finalError, const TargetFigures& figures) {
  std::string text;
  // Puts "; " only between parts, so a missing final error leaves no stray separator at the front.
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  if (finalError) add(StringPrintf("Final error %.6g", *finalError));
  if (figures.cpRms) add(StringPrintf("RMS Cp difference %.3f", *figures.cpRms));
  if (figures.profileRms) add(StringPrintf("RMS distance %.6f chord", *figures.profileRms));
  // Both angles are printed with their signs here, whereas the verdict sentence gives only their
  // absolute difference.
  if (figures.beta2 && figures.beta2Target) {
    add(StringPrintf("outlet angle %.2f degrees, target %.2f", *figures.beta2, *figures.beta2Target));
  }
  // The verdict is appended directly rather than through add, because it follows a colon and
  // closes the line. With kNone a given final error still stands alone.
  switch (figures.verdict) {
    case TargetVerdict::kNone:
      break;
    case TargetVerdict::kReached:
      text += ": the target is reached";
      break;
    case TargetVerdict::kClose:
      text += ": close to the target";
      break;
    case TargetVerdict::kFar:
      text += ": far from the target";
      break;
  }
  return text;
}

bool AppendVerdictToLog(const CaseFolder& folder, const TargetFigures& figures) {
  const std::string sentence = VerdictSentence(figures);
  if (sentence.empty()) return true;
  // The newline in front keeps the sentence on its own line even if the log ends in the middle of
  // one.
  return AppendToCaseLog(folder, kConsoleLogName, "\n" + sentence + "\n");
}

}  // namespace korvane
