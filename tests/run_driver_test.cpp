#include "run/run_driver.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/blade.h"
#include "run/initial_blade.h"
#include "tests/support/design_case.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

std::string OptionError(const std::string& what, const std::string& file, const std::string& group) {
  return "Error opening " + what + " data file " + file + ".\nRedefine " + group + " options.";
}

// Two generations of six members.
constexpr const char* kTinyDe =
    "7\n2\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
    "0 0.000000 0.000000 0.000000\n";

class RunDriverTest : public ::testing::Test {
 protected:
  // Copies the bundled example case into the temporary folder.
  void CopyExample() {
    dir.CopyExample("pd-bezier-de");
  }

  RunOutcome Run() {
    const RunContext context{dir.Folder(), state,  monitor, services, settings,
                             generators,   output, nullptr, 1};
    return RunOptimization(context);
  }

  TempCase dir;
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole output;
};

TEST_F(RunDriverTest, EmptyFolderStopsAtTheDeOptions) {
  EXPECT_EQ(Run(), RunOutcome::kStopped);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_EQ(services.Messages()[0], OptionError("DE", "DEin.r", "Optimization"));
  EXPECT_EQ(dir.Read("stdout.out"), "\nError opening DEin.r");
}

// A run refused before its first design puts the previous run's log back,
// to the byte; without one, its own log says why it stopped.
TEST_F(RunDriverTest, ARefusedRunKeepsThePreviousConsoleLog) {
  constexpr char kEarlier[] = "left over from an earlier run\n\0\xff end";
  const std::string earlier(kEarlier, sizeof kEarlier - 1);
  dir.Write("stdout.out", earlier);
  EXPECT_EQ(Run(), RunOutcome::kStopped);
  EXPECT_EQ(dir.Read("stdout.out"), earlier);
  dir.Remove("stdout.out");
  EXPECT_EQ(Run(), RunOutcome::kStopped);
  EXPECT_EQ(dir.Read("stdout.out"), "\nError opening DEin.r");
}

