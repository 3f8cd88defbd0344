// PARSEC and BP3333 blades: parameter mapping, scaling and checks, control
// points, crest curvatures, the BP3333 root finding, inflection points,
// display lists, output files and the geometry dispatcher.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/parsec.h"
#include "base/console.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// PARSEC, 3 leading-edge camber points:
// alpha_te b15 b17 b8 beta_te dzte gamma_le rle xc xt yc yt zte
ShapeParameters Parsec3Set() {
  // The leading 0 is a filler, so the parameters sit at index 1 upward in the order listed above.
  // Tests that change an entry rely on those positions: here shape[4] is b8 = 0.03 and shape[7] is
  // gamma_le = 0.35.
  return {0, 0.15, 0.7, 0.75, 0.03, 0.1, 0.0, 0.35, 0.01, 0.45, 0.35, 0.06, 0.05, 0.0};
}

// PARSEC, 4 leading-edge camber points:
// alpha_te b0|b1 b15 b17 b2 b8 beta_te dzte gamma_le rle xc xt yc yt zte
ShapeParameters Parsec4Set() {
  // The extra entries for b0 or b1 and for b2 shift the later ones, so positions differ from the
  // 3-point set: b8 moves from index 4 to 6 and gamma_le from 7 to 9. The same slot 2 holds b0 or
  // b1 depending on the request's freeLeadingParameter.
  return {0, 0.15, 0.1, 0.7, 0.75, 0.2, 0.03, 0.1, 0.0, 0.35, 0.01, 0.45, 0.35, 0.06, 0.05, 0.0};
}

// BP3333: alpha_te beta_te dzte gamma_le rle xc xt yc yt zte kc kt
ShapeParameters BP3333Set() {
  // Again counted from 1, with the two requested crest curvatures kc and kt at the end, at indices
  // 11 and 12.
  return {0, 0.15, 0.1, 0.0, 0.35, 0.01, 0.45, 0.35, 0.06, 0.05, 0.0, -0.5, -0.5};
}

// Builds a set that is admissible for the chosen variant, so a test can spoil one entry and know
// that entry is the cause. With scale set, the stored numbers are unchanged but are then read as
// fractions; tests that need particular scaled positions overwrite them.
GeometryRequest ParsecRequest(int points, int freeParameter = 0, int scale = 0) {
  GeometryRequest request;
  request.kind = GeometryKind::kParsec;
  request.leCamberPoints = points;
  request.freeLeadingParameter = freeParameter;
  request.scaleFlag = scale;
  request.shape = points == 3 ? Parsec3Set() : Parsec4Set();
  // Slot 2 holds 0.1, which suits b0 as an abscissa, but as b1 it would be a height above the
  // crest at yc = 0.06.
  if (points == 4 && freeParameter != 0) request.shape[2] = 0.03;  // b1 below yc
  return request;
}

GeometryRequest BP3333Request() {
  GeometryRequest request;
  request.kind = GeometryKind::kBP3333;
  request.shape = BP3333Set();
  return request;
}

// The stages before the blade assembly; 0 when one of them rejects the set.
int ParsecControlStages(const GeometryRequest& request, BladeCurves& curves) {
  // The && chain stops at the first stage that returns 0, so no stage works on parameters an
  // earlier one refused. The order matters, because the control points are set from the mapped and
  // prepared values in p.
  ParsecParameters p;
  double kappaT = 0.0, kappaC = 0.0;
  return MapParsecParameters(request.shape, request.leCamberPoints,
                             request.freeLeadingParameter, p) &&
         PrepareParsecParameters(request.scaleFlag != 0, p) &&
         SetParsecControlPoints(p, curves, kappaT, kappaC);
}

// Runs mapping, then camber, then thickness, and yields 1 when all three accept the set. The
// console is local, so messages from the thickness stage are dropped here.
int BP3333ControlStages(const GeometryRequest& request, BladeCurves& curves) {
  BP3333Parameters p;
  StringConsole console;
  return MapBP3333Parameters(request.shape, p) && SetBP3333Camber(p, curves) &&
         SetBP3333Thickness(p, curves, console);
}

// Signed curvature of a curve at t from its derivatives.
double CurvatureAt(const BladeCurves& curves, int index, double t, BasisScratch& basis) {
  // The basis table must belong to the same curve index, since the four curves can have different
  // numbers of control points.
  const CurveDerivatives d =
      EvaluateWithDerivatives(curves.curve[index], curves.TableOf(index), t, true, basis);
  const double speed = std::hypot(d.dx, d.dy);
  // This is (x'y'' - y'x'') / speed^3, so a curve running towards larger x and bending downwards,
  // as at a crest, gives a negative value. It needs a nonzero speed at t.
  return (d.dx * d.d2y - d.dy * d.d2x) / (speed * speed * speed);
}

