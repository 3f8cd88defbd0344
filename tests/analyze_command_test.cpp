#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "flow/cascade_solver.h"
#include "flow/contour_file.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// The outcome of a read as 1 or 0, with its message kept for the checks.
int Kept(const Status& status, std::string* error) {
  *error = status.message;
  return status.ok ? 1 : 0;
}

// An ellipse contour of n points in the blade-file layout: leading edge
// (0, 0) first and last, upper surface first.
std::string EllipseText(int n, double b) {
  std::string text;
  char line[64];
  for (int j = 1; j <= n; ++j) {
    const double eta = std::numbers::pi * (1.0 - 2.0 * (j - 1) / (n - 1));
    const bool edge = j == 1 || j == n;
    const double x = edge ? 0.0 : 0.5 + 0.5 * std::cos(eta);
    const double y = edge ? 0.0 : b * std::sin(eta);
    std::snprintf(line, sizeof line, "%10.6g %10.6g\n", x, y);
    text += line;
  }
  return text;
}

TEST(ContourFile, ReadsPlainContourWithComments) {
  ContourPoints c;
  std::string error;
  const std::string text = "# blade\n\n" + EllipseText(9, 0.1) + "# end\n";
  ASSERT_EQ(Kept(ParseContourText(text, &c), &error), 1) << error;
  ASSERT_EQ(c.count, 9);
  EXPECT_EQ(c.x[1], 0.0);
  EXPECT_EQ(c.y[1], 0.0);
  EXPECT_GT(c.y[2], 0.0);  // upper surface first
  EXPECT_DOUBLE_EQ(c.x[5], 1.0);
  EXPECT_EQ(c.x[9], 0.0);

  // Windows line ends and tabs are fine too; a contour that runs lower
  // surface first is turned round.
  ASSERT_EQ(Kept(ParseContourText("0 0\r\n0.5\t-0.1\r\n1 0\r\n0.5 0.1\r\n0 0\r\n", &c), &error), 1)
      << error;
  ASSERT_EQ(c.count, 5);
  EXPECT_DOUBLE_EQ(c.y[2], 0.1);
  EXPECT_DOUBLE_EQ(c.y[4], -0.1);
}

// The lines of an ellipse text without point `drop` (1-based; 0 keeps all).
std::string Without(const std::string& text, int drop) {
  std::istringstream in(text);
  std::string line, kept;
  for (int j = 1; std::getline(in, line); ++j) {
    if (j != drop) kept += line + "\n";
  }
  return kept;
}

