#include "run/run_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/evaluation.h"
#include "optim/differential_evolution.h"
#include "tests/support/design_case.h"

namespace korvane {
namespace {

using testing::DesignCase;

// What an interpolation walk writes, one value pair per line.
struct Written {
  std::vector<double> x;
  std::vector<double> v;
  std::vector<std::string> lines;
};

Written ReadBack(std::FILE* file) {
  Written w;
  std::rewind(file);
  char line[128];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    w.lines.emplace_back(line);
    double x = 0.0, v = 0.0;
    std::istringstream in(line);
    in >> x >> v;
    w.x.push_back(x);
    w.v.push_back(v);
  }
  return w;
}

// A computed pressure distribution of ten points, 1-based: the first
// surface at x = 0.1 .. 0.9 with Cp = x^2, the second back from 0.9 to 0.1
// with Cp = -x^2. Entries past the last point are traps: a walk that read
// them would land on another segment.
struct Pressure {
  Pressure() {
    const double first[5] = {0.1, 0.3, 0.5, 0.7, 0.9};
    for (int j = 1; j <= 5; ++j) {
      X[j] = first[j - 1];
      Cp[j] = X[j] * X[j];
      X[11 - j] = first[j - 1];
      Cp[11 - j] = -X[11 - j] * X[11 - j];
    }
    X[11] = -0.5;
    Cp[11] = 5.0;
    X[12] = -0.9;
    Cp[12] = 9.0;
  }
  double X[13] = {};
  double Cp[13] = {};
  static constexpr int kPoints = 10;
};

// Interpolated value on a straight line through (xa, ya), (xb, yb).
double Line(double x, double xa, double ya, double xb, double yb) {
  return ya + (x - xa) * (yb - ya) / (xb - xa);
}

TEST(PressureDeviation, WalksBothSurfacesOnce) {
  struct Case {
    const char* name;
    std::vector<double> targetX;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"points on both surfaces",
       {0.2, 0.6, 0.8, 0.4},
       {Line(0.2, 0.1, 0.01, 0.3, 0.09), Line(0.6, 0.5, 0.25, 0.7, 0.49),
        Line(0.8, 0.7, 0.49, 0.9, 0.81), Line(0.4, 0.5, -0.25, 0.3, -0.09)}},
      // beyond the trailing edge: from the last first-surface segment; past
      // the leading edge: from the last computed segment
      {"extrapolation at both ends",
       {0.5, 1.0, 0.6, 0.0},
       {0.25, Line(1.0, 0.7, 0.49, 0.9, 0.81), Line(0.6, 0.7, -0.49, 0.5, -0.25),
        Line(0.0, 0.3, -0.09, 0.1, -0.01)}},
      // the target turns back twice (at 0.8 and at 0.9); only the first
      // turn switches surfaces, so 0.9 and 0.6, which lie behind the walk
      // on the second surface, are extrapolated from where it stands
      // instead of starting the second surface again
      {"switches only once",
       {0.8, 0.4, 0.9, 0.6},
       {Line(0.8, 0.7, 0.49, 0.9, 0.81), Line(0.4, 0.5, -0.25, 0.3, -0.09),
        Line(0.9, 0.5, -0.25, 0.3, -0.09), Line(0.6, 0.5, -0.25, 0.3, -0.09)}},
      // a point ahead of the first computed point on the first surface and
      // one behind the trailing edge on the second lie on no later segment:
      // each is extrapolated from the nearest one, and the walk goes on to
      // find the later points where they are (it used to run to the end of
      // the surface and compare every later point with the last segment)
      {"points behind the walk at both ends",
       {0.05, 0.6, 0.95, 0.92, 0.4},
       {Line(0.05, 0.1, 0.01, 0.3, 0.09), Line(0.6, 0.5, 0.25, 0.7, 0.49),
        Line(0.95, 0.7, 0.49, 0.9, 0.81), Line(0.92, 0.9, -0.81, 0.7, -0.49),
        Line(0.4, 0.5, -0.25, 0.3, -0.09)}},
      // negative x at the end of the second surface: the search stops at
      // the last computed point
      {"negative x at the leading edge",
       {0.5, 0.3, -0.05},
       {0.25, Line(0.3, 0.5, -0.25, 0.3, -0.09), Line(-0.05, 0.3, -0.09, 0.1, -0.01)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pressure pd;
    std::vector<double> targetX(1, 0.0), targetCp(1, 0.0);
    targetX.insert(targetX.end(), c.targetX.begin(), c.targetX.end());
    targetCp.resize(targetX.size() + 1, 0.0);  // one spare successor
    targetX.push_back(-100.0);                 // never read as a successor
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int count = static_cast<int>(c.targetX.size());
    std::vector<double> residuals(static_cast<size_t>(count), 99.0);
    const double sum = PressureDeviation(targetX.data(), targetCp.data(), count, pd.X, pd.Cp,
                                         Pressure::kPoints, file, residuals.data());
    const Written w = ReadBack(file);
    std::fclose(file);
    ASSERT_EQ(w.v.size(), c.expected.size());
    double expectedSum = 0.0;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(w.x[i], c.targetX[i], 1e-6) << i;
      EXPECT_NEAR(w.v[i], c.expected[i], 1e-6) << i;
      EXPECT_NEAR(residuals[i], -c.expected[i], 1e-12) << i;  // the targets are all 0
      expectedSum += c.expected[i] * c.expected[i];
    }
    EXPECT_NEAR(sum, expectedSum, 1e-12);
  }
}

// A computed distribution whose first surface runs forward round the nose
// and then aft over the same x (as the solver's points do on a cambered
// nose), and whose second surface ends on the same kind of fold. A target
// made of the computed points themselves, each moved by a rounding error
// either way along x, scores (nearly) zero when the walk keeps the fold
// apart: every point finds the branch of the fold it came from, however its
// rounding falls.
TEST(PressureDeviation, ATargetOfTheComputedPointsFindsTheirBranchOfTheNoseFold) {
  const std::vector<double> x = {-0.00026, -0.00075, -0.00027, 0.0046, 0.2, 0.6, 0.99,
                                 0.985,    0.6,      0.2,      0.004,  -0.0003, -0.0006, -0.0001};
  std::vector<double> X(1, 0.0), Cp(1, 0.0);
  for (size_t j = 0; j < x.size(); ++j) {
    X.push_back(x[j]);
    Cp.push_back(std::cos(7.0 * static_cast<double>(j)));  // no two alike
  }
  const int points = static_cast<int>(x.size());
  for (const double rounding : {1e-12, -1e-12}) {
    SCOPED_TRACE(rounding);
    std::vector<double> targetX(1, 0.0);
    for (int j = 1; j <= points; ++j) targetX.push_back(X[j] + (j % 2 == 0 ? rounding : -rounding));
    targetX.push_back(-100.0);
    std::vector<double> residuals(static_cast<size_t>(points), 99.0);
    const double sum =
        PressureDeviation(targetX.data(), Cp.data(), points, X.data(), Cp.data(), points, nullptr,
                          residuals.data(), PressureResiduals::kObjective, /*noseFold=*/true);
    EXPECT_LT(sum, 1e-12);
    for (int j = 0; j < points; ++j) EXPECT_NEAR(residuals[static_cast<size_t>(j)], 0.0, 1e-6) << j;
    // The walk that does not keep the fold apart loses one of its points.
    EXPECT_GT(PressureDeviation(targetX.data(), Cp.data(), points, X.data(), Cp.data(), points,
                                nullptr),
              0.01);
  }
}

TEST(PressureDeviation, WritesEachPointInTheFixedLayout) {
  const Pressure pd;
  const double targetX[3] = {0.0, 0.2, 0.4};
  const double targetCp[3] = {0.0, 0.04, 0.16};
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  PressureDeviation(targetX, targetCp, 2, pd.X, pd.Cp, Pressure::kPoints, file);
  const Written w = ReadBack(file);
  std::fclose(file);
  char expected[2][64];
  std::snprintf(expected[0], 64, "%10.6g %10.6g\n", 0.2, Line(0.2, 0.1, 0.01, 0.3, 0.09));
  std::snprintf(expected[1], 64, "%10.6g %10.6g\n", 0.4, Line(0.4, 0.3, 0.09, 0.5, 0.25));
  EXPECT_EQ(w.lines, (std::vector<std::string>{expected[0], expected[1]}));
}

// A blade of nine points, 0-based: leading edge, upper surface with
// y = x (1 - x), trailing edge at point 4, lower surface with y = -x (1 - x)
// back to the leading edge. Entries past the last point are traps.
struct Blade {
  Blade() {
    const double xs[9] = {0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25, 0.0};
    for (int i = 0; i < 9; ++i) {
      x[i] = xs[i];
      y[i] = (i <= 4 ? 1.0 : -1.0) * xs[i] * (1.0 - xs[i]);
    }
    x[9] = -1.0;
    y[9] = 7.0;
    x[10] = -2.0;
    y[10] = 9.0;
  }
  double x[11] = {};
  double y[11] = {};
  static constexpr int kPoints = 9;
};

// The leading-edge points are skipped, the walk switches to the second
// surface after the trailing edge, extrapolates beyond it, and for negative
// x stops at the last blade point.
TEST(ProfileDeviation, SkipsTheLeadingEdgeAndSwitchesAtTheTrailingEdge) {
  const Blade blade;
  // x = 0 points carry nonsense ordinates: they must not count.
  const std::vector<double> targetX = {0.0, 0.0, 0.1, 0.6, 1.1, 0.6, 0.0, -0.1, -100.0};
  const std::vector<double> targetY = {0.0, 5.0, 0.09, 0.24, -0.11, -0.24, 5.0, -0.11, 0.0};
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const double sum =
      ProfileDeviation(targetX.data(), targetY.data(), 7, blade.x, blade.y, Blade::kPoints, file);
  const Written w = ReadBack(file);
  std::fclose(file);

  const double upper01 = Line(0.1, 0.0, 0.0, 0.25, 0.1875);
  const double upper06 = Line(0.6, 0.5, 0.25, 0.75, 0.1875);
  const double upper11 = Line(1.1, 0.75, 0.1875, 1.0, 0.0);  // beyond the trailing edge
  const double lower06 = Line(0.6, 0.75, -0.1875, 0.5, -0.25);
  const double lowerNose = Line(-0.1, 0.25, -0.1875, 0.0, 0.0);  // the last segment
  const std::vector<double> expected = {upper01, upper06, upper11, 1.0, lower06, lowerNose};
  ASSERT_EQ(w.lines.size(), expected.size());
  EXPECT_EQ(w.lines[3], "1.0 0.0\n");
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i == 3) continue;
    EXPECT_NEAR(w.v[i], expected[i], 1e-6) << i;
  }
  const double d[5] = {0.09 - upper01, 0.24 - upper06, -0.11 - upper11, -0.24 - lower06,
                       -0.11 - lowerNose};
  double expectedSum = 0.0;
  for (double e : d) expectedSum += e * e;
  EXPECT_NEAR(sum, expectedSum, 1e-12);
}