// The checks every successful PARSEC or BP3333 build must pass: a closed
// contour, crests where the parameters put them, the display lists of the
// stations, and inflection points inside their curves.
void ExpectSoundBlade(const GeometryScratch& scratch, const BladeProfile& blade,
                      const GeometryResult& result, double xc, double yc, double xt, double yt) {
  // An ASSERT here leaves this helper but not the calling test, which carries on with its own
  // checks.
  ASSERT_GE(blade.count, 3);
  ASSERT_LE(blade.count, kMaxContourPoints);
  // The contour starts and ends at the origin. A run of s stations out and back that shares one
  // point has 2s - 1 points, which is odd; 51 stations would give 101 points.
  EXPECT_EQ(blade.count % 2, 1);
  EXPECT_DOUBLE_EQ(blade.x[0], 0.0);
  EXPECT_DOUBLE_EQ(blade.y[0], 0.0);
  EXPECT_NEAR(blade.x[blade.count - 1], 0.0, 1e-12);
  EXPECT_NEAR(blade.y[blade.count - 1], 0.0, 1e-12);

  const BladeCurves& c = scratch.curves;
  // The leading camber curve has 3 or 4 control points depending on the parameterization, so the
  // crest is looked up as its last point instead of at a fixed index.
  const int camberLeLast = c.camberLe().n - 1;
  EXPECT_DOUBLE_EQ(c.camberLe().x[camberLeLast], xc);
  EXPECT_DOUBLE_EQ(c.camberLe().y[camberLeLast], yc);
  EXPECT_DOUBLE_EQ(c.camberTe().x[0], xc);
  EXPECT_DOUBLE_EQ(c.camberTe().y[0], yc);
  EXPECT_DOUBLE_EQ(c.thicknessLe().x[3], xt);
  EXPECT_DOUBLE_EQ(c.thicknessLe().y[3], yt);
  EXPECT_DOUBLE_EQ(c.thicknessTe().x[0], xt);
  EXPECT_DOUBLE_EQ(c.camberTe().x[c.camberTe().n - 1], 1.0);

  // One display entry per station, leading edge to trailing edge, with the
  // highest station at the crest.
  const int stations = (blade.count + 1) / 2;
  ASSERT_EQ(result.thicknessCount, stations);
  ASSERT_EQ(result.camberCount, stations);
  // The display arrays are filled from index 1, so entry 1 is the leading edge and entry
  // `stations` is the trailing edge.
  EXPECT_DOUBLE_EQ(result.thicknessX[1], 0.0);
  EXPECT_DOUBLE_EQ(result.thicknessX[stations], 1.0);
  EXPECT_DOUBLE_EQ(result.camberX[stations], 1.0);
  // maxCamber starts below zero so that a station with zero camber still registers as a candidate.
  double maxThickness = 0.0, maxCamber = -1.0, atThickness = 0.0, atCamber = 0.0;
  for (int k = 1; k <= stations; ++k) {
    if (k > 1) {
      EXPECT_GE(result.thicknessX[k], result.thicknessX[k - 1]);
      EXPECT_GE(result.camberX[k], result.camberX[k - 1]);
    }
    if (result.thicknessY[k] > maxThickness) {
      maxThickness = result.thicknessY[k];
      atThickness = result.thicknessX[k];
    }
    if (result.camberY[k] > maxCamber) {
      maxCamber = result.camberY[k];
      atCamber = result.camberX[k];
    }
  }
  // No station may rise above the crest beyond rounding, but the stations need not land exactly on
  // it. The highest one may therefore lie up to 1e-3 lower and 0.05 to either side.
  EXPECT_LE(maxThickness, yt + 1e-12);
  EXPECT_NEAR(maxThickness, yt, 1e-3);
  EXPECT_NEAR(atThickness, xt, 0.05);
  EXPECT_LE(maxCamber, yc + 1e-12);
  EXPECT_NEAR(maxCamber, yc, 1e-3);
  EXPECT_NEAR(atCamber, xc, 0.05);

  const ShapeMeasures& m = result.measures;
  // The counts are checked against the capacity first because the loops below use them to index
  // the fixed-size arrays.
  ASSERT_LE(m.camberInflections, kMaxInflectionPoints);
  ASSERT_LE(m.thicknessInflections, kMaxInflectionPoints);
  for (int i = 0; i < m.camberInflections; ++i) {
    // Inflections are expected strictly between the crest and the trailing edge, so one reported
    // at the crest joint itself would fail.
    EXPECT_GT(m.camberInflectionX[i], xc);
    EXPECT_LT(m.camberInflectionX[i], 1.0);
  }
  for (int i = 0; i < m.thicknessInflections; ++i) {
    EXPECT_GT(m.thicknessInflectionX[i], xt);
    EXPECT_LT(m.thicknessInflectionX[i], 1.0);
  }
}

// One parameterization variant; the last three members are passed straight to ParsecRequest, where
// a nonzero scale makes the free parameters fractions.
struct ParsecCase {
  const char* name;
  int points;
  int freeParameter;
  int scale;
};

