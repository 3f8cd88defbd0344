// How close a run's best design came to its target: the figures from the
// monitor's best design, the verdict, and how the summary shows them.
#include "run/target_figures.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/case_run.h"
#include "run/run_driver.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// A run state and the monitor's best design on a fixture whose differences
// are known. The best pressure distribution is 0.5 on a first surface at
// x = 0.1 .. 0.9 and -0.5 on the second back from 0.9 to 0.1; the target
// points lie two on each surface with the given offsets from it, so that
// every residual is an offset (the interpolation of a constant is exact).
struct PressureFixture {
  PressureFixture(const std::vector<double>& offsets, double beta2, double beta2Target) {
    state = std::make_unique<RunState>();
    state->targetKind = TargetKind::kPressureDistribution;
    state->bestError = 0.1;
    state->flow.outletAngle = beta2Target;
    const double xs[5] = {0.1, 0.3, 0.5, 0.7, 0.9};
    monitor = std::make_unique<MonitorState>();
    monitor->pressureCount = 10;
    for (int j = 1; j <= 5; ++j) {
      monitor->pressureX[static_cast<size_t>(j)] = xs[j - 1];
      monitor->pressureCp[static_cast<size_t>(j)] = 0.5;
      monitor->pressureX[static_cast<size_t>(11 - j)] = xs[j - 1];
      monitor->pressureCp[static_cast<size_t>(11 - j)] = -0.5;
    }
    monitor->bestBetaOut = beta2;
    const double targetX[4] = {0.2, 0.6, 0.5, 0.3};  // turns back: the second surface
    const double surface[4] = {0.5, 0.5, -0.5, -0.5};
    TargetSpec& target = state->target;
    target.count = 4;
    for (int i = 1; i <= 4; ++i) {
      target.x[static_cast<size_t>(i)] = targetX[i - 1];
      target.y[static_cast<size_t>(i)] = surface[i - 1] + offsets[static_cast<size_t>(i - 1)];
    }
  }
  TargetFigures Measure() const { return MeasureBestDesign(*state, *monitor); }

  std::unique_ptr<RunState> state;
  std::unique_ptr<MonitorState> monitor;
};

TEST(TargetFigures, PressureDifferencesAtTheTargetPoints) {
  const PressureFixture fixture({0.03, -0.04, 0.0, 0.0}, 12.5, 12.0);
  const TargetFigures f = fixture.Measure();
  EXPECT_EQ(f.points, 4);
  ASSERT_TRUE(f.cpRms && f.cpMax);
  EXPECT_NEAR(*f.cpRms, 0.025, 1e-12);  // sqrt((0.03^2 + 0.04^2) / 4)
  EXPECT_NEAR(*f.cpMax, 0.04, 1e-12);
  EXPECT_EQ(f.beta2, 12.5);
  EXPECT_EQ(f.beta2Target, 12.0);
  EXPECT_FALSE(f.profileRms || f.profileMax);
  EXPECT_EQ(f.verdict, TargetVerdict::kClose);
  EXPECT_EQ(VerdictSentence(f),
            "The design is close to its target: RMS Cp difference 0.025 at the target points, "
            "outlet angle 0.50 degrees from its target.");
}

