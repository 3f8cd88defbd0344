// The standard sections against their published tables, the shape of the
// contours they give, and the designation parser.
#include "geometry/profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

constexpr double kPi = std::numbers::pi;

ProfileDefinition Parsed(const char* name) {
  ProfileDefinition section;
  const Status status = ParseProfileName(name, &section);
  EXPECT_TRUE(status) << name << ": " << status.message;
  return section;
}

BladeProfile Generated(const ProfileDefinition& section, int points = kDefaultProfilePoints,
                       ProfileSpacing spacing = ProfileSpacing::kCosine) {
  BladeProfile blade;
  ProfileOptions options;
  options.points = points;
  options.spacing = spacing;
  const Status status = GenerateProfile(section, options, &blade);
  EXPECT_TRUE(status) << section.name << ": " << status.message;
  return blade;
}

struct Ordinate {
  double x;  // per cent of the chord
  double y;  // per cent of the chord
};

// The nose radius a curve y(x) closes with: the limit of y^2 / 2x.
double NoseRadius(const ProfileDefinition& section, double x) {
  const double y = ProfileHalfThickness(section, x);
  return y * y / (2.0 * x);
}

// NACA 65-010 basic thickness form, Abbott & von Doenhoff, "Theory of Wing
// Sections" (1959), Appendix I: printed to 0.001 % of the chord; L.E. radius
// 0.687 %.
TEST(ProfilesTest, Naca65ThicknessMatchesThePublishedOrdinates) {
  const Ordinate table[] = {
      {0.0, 0.0},    {0.5, 0.772},  {0.75, 0.932}, {1.25, 1.169}, {2.5, 1.574},  {5.0, 2.177},
      {7.5, 2.647},  {10.0, 3.040}, {15.0, 3.666}, {20.0, 4.143}, {25.0, 4.503}, {30.0, 4.760},
      {35.0, 4.924}, {40.0, 4.996}, {45.0, 4.963}, {50.0, 4.812}, {55.0, 4.530}, {60.0, 4.146},
      {65.0, 3.682}, {70.0, 3.156}, {75.0, 2.584}, {80.0, 1.987}, {85.0, 1.385}, {90.0, 0.810},
      {95.0, 0.306}, {100.0, 0.0}};
  const ProfileDefinition section = Parsed("naca65-010");
  for (const Ordinate& o : table) {
    EXPECT_NEAR(100.0 * ProfileHalfThickness(section, o.x / 100.0), o.y, 0.0005) << "x = " << o.x;
  }
  EXPECT_NEAR(100.0 * NoseRadius(section, 1e-9), 0.687, 0.001);

  // Between the stations the interpolation neither overshoots nor wavers:
  // one maximum, a little above the largest tabulated ordinate (10 % thick
  // within 0.01 %), between 40 and 45 % chord.
  double largest = 0.0, where = 0.0;
  int turns = 0;
  double previous = 0.0, previousSlope = 0.0;
  for (int i = 1; i <= 20000; ++i) {
    const double x = i / 20000.0;
    const double y = ProfileHalfThickness(section, x);
    const double slope = y - previous;
    if (i > 1 && slope * previousSlope < 0.0) ++turns;
    if (y > largest) largest = y, where = x;
    previous = y;
    previousSlope = slope;
  }
  EXPECT_EQ(turns, 1);
  EXPECT_GE(100.0 * largest, 4.996);
  EXPECT_LE(100.0 * largest, 5.0);
  EXPECT_GT(where, 0.40);
  EXPECT_LT(where, 0.45);

  // Other thicknesses scale the ordinates, and the nose radius with the
  // square of the ratio.
  const ProfileDefinition thin = Parsed("naca65-(12)06");
  EXPECT_NEAR(100.0 * ProfileHalfThickness(thin, 0.40), 0.6 * 4.996, 0.0005);
  EXPECT_NEAR(100.0 * NoseRadius(thin, 1e-9), 0.36 * 0.687, 0.001);
}

