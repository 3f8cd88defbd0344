#include "run/de_driver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "tests/support/design_case.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::DesignCase;
using testing::ScriptedServices;
using testing::TempCase;

std::string DeData(int strategy, int genmax, int D, int NP, int seed = 3) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%d\n%d\n1\n%d\n%d\n1.000000\n0.000000\n0.800000\n0.900000\n%d\n0.000000\n"
                "0 0.000000 0.000000 0.000000\n",
                strategy, genmax, D, NP, seed);
  return text;
}

// The bundled Bezier example with a pressure-distribution target, run
// through the run driver.
class ExampleRun {
 public:
  // The answers are given in the order the run will ask its questions; without them a test has no
  // scripted replies of its own.
  explicit ExampleRun(std::vector<MessageAnswer> answers = {}) : services(std::move(answers)) {
    dir.CopyExample("pd-bezier-de");
  }

  // Each call builds a new context over the same members, so a second Run starts with the settings
  // and state the first one left. LoweredMinimumCarriesOverToTheNextRun relies on this.
  RunOutcome Run(int threads = 1) {
    const RunContext context{dir.Folder(), state,   monitor, services, settings,
                             generators,   console, nullptr, threads};
    return RunOptimization(context);
  }

  // The lines of the convergence log before its final report.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(dir.Read(kDeOutputFile));
    std::string line;
    while (std::getline(in, line) && !line.empty()) lines.push_back(line);
    return lines;
  }

  TempCase dir;
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole console;
};

TEST(DeDataFiles, ReadsTheTwelveLinesAndTheThreeHybridLines) {
  TempCase dir;
  dir.Write("InterDE.r",
            "6\n120\n5\n17\n170\n1.000000\n-1.000000\n0.850000\n0.300000\n77\n0.250000\n"
            "1 0.100000 0.200000 0.300000\n");
  // The 24 packs two choices into one number: the checks below expect 2 from SimplexChoice and 4
  // from ReplacementChoice.
  dir.Write("InterHDE.r", "24\n5\n30\n");
  DeSettings s;
  ASSERT_TRUE(ReadDeDataFile(dir.Folder(), "InterDE.r", &s));
  ASSERT_TRUE(ReadDsDataFile(dir.Folder(), "InterHDE.r", &s));
  EXPECT_EQ(s.strategy, 6);
  EXPECT_EQ(s.genmax, 120);
  EXPECT_EQ(s.refresh, 5);
  EXPECT_EQ(s.D, 17);
  EXPECT_EQ(s.NP, 170);
  EXPECT_EQ(s.inibound_h, 1.0);
  EXPECT_EQ(s.inibound_l, -1.0);
  // Read as doubles: exactly the decimal values the file holds.
  EXPECT_EQ(s.F, 0.85);
  EXPECT_EQ(s.CR, 0.3);
  EXPECT_EQ(s.seed, 77);
  EXPECT_EQ(s.BR, 0.25);
  EXPECT_EQ(s.iade, 1);
  EXPECT_EQ(s.PBA, 0.1);
  EXPECT_EQ(s.PEA, 0.2);
  EXPECT_EQ(s.PGA, 0.3);
  EXPECT_EQ(s.hybridization, 24);
  EXPECT_EQ(s.SimplexChoice(), 2);
  EXPECT_EQ(s.ReplacementChoice(), 4);
  EXPECT_EQ(s.frequency, 5);
  EXPECT_EQ(s.simplexIterations, 30);

  DeSettings missing;
  EXPECT_FALSE(ReadDeDataFile(dir.Folder(), "nothing.r", &missing));
  EXPECT_FALSE(ReadDsDataFile(dir.Folder(), "nothing.r", &missing));
  // A short file leaves the missing items as they were (here: refused).
  dir.Write("Short.r", "7\n60\n");
  // Short.r ends after genmax, so D keeps its default of 0 and CheckDeSettings refuses the
  // settings on that item. The read itself still returns true.
  DeSettings shortFile;
  ASSERT_TRUE(ReadDeDataFile(dir.Folder(), "Short.r", &shortFile));
  EXPECT_EQ(shortFile.genmax, 60);
  EXPECT_EQ(CheckDeSettings(shortFile), "DE Error! D=0, should be > 0\n");
}