// The solver takes the middle point as the trailing edge and pairs the
// elements of the two surfaces, so a contour whose surfaces have different
// point counts is re-sampled first. In the isolated limit the lift of an
// ellipse with the Kutta condition at the end of its major axis is
// 2 pi (1 + b/a) sin(alpha) (thin-ellipse potential flow), alpha taken
// against the vector-mean flow direction of the cascade.
TEST(ContourFile, UnequalSurfacesAreBalancedBeforeSolving) {
  const double b = 0.05;  // semi-axes 0.5 and 0.05
  const std::string full = EllipseText(201, b);
  struct Case {
    const char* what;
    int drop;  // point left out
  };
  const Case cases[] = {{"all points", 0},
                        {"one upper point less", 40},
                        {"one lower point less", 150},
                        {"two lower points less", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.drop >= 0 ? Without(full, c.drop) : Without(Without(full, 150), 120);
    ContourPoints contour;
    std::string error;
    ASSERT_EQ(Kept(ParseContourText(text, &contour), &error), 1) << error;
    EXPECT_EQ(contour.count % 2, 1);
    EXPECT_DOUBLE_EQ(contour.x[(contour.count + 1) / 2], 1.0);  // trailing edge in the middle
    EXPECT_EQ(contour.note.empty(), c.drop == 0) << contour.note;

    FlowScratch scratch;
    CascadeSolution solution;
    const double beta1 = 5.0;
    ASSERT_EQ(SolveCascadeFlow(&solution, contour.count, contour.x.data(), contour.y.data(), 30.0,
                               0.0, 1.0, beta1, nullptr, scratch),
              1);
    const double degrees = std::numbers::pi / 180.0;
    const double mean =
        std::atan(0.5 * (std::tan(beta1 * degrees) + std::tan(solution.beta2 * degrees)));
    const double exact = 2.0 * std::numbers::pi * (1.0 + b / 0.5) * std::sin(mean);
    EXPECT_NEAR(solution.CL, exact, 0.002 * exact);
  }
}

// A contour whose farthest point from the leading edge is ambiguous, or
// next to the leading edge, cannot be split into two surfaces.
TEST(ContourFile, AContourWithoutAClearTrailingEdgeIsRefused) {
  ContourPoints contour;
  std::string error;
  // A rhombus has one far corner: accepted.
  const char* rhombus = "0 0\n1 1\n2 0.0\n1 -1\n0 0\n";
  EXPECT_EQ(Kept(ParseContourText(rhombus, &contour), &error), 1) << error;
  // Two corners equally far from the leading edge, one on each surface.
  const char* kite = "0 0\n0.2 0.1\n1 0.5\n0.5 -0.3\n1 -0.5\n0 0\n";
  EXPECT_EQ(Kept(ParseContourText(kite, &contour), &error), 0);
  EXPECT_NE(error.find("no clear trailing edge"), std::string::npos) << error;
}

TEST(ContourFile, ReordersSeligAirfoils) {
  ContourPoints c;
  std::string error;
  // Closed trailing edge, equal surfaces.
  ASSERT_EQ(
      Kept(ParseContourText("NACA 0010 test\n1 0\n0.5 0.05\n0 0\n0.5 -0.05\n1 0\n", &c), &error), 1)
      << error;
  ASSERT_EQ(c.count, 5);
  const double closedX[] = {0, 0, 0.5, 1, 0.5, 0};
  const double closedY[] = {0, 0, 0.05, 0, -0.05, 0};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_DOUBLE_EQ(c.x[j], closedX[j]) << j;
    EXPECT_DOUBLE_EQ(c.y[j], closedY[j]) << j;
  }
  // Open trailing edge and a lower surface with one point more: the upper
  // surface gains a midpoint so that the trailing edge is the middle point.
  ASSERT_EQ(
      Kept(ParseContourText("open\n1 0.002\n0.4 0.06\n0 0\n0.3 -0.04\n0.7 -0.02\n1 -0.002\n", &c),
           &error),
      1)
      << error;
  ASSERT_EQ(c.count, 8);
  EXPECT_EQ(c.x[1], 0.0);
  EXPECT_EQ(c.x[8], 0.0);
  EXPECT_DOUBLE_EQ(c.x[4], 1.0);  // upper trailing edge at point n/2 rounded up
  EXPECT_DOUBLE_EQ(c.y[4], 0.002);
  EXPECT_DOUBLE_EQ(c.y[5], -0.002);
  EXPECT_DOUBLE_EQ(c.x[3], 0.7);  // midpoint of the longest upper element
  EXPECT_DOUBLE_EQ(c.y[3], 0.031);
  FlowScratch scratch;
  CascadeSolution sol;
  EXPECT_EQ(
      SolveCascadeFlow(&sol, c.count, c.x.data(), c.y.data(), 1.0, 0.0, 1.0, 5.0, nullptr, scratch),
      1);
}

// A NACA 4412 section (closed trailing edge) as its surfaces: n + 1
// points each from the leading edge to the trailing edge, cosine-spaced.
struct Surfaces {
  std::vector<std::array<double, 2>> upper, lower;
};
Surfaces Naca4412(int n) {
  Surfaces s;
  const double m = 0.04, p = 0.4, t = 0.12;
  for (int i = 0; i <= n; ++i) {
    const double x = 0.5 * (1.0 - std::cos(std::numbers::pi * i / n));
    const double yt = 5.0 * t *
                      (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                       0.1036 * x * x * x * x);
    const double yc = x < p ? m / (p * p) * (2 * p * x - x * x)
                            : m / ((1 - p) * (1 - p)) * (1 - 2 * p + 2 * p * x - x * x);
    const double slope = x < p ? 2 * m / (p * p) * (p - x) : 2 * m / ((1 - p) * (1 - p)) * (p - x);
    const double theta = std::atan(slope);
    s.upper.push_back({x - yt * std::sin(theta), yc + yt * std::cos(theta)});
    s.lower.push_back({x + yt * std::sin(theta), yc - yt * std::cos(theta)});
  }
  return s;
}

