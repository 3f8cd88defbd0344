// A stop request (Ctrl-C in korvane-cli, Quit in the window) ends every
// optimizer at its next step; the run still writes its files.
#include <string>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "tests/support/example_run.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

TEST(StopRequest, EndsEveryOptimizerAtItsNextStep) {
  struct Case {
    const char* example;
  };
  const Case cases[] = {{"pd-bezier-simplex"}, {"pd-bezier-powell"}, {"pd-bezier-annealing"},
                        {"pd-bezier-de"}, {"pd-bezier-hde"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    TempCase dir;
    dir.CopyExample(c.example);
    RunState state;
    RunMonitor monitor;
    ScriptedServices services;  // every question answered No
    SessionSettings settings;
    SessionGenerators generators;
    StringConsole console;
    // The request comes with the third improvement; an optimizer that did
    // not look at it would go on for thousands of evaluations.
    int repaints = 0;
    int evaluationsAtRequest = -1;
    services.OnRepaint([&] {
      if (++repaints == 3) {
        evaluationsAtRequest = state.flowCalculations + state.failures;
        monitor.RequestStop();
      }
    });
    const RunContext context{dir.Folder(), state,   monitor, services, settings,
                             generators,   console, nullptr, 1};
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted) << console.Text();
    ASSERT_GE(evaluationsAtRequest, 0);
    const int evaluations = state.flowCalculations + state.failures;
    // A step of the slowest optimizer here (a Powell line search, an
    // annealing simplex move, a DE generation) takes at most a few hundred.
    EXPECT_LT(evaluations - evaluationsAtRequest, 400) << evaluations;
    EXPECT_NE(console.Text().find("L2 error norm"), std::string::npos);
    EXPECT_TRUE(dir.Exists("ConvHistory.prn"));
    EXPECT_TRUE(dir.Exists("PresDist.prn"));
    // The request was taken back with the run: the next one is not stopped.
    EXPECT_FALSE(monitor.StopRequested());
  }
}

// A stop request in a case that asks for a polish and further rounds of
// Differential Evolution ends the run where it stands: no polish, no round
// after the one it stopped.
TEST(StopRequestTest, AStopEndsTheRoundsAndSkipsThePolish) {
  testing::ExampleRun run("pd-bezier-de");
  run.settings.design.polish = true;
  run.settings.design.restarts = 2;
  int repaints = 0;
  run.services.OnRepaint([&] {
    if (++repaints == 3) run.monitor.RequestStop();
  });
  ASSERT_EQ(run.Run(), RunOutcome::kCompleted) << run.console.Text();
  const std::string log = run.console.Text();
  EXPECT_EQ(testing::Occurrences(log, "round 2 of 3"), 0u) << log;
  EXPECT_EQ(testing::Occurrences(log, "Polish"), 0u) << log;
  EXPECT_GE(run.ReportedError(), 0.0);
}

}  // namespace
}  // namespace korvane
