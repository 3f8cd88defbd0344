/*
 * Checks the readers of a run's recorded history against small text files written into a temporary
 * folder. The fixture's tests pair a file of counts and deviations with a file holding one
 * parameter line per record, then count the records, step through them or read them back whole.
 * The frame tests do the same with two files whose columns hold one frame per improvement. Output
 * arguments are often filled with a marker first, so a test can tell a stored value from one that
 * was left alone.
 */
#include "run/history_files.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// None of the texts written here contain this value, so finding it in a slot afterwards proves the
// reader did not store there.
constexpr double kUntouched = -777.0;

// GoogleTest builds a new fixture for each test, so every test starts with its own TempCase and no
// history until it writes one.
class HistoryFilesTest : public ::testing::Test {
 protected:
  // Records match by line: the pair 20 0.25 belongs to parameters 4 5 6. The deviations are powers
  // of two, exact in binary, so the tests can compare them with EXPECT_EQ.
  void WriteHistory() {
    dir.Write(kHistoryFileName, "10 0.5\n20 0.25\n30 0.125\n");
    dir.Write(kParameterHistoryFileName, "1 2 3 \n4 5 6 \n7 8 9 \n");
  }
  TempCase dir;
};

TEST_F(HistoryFilesTest, CountsImprovementsAtOrBeforeTheChosenCount) {
  WriteHistory();
  ImprovementCount found;
  // The limit is inclusive: 10 and 20 count, and the pair at 30 lies beyond it, so the end is not
  // reached.
  ASSERT_TRUE(CountImprovements(dir.Folder(), 20, &found));
  EXPECT_EQ(found.improvements, 2);
  EXPECT_EQ(found.lastNfe, 20);
  EXPECT_FALSE(found.endReached);

  // The result object is reused, so the zeros also show that values from the previous call do not
  // survive.
  ASSERT_TRUE(CountImprovements(dir.Folder(), 5, &found));
  EXPECT_EQ(found.improvements, 0);
  EXPECT_EQ(found.lastNfe, 0);
  EXPECT_FALSE(found.endReached);

  ASSERT_TRUE(CountImprovements(dir.Folder(), 1000, &found));
  EXPECT_EQ(found.improvements, 3);
  EXPECT_EQ(found.lastNfe, 30);
  EXPECT_TRUE(found.endReached);
}

TEST_F(HistoryFilesTest, MissingFilesAreTold) {
  ImprovementCount found;
  EXPECT_FALSE(CountImprovements(dir.Folder(), 1, &found));
  ReplayHistoryFiles files;
  EXPECT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kNoHistory);
  // With the history present, the same object can be opened again and now gets as far as missing
  // the parameter file.
  dir.Write(kHistoryFileName, "10 0.5\n");
  EXPECT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kNoParameters);
}

TEST_F(HistoryFilesTest, ReadsRecordsWithTheirParameters) {
  WriteHistory();
  ReplayHistoryFiles files;
  ASSERT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kOk);
  ReplayParameters parameters;
  parameters.fill(kUntouched);
  // Asks for two records of three values each; -1 and -1.0 are the start values for the count and
  // deviation, which the records read here replace.
  const RecordedDesigns designs = files.Read(2, 3, -1, -1.0, &parameters);
  EXPECT_EQ(designs.read, 2);
  EXPECT_FALSE(designs.endReached);
  EXPECT_EQ(designs.nfe, 20);
  EXPECT_EQ(designs.deviation, 0.25);
  ASSERT_EQ(designs.points.size(), 2u);
  EXPECT_EQ(designs.points[0], std::make_pair(10, 0.5));
  // Parameters are stored from index 1, so the second record's 4 5 6 fills slots 1 to 3, while
  // slots 0 and 4 keep the marker.
  EXPECT_EQ(parameters[1], 4.0);
  EXPECT_EQ(parameters[3], 6.0);
  EXPECT_EQ(parameters[0], kUntouched);
  EXPECT_EQ(parameters[4], kUntouched);
}

TEST_F(HistoryFilesTest, SteppingPastTheEndKeepsTheLastRecord) {
  WriteHistory();
  ReplayHistoryFiles files;
  ASSERT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kOk);
  ReplayParameters parameters;
  parameters.fill(kUntouched);
  // Four records are requested but three exist: the read stops at three, reports the end and
  // leaves the values of the record at 30.
  const RecordedDesigns designs = files.Read(4, 3, -1, -1.0, &parameters);
  EXPECT_EQ(designs.read, 3);
  EXPECT_TRUE(designs.endReached);
  EXPECT_EQ(designs.nfe, 30);
  EXPECT_EQ(parameters[1], 7.0);
}

TEST_F(HistoryFilesTest, NoRecordKeepsTheStartValues) {
  WriteHistory();
  ReplayHistoryFiles files;
  ASSERT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kOk);
  ReplayParameters parameters;
  parameters.fill(kUntouched);
  // Zero records is a valid request: the start values 77 and 0.75 come back, and the end is not
  // reported because nothing was tried.
  const RecordedDesigns designs = files.Read(0, 3, 77, 0.75, &parameters);
  EXPECT_EQ(designs.read, 0);
  EXPECT_FALSE(designs.endReached);
  EXPECT_EQ(designs.nfe, 77);
  EXPECT_EQ(designs.deviation, 0.75);
  EXPECT_EQ(parameters[1], kUntouched);
}

// More values per record than the record holds are not read beyond it.
TEST_F(HistoryFilesTest, ValuesBeyondTheRecordAreNotStored) {
  dir.Write(kHistoryFileName, "10 0.5\n");
  std::string line;
  // Value i stands at position i, so each slot that is filled must equal its own index.
  for (int i = 1; i <= kMonitorParameters + 5; ++i) line += std::to_string(i) + " ";
  dir.Write(kParameterHistoryFileName, line + "\n");
  ReplayHistoryFiles files;
  ASSERT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kOk);
  ReplayParameters parameters;
  parameters.fill(kUntouched);
  const RecordedDesigns designs = files.Read(1, kMonitorParameters + 5, 0, 0.0, &parameters);
  EXPECT_EQ(designs.read, 1);
  EXPECT_EQ(parameters[static_cast<size_t>(kMonitorParameters)], kMonitorParameters);
}

// A pair that converts only in part ends the records but leaves its count,
// which the dialog reports as the last one.
TEST_F(HistoryFilesTest, PartlyReadPairLeavesItsCount) {
  dir.Write(kHistoryFileName, "10 0.5\n20 x\n");
  dir.Write(kParameterHistoryFileName, "1\n2\n");
  ReplayHistoryFiles files;
  ASSERT_EQ(files.Open(dir.Folder()), ReplayHistoryFiles::OpenResult::kOk);
  ReplayParameters parameters;
  parameters.fill(kUntouched);
  // In the second pair 20 converts and x does not, so the count moves on to 20 while the deviation
  // stays at the first record's 0.5.
  const RecordedDesigns designs = files.Read(2, 1, 0, 0.0, &parameters);
  EXPECT_EQ(designs.read, 1);
  EXPECT_TRUE(designs.endReached);
  EXPECT_EQ(designs.nfe, 20);
  EXPECT_EQ(designs.deviation, 0.5);
}

// A finished run read back whole: every pair up to the first that does not
// convert, and the parameters of the last record.
TEST_F(HistoryFilesTest, WholeHistoryAndTheLastParameters) {
  std::vector<std::pair<int, double>> points;
  ReplayParameters parameters;
  EXPECT_FALSE(ReadImprovements(dir.Folder(), &points));
  EXPECT_FALSE(ReadLastRecordedParameters(dir.Folder(), &parameters));

  WriteHistory();
  ASSERT_TRUE(ReadImprovements(dir.Folder(), &points));
  EXPECT_EQ(points, (std::vector<std::pair<int, double>>{{10, 0.5}, {20, 0.25}, {30, 0.125}}));
  // The third pair is well formed but follows the broken one, so it is not read. The vector still
  // holds three points from the call before, so this also checks that they are replaced, not
  // appended to.
  dir.Write(kHistoryFileName, "10 0.5\n20 x\n30 0.125\n");
  ASSERT_TRUE(ReadImprovements(dir.Folder(), &points));
  EXPECT_EQ(points, (std::vector<std::pair<int, double>>{{10, 0.5}}));

  struct Case {
    const char* name;
    std::string text;
    std::vector<double> expected;  // parameters 1.. as read; the rest untouched
  };
  std::string longLine;
  std::vector<double> room;
  for (int i = 1; i <= kMonitorParameters + 3; ++i) {
    longLine += std::to_string(i) + " ";
    if (i <= kMonitorParameters) room.push_back(i);
  }
  // In the case that stops at a word, slot 2 must keep the marker: the 2 of the earlier line must
  // not show through.
  const Case cases[] = {
      {"last line", "1 2 3 \n4 5 6 \n", {4, 5, 6}},
      {"blank lines after it", "1 2 \n4 5 \n\n  \t\n", {4, 5}},
      {"line ends of another system", "1 2 \r\n4 5 \r\n\r\n", {4, 5}},
      {"stops at a word", "1 2\n7 x 9\n", {7}},
      {"no more than the record holds", longLine + "\n", room},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    dir.Write(kParameterHistoryFileName, c.text);
    parameters.fill(kUntouched);
    // An empty file still counts as read, unlike the missing one above; it just stores nothing.
    ASSERT_TRUE(ReadLastRecordedParameters(dir.Folder(), &parameters)) << c.name;
    for (size_t i = 1; i < parameters.size(); ++i) {
      // For the expected list 4, 5, parameter 1 must be 4, parameter 2 must be 5, and from
      // parameter 3 on the marker must remain.
      const double expected = i <= c.expected.size() ? c.expected[i - 1] : kUntouched;
      EXPECT_EQ(parameters[i], expected) << c.name << ", parameter " << i;
    }
    EXPECT_EQ(parameters[0], kUntouched) << c.name;
  }
}