// The writer's layout, and what the reader makes of it in either precision.
TEST(DeDataFiles, WriteTheTwelveAndTheThreeLinesInTheirLayout) {
  TempCase dir;
  StringConsole console;
  DeSettings s;
  s.strategy = 3;
  s.genmax = 250;
  s.refresh = 10;
  s.D = 17;
  s.NP = 170;
  s.inibound_h = 16777217.5;  // no float holds it
  s.inibound_l = -0.5;
  s.F = 0.1234565;  // rounds to 0.123457 through a float, to 0.123456 as a double
  s.CR = 1.0;
  s.seed = 42;
  s.BR = 0.25;
  s.iade = 1;
  s.PBA = 0.2;
  s.PEA = 0.1;
  s.PGA = 0.5;
  s.hybridization = 35;
  s.frequency = 5;
  s.simplexIterations = 25;
  ASSERT_EQ(WriteDeDataFile(dir.Folder(), "InterDE.r", s, console), 1);
  ASSERT_EQ(WriteDsDataFile(dir.Folder(), "InterHDE.r", s, console), 1);
  EXPECT_EQ(dir.Read("InterDE.r"),
            "3\n250\n10\n17\n170\n16777217.500000\n-0.500000\n0.123456\n1.000000\n42\n"
            "0.250000\n1 0.200000 0.100000 0.500000\n");
  EXPECT_EQ(dir.Read("InterHDE.r"), "35\n5\n25\n");
  EXPECT_EQ(console.Text(), "");

  // The same values with all their decimals. The writer's own file would not do for F, because it
  // already holds 0.123456 and the two precisions could no longer be told apart there.
  dir.Write("InterDE.r", "3\n250\n10\n17\n170\n16777217.5\n-0.5\n0.1234565\n1\n42\n0.25\n"
                         "1 0.2 0.1 0.5\n");
  // Above 2^24 = 16777216 neighbouring floats are 2 apart, so 16777217.5 becomes 16777218 in
  // single precision while a double keeps it.
  const struct {
    DeDataPrecision precision;
    const char* text;
  } precisions[] = {
      {DeDataPrecision::kDouble,
       "3\n250\n10\n17\n170\n16777217.500000\n-0.500000\n0.123456\n1.000000\n42\n"
       "0.250000\n1 0.200000 0.100000 0.500000\n"},
      {DeDataPrecision::kSingle,
       "3\n250\n10\n17\n170\n16777218.000000\n-0.500000\n0.123457\n1.000000\n42\n"
       "0.250000\n1 0.200000 0.100000 0.500000\n"},
  };
  for (const auto& p : precisions) {
    DeSettings read;
    bool complete = false;
    ASSERT_TRUE(ReadDeDataFile(dir.Folder(), "InterDE.r", &read, p.precision, &complete));
    EXPECT_TRUE(complete);
    ASSERT_EQ(WriteDeDataFile(dir.Folder(), "Again.r", read, console), 1);
    EXPECT_EQ(dir.Read("Again.r"), p.text);
  }

  // A file that cannot be replaced is reported, and an earlier one stays.
  std::filesystem::create_directory(dir.Path("Taken.r"));
  // A directory already has the name Taken.r, so opening it for writing fails and both writers
  // return 0 instead of 1.
  EXPECT_EQ(WriteDeDataFile(dir.Folder(), "Taken.r", s, console), 0);
  EXPECT_EQ(WriteDsDataFile(dir.Folder(), "Taken.r", s, console), 0);
  EXPECT_EQ(console.Text(), "\nError opening Taken.r\nError opening Taken.r");
}

