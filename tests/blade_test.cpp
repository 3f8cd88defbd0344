/*
 * Builds Bezier blades from fixed sets of design variables and checks the result at three levels:
 * the variables, the sampled camber and thickness stations, and the closed contour. A build goes
 * through the variable checks, the station sampling and the surface test; it returns 1 with a
 * filled profile or 0 with a count of zero. The stations stay in the caller's scratch, so tests
 * can read them after the call, even after a folded surface has failed. Files are asked for
 * through an optional output argument, and their text is read back and compared with the scratch
 * and the profile. The last tests check that builds do not allocate and that concurrent builds,
 * given separate scratch objects, agree exactly with sequential ones.
 */
#include "geometry/blade.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// Design variables in the order the builder takes them. Camber values 0 to 3 are two control
// points, (c0, c1) and (c2, c3); c4 is the abscissa where the two camber parts join, at height c3,
// c5 is a further abscissa at that height, and (c6, c7) is the last inner point. In the thickness
// set t0 is a height at x = 0, (t1, t2) is a point, t3 is the join and t4 a further abscissa, both
// at height t2, and (t5, t6) is the last inner point.
struct BezierSet {
  double camber[kBezierCamberVariables];
  double thickness[kBezierThicknessVariables];
};

// The example set of the Bezier parameterization.
constexpr BezierSet kExample = {{0.1, 0.05, 0.3, 0.08, 0.45, 0.6, 0.8, 0.03},
                                {0.02, 0.15, 0.05, 0.35, 0.6, 0.85, 0.02}};

// A thick nose on a steeply rising camber line: the upper surface wraps
// back around the leading edge.
constexpr BezierSet kWrappingNose = {{0.2, 0.28, 0.3, 0.3, 0.45, 0.6, 0.8, 0.3},
                                     {0.025, 0.15, 0.06, 0.35, 0.6, 0.85, 0.024}};

// Steep camber with a thick blade: a surface stops being a function of x
// beyond the nose region.
constexpr BezierSet kFoldedSurface = {{0.06, 0.28, 0.3, 0.48, 0.45, 0.6, 0.8, 0.02},
                                      {0.05, 0.15, 0.12, 0.35, 0.6, 0.85, 0.1}};

// Returns the builder's own 1 or 0. A null output means that no files are wanted; the console is
// passed separately because the build takes one even then.
int Build(const BezierSet& set, double maxPanel, GeometryScratch& scratch, BladeProfile& blade,
          const GeometryOutput* output, Console& console) {
  return BuildBezierGeometry(set.camber, set.thickness, maxPanel, scratch, &blade, output, console);
}

// Reads pairs until the first one that does not parse and ignores line breaks. Text that is cut
// short or laid out differently can still give points, so the file test also counts lines and
// compares their format.
std::vector<std::pair<double, double>> ParsePoints(const std::string& text) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(text);
  double x, y;
  while (in >> x >> y) points.emplace_back(x, y);
  return points;
}

// Counts newline characters, so a last line without its newline is not counted. Equality with the
// number of points therefore also requires a newline after the final point.
int LineCount(const std::string& text) {
  int lines = 0;
  for (char ch : text) lines += ch == '\n';
  return lines;
}

// In the order in which they are written, which the test with the missing folder sees in its error
// messages.
const char* const kBezierFiles[] = {"Bcctl.prn", "Btctl.prn", "BCTRL.prn",
                                    "Bcamb.prn", "Bthic.prn", "Bdata.prn"};

