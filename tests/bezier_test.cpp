#include "geometry/bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/console.h"

namespace korvane {
namespace {

BezierCurve MakeCurve(std::initializer_list<double> x, std::initializer_list<double> y) {
  BezierCurve c;
  c.n = static_cast<int>(x.size());
  int i = 0;
  for (double v : x) c.x[i++] = v;
  i = 0;
  for (double v : y) c.y[i++] = v;
  return c;
}

CoefficientTable TableFor(int n) {
  NullConsole console;
  CoefficientTable table{};
  for (int i = 0; i < n; ++i) table[i] = Binomial(n - 1, i, console);
  return table;
}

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

TEST(PermutationTest, ProductsAndLimit) {
  StringConsole console;
  EXPECT_EQ(Permutation(5, 2, console), 60);
  EXPECT_EQ(Permutation(4, 4, console), 1);
  EXPECT_EQ(Permutation(0, 0, console), 1);
  EXPECT_EQ(Permutation(12, 0, console), 479001600);
  EXPECT_EQ(console.Text(), "");

  EXPECT_EQ(Permutation(15, 0, console), 0);
  EXPECT_EQ(console.Text(), "Permutation 15P0 is too big.\n");
}

TEST(PermutationTest, ProductBeyondIntIsReportedNotWrapped) {
  StringConsole console;
  EXPECT_EQ(Permutation(13, 0, console), 0);
  EXPECT_EQ(console.Text(), "Permutation 13P0 is too big.\n");
}

TEST(BinomialTest, DegreeAboveLimitGivesZeroWithMessage) {
  StringConsole console;
  EXPECT_EQ(Binomial(15, 2, console), 0.0);
  EXPECT_NE(console.Text().find("Permutation 15P13 is too big.\n"), std::string::npos);
}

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

TEST(DerivativeBasisTest, CubicEndValues) {
  BasisScratch s;
  const CoefficientTable table = TableFor(4);
  Powers(4, 0.0, s);
  FirstDerivativeBasis(4, table, 0.0, s);
  SecondDerivativeBasis(4, table, 0.0, s);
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
  const double h = 1e-5;
  for (double t : {0.1, 0.37, 0.8}) {
    const CurveDerivatives d = EvaluateWithDerivatives(c, table, t, true, s);
    const CurveDerivatives lo = EvaluateWithDerivatives(c, table, t - h, false, s);
    const CurveDerivatives hi = EvaluateWithDerivatives(c, table, t + h, false, s);
    EXPECT_NEAR(d.dx, (hi.x - lo.x) / (2 * h), 1e-7);
    EXPECT_NEAR(d.dy, (hi.y - lo.y) / (2 * h), 1e-7);
    EXPECT_NEAR(d.d2x, (hi.dx - lo.dx) / (2 * h), 1e-5);
    EXPECT_NEAR(d.d2y, (hi.dy - lo.dy) / (2 * h), 1e-5);
  }
}

TEST(CurveIsOneToOneTest, Cases) {
  struct Case {
    const char* name;
    BezierCurve curve;
    CurvePart part;
    bool expected;
  };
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
  EXPECT_NEAR(LinInterp(0.0, 2.0, 1e-12, f, console), std::sqrt(2.0), 1e-10);
  // An end within the tolerance is returned as it stands.
  EXPECT_EQ(LinInterp(std::sqrt(2.0), 3.0, 1e-9, f, console), std::sqrt(2.0));
  EXPECT_EQ(LinInterp(0.0, std::sqrt(2.0), 1e-9, f, console), std::sqrt(2.0));
  // Both ends of one sign is allowed: the secant step extrapolates.
  EXPECT_NEAR(LinInterp(1.5, 2.0, 1e-12, f, console), std::sqrt(2.0), 1e-10);
  EXPECT_EQ(console.Text(), "");
}

TEST(LinInterpTest, NoRootReturnsMinusOneWithMessage) {
  StringConsole console;
  auto f = [](double x) { return x * x + 1.0; };
  EXPECT_EQ(LinInterp(-1.0, 2.0, 1e-9, f, console), -1.0);
  EXPECT_EQ(console.Text(), "\nLinInterp is not converging.\n");
}

TEST(LinInterpTest, ConstantFunctionIsNotReportedAsRoot) {
  // Equal residuals at both ends make the secant step undefined; that must
  // end as a failure, never as a root.
  StringConsole console;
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
  const double root = LinInterp(0.0, 2.0, -1.0, f, console);
  EXPECT_NEAR(root, std::sqrt(2.0), 1e-4);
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
  for (double X : {0.001, 0.02, 0.2, 0.44}) {
    const double t = CamberParameterAt(X, previous, le, table, s, console);
    ASSERT_GE(t, previous);
    ASSERT_LE(t, 1.0);
    EXPECT_NEAR(Evaluate(le, table, t, s).x, X, 1e-9);
    previous = t;
  }
  // The parameter of the start itself is returned when it is the answer.
  const double tMid = 0.37;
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
  const double t = CamberParameterAt(0.3, 0.0, c, table, s, console);
  ASSERT_GT(t, 0.0);
  EXPECT_NEAR(Evaluate(c, table, t, s).x, 0.3, 1e-9);
}

TEST(CamberParameterAtTest, PositionBeyondCurveHasNoParameter) {
  StringConsole console;
  BasisScratch s;
  // x(t) = 2 t (1 - t) never reaches 0.8.
  const BezierCurve c = MakeCurve({0, 1, 0}, {0, 0.1, 0});
  EXPECT_EQ(CamberParameterAt(0.8, 0.0, c, TableFor(3), s, console), -1.0);
  EXPECT_NE(console.Text().find("LinInterp is not converging"), std::string::npos);
}

}  // namespace
}  // namespace korvane
