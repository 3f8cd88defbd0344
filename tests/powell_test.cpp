/*
 * Checks the minimisers bottom up: bracketing, Brent's search, the line minimisation over a
 * design, then the whole direction-set method and a driver run of an example case. The numerical
 * tests feed plain functions with known minima through an objective that records the points it is
 * asked for, so they can check the order of evaluations as well as the result. Vectors and
 * matrices handed to the optimizer count from 1, while the recorded list counts from 0. The
 * minimisers write their results back into the points and directions they receive, so tests keep a
 * copy of whatever they compare later.
 */
#include "optim/powell.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// Ends a search early, from inside the objective.
struct StopSearch {};

// Evaluates a function of the design and records every point; throws
// StopSearch at evaluation number stopAt (1-based) when that is set.
class FunctionObjective final : public Objective {
 public:
  explicit FunctionObjective(std::function<double(const DesignVector&)> f) : f_(std::move(f)) {}

  double Evaluate(const DesignVector& design) override {
    // The check comes before the point is recorded, so points holds stopAt - 1 entries when the
    // exception leaves. With stopAt = 5, four evaluations succeed and the fifth throws.
    if (stopAt > 0 && static_cast<int>(points.size()) + 1 == stopAt) throw StopSearch{};
    points.push_back(design);
    return f_(design);
  }
  double LastPenalty() const override { return 0.0; }

  std::vector<DesignVector> points;
  // Zero lets the search run to its own end.
  int stopAt = 0;

 private:
  std::function<double(const DesignVector&)> f_;
};

// The increment runs before the write, so the first value lands in d[1] and n ends as the number
// of values.
DesignVector Point(std::initializer_list<double> values) {
  DesignVector d;
  for (double v : values) d[++d.n] = v;
  return d;
}

// Directions are the columns: xi[j][i] is component j of direction i. The identity therefore
// starts powell along the coordinate axes.
NumMatrix<double> UnitDirections(int n) {
  NumMatrix<double> xi = double_matrix(1, n, 1, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) xi[i][j] = i == j ? 1.0 : 0.0;
  }
  return xi;
}

// The minimum is 0 at (1, 1), at the end of a curved valley. At the usual start (-1.2, 1) the
// terms are 19.36 and 4.84, together 24.2.
double Rosenbrock(const DesignVector& d) {
  return 100.0 * (d[2] - d[1] * d[1]) * (d[2] - d[1] * d[1]) + (1.0 - d[1]) * (1.0 - d[1]);
}

// A coupled quadratic: coordinate line searches zigzag on it.
double Coupled(const DesignVector& d) {
  // All three differences vanish at (1, 1, 0.5), which leaves the minimum value 1. At the origin
  // only a = -1 counts, so the value there is 5.
  const double a = d[1] - 1.0;
  const double b = d[2] - d[1];
  const double c = d[3] - 0.5 * d[2];
  return 4.0 * a * a + 3.0 * b * b + c * c + 0.5 * a * b + 1.0;
}