// Reading stops at the first item that does not convert; the flag says
// whether all twelve lines were there.
TEST(DeDataFiles, ReadingStopsAtTheFirstItemThatDoesNotConvert) {
  const struct {
    const char* what;
    const char* text;
    bool complete;
    int seed;      // as read, 99 when not reached
    double PGA;    // as read, 9.0 when not reached
  } cases[] = {
      {"whole", "1\n2\n3\n4\n5\n1\n0\n0.5\n0.5\n7\n0\n1 0.1 0.2 0.3\n", true, 7, 0.3},
      {"without a final line end", "1\n2\n3\n4\n5\n1\n0\n0.5\n0.5\n7\n0\n1 0.1 0.2 0.3", true,
       7, 0.3},
      {"last fraction missing", "1\n2\n3\n4\n5\n1\n0\n0.5\n0.5\n7\n0\n1 0.1 0.2\n", false, 7,
       9.0},
      {"a word in line 3", "1\n2\nten\n4\n5\n1\n0\n0.5\n0.5\n7\n0\n1 0.1 0.2 0.3\n", false, 99,
       9.0},
      {"empty", "", false, 99, 9.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempCase dir;
    dir.Write("InterDE.r", c.text);
    for (const DeDataPrecision precision : {DeDataPrecision::kDouble, DeDataPrecision::kSingle}) {
      DeSettings s;
      s.seed = 99;
      s.PGA = 9.0;
      // Starts as the opposite of the expected value, so the check fails if the reader leaves the
      // flag alone.
      bool complete = !c.complete;
      // Even the empty file returns true: a file that opens but holds too little is reported
      // through the flag, not the result.
      ASSERT_TRUE(ReadDeDataFile(dir.Folder(), "InterDE.r", &s, precision, &complete));
      EXPECT_EQ(complete, c.complete);
      EXPECT_EQ(s.seed, c.seed);
      // Read in single precision, 0.3 is not the double 0.3, hence the float tolerance.
      EXPECT_FLOAT_EQ(s.PGA, c.PGA);
    }
  }
}

TEST(DeBounds, BezierSpacingAndParameterBounds) {
  // Bezier with a pressure target: shape variables over [x - 0.02, x + 0.05],
  // the spacing variables over [0, 1] and [0.1, 2].
  RunState bezier;
  bezier.geometryKind = GeometryKind::kBezier;
  bezier.targetKind = TargetKind::kPressureDistribution;
  DesignVector x;
  x.n = 4;
  // Design vectors count from 1 to n, and the spacing pair takes the last two places.
  x[1] = 0.1, x[2] = -0.3, x[3] = 0.5, x[4] = 0.8;
  DesignVector upper, lower;
  // x[1] = 0.1 gives [0.08, 0.15] and x[2] = -0.3 gives [-0.32, -0.25]. Entries 3 and 4 get fixed
  // ranges, so their values 0.5 and 0.8 play no part.
  BuildDeBounds(bezier, x, &upper, &lower);
  ASSERT_EQ(upper.n, 4);
  ASSERT_EQ(lower.n, 4);
  EXPECT_DOUBLE_EQ(upper[1], 0.15);
  EXPECT_DOUBLE_EQ(lower[1], 0.08);
  EXPECT_DOUBLE_EQ(upper[2], -0.25);
  EXPECT_DOUBLE_EQ(lower[2], -0.32);
  EXPECT_EQ(lower[3], 0.0);
  EXPECT_EQ(upper[3], 1.0);
  EXPECT_EQ(lower[4], 0.1);
  EXPECT_EQ(upper[4], 2.0);

  // A profile target has no spacing variables.
  bezier.targetKind = TargetKind::kProfile;
  BuildDeBounds(bezier, x, &upper, &lower);
  EXPECT_DOUBLE_EQ(upper[4], 0.85);
  EXPECT_DOUBLE_EQ(lower[4], 0.78);

  // PARSEC: the bounds of the flagged parameters, then the spacing bounds.
  DesignCase parsec;
  // Three of the flags are 1, so the design has three shape parameters plus the two spacing
  // variables: n = 5.
  parsec.UseParameters("PARSEC", 4, "101000000000001");
  ASSERT_TRUE(parsec.Load());
  const DesignVector& design = parsec.state.design;
  ASSERT_EQ(design.n, 5);
  BuildDeBounds(parsec.state, design, &upper, &lower);
  ASSERT_EQ(upper.n, 5);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(upper[i], design[i] + 1.0) << i;
    EXPECT_DOUBLE_EQ(lower[i], design[i] - 1.0) << i;
  }
  EXPECT_EQ(lower[4], 0.0);
  EXPECT_EQ(upper[4], 1.0);
  EXPECT_EQ(lower[5], 0.1);
  EXPECT_EQ(upper[5], 2.0);
}

