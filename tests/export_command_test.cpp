// korvane-cli export, through its handler: which blade of a case folder it
// writes, that it leaves the folder as it was, that its Selig file gives
// the analysis the same pressure distribution, and what it refuses.
//
// The command-line program is not a library, so its handler is compiled
// into this test.
#include "cli/export_command.cpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flow/contour_file.h"
#include "geometry/profiles.h"
#include "run/case_blade_text.h"
#include "tests/support/example_run.h"
#include "tests/support/temp_case.h"

namespace korvane::cli {
namespace {

using korvane::testing::ExampleRun;
using korvane::testing::TempCase;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunExport(const ExportCommandOptions& options) {
  StringConsole out, err;
  Outcome outcome;
  outcome.status = RunExportCommand(options, out, err);
  outcome.out = out.Text();
  outcome.err = err.Text();
  return outcome;
}

ExportCommandOptions Options(const TempCase& folder, const char* format, std::string output) {
  ExportCommandOptions options;
  options.folder = folder.Dir().string();
  options.format = format;
  options.outputFile = std::move(output);
  return options;
}

// Every file of the folder with its content.
std::map<std::string, std::string> Contents(const TempCase& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    files[entry.path().filename().string()] = folder.Read(entry.path().filename().string());
  }
  return files;
}

// The lines "x,y" of an exported CSV file after its header.
std::vector<std::pair<double, double>> CsvPoints(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::vector<std::pair<double, double>> points;
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    points.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
  }
  return points;
}

// Without a finished run the folder's initial blade is exported, built as
// the blade command builds it but without writing into the folder.
TEST(ExportCommandTest, InitialBladeWithoutARun) {
  TempCase folder;
  TempCase scratch;
  folder.CopyExample("pd-parsec4-de");
  const auto before = Contents(folder);

  BladeProfile initial;
  ASSERT_TRUE(BuildInitialContour(folder.Folder(), kDefaultMaxPanelLength, &initial));
  const Outcome outcome = RunExport(Options(folder, "csv", scratch.Path("blade.csv").string()));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find("Exported the initial blade (No finished run in "), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find(std::to_string(initial.count) + " points in "), std::string::npos);
  const auto points = CsvPoints(scratch.Read("blade.csv"));
  ASSERT_EQ(static_cast<int>(points.size()), initial.count);
  for (int i = 0; i < initial.count; ++i) {
    EXPECT_NEAR(points[i].first, initial.x[i], 1e-10);
    EXPECT_NEAR(points[i].second, initial.y[i], 1e-10);
  }

  // A longer panel limit gives fewer points.
  ExportCommandOptions coarse = Options(folder, "dxf", scratch.Path("blade.dxf").string());
  coarse.maxPanelLength = 0.08;
  ASSERT_EQ(RunExport(coarse).status, 0);
  const std::string dxf = scratch.Read("blade.dxf");
  int vertices = 0;
  for (size_t at = dxf.find("\nVERTEX\n"); at != std::string::npos;
       at = dxf.find("\nVERTEX\n", at + 1)) {
    ++vertices;
  }
  EXPECT_GT(vertices, 10);
  EXPECT_LT(vertices, initial.count - 1);
  EXPECT_EQ(Contents(folder), before);
}