// The a = 1.0 mean line for a design lift coefficient of 1, Abbott & von
// Doenhoff (1959), Appendix II: ordinates printed to the nearest 0.005 % of
// the chord.
TEST(ProfilesTest, UniformLoadMeanLineMatchesThePublishedOrdinates) {
  const Ordinate table[] = {{0.0, 0.0},    {0.5, 0.250},  {0.75, 0.350}, {1.25, 0.535},
                            {2.5, 0.930},  {5.0, 1.580},  {7.5, 2.120},  {10.0, 2.585},
                            {15.0, 3.365}, {20.0, 3.980}, {25.0, 4.475}, {30.0, 4.860},
                            {35.0, 5.150}, {40.0, 5.355}, {45.0, 5.475}, {50.0, 5.515}};
  ProfileDefinition unit = Parsed("naca65-010");
  unit.designLift = 1.0;
  const ProfileDefinition cascade = Parsed("naca65-(12)10");
  ASSERT_DOUBLE_EQ(cascade.designLift, 1.2);
  for (const Ordinate& o : table) {
    SCOPED_TRACE(o.x);
    // The line is symmetric about mid-chord; the table gives its front half.
    for (const double x : {o.x / 100.0, 1.0 - o.x / 100.0}) {
      EXPECT_NEAR(100.0 * ProfileCamberAt(unit, x).y, o.y, 0.0025);
      EXPECT_NEAR(100.0 * ProfileCamberAt(cascade, x).y, 1.2 * o.y, 1.2 * 0.0025);
    }
  }
  // The load is uniform, so the slope falls off as the logarithm towards
  // the edges; it is zero at mid-chord.
  EXPECT_NEAR(ProfileCamberAt(unit, 0.5).slope, 0.0, 1e-15);
  EXPECT_NEAR(ProfileCamberAt(unit, 0.05).slope, std::log(19.0) / (4.0 * kPi), 1e-12);
}

// NACA 0012, Abbott & von Doenhoff (1959), Appendix I: ordinates printed to
// 0.001 % of the chord, trailing edge 0.126 % thick, L.E. radius 1.58 %.
// The closed form gives every printed ordinate to one unit of its last
// digit (the largest departure, 0.0005 at 20 %, is a rounding of 5.7375).
TEST(ProfilesTest, Naca0012MatchesThePublishedOrdinates) {
  const Ordinate table[] = {
      {0.0, 0.0},    {1.25, 1.894}, {2.5, 2.615},  {5.0, 3.555},  {7.5, 4.200},  {10.0, 4.683},
      {15.0, 5.345}, {20.0, 5.737}, {25.0, 5.941}, {30.0, 6.002}, {40.0, 5.803}, {50.0, 5.294},
      {60.0, 4.563}, {70.0, 3.664}, {80.0, 2.623}, {90.0, 1.448}, {95.0, 0.807}, {100.0, 0.126}};
  ProfileDefinition open = Parsed("naca0012");
  open.closedTrailingEdge = false;
  const ProfileDefinition closed = Parsed("naca0012");
  for (const Ordinate& o : table) {
    SCOPED_TRACE(o.x);
    EXPECT_NEAR(100.0 * ProfileHalfThickness(open, o.x / 100.0), o.y, 0.001);
    // The closed trailing edge leaves the front half as published.
    if (o.x <= 25.0) {
      EXPECT_NEAR(100.0 * ProfileHalfThickness(closed, o.x / 100.0), o.y, 0.0015);
    }
  }
  EXPECT_EQ(ProfileHalfThickness(closed, 1.0), 0.0);
  EXPECT_NEAR(100.0 * NoseRadius(open, 1e-10), 1.58, 0.01);

  // The contour with the open edge closes its base with the mean-line
  // point; the closed one ends in a point.
  const BladeProfile blunt = Generated(open, 41);
  const int trailing = blunt.count / 2;
  EXPECT_DOUBLE_EQ(blunt.x[trailing - 1], 1.0);
  EXPECT_NEAR(blunt.y[trailing - 1], 0.00126, 1e-9);
  EXPECT_EQ(blunt.x[trailing], 1.0);
  EXPECT_EQ(blunt.y[trailing], 0.0);
  EXPECT_NEAR(blunt.y[trailing + 1], -0.00126, 1e-9);
}