// A target that reaches ahead of the blade's nose on the first surface and
// behind its trailing edge on the second, made of the blade's own polyline
// extended straight beyond its ends. The search finds every point on the
// blade (or its extension) and scores zero.
TEST(ProfileDeviation, PointsBeyondTheBladesEndsStayOnTheBlade) {
  const Blade blade;
  const double noseExtension = Line(-0.1, 0.0, 0.0, 0.25, 0.1875);
  const double upper06 = Line(0.6, 0.5, 0.25, 0.75, 0.1875);
  const double upper12 = Line(1.2, 0.75, 0.1875, 1.0, 0.0);
  const double lowerTail = Line(1.1, 1.0, 0.0, 0.75, -0.1875);
  const double lower06 = Line(0.6, 0.75, -0.1875, 0.5, -0.25);
  const std::vector<double> targetX = {0.0, 0.0, -0.1, 0.6, 1.2, 1.1, 0.6, 0.0};
  const std::vector<double> targetY = {0.0, 0.0, noseExtension, upper06, upper12, lowerTail, lower06, 0.0};
  const int count = 7;
  std::vector<double> residuals(count, 99.0);
  const double sum = ProfileDeviation(targetX.data(), targetY.data(), count, blade.x, blade.y,
                                      Blade::kPoints, nullptr, residuals.data());
  EXPECT_NEAR(sum, 0.0, 1e-24);
  for (int i = 0; i < count; ++i) EXPECT_NEAR(residuals[i], 0.0, 1e-12) << i;
}

