// korvane-cli new, through its handler: every standard section with every
// parameterization gives a case that runs, and bad input writes nothing.
//
// The command-line program is not a library, so its handler is compiled
// into this test, with the internals of the case writer it calls.
#include "cli/new_command.cpp"
#include "run/new_case.cpp"

#include <gtest/gtest.h>

#include <string>

#include "run/case_batch.h"
#include "tests/support/temp_case.h"

namespace korvane::cli {
namespace {

using korvane::testing::TempCase;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunNew(const NewCommandOptions& options) {
  StringConsole out, err;
  Outcome outcome;
  outcome.status = RunNewCommand(options, out, err);
  outcome.out = out.Text();
  outcome.err = err.Text();
  return outcome;
}

// A tiny case: Differential Evolution with 10 members for 3 generations.
NewCommandOptions Tiny(const std::filesystem::path& dir, const char* name) {
  NewCommandOptions options;
  options.caseDir = dir.string();
  options.from = name;
  options.pitchChord = 1.0;
  options.staggerDeg = 30.0;
  options.beta1Deg = 45.0;
  options.generations = 3;
  options.population = 10;
  return options;
}

// Runs the case as korvane-cli run does.
RunOutcome RunCase(const std::filesystem::path& dir) {
  CaseRunOptions options;
  options.threads = 2;
  const BatchCase run = RunBatchCase(dir.string(), options, AnswerMode::kNo);
  EXPECT_EQ(run.summary.stage, CaseRunStage::kRan) << run.messages;
  return run.summary.outcome;
}

struct SectionCase {
  const char* name;
  std::optional<double> camberDeg;
};
constexpr const char* kParameterizationWords[] = {"bezier", "parsec3", "parsec4", "bp3333"};

TEST(NewCommandTest, EverySectionAndParameterizationRuns) {
  const SectionCase sections[] = {{"naca0012", {}},      {"naca4412", {}}, {"naca65-010", {}},
                                  {"naca65-(12)10", {}}, {"c4-10", 30.0},  {"dca-08", 20.0}};
  for (const SectionCase& section : sections) {
    for (const char* parameterization : kParameterizationWords) {
      for (const char* target : {"pd", "profile"}) {
        SCOPED_TRACE(std::string(section.name) + " " + parameterization + " " + target);
        TempCase dir;
        NewCommandOptions options = Tiny(dir.Path("case"), section.name);
        options.camberDeg = section.camberDeg;
        options.parameterization = parameterization;
        options.target = target;
        const Outcome made = RunNew(options);
        ASSERT_EQ(made.status, 0) << made.err;
        // The profile target is written in the two-column layout, which
        // needs the NACA layout off; a pressure case keeps the NACA layout
        // and carries its design settings.
        SessionSettings settings;
        bool found = false;
        NullConsole quiet;
        ASSERT_TRUE(ReadCaseSettings(CaseFolder(dir.Path("case")), &settings, &found, quiet));
        EXPECT_TRUE(found);
        const bool pressure = std::string(target) == "pd";
        EXPECT_EQ(settings.nacaTarget, pressure);
        EXPECT_EQ(settings.design.spacing, pressure ? SpacingMode::kFree : SpacingMode::kClassic);
        EXPECT_EQ(settings.design.polish, pressure);
        EXPECT_EQ(RunCase(dir.Path("case")), RunOutcome::kCompleted);
      }
    }
  }
}

TEST(NewCommandTest, EveryOptimizerChoiceRuns) {
  for (const char* optimizer : {"hde", "vbde", "iade", "simplex", "powell", "annealing"}) {
    SCOPED_TRACE(optimizer);
    TempCase dir;
    NewCommandOptions options = Tiny(dir.Path("case"), "naca65-010");
    options.optimizer = optimizer;
    ASSERT_EQ(RunNew(options).status, 0);
    // A loose tolerance and a short schedule keep the classic optimizers' runs short.
    NullConsole quiet;
    std::string word;
    int n = 0;
    ASSERT_TRUE(ReadNameAndFlag(CaseFolder(dir.Path("case")), "Optimizr.r", &word, &n, quiet));
    dir.Write("case/Optimizr.r", word + "\n10");
    if (dir.Exists("case/SAdata.r")) dir.Write("case/SAdata.r", "20 0.5 1.0\n");
    EXPECT_EQ(RunCase(dir.Path("case")), RunOutcome::kCompleted);
  }
}

TEST(NewCommandTest, PressureTargetIsTheSolversFlowOfTheSection) {
  TempCase dir;
  const NewCommandOptions options = Tiny(dir.Path("case"), "naca65-(12)10");
  ASSERT_EQ(RunNew(options).status, 0);
  Section section;
  bool used = false;
  ASSERT_TRUE(BuildSectionGeometry(options.from, std::nullopt, &section, &used));
  ASSERT_TRUE(SolveSectionFlow(options, &section));
  NullConsole quiet;
  double w1 = 0, beta1 = 0, beta2 = 0;
  ASSERT_TRUE(ReadThreeValues(CaseFolder(dir.Path("case")), "InterDes.r", &w1, &beta1, &beta2, quiet));
  EXPECT_NEAR(beta2, section.flow.beta2, 1e-6);
  // A cambered cascade turns the flow towards the axial direction.
  EXPECT_LT(beta2, 45.0);
  std::array<double, kMaxTargetPoints + 1> x{}, y{};
  int count = 0;
  ASSERT_TRUE(ReadXYColumns(CaseFolder(dir.Path("case")), "target.dat", x.data(), y.data(), &count, quiet));
  EXPECT_EQ(count, section.flow.pd.count);
}

TEST(NewCommandTest, BadInputWritesNothing) {
  struct Bad {
    const char* what;
    void (*change)(NewCommandOptions&);
  };
  const Bad cases[] = {
      {"unknown name", [](NewCommandOptions& o) { o.from = "naca9"; }},
      {"camber on a NACA section", [](NewCommandOptions& o) { o.camberDeg = 10.0; }},
      {"thickness out of range", [](NewCommandOptions& o) { o.from = "naca0050"; }},
      {"target", [](NewCommandOptions& o) { o.target = "lift"; }},
      {"parameterization", [](NewCommandOptions& o) { o.parameterization = "spline"; }},
      {"optimizer", [](NewCommandOptions& o) { o.optimizer = "genetic"; }},
      {"fit of a pressure target", [](NewCommandOptions& o) { o.optimizer = "fit"; }},
      {"pitch/chord", [](NewCommandOptions& o) { o.pitchChord = 0.0; }},
      {"inlet velocity", [](NewCommandOptions& o) { o.W1 = -1.0; }},
      {"stagger", [](NewCommandOptions& o) { o.staggerDeg = 120.0; }},
      {"inlet angle", [](NewCommandOptions& o) { o.beta1Deg = 90.0; }},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    TempCase dir;
    NewCommandOptions options = Tiny(dir.Path("case"), "naca0012");
    bad.change(options);
    const Outcome outcome = RunNew(options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("korvane-cli new: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("case")));
  }
}

TEST(NewCommandTest, NeverWritesIntoAFolderThatHoldsFiles) {
  TempCase dir;
  dir.Write("keep.txt", "mine");
  const Outcome outcome = RunNew(Tiny(dir.Dir(), "naca0012"));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("is not empty"), std::string::npos);
  EXPECT_EQ(dir.Read("keep.txt"), "mine");
  EXPECT_FALSE(dir.Exists("TargType.r"));
  // An empty folder is taken.
  std::filesystem::create_directory(dir.Path("empty"));
  EXPECT_EQ(RunNew(Tiny(dir.Path("empty"), "naca0012")).status, 0);
}

}  // namespace
}  // namespace korvane::cli
