/*
 * Exercises simulated annealing from the smallest step outward: one trial move, one stage at a
 * fixed temperature, the building of the start simplex, the loop over stages, and the choice of
 * the final design. Scripted errors make the low-level moves exact, while a bowl-shaped function
 * stands in where the search itself must work. The later tests run a whole example folder through
 * the run driver and the command-line program, and the last ones check how the headless services
 * obtain a key. Vectors and matrices handed to the annealing code are indexed from 1, and a
 * simplex in n variables has n + 1 rows whose errors lie in a parallel vector y.
 */
#include "optim/annealing.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run/classic_drivers.h"
#include "run/headless_services.h"
#include "run/run_driver.h"
#include "tests/support/function_objective.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// Evaluates a function of the design and records every point evaluated.

testing::FunctionObjective Scripted(std::vector<double> errors) {
  // The shared pointer keeps the queue alive after this function returns, and copies of the lambda
  // go on consuming one and the same script.
  auto queue = std::make_shared<std::deque<double>>(errors.begin(), errors.end());
  return testing::FunctionObjective([queue](const DesignVector&) {
    // Calling front() on an empty deque is undefined, so an exhausted script records a failure and
    // returns 0.0. The failure is not fatal, which lets the code under test finish.
    if (queue->empty()) {
      ADD_FAILURE() << "more evaluations than scripted";
      return 0.0;
    }
    const double e = queue->front();
    queue->pop_front();
    return e;
  });
}

// A fresh generator of its own for each test.
struct Random {
  // Starting from a constant keeps the tests repeatable from one execution to the next.
  std::int32_t word = -59746541;
  UniformMinimalState shared;
  // Hands out the addresses of the two members, so repeated calls continue one sequence, and the
  // Random object must outlive the value returned.
  AnnealingRandom Get() { return AnnealingRandom{&word, &shared}; }
};

using Rows = std::vector<std::vector<double>>;

// Shifts zero-based rows into a matrix indexed from 1. The variable count n comes from the first
// row, so rows must not be empty and must hold n + 1 entries of n values: three rows of two
// numbers give m[1..3][1..2].
NumMatrix<double> MakeSimplex(const Rows& rows) {
  const long n = static_cast<long>(rows.front().size());
  NumMatrix<double> m = double_matrix(1, n + 1, 1, n);
  for (long i = 1; i <= n + 1; ++i) {
    for (long j = 1; j <= n; ++j) m[i][j] = rows[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
  }
  return m;
}

// Shifts the values by one index, so values[0] becomes y[1].
NumVector<double> MakeVector(const std::vector<double>& values) {
  NumVector<double> y = dvector(1, static_cast<long>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) y[static_cast<long>(i + 1)] = values[i];
  return y;
}

// Compares only the rows passed in, and reports vertex and variable numbers counted from 1 as the
// annealing code does.
void ExpectSimplex(const NumMatrix<double>& m, const Rows& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) {
      EXPECT_DOUBLE_EQ(m[static_cast<long>(i + 1)][static_cast<long>(j + 1)], rows[i][j])
          << "vertex " << i + 1 << ", variable " << j + 1;
    }
  }
}

// The minimum is 1.0, at 0.3 in each variable. The floor of 1.0 keeps the error far above the
// threshold at which the stage loop ends by itself, so tests that need a prompt get one.
double Bowl(const DesignVector& d) {
  double sum = 1.0;
  for (int j = 1; j <= d.n; ++j) sum += (d[j] - 0.3) * (d[j] - 0.3);
  return sum;
}

