#include "optim/downhill_simplex.h"

#include <cmath>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/classic_drivers.h"
#include "run/run_driver.h"
#include "tests/support/function_objective.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// Evaluates a function of the design, recording every point evaluated and
// the size of every batch.

// Returns the scripted errors in call order, whatever the point.
testing::FunctionObjective Scripted(std::vector<double> errors) {
  auto queue = std::make_shared<std::deque<double>>(errors.begin(), errors.end());
  return testing::FunctionObjective([queue](const DesignVector&) {
    if (queue->empty()) {
      ADD_FAILURE() << "more evaluations than scripted";
      return 0.0;
    }
    const double e = queue->front();
    queue->pop_front();
    return e;
  });
}

using Rows = std::vector<std::vector<double>>;

NumMatrix<double> MakeSimplex(const Rows& rows) {
  const long n = static_cast<long>(rows.front().size());
  NumMatrix<double> m = double_matrix(1, n + 1, 1, n);
  for (long i = 1; i <= n + 1; ++i) {
    for (long j = 1; j <= n; ++j) m[i][j] = rows[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
  }
  return m;
}

NumVector<double> MakeErrors(const std::vector<double>& values) {
  NumVector<double> y = dvector(1, static_cast<long>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) y[static_cast<long>(i + 1)] = values[i];
  return y;
}

void ExpectSimplex(const NumMatrix<double>& m, const Rows& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) {
      EXPECT_DOUBLE_EQ(m[static_cast<long>(i + 1)][static_cast<long>(j + 1)], rows[i][j])
          << "vertex " << i + 1 << ", variable " << j + 1;
    }
  }
}

void ExpectErrors(const NumVector<double>& y, const std::vector<double>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_DOUBLE_EQ(y[static_cast<long>(i + 1)], values[i]) << "vertex " << i + 1;
  }
}

double Quadratic(const DesignVector& d) {
  double sum = 0.0;
  for (int j = 1; j <= d.n; ++j) sum += j * (d[j] - 0.1 * j) * (d[j] - 0.1 * j);
  return sum + 1.0;  // a non-zero minimum keeps the relative test meaningful
}