std::string Lines(const std::vector<std::array<double, 2>>& points) {
  std::string text;
  char line[64];
  for (const auto& p : points) {
    std::snprintf(line, sizeof line, "%.9f %.9f\n", p[0], p[1]);
    text += line;
  }
  return text;
}

template <typename T>
std::vector<T> Reversed(std::vector<T> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

// The same cambered section in every layout a contour file may have gives
// the same flow, and the reader says which layout it took. A Selig file
// without its name line starts at the trailing edge; read as a contour
// from the leading edge it would be split at the wrong points.
TEST(ContourFile, EveryLayoutOfOneSectionGivesTheSameFlow) {
  const Surfaces s = Naca4412(40);
  using Points = std::vector<std::array<double, 2>>;
  // Without the leading edge, and without both edges.
  const Points lowerOn(s.lower.begin() + 1, s.lower.end());
  const Points upperInside(s.upper.begin() + 1, s.upper.end() - 1);
  const Points lowerInside(s.lower.begin() + 1, s.lower.end() - 1);
  // Trailing edge over the upper surface to the leading edge and back.
  const std::string selig = Lines(Reversed(s.upper)) + Lines(lowerOn);
  const std::string counts = std::to_string(s.upper.size()) + ". " + std::to_string(s.lower.size()) + ".\n";
  struct Case {
    const char* what;
    std::string text;
    const char* layout;
  };
  const Case cases[] = {
      {"Selig", "NACA 4412\n" + selig, "Selig layout (name line 'NACA 4412'), 81 points"},
      {"Selig without its name line", selig, "Selig layout (no name line), 81 points"},
      {"Lednicer", "NACA 4412\n" + counts + "\n" + Lines(s.upper) + "\n" + Lines(s.lower),
       "Lednicer layout (name line 'NACA 4412'), 41 and 41 points"},
      {"Lednicer without its name line", counts + Lines(s.upper) + Lines(s.lower),
       "Lednicer layout (no name line), 41 and 41 points"},
      {"contour, upper surface first", Lines(s.upper) + Lines(Reversed(lowerInside)) + Lines({s.upper[0]}),
       "contour from the leading edge (no name line), 81 points"},
      {"contour, lower surface first", Lines(s.lower) + Lines(Reversed(upperInside)) + Lines({s.lower[0]}),
       "contour from the leading edge (no name line), 81 points"},
  };
  double reference = std::nan("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContourPoints contour;
    std::string error;
    ASSERT_EQ(Kept(ParseContourText(c.text, &contour), &error), 1) << error;
    EXPECT_EQ(contour.layout, c.layout);
    ASSERT_EQ(contour.count, 81);
    EXPECT_DOUBLE_EQ(contour.x[41], 1.0);  // the trailing edge in the middle
    EXPECT_GT(contour.y[2], contour.y[80]);  // upper surface first
    FlowScratch scratch;
    CascadeSolution solution;
    ASSERT_EQ(SolveCascadeFlow(&solution, contour.count, contour.x.data(), contour.y.data(), 1.0,
                               30.0, 1.0, 40.0, nullptr, scratch),
              1);
    if (std::isnan(reference)) reference = solution.beta2;
    EXPECT_NEAR(solution.beta2, reference, 1e-9);
  }
}

// Files whose layout cannot be told are refused with the reason.
TEST(ContourFile, AFileOfNoKnownLayoutIsRefused) {
  const Surfaces s = Naca4412(20);
  const std::string selig = Lines(Reversed(s.upper)) +
                            Lines(std::vector<std::array<double, 2>>(s.lower.begin() + 1, s.lower.end()));
  // The same points from the middle of the upper surface on.
  std::istringstream in(selig);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string rotated;
  for (size_t i = 0; i + 1 < lines.size(); ++i) rotated += lines[(i + 10) % (lines.size() - 1)] + "\n";
  rotated += lines[10] + "\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"counts that do not add up", "NACA 4412\n21. 25.\n" + Lines(s.upper) + Lines(s.lower),
       "line 2 reads as the point counts of a Lednicer file (21 and 25), but 42 points follow it, not 46"},
      {"Lednicer surfaces that do not start together",
       "NACA 4412\n21. 21.\n" + Lines(s.upper) + Lines(Reversed(s.lower)),
       "the two surfaces of the Lednicer file start at different points, (0, 0) on line 3 and "
       "(1, 0) on line 24: each surface runs from the leading edge to the trailing edge"},
      {"a list that starts half-way along a surface", rotated,
       "the first point (0.501174, 0.0917373) on line 1 is neither the leading nor the trailing "
       "edge: a contour starts at its leading edge, a Selig file at its trailing edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContourPoints contour;
    std::string error;
    EXPECT_EQ(Kept(ParseContourText(c.text, &contour), &error), 0);
    EXPECT_EQ(error, c.message);
  }
}

