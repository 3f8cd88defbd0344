/*
 * Checks the text that WriteRunFiles puts into a case folder from a run's history and monitor. The
 * fixture gives each test a temporary folder and a fresh RunState; its helpers set the geometry
 * and record improvements, Write() runs the writer, and the test reads the files back. The
 * convergence, frame and count files follow the history, while the parameter summary takes its
 * values from the monitor. A state whose geometry is never set counts as a Bezier run, for which
 * the two parameter files are not written. The last test calls ReplaceCaseFile directly.
 */
#include "run/run_files.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/run_state.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// A newline at the very end adds no extra line, and blank lines in between are kept, so 400 bare
// newlines count as 400 lines. A missing final newline goes unnoticed here and needs its own
// check.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class RunFilesTest : public ::testing::Test {
 protected:
  RunFilesTest() : state(std::make_unique<RunState>()) {}

  // Builds the context anew from the current members, so a test may change the state and call this
  // again; the files of the earlier call are then replaced in the same folder.
  void Write() {
    const RunContext context{dir.Folder(), *state, monitor, services, settings,
                             generators,   output, nullptr, 1};
    WriteRunFiles(context);
  }

  // A parameterized run: size and header as the set-up leaves them.
  void UseGeometry(GeometryKind kind, int leCamberPoints, TargetKind target) {
    state->geometryKind = kind;
    state->targetKind = target;
    state->shapeTable.leCamberPoints = leCamberPoints;
    // BP3333 has 12 shape values whatever leCamberPoints says; the other kinds get 13 with 3
    // leading-edge camber points and 15 otherwise. The two spacing values of a
    // pressure-distribution run are not counted here.
    state->shapeTable.size = kind == GeometryKind::kBP3333 ? 12 : leCamberPoints == 3 ? 13 : 15;
  }

  // Improvement h: nfe 10 h + 7, error 1 / (h + 2); parameter i = h + i / 100.
  void Record(int improvements) {
    // Overwrites the first entries of the history, so a test that wants a special value must set
    // it after this call. Blade and pressure points are not touched. Record(3) gives nfe 7, 17, 27
    // and errors 1/2, 1/3, 1/4.
    ConvergenceHistory& history = state->history;
    history.count = improvements;
    for (int h = 0; h < improvements; ++h) {
      history.Nfe(h) = 10 * h + 7;
      history.Error(h) = 1.0 / (h + 2);
      // Parameters are numbered from 1, so value i carries its own index in the decimals:
      // parameter 12 of improvement 1 is 1.12.
      for (int i = 1; i <= kHistoryParameters; ++i) history.Parameter(h, i) = h + i / 100.0;
    }
  }

  TempCase dir;
  std::unique_ptr<RunState> state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole output;
};

TEST_F(RunFilesTest, ConvergenceHistoryHoldsEveryImprovement) {
  Record(3);
  // Replaces the recorded 0.25 by a value with two digits before the point. The expected line then
  // has one space fewer, which shows that the error column keeps its width.
  state->history.Error(2) = 12.3456789;
  Write();
  EXPECT_EQ(dir.Read("ConvHistory.prn"), "7   0.500000\n17   0.333333\n27  12.345679\n");
  // The first number counts the animation frames and the second the improvements; they differ only
  // once the frames reach their limit of 500.
  EXPECT_EQ(dir.Read("NumAnim.prn"), "3 3");
  EXPECT_EQ(output.Text(), "");
}

// The expected line length is the shape size plus two spacing values when the target is a pressure
// distribution: 13 + 2 = 15 for PARSEC with 3 points, 15 + 2 = 17 with 4, and 12 + 2 = 14 for
// BP3333.
TEST_F(RunFilesTest, ParameterHistoryHoldsShapeAndSpacingValues) {
  struct Case {
    const char* name;
    GeometryKind kind;
    int leCamberPoints;
    TargetKind target;
    const char* firstLine;
  };
  const Case cases[] = {
      {"PARSEC 3, PD", GeometryKind::kParsec, 3, TargetKind::kPressureDistribution,
       "0.0100 0.0200 0.0300 0.0400 0.0500 0.0600 0.0700 0.0800 0.0900 0.1000 0.1100 0.1200 "
       "0.1300 0.1400 0.1500 "},
      {"PARSEC 3, profile", GeometryKind::kParsec, 3, TargetKind::kProfile,
       "0.0100 0.0200 0.0300 0.0400 0.0500 0.0600 0.0700 0.0800 0.0900 0.1000 0.1100 0.1200 "
       "0.1300 "},
      {"PARSEC 4, PD", GeometryKind::kParsec, 4, TargetKind::kPressureDistribution,
       "0.0100 0.0200 0.0300 0.0400 0.0500 0.0600 0.0700 0.0800 0.0900 0.1000 0.1100 0.1200 "
       "0.1300 0.1400 0.1500 0.1600 0.1700 "},
      {"BP3333, profile", GeometryKind::kBP3333, 3, TargetKind::kProfile,
       "0.0100 0.0200 0.0300 0.0400 0.0500 0.0600 0.0700 0.0800 0.0900 0.1000 0.1100 0.1200 "},
      {"BP3333, PD", GeometryKind::kBP3333, 4, TargetKind::kPressureDistribution,
       "0.0100 0.0200 0.0300 0.0400 0.0500 0.0600 0.0700 0.0800 0.0900 0.1000 0.1100 0.1200 "
       "0.1300 0.1400 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseGeometry(c.kind, c.leCamberPoints, c.target);
    Record(2);
    // Must follow Record, which would set this value back to 1.01.
    state->history.Parameter(1, 1) = -0.5;
    Write();
    const std::vector<std::string> lines = Lines(dir.Read("animPVbl.prn"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.firstLine);
    // The second improvement: 1 + i / 100, the first value negative.
    EXPECT_EQ(lines[1].substr(0, 22), "-0.5000 1.0200 1.0300 ");
    // No column is reserved for the sign, so the single minus makes the second line one character
    // longer.
    EXPECT_EQ(lines[1].size(), lines[0].size() + 1);
    EXPECT_EQ(dir.Read("animPVbl.prn").back(), '\n');
  }
}

// Since parameter i is i / 100, each number in the expected text names the index it was read from:
// 0.040000 is parameter 4. The leading-edge radius entry is the one written with its sign turned,
// so -0.080000 is parameter 8.
TEST_F(RunFilesTest, ParameterSummaryLayoutFollowsTheParameterization) {
  struct Case {
    const char* name;
    GeometryKind kind;
    int leCamberPoints;
    const char* expected;
  };
  // Evaluation count, the three refreshed values and the best deviation, then two blank lines:
  // seven lines before the thickness block.
  const char* head = "1234\n56\n7890\n0.012346\n0.250000\n\n\n";
  const Case cases[] = {
      {"PARSEC, 3 leading-edge camber points", GeometryKind::kParsec, 3,
       // curvature, inflections, rle, b8, xt, yt, b15, dzte, beta_te
       "1.250000\n0.610000, 0.720000, \n-0.080000\n0.040000\n0.100000\n0.120000\n0.020000\n"
       "0.060000\n0.050000\n\n"
       // curvature, none, gamma_le, xc, yc, b17, zte, alpha_te
       "-0.750000\nnone\n0.070000\n0.090000\n0.110000\n0.030000\n0.130000\n0.010000\n"},
      {"PARSEC, 4 leading-edge camber points", GeometryKind::kParsec, 4,
       // curvature, inflections, rle, b8, xt, yt, b15, dzte, beta_te
       "1.250000\n0.610000, 0.720000, \n-0.100000\n0.060000\n0.120000\n0.140000\n0.030000\n"
       "0.080000\n0.070000\n\n"
       // curvature, none, gamma_le, b0/b1, b2, xc, yc, b17, zte, alpha_te
       "-0.750000\nnone\n0.090000\n0.020000\n0.050000\n0.110000\n0.130000\n0.040000\n"
       "0.150000\n0.010000\n"},
      {"BP3333", GeometryKind::kBP3333, 3,
       // inflections, rle, xt, yt, kt, dzte, beta_te
       "0.610000, 0.720000, \n-0.050000\n0.070000\n0.090000\n0.120000\n0.030000\n0.020000\n\n"
       // none, gamma_le, xc, yc, kc, zte, alpha_te
       "none\n0.040000\n0.060000\n0.080000\n0.110000\n0.100000\n0.010000\n"},
  };
  monitor.Update([](MonitorState& m) {
    m.nfe = 1234;
    // The file holds the progress as last published at a refresh; the
    // final state the run's end publishes is the view's, not the file's.
    m.refreshedGeneration = 56;
    m.refreshedEvaluations = 7890;
    m.refreshedCostDeviation = 0.0123456;
    // These three differ from the refreshed values above, so a summary that took the current
    // progress would not match the expected head.
    m.generation = 61;
    m.deEvaluations = 8190;
    m.costDeviation = 0.01;
    m.bestDeviation = 0.25;
    for (int i = 1; i <= kMonitorParameters; ++i) m.bestShapeParameters[static_cast<size_t>(i)] = i / 100.0;
    m.shapeMeasures.thicknessCurvature = 1.25;
    m.shapeMeasures.camberCurvature = -0.75;
    m.shapeMeasures.thicknessInflections = 2;
    m.shapeMeasures.thicknessInflectionX = {0.61, 0.72, 0.0, 0.0, 0.0};
    // A count of zero prints "none" in place of the list.
    m.shapeMeasures.camberInflections = 0;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseGeometry(c.kind, c.leCamberPoints, TargetKind::kPressureDistribution);
    Write();
    EXPECT_EQ(dir.Read("PARxcel.prn"), std::string(head) + c.expected);
  }
}

TEST_F(RunFilesTest, InflectionListsShowAtMostFiveValues) {
  // No history is recorded, as the summary is built from the monitor alone.
  UseGeometry(GeometryKind::kBP3333, 3, TargetKind::kProfile);
  monitor.Update([](MonitorState& m) {
    m.shapeMeasures.thicknessInflections = 5;
    m.shapeMeasures.thicknessInflectionX = {0.1, 0.2, 0.3, 0.4, 0.5};
    // The count decides how many entries are printed; the zeros after the first one must not
    // appear.
    m.shapeMeasures.camberInflections = 1;
    m.shapeMeasures.camberInflectionX = {0.875, 0.0, 0.0, 0.0, 0.0};
  });
  Write();
  const std::vector<std::string> lines = Lines(dir.Read("PARxcel.prn"));
  // Seven head lines, seven for thickness, a blank one and seven for camber. The inflection lists
  // open their blocks, which puts them at index 7 and 7 + 7 + 1 = 15.
  ASSERT_EQ(lines.size(), 7u + 7u + 1u + 7u);
  EXPECT_EQ(lines[7], "0.100000, 0.200000, 0.300000, 0.400000, 0.500000, ");
  EXPECT_EQ(lines[15], "0.875000, ");
}

TEST_F(RunFilesTest, FramesHoldOnePairPerImprovementInEveryRow) {
  Record(2);
  ConvergenceHistory& history = state->history;
  // Blade and pressure points of the two frames; rows beyond them stay zero.
  history.Geometry(0, 0) = {0.0, 0.0};
  // 0.0625 lies exactly halfway between two printable values and is expected as 0.062, rounded to
  // the even digit.
  history.Geometry(0, 1) = {0.5, 0.0625};
  history.Geometry(1, 0) = {0.0, 0.0};
  history.Geometry(1, 1) = {0.25, -0.125};
  history.Geometry(1, 2) = {1.0, 0.0};
  history.Pressure(0, 0) = {0.025, -1.5};
  history.Pressure(1, 0) = {0.0125, 12.345};
  // Rounds to zero but keeps its sign, so the file shows -0.000.
  history.Pressure(1, 1) = {0.75, -0.0004};
  Write();

  const std::string geometry = dir.Read("animGEOM.prn");
  const std::string zeros = " 0.000  0.000  0.000  0.000 \n";
  // Row r holds point r of each frame side by side. The second frame has one point more than the
  // first, whose pair in the third row is therefore zero. Three rows and 397 zero rows make the
  // fixed 400.
  EXPECT_EQ(geometry, std::string(" 0.000  0.000  0.000  0.000 \n") +
                          " 0.500  0.062  0.250 -0.125 \n" + " 0.000  0.000  1.000  0.000 \n" +
                          Repeat(zeros, 397));
  const std::string pressure = dir.Read("animPD.prn");
  EXPECT_EQ(pressure, std::string(" 0.025 -1.500  0.013 12.345 \n") +
                          " 0.000  0.000  0.750 -0.000 \n" + Repeat(zeros, 398));
  EXPECT_EQ(dir.Read("NumAnim.prn"), "2 2");
  // A Bezier run writes no parameter files.
  EXPECT_FALSE(dir.Exists("animPVbl.prn"));
  EXPECT_FALSE(dir.Exists("PARxcel.prn"));
}

TEST_F(RunFilesTest, FramesStopAtFiveHundredWhileTheHistoryGoesOn) {
  UseGeometry(GeometryKind::kParsec, 4, TargetKind::kPressureDistribution);
  Record(600);
  Write();
  EXPECT_EQ(Lines(dir.Read("ConvHistory.prn")).size(), 600u);
  // Improvement 599 is the last one: 10 * 599 + 7 = 5997 and 1 / 601 = 0.001664.
  EXPECT_EQ(Lines(dir.Read("ConvHistory.prn"))[599], "5997   0.001664");
  EXPECT_EQ(Lines(dir.Read("animPVbl.prn")).size(), 600u);
  for (const char* name : {"animGEOM.prn", "animPD.prn"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = Lines(dir.Read(name));
    ASSERT_EQ(lines.size(), 400u);
    // A pair takes 14 characters, two numbers of six with their spaces, so 500 frames give 7000
    // per row; the newline is already stripped.
    for (const std::string& line : lines) ASSERT_EQ(line.size(), 500u * 14u);
  }
  EXPECT_EQ(dir.Read("NumAnim.prn"), "500 600");
}

TEST_F(RunFilesTest, EmptyHistoryGivesEmptyFilesAndZeroCounts) {
  UseGeometry(GeometryKind::kParsec, 3, TargetKind::kPressureDistribution);
  Write();
  EXPECT_TRUE(dir.Exists("ConvHistory.prn"));
  EXPECT_EQ(dir.Read("ConvHistory.prn"), "");
  EXPECT_TRUE(dir.Exists("animPVbl.prn"));
  EXPECT_EQ(dir.Read("animPVbl.prn"), "");
  // The 400 rows are written even without a frame, each as a bare newline.
  EXPECT_EQ(dir.Read("animGEOM.prn"), std::string(400, '\n'));
  EXPECT_EQ(dir.Read("animPD.prn"), std::string(400, '\n'));
  EXPECT_EQ(dir.Read("NumAnim.prn"), "0 0");
}

TEST_F(RunFilesTest, BezierRunKeepsTheParameterFilesOfAnEarlierRun) {
  dir.Write("animPVbl.prn", "earlier\n");
  dir.Write("PARxcel.prn", "earlier\n");
  dir.Write("ConvHistory.prn", "earlier\n");
  Record(1);
  Write();
  EXPECT_EQ(dir.Read("animPVbl.prn"), "earlier\n");
  EXPECT_EQ(dir.Read("PARxcel.prn"), "earlier\n");
  EXPECT_EQ(dir.Read("ConvHistory.prn"), "7   0.500000\n");
}

// A file that cannot be replaced is reported; the earlier one stays as it
// was, the other files are still written and no temporary file is left.
TEST_F(RunFilesTest, UnwritableFileIsReportedAndTheOthersAreWritten) {
  // A directory under the target name makes replacing that file fail while the rest of the folder
  // stays writable.
  std::filesystem::create_directory(dir.Path("animPD.prn"));
  dir.Write("ConvHistory.prn", "earlier\n");
  Record(1);
  Write();
  EXPECT_EQ(output.Text(), "\nError opening animPD.prn");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("animPD.prn")));
  EXPECT_EQ(dir.Read("ConvHistory.prn"), "7   0.500000\n");
  EXPECT_EQ(Lines(dir.Read("animGEOM.prn")).size(), 400u);
  // NumAnim.prn and animGEOM.prn come after animPD.prn in the writing order, so their contents
  // show that the writer goes on past a failure.
  EXPECT_EQ(dir.Read("NumAnim.prn"), "1 1");
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << entry.path();
  }
}

TEST_F(RunFilesTest, MissingFolderReportsEveryFile) {
  const RunContext context{CaseFolder(dir.Path("no-such-folder")), *state, monitor, services,
                           settings, generators, output, nullptr, 1};
  WriteRunFiles(context);
  // One message per file, in writing order. There are four and not six because the default state
  // is a Bezier run.
  EXPECT_EQ(output.Text(),
            "\nError opening ConvHistory.prn\nError opening animPD.prn\nError opening "
            "animGEOM.prn\nError opening NumAnim.prn");
}

TEST(ReplaceCaseFileTest, ReplacesTheWholeFile) {
  TempCase dir;
  StringConsole output;
  // Longer than the new text, so writing over it in place without truncating would leave a visible
  // rest.
  dir.Write("Vbles.prn", "a much longer earlier content\n");
  EXPECT_EQ(ReplaceCaseFile(dir.Folder(), "Vbles.prn", "1\n", output), 1);
  EXPECT_EQ(dir.Read("Vbles.prn"), "1\n");
  EXPECT_EQ(output.Text(), "");
}

}  // namespace
}  // namespace korvane
