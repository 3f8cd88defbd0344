// korvane-cli analyze and blade --flow with --re, as a user runs them: the
// figures of a march against a measured drag, the values refused with exit
// status 2, flows that cannot be marched, and the designed blade of the
// viscous example.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bl/boundary_layer.h"
#include "tests/support/sections.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

const std::string kCli = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli";

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs korvane-cli in the folder with standard input closed.
Result RunCli(const TempCase& folder, const std::string& arguments) {
  const std::string out = folder.Path("cli.out").string();
  const std::string err = folder.Path("cli.err").string();
  const std::string command = "cd '" + folder.Dir().string() + "' && " + kCli + " " + arguments +
                              " </dev/null >'" + out + "' 2>'" + err + "'";
  Result result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = folder.Read("cli.out");
  result.err = folder.Read("cli.err");
  return result;
}

// The number after "name = " in the text; NaN when the line is not there.
double Figure(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + " = ");
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + at + name.size() + 3);
}

std::string ContourText(const testing::Section& section) {
  std::string text;
  char line[64];
  for (int j = 1; j <= section.Count(); ++j) {
    std::snprintf(line, sizeof line, "%.9f %.9f\n", section.x[j], section.y[j]);
    text += line;
  }
  return text;
}

// Abbott & von Doenhoff (1959), Theory of Wing Sections, Appendix IV: the
// smooth NACA 0012 at R = 3.0e6 and zero lift has c_d = 0.0058 in the
// Langley low-turbulence tunnel, the quiet stream of the e^9 envelope. The
// isolated section prints CD (no cascade loss); the symmetric flow gives
// both surfaces the same layers; forcing transition on one surface moves
// only its transition and raises the drag.
TEST(LayerCommand, AnalyzeGivesTheMeasuredDragOfAnIsolatedNaca0012) {
  TempCase folder;
  folder.Write("naca0012.dat", ContourText(testing::NacaSection(101, 0.0, 0.0, 0.12)));
  const std::string analyze =
      "analyze naca0012.dat --pitch-chord 50 --stagger 0 --beta1 0 --re 3e6";
  const Result free = RunCli(folder, analyze);
  ASSERT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(free.err, "");
  const double cd = Figure(free.out, "CD");
  EXPECT_NEAR(cd, 0.0058, 0.15 * 0.0058) << free.out;
  EXPECT_EQ(free.out.find("omega"), std::string::npos);
  const double upper = Figure(free.out, "upper transition x/c");
  const double lower = Figure(free.out, "lower transition x/c");
  EXPECT_GT(upper, 0.3);
  EXPECT_NEAR(upper, lower, 0.02);
  EXPECT_NEAR(Figure(free.out, "upper theta/c"), Figure(free.out, "lower theta/c"), 2e-5);
  EXPECT_NE(free.out.find("upper separation: none\n"), std::string::npos);
  EXPECT_NE(free.out.find("\nDF = "), std::string::npos);
  EXPECT_NE(free.out.find("\nW2/W1 = "), std::string::npos);

  SurfaceStations stations;
  ASSERT_TRUE(ReadBoundaryLayerFile(folder.Folder(), &stations));
  EXPECT_GT(stations[kUpperSurface].size(), 40u);
  EXPECT_GT(stations[kLowerSurface].size(), 40u);
  EXPECT_EQ(stations[kUpperSurface].front().state, LayerState::kLaminar);
  EXPECT_EQ(stations[kUpperSurface].back().state, LayerState::kTurbulent);

  const Result forced = RunCli(folder, analyze + " --transition-upper 0.1");
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_NEAR(Figure(forced.out, "upper transition x/c"), 0.1, 0.02);
  EXPECT_NE(forced.out.find("(forced)"), std::string::npos);
  // The upper layer acts on the flow about the whole section, so the lower
  // surface's transition moves a little with it.
  EXPECT_NEAR(Figure(forced.out, "lower transition x/c"), lower, 0.01);
  EXPECT_GT(Figure(forced.out, "CD"), cd);

  // In a cascade the same section has a loss coefficient instead.
  const Result cascade =
      RunCli(folder, "analyze naca0012.dat --pitch-chord 1 --stagger 20 --beta1 35 --re 5e5");
  ASSERT_EQ(cascade.status, 0) << cascade.err;
  EXPECT_GT(Figure(cascade.out, "omega"), 0.0) << cascade.out;
  EXPECT_EQ(cascade.out.find("CD"), std::string::npos);
}

