// Runs with "Viscous.r": a bad file stops the run, a file without terms
// leaves the optimization as it was and adds the final design's layers, the
// separation term of the bundled example keeps its suction side attached,
// and the marches of the objective are per thread and allocate nothing.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "design/evaluation.h"
#include "design/viscous_options.h"
#include "run/run_driver.h"
#include "run/run_objective.h"
#include "tests/support/design_case.h"
#include "tests/support/scripted_services.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::DesignCase;
using testing::ScriptedServices;
using testing::TempCase;

constexpr const char* kViscousExample = "pd-bezier-de-viscous";

// The files a run leaves that are compared between runs.
const char* const kResultFiles[] = {"ConvHistory.prn", "animPD.prn", "animGEOM.prn",
                                    "NumAnim.prn",     "PDInt.prn",  "PresDist.prn",
                                    "Vbles.prn",       "Bdata.prn",  "DEout.txt"};

struct Finished {
  RunOutcome outcome = RunOutcome::kStopped;
  std::vector<std::string> messages;
};

Finished RunCase(const TempCase& folder, int threads) {
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;  // every question answered "no"
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole copy;
  const RunContext context{folder.Folder(), state, monitor, services, settings,
                           generators,      copy,  nullptr, threads};
  monitor.Update([](MonitorState& m) { m.newRun = true; });
  Finished finished;
  finished.outcome = RunOptimization(context);
  finished.messages = services.Messages();
  return finished;
}

// The stations of the given surface in each state.
std::array<int, 3> States(const SurfaceStations& stations, int surface) {
  std::array<int, 3> count{};
  for (const LayerStation& st : stations[static_cast<size_t>(surface)]) {
    ++count[static_cast<size_t>(st.state)];
  }
  return count;
}

// The run stops at a file it cannot use, with "Error reading Viscous.r" and
// the value in its message box and log, before anything is optimized.
TEST(ViscousRun, ABadViscousFileStopsTheRunWithItsMessage) {
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"0 9\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: Reynolds number 0 is outside 1000..1e+09"},
      {"5e5 40\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: critical amplification N = 40 is outside 1..20"},
      {"5e5 9\n0 0 1\n1 0\n", "Error reading Viscous.r: the separation weight is missing"},
      {"5e5 9\nyes 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 2: the loss flag 'yes' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TempCase folder;
    folder.CopyExample(kViscousExample);
    folder.Write(kViscousFileName, c.content);
    const Finished finished = RunCase(folder, 1);
    EXPECT_EQ(finished.outcome, RunOutcome::kStopped);
    ASSERT_EQ(finished.messages.size(), 1u);
    EXPECT_EQ(finished.messages[0], std::string(c.message) + ".\nRedefine Viscous options.");
    const std::string log = folder.Read("stdout.out");
    EXPECT_NE(log.find(std::string(c.message) + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Optimizing using"), std::string::npos);
    EXPECT_FALSE(folder.Exists("ConvHistory.prn"));
    EXPECT_FALSE(folder.Exists(kBoundaryLayerFileName));
  }

  // A name that is there but is no file to read.
  TempCase folder;
  folder.CopyExample(kViscousExample);
  folder.Remove(kViscousFileName);
  std::filesystem::create_directory(folder.Path(kViscousFileName));
  const Finished finished = RunCase(folder, 1);
  EXPECT_EQ(finished.outcome, RunOutcome::kStopped);
  ASSERT_EQ(finished.messages.size(), 1u);
  EXPECT_EQ(finished.messages[0],
            "Error opening viscous data file Viscous.r.\nRedefine Viscous options.");
}

// A file that switches no term on leaves the optimization exactly as it is
// without the file: every result file the same, the log the same but for
// the final design's layers, which go to "BLayer.prn".
TEST(ViscousRun, AFileWithoutTermsAddsOnlyTheFinalLayers) {
  TempCase inviscid;
  inviscid.CopyExample(kViscousExample);
  inviscid.Remove(kViscousFileName);
  TempCase viscous;
  viscous.CopyExample(kViscousExample);
  ViscousOptions options;
  StringConsole console;
  ASSERT_TRUE(ReadViscousOptions(viscous.Folder(), &options, console));
  for (ViscousTermSetting& term : options.terms) term.flag = 0;
  ASSERT_TRUE(WriteViscousOptions(viscous.Folder(), options, console));

  ASSERT_EQ(RunCase(inviscid, 2).outcome, RunOutcome::kCompleted);
  ASSERT_EQ(RunCase(viscous, 2).outcome, RunOutcome::kCompleted);
  for (const char* name : kResultFiles) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(inviscid.Exists(name));
    EXPECT_EQ(viscous.Read(name), inviscid.Read(name));
  }
  EXPECT_FALSE(inviscid.Exists(kBoundaryLayerFileName));
  ASSERT_TRUE(viscous.Exists(kBoundaryLayerFileName));

  const std::string plain = inviscid.Read("stdout.out");
  std::string log = viscous.Read("stdout.out");
  EXPECT_EQ(plain.find("Boundary layers"), std::string::npos);
  const size_t from = log.find("Boundary layers of ");
  const size_t last = log.find("Wmax/W1 = ", from);
  ASSERT_NE(from, std::string::npos) << log;
  ASSERT_NE(last, std::string::npos) << log;
  const std::string report = log.substr(from, log.find('\n', last) + 1 - from);
  EXPECT_NE(report.find("\nRe = 500000, e^N transition with N = 9\n"), std::string::npos);
  EXPECT_NE(report.find("\nupper transition x/c = "), std::string::npos);
  EXPECT_NE(report.find("\nDF = "), std::string::npos);
  log.erase(from, report.size());
  EXPECT_EQ(log, plain);
}