// One iteration on the triangle (0,0), (1,0), (0,1) with errors 1, 2, 3:
// vertex 3 is the highest, vertex 2 the next-highest, vertex 1 the lowest.
// The scripted errors choose the move; the counter follows the evaluations.
TEST(DownhillSimplexTest, OneIterationMovesAndCountsAsItsEvaluations) {
  struct Case {
    const char* move;
    std::vector<double> script;  // errors of the trial points, then of a shrink
    int counter;
    Rows simplex;
    std::vector<double> y;
    std::vector<size_t> batches;
  };
  const Case cases[] = {
      // Reflection through the centroid (0.5, 0) to (1, -1), between the
      // lowest and the next-highest: one evaluation.
      {"reflection", {1.5}, 1, {{0, 0}, {1, 0}, {1, -1}}, {1, 2, 1.5}, {}},
      // The reflection is the new lowest: expansion to (1.5, -2).
      {"expansion", {0.5, 0.25}, 2, {{0, 0}, {1, 0}, {1.5, -2}}, {1, 2, 0.25}, {}},
      // A failed expansion keeps the reflection.
      {"failed expansion", {0.5, 0.75}, 2, {{0, 0}, {1, 0}, {1, -1}}, {1, 2, 0.5}, {}},
      // The reflection is kept as the highest (2.5 < 3) and contracted
      // halfway to the centroid: (0.75, -0.5).
      {"contraction", {2.5, 2.0}, 2, {{0, 0}, {1, 0}, {0.75, -0.5}}, {1, 2, 2.0}, {}},
      // Neither the reflection nor the contraction (0.25, 0.5) of the
      // original vertex helps: the others shrink halfway toward vertex 1,
      // evaluated as one batch.
      {"shrink", {4.0, 5.0, 0.7, 0.8}, 4, {{0, 0}, {0.5, 0}, {0, 0.5}}, {1, 0.7, 0.8}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
    NumVector<double> y = MakeErrors({1, 2, 3});
    testing::FunctionObjective objective = Scripted(c.script);
    int counter = 1;  // iteration limit
    DownhillSimplex(simplex, y, 2, 1e-9, objective, &counter);
    EXPECT_EQ(counter, c.counter);
    EXPECT_EQ(objective.points.size(), c.script.size());
    // The limit ends the search without moving the lowest vertex to row 1.
    ExpectSimplex(simplex, c.simplex);
    ExpectErrors(y, c.y);
    EXPECT_EQ(objective.batches, c.batches);
  }
}

TEST(DownhillSimplexTest, TrialPointsLieOnTheLineThroughTheCentroid) {
  NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
  NumVector<double> y = MakeErrors({1, 2, 3});
  testing::FunctionObjective objective = Scripted({4.0, 5.0, 0.7, 0.8});
  int counter = 1;
  DownhillSimplex(simplex, y, 2, 1e-9, objective, &counter);
  ASSERT_EQ(objective.points.size(), 4u);
  const double expected[4][2] = {{1, -1}, {0.25, 0.5}, {0.5, 0}, {0, 0.5}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(objective.points[static_cast<size_t>(k)].n, 2);
    EXPECT_DOUBLE_EQ(objective.points[static_cast<size_t>(k)][1], expected[k][0]) << k;
    EXPECT_DOUBLE_EQ(objective.points[static_cast<size_t>(k)][2], expected[k][1]) << k;
  }
}

TEST(DownhillSimplexTest, ThePickOfLowestAndHighestFollowsTheTies) {
  // Equal errors everywhere: converged at once, and the last of the equal
  // lowest vertices (vertex n + 1) is exchanged into row 1.
  {
    NumMatrix<double> simplex = MakeSimplex({{1, 1}, {2, 2}, {3, 3}});
    NumVector<double> y = MakeErrors({4, 4, 4});
    testing::FunctionObjective objective = Scripted({});
    int counter = 100;
    DownhillSimplex(simplex, y, 2, 1e-3, objective, &counter);
    EXPECT_EQ(counter, 0);
    ExpectSimplex(simplex, {{3, 3}, {2, 2}, {1, 1}});
  }
  // Errors 0 everywhere: 0 / 0 counts as converged.
  {
    NumMatrix<double> simplex = MakeSimplex({{1, 1}, {2, 2}, {3, 3}});
    NumVector<double> y = MakeErrors({0, 0, 0});
    testing::FunctionObjective objective = Scripted({});
    int counter = 100;
    DownhillSimplex(simplex, y, 2, 1e-3, objective, &counter);
    EXPECT_EQ(counter, 0);
    ExpectSimplex(simplex, {{3, 3}, {2, 2}, {1, 1}});
  }
  // Vertex 1 highest: the first two vertices start as highest and
  // next-highest the other way round. Highest 1, next 3, lowest 2; a
  // reflection of vertex 1 between them replaces vertex 1.
  {
    NumMatrix<double> simplex = MakeSimplex({{0, 1}, {0, 0}, {1, 0}});
    NumVector<double> y = MakeErrors({3, 1, 2});
    testing::FunctionObjective objective = Scripted({1.5});
    int counter = 1;
    DownhillSimplex(simplex, y, 2, 1e-9, objective, &counter);
    EXPECT_EQ(counter, 1);
    ExpectSimplex(simplex, {{1, -1}, {0, 0}, {1, 0}});
  }
}

TEST(DownhillSimplexTest, AnIterationLimitOfZeroChangesNothing) {
  NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
  NumVector<double> y = MakeErrors({3, 2, 1});
  testing::FunctionObjective objective = Scripted({});
  int counter = 0;
  DownhillSimplex(simplex, y, 2, 1e-3, objective, &counter);
  EXPECT_EQ(counter, 0);
  ExpectSimplex(simplex, {{0, 0}, {1, 0}, {0, 1}});
  ExpectErrors(y, {3, 2, 1});
}

TEST(DownhillSimplexTest, ConvergesOnAQuadraticWithTheLowestVertexFirst) {
  DesignVector x;
  x.n = 4;
  testing::FunctionObjective objective(Quadratic);
  NumMatrix<double> simplex;
  NumVector<double> y;
  BuildInitialSimplex(x, objective, &simplex, &y);
  // The initial simplex is one batch: x, then x + 0.05 along each variable.
  EXPECT_EQ(objective.batches, std::vector<size_t>{5});
  ExpectSimplex(simplex, {{0, 0, 0, 0}, {0.05, 0, 0, 0}, {0, 0.05, 0, 0}, {0, 0, 0.05, 0},
                          {0, 0, 0, 0.05}});
  for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(y[i], Quadratic(SimplexVertex(simplex, i, 4)));

  const size_t initial = objective.points.size();
  const double ftol = 1e-10;
  int counter = kDownhillSimplexIterations;
  DownhillSimplex(simplex, y, 4, ftol, objective, &counter);
  EXPECT_EQ(static_cast<size_t>(counter), objective.points.size() - initial);
  for (int i = 2; i <= 5; ++i) EXPECT_LE(y[1], y[i]);
  double highest = y[1];
  for (int i = 2; i <= 5; ++i) highest = std::max(highest, y[i]);
  EXPECT_LT(2.0 * std::fabs(highest - y[1]) / (highest + y[1]), ftol);
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(simplex[1][j], 0.1 * j, 1e-4);
  for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(y[i], Quadratic(SimplexVertex(simplex, i, 4)));
}

TEST(DownhillSimplexTest, ASearchThatNeverConvergesEndsAtTheEvaluationLimit) {
  NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
  NumVector<double> y = MakeErrors({1, 2, 3});
  testing::FunctionObjective objective([](const DesignVector& d) { return 1.0 + d[1] * d[1] + d[2] * d[2]; });
  int counter = 100000;
  ::testing::internal::CaptureStderr();
  try {
    DownhillSimplex(simplex, y, 2, -1.0, objective, &counter);  // no spread is below -1
    ADD_FAILURE() << "the search returned";
  } catch (const FatalNumericAbort& abort) {
    EXPECT_STREQ(abort.what(), "NMAX exceeded");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Numerical Recipes run-time error...\nNMAX exceeded\n...now exiting to system...\n");
  EXPECT_GE(counter, kSimplexEvaluationLimit);
  EXPECT_LT(counter, kSimplexEvaluationLimit + 2 + 2);
}

TEST(DownhillSimplexTest, LowestVertexTakesTheFirstOfEqualErrors) {
  EXPECT_EQ(LowestVertex(MakeErrors({3, 1, 2, 1}), 4), 2);
  EXPECT_EQ(LowestVertex(MakeErrors({1, 1}), 2), 1);
}

// The bundled Downhill Simplex example, run through the run driver.
class SimplexExampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.CopyExample("pd-bezier-simplex");
  }
  RunOutcome Run() {
    const RunContext context{dir.Folder(), state, monitor, services, settings, generators,
                             console,      nullptr, 2};
    return RunOptimization(context);
  }

  TempCase dir;
  RunState state;
  RunMonitor monitor;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole console;
};