// The verdict from both figures: reached only when both are within their
// limits, far when either is beyond its far limit.
TEST(TargetFigures, VerdictWeighsTheCpDifferenceAndTheOutletAngle) {
  struct Case {
    double offset;  // at every target point: the RMS and largest difference
    double angleOff;
    TargetVerdict verdict;
    const char* lead;
  };
  const Case cases[] = {
      {0.005, 0.05, TargetVerdict::kReached, "The target is reached: "},
      {-0.005, -0.05, TargetVerdict::kReached, "The target is reached: "},
      {0.005, 0.5, TargetVerdict::kClose, "The design is close to its target: "},
      {0.03, 0.0, TargetVerdict::kClose, "The design is close to its target: "},
      {0.06, 0.0, TargetVerdict::kFar, "The design is far from its target: "},
      {0.005, -1.5, TargetVerdict::kFar, "The design is far from its target: "},
      {0.005, std::nan(""), TargetVerdict::kFar, "The design is far from its target: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " " << c.angleOff);
    const PressureFixture fixture(std::vector<double>(4, c.offset), 20.0 + c.angleOff, 20.0);
    const TargetFigures f = fixture.Measure();
    ASSERT_TRUE(f.cpRms);
    EXPECT_NEAR(*f.cpRms, std::fabs(c.offset), 1e-12);
    EXPECT_EQ(f.verdict, c.verdict);
    EXPECT_EQ(VerdictSentence(f).rfind(c.lead, 0), 0u) << VerdictSentence(f);
  }
}

// A profile target: the ordinate differences of the best blade (the
// monitor's 1-based list) at the target points; the points at x = 0 are
// not compared.
TEST(TargetFigures, ProfileDistancesLeaveOutTheLeadingEdge) {
  RunState state;
  state.targetKind = TargetKind::kProfile;
  state.bestError = 0.1;
  MonitorState monitor;
  // A diamond blade of nine points: nose, upper surface through
  // (0.5, 0.1) to the trailing edge at point 5, lower surface through
  // (0.5, -0.1) back to the nose; straight between, so that the
  // interpolation is exact.
  const double bx[9] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25, 0.0};
  monitor.bladeCount = 9;
  for (int j = 1; j <= 9; ++j) {
    const double x = bx[j - 1];
    monitor.bladeX[static_cast<size_t>(j)] = x;
    monitor.bladeY[static_cast<size_t>(j)] = (j <= 5 ? 0.1 : -0.1) * (1.0 - std::fabs(2.0 * x - 1.0));
  }
  // Upper 0.25 and 0.75 (blade 0.05), lower 0.6 and 0.25 (blade -0.08,
  // -0.05), and nose points whose nonsense ordinates must not count.
  const double tx[6] = {0.0, 0.25, 0.75, 0.6, 0.25, 0.0};
  const double ty[6] = {7.0, 0.05 + 0.002, 0.05, -0.08 - 0.004, -0.05, 7.0};
  state.target.count = 6;
  for (int i = 1; i <= 6; ++i) {
    state.target.x[static_cast<size_t>(i)] = tx[i - 1];
    state.target.y[static_cast<size_t>(i)] = ty[i - 1];
  }
  const TargetFigures f = MeasureBestDesign(state, monitor);
  EXPECT_EQ(f.points, 4);
  ASSERT_TRUE(f.profileRms && f.profileMax);
  EXPECT_NEAR(*f.profileRms, std::sqrt((0.002 * 0.002 + 0.004 * 0.004) / 4), 1e-12);
  EXPECT_NEAR(*f.profileMax, 0.004, 1e-12);
  EXPECT_FALSE(f.cpRms || f.beta2 || f.beta2Target);
  EXPECT_EQ(f.verdict, TargetVerdict::kClose);  // 0.00224 chord
}

TEST(TargetFigures, NoEvaluatedDesignHasNoFiguresAndNoVerdict) {
  PressureFixture fixture({0.0, 0.0, 0.0, 0.0}, 0.0, 0.0);
  fixture.state->bestError = -1.0;  // no evaluation finished
  const TargetFigures f = fixture.Measure();
  EXPECT_FALSE(f.cpRms || f.cpMax || f.beta2 || f.beta2Target || f.profileRms);
  EXPECT_EQ(f.verdict, TargetVerdict::kNone);
  EXPECT_EQ(VerdictSentence(f), "");
  EXPECT_EQ(FiguresStatusLine(std::nullopt, f), "");
}