// Runs body and returns the text of the fatal error it raises, or "(none)" when it returns
// normally. It also requires stderr to hold exactly the framed message, so further output there
// fails the test.
std::string CaptureFatal(const std::function<void()>& body) {
  ::testing::internal::CaptureStderr();
  std::string text = "(none)";
  try {
    body();
  } catch (const FatalNumericAbort& abort) {
    text = abort.what();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Numerical Recipes run-time error...\n" + text + "\n...now exiting to system...\n");
  return text;
}

TEST(BracketMinimumTest, EndsWithTheLowestValueInTheMiddle) {
  struct Case {
    const char* what;
    ScalarFunction f;
    double ax;
    double bx;
  };
  const Case cases[] = {
      {"minimum far ahead", [](double x) { return (x - 10.0) * (x - 10.0); }, 0.0, 1.0},
      {"minimum behind the start", [](double x) { return (x + 3.0) * (x + 3.0); }, 0.0, 1.0},
      {"minimum between the starts", [](double x) { return (x - 0.4) * (x - 0.4); }, 0.0, 1.0},
      {"quartic", [](double x) { return std::pow(x - 2.5, 4) + 0.3 * x; }, 0.0, 1.0},
      {"cosine", [](double x) { return std::cos(x); }, 2.0, 2.2},
      {"flat far away", [](double x) { return x < 50.0 ? 50.0 - x : 0.0; }, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double ax = c.ax;
    double bx = c.bx;
    double cx = 0.0;
    double fa = 0.0;
    double fb = 0.0;
    double fc = 0.0;
    BracketMinimum(&ax, &bx, &cx, &fa, &fb, &fc, c.f);
    // The bracket may run in either direction, but its points have to be strictly ordered.
    EXPECT_TRUE((ax < bx && bx < cx) || (ax > bx && bx > cx)) << ax << " " << bx << " " << cx;
    // The returned values must belong to the returned abscissae; a value left behind when the
    // points shift would show here.
    EXPECT_DOUBLE_EQ(fa, c.f(ax));
    EXPECT_DOUBLE_EQ(fb, c.f(bx));
    EXPECT_DOUBLE_EQ(fc, c.f(cx));
    // Equality is allowed because the "flat far away" function is 0 from x = 50 on, where two
    // bracket points can share the lowest value.
    EXPECT_LE(fb, fa);
    EXPECT_LE(fb, fc);
  }
}

// f(0) = 9 and f(1) = 16, so the starts swap roles and the next step is 1.618034 * (0 - 1) from 0.
TEST(BracketMinimumTest, GoesDownhillFromTheLowerOfTheTwoStarts) {
  std::vector<double> abscissae;
  const ScalarFunction f = [&abscissae](double x) {
    abscissae.push_back(x);
    return (x + 3.0) * (x + 3.0);
  };
  double ax = 0.0;
  double bx = 1.0;
  double cx = 0.0;
  double fa = 0.0;
  double fb = 0.0;
  double fc = 0.0;
  BracketMinimum(&ax, &bx, &cx, &fa, &fb, &fc, f);
  ASSERT_GE(abscissae.size(), 3u);
  EXPECT_EQ(abscissae[0], 0.0);
  EXPECT_EQ(abscissae[1], 1.0);
  // f(1) > f(0): the search turns round and steps 1.618034 beyond 0.
  EXPECT_DOUBLE_EQ(abscissae[2], -1.618034);
  // The minimum lies at -3, so the finished bracket runs from right to left.
  EXPECT_GT(ax, cx);
}

TEST(BrentTest, FindsKnownMinima) {
  struct Case {
    const char* what;
    ScalarFunction f;
    double ax, bx, cx;
    double xmin, fmin;
    double xTolerance;  // a flat minimum (quartic) pins its abscissa down less
  };
  // The quartic gets a tolerance of 1e-2 because an offset of 0.01 changes its value by only
  // 0.01^4 = 1e-8, the limit put on fmin below.
  const Case cases[] = {
      {"parabola", [](double x) { return (x - 2.0) * (x - 2.0) + 1.0; }, 0.0, 1.0, 5.0, 2.0, 1.0, 1e-6},
      {"reversed bracket", [](double x) { return (x - 2.0) * (x - 2.0) + 1.0; }, 5.0, 1.0, 0.0,
       2.0, 1.0, 1e-6},
      {"cosine", [](double x) { return std::cos(x); }, 2.0, 3.0, 4.0, std::numbers::pi, -1.0, 1e-6},
      {"quartic", [](double x) { return std::pow(x - 0.7, 4); }, -1.0, 0.0, 3.0, 0.7, 0.0, 1e-2},
      {"kink", [](double x) { return std::fabs(x - 1.25); }, 0.0, 1.0, 3.0, 1.25, 0.0, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double xmin = 0.0;
    const double fmin = brent(c.ax, c.bx, c.cx, c.f, 1e-8, &xmin);
    EXPECT_NEAR(xmin, c.xmin, c.xTolerance);
    EXPECT_NEAR(fmin, c.fmin, 1e-8);
    // The result has to be a value really computed at xmin, not one estimated from a fitted
    // parabola.
    EXPECT_DOUBLE_EQ(fmin, c.f(xmin));
  }
}

// No interval is narrow enough for a tolerance of -1, so the search uses up its iterations
// although the parabola itself is easy.
TEST(BrentTest, AToleranceThatCannotBeMetIsFatal) {
  const ScalarFunction f = [](double x) { return (x - 2.0) * (x - 2.0); };
  double xmin = 0.0;
  EXPECT_EQ(CaptureFatal([&] { brent(0.0, 1.0, 5.0, f, -1.0, &xmin); }),
            "Too many iterations in brent");
}

// From (0.5, 0) along (1, 0), steps 0 and 1 give first coordinates 0.5 and 1.5. The line minimum
// is at 3, where the second coordinate still contributes (0 + 1)^2 = 1 to fret.
TEST(LineMinimizeTest, StartsAtTheCurrentPointAndOneDirectionAwayAndKeepsTheStep) {
  FunctionObjective objective([](const DesignVector& d) {
    return (d[1] - 3.0) * (d[1] - 3.0) + (d[2] + 1.0) * (d[2] + 1.0);
  });
  DesignVector p = Point({0.5, 0.0});
  NumVector<double> direction = dvector(1, 2);
  direction[1] = 1.0;
  direction[2] = 0.0;
  double fret = 0.0;
  LineMinimize(p, direction, 2, &fret, objective);
  ASSERT_GE(objective.points.size(), 2u);
  EXPECT_EQ(objective.points[0][1], 0.5);
  EXPECT_EQ(objective.points[1][1], 1.5);
  EXPECT_NEAR(p[1], 3.0, 1e-3);
  // A zero direction component must leave its coordinate exactly unchanged, hence the exact
  // comparison.
  EXPECT_EQ(p[2], 0.0);
  // The direction becomes the displacement actually made.
  EXPECT_DOUBLE_EQ(direction[1], p[1] - 0.5);
  EXPECT_EQ(direction[2], 0.0);
  EXPECT_NEAR(fret, 1.0, 1e-6);
}

TEST(PowellTest, ConvergesOnQuadraticsAndRosenbrock) {
  struct Case {
    const char* what;
    std::function<double(const DesignVector&)> f;
    DesignVector start;
    DesignVector minimum;
    double fmin;
    double tolerance;
  };
  const Case cases[] = {
      {"separable quadratic",
       [](const DesignVector& d) { return (d[1] - 1.0) * (d[1] - 1.0) + 2.0 * (d[2] - 2.0) * (d[2] - 2.0) + 1.0; },
       Point({0.0, 0.0}), Point({1.0, 2.0}), 1.0, 1e-3},
      {"coupled quadratic", Coupled, Point({0.0, 0.0, 0.0}), Point({1.0, 1.0, 0.5}), 1.0, 2e-2},
      {"Rosenbrock", Rosenbrock, Point({-1.2, 1.0}), Point({1.0, 1.0}), 0.0, 2e-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FunctionObjective objective(c.f);
    const int n = c.start.n;
    // powell moves the point it is given, so it works on a copy of the start.
    DesignVector p = c.start;
    NumMatrix<double> xi = UnitDirections(n);
    int iter = 0;
    double fret = 0.0;
    powell(p, xi, n, 1e-10, &iter, &fret, objective);
    EXPECT_GE(iter, 1);
    // Reaching the limit is the fatal case tested further down, so a converged search has to stay
    // below it.
    EXPECT_LT(iter, kPowellIterationLimit);
    EXPECT_DOUBLE_EQ(fret, c.f(p));
    EXPECT_NEAR(fret, c.fmin, 1e-4);
    // Position is held less tightly than value. In the Rosenbrock valley an excess of 1e-4 allows
    // d[1] to be off by about 0.01 and d[2], near its square, by about 0.02.
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(p[j], c.minimum[j], c.tolerance) << j;
  }
}

TEST(PowellTest, EndsAfterTheFirstIterationWithoutRealDecrease) {
  // Coordinate searches solve a separable quadratic in the first iteration;
  // the second one finds nothing more and ends the search.
  FunctionObjective objective([](const DesignVector& d) {
    // From 6 at the origin, the search along the first axis reaches 5 and the one along the second
    // reaches 1.
    return (d[1] - 1.0) * (d[1] - 1.0) + (d[2] - 2.0) * (d[2] - 2.0) + 1.0;
  });
  DesignVector p = Point({0.0, 0.0});
  NumMatrix<double> xi = UnitDirections(2);
  int iter = 0;
  double fret = 0.0;
  powell(p, xi, 2, 0.001, &iter, &fret, objective);
  EXPECT_EQ(iter, 2);
  EXPECT_NEAR(fret, 1.0, 1e-6);
}

TEST(PowellTest, TheDisplacementReplacesTheDirectionOfLargestDecrease) {
  // Replays the first iteration with the public pieces, then stops powell
  // at the first evaluation of its second iteration and compares.
  FunctionObjective replay(Coupled);
  const int n = 3;
  DesignVector p = Point({0.0, 0.0, 0.0});
  const DesignVector start = p;
  double fret = replay.Evaluate(p);
  const double fp = fret;
  int ibig = 0;
  double del = 0.0;
  for (int i = 1; i <= n; ++i) {
    // Each search needs a fresh unit vector because LineMinimize overwrites it with the
    // displacement. Only component i is set, so the others have to come zeroed from dvector.
    NumVector<double> direction = dvector(1, n);
    direction[i] = 1.0;
    const double before = fret;
    LineMinimize(p, direction, n, &fret, replay);
    // Keeps the largest single decrease and its direction. The values fall from 5 to about 2.84,
    // 1.80 and 1.72, so the first search wins and ibig becomes 1.
    if (std::fabs(before - fret) > del) {
      del = std::fabs(before - fret);
      ibig = i;
    }
  }
  DesignVector extrapolated = p;
  NumVector<double> displacement = dvector(1, n);
  for (int j = 1; j <= n; ++j) {
    // Goes as far beyond the new point as the iteration has moved: p + (p - start).
    extrapolated[j] = 2.0 * p[j] - start[j];
    displacement[j] = p[j] - start[j];
  }
  const double fptt = replay.Evaluate(extrapolated);
  // Powell's test for taking the average direction: a negative t means the decrease did not come
  // mainly from one direction and the curvature along the displacement is not already near its
  // minimum.
  const double t = 2.0 * (fp - 2.0 * fret + fptt) * std::pow(fp - fret - del, 2) -
                   del * std::pow(fp - fptt, 2);
  // These conditions make sure the replacement branch is the one compared; without them the checks
  // on xi would not apply.
  ASSERT_LT(fptt, fp);
  ASSERT_LT(t, 0.0);
  ASSERT_NE(ibig, n);  // so that the move of direction n into ibig shows
  LineMinimize(p, displacement, n, &fret, replay);

  FunctionObjective objective(Coupled);
  // The replay made as many evaluations as powell's starting value and first iteration, so the
  // next one is the first of iteration two. Were the two sequences to differ in length, the
  // snapshot would be taken at another moment.
  objective.stopAt = static_cast<int>(replay.points.size()) + 1;
  DesignVector q = start;
  NumMatrix<double> xi = UnitDirections(n);
  int iter = 0;
  double fq = 0.0;
  EXPECT_THROW(powell(q, xi, n, 1e-12, &iter, &fq, objective), StopSearch);
  EXPECT_EQ(iter, 2);
  for (int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    // Exact equality is intended, since both runs perform the same arithmetic in the same order.
    EXPECT_EQ(q[j], p[j]);
    // The last direction moved into the place of the largest decrease ...
    EXPECT_EQ(xi[j][ibig], j == n ? 1.0 : 0.0);
    // ... and the iteration's displacement, scaled by its line minimum,
    // became the last direction.
    EXPECT_EQ(xi[j][n], displacement[j]);
  }
  // Directions other than the replaced one and the last must still be unit vectors. With ibig = 1
  // this leaves column 2.
  for (int i = 1; i <= n; ++i) {
    if (i == ibig || i == n) continue;
    for (int j = 1; j <= n; ++j) EXPECT_EQ(xi[j][i], i == j ? 1.0 : 0.0);
  }
}

TEST(PowellTest, TooManyIterationsAreFatal) {
  // The added 1 keeps the values away from 0, so the negative tolerance scaled by them stays below
  // a decrease of zero and the convergence test cannot pass.
  FunctionObjective objective([](const DesignVector& d) { return d[1] * d[1] + 1.0; });
  DesignVector p = Point({1.0});
  NumMatrix<double> xi = UnitDirections(1);
  int iter = 0;
  double fret = 0.0;
  // No decrease is ever at most a negative tolerance.
  EXPECT_EQ(CaptureFatal([&] { powell(p, xi, 1, -1.0, &iter, &fret, objective); }),
            "powell exceeding maximum iterations.");
  EXPECT_EQ(iter, kPowellIterationLimit);
}

TEST(PowellDriverTest, TheExampleRunsToItsReportAndWritesTheRunFiles) {
  TempCase dir;
  dir.CopyExample("pd-bezier-powell");
  RunState state;
  state.finalOutput = 1;  // left over from an earlier run; the driver clears it
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole console;
  const RunContext context{dir.Folder(), state, monitor, services, settings, generators,
                           console,      nullptr, 2};
  ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);
  const std::string log = dir.Read("stdout.out");
  // rfind with position 0 matches only at the start of the log, so this is a prefix test.
  EXPECT_EQ(log.rfind("\nOptimizing using Powell's method.\n\n", 0), 0u);
  const size_t report = log.find("\n\nL2 error norm: ");
  ASSERT_NE(report, std::string::npos);
  double error = 0.0;
  int iterations = 0;
  int calls = 0;
  int flows = 0;
  int failures = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + report,
                        "\n\nL2 error norm: %lf\nNumber of iterations: %d\n"
                        "Total number of function calls: %d\n"
                        "Number of flow calculations:    %d\nNumber of constraint failures:  %d\n",
                        &error, &iterations, &calls, &flows, &failures),
            5);
  EXPECT_GE(iterations, 1);
  // Each counted call ends either in a flow calculation or in a constraint failure.
  EXPECT_EQ(calls, flows + failures);
  // The log holds a rounded number, so it is compared with the state relative to its size.
  EXPECT_NEAR(error, state.bestError, 1e-5 * state.bestError);
  for (const char* file : {"ConvHistory.prn", "PresDist.prn", "Vbles.prn", "NumAnim.prn"}) {
    EXPECT_TRUE(dir.Exists(file)) << file;
  }
}

}  // namespace
}  // namespace korvane