TEST(ParsecGeometry, SensibleSetsBuildClosedBladesWithCrestsInPlace) {
  const ParsecCase cases[] = {
      {"3 points", 3, 0, 0},           {"4 points, b0", 4, 0, 0},
      {"4 points, b1", 4, 1, 0},       {"3 points, scaled", 3, 0, 1},
      {"4 points, b0, scaled", 4, 0, 1}, {"4 points, b1, scaled", 4, 1, 1},
  };
  for (const ParsecCase& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryRequest request = ParsecRequest(c.points, c.freeParameter, c.scale);
    // With xt = 0.35, xc = 0.45 and yc = 0.06, a fraction of 0.5 puts b15 at 0.35 + 0.5 * 0.65 =
    // 0.675 and b17 at 0.45 + 0.5 * 0.55 = 0.725. The 0.3 in slot 2 becomes 0.135 as b0 or 0.018
    // as b1. The crest stays put, so the same expectations serve the scaled and unscaled cases.
    if (c.scale) {
      // As fractions of their ranges.
      if (c.points == 3) {
        request.shape[2] = 0.5;  // b15
        request.shape[3] = 0.5;  // b17
        request.shape[4] = 0.5;  // b8
      } else {
        request.shape[2] = 0.3;  // b0 or b1
        request.shape[3] = 0.5;  // b15
        request.shape[4] = 0.5;  // b17
        request.shape[5] = 0.5;  // b2
        request.shape[6] = 0.5;  // b8
      }
    }
    GeometryScratch scratch;
    BladeProfile blade;
    GeometryResult result;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, &result), 1);
    ExpectSoundBlade(scratch, blade, result, 0.45, 0.06, 0.35, 0.05);

    // The crest curvatures reported are those of the curves, and the two
    // parts of each curve meet with the same curvature.
    BasisScratch basis;
    // The crest is the end of the leading curves (t = 1) and the start of the trailing ones (t =
    // 0). Comparing both sides with the one reported value also proves that they agree with each
    // other.
    const double thicknessLe = CurvatureAt(scratch.curves, kThicknessLe, 1.0, basis);
    const double thicknessTe = CurvatureAt(scratch.curves, kThicknessTe, 0.0, basis);
    const double camberLe = CurvatureAt(scratch.curves, kCamberLe, 1.0, basis);
    const double camberTe = CurvatureAt(scratch.curves, kCamberTe, 0.0, basis);
    EXPECT_LT(result.measures.thicknessCurvature, 0.0);
    EXPECT_LT(result.measures.camberCurvature, 0.0);
    EXPECT_NEAR(result.measures.thicknessCurvature, thicknessLe, 1e-9);
    EXPECT_NEAR(result.measures.thicknessCurvature, thicknessTe, 1e-9);
    EXPECT_NEAR(result.measures.camberCurvature, camberLe, 1e-9);
    EXPECT_NEAR(result.measures.camberCurvature, camberTe, 1e-9);
  }
}

TEST(ParsecGeometry, LeadingCamberPointLiesOnTheLeadingEdgeDirection) {
  // The second camber control point fixes the tangent at the leading edge, so its y/x ratio must
  // equal tan(gamma_le), about 0.365. Whichever coordinate is given, the other follows from this
  // slope.
  const double slope = std::tan(0.35);
  {
    SCOPED_TRACE("b0 given");
    GeometryRequest request = ParsecRequest(4, 0);
    GeometryScratch scratch;
    BladeProfile blade;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
    EXPECT_DOUBLE_EQ(scratch.curves.camberLe().x[1], 0.1);
    // For b0 = 0.1 the height is 0.1 * 0.365, about 0.0365.
    EXPECT_NEAR(scratch.curves.camberLe().y[1], 0.1 * slope, 1e-15);
  }
  {
    SCOPED_TRACE("b1 given");
    GeometryRequest request = ParsecRequest(4, 1);
    GeometryScratch scratch;
    BladeProfile blade;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
    // Here the division runs the other way: 0.03 / 0.365 is about 0.0822. This is why gamma_le = 0
    // has to be refused when b1 is given.
    EXPECT_NEAR(scratch.curves.camberLe().x[1], 0.03 / slope, 1e-15);
    EXPECT_DOUBLE_EQ(scratch.curves.camberLe().y[1], 0.03);
  }
  {
    SCOPED_TRACE("3 points: the second point is at the crest height");
    GeometryRequest request = ParsecRequest(3);
    GeometryScratch scratch;
    BladeProfile blade;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
    ASSERT_EQ(scratch.curves.camberLe().n, 3);
    // The height is fixed at yc, so x = 0.06 / 0.365, about 0.164, which still lies ahead of the
    // crest at 0.45.
    EXPECT_NEAR(scratch.curves.camberLe().x[1], 0.06 / slope, 1e-15);
    EXPECT_DOUBLE_EQ(scratch.curves.camberLe().y[1], 0.06);
  }
}

