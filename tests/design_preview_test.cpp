/*
 * Checks the preview that builds the initial design of a case folder, both through
 * BuildDesignFromFiles and through the command line program. A test copies an example into a
 * temporary folder, may replace or remove a file, builds the design and compares what comes back
 * with the files written and, for direct calls, with the snapshot published to the monitor. The
 * monitor also feeds back into the build, since a replay takes its parameters from there. File
 * rows are counted from 0 while monitor and target arrays are counted from 1, which explains the
 * index shifts.
 */
#include "run/design_preview.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/initial_blade.h"
#include "base/option_files.h"
#include "design/run_state.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// An example with a pressure target, together with the geometry kind and the blade point file its
// preview has to produce.
struct PdExample {
  const char* folder;
  GeometryKind kind;
  const char* dataFile;
};

const PdExample kPdExamples[] = {
    {"pd-bezier-de", GeometryKind::kBezier, "Bdata.prn"},
    {"pd-parsec3-de", GeometryKind::kParsec, "BP24data.prn"},
    {"pd-parsec4-de", GeometryKind::kParsec, "BP34data.prn"},
    {"pd-bp3333-de", GeometryKind::kBP3333, "BP33data.prn"},
};

std::filesystem::path ExampleDir(const std::string& folder) {
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "examples" / folder;
}

