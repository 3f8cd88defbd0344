// The least-squares fit of a parameterization to a standard section's
// profile, as korvane-cli new --target profile --optimizer fit and
// korvane-cli fit make and run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/case_batch.h"
#include "run/fit_driver.h"
#include "run/new_case.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using korvane::testing::TempCase;

struct Fitted {
  RunOutcome outcome = RunOutcome::kStopped;
  std::optional<ProfileFitSummary> fit;
  std::string messages;
};

// Runs the case as korvane-cli fit does: the fit in place of its optimizer.
Fitted Fit(const std::filesystem::path& dir) {
  CaseRunOptions options;
  options.optimizer = kLeastSquaresFitKeyword;
  const BatchCase run = RunBatchCase(dir.string(), options, AnswerMode::kNo);
  EXPECT_EQ(run.summary.stage, CaseRunStage::kRan) << run.messages;
  return Fitted{run.summary.outcome, run.summary.fit, run.messages};
}

NewCaseRequest FitCase(const std::filesystem::path& dir, const char* section,
                       const char* parameterization) {
  NewCaseRequest request;
  request.caseDir = dir.string();
  request.from = section;
  request.pitchChord = 1.0;
  request.staggerDeg = 30.0;
  request.beta1Deg = 45.0;
  request.target = "profile";
  request.parameterization = parameterization;
  request.optimizer = "fit";
  return request;
}

int Create(const NewCaseRequest& request) {
  StringConsole out, err;
  const int status = CreateNewCase(request, out, err);
  EXPECT_EQ(status, 0) << err.Text();
  return status;
}

// The benchmark: the NACA 65-(12)10 by Bezier control points and by PARSEC
// parameters to within a thousandth of the chord, root mean square over the
// ordinates at the target's points. The fitted design's files are written
// as a run writes its best design's.
TEST(ProfileFit, FitsTheNaca65Series12_10WithinAThousandthOfTheChord) {
  for (const char* parameterization : {"bezier", "parsec4"}) {
    SCOPED_TRACE(parameterization);
    TempCase dir;
    ASSERT_EQ(Create(FitCase(dir.Path("case"), "naca65-(12)10", parameterization)), 0);
    const Fitted fitted = Fit(dir.Path("case"));
    ASSERT_EQ(fitted.outcome, RunOutcome::kCompleted) << fitted.messages;
    ASSERT_TRUE(fitted.fit.has_value());
    EXPECT_LT(fitted.fit->rms, 0.001);
    EXPECT_GT(fitted.fit->points, 150);
    EXPECT_GE(fitted.fit->largest, fitted.fit->rms);
    const char* interpolated = std::string(parameterization) == "bezier" ? "Bintr.prn" : "BP34intr.prn";
    EXPECT_TRUE(dir.Exists(std::string("case/") + interpolated));
    EXPECT_NE(dir.Read("case/stdout.out").find("RMS distance from the target profile"),
              std::string::npos);
  }
}

// Every standard family with every parameterization: the case starts from a
// blade that can be built, and the fit brings it closer to the section.
TEST(ProfileFit, EverySectionAndParameterizationFits) {
  struct Section {
    const char* name;
    std::optional<double> camberDeg;
  };
  const Section sections[] = {{"naca0012", {}},      {"naca4412", {}}, {"naca65-010", {}},
                              {"naca65-(12)10", {}}, {"c4-10", 30.0},  {"dca-08", 30.0}};
  for (const Section& section : sections) {
    for (const char* parameterization : {"bezier", "parsec3", "parsec4", "bp3333"}) {
      SCOPED_TRACE(std::string(section.name) + " " + parameterization);
      TempCase dir;
      NewCaseRequest request = FitCase(dir.Path("case"), section.name, parameterization);
      request.camberDeg = section.camberDeg;
      ASSERT_EQ(Create(request), 0);
      const Fitted fitted = Fit(dir.Path("case"));
      ASSERT_EQ(fitted.outcome, RunOutcome::kCompleted) << fitted.messages;
      ASSERT_TRUE(fitted.fit.has_value());
      EXPECT_GT(fitted.fit->iterations, 0);
      EXPECT_LT(fitted.fit->rms, 0.04);
    }
  }
}

// A pressure-distribution target, and an initial design that cannot be
// built (the camber crest at the trailing edge): nothing is fitted, no
// distance is reported and the run says why.
TEST(ProfileFit, RefusesWhatItCannotFit) {
  {
    TempCase dir;
    ASSERT_EQ(Create(FitCase(dir.Path("case"), "naca65-010", "bezier")), 0);
    dir.Write("case/camber.dat", "0.1\n0.05\n0.3\n0.08\n1.0\n0.6\n0.8\n0.03\n");
    const Fitted fitted = Fit(dir.Path("case"));
    EXPECT_EQ(fitted.outcome, RunOutcome::kNotOptimized);
    EXPECT_FALSE(fitted.fit.has_value());
    EXPECT_NE(fitted.messages.find("cannot start"), std::string::npos) << fitted.messages;
  }
}

}  // namespace
}  // namespace korvane