// The verdict is appended to the console log a run has written, and to no
// other file; a run without a log gets none made.
TEST(TargetFigures, TheVerdictEndsTheConsoleLogOnly) {
  const PressureFixture fixture({0.1, 0.1, 0.1, 0.1}, 3.0, 1.0);
  const TargetFigures f = fixture.Measure();
  TempCase folder;
  EXPECT_FALSE(AppendVerdictToLog(folder.Folder(), f));
  EXPECT_FALSE(folder.Exists(kConsoleLogName));
  folder.Write(kConsoleLogName, "L2 error norm: 0.2\n");
  ASSERT_TRUE(AppendVerdictToLog(folder.Folder(), f));
  EXPECT_EQ(folder.Read(kConsoleLogName),
            "L2 error norm: 0.2\n\nThe design is far from its target: RMS Cp difference 0.100 at "
            "the target points, outlet angle 2.00 degrees from its target.\n");
  // Nothing to judge: the log stays as it is.
  const std::string judged = folder.Read(kConsoleLogName);
  ASSERT_TRUE(AppendVerdictToLog(folder.Folder(), TargetFigures{}));
  EXPECT_EQ(folder.Read(kConsoleLogName), judged);
}

// The summary of a case: text lines with the figures the run has, and a
// JSON line with every key, null where a figure does not exist, and the
// case folder escaped.
TEST(CaseSummary, TextAndJsonShowTheSameFigures) {
  CaseRunSummary run;
  run.stage = CaseRunStage::kRan;
  run.outcome = RunOutcome::kCompleted;
  run.finalError = 0.218;
  run.flowCalculations = 3520;
  run.wallSeconds = 1.25;
  run.figures = PressureFixture({0.03, -0.04, 0.0, 0.0}, -6.3, -6.8).Measure();
  run.beta2 = run.figures.beta2;
  EXPECT_EQ(CaseSummaryText("case", run),
            "case: completed\n"
            "  final error         0.218\n"
            "  RMS Cp difference   0.0250 at 4 target points, largest 0.0400\n"
            "  outlet angle        -6.30 degrees, target -6.80 (0.50 off)\n"
            "  flow calculations   3520\n"
            "  wall time           1.25 s\n"
            "  The design is close to its target: RMS Cp difference 0.025 at the target points, "
            "outlet angle 0.50 degrees from its target.\n");
  EXPECT_EQ(CaseSummaryJson("a \"b\"\\c\n\x01\xff\xc3\xa9", run),
            "{\"case\": \"a \\\"b\\\"\\\\c\\n\\u0001\\ufffd\xc3\xa9\", \"status\": \"completed\", "
            "\"final_error\": 0.218, \"cp_rms\": 0.025, \"cp_max\": 0.04, \"beta2\": -6.3, "
            "\"beta2_target\": -6.8, \"flow_calculations\": 3520, \"wall_time\": 1.250, "
            "\"verdict\": \"close\", \"profile_rms\": null, \"profile_max\": null}");

  struct Status {
    CaseRunStage stage;
    RunOutcome outcome;
    bool stopRequested;
    const char* word;
  };
  for (const Status s : {Status{CaseRunStage::kRan, RunOutcome::kCompleted, true, "stop-requested"},
                         Status{CaseRunStage::kRan, RunOutcome::kStopped, false, "stopped"},
                         Status{CaseRunStage::kRan, RunOutcome::kNotOptimized, false, "stopped"},
                         Status{CaseRunStage::kNotStarted, RunOutcome::kStopped, false, "not-started"}}) {
    CaseRunSummary other;
    other.stage = s.stage;
    other.outcome = s.outcome;
    other.stopRequested = s.stopRequested;
    EXPECT_EQ(other.StatusWord(), std::string(s.word));
    if (s.stage == CaseRunStage::kNotStarted) {
      EXPECT_EQ(CaseSummaryText("x", other), "x: not-started\n");
      EXPECT_EQ(CaseSummaryJson("x", other),
                "{\"case\": \"x\", \"status\": \"not-started\", \"final_error\": null, \"cp_rms\": "
                "null, \"cp_max\": null, \"beta2\": null, \"beta2_target\": null, "
                "\"flow_calculations\": null, \"wall_time\": null, \"verdict\": null, "
                "\"profile_rms\": null, \"profile_max\": null}");
    }
  }
}

}  // namespace
}  // namespace korvane