TEST(BezierVariablesTest, Checks) {
  struct Case {
    const char* name;
    // A std::function rather than a function pointer, because the two not-a-number cases capture a
    // value and such lambdas do not convert to a pointer.
    std::function<void(BezierSet&)> change;
    bool accepted;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each change breaks one rule of the example set, so a wrong answer points to that rule. The
  // spacing cases bracket a minimum gap: with c4 = 0.45, moving c2 to 0.41 leaves 0.04 and is
  // refused, while 0.39 leaves 0.06 and is accepted. Order matters as well: c6 = 0.55 lies ahead
  // of c5 = 0.6 and is refused.
  const Case cases[] = {
      {"example set", [](BezierSet&) {}, true},
      {"t0 = 0", [](BezierSet& s) { s.thickness[0] = 0.0; }, false},
      {"t2 = 0", [](BezierSet& s) { s.thickness[2] = 0.0; }, false},
      {"t6 negative", [](BezierSet& s) { s.thickness[6] = -0.01; }, false},
      {"c4 = 1", [](BezierSet& s) { s.camber[4] = 1.0; }, false},
      {"c0 = 0", [](BezierSet& s) { s.camber[0] = 0.0; }, false},
      {"t5 = 1", [](BezierSet& s) { s.thickness[5] = 1.0; }, false},
      {"c2 = c4", [](BezierSet& s) { s.camber[2] = s.camber[4]; }, false},
      {"t4 = t5", [](BezierSet& s) { s.thickness[4] = s.thickness[5]; }, false},
      {"c6 before c5", [](BezierSet& s) { s.camber[6] = 0.55; }, false},
      {"t1 after t3", [](BezierSet& s) { s.thickness[1] = 0.4; }, false},
      {"c4 - c2 = 0.04", [](BezierSet& s) { s.camber[2] = 0.41; }, false},
      {"c4 - c2 = 0.06", [](BezierSet& s) { s.camber[2] = 0.39; }, true},
      {"c5 - c4 = 0.04", [](BezierSet& s) { s.camber[5] = 0.49; }, false},
      {"t3 - t1 = 0.04", [](BezierSet& s) { s.thickness[1] = 0.31; }, false},
      {"t4 - t3 = 0.04", [](BezierSet& s) { s.thickness[4] = 0.39; }, false},
      {"negative camber heights", [](BezierSet& s) {
         s.camber[1] = -0.05;
         s.camber[3] = -0.08;
         s.camber[7] = -0.03;
       }, true},
      {"abscissa not a number", [nan](BezierSet& s) { s.camber[5] = nan; }, false},
      {"height not a number", [nan](BezierSet& s) { s.thickness[2] = nan; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that changes do not add up from one case to the next.
    BezierSet set = kExample;
    c.change(set);
    EXPECT_EQ(BezierVariablesAcceptable(set.camber, set.thickness), c.accepted ? 1 : 0) << c.name;
  }
}

TEST(BezierVariablesTest, RejectedSetBuildsAndWritesNothing) {
  testing::TempCase temp;
  const CaseFolder folder = temp.Folder();
  StringConsole console;
  // Output is requested here on purpose: without it the absence of files would prove nothing about
  // the rejection.
  const GeometryOutput output{&folder, &console, kBezierFilePrefix};
  BezierSet set = kExample;
  set.thickness[0] = 0.0;
  GeometryScratch scratch;
  BladeProfile blade;
  EXPECT_EQ(Build(set, kDefaultMaxPanelLength, scratch, blade, &output, console), 0);
  EXPECT_EQ(blade.count, 0);
  for (const char* name : kBezierFiles) EXPECT_FALSE(temp.Exists(name)) << name;
  EXPECT_EQ(console.Text(), "");
}

// The variable check accepts these same three heights in its table, yet the build returns 0. An
// acceptable set is thus no promise of a blade, and callers have to test the build's result too.
TEST(BezierVariablesTest, NegativeCamberIsLeftToTheCurveTests) {
  BezierSet set = kExample;
  set.camber[1] = -0.05;
  set.camber[3] = -0.08;
  set.camber[7] = -0.03;
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  // The leading-edge camber part falls: the 1-1 test rejects it.
  EXPECT_EQ(Build(set, kDefaultMaxPanelLength, scratch, blade, nullptr, console), 0);
}

class ExampleBladeTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so the tests below can index the
  // stations without checking again that the build succeeded.
  void SetUp() override {
    ASSERT_EQ(Build(kExample, kDefaultMaxPanelLength, scratch_, blade_, nullptr, console_), 1);
  }
  // Numbers the stations of both thickness parts in one run from the leading edge: k below leCount
  // is in the first list, and the rest continue in the second from index 0. The caller keeps k
  // below Total().
  ThicknessPoint Station(int k) const {
    const ThicknessStations& st = scratch_.thickness;
    return k < st.leCount ? st.le[k] : st.te[k - st.leCount];
  }
  // The same numbering for camber, but with the camber list's own leCount. The example's camber
  // parts join at 0.45 and its thickness parts at 0.35, so one station number can fall in
  // different parts of the two curves.
  CamberStation Camber(int k) const {
    const CamberStations& cs = scratch_.camber;
    return k < cs.leCount ? cs.le[k] : cs.te[k - cs.leCount];
  }
  StringConsole console_;
  GeometryScratch scratch_;
  BladeProfile blade_;
};

TEST_F(ExampleBladeTest, ContourIsClosedWithTwoPointsPerStation) {
  const int M = scratch_.thickness.Total();
  EXPECT_EQ(scratch_.camber.Total(), M);
  // M stations give M upper points from leading to trailing edge and M - 1 more on the way back,
  // because the trailing-edge point is shared while the leading edge is repeated to close the
  // contour. Five stations make nine points.
  EXPECT_EQ(blade_.count, 2 * M - 1);
  EXPECT_LE(blade_.count, kMaxContourPoints);
  EXPECT_EQ(blade_.x[0], 0.0);
  EXPECT_EQ(blade_.y[0], 0.0);
  EXPECT_EQ(blade_.x[blade_.count - 1], 0.0);
  EXPECT_EQ(blade_.y[blade_.count - 1], 0.0);
  EXPECT_NEAR(blade_.x[M - 1], 1.0, 1e-12);
  EXPECT_NEAR(blade_.y[M - 1], 0.0, 1e-12);
  // Upper surface above the lower one at the same station.
  for (int k = 1; k < M - 1; ++k) {
    // Point k on the upper surface and point count - 1 - k on the lower one belong to the same
    // station: with nine points, 1 pairs with 7. The two edges are left out because there both
    // surfaces meet.
    EXPECT_GT(blade_.y[k], blade_.y[blade_.count - 1 - k]) << k;
  }
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(ExampleBladeTest, StationsFollowThePanelRule) {
  const ThicknessStations& st = scratch_.thickness;
  EXPECT_EQ(st.le[0].x, 0.0);
  EXPECT_EQ(st.le[0].y, 0.0);
  // The first step is checked apart: the thickness is zero at station 0, so a panel of twice the
  // ordinate would have no length and the sampling could not leave the leading edge.
  EXPECT_NEAR(std::hypot(st.le[1].x, st.le[1].y), 0.001, 0.0001);

  const int M = st.Total();
  int capped = 0;
  // The last station is the trailing edge put in place of a too-thin
  // candidate, so its panel is exempt.
  for (int k = 2; k < M - 1; ++k) {
    const ThicknessPoint p = Station(k - 1);
    const ThicknessPoint q = Station(k);
    // The panel length comes from the station it starts at, not the one it ends at. An ordinate of
    // 0.004 asks for a panel of 0.008 unless the maximum is smaller, and the station found may
    // miss that by a tenth.
    const double panel = std::min(2.0 * p.y, kDefaultMaxPanelLength);
    EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y), panel, 0.1 * panel + 1e-12) << k;
    // Counts stations where twice the ordinate exceeds 0.04, so that the test fails if the thick
    // middle of the blade was hardly sampled.
    if (p.y > 0.02) ++capped;
  }
  EXPECT_GT(capped, 10);
  // The thickness curve thins below 0.001 only at the very end: the part
  // ends at its last control point.
  EXPECT_EQ(Station(M - 1).x, 1.0);
  EXPECT_EQ(Station(M - 1).y, 0.0);
  EXPECT_GE(Station(M - 2).y, 0.001);
}

TEST_F(ExampleBladeTest, CamberStationsSitAtTheThicknessStations) {
  const int M = scratch_.thickness.Total();
  const double maxCamberX = kExample.camber[4];
  for (int k = 0; k < M; ++k) {
    EXPECT_NEAR(Camber(k).x, Station(k).x, 1e-8) << k;
  }
  // The camber parts switch at the maximum-camber point.
  const CamberStations& cs = scratch_.camber;
  // A station exactly at the join belongs to the trailing-edge part, hence the strict test on one
  // side and the inclusive one on the other.
  EXPECT_LT(cs.le[cs.leCount - 1].x, maxCamberX);
  EXPECT_GE(cs.te[0].x, maxCamberX);
  EXPECT_EQ(cs.te[cs.teCount - 1].t, 1.0);
  EXPECT_EQ(cs.le[0].t, 0.0);
}

// The camber stations are searched while the thickness stations are still
// being sampled: each must be what the search from the station before gives
// once all thickness stations are known, to the last bit.
TEST(CamberStationsTest, AreTheSequentialSearchesParameters) {
  const BezierSet sets[] = {kExample, kWrappingNose};
  for (const BezierSet& set : sets) {
    for (double maxPanel : {kDefaultMaxPanelLength, 0.02, 0.1}) {
      StringConsole console;
      GeometryScratch scratch;
      BladeProfile blade;
      ASSERT_EQ(Build(set, maxPanel, scratch, blade, nullptr, console), 1) << maxPanel;
      const ThicknessStations& st = scratch.thickness;
      const CamberStations& cs = scratch.camber;
      const BladeCurves& curves = scratch.curves;
      BasisScratch basis;
      // Repeats one search from the given starting parameter and evaluates the curve there. The
      // comparisons are exact because the same inputs through the same arithmetic must give the
      // same bits; a tolerance would hide a search begun from a different station.
      auto check = [&](const BezierCurve& curve, const CoefficientTable& table,
                       const CamberStation& station, double X, double tStart) {
        const double t = CamberParameterAt(X, tStart, curve, table, basis, console);
        EXPECT_EQ(station.t, t) << X;
        const CurveDerivatives d = EvaluateWithDerivatives(curve, table, t, false, basis);
        EXPECT_EQ(station.x, d.x) << X;
        EXPECT_EQ(station.y, d.y) << X;
        EXPECT_EQ(station.dx, d.dx) << X;
        EXPECT_EQ(station.dy, d.dy) << X;
      };
      auto thicknessX = [&st](int k) {
        return k < st.leCount ? st.le[k].x : st.te[k - st.leCount].x;
      };
      // Leading-edge camber part from t = 0, then the trailing-edge part from
      // t = 0 again, up to the trailing edge (t = 1, no search).
      for (int k = 1; k < cs.leCount; ++k) {
        check(curves.camberLe(), curves.TableOf(kCamberLe), cs.le[k], thicknessX(k),
              cs.le[k - 1].t);
      }
      // Thickness stations are numbered across both parts, so the trailing-edge camber station k
      // belongs to station leCount + k. The loop stops one short because the last station is set
      // to t = 1 rather than searched for.
      for (int k = 0; k + 1 < cs.teCount; ++k) {
        check(curves.camberTe(), curves.TableOf(kCamberTe), cs.te[k], thicknessX(cs.leCount + k),
              k == 0 ? 0.0 : cs.te[k - 1].t);
      }
      EXPECT_EQ(cs.te[cs.teCount - 1].t, 1.0);
      // The repeated searches write to the same console as the build, so this covers the messages
      // of both.
      EXPECT_EQ(console.Text(), "");
    }
  }
}

TEST(BladeLimitsTest, TooFinePanelsAreRejectedWithoutFiles) {
  // 0.005 gives more than 200 stations in all (beyond the contour limit);
  // 0.003 needs more than 200 on one thickness part.
  for (double maxPanel : {0.005, 0.003}) {
    testing::TempCase temp;
    const CaseFolder folder = temp.Folder();
    StringConsole console;
    const GeometryOutput output{&folder, &console, kBezierFilePrefix};
    GeometryScratch scratch;
    BladeProfile blade;
    EXPECT_EQ(Build(kExample, maxPanel, scratch, blade, &output, console), 0) << maxPanel;
    EXPECT_EQ(blade.count, 0);
    for (const char* name : kBezierFiles) EXPECT_FALSE(temp.Exists(name)) << name;
  }
  // A panel length that still fits gives the largest contours.
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  // The other side of the limit: halving this panel length to 0.005 is refused above. More than
  // 200 points here means more than 100 stations, which shows that the accepted case is a long
  // contour and not a trivial one.
  ASSERT_EQ(Build(kExample, 0.01, scratch, blade, nullptr, console), 1);
  EXPECT_GT(blade.count, 200);
  EXPECT_LE(blade.count, kMaxContourPoints);
}

TEST(GeometryFilesTest, FinalOutputWritesAllFilesInTheirFormats) {
  testing::TempCase temp;
  const CaseFolder folder = temp.Folder();
  StringConsole console;
  const GeometryOutput output{&folder, &console, kBezierFilePrefix};
  GeometryScratch scratch;
  BladeProfile blade;
  ASSERT_EQ(Build(kExample, kDefaultMaxPanelLength, scratch, blade, &output, console), 1);

  // The join (0.45, 0.08) appears twice, as the last point of the leading-edge part and the first
  // of the trailing-edge part. Its height, and that of the point at 0.6, is c3 = 0.08.
  EXPECT_EQ(temp.Read("Bcctl.prn"),
            "         0          0\n"
            "       0.1       0.05\n"
            "       0.3       0.08\n"
            "      0.45       0.08\n"
            "      0.45       0.08\n"
            "       0.6       0.08\n"
            "       0.8       0.03\n"
            "         1          0\n");
  EXPECT_EQ(temp.Read("Btctl.prn"),
            "         0          0\n"
            "         0       0.02\n"
            "      0.15       0.05\n"
            "      0.35       0.05\n"
            "      0.35       0.05\n"
            "       0.6       0.05\n"
            "      0.85       0.02\n"
            "         1          0\n");
  // Each row pairs a thickness point in the first two columns with a camber point in the last two:
  // the second row holds (0, 0.02) and (0.1, 0.05). A blank line separates the leading-edge rows
  // from the trailing-edge rows.
  EXPECT_EQ(temp.Read("BCTRL.prn"),
            "0.000000 0.000000 0.000000 0.000000\n"
            "0.000000 0.020000 0.100000 0.050000\n"
            "0.150000 0.050000 0.300000 0.080000\n"
            "0.350000 0.050000 0.450000 0.080000\n"
            "\n"
            "0.350000 0.050000 0.450000 0.080000\n"
            "0.600000 0.050000 0.600000 0.080000\n"
            "0.850000 0.020000 0.800000 0.030000\n"
            "1.000000 0.000000 1.000000 0.000000\n");
  EXPECT_EQ(console.Text(),
            "\n8 camber control points in file 'CambCtrl.prn'"
            "\n8 thickness control points in file 'ThicCtrl.prn'");

  const int M = scratch.thickness.Total();
  const std::string camberText = temp.Read("Bcamb.prn");
  const std::string thicknessText = temp.Read("Bthic.prn");
  const std::string dataText = temp.Read("Bdata.prn");
  EXPECT_EQ(LineCount(camberText), M);
  EXPECT_EQ(LineCount(thicknessText), M);
  EXPECT_EQ(LineCount(dataText), blade.count);
  // Every line is one point, written as "%10.6g %10.6g".
  for (const std::string* text : {&camberText, &thicknessText, &dataText}) {
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
      double x, y;
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &x, &y), 2) << line;
      char expected[64];
      // Printing the parsed numbers again must give the same line. Six significant digits survive
      // the way into a double and back, so any difference comes from the layout or the precision
      // of the file.
      std::snprintf(expected, sizeof expected, "%10.6g %10.6g", x, y);
      ASSERT_EQ(line, expected);
    }
  }
  const auto camber = ParsePoints(camberText);
  const auto thickness = ParsePoints(thicknessText);
  const auto data = ParsePoints(dataText);
  ASSERT_EQ(static_cast<int>(data.size()), blade.count);
  for (int k = 0; k < blade.count; ++k) {
    // Below 1, six significant digits are off by at most 5e-7, so an absolute tolerance of 1e-6 is
    // enough.
    EXPECT_NEAR(data[k].first, blade.x[k], 1e-6) << k;
    EXPECT_NEAR(data[k].second, blade.y[k], 1e-6) << k;
  }
  // Six significant digits of the stations, leading-edge lists first.
  auto close = [](double written, double value) {
    return std::fabs(written - value) <= 5e-6 * std::fabs(value) + 1e-12;
  };
  ASSERT_EQ(static_cast<int>(camber.size()), M);
  ASSERT_EQ(static_cast<int>(thickness.size()), M);
  const ThicknessStations& st = scratch.thickness;
  const CamberStations& cs = scratch.camber;
  for (int k = 0; k < M; ++k) {
    const ThicknessPoint th = k < st.leCount ? st.le[k] : st.te[k - st.leCount];
    const CamberStation c = k < cs.leCount ? cs.le[k] : cs.te[k - cs.leCount];
    EXPECT_TRUE(close(thickness[k].first, th.x) && close(thickness[k].second, th.y)) << k;
    EXPECT_TRUE(close(camber[k].first, c.x) && close(camber[k].second, c.y)) << k;
  }
}

TEST(GeometryFilesTest, NothingIsWrittenWithoutFinalOutput) {
  testing::TempCase temp;
  StringConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  ASSERT_EQ(Build(kExample, kDefaultMaxPanelLength, scratch, blade, nullptr, console), 1);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Dir()));
  EXPECT_EQ(console.Text(), "");
}

TEST(GeometryFilesTest, UnopenableFilesAreReportedAndSkipped) {
  testing::TempCase temp;
  const CaseFolder folder(temp.Dir() / "missing");
  StringConsole console;
  const GeometryOutput output{&folder, &console, kBezierFilePrefix};
  GeometryScratch scratch;
  BladeProfile blade;
  // A failed write does not change the geometric result: the build still returns 1 with a filled
  // contour, and each file that cannot be opened adds one message before the next is tried.
  EXPECT_EQ(Build(kExample, kDefaultMaxPanelLength, scratch, blade, &output, console), 1);
  EXPECT_GT(blade.count, 0);
  EXPECT_EQ(console.Text(),
            "\nError opening Bcctl.prn\nError opening Btctl.prn\nError opening BCTRL.prn"
            "\nError opening Bcamb.prn\nError opening Bthic.prn\nError opening Bdata.prn");
}

TEST(GeometryFilesTest, PrefixNamesTheFiles) {
  testing::TempCase temp;
  const CaseFolder folder = temp.Folder();
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  ASSERT_EQ(Build(kExample, kDefaultMaxPanelLength, scratch, blade, nullptr, console), 1);
  const GeometryOutput output{&folder, &console, kBP3333FilePrefix};
  // The writer works from the stations and curves left in the scratch, so a build has to come
  // first. With no contour and a count of 0 it leaves out the data file and still writes the other
  // five.
  WriteGeometryFiles(scratch, output, nullptr, 0);
  for (const char* name : {"BP33cctl.prn", "BP33tctl.prn", "BP33CTRL.prn", "BP33camb.prn",
                           "BP33thic.prn"}) {
    EXPECT_TRUE(temp.Exists(name)) << name;
  }
  EXPECT_FALSE(temp.Exists("BP33data.prn"));
}

TEST(SurfaceChecksTest, UpperSurfaceMayWrapAroundTheNose) {
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  ASSERT_EQ(Build(kWrappingNose, kDefaultMaxPanelLength, scratch, blade, nullptr, console), 1);
  // Inverts count = 2M - 1 to find the station count, and with it the index M - 1 where the upper
  // surface ends.
  const int M = (blade.count + 1) / 2;
  int backwards = 0;
  for (int k = 1; k < M - 1; ++k) {
    if (blade.x[k] < blade.x[k - 1]) {
      ++backwards;
      // Going back is tolerated only while the point reached lies at x = 0.1 or less; the count
      // after the loop makes sure that this blade really uses that allowance.
      EXPECT_LE(blade.x[k], 0.1) << k;
    }
  }
  EXPECT_GT(backwards, 0);
}

TEST(SurfaceChecksTest, FoldedSurfaceFailsAndWritesItsPoints) {
  testing::TempCase temp;
  const CaseFolder folder = temp.Folder();
  StringConsole console;
  const GeometryOutput output{&folder, &console, kBezierFilePrefix};
  GeometryScratch scratch;
  BladeProfile blade;
  // Unlike a refused set of variables, a fold is found after the points exist, so the files are
  // written although the build returns 0.
  EXPECT_EQ(Build(kFoldedSurface, kDefaultMaxPanelLength, scratch, blade, &output, console), 0);
  EXPECT_EQ(blade.count, 0);
  for (const char* name : kBezierFiles) EXPECT_TRUE(temp.Exists(name)) << name;

  // The data file holds P_0..P_(N-1); the points show the fold.
  const int M = scratch.thickness.Total();
  const auto data = ParsePoints(temp.Read("Bdata.prn"));
  // The profile's count is already zero here, so the size comes from the stations. A full contour
  // would have 2M - 1 points; this file lacks the last one, which would repeat the leading edge.
  ASSERT_EQ(static_cast<int>(data.size()), 2 * M - 2);
  bool folded = false;
  for (int k = 1; k <= M - 2; ++k) {
    if (data[k].first > 0.1 && data[k].first < data[k - 1].first) folded = true;
  }
  // The lower surface runs from the trailing edge to the leading edge, so a fold shows as x rising
  // from one point to the next, the opposite of the upper surface.
  for (int k = M; k + 1 < static_cast<int>(data.size()); ++k) {
    if (data[k + 1].first > data[k].first) folded = true;
  }
  EXPECT_TRUE(folded);
}