// C4 base profile (t = 10 %), Dixon & Hall, "Fluid Mechanics and
// Thermodynamics of Turbomachinery": printed to 0.01 % of the chord; edge
// radii 0.12 t and 0.06 t.
TEST(ProfilesTest, C4ThicknessMatchesItsTable) {
  const Ordinate table[] = {{0.0, 0.0},   {1.25, 1.65}, {2.5, 2.27},  {5.0, 3.08},  {7.5, 3.62},
                            {10.0, 4.02}, {15.0, 4.55}, {20.0, 4.83}, {30.0, 5.00}, {40.0, 4.89},
                            {50.0, 4.57}, {60.0, 4.05}, {70.0, 3.37}, {80.0, 2.54}, {90.0, 1.60},
                            {95.0, 1.06}, {100.0, 0.0}};
  ProfileDefinition section = Parsed("c4-10");
  section.camberAngleDeg = 30.0;  // the camber line does not change the thickness
  for (const Ordinate& o : table) {
    EXPECT_NEAR(100.0 * ProfileHalfThickness(section, o.x / 100.0), o.y, 0.005) << "x = " << o.x;
  }
  EXPECT_NEAR(NoseRadius(section, 1e-10), 0.12 * 0.10, 2e-5);
  const double y = ProfileHalfThickness(section, 1.0 - 1e-10);
  EXPECT_NEAR(y * y / 2e-10, 0.06 * 0.10, 2e-5);
  // The maximum stays the table's 5.00 % at 30 % chord.
  double largest = 0.0;
  for (int i = 0; i <= 10000; ++i) {
    largest = std::max(largest, ProfileHalfThickness(section, i / 1e4));
  }
  EXPECT_NEAR(100.0 * largest, 5.00, 0.005);
}

// Both arc camber lines leave and reach the chord at half the camber angle
// when symmetric, and turn through the camber angle in every case; the
// parabolic arc has its maximum camber where asked.
TEST(ProfilesTest, ArcCamberLinesTurnThroughTheCamberAngle) {
  struct Case {
    CamberLineShape shape;
    double camberDeg;
    double position;
  };
  const Case cases[] = {{CamberLineShape::kCircularArc, 30.0, 0.5},
                        {CamberLineShape::kCircularArc, 75.0, 0.5},
                        {CamberLineShape::kParabolicArc, 30.0, 0.5},
                        {CamberLineShape::kParabolicArc, 45.0, 0.4},
                        {CamberLineShape::kParabolicArc, 20.0, 0.65}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.camberDeg) + " degrees, maximum at " +
                 std::to_string(c.position));
    ProfileDefinition section = Parsed("c4-10");
    section.camberLine = c.shape;
    section.camberAngleDeg = c.camberDeg;
    section.arcCamberPosition = c.position;
    const double inlet = std::atan(ProfileCamberAt(section, 0.0).slope);
    const double outlet = std::atan(-ProfileCamberAt(section, 1.0).slope);
    EXPECT_NEAR((inlet + outlet) * 180.0 / kPi, c.camberDeg, 1e-9);
    EXPECT_NEAR(ProfileCamberAt(section, 0.0).y, 0.0, 1e-15);
    EXPECT_NEAR(ProfileCamberAt(section, 1.0).y, 0.0, 1e-12);
    EXPECT_NEAR(ProfileCamberAt(section, c.position).slope, 0.0, 1e-12);
    if (c.position == 0.5) {
      EXPECT_NEAR(inlet, outlet, 1e-12);
    }
  }
  // A circular arc of camber theta rises tan(theta / 4) / 2 at mid-chord.
  ProfileDefinition arc = Parsed("dca-08");
  arc.camberAngleDeg = 40.0;
  EXPECT_NEAR(ProfileCamberAt(arc, 0.5).y, std::tan(10.0 * kPi / 180.0) / 2.0, 1e-14);
}

// The surfaces of a NACA or C4 contour lie the half thickness either side
// of the camber line, normal to it, at the stations of the spacing.
TEST(ProfilesTest, SurfacesStraddleTheMeanLine) {
  struct Case {
    const char* name;
    double camberDeg;
    ProfileSpacing spacing;
  };
  const Case cases[] = {{"naca4412", 0.0, ProfileSpacing::kCosine},
                        {"naca65-(12)10", 0.0, ProfileSpacing::kCosine},
                        {"naca65-(27)06", 0.0, ProfileSpacing::kUniform},
                        {"c4-12", 40.0, ProfileSpacing::kCosine}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileDefinition section = Parsed(c.name);
    section.camberAngleDeg = c.camberDeg;
    const int points = 81;
    const BladeProfile blade = Generated(section, points, c.spacing);
    ASSERT_EQ(blade.count, points);
    const int stations = (points + 1) / 2;
    for (int k = 1; k + 1 < stations; ++k) {
      const double u = static_cast<double>(k) / (stations - 1);
      const double x =
          c.spacing == ProfileSpacing::kUniform ? u : std::pow(std::sin(kPi * u / 2.0), 2.0);
      const double upperX = blade.x[k], upperY = blade.y[k];
      const double lowerX = blade.x[points - 1 - k], lowerY = blade.y[points - 1 - k];
      const CamberPoint camber = ProfileCamberAt(section, x);
      EXPECT_NEAR((upperX + lowerX) / 2.0, x, 1e-14);
      EXPECT_NEAR((upperY + lowerY) / 2.0, camber.y, 1e-14);
      EXPECT_NEAR(std::hypot(upperX - lowerX, upperY - lowerY) / 2.0,
                  ProfileHalfThickness(section, x), 1e-14);
      // Normal to the camber line: the thickness vector has no part along it.
      EXPECT_NEAR((upperX - lowerX) + camber.slope * (upperY - lowerY), 0.0, 1e-13);
    }
  }
}