TEST(ContourFile, RejectsBadInputWithAMessage) {
  std::string tooMany;
  for (int j = 0; j <= kMaxContourPoints; ++j) tooMany += "0 " + std::to_string(j) + "\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"too few points", "0 0\n1 0\n0 0\n", "the contour has 3 points; at least 4 are needed"},
      {"empty", "# nothing\n", "the contour has 0 points; at least 4 are needed"},
      {"open contour", "0 0\n0.5 0.1\n1 0\n0.5 -0.1\n",
       "the contour is not closed: the last point (0.5, -0.1) differs from the first (0, 0)"},
      {"too many points", tooMany, "the contour has 401 points; at most 400 are allowed"},
      {"coincident points", "0 0\n0.5 0.1\n0.5 0.1\n1 0\n0.5 -0.1\n0 0\n",
       "line 3 repeats the point of line 2 (coincident consecutive points)"},
      {"non-numeric token", "0 0\n0.5 O.1\n1 0\n0.5 -0.1\n0 0\n", "line 2: 'O.1' is not a number"},
      {"not finite", "0 0\n0.5 nan\n1 0\n0.5 -0.1\n0 0\n", "line 2: 'nan' is not a number"},
      {"three columns", "0 0\n0.5 0.1 7\n1 0\n0.5 -0.1\n0 0\n",
       "line 2: expected two numbers (x y), found 3"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ContourPoints c;
    c.count = 7;
    std::string error;
    EXPECT_EQ(Kept(ParseContourText(k.text, &c), &error), 0);
    EXPECT_EQ(error, k.message);
    EXPECT_EQ(c.count, 0);
  }
  ContourPoints c;
  std::string error;
  EXPECT_EQ(Kept(ReadContourFile("/nonexistent/korvane/blade.prn", &c), &error), 0);
  EXPECT_EQ(error, "cannot open contour file /nonexistent/korvane/blade.prn");
}

TEST(ContourAnalysis, WritesPressureFileAndPrintsResults) {
  testing::TempCase tc;
  tc.Write("Bdata.prn", EllipseText(81, 0.1));
  ContourAnalysisRequest request;
  request.contourFile = tc.Path("Bdata.prn").string();
  request.pitchChord = 1.0;
  request.staggerDeg = 20.0;
  request.beta1Deg = 40.0;
  request.outputFile = tc.Path("out.prn").string();
  StringConsole out, err;
  ASSERT_EQ(RunContourAnalysis(request, out, err), 0) << err.Text();
  EXPECT_EQ(err.Text(), "");
  std::istringstream lines(tc.Read("out.prn"));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++count;
    double xc = 0.0, cp = 0.0;
    EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf", &xc, &cp), 2) << line;
    EXPECT_GE(line.size(), 21u) << line;  // "%10.6g %10.6g"
  }
  EXPECT_EQ(count, 80);
  EXPECT_NE(out.Text().find("beta2 = "), std::string::npos);
  EXPECT_NE(out.Text().find("\nCL = "), std::string::npos);
  EXPECT_NE(out.Text().find("\ncirculation = "), std::string::npos);

  StringConsole out2, err2;
  request.pitchChord = 0.005;
  EXPECT_EQ(RunContourAnalysis(request, out2, err2), 1);
  EXPECT_EQ(err2.Text(), "pitch/chord ratio 0.005 is below the smallest allowed, 0.01\n");
  request.pitchChord = 1.0;
  tc.Write("bad.prn", "0 0\n1 0\n");
  request.contourFile = tc.Path("bad.prn").string();
  EXPECT_EQ(RunContourAnalysis(request, out2, err2), 1);
  EXPECT_NE(err2.Text().find("at least 4 are needed"), std::string::npos);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// An ellipse whose lower surface has half the points of its upper one, in