TEST(ParsecGeometry, ScaleFlagMapsFractionsOntoAdmissibleRanges) {
  const double rle = 0.01, xt = 0.35, xc = 0.45, yc = 0.06;
  // The upper end of the b8 range: sqrt(2 * 0.01 * 0.35 / 3) is about 0.0483, slightly below yt =
  // 0.05, so this limit is the tighter one for this set.
  const double b8Limit = std::sqrt(2.0 * rle * xt / 3.0);

  GeometryRequest request = ParsecRequest(4, 0, 1);
  request.shape[2] = 0.2;   // b0
  request.shape[3] = 0.5;   // b15
  request.shape[4] = 0.9;   // b17
  request.shape[5] = 0.5;   // b2
  request.shape[6] = 0.5;   // b8
  GeometryScratch scratch;
  BladeProfile blade;
  ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
  // A reference into the scratch, so after each further build below it shows the new control
  // points.
  const BladeCurves& c = scratch.curves;
  // Half of the limit, about 0.0242.
  EXPECT_NEAR(c.thicknessLe().y[1], 0.5 * b8Limit, 1e-15);
  // Fractions of the trailing parameters run from the crest to the trailing edge: 0.35 + 0.5 *
  // 0.65 = 0.675 here, and 0.45 + 0.9 * 0.55 = 0.945 for the camber point below.
  EXPECT_NEAR(c.thicknessTe().x[3], xt + 0.5 * (1.0 - xt), 1e-15);
  EXPECT_NEAR(c.camberTe().x[3], xc + 0.9 * (1.0 - xc), 1e-15);
  // The leading camber parameters are fractions of xc instead: 0.5 * 0.45 = 0.225 for b2 and 0.2 *
  // 0.45 = 0.09 for b0.
  EXPECT_NEAR(c.camberLe().x[2], 0.5 * xc, 1e-15);
  EXPECT_NEAR(c.camberLe().x[1], 0.2 * xc, 1e-15);
  EXPECT_NEAR(c.camberLe().y[1], 0.2 * xc * std::tan(0.35), 1e-15);

  // With b1 given, it is a fraction of the crest height.
  request.freeLeadingParameter = 1;
  ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
  // The same 0.2 now means 0.2 * 0.06 = 0.012 in height, and the abscissa follows from the slope
  // as about 0.0329.
  EXPECT_NEAR(c.camberLe().y[1], 0.2 * yc, 1e-15);
  EXPECT_NEAR(c.camberLe().x[1], 0.2 * yc / std::tan(0.35), 1e-15);

  // Without the flag the same numbers are taken as they stand.
  request.scaleFlag = 0;
  // b15 in slot 3 can stay at 0.5, because as a plain abscissa it is still beyond xt = 0.35. The
  // other slots go back to admissible unscaled values.
  request.freeLeadingParameter = 0;
  request.shape[2] = 0.1;
  request.shape[4] = 0.75;
  request.shape[5] = 0.2;
  request.shape[6] = 0.03;
  ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
  EXPECT_DOUBLE_EQ(c.thicknessLe().y[1], 0.03);
  EXPECT_DOUBLE_EQ(c.camberTe().x[3], 0.75);
  EXPECT_DOUBLE_EQ(c.camberLe().x[2], 0.2);

  // A scaled b8 must be a fraction below 1.
  for (int points : {3, 4}) {
    SCOPED_TRACE(points);
    GeometryRequest scaled = ParsecRequest(points, 0, 1);
    // b8 sits at index 4 in the 3-point set and at index 6 in the 4-point set.
    const int b8 = points == 3 ? 4 : 6;
    scaled.shape[b8] = 1.0;
    EXPECT_EQ(BuildGeometry(scaled, scratch, blade, nullptr), 0);
    EXPECT_EQ(blade.count, 0);
    scaled.shape[b8] = -0.1;
    EXPECT_EQ(BuildGeometry(scaled, scratch, blade, nullptr), 0);
    // Just inside the range. Only the mapping and the preparation are asserted for this value, not
    // a complete build.
    scaled.shape[b8] = 0.999;
    ParsecParameters p;
    ASSERT_EQ(MapParsecParameters(scaled.shape, points, 0, p), 1);
    EXPECT_EQ(PrepareParsecParameters(true, p), 1);
  }
}

// One entry to spoil in an otherwise valid set. The index counts from 1 in the layout for that
// number of points, so gamma_le is 9 with 4 points but 7 with 3.
struct RejectCase {
  const char* name;
  int points;
  int freeParameter;
  int scale;
  int index;
  double value;
};

TEST(ParsecGeometry, InadmissibleParameterSetsAreRejected) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Several values sit exactly on a bound, such as b17 = xc = 0.45 and b15 = xt = 0.35, to show
  // that equality is refused too. The b8 value 0.049 lies between the radius limit 0.0483 and yt =
  // 0.05, so it breaks the radius limit alone.
  const RejectCase cases[] = {
      // Unscaled: entries outside [0, 1], crossings, the b8 limits.
      {"negative alpha_te", 4, 0, 0, 1, -0.1},
      {"negative alpha_te, 3 points", 3, 0, 0, 1, -0.1},
      {"zte above 1", 4, 0, 0, 15, 1.2},
      {"b0 above 1", 4, 0, 0, 2, 1.5},
      {"b17 not beyond xc", 4, 0, 0, 4, 0.45},
      {"b15 not beyond xt", 3, 0, 0, 2, 0.35},
      {"b8 not below yt", 4, 0, 0, 6, 0.05},
      {"b8 not below its radius limit", 3, 0, 0, 4, 0.049},
      {"b8 at its radius limit", 3, 0, 0, 4, std::sqrt(2.0 * 0.01 * 0.35 / 3.0)},
      // Divisions by zero and square roots of negative numbers.
      {"gamma_le 0 with b1 given", 4, 1, 0, 9, 0.0},
      {"gamma_le 0 with 3 points", 3, 0, 0, 7, 0.0},
      {"scaled, rle 0", 4, 0, 1, 10, 0.0},
      {"scaled, rle negative", 3, 0, 1, 8, -0.01},
      {"scaled, xt negative", 3, 0, 1, 10, -0.2},
      {"scaled, gamma_le 0 with b1 given", 4, 1, 1, 9, 0.0},
      {"scaled, gamma_le 0 with 3 points", 3, 0, 1, 7, 0.0},
      {"not a number", 4, 0, 1, 12, nan},
      {"infinite", 3, 0, 0, 13, std::numeric_limits<double>::infinity()},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryRequest request = ParsecRequest(c.points, c.freeParameter, c.scale);
    GeometryScratch scratch;
    BladeProfile blade;
    GeometryResult result;
    // Building the unspoiled set first shows that the single changed entry causes the rejection.
    // It also leaves a blade and display lists behind, so the zero counts checked below prove that
    // a failed build clears them.
    ASSERT_EQ(BuildGeometry(request, scratch, blade, &result), 1) << "base set must build";
    request.shape[c.index] = c.value;
    // Rejected by the parameter stages themselves, before any undefined
    // value could reach the assembly.
    EXPECT_EQ(ParsecControlStages(request, scratch.curves), 0);
    EXPECT_EQ(BuildGeometry(request, scratch, blade, &result), 0);
    EXPECT_EQ(blade.count, 0);
    EXPECT_EQ(result.thicknessCount, 0);
  }

  // A leading-edge camber point count other than 3 or 4.
  GeometryRequest request = ParsecRequest(4);
  request.leCamberPoints = 5;
  GeometryScratch scratch;
  BladeProfile blade;
  EXPECT_EQ(BuildGeometry(request, scratch, blade, nullptr), 0);
}