// Every family gives the contour layout of the blade builder.
TEST(ProfilesTest, EveryFamilyGivesAClosedContourInTheBuilderLayout) {
  struct Case {
    const char* name;
    double camberDeg;
  };
  const Case cases[] = {{"naca0012", 0},      {"naca2415", 0}, {"naca65-010", 0},
                        {"naca65-(18)10", 0}, {"c4-10", 0},    {"c4-15", 50},
                        {"dca-08", 0},        {"dca-05", 30},  {"dca-10", 60}};
  for (const Case& c : cases) {
    for (const int points : {kMinProfilePoints, kDefaultProfilePoints, kMaxProfilePoints}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(points) + " points");
      ProfileDefinition section = Parsed(c.name);
      section.camberAngleDeg = c.camberDeg;
      const BladeProfile blade = Generated(section, points);
      ASSERT_EQ(blade.count, points);
      const int last = points - 1;
      EXPECT_EQ(blade.x[0], 0.0);
      EXPECT_EQ(blade.y[0], 0.0);
      EXPECT_EQ(blade.x[last], 0.0);
      EXPECT_EQ(blade.y[last], 0.0);
      EXPECT_EQ(blade.x[last / 2], 1.0);
      EXPECT_EQ(blade.y[last / 2], 0.0);
      // Upper surface first: each upper point above its lower partner.
      for (int k = 1; k < last / 2; ++k) {
        EXPECT_GT(blade.y[k], blade.y[last - k]) << "station " << k;
      }
    }
  }
}

// A DCA section with equal edge radii: its mirror image about mid-chord is
// itself, point by point; the surfaces are circular arcs that touch the
// edge circles, which touch the chord ends; the thickness at mid-chord is
// the designation's.
TEST(ProfilesTest, DoubleCircularArcIsSymmetricAboutMidChordAndClosed) {
  ProfileDefinition section = Parsed("dca-08");
  section.camberAngleDeg = 35.0;
  const BladeProfile blade = Generated(section, 201);
  const int last = blade.count - 1;
  const int stations = last / 2 + 1;
  for (int k = 0; k < stations; ++k) {
    SCOPED_TRACE(k);
    // Upper point k mirrors upper point stations - 1 - k, and the same below.
    EXPECT_NEAR(blade.x[k], 1.0 - blade.x[stations - 1 - k], 1e-12);
    EXPECT_NEAR(blade.y[k], blade.y[stations - 1 - k], 1e-12);
    EXPECT_NEAR(blade.x[last - k], 1.0 - blade.x[last - (stations - 1 - k)], 1e-12);
    EXPECT_NEAR(blade.y[last - k], blade.y[last - (stations - 1 - k)], 1e-12);
  }
  const int middle = stations / 2;
  EXPECT_NEAR(blade.y[middle] - blade.y[last - middle], 0.08, 1e-12);

  // The nose circle of radius 0.06 t sits on the camber line's inlet
  // tangent at its radius from P_0; every nose point lies on it.
  const double radius = ProfileDefinition::kDefaultDcaEdgeRadiusRatio * section.thickness;
  const double gamma = section.camberAngleDeg / 2.0 * kPi / 180.0;
  const double cx = radius * std::cos(gamma), cy = radius * std::sin(gamma);
  int onNose = 0;
  for (const int k : {1, 2, last - 1, last - 2}) {
    const double d = std::hypot(blade.x[k] - cx, blade.y[k] - cy);
    if (std::abs(d - radius) < 1e-12) ++onNose;
  }
  EXPECT_EQ(onNose, 4);

  // The upper surface between the edge circles: a circle through three of
  // its points holds the others, and touches the nose circle from inside.
  auto circle = [](double ax, double ay, double bx, double by, double qx, double qy) {
    const double d = 2.0 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
    const double ux = (a2 * (by - qy) + b2 * (qy - ay) + q2 * (ay - by)) / d;
    const double uy = (a2 * (qx - bx) + b2 * (ax - qx) + q2 * (bx - ax)) / d;
    return std::array<double, 3>{ux, uy, std::hypot(ax - ux, ay - uy)};
  };
  const int a = stations / 4, b = middle, q = 3 * stations / 4;
  const auto c = circle(blade.x[a], blade.y[a], blade.x[b], blade.y[b], blade.x[q], blade.y[q]);
  for (int k = a; k <= q; ++k) {
    EXPECT_NEAR(std::hypot(blade.x[k] - c[0], blade.y[k] - c[1]), c[2], 1e-11) << k;
  }
  EXPECT_NEAR(std::hypot(cx - c[0], cy - c[1]), c[2] - radius, 1e-11);

  // Unequal radii: no longer symmetric, still closed and touching.
  section.leadingEdgeRadius = 0.006;
  section.trailingEdgeRadius = 0.002;
  const BladeProfile skewed = Generated(section, 201);
  EXPECT_EQ(skewed.x[last / 2], 1.0);
  EXPECT_EQ(skewed.x[last], 0.0);
  const double lx = 0.006 * std::cos(gamma), ly = 0.006 * std::sin(gamma);
  EXPECT_NEAR(std::hypot(skewed.x[1] - lx, skewed.y[1] - ly), 0.006, 1e-12);
  EXPECT_GT(std::abs(skewed.y[a] - skewed.y[stations - 1 - a]), 1e-4);
}