// The reflection of vertex 3 of the triangle (0,0), (1,0), (0,1) is (1,-1).
// At temperature 0 the fluctuations vanish; whether the simplex takes the
// trial and whether the best point takes it are separate decisions.
TEST(AnnealingTrialTest, TheBestPointTakesEveryTrialAtOrBelowItsError) {
  struct Case {
    const char* what;
    double ytry;
    double yb;
    bool simplexTakes;
    bool bestTakes;
  };
  // The highest vertex has error 3, so the simplex takes a trial below 3, and the best point takes
  // one at or below yb. An error of 4 against a best of 5 therefore changes only the best point,
  // while 2.5 against 0.1 changes only the simplex.
  const Case cases[] = {
      {"better than both", 0.5, 1.0, true, true},
      {"equal to the best", 1.0, 1.0, true, true},
      {"rejected by the simplex, still the best", 4.0, 5.0, false, true},
      {"taken by the simplex, not the best", 2.5, 0.1, true, false},
      {"neither", 7.0, 6.0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
    NumVector<double> y = MakeVector({1, 2, 3});
    // psum holds the column sums of the simplex, here 0+1+0 and 0+0+1. It has to agree with the
    // rows, because the trial point is derived from it.
    NumVector<double> psum = MakeVector({1, 1});
    AnnealingBest best(2);
    best.error = c.yb;
    testing::FunctionObjective objective = Scripted({c.ytry});
    Random random;
    double yhi = 3.0;
    // The factor -1 reflects vertex 3 through the midpoint (0.5,0) of the other two: twice the
    // midpoint minus (0,1) gives (1,-1).
    const double yflu =
        AnnealingTrial(simplex, y, psum, 2, best, objective, 3, &yhi, -1.0, 0.0, random.Get());
    EXPECT_EQ(yflu, c.ytry);
    EXPECT_EQ(best.recorded, c.bestTakes);
    // A trial that is not taken must leave the earlier best error untouched.
    EXPECT_EQ(best.error, c.bestTakes ? c.ytry : c.yb);
    if (c.bestTakes) {
      EXPECT_EQ(best.point[1], 1.0);
      EXPECT_EQ(best.point[2], -1.0);
    }
    ExpectSimplex(simplex, {{0, 0}, {1, 0}, c.simplexTakes ? std::vector<double>{1, -1}
                                                            : std::vector<double>{0, 1}});
    EXPECT_EQ(y[3], c.simplexTakes ? c.ytry : 3.0);
    EXPECT_EQ(yhi, c.simplexTakes ? c.ytry : 3.0);
    // Replacing a vertex must carry the sums along: with (1,-1) in place of (0,1) they go from
    // (1,1) to (2,-1). A stale psum would misplace the next trial.
    EXPECT_EQ(psum[1], c.simplexTakes ? 2.0 : 1.0);
    EXPECT_EQ(psum[2], c.simplexTakes ? -1.0 : 1.0);
  }
}

// At temperature 2 the trial is judged by an error with a random amount taken off, but the stored
// errors must stay the real ones, or a lucky fluctuation would pass for a good design.
TEST(AnnealingTrialTest, AWarmTrialKeepsItsTrueErrorAndReportsALowerOne) {
  NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
  NumVector<double> y = MakeVector({1, 2, 3});
  NumVector<double> psum = MakeVector({1, 1});
  AnnealingBest best(2);
  testing::FunctionObjective objective = Scripted({3.2});
  Random random;
  double yhi = 3.5;
  const double yflu =
      AnnealingTrial(simplex, y, psum, 2, best, objective, 3, &yhi, -1.0, 2.0, random.Get());
  EXPECT_LT(yflu, 3.2);
  // A yflu below 3.2 is also below 3.5, so the trial is accepted whenever the check above holds.
  // The condition avoids follow-on failures when it does not.
  if (yflu < 3.5) {
    EXPECT_EQ(y[3], 3.2);  // the true error, not the fluctuated one
    EXPECT_EQ(yhi, yflu);
  }
  // The best point records the unfluctuated 3.2, which also shows that a new AnnealingBest starts
  // with a higher error than that.
  EXPECT_EQ(best.error, 3.2);
}

// At temperature 0 an annealing stage moves like the downhill simplex; a
// budget of 0 allows one iteration, and the end puts the lowest vertex first.
TEST(AnnealingSimplexTest, ColdStagesCountLikeTheDownhillSimplex) {
  // Each script lists the errors in the order the moves ask for them, and the expected budget is
  // minus the number of evaluations. After the reflection to (1,-1), the expansion doubles the
  // distance from the midpoint (0.5,0) and gives (1.5,-2), while the contraction halves it and
  // gives (0.75,-0.5). In the shrink case 4.0 and 5.0 are both refused, so vertices 2 and 3 move
  // halfway to (0,0) and cost two more evaluations.
  struct Case {
    const char* move;
    std::vector<double> script;
    int budget;
    Rows simplex;
    std::vector<double> y;
  };
  const Case cases[] = {
      {"reflection", {1.5}, -1, {{0, 0}, {1, 0}, {1, -1}}, {1, 2, 1.5}},
      {"expansion", {0.5, 0.25}, -2, {{1.5, -2}, {1, 0}, {0, 0}}, {0.25, 2, 1}},
      {"contraction", {2.5, 2.0}, -2, {{0, 0}, {1, 0}, {0.75, -0.5}}, {1, 2, 2.0}},
      // The shrunk vertex 2 is the new lowest and ends in row 1.
      {"shrink", {4.0, 5.0, 0.7, 0.8}, -4, {{0.5, 0}, {0, 0}, {0, 0.5}}, {0.7, 1, 0.8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    NumMatrix<double> simplex = MakeSimplex({{0, 0}, {1, 0}, {0, 1}});
    NumVector<double> y = MakeVector({1, 2, 3});
    AnnealingBest best(2);
    testing::FunctionObjective objective = Scripted(c.script);
    Random random;
    StringConsole console;
    // One iteration always completes, so the budget ends below zero, and that is what stops the
    // stage.
    int budget = 0;
    AnnealingSimplex(simplex, y, 2, best, 1e-9, objective, &budget, 0.0, random.Get(), console);
    EXPECT_EQ(budget, c.budget);
    ExpectSimplex(simplex, c.simplex);
    for (size_t i = 0; i < c.y.size(); ++i) EXPECT_EQ(y[static_cast<long>(i + 1)], c.y[i]);
    EXPECT_EQ(console.Text(), "");  // an exhausted budget prints nothing
    // Shrunk vertices do not count as tried points.
    EXPECT_EQ(best.error, c.move == std::string("shrink") ? 4.0 : *std::min_element(c.script.begin(), c.script.end()));
  }
}

// Three equal errors have a relative spread of 0, below the tolerance, so the stage ends before
// any trial. The empty script turns an evaluation into a failure, and the budget stays at 10.
TEST(AnnealingSimplexTest, ConvergenceWithBudgetLeftIsReported) {
  NumMatrix<double> simplex = MakeSimplex({{1, 1}, {2, 2}, {3, 3}});
  NumVector<double> y = MakeVector({4, 4, 4});
  AnnealingBest best(2);
  testing::FunctionObjective objective = Scripted({});
  Random random;
  StringConsole console;
  int budget = 10;
  AnnealingSimplex(simplex, y, 2, best, 1e-3, objective, &budget, 0.0, random.Get(), console);
  EXPECT_EQ(budget, 10);
  EXPECT_EQ(console.Text(), "\niter = 10; rtol = 0");
  // Rows 1 and 3 change places, since among equal errors the later vertex counts as the lowest.
  ExpectSimplex(simplex, {{3, 3}, {2, 2}, {1, 1}});  // the last of equal lowest
}

// Forty stages multiply the temperature by 0.7 each time, from 0.5 down to about 4.5e-7 in the
// last one, so the search begins with random moves and ends as a plain descent. The simplex, its
// errors, the best point and the random sequence carry over between stages.
TEST(AnnealingSimplexTest, FindsTheMinimumOfABowlWhileCooling) {
  DesignVector x;
  x.n = 3;
  testing::FunctionObjective objective(Bowl);
  NumMatrix<double> simplex;
  NumVector<double> y;
  BuildAnnealingSimplex(x, objective, &simplex, &y);
  AnnealingBest best(3);
  Random random;
  StringConsole console;
  double temperature = 0.5;
  for (int stage = 0; stage < 40; ++stage, temperature *= 0.7) {
    // The stage counts this variable down in place, so each stage needs a new one.
    int budget = 100;
    AnnealingSimplex(simplex, y, 3, best, 1e-12, objective, &budget, temperature, random.Get(),
                     console);
  }
  EXPECT_NEAR(best.error, 1.0, 1e-6);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(best.point[j], 0.3, 1e-3);
  // Recomputes the error from the stored coordinates, which shows that each row still belongs to
  // its entry in y after all the swaps and replacements.
  for (int i = 1; i <= 4; ++i) {
    DesignVector v;
    v.n = 3;
    for (int j = 1; j <= 3; ++j) v[j] = simplex[i][j];
    EXPECT_DOUBLE_EQ(y[i], Bowl(v));  // y holds true errors
  }
}

// Vertex i is the design with variable i displaced by 0.1. While the result is rejected, the
// displacement shrinks by 0.01, down to 0.01 at the least, where the vertex stays even if still
// rejected.
TEST(BuildAnnealingSimplexTest, RejectedVerticesArePulledBackTowardTheDesign) {
  DesignVector x;
  x.n = 3;
  x[1] = 1.0;
  x[2] = 2.0;
  x[3] = 3.0;
  // Variable 1 accepts a displacement up to 0.045, variable 2 none at all,
  // variable 3 anything.
  testing::FunctionObjective objective([&x](const DesignVector& d) {
    // The limit 0.045 lies between two steps, so rounding cannot change which one passes: 0.05 is
    // refused and 0.04 accepted. The 6000 plays the part of a rejected design's error.
    if (d[1] - x[1] > 0.045 || d[2] - x[2] > 1e-9) return 6000.0;
    return 1.0 + d[3];
  });
  NumMatrix<double> simplex;
  NumVector<double> y;
  BuildAnnealingSimplex(x, objective, &simplex, &y);

  EXPECT_NEAR(simplex[1][1] - x[1], 0.04, 1e-12);   // 0.1, 0.09, ..., 0.04
  EXPECT_NEAR(simplex[2][2] - x[2], 0.01, 1e-12);   // never accepted: stops at 0.01
  EXPECT_NEAR(simplex[3][3] - x[3], 0.1, 1e-12);
  // Variable 3 alone sets an accepted error. Vertices 1 and 4 keep it at 3 and score 1 + 3 = 4,
  // while vertex 3 moves it to 3.1 and scores 4.1.
  EXPECT_EQ(y[1], 4.0);
  EXPECT_EQ(y[2], 6000.0);
  EXPECT_DOUBLE_EQ(y[3], 4.1);
  EXPECT_EQ(y[4], 4.0);
  // Vertex 4 (x itself) first, then vertex 1 with its 6 retries, vertex 2
  // with 9, vertex 3.
  ASSERT_EQ(objective.points.size(), 1u + 7u + 10u + 1u);
  EXPECT_EQ(objective.points[0][1], 1.0);
  EXPECT_NEAR(objective.points[1][1], 1.1, 1e-12);
  EXPECT_NEAR(objective.points[2][1], 1.09, 1e-12);
  // A vertex may differ from the design in its own variable only, and vertex 4 in none, because i
  // never equals j there.
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 3; ++j) {
      if (i != j) {
        EXPECT_EQ(simplex[i][j], x[j]);
      }
    }
  }
}

// The stage loop with a host whose flow count and answers the test sets.
struct StageRun {
  // Builds the start simplex first, so its evaluations are already in objective.points when the
  // host begins to count: at least 3 for two variables. The host callbacks capture this, so a
  // StageRun must stay where it was constructed.
  explicit StageRun(std::function<double(const DesignVector&)> f, int n = 2)
      : objective(std::move(f)), n(n) {
    DesignVector x;
    x.n = n;
    BuildAnnealingSimplex(x, objective, &simplex, &y);
    // flowsPerEvaluation is read at each call, so a test may set it after construction. A large
    // value reaches a milestone in few evaluations.
    host.flowCalculations = [this] { return flowsPerEvaluation * static_cast<int>(objective.points.size()); };
    host.askKey = [this](std::string_view question) {
      questions.emplace_back(question);
      // Once the scripted keys are used up each question is declined, which keeps a run from going
      // on forever.
      if (keys.empty()) return 'n';
      const char key = keys.front();
      keys.erase(keys.begin());
      return key;
    };
    host.stageStarted = [this](double t) { temperatures.push_back(t); };
  }
  // Works directly on the members, so a test can inspect the best point, the questions and the
  // temperatures afterwards.
  void Run(const AnnealingSchedule& schedule, double ftol) {
    AnnealStages(simplex, y, n, best, schedule, ftol, objective, random.Get(), console, host);
  }

  testing::FunctionObjective objective;
  int n;
  NumMatrix<double> simplex;
  NumVector<double> y;
  // Uses the member n, which must therefore be declared before best, as members are initialized in
  // declaration order.
  AnnealingBest best{n};
  Random random;
  StringConsole console;
  AnnealingHost host;
  int flowsPerEvaluation = 1;
  std::string keys;
  std::vector<std::string> questions;
  std::vector<double> temperatures;
};

TEST(AnnealStagesTest, TheTemperatureStartsAtKTimesTheLowestErrorAndCoolsByEpsilon) {
  struct Case {
    const char* what;
    double offset;  // the errors are offset + bowl; the lowest initial one is offset + 1.13
    double epsilon;
    double first;   // temperature of the first stage
    double ratio;   // from one stage to the next
  };
  // With two variables starting at 0, displacing one to 0.1 gives 1 + 0.04 + 0.09 = 1.13. Cooling
  // applies before the first stage, so epsilon 0.25 starts at 0.75 * 2 * 1.13 = 1.695. With the
  // offset 9000 the lowest error is cut to 5000, and k = 2 makes that 10000.
  const Case cases[] = {
      {"epsilon 0 keeps the temperature", 0.0, 0.0, 2.0 * 1.13, 1.0},
      {"epsilon 0.25 cools", 0.0, 0.25, 0.75 * 2.0 * 1.13, 0.75},
      {"the lowest error counts up to 5000", 9000.0, 0.0, 2.0 * 5000.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageRun run([&c](const DesignVector& d) { return c.offset + Bowl(d); });
    // At 100 flows per evaluation, 51 evaluations pass 5000, which takes several stages of budget
    // 10 and so yields more than one temperature.
    run.flowsPerEvaluation = 100;  // a milestone soon; it is declined
    run.Run(AnnealingSchedule{10, c.epsilon, 2.0}, 1e-12);
    ASSERT_GE(run.temperatures.size(), 2u);
    EXPECT_DOUBLE_EQ(run.temperatures[0], c.first);
    for (size_t s = 1; s < run.temperatures.size(); ++s) {
      EXPECT_DOUBLE_EQ(run.temperatures[s], run.temperatures[s - 1] * c.ratio);
    }
  }
}

TEST(AnnealStagesTest, ConvergedStagesAskWhetherToGoOn) {
  // Equal errors at temperature 0: every stage converges at once.
  struct Case {
    std::string keys;
    size_t questions;
  };
  // Only y or Y continues. The case "y" gets two questions because the second finds no key left
  // and is answered n, and x or q ends the loop just as n does.
  const Case cases[] = {{"n", 1}, {"x", 1}, {"y", 2}, {"Yyn", 3}, {"yYyq", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StageRun run([](const DesignVector&) { return 4.0; });
    run.keys = c.keys;
    // The factor k of 0 makes the temperature 0, so no fluctuation can separate the equal errors.
    run.Run(AnnealingSchedule{10, 0.0, 0.0}, 1e-3);
    EXPECT_EQ(run.questions.size(), c.questions);
    for (const std::string& q : run.questions) {
      EXPECT_EQ(q, "ftol reached.  Do you want to decrease ftol and continue? (y/n)");
    }
    std::string expected;
    // Each round prints the convergence line of its stage and then the question after a bell. The
    // count is 10 each time because every stage gets the full budget again and spends none of it.
    for (size_t k = 0; k < c.questions; ++k) {
      expected += "\niter = 10; rtol = 0";
      expected += "\n\aftol reached.  Do you want to decrease ftol and continue? (y/n)\n";
    }
    EXPECT_EQ(run.console.Text(), expected);
  }
}

TEST(AnnealStagesTest, MilestonesAskEveryFiveThousandFlowCalculations) {
  StageRun run(Bowl);
  run.flowsPerEvaluation = 1000;
  // The first milestone is accepted and the second declined, so exactly two questions are
  // expected.
  run.keys = "yn";
  run.Run(AnnealingSchedule{2, 0.0, 0.5}, 1e-12);  // budgets run out; no convergence
  ASSERT_EQ(run.questions.size(), 2u);
  int flows[2] = {0, 0};
  double errors[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    // sscanf returns the number of values converted and does not report a mismatch after the last
    // one, so the closing words are checked separately on the console text.
    ASSERT_EQ(std::sscanf(run.questions[static_cast<size_t>(k)].c_str(),
                          "After %d flow calculations, the lowest error is %lf.\n"
                          "Do you want to continue? (y/n)",
                          &flows[k], &errors[k]),
              2);
  }
  EXPECT_GT(flows[0], 5000);
  EXPECT_GT(flows[1], 10000);
  // Position 0 means that nothing was printed before the first question, as no earlier stage
  // reported convergence.
  EXPECT_EQ(run.console.Text().find("\n\aAfter "), 0u);
  EXPECT_NE(run.console.Text().find(".\nDo you want to continue? (y/n)\n"), std::string::npos);
  EXPECT_NEAR(run.best.error, errors[1], 1e-5 * errors[1]);  // printed with %g
}

// With m = 0 a converged stage has no budget left over; it still counts
// as converged instead of starting stage after stage without a trial.
TEST(AnnealStagesTest, AZeroBudgetStageThatConvergedAsksWhetherToGoOn) {
  StageRun run([](const DesignVector&) { return 4.0; });
  // No keys are scripted, so the single question is declined and the loop ends there.
  run.Run(AnnealingSchedule{0, 0.0, 0.0}, 1e-3);
  ASSERT_EQ(run.questions.size(), 1u);
  EXPECT_EQ(run.questions[0], "ftol reached.  Do you want to decrease ftol and continue? (y/n)");
}

// Designs rejected before their flow calculation never reach the flow
// milestones; they have milestones of their own.
TEST(AnnealStagesTest, RejectedDesignsAskEveryFiveThousand) {
  // Every design scores as a rejected one; none is ever flow-calculated.
  StageRun run([](const DesignVector&) { return 7000.0; });
  // A flow count fixed at 0 leaves the rejected designs as the only count that can reach a
  // milestone.
  run.host.flowCalculations = [] { return 0; };
  run.host.rejectedDesigns = [&run] { return static_cast<int>(run.objective.points.size()); };
  run.Run(AnnealingSchedule{2, 0.0, 0.5}, 1e-12);
  ASSERT_EQ(run.questions.size(), 1u);
  int rejected = 0;
  double error = 0.0;
  ASSERT_EQ(std::sscanf(run.questions[0].c_str(),
                        "After %d rejected designs, the lowest error is %lf.\n"
                        "Do you want to continue? (y/n)",
                        &rejected, &error),
            2);
  EXPECT_GT(rejected, 5000);
  // The budget of 2 keeps stages short, so the count can pass 5000 by only a few evaluations
  // before the question comes.
  EXPECT_LT(rejected, 5010);
  EXPECT_NE(run.console.Text().find("\n\aAfter "), std::string::npos);
}

TEST(AnnealStagesTest, ABestErrorBelowTheThresholdEndsWithoutAsking) {
  // Taking 1 off the bowl moves its minimum to 0. The lowest start error is 0.13, still above
  // 0.05, so the run has to improve before it can end.
  StageRun run([](const DesignVector& d) { return Bowl(d) - 1.0; });
  run.Run(AnnealingSchedule{2, 0.1, 0.5}, 1e-12);
  EXPECT_LT(run.best.error, 0.05);
  EXPECT_TRUE(run.questions.empty());
}

// The recorded flag decides, not a comparison of errors. Without it the result is vertex 2, the
// lowest at 2.0; with it the recorded point is returned although its error of 9 is above every
// vertex.
TEST(AnnealingResultTest, FallsBackToTheLowestVertexWhenNothingWasTried) {
  NumMatrix<double> simplex = MakeSimplex({{1, 1}, {2, 2}, {3, 3}});
  NumVector<double> y = MakeVector({4, 2, 3});
  AnnealingBest best(2);
  double error = 0.0;
  DesignVector result = AnnealingResult(simplex, y, 2, best, &error);
  EXPECT_EQ(error, 2.0);
  EXPECT_EQ(result[1], 2.0);
  best.point[1] = 7.0;
  best.point[2] = 8.0;
  best.error = 9.0;
  best.recorded = true;
  result = AnnealingResult(simplex, y, 2, best, &error);
  EXPECT_EQ(error, 9.0);
  EXPECT_EQ(result[1], 7.0);
  EXPECT_EQ(result[2], 8.0);
}

// The bundled annealing example, run through the run driver.
class AnnealingExampleTest : public ::testing::Test {
 protected:
  // googletest creates a new fixture for each test, so every test gets its own copy of the example
  // and may delete or overwrite files in it.
  void SetUp() override {
    dir.CopyExample("pd-bezier-annealing");
  }
  // The caller owns the run state and the generators, so a test can choose whether two runs share
  // them. The other parts of the context belong to the fixture.
  RunOutcome Run(RunState& state, SessionGenerators& generators, std::string* fatal = nullptr) {
    const RunContext context{dir.Folder(), state, monitor, services, settings, generators,
                             console,      nullptr, 2};
    return RunOptimization(context, fatal);
  }

  TempCase dir;
  RunMonitor monitor;
  ScriptedServices services;  // every key 'n'
  SessionSettings settings;
  NullConsole console;
};

TEST_F(AnnealingExampleTest, RunsToItsReportAndWritesTheRunFiles) {
  RunState state;
  SessionGenerators generators;
  ASSERT_EQ(Run(state, generators), RunOutcome::kCompleted);
  const std::string log = dir.Read("stdout.out");
  // An rfind limited to position 0 tests whether the log starts with this text.
  EXPECT_EQ(log.rfind("\nOptimizing using Simulated Annealing.\n\n", 0), 0u);
  // The example runs until the first milestone, which is declined.
  const std::vector<std::string> prompts = services.KeyPrompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].rfind("After ", 0), 0u);
  const size_t report = log.find("\n\nL2 error norm: ");
  ASSERT_NE(report, std::string::npos);
  double error = 0.0;
  int calls = 0;
  int flows = 0;
  int failures = 0;
  // The numbers are read from the report on, because the log before it holds other output. All
  // four must convert before they are compared.
  ASSERT_EQ(std::sscanf(log.c_str() + report,
                        "\n\nL2 error norm: %lf\nTotal number of function calls: %d\n"
                        "Number of flow calculations:    %d\nNumber of constraint failures:  %d\n",
                        &error, &calls, &flows, &failures),
            4);
  // Every function call ends either in a flow calculation or in a constraint failure, so the two
  // counts add up to the total.
  EXPECT_EQ(calls, flows + failures);
  EXPECT_GT(flows, 5000);
  EXPECT_NE(log.find("Number of constraint failures:  " + std::to_string(failures) +
                     "\nSA Variables: m=200 epsilon=0.1 k=1\n"),
            std::string::npos);
  for (const char* file : {"ConvHistory.prn", "PresDist.prn", "Vbles.prn", "NumAnim.prn"}) {
    EXPECT_TRUE(dir.Exists(file)) << file;
  }
}

// Every run starts the annealing sequence afresh: a second run in the same
// session repeats the first, as a run in a fresh process does.
TEST_F(AnnealingExampleTest, TheRandomSequenceStartsAfreshInEveryRun) {
  dir.Write("SAdata.r", "50 0.5 0.01\n");  // converges early; the prompt is declined
  // Shared by both runs of the loop, while each run gets its own RunState. Anything the generators
  // carried over would show up in the second history.
  SessionGenerators session;
  std::string histories[3];
  for (int run = 0; run < 2; ++run) {
    RunState state;
    ASSERT_EQ(Run(state, session), RunOutcome::kCompleted);
    // The next run writes the same file, so the text is kept before that happens.
    histories[run] = dir.Read("ConvHistory.prn");
  }
  // Unused generators play the part of a new process.
  SessionGenerators fresh;
  RunState state;
  ASSERT_EQ(Run(state, fresh), RunOutcome::kCompleted);
  histories[2] = dir.Read("ConvHistory.prn");
  EXPECT_EQ(histories[0], histories[1]);
  EXPECT_EQ(histories[0], histories[2]);
}

// The run finds its schedule in two steps, with SimAnnIn.r naming SAdata.r. Losing either file
// must give kFatal and the same message on stderr, in the log and in the returned text.
TEST_F(AnnealingExampleTest, AMissingOrUnusableDataFileEndsTheRunNotTheProgram) {
  struct Case {
    const char* what;
    const char* pointer;  // content of "SimAnnIn.r", nullptr: no such file
    const char* data;     // content of "SAdata.r", nullptr: no such file
    const char* text;
  };
  const Case cases[] = {
      {"no pointer file", nullptr, "200 0.1 1\n", "Cannot open input file"},
      {"no data file", "SAdata.r\n0", nullptr, "Cannot open input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without these files, so it holds just what it writes, and a history file
    // found at the end can only come from its own run.
    dir.Remove("SimAnnIn.r");
    dir.Remove("SAdata.r");
    dir.Remove("ConvHistory.prn");
    if (c.pointer != nullptr) dir.Write("SimAnnIn.r", c.pointer);
    if (c.data != nullptr) dir.Write("SAdata.r", c.data);
    RunState state;
    SessionGenerators generators;
    std::string fatal;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(state, generators, &fatal), RunOutcome::kFatal);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n" + std::string(c.text) + "\n");
    EXPECT_EQ(fatal, c.text);
    const std::string log = dir.Read("stdout.out");
    // The line below subtracts this length from the log size, so the log must hold at least the
    // text and its two newlines.
    EXPECT_GE(log.size(), std::string(c.text).size() + 2);
    EXPECT_EQ(log.substr(log.size() - std::string(c.text).size() - 2), "\n" + std::string(c.text) + "\n");
    EXPECT_FALSE(dir.Exists("ConvHistory.prn"));
  }
}

// A schedule that opens but cannot run is refused when the run starts,
// before the first evaluation, with the file named: the run stops as it does
// at the other option files.
TEST_F(AnnealingExampleTest, AnUnusableScheduleStopsTheRunBeforeItStarts) {
  struct Case {
    const char* what;
    const char* data;
    const char* text;
  };
  // Each row fails a different check: the count of numbers, the sign of m, the integer range, and
  // finiteness, since nan reads as a number but is not finite. A file with nothing but a
  // byte-order mark counts as holding no numbers.
  const Case cases[] = {
      {"too few numbers", "200 0.1\n",
       "Error reading SAdata.r: it holds fewer than its three numbers m, epsilon and k"},
      {"negative budget", "-5 0.1 1\n",
       "The annealing data file SAdata.r gives a negative evaluation budget m; m must be 0 or "
       "more"},
      {"m beyond int", "99999999999 0.1 1\n",
       "Error reading SAdata.r, line 1: m '99999999999' is out of range (an integer from "
       "-2147483648 to 2147483647)"},
      {"NaN epsilon", "200 nan 1\n",
       "Error reading SAdata.r, line 1: epsilon 'nan' is not a finite number"},
      {"byte-order mark only", "\xEF\xBB\xBF",
       "Error reading SAdata.r: it holds fewer than its three numbers m, epsilon and k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("SAdata.r", c.data);
    dir.Remove("ConvHistory.prn");
    dir.Remove("stdout.out");  // else the refused run leaves the previous case's log
    RunState state;
    SessionGenerators generators;
    EXPECT_EQ(Run(state, generators), RunOutcome::kStopped);
    ASSERT_FALSE(services.Messages().empty());
    // The message shown to the user carries an extra request to redefine the options, while the
    // log holds the bare text.
    EXPECT_EQ(services.Messages().back(),
              std::string(c.text) + ".\nRedefine Optimization options.");
    EXPECT_NE(dir.Read("stdout.out").find(std::string("\n") + c.text + "\n"), std::string::npos);
    // Together with the absent history file, this shows that the refusal came before any flow was
    // calculated.
    EXPECT_EQ(state.flowCalculations, 0);
    EXPECT_FALSE(dir.Exists("ConvHistory.prn"));
  }
}

TEST_F(AnnealingExampleTest, TheHeadlessProgramExitsWithOneOnAFatalError) {
  dir.Remove("SimAnnIn.r");
  TempCase scratch;
  // Input from /dev/null keeps the program from waiting on a terminal, and stderr goes to a second
  // temporary folder so that the case folder gains no extra file.
  const std::string command = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli run --answer no " +
                              dir.Dir().string() + " </dev/null >/dev/null 2>" +
                              scratch.Path("err").string();
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, and WEXITSTATUS has a meaning only if the process exited
  // normally.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(scratch.Read("err").find("\nCannot open input file\n"), std::string::npos);
}

// Flushes pending output and reads the stream from its start. The variable c stays an int so that
// EOF remains distinct from a byte of value 255.
std::string ReadAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  return text;
}

TEST(HeadlessKeyPromptTest, AnswersFromTheSettingOrTheInput) {
  struct Case {
    const char* what;
    AnswerMode mode;
    const char* input;  // nullptr: no input stream
    char key;
    const char* shown;
  };
  // A fixed answer ignores the input, so kNo gives n although y is waiting, and it is echoed after
  // the prompt. In kAsk mode leading blanks and line ends are skipped and the letter keeps its
  // case, while an exhausted or absent input counts as n.
  const Case cases[] = {
      {"yes", AnswerMode::kYes, nullptr, 'y', "Go on? (y/n)\n[key] y\n"},
      {"no", AnswerMode::kNo, "y", 'n', "Go on? (y/n)\n[key] n\n"},
      {"first key of the input", AnswerMode::kAsk, " \n Yes\n", 'Y', "Go on? (y/n)\n[key] \n"},
      {"other key", AnswerMode::kAsk, "q", 'q', "Go on? (y/n)\n[key] \n"},
      {"input at its end", AnswerMode::kAsk, "", 'n', "Go on? (y/n)\n[key] \n"},
      {"no input", AnswerMode::kAsk, nullptr, 'n', "Go on? (y/n)\n[key] \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* err = std::tmpfile();
    std::FILE* in = nullptr;
    if (c.input != nullptr) {
      in = std::tmpfile();
      std::fputs(c.input, in);
      std::rewind(in);
    }
    {
      // The inner scope destroys the services before the streams they use are read back and
      // closed.
      HeadlessServices services(c.mode, err, in);
      EXPECT_EQ(services.AskKey("Go on? (y/n)"), c.key);
    }
    EXPECT_EQ(ReadAll(err), c.shown);
    std::fclose(err);
    if (in != nullptr) std::fclose(in);
  }
}

TEST(HeadlessKeyPromptTest, ReadsOneKeyFromATerminalWithoutEchoOrLineEnd) {
  // The master end plays the keyboard and the slave end the terminal. O_NOCTTY keeps either from
  // becoming the controlling terminal of the test, and the slave can be opened only after grantpt
  // and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // The stream takes over the descriptor, so closing in at the end also closes slave.
  std::FILE* in = ::fdopen(slave, "r");
  ASSERT_NE(in, nullptr);
  std::FILE* err = std::tmpfile();
  {
    HeadlessServices services(AnswerMode::kAsk, err, in);
    // The key arrives once the prompt waits for it, with no line end.
    std::thread typist([master, slave] {
      termios now{};
      // Waits until the prompt has switched echo off. A key written earlier would be echoed by the
      // terminal and spoil the check at the end.
      while (::tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(::write(master, "k", 1), 1);
    });
    // Blocks this thread until the typist thread has written the key, which is why the key has to
    // come from another thread.
    EXPECT_EQ(services.AskKey("Continue? (y/n)"), 'k');
    typist.join();
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);  // the terminal is back to line mode
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  // Nothing was echoed back to the terminal.
  const int flags = ::fcntl(master, F_GETFL);
  ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  // Echoed characters would be readable at the master end. In non-blocking mode the read fails at
  // once when there are none, instead of waiting forever.
  char echoed[8];
  EXPECT_LE(::read(master, echoed, sizeof echoed), 0);
  EXPECT_EQ(ReadAll(err), "Continue? (y/n)\n[key] \n");
  std::fclose(err);
  std::fclose(in);
  ::close(master);
}

}  // namespace
}  // namespace korvane