TEST(ParsecGeometry, UndefinedCrestCurvatureIsRejectedBeforeTheBuild) {
  // The third thickness control point on top of the crest (e_t = xt).
  ParsecParameters p;
  ASSERT_EQ(MapParsecParameters(Parsec4Set(), 4, 0, p), 1);
  ASSERT_EQ(PrepareParsecParameters(false, p), 1);
  // The preparation stage refuses this b8, so it is put in afterwards to reach the next stage's
  // own check. With e_t = 1.5 * b8^2 / rle, it gives e_t = xt = 0.35, leaving no distance between
  // the last two control points.
  p.b8 = std::sqrt(p.xt * p.rle / 1.5);
  BladeCurves curves;
  double kappaT = 0.0, kappaC = 0.0;
  EXPECT_EQ(SetParsecControlPoints(p, curves, kappaT, kappaC), 0);
  // The curvature keeps its initial 0 instead of receiving an infinite or undefined value.
  EXPECT_EQ(kappaT, 0.0);

  // The third camber control point on top of the crest (b2 = xc): the
  // crest curvature of the camber line divides by zero.
  GeometryRequest request = ParsecRequest(4);
  request.shape[5] = 0.5;   // b2
  request.shape[11] = 0.5;  // xc
  ASSERT_EQ(MapParsecParameters(request.shape, 4, 0, p), 1);
  // The preparation accepts b2 = xc, so the control point stage is the one that must catch it.
  ASSERT_EQ(PrepareParsecParameters(false, p), 1);
  EXPECT_EQ(SetParsecControlPoints(p, curves, kappaT, kappaC), 0);
  EXPECT_EQ(kappaC, 0.0);
  GeometryScratch scratch;
  BladeProfile blade;
  EXPECT_EQ(BuildGeometry(request, scratch, blade, nullptr), 0);
}

TEST(BP3333Geometry, SensibleSetBuildsWithRequestedCrestCurvatures) {
  struct Case {
    const char* name;
    double rle;
    double kc;
    double kt;
  };
  // With rle = 0.01 the residual at xt is 2 * (1.5 * 0.05^2 - 0.01 * 0.35) = 0.0005, a positive
  // value. With rle = 0.0108 it becomes 2 * (0.00375 - 0.00378) = -0.00006, so the sign at that
  // end flips and the last case needs another way to bracket the root.
  const Case cases[] = {
      {"bracket from the crest parabola", 0.01, -0.5, -0.5},
      {"other curvatures", 0.01, -0.3, -1.0},
      // Residual of one sign at both bracket ends: the bracket is closed at
      // a stationary point.
      {"bracket from a stationary point", 0.0108, -0.5, -0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryRequest request = BP3333Request();
    request.shape[5] = c.rle;
    request.shape[11] = c.kc;
    request.shape[12] = c.kt;
    GeometryScratch scratch;
    BladeProfile blade;
    GeometryResult result;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, &result), 1);
    ExpectSoundBlade(scratch, blade, result, 0.45, 0.06, 0.35, 0.05);
    // All four curves are cubics here, including the leading camber curve that has 3 points in one
    // PARSEC variant.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scratch.curves.curve[i].n, 4);

    BasisScratch basis;
    // The measures must repeat the requested curvatures; the evaluations that follow check
    // separately that the curves really have them.
    EXPECT_DOUBLE_EQ(result.measures.camberCurvature, c.kc);
    EXPECT_DOUBLE_EQ(result.measures.thicknessCurvature, c.kt);
    EXPECT_NEAR(CurvatureAt(scratch.curves, kCamberLe, 1.0, basis), c.kc, 1e-9);
    EXPECT_NEAR(CurvatureAt(scratch.curves, kCamberTe, 0.0, basis), c.kc, 1e-9);
    EXPECT_NEAR(CurvatureAt(scratch.curves, kThicknessLe, 1.0, basis), c.kt, 1e-9);
    EXPECT_NEAR(CurvatureAt(scratch.curves, kThicknessTe, 0.0, basis), c.kt, 1e-9);

    // The leading-edge radius condition holds at the solved abscissa.
    BP3333Parameters p;
    ASSERT_EQ(MapBP3333Parameters(request.shape, p), 1);
    // The third leading thickness control point carries the root found by the solver, so the
    // residual can be tested on the finished curve. The root must lie strictly between 0 and xt.
    const double x2 = scratch.curves.thicknessLe().x[2];
    EXPECT_GT(x2, 0.0);
    EXPECT_LT(x2, p.xt);
    EXPECT_NEAR(BP3333ThicknessResidual(p, x2), 0.0, 1e-10);
  }
}

