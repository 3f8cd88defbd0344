// The example cases of the Differential Evolution variants run as a user
// would run them, headless, with every question answered "no".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

struct Improvement {
  int nfe;
  double error;
};

// Reading stops at the first pair that does not parse, and a missing file gives an empty history,
// which the size check in the test then catches.
std::vector<Improvement> ReadHistory(const TempCase& folder) {
  std::ifstream in(folder.Path("ConvHistory.prn"));
  std::vector<Improvement> history;
  Improvement entry{};
  while (in >> entry.nfe >> entry.error) history.push_back(entry);
  return history;
}

// The closing lines of the engine's log.
struct LogReport {
  // The -1 defaults mark values that were not read, so a log without the closing line fails the
  // generation check instead of passing by chance.
  int generation = -1;
  long nfes = -1;
  int strategy = -1;
  int hybridization = -1;
};

LogReport ReadReport(const TempCase& folder) {
  const std::string log = folder.Read("DEout.txt");
  LogReport r;
  const size_t at = log.find(" Generation=");
  if (at == std::string::npos) return r;
  // A blank in the format matches any run of whitespace, including none. If the text departs from
  // the format, the fields after that point keep -1.
  std::sscanf(log.c_str() + at, " Generation=%d  NFEs=%ld   DE Strategy: %d   DS Strategy %d",
              &r.generation, &r.nfes, &r.strategy, &r.hybridization);
  return r;
}

// Each variant improves its example's initial design at least fivefold
// (the VBDE example, the least, from 2.43 to 0.38).
TEST(ExtensionExamplesTest, EachVariantRunsToTheEndAndImprovesFivefold) {
  struct Example {
    const char* name;
    int hybridization;  // as the log reports it
    bool extraEvaluations;  // antibodies add to the engine's count
  };
  const Example examples[] = {
      {"pd-bezier-hde", 14, false},
      {"pd-bezier-vbde", 0, false},
      {"pd-bezier-iade", 0, true},
      {"pd-parsec4-immune", 0, true},
  };
  const int NP = 60;
  for (const Example& example : examples) {
    SCOPED_TRACE(example.name);
    TempCase folder;
    folder.CopyExample(example.name);
    RunState state;
    RunMonitor monitor;
    ScriptedServices services;
    SessionSettings settings;
    SessionGenerators generators;
    NullConsole copy;
    const RunContext context{folder.Folder(), state, monitor, services, settings,
                             generators,      copy,  nullptr, 2};
    monitor.Update([](MonitorState& m) { m.newRun = true; });
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);

    const std::vector<Improvement> history = ReadHistory(folder);
    ASSERT_GE(history.size(), 2u);
    EXPECT_LT(history.back().error * 5.0, history.front().error);
    EXPECT_TRUE(folder.Exists("NumAnim.prn"));
    EXPECT_TRUE(folder.Exists("stdout.out"));

    const LogReport report = ReadReport(folder);
    ASSERT_GT(report.generation, 0);
    EXPECT_EQ(report.hybridization, example.hybridization);
    const long plain = static_cast<long>(NP) * (report.generation + 1);
    if (example.extraEvaluations) {
      EXPECT_GT(report.nfes, plain);
    } else {
      EXPECT_EQ(report.nfes, plain);
    }
    // No parameter check refused the run.
    for (const std::string& message : services.Messages()) {
      EXPECT_EQ(message.find("DE Error!"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace korvane
