// The bundled example cases run as a user would run them, headless.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "tests/support/example_run.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ExampleRun;
using testing::Occurrences;

using testing::ScriptedServices;
using testing::TempCase;

struct Improvement {
  int nfe;
  double error;
};

std::vector<Improvement> ReadHistory(const TempCase& folder) {
  std::ifstream in(folder.Path("ConvHistory.prn"));
  std::vector<Improvement> history;
  Improvement entry{};
  while (in >> entry.nfe >> entry.error) history.push_back(entry);
  return history;
}

// Every pressure-distribution example with a Differential Evolution run
// improves its initial design at least tenfold within its genmax. The
// profile examples start next to their targets (within 3 % of the chord,
// summed over the target points): their runs end there or closer.
TEST(ExamplesTest, DifferentialEvolutionReducesTheErrorTenfold) {
  struct Example {
    const char* name;
    bool naca;
  };
  const Example examples[] = {
      {"pd-bezier-de", true},      {"pd-parsec3-de", true},     {"pd-parsec4-de", true},
      {"pd-bp3333-de", true},      {"profile-bezier-de", false}, {"profile-naca-de", true},
  };
  for (const Example& example : examples) {
    SCOPED_TRACE(example.name);
    TempCase folder;
    folder.CopyExample(example.name);
    RunState state;
    RunMonitor monitor;
    ScriptedServices services;  // every question answered "no"
    SessionSettings settings;
    settings.nacaTarget = example.naca;
    SessionGenerators generators;
    NullConsole copy;
    const RunContext context{folder.Folder(), state, monitor, services, settings,
                             generators,      copy,  nullptr, 4};
    monitor.Update([](MonitorState& m) { m.newRun = true; });
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);
    const std::vector<Improvement> history = ReadHistory(folder);
    ASSERT_GE(history.size(), 1u);
    if (std::string(example.name).starts_with("pd-")) {
      ASSERT_GE(history.size(), 2u);
      EXPECT_LT(history.back().error * 10.0, history.front().error);
    } else {
      EXPECT_LT(history.front().error, 0.03);
      EXPECT_LE(history.back().error, history.front().error);
    }
    EXPECT_TRUE(folder.Exists("DEout.txt"));
    EXPECT_TRUE(folder.Exists("NumAnim.prn"));
  }
}

// The polish of a case's settings: the example's Differential Evolution
// run ends at 0.23 from its target; the least-squares polish takes its best
// design much closer, and the polished design is the run's: its error is
// the last of the history and the closing report's, and the closing
// evaluation writes its files. A case without the setting runs as before.
TEST(ExamplesTest, PolishTakesTheBestDesignOfTheRunCloser) {
  double errors[2] = {0.0, 0.0};
  for (const bool polish : {false, true}) {
    SCOPED_TRACE(polish);
    ExampleRun run("pd-bezier-de");
    run.settings.design.polish = polish;
    ASSERT_EQ(run.Run(4), RunOutcome::kCompleted);
    const std::vector<Improvement> history = ReadHistory(run.folder);
    ASSERT_FALSE(history.empty());
    EXPECT_NEAR(run.ReportedError(), history.back().error, 1e-6);
    EXPECT_EQ(Occurrences(run.folder.Read("stdout.out"), "Polish ended"), polish ? 1u : 0u);
    errors[polish ? 1 : 0] = history.back().error;
  }
  EXPECT_GT(errors[0], 0.1);
  EXPECT_LT(errors[1], 0.05);
}

// Further rounds of Differential Evolution: each starts anew from the
// initial design with a seed of its own and is polished; the log of every
// round is kept, and the run's design is the best of all rounds.
TEST(ExamplesTest, FurtherRoundsKeepEveryLogAndTheBestDesign) {
  ExampleRun run("pd-bezier-de");
  run.folder.Write("InterDE.r", "6\n5\n10\n17\n20\n1.0\n0.0\n0.7\n0.9\n3\n0.0\n0 0.0 0.0 0.0\n");
  run.settings.design.polish = true;
  run.settings.design.restarts = 2;
  ASSERT_EQ(run.Run(2), RunOutcome::kCompleted);
  const std::string log = run.folder.Read("stdout.out");
  EXPECT_EQ(Occurrences(log, "round 2 of 3"), 1u);
  EXPECT_EQ(Occurrences(log, "round 3 of 3"), 1u);
  EXPECT_EQ(Occurrences(log, "Polish ended"), 3u);
  // Each round's engine reports its end in the DE log.
  EXPECT_GE(Occurrences(run.folder.Read("DEout.txt"), "Generation="), 3u);
  const std::vector<Improvement> history = ReadHistory(run.folder);
  ASSERT_FALSE(history.empty());
  EXPECT_NEAR(run.ReportedError(), history.back().error, 1e-6);
}

}  // namespace
}  // namespace korvane