TEST(BP3333Geometry, SetsWithoutARealSolutionAreRejected) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int index;
    double value;
  };
  // For kt = -0.2 the residual stays positive from 0 to xt, for example about 0.00053 at 0,
  // 0.00093 at 0.1 and 0.0005 at 0.35, so there is no sign change to bracket. Index 7 in the last
  // case is xt.
  const Case cases[] = {
      {"kc zero", 11, 0.0},
      {"kc positive", 11, 0.5},
      {"kc strongly negative, no admissible root", 11, -5.0},
      {"kt zero", 12, 0.0},
      {"kt positive", 12, 0.5},
      {"gamma_le zero", 4, 0.0},
      {"alpha_te zero", 1, 0.0},
      {"beta_te zero", 2, 0.0},
      {"no thickness bracket", 12, -0.2},
      {"not a number", 7, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeometryRequest request = BP3333Request();
    GeometryScratch scratch;
    BladeProfile blade;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1) << "base set must build";
    request.shape[c.index] = c.value;
    EXPECT_EQ(BP3333ControlStages(request, scratch.curves), 0);
    EXPECT_EQ(BuildGeometry(request, scratch, blade, nullptr), 0);
    EXPECT_EQ(blade.count, 0);
  }

  // The solvers themselves refuse, so nothing undefined reaches the curves.
  BP3333Parameters p;
  ASSERT_EQ(MapBP3333Parameters(BP3333Set(), p), 1);
  BladeCurves curves;
  StringConsole console;
  for (double kc : {0.0, 0.5}) {
    p.kc = kc;
    EXPECT_EQ(SetBP3333Camber(p, curves), 0) << kc;
  }
  // kc is put back to a valid value so that alphaTe = 0 is the sole reason for the next refusal.
  p.kc = -0.5;
  p.alphaTe = 0.0;
  EXPECT_EQ(SetBP3333Camber(p, curves), 0);
  for (double kt : {0.0, 0.5}) {
    p.kt = kt;
    EXPECT_EQ(SetBP3333Thickness(p, curves, console), 0) << kt;
  }
  // Refused outright, not after a root search on undefined values.
  EXPECT_EQ(console.Text(), "");
  // A refusal must leave no partly set curve, so every point count is still 0.
  for (const BezierCurve& curve : curves.curve) EXPECT_EQ(curve.n, 0);
}

TEST(BP3333Geometry, ResidualIsTheRadiusConditionWithCrestCurvatureSubstituted) {
  BP3333Parameters p;
  ASSERT_EQ(MapBP3333Parameters(BP3333Set(), p), 1);
  for (double x : {0.0, 0.1, 0.2, 0.35, 0.7}) {
    // For a cubic whose last two control points are (x, yt) and (xt, yt), end curvature kt
    // requires the second point's height to be bt = yt + 1.5 * kt * (xt - x)^2. The radius
    // condition is then 1.5 * bt^2 = rle * x. At x = 0.2, bt = 0.05 - 0.75 * 0.0225 = 0.033125 and
    // the residual is about -0.00071. The identity is algebraic, so x = 0.7 beyond xt is tested as
    // well.
    const double bt = p.yt + 1.5 * p.kt * (p.xt - x) * (p.xt - x);
    EXPECT_NEAR(BP3333ThicknessResidual(p, x), 2.0 * (1.5 * bt * bt - p.rle * x), 1e-15) << x;
  }
}

TEST(BP3333Geometry, StationaryPointsAreTheRealZerosOfTheResidualSlopeInOrder) {
  struct Case {
    double rle, yt, kt, xt;
    int realZeros;
  };
  const Case cases[] = {
      {0.01, 0.05, -0.5, 0.35, 3},
      {0.01, 0.05, -3.0, 0.35, 3},
      {0.03, 0.05, -0.5, 0.35, 2},  // one real zero; one of the complex pair remains
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kt);
    // Only these four fields are set, as they are the ones the residual formula uses.
    BP3333Parameters p;
    p.rle = c.rle;
    p.yt = c.yt;
    p.kt = c.kt;
    p.xt = c.xt;
    std::array<double, 3> points{};
    ASSERT_EQ(StationaryPoints(c.rle, c.yt, c.kt, c.xt, points), 1);
    // Entries are in ascending order, and an unused one is marked -1, which places it before the
    // abscissas in these cases.
    EXPECT_LE(points[0], points[1]);
    EXPECT_LE(points[1], points[2]);
    int present = 0;
    int zeros = 0;
    for (double x : points) {
      // An exact comparison is right here, since -1 is an assigned marker and not a computed
      // result.
      if (x == -1.0) continue;
      ++present;
      const double h = 1e-6;
      // A central difference serves as an independent slope, so the test does not repeat the
      // closed formula it is checking.
      const double slope =
          (BP3333ThicknessResidual(p, x + h) - BP3333ThicknessResidual(p, x - h)) / (2.0 * h);
      if (std::fabs(slope) < 1e-9) ++zeros;
    }
    EXPECT_EQ(present, c.realZeros);
    // A value left over from a complex pair need not be a zero of the slope, so with two entries
    // just one true zero is demanded.
    EXPECT_GE(zeros, 1);
    if (c.realZeros == 3) {
      EXPECT_EQ(zeros, 3);
    }
  }

  // The formula is undefined for kt = 0 and for a vanishing cube root.
  std::array<double, 3> points{};
  EXPECT_EQ(StationaryPoints(0.01, 0.05, 0.0, 0.35, points), 0);
  EXPECT_EQ(StationaryPoints(-0.01, 0.0, -0.5, 0.35, points), 0);
}

