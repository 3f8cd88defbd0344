// The blade file writers, each read back by the reader the file is meant
// for: the Selig airfoil file by the contour reader of the analysis (and the
// same pressure distribution from the solver), the profile targets by the
// option-file readers, the CSV and DXF files by small readers of their
// formats.
#include "geometry/blade_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/option_files.h"
#include "flow/cascade_solver.h"
#include "flow/contour_file.h"
#include "geometry/profiles.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// Written with ten decimals: a point read back is within this of its own.
constexpr double kPrinted = 1e-10;

BladeProfile Section(const char* name, double camberDeg = 0.0, int points = 121) {
  ProfileDefinition section;
  EXPECT_TRUE(ParseProfileName(name, &section));
  section.camberAngleDeg = camberDeg;
  ProfileOptions options;
  options.points = points;
  BladeProfile blade;
  const Status status = GenerateProfile(section, options, &blade);
  EXPECT_TRUE(status) << status.message;
  return blade;
}

CascadeSolution Solve(int count, const double* x1, const double* y1) {
  FlowScratch scratch;
  CascadeSolution solution;
  EXPECT_TRUE(SolveCascadeFlow(&solution, count, x1, y1, 0.9, 25.0, 1.0, 40.0, nullptr, scratch));
  return solution;
}

CascadeSolution Solve(const BladeProfile& blade) {
  std::vector<double> x(blade.count + 1), y(blade.count + 1);
  for (int i = 0; i < blade.count; ++i) x[i + 1] = blade.x[i], y[i + 1] = blade.y[i];
  return Solve(blade.count, x.data(), y.data());
}

// Symmetric sections have their leading edge P_0 as their foremost point,
// where the contour reader splits a Selig file into its surfaces: the same
// contour comes back, and with it the same pressure distribution.
// Symmetric and cambered sections alike: a cambered one reaches a little
// ahead of its leading edge point, and still comes back point for point.
TEST(BladeExportTest, SeligFileReadsBackAsTheSameContourAndFlow) {
  TempCase folder;
  const struct {
    const char* name;
    double camber;
  } sections[] = {{"naca0012", 0.0}, {"naca65-010", 0.0}, {"dca-06", 0.0},
                  {"naca4412", 0.0}, {"naca65-(12)10", 0.0}, {"c4-10", 40.0}};
  for (const auto& [name, camber] : sections) {
    SCOPED_TRACE(name);
    const BladeProfile blade = Section(name, camber);
    const std::filesystem::path file = folder.Path(std::string(name) + ".dat");
    ASSERT_TRUE(WriteBladeFile(file, BladeFileFormat::kSelig, blade, name));
    const std::string text = folder.Read(file.filename().string());
    EXPECT_EQ(text.substr(0, text.find('\n')), name);

    ContourPoints read;
    const Status status = ReadContourFile(file.string(), &read);
    ASSERT_TRUE(status) << status.message;
    EXPECT_EQ(read.note, "");
    ASSERT_EQ(read.count, blade.count);
    for (int i = 0; i < blade.count; ++i) {
      EXPECT_NEAR(read.x[i + 1], blade.x[i], kPrinted) << i;
      EXPECT_NEAR(read.y[i + 1], blade.y[i], kPrinted) << i;
    }
    // The points moved by rounding in their fifteenth decimal: the flow is
    // the written blade's far below the sixth decimal the pressure file
    // prints.
    const CascadeSolution original = Solve(blade);
    const CascadeSolution back = Solve(read.count, read.x.data(), read.y.data());
    ASSERT_EQ(back.pd.count, original.pd.count);
    for (int i = 1; i <= original.pd.count; ++i) {
      EXPECT_NEAR(back.pd.cp[i], original.pd.cp[i],
                  1e-9 * std::max(1.0, std::abs(original.pd.cp[i])))
          << i;
      EXPECT_NEAR(back.pd.xc[i], original.pd.xc[i], 1e-9) << i;
    }
    EXPECT_NEAR(back.beta2, original.beta2, 1e-9);
  }
}

