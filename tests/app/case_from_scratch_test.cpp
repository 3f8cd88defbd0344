// A case set up from nothing through the four option commands, as a user
// fills the dialogs and presses OK, runs from the window's run driver and
// from korvane-cli.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "run/constraint_options.h"
#include "app/geometry_command.h"
#include "app/optimization_command.h"
#include "app/target_command.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// Takes the options in dialog order, target, geometry, optimization and constraints, each written
// to one folder, then runs that folder twice: in this process with the state the commands used,
// and in a separate process that has only the files.
TEST(CaseFromScratchTest, TheFourDialogsWriteACaseThatRuns) {
  testing::TempCase folder;
  // The user's own data files: the target and the initial Bezier variables.
  const auto example = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples" / "pd-bezier-de";
  // The options below name these files without a path, so they must lie in the case folder itself.
  for (const char* name : {"target.dat", "camber.dat", "thick.dat"}) {
    std::filesystem::copy_file(example / name, folder.Path(name));
  }

  AppState state(folder.Folder());
  testing::ScriptedServices services;
  StringConsole console;

  TargetOptions target = OpenTargetOptions(state, console);
  target.fileName = "target.dat";
  target.targetKind = 0;
  target.naca = false;
  target.inletVelocity = 1.0;
  target.inletAngle = 30.0;
  target.outletAngle = -6.81635;
  EXPECT_TRUE(AcceptTargetOptions(state, target, services, console));

  GeometryOptions geometry = OpenGeometryOptions(state, console);
  geometry.geometryType = kBezierType;
  geometry.camberFile = "camber.dat";
  geometry.thicknessFile = "thick.dat";
  geometry.optimizeCamber = true;
  geometry.optimizeThickness = true;
  geometry.pitchChord = 0.8;
  geometry.stagger = 0.0;
  ASSERT_TRUE(AcceptGeometryOptions(state, geometry, console));

  OptimizationOptions optimization = ReadOptimizationOptions(state, console);
  // A reference, so the edits below land in optimization.values. The read part of the same result
  // goes back to the writer unchanged.
  OptimizationDialogValues& de = optimization.values;
  de.optimizerName = "Differential Evolution";
  de.strategyName = "DE/best/1/bin";
  de.toleranceInverse = 1000;
  // Twenty generations of 40 members keep the run short, at roughly 840 designs with the initial
  // population.
  de.de.genmax = 20;
  de.de.refresh = 10;
  de.de.NP = 40;
  de.de.F = 0.7;
  de.de.CR = 0.9;
  de.de.seed = 3;
  de.de.inibound_h = 1.0;
  de.de.inibound_l = 0.0;
  de.minimumValue = 0.01;
  EXPECT_TRUE(WriteOptimizationOptions(state, optimization.read, de, console));

  // Starts from the defaults for a new case and changes only the method.
  ConstraintFile constraints = NewConstraintOptions();
  constraints.method = kPenaltyMethod;
  ASSERT_EQ(WriteConstraintOptions(state.folder, constraints, console), 1);

  // The run the window's Run command starts.
  NullConsole copy;
  const RunContext context{state.folder,      *state.run, state.monitor, services, state.settings,
                           state.generators,  copy,       nullptr,       2};
  // On failure the last message to the user is added to the output. The check for an empty list is
  // needed because back() on one is undefined.
  ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted)
      << (services.Messages().empty() ? "" : services.Messages().back());
  EXPECT_TRUE(folder.Exists("ConvHistory.prn"));
  EXPECT_NE(folder.Read("stdout.out").find("L2 error norm:"), std::string::npos);

  // The same folder runs headless.
  const std::string command = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli run --answer no " +
                              folder.Dir().string() + " >/dev/null 2>&1 </dev/null";
  // The second process shares no memory with this one, so it succeeds only if the folder holds the
  // complete case.
  const int status = std::system(command.c_str());
  // The exit code can be read from the wait status only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace korvane