TEST(DeDriver, RunReportsAndEvaluatesTheBestDesignOnceMore) {
  ExampleRun run;
  // Line 4 disagrees with the design; the run corrects it first.
  run.dir.Write("InterDE.r", DeData(7, 2, 5, 10));
  // Left set by an earlier run: the driver clears it before optimizing.
  run.state.finalOutput = 1;
  // InterDE.r asks for two generations of ten members with D = 5, while the design has 17
  // variables. The checks on best[16] and deSettings.D below show the corrected value.
  ASSERT_EQ(run.Run(), RunOutcome::kCompleted);

  const std::vector<std::string> lines = run.LogLines();
  // With refresh 1 there is one line per generation. The leading number counts evaluations: 10 for
  // the starting population and 10 for each generation, so 20 and then 30.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("20   ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("30   ", 0), 0u);
  const std::string log = run.dir.Read(kDeOutputFile);
  // Entries are numbered from 0, so best[16] present and best[17] absent means seventeen
  // variables.
  EXPECT_NE(log.find("\n best[16]="), std::string::npos);
  EXPECT_EQ(log.find("\n best[17]="), std::string::npos);

  // Skips the five characters of the count and its blanks, then reads the minimum; printed again
  // with %g it has to give the number in the report.
  const double cmin = std::stod(lines[1].substr(5));
  char l2[64];
  std::snprintf(l2, sizeof l2, "\n\nL2 error norm: %g\n", cmin);
  char counts[256];
  // The closing evaluation adds one flow calculation after the report has been written, so the
  // report shows one fewer than the state holds now.
  std::snprintf(counts, sizeof counts,
                "Total number of function calls: 30\nNumber of flow calculations:    %d\n"
                "Number of constraint failures:  %d\n",
                run.state.flowCalculations - 1, run.state.failures);
  const std::string out = run.dir.Read("stdout.out");
  const size_t header = out.find("\nOptimizing using Differential Evolution.\n\n");
  ASSERT_NE(header, std::string::npos);
  const size_t report = out.find(std::string(l2) + counts);
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_LT(header, report);
  // Leaving out the closing evaluation, each of the 30 function calls ended as either a flow
  // calculation or a constraint failure.
  EXPECT_EQ(run.state.flowCalculations - 1 + run.state.failures, 30);

  // Only the closing evaluation wrote the single-design files.
  EXPECT_EQ(out.find("interpolated pressure distribution"),
            out.rfind("interpolated pressure distribution"));
  EXPECT_GT(out.find("interpolated pressure distribution"), report);
  EXPECT_TRUE(run.dir.Exists("PresDist.prn"));
  EXPECT_EQ(run.state.finalOutput, 1);
  EXPECT_TRUE(run.monitor.Snapshot().optimizationComplete);
  EXPECT_EQ(run.monitor.Snapshot().deSettings.D, 17);
}

TEST(DeDriver, MissingDsFileOnlyTurnsHybridizationOff) {
  ExampleRun run;
  run.dir.Write("InterDE.r", DeData(7, 1, 17, 6));
  // InterHDE.r stays in the folder with hybridization 14; removing DSin.r alone brings the
  // strategy in the log down to 0.
  run.dir.Write("InterHDE.r", "14\n1\n5\n");
  run.dir.Remove("DSin.r");
  ASSERT_EQ(run.Run(), RunOutcome::kCompleted);
  EXPECT_NE(run.dir.Read("stdout.out").find("\nCannot open DS input file\n"), std::string::npos);
  EXPECT_NE(run.dir.Read(kDeOutputFile).find("DS Strategy 0"), std::string::npos);
}

TEST(DeDriver, RefusedParametersSkipTheReport) {
  ExampleRun run;
  // A genmax of 0 fails the settings check. The run then ends before the log is created and before
  // a design is evaluated, as the missing file and the zero counter show.
  run.dir.Write("InterDE.r", DeData(7, 0, 17, 10));
  EXPECT_EQ(run.Run(), RunOutcome::kNotOptimized);
  ASSERT_EQ(run.services.Messages().size(), 1u);
  EXPECT_EQ(run.services.Messages()[0], "DE Error! genmax=0, should be > 0\n");
  const std::string out = run.dir.Read("stdout.out");
  EXPECT_NE(out.find("\nDifferential Evolution did not run: DE Error! genmax=0, should be > 0\n"),
            std::string::npos);
  EXPECT_EQ(out.find("L2 error norm"), std::string::npos);
  EXPECT_FALSE(run.dir.Exists(kDeOutputFile));
  EXPECT_FALSE(run.dir.Exists("PresDist.prn"));
  EXPECT_EQ(run.state.flowCalculations, 0);
  EXPECT_EQ(run.state.finalOutput, 0);
}