// --------------------------------------------------------------------------
// Whole evaluations of the example case

class ObjectiveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(design->Load()); }

  RunObjective& Objective() {
    if (!objective) objective = std::make_unique<RunObjective>(design->Context());
    return *objective;
  }
  double Evaluate(const DesignVector& vector) { return ObjectiveFunction(Objective(), vector); }

  DesignVector Rejected() const {
    DesignVector vector = design->state.design;
    vector[vector.n] = 0.005;  // pitch/chord below 0.01
    return vector;
  }

  std::unique_ptr<DesignCase> design = std::make_unique<DesignCase>();
  std::unique_ptr<RunObjective> objective;
};

TEST_F(ObjectiveTest, FirstEvaluationImprovesAndAnEqualOneDoesNot) {
  RunState& state = design->state;
  const double first = Evaluate(state.design);
  EXPECT_GT(first, 0.0);
  EXPECT_EQ(state.flowCalculations, 1);
  EXPECT_EQ(state.history.count, 1);
  EXPECT_EQ(state.history.Nfe(0), 1);
  EXPECT_EQ(state.history.Error(0), first);
  EXPECT_EQ(state.bestError, first);
  EXPECT_EQ(design->services.Repaints(), 1);

  EXPECT_EQ(Evaluate(state.design), first);
  EXPECT_EQ(state.flowCalculations, 2);
  EXPECT_EQ(design->monitor.Nfe(), 2);
  EXPECT_EQ(state.history.count, 1);
  EXPECT_EQ(design->services.Repaints(), 1);
}

