/*
 * Tests the Bezier code from the bottom up: factorial products and binomials, the bases and their
 * derivatives, the shape check, and the searches that turn an x position back into a curve
 * parameter. Most tests build a curve with MakeCurve and its coefficient row with TableFor, then
 * pass both to the evaluators along with a BasisScratch that holds the powers and bases between
 * calls. Closed-form or finite-difference checks use tolerances, while alternative ways of
 * computing the same value are compared bit for bit. Failures of the numeric routines show up as a
 * sentinel value plus text on a console, so many tests check both.
 */
#include "geometry/bezier.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/console.h"

namespace korvane {
namespace {

// The point count comes from x alone, so both lists must have the same length and fit the curve's
// arrays.
BezierCurve MakeCurve(std::initializer_list<double> x, std::initializer_list<double> y) {
  BezierCurve c;
  c.n = static_cast<int>(x.size());
  int i = 0;
  for (double v : x) c.x[i++] = v;
  i = 0;
  for (double v : y) c.y[i++] = v;
  return c;
}

// A curve of n points has degree n - 1, so this is row n - 1 of Pascal's triangle: n = 4 gives 1,
// 3, 3, 1. Entries past n stay zero from the initialisation.
CoefficientTable TableFor(int n) {
  NullConsole console;
  CoefficientTable table{};
  for (int i = 0; i < n; ++i) table[i] = Binomial(n - 1, i, console);
  return table;
}

// Comparing bits is stricter than == for zeros, telling -0.0 from 0.0, and still lets two
// identical NaNs match, which == would refuse.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The library's pow with an exponent the compiler cannot fold (it would
// turn pow(x, 2.0) into x * x, which rounds differently now and then).
double LibraryPow(double x, int k) {
  volatile double exponent = k;
  return std::pow(x, exponent);
}

// Parameters as the root searches meet them, and the awkward ones.
std::vector<double> TrialParameters() {
  // Both signed zeros, the exact ends, a value so small that its square underflows to zero, values
  // just inside and well outside the unit interval, and NaN.
  std::vector<double> ts = {0.0, -0.0, 1.0, 0.5, 0.25, 1e-300, 1e-7, 1.0 - 1e-12, -0.3, 1.7,
                            std::numeric_limits<double>::quiet_NaN()};
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced with the
  // same standard library.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) ts.push_back(unit(rng));
  // Scaling by 2^-20 packs these below about 1e-6, close to t = 0; the next loop mirrors the same
  // spread to just below t = 1.
  for (int i = 0; i < 2000; ++i) ts.push_back(std::ldexp(unit(rng), -20));
  for (int i = 0; i < 2000; ++i) ts.push_back(1.0 - std::ldexp(unit(rng), -20));
  // Covers -0.5 to 1.5, so about half of these lie outside the curve's own parameter range, where
  // a search may step.
  for (int i = 0; i < 2000; ++i) ts.push_back(-0.5 + 2.0 * unit(rng));
  return ts;
}

// Small integers are exact in a double, so plain equality is right here. Degree 14 is the highest
// that succeeds in these tests; 15 is refused.
TEST(BinomialTest, SmallDegreesAreExact) {
  StringConsole console;
  const double cubic[] = {1, 3, 3, 1};
  const double quartic[] = {1, 4, 6, 4, 1};
  const double quadratic[] = {1, 2, 1};
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(Binomial(3, i, console), cubic[i]) << i;
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(Binomial(4, i, console), quartic[i]) << i;
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(Binomial(2, i, console), quadratic[i]) << i;
  EXPECT_EQ(Binomial(14, 7, console), 3432.0);
  EXPECT_EQ(console.Text(), "");
}

// Permutation(n, k) is n!/k!, the product of k + 1 up to n, and not the textbook n!/(n - k)!: (5,
// 2) gives 3 * 4 * 5 = 60, not 20. Equal arguments give the empty product, 1. The largest case,
// 12! = 479001600, still fits a 32-bit int.
TEST(PermutationTest, ProductsAndLimit) {
  StringConsole console;
  EXPECT_EQ(Permutation(5, 2, console), 60);
  EXPECT_EQ(Permutation(4, 4, console), 1);
  EXPECT_EQ(Permutation(0, 0, console), 1);
  EXPECT_EQ(Permutation(12, 0, console), 479001600);
  EXPECT_EQ(console.Text(), "");

  // Zero can serve as the failure value because a true product is at least 1.
  EXPECT_EQ(Permutation(15, 0, console), 0);
  EXPECT_EQ(console.Text(), "Permutation 15P0 is too big.\n");
}

// 13! is 6227020800, beyond the 2147483647 a 32-bit int can hold, so the routine must stop before
// the multiplication overflows.
TEST(PermutationTest, ProductBeyondIntIsReportedNotWrapped) {
  StringConsole console;
  EXPECT_EQ(Permutation(13, 0, console), 0);
  EXPECT_EQ(console.Text(), "Permutation 13P0 is too big.\n");
}

// The true value, 105, is small, and even 15P13 is only 15 * 14 = 210. The refusal therefore
// depends on the degree and not on the size of the result, and a caller gets a zero coefficient.
TEST(BinomialTest, DegreeAboveLimitGivesZeroWithMessage) {
  StringConsole console;
  EXPECT_EQ(Binomial(15, 2, console), 0.0);
  EXPECT_NE(console.Text().find("Permutation 15P13 is too big.\n"), std::string::npos);
}

// Reading through TableOf makes the check hold for each curve index, whether that curve has a
// table of its own or uses a shared one.
TEST(CoefficientTablesTest, BezierKindSharesCubicTables) {
  NullConsole console;
  BladeCurves curves;
  for (auto& c : curves.curve) c.n = 4;
  FillCoefficientTables(curves, true, console);
  EXPECT_TRUE(curves.sharedThicknessTables);
  for (int k = 0; k < kCurveCount; ++k) {
    const CoefficientTable& t = curves.TableOf(k);
    EXPECT_EQ(t[0], 1.0);
    EXPECT_EQ(t[1], 3.0);
    EXPECT_EQ(t[2], 3.0);
    EXPECT_EQ(t[3], 1.0);
  }
}

// Mixed point counts show that each curve gets the row for its own degree. Whole tables are
// compared, so the entries past the last point must be zero: three points give 1, 2, 1, 0, 0.
TEST(CoefficientTablesTest, OtherKindsUseOwnDegree) {
  NullConsole console;
  BladeCurves curves;
  curves.thicknessLe().n = 4;
  curves.thicknessTe().n = 5;
  curves.camberLe().n = 3;
  curves.camberTe().n = 5;
  FillCoefficientTables(curves, false, console);
  EXPECT_FALSE(curves.sharedThicknessTables);
  EXPECT_EQ(curves.TableOf(kThicknessLe), (CoefficientTable{1, 3, 3, 1, 0}));
  EXPECT_EQ(curves.TableOf(kThicknessTe), (CoefficientTable{1, 4, 6, 4, 1}));
  EXPECT_EQ(curves.TableOf(kCamberLe), (CoefficientTable{1, 2, 1, 0, 0}));
  EXPECT_EQ(curves.TableOf(kCamberTe), (CoefficientTable{1, 4, 6, 4, 1}));
}

// At t = 0 only the first basis function is nonzero, and at t = 1 only the last. This relies on
// the zeroth power of zero being 1. The curves cover 3, 4 and 5 points.
TEST(EvaluateTest, EndsAreFirstAndLastControlPoints) {
  BasisScratch scratch;
  const BezierCurve curves[] = {
      MakeCurve({0.1, 0.4, 0.9}, {0.2, 0.7, -0.3}),
      MakeCurve({0.0, 0.1, 0.3, 0.45}, {0.0, 0.05, 0.08, 0.08}),
      MakeCurve({0.3, 0.5, 0.6, 0.8, 1.0}, {0.1, 0.1, 0.05, 0.02, 0.0}),
  };
  for (const BezierCurve& c : curves) {
    const CoefficientTable table = TableFor(c.n);
    const CurvePoint start = Evaluate(c, table, 0.0, scratch);
    const CurvePoint end = Evaluate(c, table, 1.0, scratch);
    EXPECT_DOUBLE_EQ(start.x, c.x[0]);
    EXPECT_DOUBLE_EQ(start.y, c.y[0]);
    EXPECT_DOUBLE_EQ(end.x, c.x[c.n - 1]);
    EXPECT_DOUBLE_EQ(end.y, c.y[c.n - 1]);
  }
}

// Powers runs first for the same n and t, since the derivative bases work from the powers left in
// the scratch; changing t without calling it again would mix two parameters.
TEST(DerivativeBasisTest, CubicEndValues) {
  BasisScratch s;
  const CoefficientTable table = TableFor(4);
  Powers(4, 0.0, s);
  FirstDerivativeBasis(4, table, 0.0, s);
  SecondDerivativeBasis(4, table, 0.0, s);
  // These are the coefficients of 3 (P1 - P0) and 6 (P0 - 2 P1 + P2), the derivatives of a cubic
  // at its start. The values at t = 1 mirror them, with the sign of the first derivative reversed.
  EXPECT_EQ(s.db, (ControlList{-3, 3, 0, 0, 0}));
  EXPECT_EQ(s.d2b, (ControlList{6, -12, 6, 0, 0}));
  Powers(4, 1.0, s);
  FirstDerivativeBasis(4, table, 1.0, s);
  SecondDerivativeBasis(4, table, 1.0, s);
  EXPECT_EQ(s.db, (ControlList{0, 0, -3, 3, 0}));
  EXPECT_EQ(s.d2b, (ControlList{0, 6, -12, 6, 0}));
}

// The end values must be the limits of the general formulas, for every
// degree in use: compare with the general formula just outside the
// end-tolerance band.
TEST(DerivativeBasisTest, EndValuesMatchGeneralFormulaNearEnds) {
  for (int n = 3; n <= 5; ++n) {
    const CoefficientTable table = TableFor(n);
    for (double end : {0.0, 1.0}) {
      BasisScratch atEnd;
      Powers(n, end, atEnd);
      FirstDerivativeBasis(n, table, end, atEnd);
      SecondDerivativeBasis(n, table, end, atEnd);
      // For a quartic, a step of 1e-5 moves a first-derivative value by at most about 2.4e-4 and a
      // second-derivative value by about 7.2e-4. Both stay inside the bounds below, while a wrong
      // whole-number end value would not.
      const double near = end == 0.0 ? 1e-5 : 1.0 - 1e-5;
      BasisScratch close;
      Powers(n, near, close);
      FirstDerivativeBasis(n, table, near, close);
      SecondDerivativeBasis(n, table, near, close);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(atEnd.db[i], close.db[i], 1e-3) << "n=" << n << " end=" << end << " i=" << i;
        EXPECT_NEAR(atEnd.d2b[i], close.d2b[i], 1e-2) << "n=" << n << " end=" << end << " i=" << i;
      }
    }
  }
}

TEST(EvaluateTest, DerivativesMatchFiniteDifferences) {
  BasisScratch s;
  const BezierCurve c = MakeCurve({0.3, 0.5, 0.6, 0.8, 1.0}, {0.1, 0.1, 0.05, 0.02, 0.0});
  const CoefficientTable table = TableFor(c.n);
  // Second derivatives are checked by differencing first derivatives once. Differencing positions
  // twice would divide rounding error by h * h = 1e-10 and drown the comparison.
  const double h = 1e-5;
  for (double t : {0.1, 0.37, 0.8}) {
    // The flag asks for second derivatives too; the neighbours at t - h and t + h need only
    // positions and slopes.
    const CurveDerivatives d = EvaluateWithDerivatives(c, table, t, true, s);
    const CurveDerivatives lo = EvaluateWithDerivatives(c, table, t - h, false, s);
    const CurveDerivatives hi = EvaluateWithDerivatives(c, table, t + h, false, s);
    EXPECT_NEAR(d.dx, (hi.x - lo.x) / (2 * h), 1e-7);
    EXPECT_NEAR(d.dy, (hi.y - lo.y) / (2 * h), 1e-7);
    EXPECT_NEAR(d.d2x, (hi.dx - lo.dx) / (2 * h), 1e-5);
    EXPECT_NEAR(d.d2y, (hi.dy - lo.dy) / (2 * h), 1e-5);
  }
}

// A part passes when x never runs backwards and y does not fall on a leading-edge part or rise on
// a trailing-edge part. Flat y is allowed on both, as is a zero x slope at the start, but a NaN
// control point must be rejected.
TEST(CurveIsOneToOneTest, Cases) {
  struct Case {
    const char* name;
    BezierCurve curve;
    CurvePart part;
    bool expected;
  };
  // The two near-limit cases differ only in the third x. At t = 0.5 the x slope is 3 (0.25 * 1 +
  // 0.5 * d + 0.25 * e), where d and e are the second and third steps between points. With -0.1
  // these are -1.1 and 1.1, giving -0.075; with 0.1 they are -0.9 and 0.9, giving +0.075. Control
  // points may go back while the curve itself does not.
  const Case cases[] = {
      {"rising LE part", MakeCurve({0, 0.1, 0.3, 0.45}, {0, 0.05, 0.08, 0.08}),
       CurvePart::kLeadingEdge, true},
      {"falling TE part", MakeCurve({0.45, 0.6, 0.8, 1}, {0.08, 0.08, 0.03, 0}),
       CurvePart::kTrailingEdge, true},
      {"flat y on LE part", MakeCurve({0, 0.3, 0.6, 1}, {0, 0, 0, 0}), CurvePart::kLeadingEdge,
       true},
      {"flat y on TE part", MakeCurve({0, 0.3, 0.6, 1}, {0, 0, 0, 0}), CurvePart::kTrailingEdge,
       true},
      {"x goes back slightly", MakeCurve({0, 1, -0.1, 1}, {0, 0, 0, 0}), CurvePart::kLeadingEdge,
       false},
      {"x barely keeps rising", MakeCurve({0, 1, 0.1, 1}, {0, 0, 0, 0}), CurvePart::kLeadingEdge,
       true},
      {"LE part falls", MakeCurve({0.45, 0.6, 0.8, 1}, {0.08, 0.08, 0.03, 0}),
       CurvePart::kLeadingEdge, false},
      {"TE part rises", MakeCurve({0, 0.1, 0.3, 0.45}, {0, 0.05, 0.08, 0.08}),
       CurvePart::kTrailingEdge, false},
      {"vertical start", MakeCurve({0, 0, 0.15, 0.35}, {0, 0.02, 0.05, 0.05}),
       CurvePart::kLeadingEdge, true},
      {"not a number", MakeCurve({0, std::numeric_limits<double>::quiet_NaN(), 0.3, 0.45},
                                 {0, 0.05, 0.08, 0.08}),
       CurvePart::kLeadingEdge, false},
  };
  BasisScratch s;
  for (const Case& c : cases) {
    EXPECT_EQ(CurveIsOneToOne(c.curve, TableFor(c.curve.n), c.part, s), c.expected) << c.name;
  }
}

TEST(LinInterpTest, FindsRootsAndAcceptsEnds) {
  StringConsole console;
  auto f = [](double x) { return x * x - 2.0; };
  // The tolerance applies to the residual, not to x. Near the root the slope is about 2.8, so a
  // residual of 1e-12 leaves x well within 1e-10.
  EXPECT_NEAR(LinInterp(0.0, 2.0, 1e-12, f, console), std::sqrt(2.0), 1e-10);
  // An end within the tolerance is returned as it stands.
  EXPECT_EQ(LinInterp(std::sqrt(2.0), 3.0, 1e-9, f, console), std::sqrt(2.0));
  // The upper end is accepted as readily as the lower one, and exact equality shows that no
  // further step was taken from it.
  EXPECT_EQ(LinInterp(0.0, std::sqrt(2.0), 1e-9, f, console), std::sqrt(2.0));
  // Both ends of one sign is allowed: the secant step extrapolates.
  EXPECT_NEAR(LinInterp(1.5, 2.0, 1e-12, f, console), std::sqrt(2.0), 1e-10);
  EXPECT_EQ(console.Text(), "");
}

TEST(LinInterpTest, NoRootReturnsMinusOneWithMessage) {
  StringConsole console;
  auto f = [](double x) { return x * x + 1.0; };
  // Here -1.0 is also the lower end of the interval, so the return value alone could be mistaken
  // for a position; the message is what marks the failure.
  EXPECT_EQ(LinInterp(-1.0, 2.0, 1e-9, f, console), -1.0);
  EXPECT_EQ(console.Text(), "\nLinInterp is not converging.\n");
}

TEST(LinInterpTest, ConstantFunctionIsNotReportedAsRoot) {
  // Equal residuals at both ends make the secant step undefined; that must
  // end as a failure, never as a root.
  StringConsole console;
  // The residual stays at 1 wherever the secant step lands, so nothing can meet the tolerance.
  auto f = [](double) { return 1.0; };
  EXPECT_EQ(LinInterp(0.0, 1.0, 1e-9, f, console), -1.0);
  EXPECT_EQ(console.Text(), "\nLinInterp is not converging.\n");
}

TEST(LinInterpTest, SlowConvergenceUsesLessAccurateRoot) {
  // A tolerance that no residual can meet runs the full 100 iterations.
  StringConsole console;
  int calls = 0;
  auto f = [&](double x) {
    ++calls;
    return x * x - 2.0;
  };
  // A negative tolerance rejects even a residual of exactly zero. Unlike the failures above, the
  // search is close to a root when it runs out, so the last estimate is returned with a warning
  // instead of -1.
  const double root = LinInterp(0.0, 2.0, -1.0, f, console);
  EXPECT_NEAR(root, std::sqrt(2.0), 1e-4);
  // Two calls for the ends and one for each iteration; a second evaluation inside the loop would
  // show up here.
  EXPECT_EQ(calls, 2 + 100);
  EXPECT_EQ(console.Text(), "\nSlow convergence in LinInterp.  Using a less accurate root.\n");
}

TEST(CamberParameterAtTest, InvertsCamberParts) {
  StringConsole console;
  BasisScratch s;
  const CoefficientTable table = TableFor(4);
  const BezierCurve le = MakeCurve({0, 0.1, 0.3, 0.45}, {0, 0.05, 0.08, 0.08});
  EXPECT_EQ(CamberParameterAt(0.0, 0.0, le, table, s, console), 0.0);
  double previous = 0.0;
  // Positions rise and each search starts from the previous parameter, so the results must never
  // go back and must stay within the curve.
  for (double X : {0.001, 0.02, 0.2, 0.44}) {
    const double t = CamberParameterAt(X, previous, le, table, s, console);
    ASSERT_GE(t, previous);
    ASSERT_LE(t, 1.0);
    EXPECT_NEAR(Evaluate(le, table, t, s).x, X, 1e-9);
    previous = t;
  }
  // The parameter of the start itself is returned when it is the answer.
  const double tMid = 0.37;
  // The target is computed at tMid itself, so the residual at the start is exactly zero and the
  // parameter must come back unchanged, not merely close.
  const double xMid = Evaluate(le, table, tMid, s).x;
  EXPECT_EQ(CamberParameterAt(xMid, tMid, le, table, s, console), tMid);
  EXPECT_EQ(console.Text(), "");
}

TEST(CamberParameterAtTest, FallsBackToRegulaFalsiWhereSlopeVanishes) {
  StringConsole console;
  BasisScratch s;
  const CoefficientTable table = TableFor(4);
  // dx/dt is zero at t = 0: Newton gives up at once.
  const BezierCurve c = MakeCurve({0, 0, 0.5, 1}, {0, 0.1, 0.1, 0});
  // Here x(t) = 1.5 t^2 - 0.5 t^3, which reaches 0.3 near t = 0.489. A Newton step from t = 0
  // would divide by a zero slope.
  const double t = CamberParameterAt(0.3, 0.0, c, table, s, console);
  // Rules out the -1 failure value before the curve is evaluated at t.
  ASSERT_GT(t, 0.0);
  EXPECT_NEAR(Evaluate(c, table, t, s).x, 0.3, 1e-9);
}

TEST(CamberParameterAtTest, PositionBeyondCurveHasNoParameter) {
  StringConsole console;
  BasisScratch s;
  // x(t) = 2 t (1 - t) never reaches 0.8.
  const BezierCurve c = MakeCurve({0, 1, 0}, {0, 0.1, 0});
  // x peaks at 0.5 when t = 0.5, so the residual is never smaller than 0.3 for any real t, and
  // even steps outside the unit interval cannot find a root.
  EXPECT_EQ(CamberParameterAt(0.8, 0.0, c, TableFor(3), s, console), -1.0);
  EXPECT_NE(console.Text().find("LinInterp is not converging"), std::string::npos);
}

// The powers of the basis are the library's pow to the last bit, however
// they are formed.
TEST(PowersTest, AreTheLibraryPowBitForBit) {
  BasisScratch s;
  for (double t : TrialParameters()) {
    for (int n = 3; n <= kMaxControlPoints; ++n) {
      Powers(n, t, s);
      // Starts at 2 because the zeroth and first powers need no call to pow.
      for (int p = 2; p < n; ++p) {
        ASSERT_EQ(Bits(s.tPower[p]), Bits(LibraryPow(t, p))) << "t=" << t << " p=" << p;
        // Powers of 1 - t are stored in reverse, so that entry i goes with control point i: for n
        // = 4 the cube sits at index 0 and the square at index 1. The position depends on n, which
        // is why each point count is tried.
        ASSERT_EQ(Bits(s.oneMinusPower[n - 1 - p]), Bits(LibraryPow(1.0 - t, p)))
            << "t=" << t << " p=" << p;
      }
    }
  }
}

// The evaluations of the root searches give Evaluate's and
// EvaluateWithDerivatives' doubles, with or without a first control point at
// the origin, and with doubtful powers taken on trust once confirmed.
TEST(EvaluatePointTest, SameDoublesAsEvaluate) {
  const BezierCurve curves[] = {
      MakeCurve({0, 0.1, 0.3}, {0, 0.06, 0.06}),
      MakeCurve({0, 0.1, 0.3, 0.45}, {0, 0.05, 0.08, 0.08}),
      MakeCurve({0.45, 0.6, 0.8, 1.0}, {0.08, 0.08, 0.03, 0.0}),
      MakeCurve({0, 0, 0.12, 0.35}, {0, 0.02, 0.05, 0.05}),
      MakeCurve({0.35, 0.55, 0.7, 0.9, 1.0}, {0.06, 0.06, 0.04, 0.01, 0.002}),
  };
  BasisScratch s;
  PowerLedger trust;
  int doubted = 0;
  for (const BezierCurve& c : curves) {
    const CoefficientTable table = TableFor(c.n);
    for (double t : TrialParameters()) {
      const CurvePoint p = Evaluate(c, table, t, s);
      const CurveDerivatives d = EvaluateWithDerivatives(c, table, t, false, s);
      // Without a ledger the result must already be exact, so these comparisons hold for every
      // trial parameter, NaN included, because bits are compared.
      const CurvePoint q = EvaluatePoint(c, table, t);
      const CurveDerivatives e = EvaluateSlope(c, table, t);
      ASSERT_EQ(Bits(q.x), Bits(p.x)) << t;
      ASSERT_EQ(Bits(q.y), Bits(p.y)) << t;
      ASSERT_EQ(Bits(e.x), Bits(d.x)) << t;
      ASSERT_EQ(Bits(e.y), Bits(d.y)) << t;
      ASSERT_EQ(Bits(e.dx), Bits(d.dx)) << t;
      ASSERT_EQ(Bits(e.dy), Bits(d.dy)) << t;

      // Starts from an empty ledger, so that Confirm judges only the two evaluations that follow.
      trust.Clear();
      const CurvePoint trustedPoint = EvaluatePoint(c, table, t, &trust);
      const CurveDerivatives trustedSlope = EvaluateSlope(c, table, t, &trust);
      // Results computed with a ledger are provisional until Confirm returns true. One call covers
      // both evaluations, so a single wrong power discards the point and the slope together.
      if (!trust.Confirm()) {
        ++doubted;
        continue;
      }
      ASSERT_EQ(Bits(trustedPoint.x), Bits(p.x)) << t;
      ASSERT_EQ(Bits(trustedPoint.y), Bits(p.y)) << t;
      ASSERT_EQ(Bits(trustedSlope.dx), Bits(d.dx)) << t;
      ASSERT_EQ(Bits(trustedSlope.dy), Bits(d.dy)) << t;
    }
  }
  // A power near a rounding tie is now and then not the library's: such
  // evaluations must not be confirmed (NaN is never confirmed either).
  EXPECT_GT(doubted, 0);
}

TEST(PowerLedgerTest, ConfirmsOnlyTheLibraryPowBitForBit) {
  PowerLedger trust;
  EXPECT_TRUE(trust.Confirm());  // nothing noted
  trust.Note(0.3, 3, LibraryPow(0.3, 3), true);
  // The value is plainly wrong, yet Confirm still passes: the ledger relies on the caller's flag
  // and checks only powers noted as doubtful.
  trust.Note(0.7, 2, 12345.0, false);  // not kept: not doubtful
  EXPECT_TRUE(trust.Confirm());
  // One representable step away is the smallest possible error, and it must already be enough to
  // refuse.
  trust.Note(0.3, 3, std::nextafter(LibraryPow(0.3, 3), 1.0), true);
  EXPECT_FALSE(trust.Confirm());
  // -0 is not +0: pow(-0, 3) is -0.
  trust.Note(-0.0, 3, 0.0, true);
  EXPECT_FALSE(trust.Confirm());
  // Confirm empties the ledger.
  EXPECT_TRUE(trust.Confirm());
  // A full ledger has no room for another evaluation, which then asks pow.
  while (trust.HasRoom()) trust.Note(0.3, 2, LibraryPow(0.3, 2), true);
  // The loop above ends only because it notes doubtful powers, which take up room; Confirm then
  // checks a full ledger and frees it.
  EXPECT_TRUE(trust.Confirm());
  EXPECT_TRUE(trust.HasRoom());
}

// The sampled bases reproduce the evaluations at the sampling parameters.
TEST(SampledBasisTest, SamplesAreTheEvaluationsThere) {
  const BezierCurve curves[] = {
      MakeCurve({0, 0.2, 0.45}, {0, 0.07, 0.07}),
      MakeCurve({0.45, 0.6, 0.8, 1.0}, {0.08, 0.08, 0.03, 0.0}),
      MakeCurve({0.35, 0.55, 0.7, 0.9, 1.0}, {0.06, 0.06, 0.04, 0.01, 0.002}),
  };
  BasisScratch s;
  for (const BezierCurve& c : curves) {
    const CoefficientTable table = TableFor(c.n);
    // Null means there is no precomputed basis for this count and table, so the result has to be
    // checked before use.
    const SampledBasis* basis = StandardSampledBasis(c.n, table);
    ASSERT_NE(basis, nullptr);
    CurveSamples samples;
    double t = 0.0;
    for (int k = 0; k < kSamplingPoints; ++k) {
      // Sample 0 stands alone and the rest are grouped in blocks starting at 1. Integer division
      // rounds k down to the start of its block: with blocks of 4, k = 6 gives 1 + 5 / 4 * 4 = 5,
      // and the sample is entry 1 of that block.
      const int first = k == 0 ? 0 : 1 + (k - 1) / kSampleBlock * kSampleBlock;
      EvaluateSampled(c, *basis, first, true, samples);
      const int j = k - first;
      const CurveDerivatives d = EvaluateWithDerivatives(c, table, t, true, s);
      ASSERT_EQ(Bits(samples.x[j]), Bits(d.x)) << k;
      ASSERT_EQ(Bits(samples.y[j]), Bits(d.y)) << k;
      ASSERT_EQ(Bits(samples.dx[j]), Bits(d.dx)) << k;
      ASSERT_EQ(Bits(samples.dy[j]), Bits(d.dy)) << k;
      ASSERT_EQ(Bits(samples.d2x[j]), Bits(d.d2x)) << k;
      ASSERT_EQ(Bits(samples.d2y[j]), Bits(d.d2y)) << k;
      // The parameter is built up by repeated addition, as rounding makes k * 0.01 differ in the
      // last bits at some samples, and the comparisons above allow no difference.
      t = k == 0 ? 0.01 : t + 0.01;
    }
    // After the loop t is one step past the last sample, hence 1.01 and not 1.
    EXPECT_GE(t, 1.01);  // 100 steps after t = 0, the last a hair above 1
  }
  // Only the binomial coefficients of 3 to 5 points have sampled bases.
  EXPECT_EQ(StandardSampledBasis(4, CoefficientTable{1, 3, 3, 2, 0}), nullptr);
  EXPECT_EQ(StandardSampledBasis(2, TableFor(2)), nullptr);
}

// Stepped one evaluation at a time, the Newton iteration finds
// CamberParameterAt's parameter, and its regula-falsi completion stands in
// where Newton gives up.
TEST(CamberNewtonTest, StepsGiveTheSearchesParameter) {
  StringConsole console;
  BasisScratch s;
  const CoefficientTable table = TableFor(4);
  const BezierCurve le = MakeCurve({0, 0.1, 0.3, 0.45}, {0, 0.05, 0.08, 0.08});
  const CurveDerivatives atStart = EvaluateWithDerivatives(le, table, 0.2, false, s);
  // Searches for x = 0.2 from t = 0.2, where the curve is only at x = 0.0708, so real steps are
  // needed even though the start's derivatives are supplied.
  CamberNewton newton(0.2, 0.2, &atStart, le, table);
  EXPECT_FALSE(newton.Step());  // the known start costs no evaluation
  // Step returns whether it evaluated the curve, so adding up its results counts evaluations, not
  // steps.
  int evaluations = 0;
  while (newton.state() == CamberNewton::State::kRunning) evaluations += newton.Step();
  ASSERT_EQ(newton.state(), CamberNewton::State::kFound);
  EXPECT_GT(evaluations, 0);
  EXPECT_EQ(newton.t(), CamberParameterAt(0.2, 0.2, le, table, s, console));
  const CurveDerivatives there = EvaluateWithDerivatives(le, table, newton.t(), false, s);
  // A finished search keeps the position and slopes at the parameter it found, so a caller can
  // read them without evaluating again.
  EXPECT_EQ(newton.at().x, there.x);
  EXPECT_EQ(newton.at().dy, there.dy);

  // dx/dt vanishes at t = 0: Newton gives up, regula falsi decides.
  const BezierCurve flat = MakeCurve({0, 0, 0.5, 1}, {0, 0.1, 0.1, 0});
  // A null pointer means the derivatives at the start are not known in advance.
  CamberNewton gaveUp(0.3, 0.0, nullptr, flat, table);
  while (gaveUp.state() == CamberNewton::State::kRunning) gaveUp.Step();
  ASSERT_EQ(gaveUp.state(), CamberNewton::State::kGaveUp);
  // The abandoned search is passed in because it holds the target and the start; no other argument
  // carries them. Exact equality shows that both routes complete the search in the same way.
  EXPECT_EQ(FinishCamberSearch(gaveUp, flat, table, s, console),
            CamberParameterAt(0.3, 0.0, flat, table, s, console));
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
}  // namespace korvane