// the blade-file layout.
std::string LopsidedEllipseText(int upperPoints, int lowerPoints, double b) {
  std::string text;
  char line[64];
  auto add = [&](double eta) {
    std::snprintf(line, sizeof line, "%.12f %.12f\n", 0.5 + 0.5 * std::cos(eta), b * std::sin(eta));
    text += line;
  };
  for (int j = 0; j < upperPoints; ++j) add(std::numbers::pi * (1.0 - static_cast<double>(j) / (upperPoints - 1)));
  for (int j = 1; j < lowerPoints; ++j) add(-std::numbers::pi * j / (lowerPoints - 1));
  return text;
}

double Beta2Of(const std::string& out) {
  const size_t at = out.find("beta2 = ");
  return at == std::string::npos ? std::nan("") : std::atof(out.c_str() + at + 8);
}

// What analyze says of the contour it solves: a contour whose surfaces'
// points do not face each other is re-sampled (and gives the flow of the
// same ellipse sampled in pairs); with keepPoints it is solved on its own
// points with a warning and the reader's note.
TEST(ContourAnalysis, SaysHowTheContourIsSolved) {
  testing::TempCase tc;
  tc.Write("paired.prn", EllipseText(161, 0.1));
  tc.Write("lopsided.prn", LopsidedEllipseText(61, 31, 0.1));
  ContourAnalysisRequest request;
  request.pitchChord = 1.0;
  request.staggerDeg = 20.0;
  request.beta1Deg = 40.0;
  request.outputFile = tc.Path("out.prn").string();

  request.contourFile = tc.Path("paired.prn").string();
  StringConsole out, err;
  ASSERT_EQ(RunContourAnalysis(request, out, err), 0) << err.Text();
  EXPECT_EQ(out.Text().rfind("contour: solved on its own 161 points (paired stations)\n"
                             "contour file: contour from the leading edge (no name line), 161 points\n",
                             0),
            0u)
      << out.Text();
  EXPECT_EQ(err.Text(), "");

  request.contourFile = tc.Path("lopsided.prn").string();
  StringConsole out2, err2;
  ASSERT_EQ(RunContourAnalysis(request, out2, err2), 0) << err2.Text();
  EXPECT_EQ(out2.Text().rfind("contour: re-sampled onto 161 paired stations (the surfaces' points "
                              "did not face each other)\n",
                              0),
            0u)
      << out2.Text();
  EXPECT_EQ(err2.Text(), "");
  EXPECT_NEAR(Beta2Of(out2.Text()), Beta2Of(out.Text()), 0.05);

  request.stations.keepPoints = true;
  StringConsole out3, err3;
  ASSERT_EQ(RunContourAnalysis(request, out3, err3), 0) << err3.Text();
  EXPECT_EQ(out3.Text().rfind("contour: solved on its own 121 points (--keep-points)\n", 0), 0u)
      << out3.Text();
  EXPECT_NE(err3.Text().find("warning: the surfaces' points do not face each other"), std::string::npos);
  EXPECT_NE(err3.Text().find("the shorter one was re-sampled"), std::string::npos);
  // Its own points put the outlet angle a degree off.
  EXPECT_GT(std::fabs(Beta2Of(out3.Text()) - Beta2Of(out.Text())), 0.5);

  request.stations = {};
  request.stations.points = 160;
  StringConsole out4, err4;
  EXPECT_EQ(RunContourAnalysis(request, out4, err4), 1);
  EXPECT_NE(err4.Text().find("odd number of points"), std::string::npos) << err4.Text();
}

}  // namespace
}  // namespace korvane