TEST_F(ObjectiveTest, AnOutletAngleErrorOfOneDegreeIsOneDegreeInRadians) {
  RunState& state = design->state;
  Evaluate(state.design);
  const MonitorState computed = design->monitor.Snapshot();
  // The target becomes the computed distribution itself.
  state.target.count = computed.pressureCount;
  for (int j = 1; j <= computed.pressureCount; ++j) {
    state.target.x[static_cast<size_t>(j)] = computed.pressureX[static_cast<size_t>(j)];
    state.target.y[static_cast<size_t>(j)] = computed.pressureCp[static_cast<size_t>(j)];
  }
  state.flow.outletAngle = computed.bestBetaOut;
  EXPECT_NEAR(Evaluate(state.design), 0.0, 1e-12);
  state.flow.outletAngle = computed.bestBetaOut + 1.0;
  EXPECT_NEAR(Evaluate(state.design), 2.0 * std::numbers::pi / 360.0, 1e-12);
}

TEST_F(ObjectiveTest, RejectedDesignsScoreARandomErrorAndCountAsFailures) {
  RunState& state = design->state;
  struct Case {
    const char* name;
    int method;
    bool geometryRejects;
    bool penaltyIsTheError;
  };
  const Case cases[] = {
      {"pitch/chord, penalty function", 1, false, false},
      {"pitch/chord, immune system", 0, false, true},
      {"geometry, penalty function", 1, true, false},
      {"geometry, immune system", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.constraints.method = c.method;
    state.lastPenalty = 0.125;
    DesignVector vector = Rejected();
    if (c.geometryRejects) {
      vector = state.design;
      vector[1] = 5.0;  // camber value far outside its range
    }
    const int failures = state.failures;
    std::int32_t seed = -design->generators.objectiveSeed;
    UniformCombinedState shared = state.combinedShared;
    const double expected = 5000.0 * UniformCombined(&seed, shared) + 5000.0;

    const double error = Evaluate(vector);
    EXPECT_EQ(error, expected);
    EXPECT_GT(error, 5000.0);
    EXPECT_LT(error, 10000.0);
    EXPECT_EQ(design->generators.objectiveSeed, seed);
    EXPECT_EQ(std::memcmp(&state.combinedShared, &shared, sizeof shared), 0);
    EXPECT_EQ(state.failures, failures + 1);
    EXPECT_EQ(state.lastPenalty, c.penaltyIsTheError ? error : 0.125);
    EXPECT_EQ(Objective().LastPenalty(), state.lastPenalty);
  }
  EXPECT_EQ(state.flowCalculations, 0);
  EXPECT_EQ(design->monitor.Nfe(), 0);
  EXPECT_EQ(state.history.count, 0);
  EXPECT_EQ(state.bestError, -1.0);
  EXPECT_EQ(design->services.Repaints(), 0);
}

// A design that was built but whose flow cannot be solved (here through an
// inlet velocity that is not a number) scores a fixed error and leaves the
// random sequence alone, so it cannot change the designs an optimizer
// draws after it.
TEST_F(ObjectiveTest, AFailedFlowSolutionScoresAFixedErrorWithoutADraw) {
  RunState& state = design->state;
  for (const int method : {1, 0}) {
    SCOPED_TRACE(method);
    state.constraints.method = method;
    state.lastPenalty = 0.125;
    const double velocity = state.flow.inletVelocity;
    state.flow.inletVelocity = std::nan("");
    const std::int32_t seed = design->generators.objectiveSeed;
    const UniformCombinedState shared = state.combinedShared;
    const int failures = state.failures;
    const int flowFailures = state.flowFailures;

    EXPECT_EQ(Evaluate(state.design), kFailedFlowError);
    EXPECT_EQ(design->generators.objectiveSeed, seed);
    EXPECT_EQ(std::memcmp(&state.combinedShared, &shared, sizeof shared), 0);
    EXPECT_EQ(state.failures, failures);
    EXPECT_EQ(state.flowFailures, flowFailures + 1);
    EXPECT_EQ(state.lastPenalty, method == 0 ? kFailedFlowError : 0.125);
    state.flow.inletVelocity = velocity;
  }
  EXPECT_EQ(state.flowCalculations, 0);
  EXPECT_EQ(state.history.count, 0);
}

TEST_F(ObjectiveTest, PublishesTheBestDesignBeforeRepainting) {
  RunState& state = design->state;
  MonitorState painted;
  int paints = 0;
  // The paint reads the monitor: the worker must not hold its lock then.
  design->services.OnRepaint([&] {
    painted = design->monitor.Snapshot();
    ++paints;
  });
  const double error = Evaluate(state.design);
  ASSERT_EQ(paints, 1);
  EXPECT_TRUE(painted.newBest);
  EXPECT_EQ(painted.nfe, 1);
  EXPECT_EQ(painted.bestDeviation, error);
  EXPECT_EQ(painted.bestPenalty, 0.0);
  EXPECT_GT(painted.bladeCount, 3);
  EXPECT_EQ(painted.pressureCount, painted.bladeCount - 1);
  EXPECT_EQ(painted.bladeX[1], 0.0);
  EXPECT_EQ(painted.camberLineCount, 0);  // Bezier builds have no display lists

  // The frames of the improvement: the blade's first nPd points and the
  // pressure distribution, zero beyond.
  const ConvergenceHistory& history = state.history;
  const int nPd = painted.pressureCount;
  for (int r = 0; r < nPd; ++r) {
    EXPECT_EQ(history.Geometry(0, r).x, painted.bladeX[static_cast<size_t>(r + 1)]);
    EXPECT_EQ(history.Pressure(0, r).y, painted.pressureCp[static_cast<size_t>(r + 1)]);
  }
  EXPECT_EQ(history.Geometry(0, nPd).x, 0.0);
  EXPECT_EQ(history.Pressure(0, kFrameRows - 1).x, 0.0);
}

TEST_F(ObjectiveTest, TheFirstImprovementOfANewRunRestartsTheHistory) {
  RunState& state = design->state;
  state.history.count = 7;  // left by an earlier run
  design->monitor.Update([](MonitorState& m) { m.newRun = true; });
  Evaluate(Rejected());
  EXPECT_EQ(state.history.count, 7);  // a rejected design records nothing
  Evaluate(state.design);
  EXPECT_EQ(state.history.count, 1);
  EXPECT_FALSE(design->monitor.Read([](const MonitorState& m) { return m.newRun; }));
  state.bestError = 1e9;  // the next evaluation improves again
  Evaluate(state.design);
  EXPECT_EQ(state.history.count, 2);
  EXPECT_EQ(state.history.Nfe(1), 2);
}

TEST_F(ObjectiveTest, HistoryAndFramesStopAtTheirCapacities) {
  RunState& state = design->state;
  constexpr int kImprovements = 600;
  for (int i = 0; i < kImprovements; ++i) {
    state.bestError = 1e9;  // every evaluation is an improvement
    Evaluate(state.design);
  }
  EXPECT_EQ(state.history.count, kImprovements);
  EXPECT_EQ(state.history.FrameCount(), kMaxFrames);
  EXPECT_EQ(state.history.Nfe(kImprovements - 1), kImprovements);
  EXPECT_EQ(design->services.Repaints(), kImprovements);
}

TEST_F(ObjectiveTest, FinalOutputWritesTheInterpolatedDistribution) {
  RunState& state = design->state;
  state.finalOutput = 1;
  Evaluate(state.design);
  const std::string text = design->console.Text();
  const size_t variables = text.find("\n17 variables in file 'Vbles.prn'\n");
  const int targetPoints = state.target.count;
  const size_t pressure = text.find(std::to_string(targetPoints) +
                                    "-point interpolated pressure distribution in file 'PDInt.prn'\n");
  ASSERT_NE(variables, std::string::npos);
  ASSERT_NE(pressure, std::string::npos);
  EXPECT_LT(variables, pressure);
  const std::string written = design->dir.Read("PDInt.prn");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), targetPoints);
  char first[64];
  std::snprintf(first, sizeof first, "%10.6g ", state.target.x[1]);
  EXPECT_EQ(written.substr(0, std::strlen(first)), first);
}