// Hand-made contours of 5 stations (9 points): P_0..P_4 upper, P_4..P_8 lower.
TEST(SurfaceChecksTest, Rules) {
  struct Case {
    const char* name;
    std::array<double, 9> x;
    bool passes;
  };
  // Only x is set, since the rule concerns the order of abscissas. Stepping back from 0.1 to 0.09
  // passes on the upper surface and from 0.2 to 0.15 fails, because 0.15 is beyond 0.1. The lower
  // surface has no such allowance: a rise from 0.02 to 0.03 fails even at the nose, while two
  // equal values pass.
  const Case cases[] = {
      {"plain", {0, 0.2, 0.5, 0.8, 1, 0.8, 0.5, 0.2, 0}, true},
      {"upper wraps at the nose", {0, -0.01, 0.05, 0.5, 1, 0.8, 0.5, 0.2, 0}, true},
      {"upper back just inside 0.1", {0, 0.1, 0.09, 0.5, 1, 0.8, 0.5, 0.2, 0}, true},
      {"upper back beyond 0.1", {0, 0.2, 0.15, 0.8, 1, 0.8, 0.5, 0.2, 0}, false},
      {"lower back near the nose", {0, 0.2, 0.5, 0.8, 1, 0.8, 0.5, 0.02, 0.03}, false},
      {"lower back mid chord", {0, 0.2, 0.5, 0.8, 1, 0.8, 0.85, 0.2, 0}, false},
      {"lower flat", {0, 0.2, 0.5, 0.8, 1, 0.8, 0.5, 0.5, 0}, true},
      {"not a number", {0, 0.2, std::numeric_limits<double>::quiet_NaN(), 0.8, 1, 0.8, 0.5, 0.2, 0},
       false},
  };
  for (const Case& c : cases) {
    BladeProfile blade;
    for (int k = 0; k < 9; ++k) blade.x[k] = c.x[k];
    EXPECT_EQ(SurfacesAreFunctions(blade, 5), c.passes ? 1 : 0) << c.name;
  }
}