// Values out of range are refused before anything is solved or written,
// with exit status 2 and a message that names the value.
TEST(LayerCommand, ValuesOutOfRangeExitWithTwoAndNameTheValue) {
  struct Case {
    const char* options;
    const char* message;  // "" for CLI11's own usage message
  };
  const Case cases[] = {
      {"--re 0", "Reynolds number 0 is outside 1000..1e+09\n"},
      {"--re -2e5", "Reynolds number -200000 is outside 1000..1e+09\n"},
      {"--re 1e15", "Reynolds number 1e+15 is outside 1000..1e+09\n"},
      {"--re nan", "Reynolds number nan is outside 1000..1e+09\n"},
      {"--re 5e5 --ncrit 0", "critical amplification N = 0 is outside 1..20\n"},
      {"--re 5e5 --ncrit 21", "critical amplification N = 21 is outside 1..20\n"},
      {"--re 5e5 --transition-upper 1.2",
       "forced transition x/c = 1.2 on the upper surface is outside 0..1\n"},
      {"--re 5e5 --transition-lower -0.5",
       "forced transition x/c = -0.5 on the lower surface is outside 0..1\n"},
      {"--ncrit 9", ""},
      {"--transition-upper 0.3", ""},
      {"--re fast", ""},
  };
  TempCase folder;
  folder.Write("naca.dat", ContourText(testing::NacaSection(41, 0.02, 0.4, 0.1)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Result result = RunCli(
        folder, std::string("analyze naca.dat --pitch-chord 1 --stagger 10 --beta1 30 ") +
                    c.options);
    EXPECT_EQ(result.status, 2);
    if (*c.message != '\0') {
      EXPECT_EQ(result.err, c.message);
    }
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(folder.Exists("PresDist.prn"));
    EXPECT_FALSE(folder.Exists(kBoundaryLayerFileName));
  }
}

// A flow that cannot be marched is reported as such, with its reason and
// exit status 1; no boundary-layer figure is printed and no "BLayer.prn"
// written (the inviscid analysis before it stands).
TEST(LayerCommand, AFlowThatCannotBeMarchedIsReportedWithoutNumbers) {
  struct Case {
    const char* arguments;
    const char* reason;
  };
  const Case cases[] = {
      // (Reversed flow everywhere needs an inlet angle beyond the 89 degrees
      // every command takes; the march's own tests reach it.)
      {"--pitch-chord 0.8 --stagger -30 --beta1 89", "leaves the lower surface"},
      {"--pitch-chord 50 --stagger 0 --beta1 85", "leaves the lower surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    TempCase folder;
    folder.Write("naca.dat", ContourText(testing::NacaSection(41, 0.04, 0.4, 0.1)));
    const Result result =
        RunCli(folder, std::string("analyze naca.dat --re 5e5 ") + c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("naca.dat: the boundary layers cannot be marched: ", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("beta2 = "), std::string::npos);
    for (const char* figure : {"theta", "omega", "CD", "DF", "transition"}) {
      EXPECT_EQ(result.out.find(figure), std::string::npos) << figure;
    }
    EXPECT_FALSE(folder.Exists(kBoundaryLayerFileName));
  }
}

// blade --flow --re marches the initial design of a case into the case
// folder; --re needs --flow, and its values are checked as analyze checks
// them.
TEST(LayerCommand, BladeFlowMarchesTheInitialDesignOfACase) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  const Result marched = RunCli(folder, "blade --flow --re 5e5 .");
  ASSERT_EQ(marched.status, 0) << marched.err;
  EXPECT_NE(marched.out.find("Initial design: "), std::string::npos);
  EXPECT_NE(marched.out.find("in file './BLayer.prn'\nRe = 500000"), std::string::npos)
      << marched.out;
  EXPECT_FALSE(std::isnan(Figure(marched.out, "upper theta/c")));
  SurfaceStations stations;
  ASSERT_TRUE(ReadBoundaryLayerFile(folder.Folder(), &stations));
  EXPECT_FALSE(stations[kUpperSurface].empty());
  folder.Remove(kBoundaryLayerFileName);

  const Result noFlow = RunCli(folder, "blade --re 5e5 .");
  EXPECT_EQ(noFlow.status, 2);
  const Result badN = RunCli(folder, "blade --flow --re 5e5 --ncrit 30 .");
  EXPECT_EQ(badN.status, 2);
  EXPECT_EQ(badN.err, "korvane-cli: critical amplification N = 30 is outside 1..20\n");
  EXPECT_FALSE(folder.Exists(kBoundaryLayerFileName));
}

// The blade the viscous example designs, analyzed at the run's Reynolds
// number from its blade data file and final spacing: transition, the
// trailing-edge momentum thickness, the loss and the diffusion factor, the
// same figures as the run's own closing report (the data file keeps six
// digits).
TEST(LayerCommand, AnalyzeReportsTheViscousExamplesDesignedBlade) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de-viscous");
  const Result run = RunCli(folder, "run --answer no --threads 2 .");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<double> variables;
  std::ifstream in(folder.Path("Vbles.prn"));
  for (double v; in >> v;) variables.push_back(v);
  ASSERT_GE(variables.size(), 2u);
  const double stagger = 30.0 * variables[variables.size() - 2] - 15.0;
  const double pitchChord = variables.back();
  const std::string log = folder.Read("stdout.out");

  folder.Remove(kBoundaryLayerFileName);
  char arguments[256];
  std::snprintf(arguments, sizeof arguments,
                "analyze Bdata.prn --pitch-chord %.9g --stagger %.9g --beta1 30 --re 5e5 -o pd.prn",
                pitchChord, stagger);
  const Result analyzed = RunCli(folder, arguments);
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  const std::string& out = analyzed.out;
  EXPECT_NE(out.find("upper separation: none\n"), std::string::npos) << out;
  for (const char* name : {"upper transition x/c", "upper theta/c", "omega", "DF"}) {
    SCOPED_TRACE(name);
    const double figure = Figure(out, name);
    ASSERT_FALSE(std::isnan(figure)) << out;
    EXPECT_NEAR(figure, Figure(log, name), 0.02 * std::fabs(Figure(log, name)) + 1e-4);
  }
  EXPECT_TRUE(folder.Exists(kBoundaryLayerFileName));
}

}  // namespace
}  // namespace korvane