TEST(DeDriver, UnreadableEngineFilesEndTheRunWithoutExiting) {
  struct Case {
    const char* line;
    // Applied after the design has loaded, so that loading succeeds and the failure falls to the
    // driver.
    std::function<void(TempCase&)> spoil;
  };
  // First DEin.r names a data file that does not exist, then a directory takes the place of the
  // convergence log.
  const Case cases[] = {
      {"\nCannot open DE input file\n", [](TempCase& dir) { dir.Write("DEin.r", "Gone.r\n0"); }},
      {"\nCannot open output file\n",
       [](TempCase& dir) { std::filesystem::create_directory(dir.Path(kDeOutputFile)); }},
  };
  for (const Case& c : cases) {
    DesignCase design;
    ASSERT_TRUE(design.Load());
    c.spoil(design.dir);
    const RunContext context = design.Context();
    EXPECT_FALSE(OptimizeDifferentialEvolution(context, design.state.design, 0.001));
    const std::string out = design.console.Text();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(out.find("L2 error norm"), std::string::npos);
    EXPECT_EQ(design.state.flowCalculations, 0);
  }
}

TEST(DeDriver, LoweredMinimumCarriesOverToTheNextRun) {
  // Each run asks the generation-limit question (No), then the minimum
  // question: Yes in the first run, No in the second.
  ExampleRun run({MessageAnswer::kNo, MessageAnswer::kYes, MessageAnswer::kNo, MessageAnswer::kNo});
  // The Yes in the first run lowers 100 to 10. The second run's question therefore shows 10, and
  // its No leaves 10 in the settings.
  run.settings.minimumValue = 100.0;
  run.dir.Write("InterDE.r", DeData(7, 1, 17, 4));
  run.Run();
  run.Run();
  std::vector<std::string> minimum;
  for (const std::string& q : run.services.Questions()) {
    if (q.rfind("Error = ", 0) == 0) minimum.push_back(q.substr(q.find("minimum = ")));
  }
  ASSERT_EQ(minimum.size(), 2u);
  EXPECT_EQ(minimum[0].rfind("minimum = 100.000000", 0), 0u);
  EXPECT_EQ(minimum[1].rfind("minimum = 10.000000", 0), 0u);
  EXPECT_DOUBLE_EQ(run.settings.minimumValue, 10.0);
}

// Every file a run leaves in its folder, by name.
std::map<std::string, std::string> FolderFiles(const TempCase& dir) {
  // Keyed by name, because directory iteration has no fixed order and two folders have to be
  // compared entry by entry.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = dir.Read(name);
  }
  return files;
}

// The evaluations may run on any number of threads; the run stays the one
// of evaluating one design after another, file for file, for every variant
// of the engine. The cases have rejected designs, whose random errors
// re-seed the shared generator, so the order of evaluation matters.
TEST(DeDriver, OutputFilesDoNotDependOnTheThreadCount) {
  struct Case {
    const char* example;
    const char* deData;  // replaces "InterDE.r" when not null
    // The first count gives the reference files for the others, so 1 comes first.
    std::vector<int> threads;
  };
  // hardware_concurrency may return 0 when the count is unknown; max turns that into 1.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Has to outlive the cases, which hold the pointer from c_str.
  const std::string plain = DeData(7, 6, 17, 30, 11);
  const Case cases[] = {
      {"pd-bezier-de", plain.c_str(), {1, 2, 4, all}},
      {"pd-bezier-hde", nullptr, {1, 4}},
      {"pd-bezier-vbde", nullptr, {1, 4}},
      {"pd-bezier-iade", nullptr, {1, 4}},
      {"pd-parsec4-immune", nullptr, {1, 4}},
      {"profile-naca-de", nullptr, {1, 4}},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> first;
    for (const int threads : c.threads) {
      // A new run for each count, so counters and generators start afresh. Its constructor has
      // already copied pd-bezier-de, and the case's own example is copied on top of that.
      ExampleRun run;
      run.dir.CopyExample(c.example);
      if (c.deData != nullptr) run.dir.Write("InterDE.r", c.deData);
      ASSERT_EQ(run.Run(threads), RunOutcome::kCompleted) << c.example;
      // Guards the premise: without a rejected design the shared generator would not be re-seeded,
      // and equal files would prove little about the order of evaluation.
      EXPECT_GT(run.state.failures, 0) << c.example;
      const std::map<std::string, std::string> files = FolderFiles(run.dir);
      EXPECT_FALSE(files.at(kDeOutputFile).empty());
      EXPECT_FALSE(files.at("ConvHistory.prn").empty());
      if (first.empty()) {
        first = files;
        continue;
      }
      // Equal counts together with the lookup by name below mean that neither folder has a file
      // the other lacks.
      ASSERT_EQ(files.size(), first.size()) << c.example << " on " << threads;
      for (const auto& [name, content] : first) {
        EXPECT_EQ(files.at(name), content) << c.example << " " << name << " on " << threads;
      }
    }
  }
}