TEST(BladeExportTest, ProfileTargetsReadBackAsTheContour) {
  TempCase folder;
  NullConsole quiet;
  const BladeProfile blade = Section("naca65-(12)10", 0.0, 81);
  std::array<double, kMaxTargetPoints + 1> x{}, y{};

  ASSERT_TRUE(WriteBladeFile(folder.Path("naca.dat"), BladeFileFormat::kNacaTarget, blade,
                             "naca65-(12)10 a long name"));
  int count = 0;
  const Status naca =
      ReadNacaTarget(folder.Folder(), "naca.dat", x.data(), y.data(), &count, quiet);
  ASSERT_TRUE(naca) << naca.message;
  EXPECT_EQ(folder.Read("naca.dat").substr(0, 28), "NACA naca65-(12)10_a profile");
  ASSERT_EQ(count, blade.count);
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(x[i + 1], blade.x[i], kPrinted) << i;
    EXPECT_NEAR(y[i + 1], blade.y[i], kPrinted) << i;
  }

  ASSERT_TRUE(WriteBladeFile(folder.Path("xy.dat"), BladeFileFormat::kTwoColumnTarget, blade, ""));
  count = 0;
  ASSERT_TRUE(ReadXYColumns(folder.Folder(), "xy.dat", x.data(), y.data(), &count, quiet));
  ASSERT_EQ(count, blade.count);
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(x[i + 1], blade.x[i], kPrinted) << i;
    EXPECT_NEAR(y[i + 1], blade.y[i], kPrinted) << i;
  }
}

TEST(BladeExportTest, CsvHasAHeaderAndTheClosedContour) {
  const BladeProfile blade = Section("dca-08", 20.0, 41);
  std::istringstream in(BladeFileText(BladeFileFormat::kCsv, blade, "ignored"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "x,y");
  int i = 0;
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    ASSERT_LT(i, blade.count);
    EXPECT_NEAR(std::stod(line.substr(0, comma)), blade.x[i], kPrinted);
    EXPECT_NEAR(std::stod(line.substr(comma + 1)), blade.y[i], kPrinted);
    ++i;
  }
  EXPECT_EQ(i, blade.count);
}

// DXF group pairs: a code line and a value line.
struct Group {
  int code;
  std::string value;
};

std::vector<Group> Groups(const std::string& text) {
  std::istringstream in(text);
  std::vector<Group> groups;
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value))
    groups.push_back({std::stoi(code), value});
  return groups;
}

TEST(BladeExportTest, DxfHoldsOneClosedPolylineWithEveryPoint) {
  const BladeProfile blade = Section("naca4412", 0.0, 61);
  const std::vector<Group> groups = Groups(BladeFileText(BladeFileFormat::kDxf, blade, ""));
  ASSERT_GE(groups.size(), 4u);
  // An R12 file: its version in the header.
  bool r12 = false;
  for (size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i].code == 9 && groups[i].value == "$ACADVER") r12 = groups[i + 1].value == "AC1009";
  }
  EXPECT_TRUE(r12);
  EXPECT_EQ(groups.back().code, 0);
  EXPECT_EQ(groups.back().value, "EOF");

  int polylines = 0, closedFlag = -1;
  std::vector<std::pair<double, double>> vertices;
  bool inVertex = false, inPolyline = false, sequenceEnded = false;
  for (const Group& g : groups) {
    if (g.code == 0) {
      inVertex = g.value == "VERTEX";
      inPolyline = g.value == "POLYLINE";
      if (inPolyline) ++polylines;
      if (inVertex) vertices.emplace_back(NAN, NAN);
      if (g.value == "SEQEND") sequenceEnded = true;
    } else if (inPolyline && g.code == 70) {
      closedFlag = std::stoi(g.value);
    } else if (inVertex && g.code == 10) {
      vertices.back().first = std::stod(g.value);
    } else if (inVertex && g.code == 20) {
      vertices.back().second = std::stod(g.value);
    }
  }
  EXPECT_EQ(polylines, 1);
  EXPECT_EQ(closedFlag & 1, 1);
  EXPECT_TRUE(sequenceEnded);
  // Every point once: the closed flag stands for the repeated leading edge.
  ASSERT_EQ(static_cast<int>(vertices.size()), blade.count - 1);
  for (int i = 0; i + 1 < blade.count; ++i) {
    EXPECT_NEAR(vertices[i].first, blade.x[i], kPrinted) << i;
    EXPECT_NEAR(vertices[i].second, blade.y[i], kPrinted) << i;
  }
}