TEST(InflectionPoints, SignChangesOfTheCurvatureAreFoundAndCappedAtFive) {
  BladeCurves curves;
  // The point counts must be set before the tables are filled. The three test curves below all
  // have 5 points, so they can share the table of the 5-point trailing camber curve.
  curves.thicknessLe().n = 4;
  curves.thicknessTe().n = 5;
  curves.camberLe().n = 4;
  curves.camberTe().n = 5;
  StringConsole console;
  FillCoefficientTables(curves, false, console);
  const CoefficientTable& table = curves.TableOf(kCamberTe);
  BasisScratch basis;
  std::array<double, kMaxInflectionPoints> x{};

  // x(t) = t and y(t) = t^4/12 - t^3/6 + 0.105 t^2, so y'' = (t - 0.3)(t - 0.7).
  BezierCurve sCurve;
  sCurve.n = 5;
  sCurve.x = {0.0, 0.25, 0.5, 0.75, 1.0};
  // These are the power coefficients turned into degree-4 control heights: the t^2 term gives
  // 0.105 / 6 = 0.0175 at index 2, and index 3 gets 0.105 / 2 - (1/6) / 4. Since x(t) = t, the
  // sign changes lie at x = 0.3 and 0.7.
  sCurve.y = {0.0, 0.0, 0.0175, 0.0525 - 1.0 / 24.0, 0.105 - 1.0 / 6.0 + 1.0 / 12.0};
  ASSERT_EQ(FindInflectionPoints(sCurve, table, basis, x), 2);
  EXPECT_NEAR(x[0], 0.3, 0.01);
  EXPECT_NEAR(x[1], 0.7, 0.01);

  BezierCurve convex;
  convex.n = 5;
  convex.x = {0.0, 0.25, 0.5, 0.75, 1.0};
  // The control polygon's slopes fall steadily, 0.4, 0.2, -0.2, -0.4, so the curvature keeps one
  // sign.
  convex.y = {0.0, 0.1, 0.15, 0.1, 0.0};
  EXPECT_EQ(FindInflectionPoints(convex, table, basis, x), 0);

  // A straight curve: x'y'' - y'x'' is rounding noise of either sign, with
  // far more than five sign changes; only the first five are reported.
  BezierCurve line;
  line.n = 5;
  line.x = {0.3, 0.4123, 0.577, 0.81, 1.0};
  for (int i = 0; i < 5; ++i) line.y[i] = 0.1 - 0.3137 * (line.x[i] - 0.3);
  int changes = 0;
  double previous = 0.0;
  for (int i = 0; i <= 100; ++i) {
    const CurveDerivatives d = EvaluateWithDerivatives(line, table, i * 0.01, true, basis);
    const double s = d.dx * d.d2y - d.dy * d.d2x;
    // The strict comparison counts a change between neighbouring samples of opposite sign; a
    // sample of exactly 0 adds none.
    if (i > 0 && s * previous < 0.0) ++changes;
    previous = s;
  }
  // The cap can be shown only if there are more than five changes, and rounding noise depends on
  // the platform's arithmetic, so the test is skipped otherwise.
  if (changes <= kMaxInflectionPoints) GTEST_SKIP() << "no rounding noise on this platform";
  ASSERT_EQ(FindInflectionPoints(line, table, basis, x), kMaxInflectionPoints);
  for (int i = 0; i < kMaxInflectionPoints; ++i) {
    EXPECT_GT(x[i], 0.3);
    EXPECT_LT(x[i], 1.0);
    if (i > 0) {
      EXPECT_GT(x[i], x[i - 1]);
    }
  }
}

TEST(GeometryOutputFiles, FinalOutputWritesTheFilesOfTheParameterization) {
  struct Case {
    const char* prefix;
    GeometryRequest request;
  };
  const Case cases[] = {
      {"BP24", ParsecRequest(3)},
      {"BP34", ParsecRequest(4)},
      {"BP33", BP3333Request()},
  };
  const char* suffixes[] = {"cctl.prn", "tctl.prn", "CTRL.prn", "camb.prn", "thic.prn", "data.prn"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // A new temporary case for every parameterization keeps one run's files from satisfying the
    // checks of the next.
    testing::TempCase temp;
    const CaseFolder folder = temp.Folder();
    StringConsole console;
    GeometryRequest request = c.request;
    request.console = &console;
    GeometryScratch scratch;
    BladeProfile blade;

    ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
    // This build has no finalOutput, so it must leave no files. That also ensures the files found
    // after the second build come from that build.
    for (const char* suffix : suffixes) EXPECT_FALSE(temp.Exists(std::string(c.prefix) + suffix));

    // The request holds just a pointer, so the folder has to live until the build is done.
    request.finalOutput = &folder;
    ASSERT_EQ(BuildGeometry(request, scratch, blade, nullptr), 1);
    for (const char* suffix : suffixes) EXPECT_TRUE(temp.Exists(std::string(c.prefix) + suffix));
    const std::string data = temp.Read(std::string(c.prefix) + "data.prn");
    int lines = 0;
    // The data file has one line per contour point, counted by its newlines.
    for (char ch : data) lines += ch == '\n';
    EXPECT_EQ(lines, blade.count);
  }
}