// Penalised PARSEC designs: the penalty joins the error only under the
// penalty-function method; the immune system gets it on the side.
TEST(ObjectivePenalty, DependsOnTheConstraintMethod) {
  double errors[2] = {};
  double penalties[2] = {};
  double deviations[2] = {};
  for (int method = 0; method <= 1; ++method) {
    auto design = std::make_unique<DesignCase>();
    design->UseParameters("PARSEC", 4, "10000000000000000");
    // alpha_te (index 1) = 0.15 must lie in [0.5, 1.0]: v = -0.35, mid 0.75
    std::string constraints = std::to_string(method) + " 10.0 20.0 30.0\n1 1.0 0.5 1.0\n";
    for (int row = 3; row <= 22; ++row) constraints += "0 0.0 0.0 0.0\n";
    design->dir.Write("InterCon.r", constraints);
    ASSERT_TRUE(design->Load());
    RunObjective objective(design->Context());
    errors[method] = objective.Evaluate(design->state.design);
    penalties[method] = objective.LastPenalty();
    deviations[method] = design->monitor.Snapshot().bestDeviation;
    EXPECT_EQ(design->monitor.Snapshot().bestPenalty, penalties[method]);
    EXPECT_EQ(design->monitor.Snapshot().bestShapeParameters[1], 0.15);
  }
  const double penalty = 0.35 / 0.75;
  EXPECT_NEAR(penalties[0], penalty, 1e-12);
  EXPECT_NEAR(penalties[1], penalty, 1e-12);
  EXPECT_NEAR(errors[1], errors[0] + penalty, 1e-12);
  EXPECT_EQ(deviations[0], errors[0]);
  EXPECT_NEAR(deviations[1], errors[0], 1e-12);
}