TEST(ProfilesTest, StaggerTurnsTheSectionAboutItsLeadingEdge) {
  BladeProfile blade = Generated(Parsed("naca65-(12)10"), 41);
  const BladeProfile flat = blade;
  RotateAboutLeadingEdge(30.0, &blade);
  EXPECT_EQ(blade.x[0], 0.0);
  EXPECT_EQ(blade.y[0], 0.0);
  EXPECT_NEAR(blade.x[20], std::sqrt(3.0) / 2.0, 1e-15);
  EXPECT_NEAR(blade.y[20], 0.5, 1e-15);
  for (int i = 0; i < blade.count; ++i) {
    EXPECT_NEAR(std::hypot(blade.x[i], blade.y[i]), std::hypot(flat.x[i], flat.y[i]), 1e-15);
  }
}

// The tables' splines are built once and shared: generating on several
// threads at once gives the same contours.
TEST(ProfilesTest, ConcurrentGenerationAgrees) {
  std::vector<BladeProfile> results(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] {
      ProfileDefinition section;
      EXPECT_TRUE(ParseProfileName(i % 2 == 0 ? "naca65-(12)10" : "c4-10", &section));
      ProfileOptions options;
      EXPECT_TRUE(GenerateProfile(section, options, &results[i]));
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 2; i < results.size(); ++i) {
    ASSERT_EQ(results[i].count, results[i % 2].count);
    for (int k = 0; k < results[i].count; ++k) {
      EXPECT_EQ(results[i].x[k], results[i % 2].x[k]);
      EXPECT_EQ(results[i].y[k], results[i % 2].y[k]);
    }
  }
}

