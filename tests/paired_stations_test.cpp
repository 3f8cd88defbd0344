// Paired stations: a contour sampled any way is brought to stations whose
// points face each other, so that the cascade solution no longer depends on
// how the contour was sampled.
#include "geometry/paired_stations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "flow/cascade_solver.h"
#include "flow/contour_file.h"
#include "geometry/profiles.h"

namespace korvane {
namespace {

struct Point {
  double x = 0.0;
  double y = 0.0;
};
using Surface = std::vector<Point>;  // from the leading edge to the trailing edge

// The two surfaces of a generated section (the builder's layout: leading
// edge first, trailing edge at the middle point).
void SectionSurfaces(const std::string& name, int points, Surface* upper, Surface* lower) {
  ProfileDefinition section;
  ASSERT_TRUE(ParseProfileName(name, &section).ok);
  ProfileOptions options;
  options.points = points;
  auto blade = std::make_unique<BladeProfile>();
  ASSERT_TRUE(GenerateProfile(section, options, blade.get()).ok);
  const int middle = blade->count / 2;
  upper->clear();
  lower->clear();
  for (int i = 0; i <= middle; ++i) upper->push_back({blade->x[i], blade->y[i]});
  for (int i = blade->count - 1; i >= middle; --i) lower->push_back({blade->x[i], blade->y[i]});
}

// A surface re-sampled at fractions of its arc length, along the polygon of
// a dense sampling (399 points: the polygon lies within 1e-5 of the curve).
Surface AtArcFractions(const Surface& dense, const std::vector<double>& fractions) {
  std::vector<double> s{0.0};
  for (size_t i = 1; i < dense.size(); ++i) {
    s.push_back(s.back() + std::hypot(dense[i].x - dense[i - 1].x, dense[i].y - dense[i - 1].y));
  }
  Surface out;
  for (const double f : fractions) {
    const double at = f * s.back();
    size_t i = std::min<size_t>(std::upper_bound(s.begin(), s.end(), at) - s.begin(), s.size() - 1);
    i = std::max<size_t>(i, 1);
    const double w = (at - s[i - 1]) / (s[i] - s[i - 1]);
    out.push_back({dense[i - 1].x + w * (dense[i].x - dense[i - 1].x),
                   dense[i - 1].y + w * (dense[i].y - dense[i - 1].y)});
  }
  return out;
}

std::vector<double> CosineFractions(int elements) {
  std::vector<double> f;
  for (int k = 0; k <= elements; ++k) f.push_back(0.5 * (1.0 - std::cos(std::numbers::pi * k / elements)));
  return f;
}

std::vector<double> UniformFractions(int elements) {
  std::vector<double> f;
  for (int k = 0; k <= elements; ++k) f.push_back(static_cast<double>(k) / elements);
  return f;
}

// An airfoil file in the Selig layout (trailing edge, upper surface, leading
// edge, lower surface, trailing edge) or the other way round (lower surface
// first).
std::string SeligText(const Surface& upper, const Surface& lower, bool lowerFirst = false) {
  const Surface& first = lowerFirst ? lower : upper;
  const Surface& second = lowerFirst ? upper : lower;
  std::string text = "section\n";
  char line[96];
  for (size_t i = first.size(); i-- > 0;) {
    std::snprintf(line, sizeof line, "%.12f %.12f\n", first[i].x, first[i].y);
    text += line;
  }
  for (size_t i = 1; i < second.size(); ++i) {
    std::snprintf(line, sizeof line, "%.12f %.12f\n", second[i].x, second[i].y);
    text += line;
  }
  return text;
}

struct Solved {
  ContourSampling sampling = ContourSampling::kOwnPaired;
  int points = 0;
  double beta2 = 0.0;
};

// The contour text read, brought to paired stations and solved as analyze
// solves it.
Solved Solve(const std::string& text, double pitchChord, double staggerDeg, double beta1Deg,
             ContourStationOptions options = {}) {
  auto read = std::make_unique<ContourPoints>();
  const Status parsed = ParseContourText(text, read.get());
  EXPECT_TRUE(parsed.ok) << parsed.message;
  auto prepared = std::make_unique<PreparedContour>();
  PairedStationScratch pairing;
  const Status done = PrepareContourStations(*read, options, prepared.get(), pairing);
  EXPECT_TRUE(done.ok) << done.message;
  FlowScratch scratch;
  CascadeSolution solution;
  const ContourPoints& c = prepared->contour;
  EXPECT_TRUE(SolveCascadeFlow(&solution, c.count, c.x.data(), c.y.data(), pitchChord, staggerDeg,
                               1.0, beta1Deg, nullptr, scratch));
  return {prepared->sampling, c.count, solution.beta2};
}

// NACA 65-(12)10 at pitch/chord 1, stagger 30 degrees, inlet angle 45
// degrees. Its paired cosine stations converge (18.79, 18.69, 18.68 and
// 18.69 degrees at 81, 161, 241 and 399 points); sampled along each
// surface's arc length and solved on those points it gave 24.8 to 27.4
// degrees, and with every other point of its lower surface removed -87 or
// +90 degrees. Every sampling of the same section now lands within 0.2
// degrees of the converged paired value.
TEST(PairedStations, TheOutletAngleDoesNotDependOnTheSampling) {
  constexpr double kPitchChord = 1.0, kStagger = 30.0, kBeta1 = 45.0;
  Surface denseUpper, denseLower, upper, lower;
  SectionSurfaces("naca65-(12)10", 399, &denseUpper, &denseLower);
  SectionSurfaces("naca65-(12)10", kDefaultProfilePoints, &upper, &lower);
  const Solved converged = Solve(SeligText(denseUpper, denseLower), kPitchChord, kStagger, kBeta1);
  ASSERT_EQ(converged.sampling, ContourSampling::kOwnPaired);
  EXPECT_NEAR(converged.beta2, 18.69, 0.01);

  // The profile file itself is solved on its own points, as before.
  const Solved paired = Solve(SeligText(upper, lower), kPitchChord, kStagger, kBeta1);
  EXPECT_EQ(paired.sampling, ContourSampling::kOwnPaired);
  EXPECT_EQ(paired.points, kDefaultProfilePoints);
  EXPECT_NEAR(paired.beta2, converged.beta2, 0.01);

  Surface halfLower;
  for (size_t i = 0; i < lower.size(); i += 2) halfLower.push_back(lower[i]);
  if (halfLower.back().x != lower.back().x) halfLower.push_back(lower.back());
  const Surface cosine99u = AtArcFractions(denseUpper, CosineFractions(99));
  const Surface cosine99l = AtArcFractions(denseLower, CosineFractions(99));
  const struct {
    const char* sampling;
    std::string text;
  } cases[] = {
      {"arc-length cosine, 99 elements per surface", SeligText(cosine99u, cosine99l)},
      {"arc-length cosine, 149 elements per surface",
       SeligText(AtArcFractions(denseUpper, CosineFractions(149)),
                 AtArcFractions(denseLower, CosineFractions(149)))},
      {"arc-length cosine, 199 elements per surface",
       SeligText(AtArcFractions(denseUpper, CosineFractions(199)),
                 AtArcFractions(denseLower, CosineFractions(199)))},
      {"every other point of the lower surface", SeligText(upper, halfLower)},
      {"the profile's upper surface, an arc-length lower one", SeligText(upper, cosine99l)},
      {"uniform in arc length, 190 elements per surface",
       SeligText(AtArcFractions(denseUpper, UniformFractions(190)),
                 AtArcFractions(denseLower, UniformFractions(190)))},
      {"arc-length cosine, lower surface first", SeligText(cosine99u, cosine99l, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampling);
    const Solved s = Solve(c.text, kPitchChord, kStagger, kBeta1);
    EXPECT_EQ(s.sampling, ContourSampling::kResampled);
    EXPECT_EQ(s.points, kDefaultProfilePoints);
    EXPECT_NEAR(s.beta2, converged.beta2, 0.2);
    // Asked for, such a contour is still solved on its own points, and
    // then the sampling shows.
    ContourStationOptions keep;
    keep.keepPoints = true;
    const Solved own = Solve(c.text, kPitchChord, kStagger, kBeta1, keep);
    EXPECT_EQ(own.sampling, ContourSampling::kOwnUnpaired);
    EXPECT_GT(std::fabs(own.beta2 - converged.beta2), 1.0);
  }
}

// The contours the program writes itself face each other and are solved on
// their own points, point for point; so does a re-sampled contour.
TEST(PairedStations, ContoursThatFaceEachOtherAreLeftAlone) {
  for (const char* name : {"naca0012", "naca4412", "naca65-410", "naca65-(12)10", "c4-10"}) {
    SCOPED_TRACE(name);
    for (const ProfileSpacing spacing : {ProfileSpacing::kCosine, ProfileSpacing::kUniform}) {
      for (const int points : {81, 161, 399}) {
        ProfileDefinition section;
        ASSERT_TRUE(ParseProfileName(name, &section).ok);
        ProfileOptions options;
        options.points = points;
        options.spacing = spacing;
        auto blade = std::make_unique<BladeProfile>();
        ASSERT_TRUE(GenerateProfile(section, options, blade.get()).ok);
        std::vector<double> x{0.0}, y{0.0};
        for (int i = 0; i < blade->count; ++i) {
          x.push_back(blade->x[i]);
          y.push_back(blade->y[i]);
        }
        EXPECT_TRUE(ContourSurfacesFace(blade->count, x.data(), y.data()))
            << points << " points, miss " << ContourFacingMiss(blade->count, x.data(), y.data());
      }
    }
  }
  // A re-sampled contour, read again, is not re-sampled a second time.
  Surface denseUpper, denseLower;
  SectionSurfaces("naca65-(12)10", 399, &denseUpper, &denseLower);
  auto read = std::make_unique<ContourPoints>();
  ASSERT_TRUE(ParseContourText(SeligText(AtArcFractions(denseUpper, CosineFractions(120)),
                                         AtArcFractions(denseLower, CosineFractions(120))),
                               read.get())
                  .ok);
  auto prepared = std::make_unique<PreparedContour>();
  PairedStationScratch scratch;
  ASSERT_TRUE(PrepareContourStations(*read, {}, prepared.get(), scratch).ok);
  ASSERT_EQ(prepared->sampling, ContourSampling::kResampled);
  const ContourPoints& c = prepared->contour;
  EXPECT_TRUE(ContourSurfacesFace(c.count, c.x.data(), c.y.data()))
      << ContourFacingMiss(c.count, c.x.data(), c.y.data());
}

// The pairing of a symmetric section, turned by a stagger and sampled with
// a coarser lower surface: the leading edge is found where it is, every
// point lies on the section, the pairs stand at the cosine stations, and a
// contour already on those stations comes back as it was.
TEST(PairedStations, StationsLieOnTheSectionAtEqualChordFractions) {
  ProfileDefinition section;
  ASSERT_TRUE(ParseProfileName("naca0012", &section).ok);
  constexpr double kTurn = 25.0;
  const double c = std::cos(kTurn * std::numbers::pi / 180.0);
  const double s = std::sin(kTurn * std::numbers::pi / 180.0);
  // A plain contour (leading edge first) of the section's own stations,
  // every other point of the lower surface left out: the reader balances
  // the surfaces with midpoints, which the pairing leaves out.
  Surface upper, lower;
  SectionSurfaces("naca0012", 161, &upper, &lower);
  std::string text;
  auto add = [&](const Point& p) {
    char line[96];
    std::snprintf(line, sizeof line, "%.15f %.15f\n", c * p.x - s * p.y, s * p.x + c * p.y);
    text += line;
  };
  for (const Point& p : upper) add(p);
  for (size_t i = lower.size() - 1; i >= 2; i -= 2) add(lower[i - 2]);
  auto read = std::make_unique<ContourPoints>();
  ASSERT_TRUE(ParseContourText(text, read.get()).ok);
  ASSERT_FALSE(read->note.empty());  // the lower surface was balanced
  ASSERT_FALSE(ContourSurfacesFace(read->count, read->x.data(), read->y.data()));

  PairedStationScratch scratch;
  std::vector<double> px(kMaxContourPoints + 2), py(kMaxContourPoints + 2);
  StationPairing info;
  ASSERT_TRUE(PairContourStations(read->count, read->x.data(), read->y.data(), read->inserted.data(),
                                  161, px.data(), py.data(), &info, scratch)
                  .ok);
  ASSERT_EQ(info.count, 161);
  EXPECT_FALSE(info.bluntTrailingEdge);
  // The nose of a symmetric section is its leading edge, the origin.
  EXPECT_NEAR(info.leadingEdgeX, 0.0, 1e-4);
  EXPECT_NEAR(info.leadingEdgeY, 0.0, 1e-4);
  for (int k = 1; k <= info.count; ++k) {
    // Back in the section's frame: on the section (its distance from the
    // published thickness at that x) ...
    const double xs = c * px[k] + s * py[k];
    const double ys = -s * px[k] + c * py[k];
    if (xs > 1e-3) {
      const double slope = (ProfileHalfThickness(section, std::min(xs + 1e-6, 1.0)) -
                            ProfileHalfThickness(section, xs - 1e-6)) / 2e-6;
      EXPECT_NEAR((std::fabs(ys) - ProfileHalfThickness(section, xs)) / std::hypot(1.0, slope), 0.0,
                  1e-5)
          << "point " << k << " at x/c " << xs;
    }
    // ... and each pair at its cosine station, both of its points at the
    // same x/c.
    if (k >= 2 && k <= 80) {
      const double xl = c * px[info.count + 1 - k] + s * py[info.count + 1 - k];
      const double station = 0.5 * (1.0 - std::cos(std::numbers::pi * (k - 1) / 80.0));
      EXPECT_NEAR(xs, station, 1e-4) << "point " << k;
      EXPECT_NEAR(xl, xs, 2e-4) << "points " << k << " and " << info.count + 1 - k;
    }
  }

  // A contour already on those stations is given back as it was.
  std::vector<double> ox(kMaxContourPoints + 2), oy(kMaxContourPoints + 2);
  std::vector<double> ix{0.0}, iy{0.0};
  for (const Point& p : upper) {
    ix.push_back(p.x);
    iy.push_back(p.y);
  }
  for (size_t i = lower.size() - 1; i-- > 0;) {
    ix.push_back(lower[i].x);
    iy.push_back(lower[i].y);
  }
  const int m = static_cast<int>(ix.size()) - 1;
  ASSERT_TRUE(PairContourStations(m, ix.data(), iy.data(), nullptr, m, ox.data(), oy.data(), &info,
                                  scratch)
                  .ok);
  ASSERT_EQ(info.count, m);
  for (int k = 1; k <= m; ++k) {
    EXPECT_NEAR(ox[k], ix[k], 1e-9) << k;
    EXPECT_NEAR(oy[k], iy[k], 1e-9) << k;
  }
}

// A blunt trailing edge, as airfoil databases list the published NACA
// four-digit thickness (two end points 0.25 % of the chord apart), is
// closed at the middle of its base: solved on its own points when they
// face each other, re-sampled when they do not, the same flow as the
// section closed there by the generator.
TEST(PairedStations, ABluntTrailingEdgeIsClosedAtTheMiddleOfItsBase) {
  ProfileDefinition section;
  ASSERT_TRUE(ParseProfileName("naca4412", &section).ok);
  section.closedTrailingEdge = false;
  auto blade = std::make_unique<BladeProfile>();
  ASSERT_TRUE(GenerateProfile(section, ProfileOptions{}, blade.get()).ok);
  // The generator closes the base by a point on the mean line at x = 1,
  // the middle point.
  const int middle = blade->count / 2;
  Surface upper, lower;
  for (int i = 0; i <= middle; ++i) upper.push_back({blade->x[i], blade->y[i]});
  for (int i = blade->count - 1; i >= middle; --i) lower.push_back({blade->x[i], blade->y[i]});
  const Solved closed = Solve(SeligText(upper, lower), 1.0, 20.0, 40.0);
  ASSERT_EQ(closed.sampling, ContourSampling::kOwnPaired);
  // The database file: the two end points, without the closing point.
  upper.pop_back();
  lower.pop_back();
  const Solved database = Solve(SeligText(upper, lower), 1.0, 20.0, 40.0);
  EXPECT_EQ(database.sampling, ContourSampling::kOwnPaired);
  EXPECT_EQ(database.points, closed.points);
  EXPECT_NEAR(database.beta2, closed.beta2, 1e-9);
  Surface halfLower;
  for (size_t i = 0; i < lower.size(); i += 2) halfLower.push_back(lower[i]);
  if (halfLower.back().x != lower.back().x) halfLower.push_back(lower.back());
  const Solved coarse = Solve(SeligText(upper, halfLower), 1.0, 20.0, 40.0);
  EXPECT_EQ(coarse.sampling, ContourSampling::kResampled);
  EXPECT_NEAR(coarse.beta2, closed.beta2, 0.05);
}

}  // namespace
}  // namespace korvane