// A run's closing evaluation leaves the best blade in the blade data file
// of its geometry, six digits a number; that is the blade exported. Read
// back by the analysis, the Selig file gives the pressure distribution the
// data file itself gives, to the last printed digit.
TEST(ExportCommandTest, BestBladeOfAFinishedRunAndItsFlow) {
  TempCase folder;
  TempCase scratch;
  folder.CopyExample("pd-bezier-de");
  // What a finished run leaves, with a symmetric blade (its leading edge is
  // its foremost point, where the Selig reader splits the surfaces).
  ProfileDefinition section;
  ASSERT_TRUE(ParseProfileName("naca0012", &section));
  ProfileOptions generation;
  generation.points = 91;
  BladeProfile best;
  ASSERT_TRUE(GenerateProfile(section, generation, &best));
  std::string data;
  char line[64];
  for (int i = 0; i < best.count; ++i) {
    std::snprintf(line, sizeof line, "%10.6g %10.6g\n", best.x[i], best.y[i]);
    data += line;
  }
  folder.Write("Bdata.prn", data);
  folder.Write("ConvHistory.prn", "         1   0.512345\n        40   0.212345\n");
  const auto before = Contents(folder);

  const std::string selig = scratch.Path("best.dat").string();
  const Outcome outcome = RunExport(Options(folder, "selig", selig));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Exported the best blade of the finished run (Bdata.prn): 91 points "
                             "in " +
                             selig + " (Selig airfoil file)"),
            std::string::npos)
      << outcome.out;
  EXPECT_EQ(scratch.Read("best.dat").rfind("Korvane best blade of ", 0), 0u);
  EXPECT_EQ(Contents(folder), before);

  // The analysis of the data file and of the exported file.
  NullConsole quiet;
  ContourAnalysisRequest request;
  request.pitchChord = 0.8;
  request.staggerDeg = 20.0;
  request.beta1Deg = 35.0;
  request.contourFile = folder.Path("Bdata.prn").string();
  request.outputFile = scratch.Path("direct.prn").string();
  ASSERT_EQ(RunContourAnalysis(request, quiet, quiet), 0);
  request.contourFile = selig;
  request.outputFile = scratch.Path("exported.prn").string();
  ASSERT_EQ(RunContourAnalysis(request, quiet, quiet), 0);
  const std::string direct = scratch.Read("direct.prn");
  EXPECT_EQ(std::count(direct.begin(), direct.end(), '\n'), best.count - 1);
  EXPECT_EQ(scratch.Read("exported.prn"), direct);
}

// A real finished run, whose best blade and final spacing differ from the
// case's initial ones: the run's best blade is written, and the summary
// names it and the spacing the run ended at.
TEST(ExportCommandTest, FinishedRunGivesItsBestBladeAndNamesItsSpacing) {
  ExampleRun run("pd-bezier-de");
  ASSERT_EQ(run.Run(2), RunOutcome::kCompleted);
  const TempCase& folder = run.folder;
  CaseView view;
  std::string why;
  ASSERT_TRUE(ReadCaseView(folder.Dir(), &view, &why)) << why;
  ASSERT_TRUE(view.finalSpacing.has_value());
  EXPECT_GT(std::abs(view.finalSpacing->pitchChord - view.initialPitchChord), 1e-4);
  BladeProfile initial;
  ASSERT_TRUE(BuildInitialContour(folder.Folder(), 0.04, &initial));
  double moved = initial.count == static_cast<int>(view.blade.size()) ? 0.0 : 1.0;
  for (int i = 0; moved < 1.0 && i < initial.count; ++i) {
    moved = std::max(moved, std::abs(initial.y[i] - view.blade[static_cast<size_t>(i)].y));
  }
  ASSERT_GT(moved, 1e-4);

  TempCase scratch;
  const std::string csv = scratch.Path("best.csv").string();
  const Outcome outcome = RunExport(Options(folder, "csv", csv));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("Exported the best blade of the finished run (Bdata.prn)," +
                                  SpacingPhrase(view.finalSpacing->pitchChord,
                                                view.finalSpacing->staggerDeg) +
                                  ": " + std::to_string(view.blade.size()) + " points",
                              0),
            0u)
      << outcome.out;
  const auto points = CsvPoints(scratch.Read("best.csv"));
  ASSERT_EQ(points.size(), view.blade.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].first, view.blade[i].x, 1e-6);
    EXPECT_NEAR(points[i].second, view.blade[i].y, 1e-6);
  }
}

