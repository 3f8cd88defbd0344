// korvane-cli sweep, through its handler: the inlet-angle range and what it
// refuses, the metal angles of sections whose camber line is known exactly,
// and that the swept outlet angle at one inlet angle is the one `analyze`
// reports. Also the case settings file as korvane-cli reads it.
//
// The command-line program is not a library, so its handlers are compiled
// into this test.
#include "cli/sweep_command.cpp"
#include "cli/layer_options.cpp"
#include "cli/contour_station_options.cpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "design/run_state.h"
#include "geometry/profiles.h"
#include "run/case_blade_text.h"
#include "run/case_view.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane::cli {
namespace {

using korvane::testing::ScriptedServices;
using korvane::testing::TempCase;

// Writes the standard section as a contour file of the case.
std::string WriteSection(const TempCase& dir, const char* name, double camberDeg = 0.0) {
  ProfileDefinition section;
  EXPECT_TRUE(ParseProfileName(name, &section).ok);
  if (camberDeg != 0.0) section.camberAngleDeg = camberDeg;
  auto blade = std::make_unique<BladeProfile>();
  EXPECT_TRUE(GenerateProfile(section, ProfileOptions{}, blade.get()).ok);
  std::ostringstream text;
  text.precision(17);
  for (int i = 0; i < blade->count; ++i) text << blade->x[i] << ' ' << blade->y[i] << '\n';
  dir.Write("section.dat", text.str());
  return dir.Path("section.dat").string();
}

TEST(SweepRange, AnglesAndRefusals) {
  struct Case {
    const char* text;
    int count;  // -1: refused
    double last;
  };
  const Case cases[] = {
      {"40:50:5", 3, 50.0},     {"50:40:-5", 3, 40.0},  {"0:0.3:0.1", 4, 0.3},
      {"45:45:1", 1, 45.0},     {"0:999:1", 1000, 999}, {"0:10:3", 4, 9.0},
      {"0:10:0", -1, 0},        {"0:10:-1", -1, 0},     {"10:0:1", -1, 0},
      {"0:1000:1", -1, 0},      {"0:10", -1, 0},        {"a:1:1", -1, 0},
      {"0:1:1:1", -1, 0},       {"0::1", -1, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> angles;
    const Status parsed = ParseSweepRange(c.text, &angles);
    if (c.count < 0) {
      EXPECT_FALSE(parsed.ok) << c.text;
      EXPECT_FALSE(parsed.message.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.message;
    ASSERT_EQ(static_cast<int>(angles.size()), c.count) << c.text;
    EXPECT_NEAR(angles.back(), c.last, 1e-12) << c.text;
  }
}

// A symmetric section has no camber: both metal angles are the chord's. A
// circular-arc (DCA) camber line meets the chord at half the camber angle
// at either edge.
TEST(SweepMetalAngles, SectionsWithKnownCamberLines) {
  struct Case {
    const char* name;
    double camberDeg;
    double inlet;
    double outlet;
    double tolerance;
  };
  const Case cases[] = {
      {"naca0012", 0.0, 0.0, 0.0, 1e-9},
      {"dca-08", 40.0, 20.0, -20.0, 0.3},
      {"dca-05", 20.0, 10.0, -10.0, 0.2},
  };
  for (const Case& c : cases) {
    TempCase dir;
    ContourPoints contour;
    ASSERT_TRUE(ReadContourFile(WriteSection(dir, c.name, c.camberDeg), &contour).ok);
    double inlet = 0.0;
    double outlet = 0.0;
    ASSERT_TRUE(ContourMetalAngles(contour, &inlet, &outlet)) << c.name;
    EXPECT_NEAR(inlet, c.inlet, c.tolerance) << c.name;
    EXPECT_NEAR(outlet, c.outlet, c.tolerance) << c.name;
  }
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

TEST(SweepCommand, OutletAngleAtTheDesignAngleIsTheAnalysis) {
  TempCase dir;
  SweepCommandOptions options;
  options.input = WriteSection(dir, "naca65-(12)10");
  options.beta1Range = "35:55:5";
  options.pitchChord = 1.0;
  options.staggerDeg = 30.0;
  options.pitchChordGiven = options.staggerGiven = true;
  options.outputFile = dir.Path("sweep.csv").string();
  StringConsole out, err;
  ASSERT_EQ(RunSweepCommand(options, out, err), 0) << err.Text();
  ASSERT_TRUE(dir.Exists("sweep.svg"));
  EXPECT_NE(dir.Read("sweep.svg").find("<polyline"), std::string::npos);
  const auto rows = ReadCsv(options.outputFile);
  ASSERT_EQ(rows.size(), 6u);
  ASSERT_EQ(rows[0].size(), 9u);

  ContourPoints contour;
  ASSERT_TRUE(ReadContourFile(options.input, &contour).ok);
  FlowScratch scratch;
  CascadeSolution solution;
  ASSERT_TRUE(SolveCascadeFlow(&solution, contour.count, contour.x.data(), contour.y.data(), 1.0,
                               30.0, 1.0, 45.0, nullptr, scratch));
  EXPECT_EQ(rows[3][0], "45");
  EXPECT_NEAR(std::stod(rows[3][2]), solution.beta2, 1e-4);
  EXPECT_NEAR(std::stod(rows[3][4]), solution.CL, 1e-5);
  // The cascade turns the flow less as the incidence falls, and the
  // outlet angle lies well below the inlet angle on this cambered section.
  for (size_t i = 2; i < rows.size(); ++i) {
    EXPECT_GT(std::stod(rows[i][4]), std::stod(rows[i - 1][4]));
    EXPECT_LT(std::stod(rows[i][2]), std::stod(rows[i][0]) - 15.0);
  }
}

// A finished pressure-distribution run optimized the spacing with the
// blade: its case sweeps the best blade at that spacing, so the swept outlet
// angle at the design inlet angle is the run's final one.
TEST(SweepCommand, FinishedRunIsSweptAtItsOptimizedSpacing) {
  TempCase dir;
  dir.CopyExample("pd-bezier-de");
  {
    RunState state;
    RunMonitor monitor;
    ScriptedServices services;
    SessionSettings settings;
    SessionGenerators generators;
    NullConsole console;
    const RunContext context{dir.Folder(), state,   monitor, services, settings,
                             generators,   console, nullptr, 2};
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);
  }
  CaseView view;
  std::string why;
  ASSERT_TRUE(ReadCaseView(dir.Dir(), &view, &why)) << why;
  ASSERT_TRUE(view.finalSpacing.has_value());
  ASSERT_TRUE(view.outletAngle.has_value());
  EXPECT_GT(std::abs(view.finalSpacing->pitchChord - view.initialPitchChord), 1e-4);

  SweepBlade blade;
  ASSERT_TRUE(CaseSweepBlade(dir.Dir(), 0.04, &blade).ok);
  EXPECT_DOUBLE_EQ(*blade.pitchChord, view.finalSpacing->pitchChord);
  EXPECT_DOUBLE_EQ(*blade.staggerDeg, view.finalSpacing->staggerDeg);

  NullConsole quiet;
  double w1 = 0.0, beta1 = 0.0, beta2 = 0.0;
  ASSERT_TRUE(ReadThreeValues(dir.Folder(), "InterDes.r", &w1, &beta1, &beta2, quiet));
  SweepCommandOptions options;
  options.input = dir.Dir().string();
  options.beta1Range = StringPrintf("%.10g:%.10g:1", beta1, beta1);
  options.W1 = w1;
  options.outputFile = dir.Path("sweep.csv").string();
  StringConsole out, err;
  ASSERT_EQ(RunSweepCommand(options, out, err), 0) << err.Text();
  const auto rows = ReadCsv(options.outputFile);
  ASSERT_EQ(rows.size(), 2u);
  // The best blade comes back from its data file with six digits.
  EXPECT_NEAR(std::stod(rows[1][2]), *view.outletAngle, 5e-3);

  // The summary and the drawing's title name the blade and the spacing.
  const std::string used = "the best blade of the finished run (Bdata.prn)" +
                           SpacingPhrase(view.finalSpacing->pitchChord, view.finalSpacing->staggerDeg) +
                           " (the run's final spacing)";
  EXPECT_EQ(out.Text().rfind("Swept " + used + " over 1 inlet angles", 0), 0u) << out.Text();
  EXPECT_NE(dir.Read("sweep.svg").find(">Off-design sweep of " + used + "</text>"), std::string::npos);
  EXPECT_EQ(err.Text(), "");

  // A spacing given on the command line is swept, and said to be chosen.
  options.pitchChordGiven = true;
  options.pitchChord = 1.25;
  StringConsole given, givenErr;
  ASSERT_EQ(RunSweepCommand(options, given, givenErr), 0) << givenErr.Text();
  EXPECT_NE(given.Text().find("(Bdata.prn) at pitch/chord 1.25, stagger " +
                              StringPrintf("%g", view.finalSpacing->staggerDeg) +
                              " degrees (chosen for this sweep; the blade's own is pitch/chord " +
                              StringPrintf("%g", view.finalSpacing->pitchChord)),
            std::string::npos)
      << given.Text();
}

TEST(SweepCommand, BadInputWritesNothing) {
  struct Case {
    const char* range;
    bool spacing;
    const char* message;
  };
  const Case cases[] = {
      {"40:50:0", true, "step is zero"},
      {"50:40:1", true, "runs away"},
      {"0:80:0.01", true, "more than 1000"},
      {"40:50:5", false, "--pitch-chord and --stagger"},
  };
  for (const Case& c : cases) {
    TempCase dir;
    SweepCommandOptions options;
    options.input = WriteSection(dir, "naca0012");
    options.beta1Range = c.range;
    options.pitchChord = 1.0;
    options.pitchChordGiven = options.staggerGiven = c.spacing;
    options.outputFile = dir.Path("sweep.csv").string();
    StringConsole out, err;
    EXPECT_EQ(RunSweepCommand(options, out, err), 2) << c.range;
    EXPECT_NE(err.Text().find(c.message), std::string::npos) << err.Text();
    EXPECT_FALSE(dir.Exists("sweep.csv")) << c.range;
    EXPECT_FALSE(dir.Exists("sweep.svg")) << c.range;
  }
}

// A character device of the memory driver (1, minor) at `name` of the
// folder; skips the test where device nodes cannot be made.
void Device(const TempCase& dir, const char* name, unsigned minor) {
  if (::mknod(dir.Path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
}

// The table and the plot are written as export writes its files: through a
// unique temporary beside the target, never through a name the user may
// hold (OUT.tmp), and never over something that is not a regular file.
TEST(SweepCommand, OutputsAreWrittenSafely) {
  namespace fs = std::filesystem;
  struct Row {
    const char* name;
    std::function<void(const TempCase&, SweepCommandOptions&)> prepare;
    int status;
    const char* said;  // on err ("" = nothing)
    std::function<void(const TempCase&)> check;
  };
  const Row rows[] = {
      {"a link named OUT.tmp",
       [](const TempCase& dir, SweepCommandOptions&) {
         dir.Write("victim", "the user's own file\n");
         fs::create_symlink("victim", dir.Path("sweep.csv.tmp"));
       },
       0, "",
       [](const TempCase& dir) {
         EXPECT_EQ(dir.Read("victim"), "the user's own file\n");
         EXPECT_TRUE(fs::is_symlink(dir.Path("sweep.csv.tmp")));
         EXPECT_EQ(dir.Read("sweep.csv").rfind("beta1_deg,", 0), 0u);
       }},
      {"a user's file named OUT.tmp",
       [](const TempCase& dir, SweepCommandOptions&) { dir.Write("sweep.svg.tmp", "mine\n"); }, 0,
       "", [](const TempCase& dir) { EXPECT_EQ(dir.Read("sweep.svg.tmp"), "mine\n"); }},
      {"a FIFO as the table",
       [](const TempCase& dir, SweepCommandOptions&) {
         ASSERT_EQ(::mkfifo(dir.Path("sweep.csv").c_str(), 0644), 0);
       },
       1, "cannot write ", [](const TempCase& dir) {
         EXPECT_TRUE(fs::is_fifo(dir.Path("sweep.csv")));
         EXPECT_FALSE(dir.Exists("sweep.svg"));
       }},
      {"a write-protected table (also for root)",
       [](const TempCase& dir, SweepCommandOptions&) {
         dir.Write("sweep.csv", "the user's table\n");
         fs::permissions(dir.Path("sweep.csv"), fs::perms::owner_read | fs::perms::group_read);
       },
       1, "cannot write ", [](const TempCase& dir) {
         EXPECT_EQ(dir.Read("sweep.csv"), "the user's table\n");
         EXPECT_EQ(fs::status(dir.Path("sweep.csv")).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::group_read);
       }},
      {"a folder as the plot",
       [](const TempCase& dir, SweepCommandOptions&) { fs::create_directory(dir.Path("sweep.svg")); },
       1, "cannot write ", [](const TempCase& dir) { EXPECT_TRUE(fs::is_directory(dir.Path("sweep.svg"))); }},
      // The system's own /dev/null and /dev/full are not put at risk: their
      // nodes are made in the test's folder (which takes root), and a row
      // that cannot make them only checks that nothing is left behind.
      {"a null device as the table",
       [](const TempCase& dir, SweepCommandOptions&) { Device(dir, "sweep.csv", 3); }, 1,
       "it is not a regular file",
       [](const TempCase& dir) { EXPECT_TRUE(fs::is_character_file(dir.Path("sweep.csv"))); }},
      {"a full device as the plot",
       [](const TempCase& dir, SweepCommandOptions&) { Device(dir, "sweep.svg", 7); }, 1,
       "it is not a regular file",
       [](const TempCase& dir) { EXPECT_TRUE(fs::is_character_file(dir.Path("sweep.svg"))); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempCase dir;
    SweepCommandOptions options;
    options.input = WriteSection(dir, "naca0012");
    options.beta1Range = "40:42:1";
    options.pitchChord = 1.0;
    options.staggerDeg = 30.0;
    options.pitchChordGiven = options.staggerGiven = true;
    options.outputFile = dir.Path("sweep.csv").string();
    row.prepare(dir, options);
    if (::testing::Test::IsSkipped()) return;
    StringConsole out, err;
    EXPECT_EQ(RunSweepCommand(options, out, err), row.status) << err.Text();
    EXPECT_NE(err.Text().find(row.said), std::string::npos) << err.Text();
    row.check(dir);
    for (const auto& entry : fs::directory_iterator(dir.Dir())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
          << "left behind: " << entry.path();
    }
  }
}

// korvane-cli itself: a case's "Settings.r" sets the panel length of its
// initial blade, --max-panel-length overrides it, and a file that cannot be
// read stops the command.
int Cli(const std::string& arguments) {
  const std::string command =
      std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CaseSettingsInCli, BladeReadsSettingsAndFlagsOverride) {
  TempCase dir;
  dir.CopyExample("pd-bezier-de");
  const std::string folder = dir.Dir().string();
  ASSERT_EQ(Cli("blade " + folder), 0);
  const std::string defaults = dir.Read("Bdata.prn");
  dir.Write("Settings.r", "1\n0.2\n0.01\n");
  ASSERT_EQ(Cli("blade " + folder), 0);
  const std::string coarse = dir.Read("Bdata.prn");
  EXPECT_NE(coarse, defaults);
  ASSERT_EQ(Cli("blade " + folder + " --max-panel-length 0.04"), 0);
  EXPECT_EQ(dir.Read("Bdata.prn"), defaults);
  dir.Write("Settings.r", "2\n0.04\n0.01\n");
  EXPECT_EQ(Cli("blade " + folder), 1);
  EXPECT_EQ(Cli("run " + folder + " --answer no --threads 1"), 1);
}

}  // namespace
}  // namespace korvane::cli