// Removing one file at a time from a complete case stops the run at that
// file's step with that file's message, and no result file is written.
TEST_F(RunDriverTest, EachMissingOptionFileStopsWithItsMessage) {
  struct Case {
    const char* file;
    const char* what;
    const char* group;
  };
  const Case cases[] = {
      {"DEin.r", "DE", "Optimization"},
      {"InterDE.r", "DE", "Optimization"},
      {"TargType.r", "Target", "Aerodynamic Target"},
      {"InitFan.r", "initial angle and spacing", "Geometry"},
      {"InterInF.r", "initial angle and spacing", "Geometry"},
      {"Design.r", "flow angle", "Aerodynamic Target"},
      {"InterDes.r", "flow angle", "Aerodynamic Target"},
      {"Target.r", "Target descriptor", "Aerodynamic Target"},
      {"target.dat", "Target", "Aerodynamic Target"},
      {"InitCamb.r", "Initial Camber", "Geometry"},
      {"camber.dat", "Initial Camber", "Geometry"},
      {"InitThic.r", "Initial Thickness", "Geometry"},
      {"thick.dat", "Initial Thickness", "Geometry"},
      {"GeomType.r", "geometry type", "Geometry"},
      {"Optimizr.r", "optimizer type", "Optimization"},
      {"Cnstrain.r", "constraint", "Constraints"},
      {"InterCon.r", "constraint", "Constraints"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempCase folder;
    folder.CopyExample("pd-bezier-de");
    folder.Remove(c.file);
    ScriptedServices scripted;
    RunState runState;
    const RunContext context{folder.Folder(), runState,   monitor, scripted, settings,
                             generators,      output,     nullptr, 1};
    EXPECT_EQ(RunOptimization(context), RunOutcome::kStopped);
    ASSERT_EQ(scripted.Messages().size(), 1u);
    EXPECT_EQ(scripted.Messages()[0], OptionError(c.what, c.file, c.group));
    // The readers print their own line; the DE data file is opened by the
    // run itself, which only shows the message box.
    if (std::string(c.file) != "InterDE.r") {
      EXPECT_NE(folder.Read("stdout.out").find("\nError opening " + std::string(c.file)),
                std::string::npos);
    }
    EXPECT_FALSE(folder.Exists("ConvHistory.prn"));
  }
}

TEST_F(RunDriverTest, ProfileTargetNeedsNoFlowOptions) {
  CopyExample();
  dir.Write("TargType.r", "Profile\n0");
  dir.Remove("InitFan.r");
  dir.Remove("Design.r");
  settings.nacaTarget = false;
  Run();
  for (const std::string& message : services.Messages()) {
    EXPECT_EQ(message.find("initial angle and spacing"), std::string::npos) << message;
    EXPECT_EQ(message.find("flow angle"), std::string::npos) << message;
  }
  EXPECT_EQ(state.targetKind, TargetKind::kProfile);
}

TEST_F(RunDriverTest, ReadsTheOptionsOfACompleteCase) {
  CopyExample();
  // An unknown keyword runs no optimizer, so the set-up stays as read.
  dir.Write("Optimizr.r", "None\n1000");
  Run();
  EXPECT_EQ(state.targetKind, TargetKind::kPressureDistribution);
  EXPECT_EQ(state.geometryKind, GeometryKind::kBezier);
  EXPECT_DOUBLE_EQ(state.flow.inletAngle, 30.0);
  EXPECT_DOUBLE_EQ(state.spacing.pitchChord, 0.8);
  EXPECT_DOUBLE_EQ(state.bezier.camber[7], 0.03);
  EXPECT_EQ(state.optimizerKeyword, "None");
  EXPECT_DOUBLE_EQ(state.ftol, 1.0 / 1000);
  // Both curves optimized, plus the two spacing variables.
  EXPECT_EQ(state.design.n, 17);
  EXPECT_DOUBLE_EQ(state.design[16], 0.5);
  EXPECT_DOUBLE_EQ(state.design[17], 0.8);
}

TEST_F(RunDriverTest, RewritesTheDeParameterCount) {
  CopyExample();
  dir.Write("InitThic.r", "thick.dat\n0");
  Run();
  // 8 camber variables and the two spacing variables; the other lines keep
  // their values in the file's formats.
  EXPECT_EQ(dir.Read("InterDE.r"),
            "6\n100\n10\n10\n60\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
            "0 0.000000 0.000000 0.000000\n");
}

// The rewrite reads the reals through a float: a value that no float holds
// comes back with the float's digits, as the file has always had them.
TEST_F(RunDriverTest, TheRewriteKeepsTheRealsInSinglePrecision) {
  CopyExample();
  dir.Write("Optimizr.r", "None\n1000");
  dir.Write("InterDE.r", "6\n100\n10\n3\n60\n16777217.5\n0\n0.1234565\n0.9\n3\n0\n"
                         "0 0 0 0\n");
  Run();
  EXPECT_EQ(dir.Read("InterDE.r"),
            "6\n100\n10\n17\n60\n16777218.000000\n0.000000\n0.123457\n0.900000\n3\n0.000000\n"
            "0 0.000000 0.000000 0.000000\n");
}

TEST_F(RunDriverTest, UnreadableDeFileIsLeftAlone) {
  CopyExample();
  dir.Write("InterDE.r", "7\n60\nten\n");
  Run();
  EXPECT_EQ(dir.Read("InterDE.r"), "7\n60\nten\n");
  EXPECT_NE(dir.Read("stdout.out").find("Error reading InterDE.r"), std::string::npos);
}

// The constraint rows land where the run's geometry puts them, which for
// PARSEC depends on the parameter file read before the constraints.
TEST_F(RunDriverTest, ReadsTheConstraintsForTheGeometryOfTheCase) {
  CopyExample();
  dir.Write("Optimizr.r", "None\n1000");
  dir.Write("GeomType.r", "PARSEC\n0");
  dir.Write("PARSInfo.r", "InterPAR.r\n0");
  dir.Write("InterPAR.r", testing::ParameterData(3, "1"));
  std::string constraints = "1 10.0 20.0 30.0\n";
  for (int row = 2; row <= 22; ++row) {
    constraints += "1 " + std::to_string(row) + " " + std::to_string(-row) + " 0.5\n";
  }
  dir.Write("InterCon.r", constraints);
  // "None" sets the run up without optimizing.
  ASSERT_EQ(Run(), RunOutcome::kNotOptimized);
  const ConstraintTable& table = state.constraints;
  EXPECT_DOUBLE_EQ(table.PB, 0.10);
  EXPECT_DOUBLE_EQ(table.PG, 0.30);
  // With 3 leading-edge camber points rows 3 (b0 or b1) and 6 (b2) drop out.
  EXPECT_DOUBLE_EQ(table.upper[1], 2.0);
  EXPECT_DOUBLE_EQ(table.upper[2], 4.0);
  EXPECT_DOUBLE_EQ(table.upper[4], 7.0);
  EXPECT_DOUBLE_EQ(table.lower[19], -22.0);
  EXPECT_EQ(table.flag[20], 0);
}

// A run that optimizes nothing leaves every result file of the previous
// run as it was and says why, in a message and on its console.
TEST_F(RunDriverTest, ARunThatOptimizesNothingKeepsTheEarlierResults) {
  const std::vector<std::string> results = {
      "ConvHistory.prn", "NumAnim.prn", "animPD.prn", "animGEOM.prn", "Vbles.prn",
      "PDInt.prn",       "PresDist.prn", "Bdata.prn", "BCTRL.prn"};
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string why;  // in the message and the console log
  } cases[] = {
      {"unknown keyword", {{"Optimizr.r", "Nelder\n100"}},
       "Optimizr.r names no optimizer this program knows: \"Nelder\"."},
      {"refused settings",
       {{"InterDE.r", "7\n0\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
                      "0 0.000000 0.000000 0.000000\n"}},
       "DE Error! genmax=0, should be > 0\n"},
      // Every design breaks its surfaces: nothing is ever computed.
      {"every design rejected",
       {{"InterDE.r", "7\n2\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
                      "0 0.000000 0.000000 0.000000\n"}, {"InitThic.r", "thick.dat\n0"},
        {"thick.dat", "-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n"}},
       "No design of the run could be computed"},
      // A loss weight no design can meet: every computed design scores
      // above the rejection level.
      {"every design at the rejection level",
       {{"InterDE.r", "7\n2\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
                      "0 0.000000 0.000000 0.000000\n"},
        {"Viscous.r", "500000.000000 9.000000\n1 0.000000 1000000.0\n0 0.000000 10.000000\n"
                      "0 0.450000 1.000000\n"}},
       kNothingUsableMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempCase folder;
    folder.CopyExample("pd-bezier-de");
    for (const auto& [name, text] : c.files) folder.Write(name, text);
    for (const std::string& name : results) folder.Write(name, "earlier " + name);
    RunState runState;
    RunMonitor runMonitor;
    ScriptedServices scripted;
    const RunContext context{folder.Folder(), runState, runMonitor, scripted, settings,
                             generators,      output,   nullptr,    1};
    EXPECT_EQ(RunOptimization(context), RunOutcome::kNotOptimized);
    for (const std::string& name : results) EXPECT_EQ(folder.Read(name), "earlier " + name) << name;
    bool said = false;
    for (const std::string& message : scripted.Messages()) said |= message.find(c.why) != std::string::npos;
    EXPECT_TRUE(said) << c.why;
    EXPECT_NE(folder.Read("stdout.out").find(c.why), std::string::npos);
  }
}

// A second run of the same case in the same process (a window session, a
// list of folders) starts its random sequences as the first did and ends
// where it ended, although the first run drew from them.
TEST_F(RunDriverTest, ASecondRunOfTheSameCaseRepeatsTheFirst) {
  CopyExample();
  // Ten generations of twelve members.
  dir.Write("InterDE.r",
            "7\n10\n1\n17\n12\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
            "0 0.000000 0.000000 0.000000\n");
  // Some of its designs are rejected: the run draws their random errors.
  // The window marks each run as new, as here.
  monitor.Update([](MonitorState& m) { m.newRun = true; });
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  const std::string history = dir.Read("ConvHistory.prn");
  const std::string variables = dir.Read("Vbles.prn");
  const double error = state.bestError;
  const SessionGenerators initial;
  ASSERT_NE(generators.objectiveSeed, initial.objectiveSeed) << "the run drew nothing";
  monitor.Update([](MonitorState& m) { m.newRun = true; });
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  EXPECT_EQ(dir.Read("ConvHistory.prn"), history);
  EXPECT_EQ(dir.Read("Vbles.prn"), variables);
  EXPECT_EQ(state.bestError, error);
}

// The run names the check its initial design fails before it starts, as
// "korvane-cli blade" does, and still runs.
TEST_F(RunDriverTest, ARejectedInitialDesignIsNamedBeforeTheRun) {
  CopyExample();
  dir.Write("InterDE.r", kTinyDe);
  dir.Write("thick.dat", "-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n");
  BladeProfile blade;
  GeometryResult result;
  NullConsole quiet;
  ASSERT_FALSE(BuildInitialBlade(dir.Folder(), settings.maxPanelLength, quiet, &blade, &result));
  Run();
  const std::string log = dir.Read("stdout.out");
  const size_t named = log.find(GeometryFailureText(result.failure));
  ASSERT_NE(named, std::string::npos) << log;
  EXPECT_LT(named, log.find("Optimizing using"));
  ASSERT_FALSE(services.Messages().empty());
  EXPECT_NE(services.Messages()[0].find(GeometryFailureText(result.failure)), std::string::npos);
}

TEST_F(RunDriverTest, BothBezierCurvesFixedStopsTheRun) {
  CopyExample();
  dir.Write("InitCamb.r", "camber.dat\n0");
  dir.Write("InitThic.r", "thick.dat\n0");
  EXPECT_EQ(Run(), RunOutcome::kStopped);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_EQ(services.Messages()[0],
            "Camber and Thickness Bezier curves are both fixed.\nYou have to optimize something.");
  EXPECT_NE(dir.Read("stdout.out").find("\nYou have to optimize something!\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane
