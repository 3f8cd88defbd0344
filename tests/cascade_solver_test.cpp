#include "flow/cascade_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "tests/cascade_reference.h"
#include "tests/support/sections.h"

namespace korvane {
namespace {

constexpr double kPi = std::numbers::pi;

// A closed contour, 1-based (index 0 unused).
using Contour = testing::Section;

// Ellipse with semi-axes a (along x) and b, leading edge at the origin,
// upper surface first; point j sits at parameter eta_j = pi - 2 pi (j-1)/(n-1).
Contour Ellipse(int n, double a, double b) {
  Contour c;
  for (int j = 1; j <= n; ++j) {
    const double eta = kPi - 2.0 * kPi * (j - 1) / (n - 1);
    c.Add(a + a * std::cos(eta), b * std::sin(eta));
  }
  c.x[n] = 0.0;
  c.y[n] = 0.0;
  return c;
}

// NACA four-digit section (camber m at p, thickness t) with a closed
// trailing edge and cosine spacing: 2 stations - 1 points.
Contour Naca(int stations, double m, double p, double t) {
  return testing::NacaSection(stations, m, p, t);
}

struct Flow {
  double pitchChord = 1.0;
  double stagger = 0.0;
  double W1 = 1.0;
  double beta1 = 0.0;
};

int Solve(const Contour& c, const Flow& f, CascadeSolution* out, FlowScratch& scratch) {
  return SolveCascadeFlow(out, c.Count(), c.x.data(), c.y.data(), f.pitchChord, f.stagger, f.W1,
                          f.beta1, nullptr, scratch);
}

// Isolated circle and ellipses against the exact potential-flow surface
// speed W (a + b)(sin(eta - alpha) + sin alpha) / sqrt(a^2 sin^2 eta +
// b^2 cos^2 eta), which has its rear stagnation point at the trailing edge.
// The error falls with the square of the element length: at most about
// 3.8e-4 W at 161 points and 9.3e-5 W at 321 points.
TEST(CascadeSolver, IsolatedCircleAndEllipsesMatchExactSurfaceSpeed) {
  struct Case {
    int n;
    double b;  // semi-axis across the chord; the chord is 1
    double alphaDeg;
    double tolerance;  // on |v| / W1
  };
  const Case cases[] = {
      {161, 0.5, 0.0, 5e-4},   {161, 0.5, 10.0, 5e-4},   {161, 0.25, 10.0, 5e-4},
      {161, 0.1, 5.0, 5e-4},   {321, 0.5, 10.0, 1.2e-4}, {321, 0.25, 10.0, 1.2e-4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << k.n << " b=" << k.b << " alpha=" << k.alphaDeg);
    const double a = 0.5;
    const Contour c = Ellipse(k.n, a, k.b);
    FlowScratch scratch;
    CascadeSolution sol;
    // A pitch this large leaves the mean flow angle within 1e-4 degrees of
    // the inlet angle.
    ASSERT_EQ(Solve(c, {1e6, 0.0, 2.0, k.alphaDeg}, &sol, scratch), 1);
    ASSERT_EQ(sol.pd.count, k.n - 1);
    const double alpha = k.alphaDeg * kPi / 180.0;
    double worst = 0.0;
    for (int i = 1; i <= k.n - 1; ++i) {
      const double eta = kPi - 2.0 * kPi * (i - 0.5) / (k.n - 1);
      const double exact = (a + k.b) * (std::sin(eta - alpha) + std::sin(alpha)) /
                           std::sqrt(a * a * std::sin(eta) * std::sin(eta) +
                                     k.b * k.b * std::cos(eta) * std::cos(eta));
      const double speed = std::sqrt(1.0 - sol.pd.cp[i]);
      worst = std::fmax(worst, std::fabs(speed - std::fabs(exact)));
    }
    EXPECT_LT(worst, k.tolerance);
    EXPECT_NEAR(sol.CL, 2.0 * kPi * (1.0 + 2.0 * k.b) * std::sin(alpha), 2e-3);
    EXPECT_NEAR(sol.beta2, k.alphaDeg, 1e-3);
  }
}

TEST(CascadeSolver, SymmetricBladeAtZeroStaggerAndInletAngleCarriesNoLift) {
  for (const double pitchChord : {0.6, 1.0, 50.0}) {
    for (const int stations : {41, 80}) {
      SCOPED_TRACE(::testing::Message() << "p/c=" << pitchChord << " stations=" << stations);
      const Contour c = Naca(stations, 0.0, 0.0, 0.12);
      FlowScratch scratch;
      CascadeSolution sol;
      ASSERT_EQ(Solve(c, {pitchChord, 0.0, 3.0, 0.0}, &sol, scratch), 1);
      const int E = sol.pd.count;
      ASSERT_EQ(E, c.Count() - 1);
      EXPECT_NEAR(sol.CL, 0.0, 1e-12);
      EXPECT_NEAR(sol.beta2, 0.0, 1e-10);
      EXPECT_NEAR(sol.circulation, 0.0, 1e-12);
      for (int i = 1; i <= E / 2; ++i) {
        const int mirror = E + 1 - i;
        EXPECT_NEAR(sol.pd.xc[i], sol.pd.xc[mirror], 1e-14);
        EXPECT_NEAR(sol.pd.cp[i], sol.pd.cp[mirror], 1e-10) << "element " << i;
      }
    }
  }
}

TEST(CascadeSolver, KernelsAgreeEitherSideOfTheSwitch) {
  const Contour c = Naca(61, 0.04, 0.4, 0.10);
  FlowScratch scratch;
  CascadeSolution below, above;
  ASSERT_EQ(Solve(c, {30.0, 20.0, 1.0, 35.0}, &below, scratch), 1);
  ASSERT_EQ(Solve(c, {30.0 + 1e-9, 20.0, 1.0, 35.0}, &above, scratch), 1);
  ASSERT_EQ(below.pd.count, above.pd.count);
  // The kernels differ by terms of order (c/s)^2: about 1e-3 of the range
  // of Cp here.
  double worst = 0.0, low = below.pd.cp[1], high = below.pd.cp[1];
  for (int i = 1; i <= below.pd.count; ++i) {
    worst = std::fmax(worst, std::fabs(below.pd.cp[i] - above.pd.cp[i]));
    low = std::fmin(low, below.pd.cp[i]);
    high = std::fmax(high, below.pd.cp[i]);
  }
  EXPECT_LT(worst, 2e-3 * (high - low));
  EXPECT_NEAR(below.CL, above.CL, 2e-3 * std::fabs(below.CL));
  EXPECT_NEAR(below.beta2, above.beta2, 1e-2);
  // Still two different computations.
  EXPECT_NE(below.CL, above.CL);
}

TEST(CascadeSolver, ElementCountIsOneBelowPointCount) {
  FlowScratch scratch;
  for (const int n : {5, 6, 51, 52, 399, 400}) {
    SCOPED_TRACE(n);
    const Contour c = Ellipse(n, 0.5, 0.2);
    CascadeSolution sol;
    ASSERT_EQ(Solve(c, {1.0, 10.0, 1.0, 30.0}, &sol, scratch), 1);
    EXPECT_EQ(sol.pd.count, n - 1);
    for (int i = 1; i <= n - 1; ++i) {
      EXPECT_TRUE(std::isfinite(sol.pd.cp[i]));
      EXPECT_GE(sol.pd.xc[i], 0.0);
      EXPECT_LE(sol.pd.xc[i], 1.0);
    }
  }
}

TEST(CascadeSolver, AgreesWithPlainGaussJordanElimination) {
  struct Case {
    Contour contour;
    Flow flow;
  };
  const Case cases[] = {
      {Naca(50, 0.06, 0.4, 0.08), {0.8, 30.0, 1.0, 45.0}},
      {Naca(101, 0.04, 0.5, 0.10), {1.2, -15.0, 20.0, 40.0}},
      {Naca(30, 0.02, 0.3, 0.15), {0.3, 50.0, 1.0, 60.0}},
      {Naca(26, 0.02, 0.4, 0.12), {0.01, 10.0, 1.0, 20.0}},
      {Naca(200, 0.05, 0.45, 0.09), {2.0, 25.0, 1.0, 50.0}},
      {Naca(40, 0.03, 0.4, 0.12), {45.0, 0.0, 1.0, 5.0}},
      {Ellipse(64, 0.5, 0.2), {1.0, 10.0, 1.0, 25.0}},
  };
  FlowScratch scratch;
  for (const Case& k : cases) {
    const Contour& c = k.contour;
    SCOPED_TRACE(::testing::Message() << "n=" << c.Count() << " p/c=" << k.flow.pitchChord);
    CascadeSolution sol;
    ASSERT_EQ(Solve(c, k.flow, &sol, scratch), 1);
    const auto ref = korvane::testing::ReferenceCascadeFlow(c.Count(), c.x.data(), c.y.data(),
                                                            k.flow.pitchChord, k.flow.stagger,
                                                            k.flow.W1, k.flow.beta1);
    const int E = c.Count() - 1;
    double scaleX = 0.0, scaleY = 0.0, scaleV = 0.0, errX = 0.0, errY = 0.0, errV = 0.0;
    for (int i = 1; i <= E; ++i) {
      scaleX = std::fmax(scaleX, std::fabs(ref.gx[i]));
      scaleY = std::fmax(scaleY, std::fabs(ref.gy[i]));
      scaleV = std::fmax(scaleV, std::fabs(ref.v[i]));
      errX = std::fmax(errX, std::fabs(scratch.gx[i - 1] - ref.gx[i]));
      errY = std::fmax(errY, std::fabs(scratch.gy[i - 1] - ref.gy[i]));
      errV = std::fmax(errV, std::fabs(scratch.v[i - 1] - ref.v[i]));
      EXPECT_EQ(sol.pd.xc[i], ref.xc[i]);
      EXPECT_NEAR(sol.pd.cp[i], ref.cp[i], 1e-9);
    }
    EXPECT_LT(errX, 1e-10 * scaleX);
    EXPECT_LT(errY, 1e-10 * scaleY);
    EXPECT_LT(errV, 1e-10 * scaleV);
    EXPECT_NEAR(sol.circulation, ref.circulation, 1e-10 * std::fabs(ref.circulation));
    EXPECT_NEAR(sol.CL, ref.CL, 1e-10 * std::fabs(ref.CL));
    EXPECT_NEAR(sol.beta2, ref.beta2, 1e-9);
  }
}

TEST(CascadeSolver, PressureAndLiftDoNotDependOnTheVelocityScale) {
  const Contour c = Naca(60, 0.05, 0.4, 0.1);
  FlowScratch scratch;
  CascadeSolution slow, fast;
  ASSERT_EQ(Solve(c, {0.9, 25.0, 1.0, 45.0}, &slow, scratch), 1);
  ASSERT_EQ(Solve(c, {0.9, 25.0, 150.0, 45.0}, &fast, scratch), 1);
  EXPECT_NEAR(fast.CL, slow.CL, 1e-12);
  EXPECT_NEAR(fast.beta2, slow.beta2, 1e-10);
  EXPECT_NEAR(fast.circulation, 150.0 * slow.circulation, 1e-9 * std::fabs(fast.circulation));
  for (int i = 1; i <= slow.pd.count; ++i) EXPECT_NEAR(fast.pd.cp[i], slow.pd.cp[i], 1e-11);
  // The cascade turns the flow towards the axial direction.
  EXPECT_LT(slow.beta2, 45.0);
  EXPECT_GT(slow.CL, 0.0);
}

// A vertical element rising into the leading edge from the lower surface
// continues the slope angles of its neighbours; a symmetric body with
// vertical first and last elements then stays symmetric.
TEST(CascadeSolver, VerticalElementsAtTheLeadingEdgeKeepTheBodySymmetric) {
  Contour c = Ellipse(81, 0.5, 0.2);
  const int n = c.Count();
  c.x[2] = 0.0;
  c.x[n - 1] = 0.0;
  FlowScratch scratch;
  CascadeSolution sol;
  ASSERT_EQ(Solve(c, {1.0, 0.0, 1.0, 0.0}, &sol, scratch), 1);
  EXPECT_NEAR(sol.CL, 0.0, 1e-12);
  const int E = sol.pd.count;
  for (int i = 1; i <= E / 2; ++i) EXPECT_NEAR(sol.pd.cp[i], sol.pd.cp[E + 1 - i], 1e-10);

  // Nearly the same as a contour whose first and last elements lean
  // forward a little.
  Contour leaning = c;
  leaning.x[n - 1] = 1e-5;
  leaning.x[2] = 1e-5;
  CascadeSolution lean;
  ASSERT_EQ(Solve(leaning, {1.0, 0.0, 1.0, 0.0}, &lean, scratch), 1);
  for (int i = 1; i <= E; ++i) EXPECT_NEAR(sol.pd.cp[i], lean.pd.cp[i], 1e-3);
}

TEST(CascadeSolver, DegenerateInputIsAFailedSolution) {
  const Contour good = Ellipse(41, 0.5, 0.2);
  FlowScratch scratch;
  CascadeSolution sol;
  ASSERT_EQ(Solve(good, {1.0, 0.0, 1.0, 20.0}, &sol, scratch), 1);

  Contour repeated = good;  // coincident consecutive points
  repeated.x[7] = repeated.x[6];
  repeated.y[7] = repeated.y[6];
  Contour spike;  // out and back along one line: two elements on one spot
  for (int j = 1; j <= good.Count(); ++j) {
    spike.Add(good.x[j], good.y[j]);
    if (j == 10) {
      spike.Add(good.x[j], good.y[j] + 0.3);
      spike.Add(good.x[j], good.y[j]);
    }
  }
  Contour flat;  // all points on a line through the trailing edge
  for (int j = 1; j <= 21; ++j) flat.Add(j <= 11 ? (j - 1) * 0.1 : (21 - j) * 0.1, 0.0);
  Contour point;  // zero chord
  for (int j = 1; j <= 11; ++j) point.Add(0.0, 0.0);
  Contour nan = good;
  nan.y[5] = std::nan("");

  struct Case {
    const char* what;
    const Contour* contour;
    int n;
    Flow flow;
  };
  const Case cases[] = {
      {"coincident points", &repeated, repeated.Count(), {1.0, 0.0, 1.0, 20.0}},
      {"elements on one spot", &spike, spike.Count(), {1.0, 0.0, 1.0, 20.0}},
      {"elements on one spot, isolated", &spike, spike.Count(), {40.0, 0.0, 1.0, 20.0}},
      {"flat contour", &flat, flat.Count(), {1.0, 0.0, 1.0, 20.0}},
      {"zero chord", &point, point.Count(), {1.0, 0.0, 1.0, 20.0}},
      {"not a number", &nan, nan.Count(), {1.0, 0.0, 1.0, 20.0}},
      {"three points", &good, 3, {1.0, 0.0, 1.0, 20.0}},
      {"zero pitch", &good, good.Count(), {0.0, 0.0, 1.0, 20.0}},
      {"zero velocity", &good, good.Count(), {1.0, 0.0, 0.0, 20.0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CascadeSolution failed;
    failed.pd.count = 99;
    EXPECT_EQ(SolveCascadeFlow(&failed, k.n, k.contour->x.data(), k.contour->y.data(),
                               k.flow.pitchChord, k.flow.stagger, k.flow.W1, k.flow.beta1, nullptr,
                               scratch),
              0);
    EXPECT_EQ(failed.pd.count, 0);
  }
  std::vector<double> many(kMaxContourPoints + 2, 0.0);
  CascadeSolution tooMany;
  EXPECT_EQ(SolveCascadeFlow(&tooMany, kMaxContourPoints + 1, many.data(), many.data(), 1.0, 0.0, 1.0,
                             0.0, nullptr, scratch),
            0);

  // A failure leaves the scratch fit for the next solution.
  CascadeSolution again;
  ASSERT_EQ(Solve(good, {1.0, 0.0, 1.0, 20.0}, &again, scratch), 1);
  EXPECT_EQ(again.CL, sol.CL);
}

TEST(CascadeSolver, ScratchGrowsOnceAndIsReused) {
  FlowScratch scratch;
  CascadeSolution sol;
  ASSERT_EQ(Solve(Ellipse(201, 0.5, 0.2), {1.0, 0.0, 1.0, 20.0}, &sol, scratch), 1);
  EXPECT_EQ(scratch.capacity, 200);
  const double* matrix = scratch.matrix.data();
  const double* ds = scratch.ds.data();
  for (const int n : {201, 101, 150}) {
    ASSERT_EQ(Solve(Ellipse(n, 0.5, 0.2), {1.0, 0.0, 1.0, 20.0}, &sol, scratch), 1);
    EXPECT_EQ(scratch.capacity, 200);
    EXPECT_EQ(scratch.matrix.data(), matrix);
    EXPECT_EQ(scratch.ds.data(), ds);
  }
}

TEST(CascadeSolver, ConcurrentSolutionsMatchSerialOnes) {
  const Contour blades[] = {Naca(60, 0.04, 0.4, 0.1), Naca(90, 0.06, 0.5, 0.08),
                            Ellipse(71, 0.5, 0.15), Naca(120, 0.02, 0.3, 0.12)};
  CascadeSolution serial[4];
  FlowScratch serialScratch;
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(Solve(blades[k], {1.0 + 0.2 * k, 10.0 * k, 1.0, 40.0}, &serial[k], serialScratch), 1);
  }
  CascadeSolution parallel[4];
  int status[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&, k] {
      FlowScratch scratch;
      for (int repeat = 0; repeat < 20; ++repeat) {
        status[k] = Solve(blades[k], {1.0 + 0.2 * k, 10.0 * k, 1.0, 40.0}, &parallel[k], scratch);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(status[k], 1);
    EXPECT_EQ(parallel[k].CL, serial[k].CL);
    EXPECT_EQ(parallel[k].beta2, serial[k].beta2);
    for (int i = 1; i <= serial[k].pd.count; ++i) EXPECT_EQ(parallel[k].pd.cp[i], serial[k].pd.cp[i]);
  }
}

}  // namespace
}  // namespace korvane
