// The vector arithmetic of the cascade solver against the exact one: the
// same answers to within rounding, and the same failures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "flow/cascade_solver.h"
#include "flow/dense_lu.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/sections.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// A closed contour, 1-based (index 0 unused).
using Contour = testing::Section;
using testing::NacaPoint;

// A NACA-like section of exactly n points, leading edge first and last and
// the trailing edge at point (n - 1) / 2 + 1, where the solver expects it;
// for even n the lower surface has one point more.
Contour Naca(int n, double m, double p, double t) {
  const int upper = (n - 1) / 2 + 1;  // leading edge to trailing edge
  const int lower = n - upper + 1;    // trailing edge back to the leading edge
  Contour c;
  double px = 0.0, py = 0.0;
  for (int k = 0; k < upper; ++k) {
    NacaPoint(m, p, t, k, upper, true, &px, &py);
    c.Add(px, py);
  }
  for (int k = lower - 2; k >= 0; --k) {
    NacaPoint(m, p, t, k, lower, false, &px, &py);
    c.Add(px, py);
  }
  return c;
}

struct Flow {
  double pitchChord = 1.0;
  double stagger = 0.0;
  double beta1 = 0.0;
};

int Solve(const Contour& c, int n, const Flow& f, FlowArithmetic arithmetic, CascadeSolution* out) {
  FlowScratch scratch;
  scratch.arithmetic = arithmetic;
  return SolveCascadeFlow(out, n, c.x.data(), c.y.data(), f.pitchChord, f.stagger, 1.0, f.beta1,
                          nullptr, scratch);
}

// Within 1e-9 of the exact value relative to it, or 1e-12 absolute for
// values near zero.
::testing::AssertionResult Agrees(double exact, double vector) {
  const double difference = std::fabs(vector - exact);
  if (difference <= 1e-9 * std::fabs(exact) || difference <= 1e-12) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << vector << " differs from " << exact << " by "
                                       << difference;
}

TEST(CascadeArithmetic, VectorMatchesExactOverATableOfBlades) {
  struct Case {
    int n;
    double camber, camberAt, thickness;
    Flow flow;
  };
  // Both kernels (the isolated one above pitch/chord 30), both
  // factorizations of the vector arithmetic (the blocked one from about 140
  // unknowns on), close and wide spacing, negative and large stagger. (Far
  // closer spacings, a pitch below the blade's thickness, make systems so
  // ill-conditioned that even another order of the exact arithmetic moves
  // Cp by more than 1e-9.)
  const Case cases[] = {
      {75, 0.04, 0.4, 0.10, {0.9, 25.0, 45.0}},   {75, 0.06, 0.5, 0.08, {0.4, 45.0, 60.0}},
      {150, 0.04, 0.4, 0.10, {1.5, -10.0, 20.0}}, {150, 0.02, 0.3, 0.15, {0.3, 30.0, 50.0}},
      {200, 0.05, 0.45, 0.09, {0.9, 25.0, 45.0}}, {200, 0.0, 0.0, 0.12, {2.5, 0.0, 10.0}},
      {399, 0.04, 0.4, 0.10, {0.9, 25.0, 45.0}},  {399, 0.06, 0.4, 0.06, {0.6, 50.0, 65.0}},
      {75, 0.04, 0.4, 0.10, {45.0, 0.0, 5.0}},    {200, 0.03, 0.4, 0.12, {1e4, 20.0, 8.0}},
      {399, 0.04, 0.4, 0.10, {31.0, 10.0, 12.0}},
  };
  bool anyDigitDiffers = false;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << k.n << " p/c=" << k.flow.pitchChord << " stagger="
                                      << k.flow.stagger << " beta1=" << k.flow.beta1);
    const Contour c = Naca(k.n, k.camber, k.camberAt, k.thickness);
    ASSERT_EQ(c.Count(), k.n);
    CascadeSolution exact, vector;
    ASSERT_EQ(Solve(c, k.n, k.flow, FlowArithmetic::kExact, &exact), 1);
    ASSERT_EQ(Solve(c, k.n, k.flow, FlowArithmetic::kVector, &vector), 1);
    ASSERT_EQ(vector.pd.count, exact.pd.count);
    for (int i = 1; i <= exact.pd.count; ++i) {
      EXPECT_EQ(vector.pd.xc[i], exact.pd.xc[i]);
      EXPECT_TRUE(Agrees(exact.pd.cp[i], vector.pd.cp[i])) << "Cp of element " << i;
      anyDigitDiffers = anyDigitDiffers || vector.pd.cp[i] != exact.pd.cp[i];
    }
    EXPECT_TRUE(Agrees(exact.beta2, vector.beta2)) << "outlet angle";
    EXPECT_TRUE(Agrees(exact.CL, vector.CL)) << "lift coefficient";
    EXPECT_TRUE(Agrees(exact.circulation, vector.circulation)) << "circulation";
  }
  // Two computations, not one: the vector arithmetic really was used.
  EXPECT_TRUE(anyDigitDiffers);
}

TEST(CascadeArithmetic, BothFailAlikeOnDegenerateContours) {
  // Below and above the size from which the vector arithmetic changes its
  // factorization. The flat contour fails at a pivot of the factorization,
  // the others at coefficients that are not finite.
  for (const int n : {41, 241}) {
    const Contour good = Naca(n, 0.04, 0.4, 0.10);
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
    Contour flat;  // every point on one line: each element lies on its mirror
    for (int j = 1; j <= n; ++j) {
      const int half = (n - 1) / 2;
      flat.Add(j <= half + 1 ? (j - 1.0) / half : (n - j) / static_cast<double>(n - half - 1), 0.0);
    }
    struct Case {
      const char* what;
      const Contour* contour;
      Flow flow;
    };
    const Case cases[] = {
        {"coincident points", &repeated, {1.0, 0.0, 20.0}},
        {"elements on one spot", &spike, {1.0, 0.0, 20.0}},
        {"elements on one spot, isolated", &spike, {40.0, 0.0, 20.0}},
        {"flat contour", &flat, {1.0, 0.0, 20.0}},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.what << ", n=" << n);
      for (const FlowArithmetic arithmetic : {FlowArithmetic::kExact, FlowArithmetic::kVector}) {
        CascadeSolution failed;
        failed.pd.count = 99;
        EXPECT_EQ(Solve(*k.contour, k.contour->Count(), k.flow, arithmetic, &failed), 0);
        EXPECT_EQ(failed.pd.count, 0);
      }
    }
  }
}

// The factorizations alone, on systems that a contour does not easily
// produce: a singular one, one with a pivot just below and one with a pivot
// just above the tolerance, each of a size that the vector arithmetic
// factors with its own LU and of one that it factors with the blocked LU.
TEST(CascadeArithmetic, FactorizationsRejectTheSameSingularSystems) {
  struct Case {
    const char* what;
    // The last column becomes twice the first plus this multiple of itself:
    // the last pivot is about this fraction of the largest entry.
    double ownPart;
    bool solvable;
  };
  const Case cases[] = {
      {"independent columns", 1.0, true},
      {"dependent columns", 0.0, false},
      {"pivot below the tolerance", 1e-14, false},
      {"pivot above the tolerance", 1e-10, true},
  };
  constexpr double kTolerance = 1e-12;  // relative to the largest entry, which is about n
  for (const int n : {60, 220}) {
    const size_t size = static_cast<size_t>(n);
    // Column-major, diagonally heavy.
    std::vector<double> matrix(size * size);
    std::vector<double> rhs1(size), rhs2(size);
    unsigned seed = 2024;
    const auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
    };
    for (size_t c = 0; c < size; ++c) {
      for (size_t r = 0; r < size; ++r) matrix[c * size + r] = next() + (r == c ? n : 0);
    }
    for (size_t r = 0; r < size; ++r) {
      rhs1[r] = next();
      rhs2[r] = next();
    }
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.what << ", n=" << n);
      std::vector<double> a = matrix;
      double* last = a.data() + (size - 1) * size;
      for (size_t r = 0; r < size; ++r) last[r] = 2.0 * a[r] + k.ownPart * last[r];
      std::vector<double> exactA = a, blockedA = a;
      std::vector<double> x1 = rhs1, x2 = rhs2, y1 = rhs1, y2 = rhs2;
      std::vector<int> pivot(size);
      const double tolerance = kTolerance * n;
      const bool exact =
          FactorAndSolve(exactA.data(), n, n, pivot.data(), x1.data(), x2.data(), tolerance);
      const bool blocked = BlockedFactorAndSolve(blockedA.data(), n, n, pivot.data(), y1.data(),
                                                 y2.data(), tolerance);
      EXPECT_EQ(exact, k.solvable);
      EXPECT_EQ(blocked, k.solvable);
      // A well-conditioned system: the same solution from both, and a
      // solution, a x = b to rounding.
      if (k.ownPart != 1.0 || !exact || !blocked) continue;
      double worst = 0.0;
      for (size_t r = 0; r < size; ++r) {
        EXPECT_NEAR(y1[r], x1[r], 1e-9 * std::fabs(x1[r]) + 1e-12);
        EXPECT_NEAR(y2[r], x2[r], 1e-9 * std::fabs(x2[r]) + 1e-12);
        double sum = 0.0;
        for (size_t c = 0; c < size; ++c) sum += a[c * size + r] * y1[c];
        worst = std::fmax(worst, std::fabs(sum - rhs1[r]));
      }
      EXPECT_LT(worst, 1e-9);
    }
  }
}

TEST(CascadeArithmetic, ConcurrentVectorSolutionsMatchSerialOnes) {
  const int sizes[] = {99, 150, 251, 399};
  CascadeSolution serial[4];
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(Solve(Naca(sizes[k], 0.04, 0.4, 0.1), sizes[k], {0.8 + 0.2 * k, 10.0 * k, 40.0},
                    FlowArithmetic::kVector, &serial[k]),
              1);
  }
  CascadeSolution parallel[4];
  int status[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&, k] {
      const Contour c = Naca(sizes[k], 0.04, 0.4, 0.1);
      FlowScratch scratch;
      scratch.arithmetic = FlowArithmetic::kVector;
      for (int repeat = 0; repeat < 10; ++repeat) {
        status[k] = SolveCascadeFlow(&parallel[k], c.Count(), c.x.data(), c.y.data(), 0.8 + 0.2 * k,
                                     10.0 * k, 1.0, 40.0, nullptr, scratch);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(status[k], 1);
    EXPECT_EQ(parallel[k].beta2, serial[k].beta2);
    for (int i = 1; i <= serial[k].pd.count; ++i) {
      EXPECT_EQ(parallel[k].pd.cp[i], serial[k].pd.cp[i]);
    }
  }
}

// The choice made in the run's context reaches the flow solutions of the
// run (through the copy of the context the run driver makes for itself).
// The first improvement of Differential Evolution is its first design, the
// same in both runs whatever path the optimizer takes afterwards. Short
// panels give a blade of about 210 points, whose system the vector
// arithmetic factors with the blocked LU: its digits differ from the exact
// ones whatever the compiler makes of the vector loops.
TEST(CascadeArithmetic, TheRunContextChoosesTheArithmeticOfARun) {
  double firstError[2] = {0.0, 0.0};
  for (const FlowArithmetic arithmetic : {FlowArithmetic::kExact, FlowArithmetic::kVector}) {
    const int k = arithmetic == FlowArithmetic::kVector ? 1 : 0;
    SCOPED_TRACE(k);
    testing::TempCase folder;
    folder.CopyExample("pd-bezier-de");
    // One generation (line 2 of the DE data file) is enough here.
    std::string de = folder.Read("InterDE.r");
    const size_t line2 = de.find('\n') + 1;
    de.replace(line2, de.find('\n', line2) - line2, "1");
    folder.Write("InterDE.r", de);
    RunState state;
    RunMonitor monitor;
    testing::ScriptedServices services;  // every question answered "no"
    SessionSettings settings;
    settings.maxPanelLength = 0.01;
    SessionGenerators generators;
    NullConsole copy;
    RunContext context{folder.Folder(), state, monitor, services, settings,
                       generators,      copy,  nullptr, 1};
    context.flowArithmetic = arithmetic;
    monitor.Update([](MonitorState& m) { m.newRun = true; });
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);
    ASSERT_GE(state.history.count, 1);
    firstError[k] = state.history.Error(0);
  }
  EXPECT_TRUE(Agrees(firstError[0], firstError[1]));
  EXPECT_NE(firstError[0], firstError[1]);
}

}  // namespace
}  // namespace korvane