TEST_F(HistoryFilesTest, ParameterHeaderFieldFollowsThePointer) {
  StringConsole console;
  int points = 9;
  dir.Write("PARSInfo.r", "InterPAR.r\n0");
  // The first line of PARSInfo.r names the file to read. That file does not exist yet, so the
  // value stays 9 and the console gets the message.
  ReadParameterHeaderField(dir.Folder(), console, &points);
  EXPECT_EQ(points, 9);
  EXPECT_EQ(console.Text(), "\nError opening InterPAR.r");
  dir.Write("InterPAR.r", "3 0 0\n");
  ReadParameterHeaderField(dir.Folder(), console, &points);
  EXPECT_EQ(points, 3);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Frames as the run writes them: two frames of three and two points; the
// rows they do not use are zero, as in the files a run leaves.
void WriteFrames(const testing::TempCase& dir) {
  // Each row holds one x y pair per improvement, side by side: the second row gives (0.5, 0.062)
  // to improvement 1 and (0.25, -0.125) to improvement 2.
  dir.Write(kGeometryFramesFileName,
            " 1.000  0.000  1.000  0.000 \n 0.500  0.062  0.250 -0.125 \n"
            " 0.000  0.000  0.000  0.000 \n 0.000  0.010  0.000  0.000 \n 0.000  0.000  0.000  0.000 \n");
  dir.Write(kPressureFramesFileName,
            " 0.025 -1.500  0.013 12.345 \n 0.000  0.000  0.750 -0.000 \n 0.000  0.000  0.000  0.000 \n");
}

TEST(RecordedFrameTest, ReadsTheColumnOfTheImprovementWithoutItsUnusedRows) {
  testing::TempCase dir;
  WriteFrames(dir);
  struct Case {
    int improvement;
    std::vector<std::pair<double, double>> blade;
    std::vector<std::pair<double, double>> pressure;
  };
  // Blade and pressure are trimmed separately: improvement 1 keeps four of five blade rows but one
  // of three pressure rows.
  const Case cases[] = {
      // A point at (0, 0) inside the contour stays; the zero tail goes.
      {1, {{1.0, 0.0}, {0.5, 0.062}, {0.0, 0.0}, {0.0, 0.01}}, {{0.025, -1.5}}},
      {2, {{1.0, 0.0}, {0.25, -0.125}}, {{0.013, 12.345}, {0.75, -0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.improvement);
    RecordedFrame frame;
    ASSERT_TRUE(ReadRecordedFrame(dir.Folder(), c.improvement, &frame));
    std::vector<std::pair<double, double>> blade, pressure;
    // Pairs bring their own equality, so a whole contour can be compared in one expectation.
    for (const FramePoint& p : frame.blade) blade.emplace_back(p.x, p.y);
    for (const FramePoint& p : frame.pressure) pressure.emplace_back(p.x, p.y);
    EXPECT_EQ(blade, c.blade);
    EXPECT_EQ(pressure, c.pressure);
  }
}

TEST(RecordedFrameTest, NoSuchFrameOrNoFileIsTold) {
  testing::TempCase dir;
  RecordedFrame frame;
  EXPECT_FALSE(ReadRecordedFrame(dir.Folder(), 1, &frame));  // no files
  WriteFrames(dir);
  // Improvements count from 1: 0 lies before the first, 3 is past the two frames written, and the
  // last exceeds the limit itself.
  for (int improvement : {0, 3, kMaxFrames + 1}) {
    EXPECT_FALSE(ReadRecordedFrame(dir.Folder(), improvement, &frame)) << improvement;
  }
  // The blade file is still intact here, so an empty pressure file alone is enough to make the
  // read fail.
  dir.Write(kPressureFramesFileName, "");
  EXPECT_FALSE(ReadRecordedFrame(dir.Folder(), 1, &frame));
}

}  // namespace
}  // namespace korvane