// The spacing settings of a case: which spacing variables the design
// carries, where the first population spreads them, and the spacing each
// design stands for. Bezier with a pressure target, the case at stagger
// 30 degrees and pitch/chord 0.9 (outside the classic range).
TEST(DeBounds, SpacingModesFreeFixOrCentreTheSpacingVariables) {
  struct Case {
    SpacingMode mode;
    int spacingEntries;
    std::vector<double> upper;  // of the spacing entries
    std::vector<double> lower;
  };
  const double s = (30.0 + 15.0) / 30.0;  // the scaled stagger of the case
  const Case cases[] = {
      {SpacingMode::kClassic, 2, {1.0, 2.0}, {0.0, 0.1}},
      {SpacingMode::kFree, 2, {s + 10.0 / 30.0, 0.9 * 1.3}, {s - 10.0 / 30.0, 0.9 * 0.7}},
      {SpacingMode::kPitchFixed, 1, {s + 10.0 / 30.0}, {s - 10.0 / 30.0}},
      {SpacingMode::kFixed, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    DesignCase bezier;
    bezier.dir.Write("InterInF.r", "0.900000\n30.000000\n0.000000\n");
    bezier.settings.design.spacing = c.mode;
    bezier.settings.design.bezierRange = 0.04;
    ASSERT_TRUE(bezier.Load());
    const DesignVector& design = bezier.state.design;
    ASSERT_EQ(design.n, 15 + c.spacingEntries);
    DesignVector upper, lower;
    BuildDeBounds(bezier.state, design, &upper, &lower, bezier.settings.design.bezierRange);
    ASSERT_EQ(upper.n, design.n);
    EXPECT_DOUBLE_EQ(upper[1], design[1] + 0.04);
    EXPECT_DOUBLE_EQ(lower[1], design[1] - 0.04);
    for (int k = 0; k < c.spacingEntries; ++k) {
      EXPECT_NEAR(upper[16 + k], c.upper[static_cast<size_t>(k)], 1e-12) << k;
      EXPECT_NEAR(lower[16 + k], c.lower[static_cast<size_t>(k)], 1e-12) << k;
    }
    // The initial design stands for the case's spacing in every mode, and a
    // moved design moves only its free variables.
    CascadeSpacing spacing = SpacingOfDesign(design, bezier.state.spacingLayout, bezier.state.spacing);
    EXPECT_NEAR(spacing.stagger, 30.0, 1e-9);
    EXPECT_NEAR(spacing.pitchChord, 0.9, 1e-9);
    DesignVector moved = design;
    for (int k = 16; k <= moved.n; ++k) moved[k] += 0.1;
    spacing = SpacingOfDesign(moved, bezier.state.spacingLayout, bezier.state.spacing);
    EXPECT_NEAR(spacing.stagger, c.spacingEntries >= 1 ? 33.0 : 30.0, 1e-9);
    EXPECT_NEAR(spacing.pitchChord, c.spacingEntries == 2 ? 1.0 : 0.9, 1e-9);
  }
}

}  // namespace
}  // namespace korvane