// The example's point: matched to its target alone, the blade's suction
// (upper) surface separates at Re = 5e5; with the separation term it stays
// attached to the trailing edge, and its loss can be given. The results do
// not depend on the number of evaluation threads.
TEST(ViscousRun, TheSeparationTermKeepsTheSuctionSideAttached) {
  TempCase withTerm;
  withTerm.CopyExample(kViscousExample);
  ASSERT_EQ(RunCase(withTerm, 4).outcome, RunOutcome::kCompleted);
  SurfaceStations stations;
  ASSERT_TRUE(ReadBoundaryLayerFile(withTerm.Folder(), &stations));
  const std::array<int, 3> attached = States(stations, kUpperSurface);
  EXPECT_EQ(attached[static_cast<size_t>(LayerState::kSeparated)], 0);
  EXPECT_GT(attached[static_cast<size_t>(LayerState::kTurbulent)], 0);
  const std::string log = withTerm.Read("stdout.out");
  EXPECT_NE(log.find("upper separation: none\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nomega = "), std::string::npos) << log;

  TempCase oneThread;
  oneThread.CopyExample(kViscousExample);
  ASSERT_EQ(RunCase(oneThread, 1).outcome, RunOutcome::kCompleted);
  for (const char* name : {"ConvHistory.prn", "Vbles.prn", kBoundaryLayerFileName}) {
    EXPECT_EQ(oneThread.Read(name), withTerm.Read(name)) << name;
  }

  TempCase withoutTerm;
  withoutTerm.CopyExample(kViscousExample);
  ViscousOptions options;
  StringConsole console;
  ASSERT_TRUE(ReadViscousOptions(withoutTerm.Folder(), &options, console));
  ASSERT_EQ(options.Term(ViscousTerm::kSeparation).flag, 1);
  options.terms[static_cast<size_t>(ViscousTerm::kSeparation)].flag = 0;
  ASSERT_TRUE(WriteViscousOptions(withoutTerm.Folder(), options, console));
  ASSERT_EQ(RunCase(withoutTerm, 4).outcome, RunOutcome::kCompleted);
  ASSERT_TRUE(ReadBoundaryLayerFile(withoutTerm.Folder(), &stations));
  const std::array<int, 3> separated = States(stations, kUpperSurface);
  EXPECT_GT(separated[static_cast<size_t>(LayerState::kSeparated)], 0);
  EXPECT_NE(withoutTerm.Read("stdout.out").find("upper separation x/c = "), std::string::npos);
}

// A design whose flow cannot be marched (an inlet flow so nearly along the
// cascade front that the surface flow runs from the trailing edge to the
// leading edge on both surfaces) has no viscous figures: the objective
// scores it as a flow that cannot be solved.
TEST(ViscousRun, AFlowThatCannotBeMarchedScoresAsAFailedFlow) {
  DesignCase design;
  ViscousOptions options;
  options.terms[static_cast<size_t>(ViscousTerm::kSeparation)].flag = 1;
  StringConsole console;
  ASSERT_TRUE(WriteViscousOptions(design.dir.Folder(), options, console));
  ASSERT_TRUE(design.Load());
  ASSERT_TRUE(design.state.viscous.has_value());
  design.state.flow.inletAngle = 89.9;
  {
    RunObjective objective(design.Context());
    EXPECT_EQ(objective.Evaluate(design.state.design), kFailedFlowError);
  }
  EXPECT_EQ(design.state.flowFailures, 1);
  EXPECT_EQ(design.state.flowCalculations, 0);
  // The flow itself is solved: without the file the design is computed.
  const std::optional<ViscousOptions> viscous = design.state.viscous;
  design.state.viscous.reset();
  {
    RunObjective objective(design.Context());
    EXPECT_LT(objective.Evaluate(design.state.design), kRejectedError);
  }
  EXPECT_EQ(design.state.flowCalculations, 1);
  design.state.viscous = viscous;

  // The same design at the case's own inlet angle marches.
  design.state.flow.inletAngle = 30.0;
  RunObjective objective(design.Context());
  EXPECT_LT(objective.Evaluate(design.state.design), kRejectedError);
  EXPECT_EQ(design.state.flowCalculations, 2);
}

// The march of an evaluation uses the thread's scratch and the design's
// record; once both have grown it allocates nothing.
TEST(ViscousEvaluation, AMarchAllocatesNothingOnceReserved) {
  DesignCase design;
  ASSERT_TRUE(design.Load());
  const RunContext context = design.Context();
  auto scratchOwner = std::make_unique<EvaluationScratch>();
  auto evaluationOwner = std::make_unique<DesignEvaluation>();
  EvaluationScratch& scratch = *scratchOwner;
  DesignEvaluation& evaluation = *evaluationOwner;
  NullConsole quiet;
  int count = 0;
  ASSERT_TRUE(EvaluateDesign(context, design.state.design, evaluation, &count, scratch, quiet));
  const BoundaryLayerOptions options = LayerOptionsOf(ViscousOptions{});
  ASSERT_TRUE(MarchDesignLayers(context, design.state.design, options, evaluation, scratch))
      << evaluation.layers.status.message;
  const double theta = evaluation.layers.surfaces[kUpperSurface].trailingEdge.theta;
  const long before = testing::allocationCount.load();
  ASSERT_TRUE(MarchDesignLayers(context, design.state.design, options, evaluation, scratch));
  if (KORVANE_COUNTS_ALLOCATIONS) {
    EXPECT_EQ(testing::allocationCount.load() - before, 0);
  }
  EXPECT_EQ(evaluation.layers.surfaces[kUpperSurface].trailingEdge.theta, theta);
}

}  // namespace
}  // namespace korvane
