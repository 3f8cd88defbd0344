// The initial blade of a case folder: the example cases of every
// parameterization build into plausible blades, a rejected design names the
// check it fails, and the headless "blade" command reports both through its
// exit status.
#include "run/initial_blade.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/option_files.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// One row per parameterization variant. The folder is the input. The other two fields are what a
// build must find out for itself from the case's option files, so the tests compare them with the
// design that comes back.
struct Example {
  const char* folder;
  const char* dataFile;  // blade data file of the final output
  GeometryKind kind;
};

// kParsec stands here twice: the two variants share a kind and differ only in the file prefix,
// BP24 against BP34. A check on the kind alone would not tell them apart.
const Example kExamples[] = {
    {"pd-bezier-de", "Bdata.prn", GeometryKind::kBezier},
    {"pd-parsec3-de", "BP24data.prn", GeometryKind::kParsec},
    {"pd-parsec4-de", "BP34data.prn", GeometryKind::kParsec},
    {"pd-bp3333-de", "BP33data.prn", GeometryKind::kBP3333},
};

// The result lies in the source tree. Read from it directly only when nothing is written, as the
// bounds test below does; anything that builds goes through CopyExample.
std::filesystem::path ExampleDir(const char* folder) {
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "examples" / folder;
}

// The builds write their output files into the case folder: work on a copy,
// never in the source tree.
void CopyExample(const char* folder, const TempCase& into) {
  // Both options are needed. With overwrite_existing alone, std::filesystem::copy does nothing for
  // a directory, and without it a file already in the target makes the call throw.
  std::filesystem::copy(
      ExampleDir(folder), into.Dir(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// Reads pairs of numbers until the first token that is not one, paying no heed to line breaks. A
// missing file gives an empty vector rather than an error, so callers have to check the size.
std::vector<Point> ReadPoints(const std::filesystem::path& path) {
  std::vector<Point> points;
  std::ifstream in(path);
  Point p;
  while (in >> p.x >> p.y) points.push_back(p);
  return points;
}

// Largest distance between the two surface points of one station: the
// half-thickness is laid off on both sides of the camber line, so this is
// the blade thickness at the station.
double MaximumThickness(const std::vector<Point>& contour) {
  // The contour must hold at least one point: size() is unsigned, so 0 - 1 would wrap to a huge
  // index. The calling test asserts three points first.
  const size_t last = contour.size() - 1;
  double thickest = 0.0;
  // Stations are paired from the two ends inward: with 5 points the pairs are 0-4, 1-3 and 2-2,
  // the last being the trailing edge with distance 0. The second half repeats the pairs of the
  // first, which leaves the maximum unchanged.
  for (size_t k = 0; k <= last; ++k) {
    const double d =
        std::hypot(contour[k].x - contour[last - k].x, contour[k].y - contour[last - k].y);
    if (d > thickest) thickest = d;
  }
  return thickest;
}

TEST(InitialBladeExampleTest, EveryExampleBuildsAPlausibleClosedBlade) {
  for (const Example& example : kExamples) {
    SCOPED_TRACE(example.folder);
    TempCase folder;
    CopyExample(example.folder, folder);
    StringConsole console;
    BladeProfile blade;
    GeometryResult result;
    GeometryRequest design;
    const Status built =
        BuildInitialBlade(folder.Folder(), kDefaultMaxPanelLength, console, &blade, &result, &design);
    // Fatal, because the checks below read the files of a successful build. A failure here also
    // ends the loop, so later examples are not tried.
    ASSERT_TRUE(built) << built.message;
    EXPECT_EQ(result.failure, GeometryFailure::kNone);
    EXPECT_EQ(design.kind, example.kind);
    // For the Bezier example the prefix has to be "B", which gives "Bdata.prn". The file is named
    // from the design handed back, which ties the request to the files on disk.
    EXPECT_EQ(std::string(GeometryFilePrefix(design)) + "data.prn", example.dataFile);

    const std::vector<Point> contour = ReadPoints(folder.Path(example.dataFile));
    // The points are read back from disk, so this holds the written file and the blade in memory
    // to the same count.
    ASSERT_EQ(static_cast<int>(contour.size()), blade.count);
    ASSERT_GE(contour.size(), 3u);
    EXPECT_LE(contour.size(), static_cast<size_t>(kMaxContourPoints));
    // The two surfaces share the trailing-edge point, so n further points on each side make 2n +
    // 1. The index size() / 2 is the trailing edge only while this holds: 5 points give index 2.
    EXPECT_EQ(contour.size() % 2, 1u);
    // The contour starts at the leading edge in the origin, runs around the trailing edge and has
    // to return to the origin.
    EXPECT_NEAR(contour.front().x, 0.0, 1e-9);
    EXPECT_NEAR(contour.front().y, 0.0, 1e-9);
    EXPECT_NEAR(contour.back().x, 0.0, 1e-6);
    EXPECT_NEAR(contour.back().y, 0.0, 1e-6);
    // Every example has a sharp trailing edge at the end of the chord.
    const Point& trailingEdge = contour[contour.size() / 2];
    // Only the Bezier blade must end exactly on the chord line. For the other kinds just x is
    // checked, to 1e-3, and y is left free.
    if (example.kind == GeometryKind::kBezier) {
      EXPECT_NEAR(trailingEdge.x, 1.0, 1e-6);
      EXPECT_NEAR(trailingEdge.y, 0.0, 1e-6);
    }
    EXPECT_NEAR(trailingEdge.x, 1.0, 1e-3);

    const double thickness = MaximumThickness(contour);
    // The chord has length 1, so these limits mean 4 to 11 percent of chord.
    EXPECT_GE(thickness, 0.04);
    EXPECT_LE(thickness, 0.11);

    const std::string prefix(GeometryFilePrefix(design));
    for (const char* suffix : {"cctl.prn", "tctl.prn", "CTRL.prn", "camb.prn", "thic.prn"}) {
      EXPECT_TRUE(folder.Exists(prefix + suffix)) << prefix + suffix;
    }
  }
}

// The parameter examples give the optimizer something to do, inside bounds
// that hold the initial design.
TEST(InitialBladeExampleTest, FlaggedParametersLieWithinTheirBounds) {
  for (const Example& example : kExamples) {
    if (example.kind == GeometryKind::kBezier) continue;
    SCOPED_TRACE(example.folder);
    // Opened in the source tree without a copy, since this test only reads.
    const CaseFolder folder(ExampleDir(example.folder));
    StringConsole console;
    std::string dataFile;
    int flag = 0;
    // PARSInfo.r holds the name of the parameter file, and the name read here is the one opened
    // next. These readers return 1 on success, not a Status.
    ASSERT_EQ(ReadNameAndFlag(folder, "PARSInfo.r", &dataFile, &flag, console), 1);
    EXPECT_EQ(dataFile, "InterPAR.r");
    ParameterFile file;
    ASSERT_EQ(ReadParameterFile(folder, dataFile, &file, console), 1);
    int flagged = 0;
    for (int row = 1; row <= kParameterFileRows; ++row) {
      // Rows are numbered from 1 as in the file, while the array starts at 0.
      const ParameterFileRow& r = file.rows[static_cast<size_t>(row - 1)];
      // A row with flag 0 is not varied, so its bounds are not checked.
      if (r.flag == 0) continue;
      ++flagged;
      // Both comparisons are strict: an initial value sitting on a bound fails, as the optimizer
      // could then move it one way only.
      EXPECT_LT(r.lower, r.initial) << "row " << row;
      EXPECT_LT(r.initial, r.upper) << "row " << row;
    }
    // Also keeps the test from passing on a file in which no row is flagged and the loop checks
    // nothing.
    EXPECT_GE(flagged, 5);
  }
}

// A data file of the case rewritten with one change.
struct Breakage {
  const char* name;
  const char* example;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // must come through the folder.
  void (*apply)(const TempCase&);
  // Part of the row because the panel length can itself be the breakage, with the case files left
  // as they are.
  double maxPanelLength;
  GeometryFailure failure;
  const char* message;  // part of the error text
};

// Reads the whole file, changes one initial value and writes it back, so the other rows keep the
// example's values. The function returns void because gtest's ASSERT macros require it; a failed
// one leaves only this helper, and the calling test goes on.
void SetParameterRow(const TempCase& folder, int row, double initial) {
  StringConsole console;
  ParameterFile file;
  ASSERT_EQ(ReadParameterFile(folder.Folder(), "InterPAR.r", &file, console), 1);
  file.rows[static_cast<size_t>(row - 1)].initial = initial;
  ASSERT_EQ(WriteParameterFile(folder.Folder(), "InterPAR.r", file, console), 1);
}

// Row numbers counted from 1, as SetParameterRow takes them: row 6 is rows[5].
constexpr int kRowB8 = 6;
constexpr int kRowRle = 10;
constexpr int kRowXc = 11;

// Every row starts from an example that builds, so the one change is what causes the rejection.
// Each design must pass the checks that come before the one it is meant to fail, or another reason
// would be reported.
const Breakage kBreakages[] = {
    {"camber abscissa beyond the chord", "pd-bezier-de",
     [](const TempCase& f) {
       // The first value, 1.2, lies past the chord end at 1.
       f.Write("camber.dat", "1.2\n0.05\n0.3\n0.08\n0.45\n0.6\n0.8\n0.03\n");
     },
     kDefaultMaxPanelLength, GeometryFailure::kVariableChecks, "Bezier variables"},
    {"camber rising above its crest", "pd-bezier-de",
     [](const TempCase& f) {
       // The first value is back inside the chord at 0.1, but the second is now 0.2, above the
       // 0.08 that follows, so the curve fails check (1) rather than the check on the variables.
       f.Write("camber.dat", "0.1\n0.2\n0.3\n0.08\n0.45\n0.6\n0.8\n0.03\n");
     },
     kDefaultMaxPanelLength, GeometryFailure::kCurveNotOneToOne,
     "(1)  Each Bezier curve is a 1-1 function."},
    {"thick blade on a steep camber line", "pd-bezier-de",
     [](const TempCase& f) {
       // Camber and thickness are changed together. Each curve still has to be a function by
       // itself, so that check (2) on the combined surfaces is the one that fails.
       f.Write("camber.dat", "0.1\n0.05\n0.3\n0.25\n0.45\n0.6\n0.9\n0.2\n");
       f.Write("thick.dat", "0.02\n0.15\n0.25\n0.35\n0.6\n0.85\n0.1\n");
     },
     kDefaultMaxPanelLength, GeometryFailure::kSurfacesNotFunctions,
     "(2)  Lower and upper blades are functions."},
    {"panels too short for 400 points", "pd-bezier-de", [](const TempCase&) {}, 0.003,
     GeometryFailure::kTooManyPoints, "(4)  Blade has fewer than 400 data points."},
    {"b8 above the crest", "pd-parsec3-de",
     [](const TempCase& f) { SetParameterRow(f, kRowB8, 0.04); }, kDefaultMaxPanelLength,
     GeometryFailure::kB8OutOfRange, "(3)  0 <= b8 < sqrt( 2 |rle| xt / 3 )."},
    {"scaled b8 at its full range", "pd-parsec4-de",
     [](const TempCase& f) { SetParameterRow(f, kRowB8, 1.0); }, kDefaultMaxPanelLength,
     GeometryFailure::kB8OutOfRange, "(3)  0 <= b8 < sqrt( 2 |rle| xt / 3 )."},
    {"camber crest beyond the chord", "pd-parsec3-de",
     [](const TempCase& f) { SetParameterRow(f, kRowXc, 1.5); }, kDefaultMaxPanelLength,
     GeometryFailure::kParameterChecks, "out of range"},
    {"nose too round for the thickness crest", "pd-bp3333-de",
     [](const TempCase& f) { SetParameterRow(f, kRowRle, 0.01); }, kDefaultMaxPanelLength,
     GeometryFailure::kNoControlPoints, "no control points"},
};

TEST(InitialBladeFailureTest, RejectedDesignNamesTheFailedCheck) {
  for (const Breakage& breakage : kBreakages) {
    SCOPED_TRACE(breakage.name);
    TempCase folder;
    CopyExample(breakage.example, folder);
    breakage.apply(folder);
    StringConsole console;
    BladeProfile blade;
    GeometryResult result;
    const Status built =
        BuildInitialBlade(folder.Folder(), breakage.maxPanelLength, console, &blade, &result);
    const std::string& error = built.message;
    EXPECT_FALSE(built);
    EXPECT_EQ(result.failure, breakage.failure);
    // A rejected design must leave no points behind that a caller could take for a blade.
    EXPECT_EQ(blade.count, 0);
    EXPECT_NE(error.find(breakage.message), std::string::npos) << error;
    // Compares two truth values, so it works both ways: the phrase must appear for an absolute
    // constraint and must be absent for any other failure.
    EXPECT_EQ(error.find("absolute constraint") != std::string::npos,
              IsAbsoluteConstraint(breakage.failure))
        << error;
  }
}

TEST(InitialBladeFailureTest, UnreadableOptionFileIsNamed) {
  struct Case {
    const char* example;
    const char* removed;
  };
  const Case cases[] = {
      {"pd-bezier-de", "GeomType.r"}, {"pd-bezier-de", "InitCamb.r"},
      {"pd-bezier-de", "thick.dat"},  {"pd-parsec3-de", "PARSInfo.r"},
      {"pd-bp3333-de", "InterPAR.r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.example) + " without " + c.removed);
    TempCase folder;
    CopyExample(c.example, folder);
    folder.Remove(c.removed);
    StringConsole console;
    BladeProfile blade;
    GeometryResult result;
    const Status built =
        BuildInitialBlade(folder.Folder(), kDefaultMaxPanelLength, console, &blade, &result);
    const std::string& error = built.message;
    EXPECT_FALSE(built);
    // An unreadable file is not a geometry failure, so the reason stays kNone just as after a
    // success. Callers must look at the returned Status, not at this field alone.
    EXPECT_EQ(result.failure, GeometryFailure::kNone);
    EXPECT_NE(error.find(c.removed), std::string::npos) << error;
    EXPECT_NE(console.Text().find(c.removed), std::string::npos) << console.Text();
  }
}

TEST(InitialBladeFailureTest, ParsecNeedsThreeOrFourLeadingEdgePoints) {
  TempCase folder;
  CopyExample("pd-parsec4-de", folder);
  StringConsole console;
  ParameterFile file;
  ASSERT_EQ(ReadParameterFile(folder.Folder(), "InterPAR.r", &file, console), 1);
  // One above the permitted counts. The write below still has to succeed, so it is the build and
  // not the file writer that rejects the value.
  file.leCamberPoints = 5;
  ASSERT_EQ(WriteParameterFile(folder.Folder(), "InterPAR.r", file, console), 1);
  BladeProfile blade;
  GeometryResult result;
  const Status built =
      BuildInitialBlade(folder.Folder(), kDefaultMaxPanelLength, console, &blade, &result);
  const std::string& error = built.message;
  EXPECT_FALSE(built);
  EXPECT_NE(error.find("3 or 4"), std::string::npos) << error;
}

// The reasons that only the dispatcher itself can give.
TEST(GeometryFailureTest, DispatcherReportsItsOwnRejections) {
  GeometryScratch scratch;
  BladeProfile blade;
  GeometryResult result;
  GeometryRequest request;
  request.maxPanelLength = 0.0;
  EXPECT_EQ(BuildGeometry(request, scratch, blade, &result), 0);
  EXPECT_EQ(result.failure, GeometryFailure::kPanelLength);

  // The panel length must be valid again, otherwise the rejection above could hide the one for the
  // kind.
  request.maxPanelLength = kDefaultMaxPanelLength;
  request.kind = static_cast<GeometryKind>(7);
  EXPECT_EQ(BuildGeometry(request, scratch, blade, &result), 0);
  EXPECT_EQ(result.failure, GeometryFailure::kUnknownKind);
}

// The headless command as a user runs it.
struct CliResult {
  // Stays outside the range of real exit statuses, 0 to 255, and so marks a command that did not
  // exit normally.
  int status = -1;
  std::string out;
  std::string err;
};

// The captured output goes into a scratch folder of its own, so the case folder holds only what
// the command wrote. Runs sharing a scratch folder overwrite each other's output, which is why it
// is read before returning. The arguments reach the shell unquoted, so paths must not contain
// spaces.
CliResult RunBlade(const std::string& arguments, const TempCase& scratch) {
  const std::string outFile = scratch.Path("blade.out").string();
  const std::string errFile = scratch.Path("blade.err").string();
  const std::string command = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli blade " +
                              arguments + " </dev/null >" + outFile + " 2>" + errFile;
  CliResult result;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit status: on Linux an exit with 2 arrives as
  // 512, and WEXITSTATUS turns it back into 2.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = scratch.Read("blade.out");
  result.err = scratch.Read("blade.err");
  return result;
}

TEST(BladeCommandTest, BuildsTheExampleAndReportsItsPointCount) {
  TempCase scratch;
  TempCase folder;
  CopyExample("pd-parsec3-de", folder);
  const CliResult result = RunBlade(folder.Dir().string(), scratch);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The count comes from the file itself, so the message is held to what was really written.
  const std::vector<Point> contour = ReadPoints(folder.Path("BP24data.prn"));
  EXPECT_NE(result.out.find("Initial blade: " + std::to_string(contour.size()) +
                            " points in BP24data.prn\n"),
            std::string::npos)
      << result.out;
}

TEST(BladeCommandTest, ShorterPanelsGiveMorePoints) {
  TempCase scratch;
  TempCase coarse;
  // Two copies, because both runs write a file of the same name.
  TempCase fine;
  CopyExample("pd-bezier-de", coarse);
  CopyExample("pd-bezier-de", fine);
  ASSERT_EQ(RunBlade(coarse.Dir().string(), scratch).status, 0);
  ASSERT_EQ(RunBlade("--max-panel-length 0.02 " + fine.Dir().string(), scratch).status, 0);
  EXPECT_GT(ReadPoints(fine.Path("Bdata.prn")).size(), ReadPoints(coarse.Path("Bdata.prn")).size());
}

TEST(BladeCommandTest, RejectedDesignAndMissingFilesExitWithOne) {
  TempCase scratch;
  {
    TempCase folder;
    CopyExample("pd-bezier-de", folder);
    folder.Write("camber.dat", "0.1\n0.2\n0.3\n0.08\n0.45\n0.6\n0.8\n0.03\n");
    const CliResult result = RunBlade(folder.Dir().string(), scratch);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("(1)  Each Bezier curve is a 1-1 function."), std::string::npos)
        << result.err;
  }
  {
    TempCase folder;
    CopyExample("pd-bezier-de", folder);
    // 0.003 is a valid option value that leads to too many points, so the status is 1. The values
    // 0 and -1 are refused as usage errors with 2.
    const CliResult result = RunBlade("--max-panel-length 0.003 " + folder.Dir().string(), scratch);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("(4)  Blade has fewer than 400 data points."), std::string::npos)
        << result.err;
  }
  {
    TempCase empty;  // a case with nothing but its optimizer's choice
    empty.Write("Optimizr.r", "DE\n1000\n");
    const CliResult result = RunBlade(empty.Dir().string(), scratch);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("GeomType.r"), std::string::npos) << result.err;
  }
}

TEST(BladeCommandTest, UsageErrorsExitWithTwo) {
  TempCase scratch;
  TempCase folder;
  CopyExample("pd-bezier-de", folder);
  const std::string dir = folder.Dir().string();
  // Four of the five name a folder that would build, so only the arguments can be the reason for
  // the refusal.
  const std::string cases[] = {"--max-panel-length 0 " + dir, "--max-panel-length -1 " + dir,
                               "--bogus " + dir, dir + " " + dir, "/no/such/folder/anywhere"};
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunBlade(arguments, scratch).status, 2);
  }
  // Shows that the arguments were refused before anything was built.
  EXPECT_FALSE(folder.Exists("Bdata.prn"));
}