// The name line must read as a name, or the reader would take it for the
// first point.
TEST(BladeExportTest, SeligNameLineAlwaysReadsAsAName) {
  const BladeProfile blade = Section("naca0012", 0.0, 21);
  for (const char* name : {"", "1", "-2 blade", "# note", "two\nlines"}) {
    SCOPED_TRACE(name);
    const std::string text = BladeFileText(BladeFileFormat::kSelig, blade, name);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), blade.count + 1);
    ContourPoints read;
    const Status status = ParseContourText(text, &read);
    ASSERT_TRUE(status) << status.message;
    EXPECT_EQ(read.count, blade.count);
  }
}

TEST(BladeExportTest, ContoursOutOfLayoutAreRefusedAndNothingIsWritten) {
  TempCase folder;
  const BladeProfile good = Section("naca0012", 0.0, 21);
  folder.Write("kept.dat", "earlier\n");
  struct Case {
    const char* what;
    BladeProfile blade;
    const char* message;
  };
  std::vector<Case> cases;
  BladeProfile even = good;
  even.count = 20;
  even.x[19] = even.y[19] = 0.0;
  cases.push_back({"even count", even, "even number of points (20)"});
  BladeProfile open = good;
  open.y[20] = 0.001;
  cases.push_back({"not closed", open, "not closed"});
  BladeProfile bad = good;
  bad.x[7] = NAN;
  cases.push_back({"not a number", bad, "point 8 of the contour is not a number"});
  BladeProfile tiny = good;
  tiny.count = 3;
  cases.push_back({"too few", tiny, "the contour has 3 points; 5 to 400 can be written"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status =
        WriteBladeFile(folder.Path("kept.dat"), BladeFileFormat::kSelig, c.blade, "x");
    ASSERT_FALSE(status);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    EXPECT_EQ(folder.Read("kept.dat"), "earlier\n");
  }
}

// Written through a temporary and a rename: a file that cannot be put in
// place leaves nothing behind, and a replaced file is replaced whole.
TEST(BladeExportTest, FilesAreWrittenWholeOrNotAtAll) {
  TempCase folder;
  const BladeProfile blade = Section("naca0012", 0.0, 21);
  const Status missing =
      WriteBladeFile(folder.Path("no/such/folder/out.dat"), BladeFileFormat::kSelig, blade, "x");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message.find("cannot write"), std::string::npos);
  EXPECT_NE(missing.message.find("out.dat"), std::string::npos);

  folder.Write("out.csv", std::string(100000, 'z'));
  ASSERT_TRUE(WriteBladeFile(folder.Path("out.csv"), BladeFileFormat::kCsv, blade, ""));
  EXPECT_EQ(folder.Read("out.csv"), BladeFileText(BladeFileFormat::kCsv, blade, ""));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"out.csv"});

  // A relative name lands in the current folder.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  const Status relative = WriteBladeFile("relative.dat", BladeFileFormat::kSelig, blade, "x");
  std::filesystem::current_path(here);
  EXPECT_TRUE(relative) << relative.message;
  EXPECT_TRUE(folder.Exists("relative.dat"));
}

}  // namespace
}  // namespace korvane