TEST(ExportCommandTest, NoBladeAndBadOptions) {
  TempCase scratch;
  {
    TempCase empty;
    const Outcome outcome = RunExport(Options(empty, "selig", scratch.Path("x.dat").string()));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("no blade to export. No finished run in "), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("The initial blade cannot be built either: "), std::string::npos);
    EXPECT_NE(outcome.err.find("GeomType.r"), std::string::npos) << outcome.err;
    EXPECT_FALSE(scratch.Exists("x.dat"));
  }
  {
    // A design the geometry rejects.
    TempCase folder;
    folder.CopyExample("pd-bezier-de");
    folder.Write("camber.dat", "0.1\n0.2\n0.3\n0.08\n0.45\n0.6\n0.8\n0.03\n");
    const Outcome outcome = RunExport(Options(folder, "csv", scratch.Path("x.csv").string()));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("(1)  Each Bezier curve is a 1-1 function."), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(scratch.Exists("x.csv"));
  }
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  {
    ExportCommandOptions options = Options(folder, "selig", scratch.Path("x.dat").string());
    options.folder = folder.Path("no-such-case").string();
    const Outcome outcome = RunExport(options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("no-such-case is not a case folder"), std::string::npos);
  }
  {
    const Outcome outcome = RunExport(Options(folder, "iges", scratch.Path("x.dat").string()));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("--format is selig, csv or dxf, not 'iges'"), std::string::npos);
  }
  {
    ExportCommandOptions options = Options(folder, "dxf", scratch.Path("x.dxf").string());
    options.maxPanelLength = 0.0;
    EXPECT_EQ(RunExport(options).status, 2);
  }
  {
    const Outcome outcome = RunExport(Options(folder, "dxf", folder.Path("gone/x.dxf").string()));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("cannot write"), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(scratch.Exists("x.dat"));
  EXPECT_FALSE(scratch.Exists("x.dxf"));
}

// Without --format the output file's extension names the format; the file
// is the one --format would have written. An extension that names none is
// a usage error that writes nothing.
TEST(ExportCommandTest, TheFormatComesFromTheExtensionWhenNotGiven) {
  TempCase scratch;
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  const struct {
    const char* file;
    const char* format;
  } cases[] = {{"a.csv", "csv"}, {"a.DXF", "dxf"}, {"a.dat", "selig"}, {"a.selig", "selig"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome implied = RunExport(Options(folder, "", scratch.Path(c.file).string()));
    ASSERT_EQ(implied.status, 0) << implied.err;
    const std::string written = scratch.Read(c.file);
    const Outcome named = RunExport(Options(folder, c.format, scratch.Path(c.file).string()));
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(scratch.Read(c.file), written);
    EXPECT_EQ(implied.out, named.out);
  }
  const Outcome unknown = RunExport(Options(folder, "", scratch.Path("a.txt").string()));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "korvane-cli export: the extension of " + scratch.Path("a.txt").string() +
                             " names no format (.dat or .selig, .csv, .dxf): give --format selig, "
                             "csv or dxf\n");
  EXPECT_FALSE(scratch.Exists("a.txt"));
}

TEST(ExportCommandTest, CommandLineOptions) {
  auto parse = [](std::vector<std::string> arguments, ExportCommandOptions* options) {
    CLI::App app;
    AddExportCommand(app, *options);
    arguments.insert(arguments.begin(), "export");
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    app.parse(arguments);
  };
  ExportCommandOptions options;
  parse({"case", "--format", "dxf", "-o", "blade.dxf", "--max-panel-length", "0.02"}, &options);
  EXPECT_EQ(options.folder, "case");
  EXPECT_EQ(options.format, "dxf");
  EXPECT_EQ(options.outputFile, "blade.dxf");
  EXPECT_EQ(options.maxPanelLength, 0.02);
  const std::vector<std::vector<std::string>> refused = {
      {"case", "--format", "selig"},         // no output
      {"--format", "selig", "-o", "x.dat"},  // no folder
      {"case", "--format", "step", "-o", "x.dat"},
      {"case", "--format", "csv", "-o", "x.csv", "--max-panel-length", "-1"},
  };
  for (const std::vector<std::string>& arguments : refused) {
    ExportCommandOptions ignored;
    EXPECT_THROW(parse(arguments, &ignored), CLI::ParseError);
  }
}

}  // namespace
}  // namespace korvane::cli