// --------------------------------------------------------------------------
// Profile targets

class ProfileObjectiveTest : public ::testing::Test {
 protected:
  // The target is the example's own Bezier blade, points in blade order.
  void SetUp() override {
    design->settings.nacaTarget = false;
    design->dir.Write("TargType.r", "Profile\n0");
    ASSERT_TRUE(design->Load());
    GeometryRequest request;
    request.kind = GeometryKind::kBezier;
    request.camber = design->state.bezier.camber;
    request.thickness = design->state.bezier.thickness;
    auto scratch = std::make_unique<GeometryScratch>();
    ASSERT_EQ(BuildGeometry(request, *scratch, blade, nullptr), 1);
    TargetSpec& target = design->state.target;
    target.count = blade.count;
    for (int i = 0; i < blade.count; ++i) {
      target.x[static_cast<size_t>(i + 1)] = blade.x[static_cast<size_t>(i)];
      target.y[static_cast<size_t>(i + 1)] = blade.y[static_cast<size_t>(i)];
    }
  }

  std::unique_ptr<DesignCase> design = std::make_unique<DesignCase>();
  BladeProfile blade;
};

TEST_F(ProfileObjectiveTest, MatchesTheBladeAndKeepsTheBooks) {
  RunState& state = design->state;
  ASSERT_EQ(state.design.n, 15);
  state.constraints.method = 0;
  state.lastPenalty = 0.5;
  design->monitor.Update([](MonitorState& m) { m.bestPenalty = 0.25; });
  RunObjective objective(design->Context());
  EXPECT_NEAR(objective.Evaluate(state.design), 0.0, 1e-12);
  EXPECT_EQ(state.flowCalculations, 1);
  EXPECT_EQ(state.lastPenalty, 0.0);
  const MonitorState m = design->monitor.Snapshot();
  EXPECT_EQ(m.nfe, 1);
  EXPECT_EQ(m.bladeCount, blade.count);
  EXPECT_EQ(m.bestPenalty, 0.25);
  EXPECT_EQ(state.history.count, 1);
  EXPECT_EQ(state.history.Geometry(0, blade.count - 1).x,
            blade.x[static_cast<size_t>(blade.count - 1)]);
  EXPECT_EQ(state.history.Geometry(0, blade.count).x, 0.0);

  // A rejected profile design leaves the penalty alone, even for the
  // immune system.
  DesignVector rejected = state.design;
  rejected[1] = 5.0;
  const double error = objective.Evaluate(rejected);
  EXPECT_GT(error, 5000.0);
  EXPECT_LT(error, 10000.0);
  EXPECT_EQ(state.lastPenalty, 0.0);
  EXPECT_EQ(state.failures, 1);
  EXPECT_EQ(state.flowCalculations, 1);
}

