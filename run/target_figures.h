// How close a run's best design came to its target, in figures a designer
// reads: the Cp differences at the target points and the outlet angle off
// its target (pressure-distribution targets), or the ordinate differences
// in chords (profile targets), and a verdict from them.
//
// The figures come from what the run published of its best design in the
// monitor, compared with the run's target by the same interpolation the
// objective uses, so they describe the design whose error the run reports.
#pragma once

#include <optional>
#include <string>

#include "base/case_folder.h"
#include "base/run_monitor.h"
#include "design/run_state.h"

namespace korvane {

// Thresholds of the verdict. A pressure-distribution design reaches its
// target when its RMS Cp difference and its outlet angle are both within
// the "reached" limits, and is far from it when either is beyond the "far"
// limit; in between it is close. The outlet-angle limits are degrees.
inline constexpr double kReachedCpRms = 0.01;
inline constexpr double kReachedOutletAngle = 0.1;
inline constexpr double kFarCpRms = 0.05;
inline constexpr double kFarOutletAngle = 1.0;
// The same for a profile target, on the RMS ordinate distance in chords.
inline constexpr double kReachedProfileRms = 0.001;
inline constexpr double kFarProfileRms = 0.005;

enum class TargetVerdict {
  kNone,     // no design was evaluated: nothing to compare
  kReached,  // within the "reached" limits
  kClose,    // between the limits
  kFar,      // beyond a "far" limit
};

struct TargetFigures {
  // Target points compared (a profile target leaves out those at x = 0).
  int points = 0;
  // Pressure-distribution targets: the Cp differences at the target points,
  // RMS and largest absolute.
  std::optional<double> cpRms;
  std::optional<double> cpMax;
  // Profile targets: the ordinate differences at the target points in
  // chords, RMS and largest absolute.
  std::optional<double> profileRms;
  std::optional<double> profileMax;
  // Pressure-distribution targets: the best design's outlet angle and the
  // target's, degrees.
  std::optional<double> beta2;
  std::optional<double> beta2Target;
  TargetVerdict verdict = TargetVerdict::kNone;
};

// Compares the best design the run published in monitor with the run's
// target. Without a best design of the run (state.bestError < 0: no
// evaluation has finished) every figure is left out and the verdict is
// kNone.
TargetFigures MeasureBestDesign(const RunState& state, const MonitorState& monitor);

// The verdict of the figures by the thresholds above.
TargetVerdict JudgeFigures(const TargetFigures& figures);

// The verdict as a sentence, e.g. "The design is far from its target: RMS
// Cp difference 0.083 at the target points, outlet angle 2.41 degrees from
// its target."; "" for kNone.
std::string VerdictSentence(const TargetFigures& figures);

// A word for the verdict: "reached", "close", "far"; "" for kNone.
const char* VerdictWord(TargetVerdict verdict);

// The figures on one line for a status bar: the final error (when given),
// the RMS Cp difference and the outlet angle against its target, or the RMS
// profile distance, and the verdict, e.g. "Final error 0.218; RMS Cp
// difference 0.026; outlet angle -6.30 degrees, target -6.82: close to the
// target". "" when there is nothing to show.
std::string FiguresStatusLine(const std::optional<double>& finalError, const TargetFigures& figures);

// Appends the verdict sentence as the last line of the run's console log
// ("stdout.out") in folder. Nothing is written for kNone. False when the
// log cannot be appended to.
bool AppendVerdictToLog(const CaseFolder& folder, const TargetFigures& figures);

}  // namespace korvane