// Previews write their files into the case folder: work on a copy.
void CopyExample(const std::string& folder, const TempCase& into) {
  std::filesystem::copy(ExampleDir(folder), into.Dir(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

// Collects the numbers at the start of each line and stops at the first word that is not one.
// Lines without a leading number are left out, and a missing file gives no rows, so callers check
// the row count before they index.
std::vector<std::vector<double>> ReadRows(const std::filesystem::path& path) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> row;
    double value = 0.0;
    while (words >> value) row.push_back(value);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// One folder and one set of run objects for tests that preview a single case, possibly twice.
// Tests that loop over several cases build their own folder, state and monitor for each, and take
// settings and generators from here.
class DesignPreviewTest : public ::testing::Test {
 protected:
  DesignPreviewTest() : state(std::make_unique<RunState>()) {}

  RunContext Context() {
    return RunContext{dir.Folder(), *state, monitor, services, settings,
                      generators,   console, nullptr, 1};
  }

  // Returns 1 on success and 0 on failure, with the reason in preview.error. Repeated calls share
  // the state and the monitor, which the replay test needs.
  int Preview(bool pressure) {
    const RunContext context = Context();
    return BuildDesignFromFiles(context, pressure, &preview);
  }

  TempCase dir;
  std::unique_ptr<RunState> state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole console;
  DesignPreview preview;
};

TEST_F(DesignPreviewTest, PressurePreviewOfEveryExampleWritesAndPublishesTheDesign) {
  for (const PdExample& example : kPdExamples) {
    SCOPED_TRACE(example.folder);
    TempCase folder;
    CopyExample(example.folder, folder);
    // New objects for each example, so the single repaint, the empty message list and the monitor
    // contents belong to this example alone.
    RunState runState;
    RunMonitor published;
    ScriptedServices scripted;
    StringConsole output;
    const RunContext context{folder.Folder(), runState, published, scripted, settings,
                             generators,      output,   nullptr,   1};
    DesignPreview result;
    ASSERT_EQ(BuildDesignFromFiles(context, true, &result), 1) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.kind, example.kind);
    EXPECT_EQ(runState.finalOutput, 0);
    EXPECT_EQ(scripted.Repaints(), 1);
    EXPECT_TRUE(scripted.Messages().empty());

    // The files of a closing evaluation.
    const auto blade = ReadRows(folder.Path(example.dataFile));
    ASSERT_EQ(static_cast<int>(blade.size()), result.bladePoints);
    const auto pressure = ReadRows(folder.Path("PresDist.prn"));
    ASSERT_EQ(static_cast<int>(pressure.size()), result.pressurePoints);
    // A blade of n points gives n - 1 pressure values, so the two files differ by one row.
    EXPECT_EQ(result.pressurePoints, result.bladePoints - 1);
    const auto variables = ReadRows(folder.Path("Vbles.prn"));
    ASSERT_EQ(static_cast<int>(variables.size()), runState.design.n);
    // The spacing of "InterInF.r" is the last pair of the design.
    EXPECT_NEAR(variables[variables.size() - 2][0], (0.0 + 15.0) / 30.0, 1e-5);
    // Stagger is stored scaled as (degrees + 15) / 30, so 0 degrees stands as 0.5 in the row
    // before; pitch/chord is stored as it is.
    EXPECT_NEAR(variables.back()[0], 0.8, 1e-5);
    EXPECT_NE(output.Text().find("variables in file 'Vbles.prn'"), std::string::npos);
    EXPECT_NE(output.Text().find("beta2="), std::string::npos);
    EXPECT_TRUE(std::isfinite(result.beta2));

    // The monitor holds the design as its best one.
    const MonitorState m = published.Snapshot();
    ASSERT_EQ(m.bladeCount, result.bladePoints);
    ASSERT_EQ(m.pressureCount, result.pressurePoints);
    for (int j = 1; j <= m.bladeCount; ++j) {
      ASSERT_NEAR(m.bladeX[static_cast<size_t>(j)], blade[static_cast<size_t>(j - 1)][0], 1e-5);
      ASSERT_NEAR(m.bladeY[static_cast<size_t>(j)], blade[static_cast<size_t>(j - 1)][1], 1e-5);
    }
    for (int j = 1; j <= m.pressureCount; ++j) {
      const auto& row = pressure[static_cast<size_t>(j - 1)];
      // The allowed difference grows with the value, because the file holds rounded numbers: 1e-5
      // near zero, 1e-4 at a magnitude of 9.
      ASSERT_NEAR(m.pressureX[static_cast<size_t>(j)], row[0], 1e-5 * (1.0 + std::fabs(row[0])));
      ASSERT_NEAR(m.pressureCp[static_cast<size_t>(j)], row[1], 1e-5 * (1.0 + std::fabs(row[1])));
    }
    // A Bezier design leaves the camber line empty. The other kinds also publish their parameters,
    // compared up to two entries beyond table.size and for exact equality, since neither side has
    // gone through a text file.
    if (example.kind == GeometryKind::kBezier) {
      EXPECT_EQ(m.camberLineCount, 0);
    } else {
      const ShapeParameterTable& table = runState.shapeTable;
      for (int i = 1; i <= table.size + 2; ++i) {
        EXPECT_EQ(m.bestShapeParameters[static_cast<size_t>(i)], table.value[static_cast<size_t>(i)]) << i;
      }
      EXPECT_GT(m.camberLineCount, 0);
      EXPECT_LE(m.camberLineCount, m.bladeCount / 2);
      EXPECT_GT(m.thicknessCount, 0);
      EXPECT_LE(m.thicknessCount, m.bladeCount / 2);
    }
  }
}

// The examples' targets are the flows of other designs: the initial design
// does not already meet them.
TEST_F(DesignPreviewTest, ExampleTargetsDifferFromTheInitialDesign) {
  for (const PdExample& example : kPdExamples) {
    SCOPED_TRACE(example.folder);
    TempCase folder;
    CopyExample(example.folder, folder);
    RunState runState;
    RunMonitor published;
    ScriptedServices scripted;
    StringConsole output;
    const RunContext context{folder.Folder(), runState, published, scripted, settings,
                             generators,      output,   nullptr,   1};
    DesignPreview result;
    ASSERT_EQ(BuildDesignFromFiles(context, true, &result), 1) << result.error;
    const auto target = ReadRows(folder.Path("target.dat"));
    const auto computed = ReadRows(folder.Path("PresDist.prn"));
    // Without this bound an empty or unreadable target would pass, since a differing row count is
    // accepted below as a difference.
    ASSERT_GE(target.size(), 20u);
    double largest = 0.0;
    // The second columns are compared over the rows both files have. With equal row counts, the
    // largest gap has to exceed 0.01.
    const size_t common = std::min(target.size(), computed.size());
    for (size_t i = 0; i < common; ++i) largest = std::max(largest, std::fabs(target[i][1] - computed[i][1]));
    EXPECT_TRUE(target.size() != computed.size() || largest > 0.01) << largest;
    // The outlet angle of the flow conditions has to differ from the computed beta2 as well, so
    // the initial design does not meet that target either.
    EXPECT_GT(std::fabs(runState.flow.outletAngle - result.beta2), 0.01);
  }
}

TEST_F(DesignPreviewTest, BladePreviewBuildsWithoutTheFlow) {
  CopyExample("pd-parsec3-de", dir);
  dir.Remove("Design.r");  // not needed without the flow
  // Without the flow the preview writes the blade file but neither pressures nor design variables,
  // and publishes a pressure count of 0. It still asks for one repaint.
  ASSERT_EQ(Preview(false), 1) << preview.error;
  EXPECT_TRUE(dir.Exists("BP24data.prn"));
  EXPECT_FALSE(dir.Exists("PresDist.prn"));
  EXPECT_FALSE(dir.Exists("Vbles.prn"));
  const MonitorState m = monitor.Snapshot();
  EXPECT_EQ(m.bladeCount, preview.bladePoints);
  EXPECT_EQ(m.pressureCount, 0);
  EXPECT_DOUBLE_EQ(m.bestShapeParameters[11], 0.06);  // yc
  EXPECT_EQ(services.Repaints(), 1);
  EXPECT_EQ(state->finalOutput, 0);
}

// The replay rebuilds the design whose parameters the monitor holds.
TEST_F(DesignPreviewTest, ReplayRebuildsTheRecordedParameters) {
  CopyExample("pd-parsec3-de", dir);
  // The first preview fills the monitor from the files; its snapshot is the shape the replay is
  // compared with.
  ASSERT_EQ(Preview(true), 1) << preview.error;
  const MonitorState initial = monitor.Snapshot();
  monitor.Update([](MonitorState& m) {
    // With this flag set the next preview takes its parameters from the monitor. The input files
    // are not edited in between, so the new yc, stagger and pitch/chord can come from nowhere
    // else.
    m.replayShown = true;
    m.bestShapeParameters[11] = 0.07;                   // yc
    m.bestShapeParameters[14] = (3.0 + 15.0) / 30.0;  // stagger 3 degrees
    m.bestShapeParameters[15] = 0.9;                    // pitch/chord
  });
  ASSERT_EQ(Preview(true), 1) << preview.error;
  // The recorded value is (3 + 15) / 30 = 0.6, and scaling back gives 0.6 * 30 - 15 = 3 degrees.
  EXPECT_NEAR(preview.stagger, 3.0, 1e-9);
  EXPECT_NEAR(preview.pitchChord, 0.9, 1e-12);
  const MonitorState replayed = monitor.Snapshot();
  EXPECT_DOUBLE_EQ(replayed.bestShapeParameters[11], 0.07);
  // A point a quarter of the way along the list, away from its ends, where the changed parameters
  // have to move the blade. Both sides use the index from the first snapshot.
  EXPECT_NE(replayed.bladeY[initial.bladeCount / 4], initial.bladeY[initial.bladeCount / 4]);
  const auto variables = ReadRows(dir.Path("Vbles.prn"));
  ASSERT_EQ(static_cast<int>(variables.size()), state->design.n);
  EXPECT_NEAR(variables.back()[0], 0.9, 1e-6);
}

TEST_F(DesignPreviewTest, FailuresSayWhyAndPublishNothing) {
  struct Case {
    const char* name;
    const char* file;     // replaced or removed
    const char* content;  // nullptr removes the file
    const char* reason;
  };
  // Each case spoils one file of an example that otherwise builds: a pitch/chord of 0.005, a
  // camber line whose blade is rejected, or a file that is gone. The reason is a fragment the
  // error text has to contain.
  const Case cases[] = {
      {"pitch below 0.01", "InterInF.r", "0.005\n0.0\n0\n", "pitch/chord"},
      {"rejected blade", "camber.dat", "0.1\n0.2\n0.3\n0.08\n0.45\n0.6\n0.8\n0.03\n",
       "absolute constraint"},
      {"no flow conditions", "Design.r", nullptr, "Design.r"},
      {"no spacing", "InterInF.r", nullptr, "InterInF.r"},
      {"no geometry type", "GeomType.r", nullptr, "GeomType.r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCase folder;
    CopyExample("pd-bezier-de", folder);
    if (c.content == nullptr) {
      folder.Remove(c.file);
    } else {
      folder.Write(c.file, c.content);
    }
    RunState runState;
    RunMonitor published;
    ScriptedServices scripted;
    StringConsole output;
    const RunContext context{folder.Folder(), runState, published, scripted, settings,
                             generators,      output,   nullptr,   1};
    DesignPreview result;
    EXPECT_EQ(BuildDesignFromFiles(context, true, &result), 0);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    // A failed build leaves the monitor empty and asks for no repaint, so the display keeps what
    // it had.
    EXPECT_EQ(published.Snapshot().bladeCount, 0);
    EXPECT_EQ(scripted.Repaints(), 0);
    EXPECT_EQ(runState.finalOutput, 0);
    EXPECT_FALSE(folder.Exists("PresDist.prn"));
  }
}

// The profile examples: their initial blades build and their targets read
// as a run reads them.
TEST(ProfileExampleTest, InitialBladesBuildAndTargetsRead) {
  struct Case {
    const char* folder;
    // Selects the reader: ReadNacaTarget when true, ReadXYColumns for coordinate pairs otherwise.
    // Both fill the arrays from index 1 and set the count.
    bool naca;
  };
  for (const Case& c : {Case{"profile-bezier-de", false}, Case{"profile-naca-de", true}}) {
    SCOPED_TRACE(c.folder);
    TempCase folder;
    CopyExample(c.folder, folder);
    StringConsole console;
    std::string word;
    int flag = 0;
    ASSERT_EQ(ReadNameAndFlag(folder.Folder(), "TargType.r", &word, &flag, console), 1);
    EXPECT_EQ(word, "Profile");
    BladeProfile blade;
    GeometryResult result;
    const Status built =
        BuildInitialBlade(folder.Folder(), kDefaultMaxPanelLength, console, &blade, &result);
    ASSERT_TRUE(built) << built.message;

    std::string targetFile;
    // The same reader serves TargType.r, where the name is the kind of target, and Target.r, where
    // it is the file to load next.
    ASSERT_EQ(ReadNameAndFlag(folder.Folder(), "Target.r", &targetFile, &flag, console), 1);
    TargetSpec target;
    const int read = c.naca ? ReadNacaTarget(folder.Folder(), targetFile, target.x.data(),
                                             target.y.data(), &target.count, console)
                            : ReadXYColumns(folder.Folder(), targetFile, target.x.data(),
                                            target.y.data(), &target.count, console);
    ASSERT_EQ(read, 1) << console.Text();
    ASSERT_GE(target.count, 20);
    // First surface from the leading edge to the trailing edge, then back:
    // the trailing edge lies inside the list, the leading edge at its ends.
    int turn = 1;
    // Finds the largest x, which is the trailing edge. For x = 0, 0.5, 1, 0.5, 0 turn ends at 3;
    // of equal maxima the first is kept.
    for (int i = 2; i <= target.count; ++i) {
      if (target.x[static_cast<size_t>(i)] > target.x[static_cast<size_t>(turn)]) turn = i;
    }
    EXPECT_NEAR(target.x[static_cast<size_t>(turn)], 1.0, 1e-9);
    // Integer division: with 20 points turn has to lie from 6 to 14, so each surface holds a fair
    // share of the list.
    EXPECT_GT(turn, target.count / 4);
    EXPECT_LT(turn, 3 * target.count / 4);
    EXPECT_NEAR(target.x[1], 0.0, 0.01);
    EXPECT_NEAR(target.x[static_cast<size_t>(target.count)], 0.0, 0.01);
    for (int i = 1; i <= target.count; ++i) {
      // Coarse limits for a blade of unit chord; swapped columns would break them, as x reaches 1.
      EXPECT_GT(target.x[static_cast<size_t>(i)], -0.01);
      EXPECT_LT(std::fabs(target.y[static_cast<size_t>(i)]), 0.2);
    }
  }
}

// What one run of the command left behind. The status is -1 unless the shell call ended with a
// normal exit.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program through the shell, with output and errors sent to two files in scratch, apart
// from the case folder. Standard input is /dev/null, so a question meets the end of input instead
// of waiting for a terminal. The arguments join the command as given, so the shell splits them at
// spaces.
CliResult RunBladeFlow(const std::string& arguments, const TempCase& scratch) {
  const std::string outFile = scratch.Path("flow.out").string();
  const std::string errFile = scratch.Path("flow.err").string();
  const std::string command = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli blade --flow " +
                              arguments + " </dev/null >" + outFile + " 2>" + errFile;
  CliResult result;
  const int raw = std::system(command.c_str());
  // The value from system is a wait status, not the exit code; the macros take the code out of it.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = scratch.Read("flow.out");
  result.err = scratch.Read("flow.err");
  return result;
}

TEST(BladeFlowCommandTest, EveryExampleGivesItsFlowReportAndFiles) {
  TempCase scratch;
  for (const PdExample& example : kPdExamples) {
    SCOPED_TRACE(example.folder);
    TempCase folder;
    CopyExample(example.folder, folder);
    const CliResult result = RunBladeFlow(folder.Dir().string(), scratch);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto blade = ReadRows(folder.Path(example.dataFile));
    const auto pressure = ReadRows(folder.Path("PresDist.prn"));
    EXPECT_TRUE(folder.Exists("Vbles.prn"));
    EXPECT_NE(result.out.find("beta1=30; beta2="), std::string::npos) << result.out;
    // The question is printed, the empty input gives no yes, and so no stream.prn may appear in
    // the folder.
    EXPECT_NE(result.out.find("Calculate streamlines? (1=y/0=n) "), std::string::npos);
    // The point counts in the sentence are built from the rows actually found in the files, so
    // report and files have to agree.
    EXPECT_NE(result.out.find("Initial design: " + std::to_string(blade.size()) + " points in " +
                              example.dataFile + ", " + std::to_string(pressure.size()) +
                              "-point pressure distribution in PresDist.prn, beta2 = "),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(folder.Exists("stream.prn"));
  }
}

TEST(BladeFlowCommandTest, RejectedDesignOrMissingFlowOptionsExitWithOne) {
  // Shared by the cases: the redirections truncate both files, so each result holds the text of
  // one run.
  TempCase scratch;
  struct Case {
    const char* file;
    const char* content;  // nullptr removes the file
    const char* reason;
  };
  // The first case breaks the Bezier shape, the second puts pitch/chord at 0.001 and the third
  // removes the flow conditions. Each reason has to appear on the error stream, not in the normal
  // output.
  const Case cases[] = {
      {"camber.dat", "0.1\n0.2\n0.3\n0.08\n0.45\n0.6\n0.8\n0.03\n",
       "(1)  Each Bezier curve is a 1-1 function."},
      {"InterInF.r", "0.001\n0.0\n0\n", "pitch/chord"},
      {"Design.r", nullptr, "Design.r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempCase folder;
    CopyExample("pd-bezier-de", folder);
    if (c.content == nullptr) {
      folder.Remove(c.file);
    } else {
      folder.Write(c.file, c.content);
    }
    const CliResult result = RunBladeFlow(folder.Dir().string(), scratch);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_FALSE(folder.Exists("PresDist.prn"));
  }
}

}  // namespace
}  // namespace korvane