TEST_F(SimplexExampleTest, RunsToItsReportAndWritesTheRunFiles) {
  // A flag left over from an earlier run's closing evaluation must not make
  // this run's evaluations write the single-design files.
  state.finalOutput = 1;
  ASSERT_EQ(Run(), RunOutcome::kCompleted);
  const std::string log = dir.Read("stdout.out");
  EXPECT_EQ(log.rfind("\nOptimizing using the Downhill Simplex method.\n\n", 0), 0u);
  const size_t report = log.find("\n\nL2 error norm: ");
  ASSERT_NE(report, std::string::npos);
  double error = 0.0;
  int calls = 0;
  int flows = 0;
  int failures = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + report,
                        "\n\nL2 error norm: %lf\nTotal number of function calls: %d\n"
                        "Number of flow calculations:    %d\nNumber of constraint failures:  %d\n",
                        &error, &calls, &flows, &failures),
            4);
  // The counter leaves out the 18 evaluations of the initial simplex.
  EXPECT_EQ(calls + 18, flows + failures);
  EXPECT_NEAR(error, state.bestError, 1e-5 * state.bestError);  // printed with %g
  EXPECT_EQ(state.finalOutput, 1);
  // Only the closing evaluation wrote the single-design files.
  size_t count = 0;
  for (size_t at = log.find("Calculate streamlines?"); at != std::string::npos;
       at = log.find("Calculate streamlines?", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u);
  for (const char* file : {"ConvHistory.prn", "PresDist.prn", "Vbles.prn", "NumAnim.prn"}) {
    EXPECT_TRUE(dir.Exists(file)) << file;
  }
}

}  // namespace
}  // namespace korvane