TEST_F(ProfileObjectiveTest, FinalOutputWritesTheInterpolatedAirfoil) {
  RunState& state = design->state;
  state.finalOutput = 1;
  RunObjective objective(design->Context());
  objective.Evaluate(state.design);
  const int T = state.target.count;
  EXPECT_NE(design->console.Text().find(std::to_string(T) +
                                        "-point interpolated airfoil in file 'Bintr.prn'\n"),
            std::string::npos);
  std::istringstream in(design->dir.Read("Bintr.prn"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // the two leading-edge points are left out; the trailing edge is the
  // last point of the first surface
  const int trailingEdge = blade.count / 2;
  ASSERT_EQ(static_cast<int>(lines.size()), T - 2 + 3);
  EXPECT_EQ(lines.front(), "0.0 0.0");
  EXPECT_EQ(lines[static_cast<size_t>(trailingEdge + 1)], "1.0 0.0");
  EXPECT_EQ(lines.back(), "0.0 0.0");
  char first[64];
  std::snprintf(first, sizeof first, "%10.6g %10.6g", blade.x[1], blade.y[1]);
  EXPECT_EQ(lines[1], first);
}

// --------------------------------------------------------------------------
// Batches

// Designs around the example: small steps of the variables, a repeat and
// two rejected designs, so that improvements, equal errors and random
// draws mix.
// Profile designs are rejected through a camber value out of range.
std::vector<DesignVector> MixedDesigns(const DesignVector& base, int count, bool profile) {
  std::vector<DesignVector> designs;
  for (int i = 0; i < count; ++i) {
    DesignVector d = base;
    // The first design moves furthest, so that later ones improve on it.
    const double amplitude = i == 0 ? -0.03 : 0.004;
    for (int k = 1; k <= d.n; ++k) d[k] *= 1.0 + amplitude * std::sin(1.7 * i + 0.9 * k);
    if (i % 7 == 3) d[profile ? 1 : d.n] = profile ? 5.0 : 0.005;
    if (i % 5 == 4) d = designs[static_cast<size_t>(i - 1)];
    designs.push_back(d);
  }
  return designs;
}

// Everything an evaluation leaves behind, compared field by field.
void ExpectSameBooks(DesignCase& a, DesignCase& b) {
  const RunState& s = a.state;
  const RunState& t = b.state;
  EXPECT_EQ(s.flowCalculations, t.flowCalculations);
  EXPECT_EQ(s.failures, t.failures);
  EXPECT_EQ(s.bestError, t.bestError);
  EXPECT_EQ(s.lastPenalty, t.lastPenalty);
  EXPECT_EQ(a.generators.objectiveSeed, b.generators.objectiveSeed);
  EXPECT_EQ(std::memcmp(&s.combinedShared, &t.combinedShared, sizeof s.combinedShared), 0);
  EXPECT_EQ(s.shapeTable.value, t.shapeTable.value);
  ASSERT_EQ(s.history.count, t.history.count);
  for (int h = 0; h < s.history.count; ++h) {
    EXPECT_EQ(s.history.Nfe(h), t.history.Nfe(h));
    EXPECT_EQ(s.history.Error(h), t.history.Error(h));
    for (int i = 1; i <= kHistoryParameters; ++i) {
      EXPECT_EQ(s.history.Parameter(h, i), t.history.Parameter(h, i));
    }
  }
  for (int f = 0; f < s.history.FrameCount(); ++f) {
    for (int r = 0; r < kFrameRows; ++r) {
      EXPECT_EQ(s.history.Geometry(f, r).x, t.history.Geometry(f, r).x);
      EXPECT_EQ(s.history.Geometry(f, r).y, t.history.Geometry(f, r).y);
      EXPECT_EQ(s.history.Pressure(f, r).x, t.history.Pressure(f, r).x);
      EXPECT_EQ(s.history.Pressure(f, r).y, t.history.Pressure(f, r).y);
    }
  }
  const MonitorState m = a.monitor.Snapshot();
  const MonitorState n = b.monitor.Snapshot();
  EXPECT_EQ(m.nfe, n.nfe);
  EXPECT_EQ(m.newBest, n.newBest);
  EXPECT_EQ(m.newRun, n.newRun);
  EXPECT_EQ(m.bestDeviation, n.bestDeviation);
  EXPECT_EQ(m.bestPenalty, n.bestPenalty);
  EXPECT_EQ(m.bestBetaOut, n.bestBetaOut);
  EXPECT_EQ(m.bladeCount, n.bladeCount);
  EXPECT_EQ(m.bladeX, n.bladeX);
  EXPECT_EQ(m.bladeY, n.bladeY);
  EXPECT_EQ(m.pressureCount, n.pressureCount);
  EXPECT_EQ(m.pressureX, n.pressureX);
  EXPECT_EQ(m.pressureCp, n.pressureCp);
  EXPECT_EQ(m.bestShapeParameters, n.bestShapeParameters);
  EXPECT_EQ(m.camberLineCount, n.camberLineCount);
  EXPECT_EQ(m.camberLineY, n.camberLineY);
  EXPECT_EQ(m.thicknessCount, n.thicknessCount);
  EXPECT_EQ(m.thicknessY, n.thicknessY);
  EXPECT_EQ(m.shapeMeasures.camberCurvature, n.shapeMeasures.camberCurvature);
  EXPECT_EQ(m.shapeMeasures.thicknessInflections, n.shapeMeasures.thicknessInflections);
  EXPECT_EQ(a.services.Repaints(), b.services.Repaints());
  EXPECT_EQ(a.console.Text(), b.console.Text());
}

TEST(EvaluateBatch, GivesWhatEvaluatingInOrderGives) {
  struct Case {
    const char* name;
    const char* geometry;  // nullptr = the example's Bezier geometry
    bool profile;
    int method;
  };
  const Case cases[] = {
      {"bezier, PD", nullptr, false, 1},
      {"parsec, PD, immune system", "PARSEC", false, 0},
      {"bp3333, PD, penalty function", "BP3333", false, 1},
      {"bezier, profile", nullptr, true, 1},
  };
  for (const Case& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      const auto prepare = [&](DesignCase& d) {
        d.settings.nacaTarget = false;
        if (c.profile) d.dir.Write("TargType.r", "Profile\n0");
        if (c.geometry != nullptr) d.UseParameters(c.geometry, 4, "10000011111111111");
        std::string constraints = std::to_string(c.method) + " 10.0 20.0 30.0\n";
        for (int row = 2; row <= 22; ++row) {
          constraints += row == 2 ? "1 0.152 0.149 1.0\n" : "0 0.0 0.0 0.0\n";
        }
        d.dir.Write("InterCon.r", constraints);
        return d.Load();
      };
      auto sequential = std::make_unique<DesignCase>();
      auto batched = std::make_unique<DesignCase>();
      ASSERT_TRUE(prepare(*sequential));
      ASSERT_TRUE(prepare(*batched));
      const std::vector<DesignVector> designs =
          MixedDesigns(sequential->state.design, 23, c.profile);

      RunObjective one(sequential->Context());
      std::vector<double> expectedErrors, expectedPenalties;
      for (const DesignVector& d : designs) {
        expectedErrors.push_back(one.Evaluate(d));
        expectedPenalties.push_back(one.LastPenalty());
      }

      RunObjective many(batched->Context(threads));
      std::vector<double> errors(designs.size()), penalties(designs.size());
      many.EvaluateBatch(designs, errors, penalties);

      EXPECT_EQ(errors, expectedErrors);
      EXPECT_EQ(penalties, expectedPenalties);
      EXPECT_GT(sequential->state.failures, 0);
      EXPECT_GT(sequential->state.history.count, 1);
      ExpectSameBooks(*sequential, *batched);
    }
  }
}

// A sequence whose candidates draw from the run's shared generator, as DE
// trials do: candidate k steps the design by random amounts, now and then so
// far that it is rejected, and a rejected candidate's random error moves the
// sequence the next candidates draw from.
class RandomSteps final : public CandidateSequence {
 public:
  RandomSteps(const DesignVector& base, UniformCombinedState& shared, bool profile)
      : base_(base), random_(-7, shared), profile_(profile) {}

  void Build(int k, DesignVector& design) override {
    design = base_;
    for (int i = 1; i <= design.n; ++i) design[i] *= 1.0 + 0.01 * (random_.Next() - 0.5);
    if (random_.Next() < 0.4) design[profile_ ? 1 : design.n] = profile_ ? 5.0 : 0.005;
  }
  GeneratorMark Mark() const override { return random_.Mark(); }
  void Rewind(const GeneratorMark& mark) override { random_.Rewind(mark); }

 private:
  DesignVector base_;
  DeRandom random_;
  bool profile_;
};

// Hands the run objective one design at a time: the sequence as the plain
// reading of it goes.
class OneAtATime final : public Objective {
 public:
  explicit OneAtATime(Objective& inner) : inner_(inner) {}
  double Evaluate(const DesignVector& design) override { return inner_.Evaluate(design); }
  double LastPenalty() const override { return inner_.LastPenalty(); }

 private:
  Objective& inner_;
};

TEST(EvaluateSequence, GivesWhatBuildingAndEvaluatingOneByOneGives) {
  for (const bool profile : {false, true}) {
    for (int threads : {1, 2, 4, 15}) {
      SCOPED_TRACE(std::string(profile ? "profile" : "PD") + ", threads " +
                   std::to_string(threads));
      const auto prepare = [&](DesignCase& d) {
        d.settings.nacaTarget = false;
        if (profile) d.dir.Write("TargType.r", "Profile\n0");
        return d.Load();
      };
      auto sequential = std::make_unique<DesignCase>();
      auto pipelined = std::make_unique<DesignCase>();
      ASSERT_TRUE(prepare(*sequential));
      ASSERT_TRUE(prepare(*pipelined));
      constexpr size_t kCount = 40;

      RunObjective one(sequential->Context());
      OneAtATime plain(one);
      RandomSteps expectedSteps(sequential->state.design, sequential->state.combinedShared, profile);
      std::vector<DesignVector> expectedDesigns(kCount);
      std::vector<double> expectedErrors(kCount), expectedPenalties(kCount);
      plain.EvaluateSequence(expectedSteps, expectedDesigns, expectedErrors, expectedPenalties);

      RunObjective many(pipelined->Context(threads));
      RandomSteps steps(pipelined->state.design, pipelined->state.combinedShared, profile);
      std::vector<DesignVector> designs(kCount);
      std::vector<double> errors(kCount), penalties(kCount);
      many.EvaluateSequence(steps, designs, errors, penalties);

      for (size_t k = 0; k < kCount; ++k) {
        EXPECT_EQ(designs[k].value, expectedDesigns[k].value) << k;
      }
      EXPECT_EQ(errors, expectedErrors);
      EXPECT_EQ(penalties, expectedPenalties);
      EXPECT_GT(sequential->state.failures, 3);
      EXPECT_GT(sequential->state.history.count, 1);
      ExpectSameBooks(*sequential, *pipelined);
    }
  }
}

}  // namespace
}  // namespace korvane