TEST(ResourceTest, BuildAllocatesNothing) {
  if (!KORVANE_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted in this build";
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  // Read after the scratch and the profile exist, so that only the builds are measured. They take
  // three different ways out: success, a folded surface and too many stations.
  const long before = testing::allocationCount.load();
  EXPECT_EQ(Build(kExample, kDefaultMaxPanelLength, scratch, blade, nullptr, console), 1);
  EXPECT_EQ(Build(kFoldedSurface, kDefaultMaxPanelLength, scratch, blade, nullptr, console), 0);
  EXPECT_EQ(Build(kExample, 0.003, scratch, blade, nullptr, console), 0);
  EXPECT_EQ(testing::allocationCount.load() - before, 0);
}

TEST(ConcurrencyTest, ParallelBuildsMatchSequentialBuilds) {
  const BezierSet sets[2] = {kExample, kWrappingNose};
  BladeProfile reference[2];
  for (int i = 0; i < 2; ++i) {
    NullConsole console;
    GeometryScratch scratch;
    ASSERT_EQ(Build(sets[i], kDefaultMaxPanelLength, scratch, reference[i], nullptr, console), 1);
  }
  constexpr int kRepeats = 200;
  int mismatches[2] = {0, 0};
  // Each thread has its own console, scratch and profile, reads the shared references and writes
  // only its own counter. The counters are read after both joins, so they need no lock.
  auto work = [&](int i) {
    NullConsole console;
    GeometryScratch scratch;
    BladeProfile blade;
    for (int r = 0; r < kRepeats; ++r) {
      const int ok = Build(sets[i], kDefaultMaxPanelLength, scratch, blade, nullptr, console);
      // The coordinates are compared exactly, without a tolerance. The scratch and the profile are
      // reused over the 200 rounds, so values left over from an earlier build that affected a
      // later one would show up here too.
      if (ok != 1 || blade.count != reference[i].count || blade.x != reference[i].x ||
          blade.y != reference[i].y) {
        ++mismatches[i];
      }
    }
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

}  // namespace
}  // namespace korvane