TEST(GeometryDispatch, KindsGoToTheirBranchesAndUnknownKindsFail) {
  GeometryScratch scratch;
  BladeProfile blade;
  GeometryResult result;

  // Bezier: the same blade as the Bezier branch itself, without measures.
  GeometryRequest bezier;
  bezier.kind = GeometryKind::kBezier;
  bezier.camber = {0.1, 0.04, 0.3, 0.06, 0.45, 0.6, 0.85, 0.02};
  bezier.thickness = {0.02, 0.1, 0.05, 0.3, 0.5, 0.85, 0.01};
  // The direct call gets its own scratch and blade, so the two results cannot agree merely by
  // sharing storage.
  GeometryScratch direct;
  BladeProfile directBlade;
  StringConsole console;
  const int directOk = BuildBezierGeometry(bezier.camber.data(), bezier.thickness.data(),
                                           kDefaultMaxPanelLength, direct, &directBlade, nullptr,
                                           console);
  // Fills the result with PARSEC lists and measures first. The zeros expected after the Bezier
  // build then show that the old values were cleared, not that they were absent all along.
  ASSERT_EQ(BuildGeometry(ParsecRequest(4), scratch, blade, &result), 1);
  // Compared with the direct call's return value instead of 1, because the dispatcher should pass
  // on whatever the branch reports.
  EXPECT_EQ(BuildGeometry(bezier, scratch, blade, &result), directOk);
  EXPECT_EQ(blade.count, directBlade.count);
  for (int k = 0; k < blade.count; ++k) {
    EXPECT_DOUBLE_EQ(blade.x[k], directBlade.x[k]);
    EXPECT_DOUBLE_EQ(blade.y[k], directBlade.y[k]);
  }
  EXPECT_EQ(result.thicknessCount, 0);
  EXPECT_EQ(result.camberCount, 0);
  EXPECT_EQ(result.measures.camberCurvature, 0.0);
  EXPECT_EQ(result.measures.camberInflections, 0);

  // A kind outside the three.
  GeometryRequest unknown = ParsecRequest(4);
  unknown.kind = static_cast<GeometryKind>(3);
  EXPECT_EQ(BuildGeometry(unknown, scratch, blade, &result), 0);
  EXPECT_EQ(blade.count, 0);

  // A panel length that is not positive cannot space the stations.
  GeometryRequest flat = ParsecRequest(4);
  flat.maxPanelLength = 0.0;
  EXPECT_EQ(BuildGeometry(flat, scratch, blade, &result), 0);

  // A finer panel length gives more stations.
  GeometryRequest fine = ParsecRequest(4);
  ASSERT_EQ(BuildGeometry(fine, scratch, blade, nullptr), 1);
  const int coarseCount = blade.count;
  fine.maxPanelLength = 0.02;
  ASSERT_EQ(BuildGeometry(fine, scratch, blade, nullptr), 1);
  EXPECT_GT(blade.count, coarseCount);
}

TEST(GeometryDispatch, BuildsOnSeveralThreadsMatchASingleBuild) {
  // All threads read these requests at the same time, so a build must not modify its request.
  const GeometryRequest requests[] = {ParsecRequest(3), ParsecRequest(4, 1), BP3333Request()};
  std::vector<BladeProfile> expected(3);
  for (int i = 0; i < 3; ++i) {
    GeometryScratch scratch;
    ASSERT_EQ(BuildGeometry(requests[i], scratch, expected[i], nullptr), 1);
  }
  constexpr int kThreads = 6;
  std::vector<BladeProfile> blades(kThreads);
  // Ints are used because std::vector<bool> packs its elements into shared bits, and threads
  // writing neighbouring flags would then race.
  std::vector<int> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value since the loop changes it while threads run. The vectors are captured
    // by reference, and each thread writes only to its own element.
    threads.emplace_back([&, t] {
      // Each thread owns its scratch and reuses it for all 20 builds, which also tests that
      // leftovers from one build do not affect the next.
      GeometryScratch scratch;
      GeometryResult result;
      for (int repeat = 0; repeat < 20; ++repeat) {
        // Six threads over three requests means every request is built by two threads at once.
        ok[t] = BuildGeometry(requests[t % 3], scratch, blades[t], &result);
        if (!ok[t]) return;
      }
    });
  }
  // All threads must be joined before their blades and flags are read below.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(ok[t], 1);
    const BladeProfile& e = expected[t % 3];
    ASSERT_EQ(blades[t].count, e.count);
    for (int k = 0; k < e.count; ++k) {
      // Exact equality, not a tolerance: the same request must give the same bits on any thread,
      // so interference between threads shows up even in the last digit.
      EXPECT_EQ(blades[t].x[k], e.x[k]);
      EXPECT_EQ(blades[t].y[k], e.y[k]);
    }
  }
}

}  // namespace
}  // namespace korvane