// A case that holds a finished run keeps that run's result set: blade
// refuses to write the initial blade over it (naming -o), and -o DIR puts
// the initial blade's files, with or without the flow, into DIR.
TEST(BladeCommandTest, AFinishedRunKeepsItsResultFiles) {
  TempCase scratch;
  TempCase folder;
  CopyExample("pd-bezier-de", folder);
  const std::vector<std::string> results = {"ConvHistory.prn", "Bdata.prn", "BCTRL.prn",
                                            "PresDist.prn",    "Vbles.prn", "animPD.prn"};
  // This file is what marks the run as finished: once it is removed at the end of the test, the
  // same command succeeds although the other results are still there.
  folder.Write("ConvHistory.prn", "1   2.637937\n");
  for (const std::string& name : results) {
    // Each file gets a text of its own, so an overwritten or swapped file shows up in the
    // comparison.
    if (name != "ConvHistory.prn") folder.Write(name, "earlier " + name);
  }
  auto kept = [&] {
    EXPECT_EQ(folder.Read("ConvHistory.prn"), "1   2.637937\n");
    for (const std::string& name : results) {
      if (name != "ConvHistory.prn") {
        EXPECT_EQ(folder.Read(name), "earlier " + name) << name;
      }
    }
  };
  for (const char* flags : {"", "--flow "}) {
    SCOPED_TRACE(flags);
    const CliResult refused = RunBlade(flags + folder.Dir().string(), scratch);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("holds a finished run"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("-o DIR"), std::string::npos) << refused.err;
    kept();

    TempCase out;
    // Only the parent exists; the command has to create this folder itself.
    const std::filesystem::path dir = out.Path("initial");
    const CliResult written =
        RunBlade(std::string(flags) + "-o " + dir.string() + " " + folder.Dir().string(), scratch);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_GT(ReadPoints(dir / "Bdata.prn").size(), 10u);
    EXPECT_EQ(std::filesystem::exists(dir / "PresDist.prn"), std::string(flags) == "--flow ");
    EXPECT_FALSE(std::filesystem::exists(dir / "InterDes.r"));  // only what the build wrote
    // Checked again because writing to another folder must leave the case untouched as well.
    kept();
  }
  // A case without a finished run still gets its files in place.
  folder.Remove("ConvHistory.prn");
  EXPECT_EQ(RunBlade(folder.Dir().string(), scratch).status, 0);
  // The old text is gone, so the build did replace the file in place.
  EXPECT_NE(folder.Read("Bdata.prn"), "earlier Bdata.prn");
}

}  // namespace
}  // namespace korvane