TEST(ProfileNamesTest, DesignationsAsDesignersWriteThem) {
  struct Case {
    const char* name;
    ProfileFamily family;
    double thickness;
    double camber;    // NACA 4-digit m, or CL0
    double position;  // NACA 4-digit p
  };
  const Case cases[] = {
      {"naca0012", ProfileFamily::kNaca4Digit, 0.12, 0.0, 0.0},
      {"NACA4412", ProfileFamily::kNaca4Digit, 0.12, 0.04, 0.4},
      {"naca2415", ProfileFamily::kNaca4Digit, 0.15, 0.02, 0.4},
      {"naca65-010", ProfileFamily::kNaca65, 0.10, 0.0, 0.0},
      {"naca65-410", ProfileFamily::kNaca65, 0.10, 0.4, 0.0},
      {"naca65-(12)10", ProfileFamily::kNaca65, 0.10, 1.2, 0.0},
      {"NACA65-(27)06", ProfileFamily::kNaca65, 0.06, 2.7, 0.0},
      {"c4-10", ProfileFamily::kC4, 0.10, 0.0, 0.0},
      {"C4-7", ProfileFamily::kC4, 0.07, 0.0, 0.0},
      {"dca-08", ProfileFamily::kDoubleCircularArc, 0.08, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileDefinition section = Parsed(c.name);
    EXPECT_EQ(section.family, c.family);
    EXPECT_DOUBLE_EQ(section.thickness, c.thickness);
    EXPECT_TRUE(CheckProfileDefinition(section)) << CheckProfileDefinition(section).message;
    if (c.family == ProfileFamily::kNaca65) {
      EXPECT_DOUBLE_EQ(section.designLift, c.camber);
    } else {
      EXPECT_DOUBLE_EQ(section.maxCamber, c.camber);
      EXPECT_DOUBLE_EQ(section.maxCamberPosition, c.position);
    }
  }
}

TEST(ProfileNamesTest, BadNamesAndRangesSayWhatIsWrong) {
  struct Case {
    const char* name;
    double camberDeg;
    const char* message;  // part of the message
  };
  const Case cases[] = {
      {"clarky", 0, "unknown profile 'clarky'; known profiles: naca0012"},
      {"", 0, "unknown profile ''"},
      {"naca23012", 0, "naca23012: a NACA 4-digit name has four digits"},
      {"naca00x2", 0, "four digits"},
      {"naca65-(12", 0, "not closed"},
      {"naca65-(123)10", 0, "in tenths"},
      {"naca65-1210", 0, "two digits"},
      {"naca65010", 0, "a NACA 65-series name reads"},
      {"c4-", 0, "one or two digits"},
      {"dca-100", 0, "one or two digits"},
      // Within the grammar, outside the family.
      {"naca0040", 0, "naca0040: thickness 40 % is outside 1 to 30 % for NACA 4-digit sections"},
      {"naca0000", 0, "thickness 0 % is outside 1 to 30 %"},
      {"naca4012", 0, "needs the position of its maximum camber"},
      {"naca0412", 0, "a camber position without camber"},
      {"naca65-(30)10", 0, "design lift coefficient 3 is outside 0 to 2.7"},
      {"naca65-(12)18", 0, "thickness 18 % is outside 2 to 15 %"},
      {"c4-25", 0, "thickness 25 % is outside 2 to 20 % for C4 sections"},
      {"c4-10", 85, "camber angle 85 degrees is outside 0 to 80 degrees for C4 sections"},
      {"c4-10", -5, "camber angle -5 degrees is outside 0 to 80 degrees"},
      {"dca-20", 0, "thickness 20 % is outside 1 to 15 % for DCA sections"},
      {"dca-08", 81, "camber angle 81 degrees is outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileDefinition section;
    Status status = ParseProfileName(c.name, &section);
    if (status) {
      section.camberAngleDeg = c.camberDeg;
      status = CheckProfileDefinition(section);
    }
    ASSERT_FALSE(status);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
  }

  // Options of a family outside their range.
  ProfileDefinition c4 = Parsed("c4-10");
  c4.camberLine = CamberLineShape::kParabolicArc;
  c4.arcCamberPosition = 0.8;
  EXPECT_NE(
      CheckProfileDefinition(c4).message.find("position of maximum camber 0.8 of the chord is "
                                              "outside 0.3 to 0.7 of the chord"),
      std::string::npos);
  ProfileDefinition dca = Parsed("dca-08");
  dca.leadingEdgeRadius = 0.03;
  EXPECT_NE(
      CheckProfileDefinition(dca).message.find("leading-edge radius 0.03 is outside 0 to 0.02"),
      std::string::npos)
      << CheckProfileDefinition(dca).message;
  dca.leadingEdgeRadius = -0.001;
  EXPECT_FALSE(CheckProfileDefinition(dca));
  dca.leadingEdgeRadius = 0.0;  // sharp edges are a DCA too
  EXPECT_TRUE(CheckProfileDefinition(dca));
  EXPECT_TRUE(Generated(dca).count > 0);
}

TEST(ProfileNamesTest, PointCountsMustGiveAMiddlePoint) {
  const ProfileDefinition section = Parsed("naca0012");
  for (const int points : {kMinProfilePoints - 2, 160, kMaxProfilePoints + 2, 0}) {
    SCOPED_TRACE(points);
    BladeProfile blade;
    ProfileOptions options;
    options.points = points;
    const Status status = GenerateProfile(section, options, &blade);
    ASSERT_FALSE(status);
    EXPECT_NE(status.message.find("so the count is odd, 11 to 399"), std::string::npos)
        << status.message;
    EXPECT_EQ(blade.count, 0);
  }
}

}  // namespace
}  // namespace korvane
