/*
 * Checks the hybrid simplex step twice over: on its own, with an eight-member population in two
 * variables, and inside a full engine run. For the direct tests, RunStep applies the step in place
 * to a fresh Population, and Expected redoes the same work from an identical population with an
 * identically seeded generator. The two can be compared exactly only if both consume random
 * numbers in the same order and round alike. The engine tests wrap the usual variant steps in a
 * recorder to see when the step runs and what it evaluates, and check which settings are refused.
 */
#include "optim/hybrid_step.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optim/de_extensions.h"
#include "optim/de_report.h"
#include "optim/downhill_simplex.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// Squared distance from (0.3, 0.3, ...); keeps every design it was given.
class SphereObjective final : public Objective {
 public:
  // Design vectors count their variables from 1, while Of() counts from 0, hence the shift by one.
  double Evaluate(const DesignVector& d) override {
    evaluated.push_back(d);
    return Of(d.data1() + 1, d.n);
  }
  double LastPenalty() const override { return 0.0; }
  static double Of(const double* x, int n) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += (x[j] - 0.3) * (x[j] - 0.3);
    return sum;
  }
  // Kept in call order: tests read the first entries as the first points the search tried, and the
  // engine test uses the size as a count of calls.
  std::vector<DesignVector> evaluated;
};

// The table of values in Population and the member numbers, costs and points named in the tests
// all depend on these sizes.
constexpr int kD = 2;
constexpr int kNP = 8;
constexpr int kSeed = 21;

// A population (members of two variables), its costs, best and cmin as the
// engine hands them to the hybrid step.
struct Population {
  // The costs come out as 0.40, 0.26, 0.1525, 0.125, 0.0625, 0.7825, 0.05 and 0.17 for members 0
  // to 7. From best to worst the members are therefore 6, 4, 3, 2, 7, 1, 0, 5, and cmin starts at
  // 0.05.
  Population() {
    const double values[kNP][kD] = {{0.9, 0.1},  {0.2, 0.8}, {0.6, 0.55}, {0.05, 0.05},
                                    {0.45, 0.1}, {0.95, 0.9}, {0.1, 0.4},  {0.7, 0.2}};
    for (int m = 0; m < kNP; ++m) {
      for (int j = 0; j < kD; ++j) table.Row(m)[j] = values[m][j];
      cost.push_back(SphereObjective::Of(table.Row(m), kD));
    }
    const int bestMember =
        static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    // A copy, not a reference to the member's row, so best can move on while the table stays as it
    // was.
    best.assign(table.Row(bestMember), table.Row(bestMember) + kD);
    cmin = cost[static_cast<size_t>(bestMember)];
  }
  std::vector<double> Row(int m) const { return {table.Row(m), table.Row(m) + kD}; }

  PopulationTable table;
  std::vector<double> cost;
  std::vector<double> best;
  double cmin = 0.0;
};

struct StepResult {
  // Neither of the values the tests expect from the step (1 for done, 0 for refused), so a step
  // that was not run is noticed.
  int status = -1;
  // Both input and output: a test may change it before RunStep, which then overwrites it, so any
  // copy for comparison has to be taken first.
  Population after;
  SphereObjective objective;
  StringConsole console;
};

// Splits the code into its two digits, for example 14 into simplex choice 1 and replacement 4. The
// generator starts afresh from kSeed on each call, which lets Expected replay the same draws.
void RunStep(int code, int iterations, StepResult* r) {
  UniformCombinedState shared;
  DeRandom random(-kSeed, shared);
  r->status = HybridSimplexStep(code / 10, code % 10, r->after.table, r->after.cost.data(),
                                r->after.best.data(), &r->after.cmin, kHybridSimplexTolerance,
                                r->objective, kD, kNP, iterations, random, r->console);
}

// What the step must do, worked out independently: the simplex is built
// from the members the choice names, searched with DownhillSimplex, and the
// vertices are handed back by the replacement rule (the worst members
// taken in falling order of their costs).
Population Expected(int code, int iterations) {
  const int simplexChoice = code / 10;
  const int replacement = code % 10;
  Population p;
  UniformCombinedState shared;
  DeRandom replay(-kSeed, shared);
  // Adds one member not yet in the list, redrawing on a duplicate. The factor is NP - 1, so for
  // numbers below 1 the draws are 0 to 6 and the last member is not drawn. The loop ends only
  // while an unlisted member remains within that range.
  const auto draw = [&](std::vector<int>& list) {
    for (;;) {
      const int m = static_cast<int>(replay.Next() * (kNP - 1));
      if (std::find(list.begin(), list.end(), m) == list.end()) return list.push_back(m);
    }
  };
  std::vector<int> byCost(kNP);
  std::iota(byCost.begin(), byCost.end(), 0);
  // Sorted once, before any member is replaced, so later replacements do not shift who counts as
  // best or worst. Members of equal cost stay in index order.
  std::stable_sort(byCost.begin(), byCost.end(),
                   [&](int a, int b) { return p.cost[static_cast<size_t>(a)] < p.cost[static_cast<size_t>(b)]; });

  // Vertices, variables and vertex costs all count from 1, whereas members and their variables
  // count from 0. The vertex in row s + 1 comes from sources[s].
  NumMatrix<double> simplex = double_matrix(1, kD + 1, 1, kD);
  NumVector<double> y = dvector(1, kD + 1);
  std::vector<int> sources;
  if (simplexChoice == 1) {
    sources.resize(kD + 1);
    StringConsole quiet;
    FindBest(sources.data(), p.cost.data(), kD + 1, kNP, quiet);
  } else if (simplexChoice == 2) {
    // The best member goes in first, so the draws that follow cannot pick it again.
    sources.push_back(byCost[0]);
    while (sources.size() < kD + 1) draw(sources);
  } else if (simplexChoice == 3) {
    while (sources.size() < kD + 1) draw(sources);
  } else {
    // Every vertex starts as a copy of best; vertex s + 1 then moves along variable s alone, by
    // that variable's sample standard deviation. For the first variable the mean is 0.49375 and
    // the deviation about 0.352, so vertex 2 becomes roughly (0.452, 0.4).
    for (int s = 0; s <= kD; ++s) {
      for (int j = 1; j <= kD; ++j) simplex[s + 1][j] = p.best[static_cast<size_t>(j - 1)];
    }
    for (int s = 1; s <= kD; ++s) {
      double mean = 0.0;
      for (int m = 0; m < kNP; ++m) mean += p.table.Row(m)[s - 1] / kNP;
      double squares = 0.0;
      for (int m = 0; m < kNP; ++m) squares += std::pow(p.table.Row(m)[s - 1] - mean, 2);
      simplex[s + 1][s] += std::sqrt(squares / (kNP - 1));
    }
    // The first vertex is best itself, so its cost is already known; only the moved ones need
    // computing.
    y[1] = p.cmin;
    for (int s = 2; s <= kD + 1; ++s) y[s] = SphereObjective::Of(&simplex[s][1], kD);
  }
  // Vertices taken from members reuse the stored costs. With simplex choice 4 there are no sources
  // and the loop does nothing.
  for (size_t s = 0; s < sources.size(); ++s) {
    for (int j = 1; j <= kD; ++j) simplex[s + 1][j] = p.table.Row(sources[s])[j - 1];
    y[static_cast<int>(s) + 1] = p.cost[static_cast<size_t>(sources[s])];
  }
  SphereObjective search;
  int counter = iterations;
  // Works in place: from here on simplex and y hold the searched vertices, while p still holds the
  // old members and costs.
  DownhillSimplex(simplex, y, kD, kHybridSimplexTolerance, search, &counter);

  // Copies row and cost together, so a member's cost keeps matching its variables.
  const auto give = [&](int m, int row) {
    for (int j = 1; j <= kD; ++j) p.table.Row(m)[j - 1] = simplex[row][j];
    p.cost[static_cast<size_t>(m)] = y[row];
  };
  // Lists the vertices that now beat the member they came from, and must be filled before give()
  // changes any cost. It stays empty for simplex choices 2 and 4, so replacements 2 and 3 hand
  // nothing back there, as with code 22.
  std::vector<int> improved;
  if (simplexChoice == 1 || simplexChoice == 3) {
    for (size_t s = 0; s < sources.size(); ++s) {
      if (y[static_cast<int>(s) + 1] < p.cost[static_cast<size_t>(sources[s])]) {
        improved.push_back(static_cast<int>(s) + 1);
      }
    }
  }
  if (replacement == 1) {
    // Each source takes back its own vertex, whether or not it improved.
    for (size_t s = 0; s < sources.size(); ++s) give(sources[s], static_cast<int>(s) + 1);
  } else if (replacement == 2) {
    // The first improved vertex goes to the worst member, the next to the second worst: members 5,
    // 0, then 1 in the unchanged population.
    for (size_t r = 0; r < improved.size(); ++r) give(byCost[kNP - 1 - r], improved[r]);
  } else if (replacement == 3) {
    // A new list, so no member receives two vertices, though a source may well be drawn. These
    // draws continue the sequence after those that built the simplex, so the order of the two
    // stages matters.
    std::vector<int> receivers;
    for (int row : improved) {
      draw(receivers);
      give(receivers.back(), row);
    }
  } else if (replacement == 4) {
    give(byCost[0], LowestVertex(y, kD + 1));
  } else if (replacement == 5) {
    // Needs at least one source, which simplex choice 4 does not provide; code 45 is therefore
    // left out by the caller.
    give(sources[0], 1);
  }
  // Done for every replacement choice, including 6, which changes no member. Only a strictly lower
  // cost counts, so a tie keeps the old best.
  for (int s = 1; s <= kD + 1; ++s) {
    if (y[s] < p.cmin) {
      p.cmin = y[s];
      p.best = {&simplex[s][1], &simplex[s][1] + kD};
    }
  }
  return p;
}

// Covers 22 codes with three iteration limits each, 66 runs in all. Values are compared for exact
// equality because both sides search with the same routine from the same numbers.
TEST(HybridSimplexStep, EveryCodeBuildsSearchesAndReturnsAsItsChoicesSay) {
  for (int simplexChoice = 1; simplexChoice <= 4; ++simplexChoice) {
    for (int replacement = 1; replacement <= 6; ++replacement) {
      const int code = simplexChoice * 10 + replacement;
      if (code == 41 || code == 45) continue;  // refused when the settings are read
      for (int iterations : {0, 3, 30}) {
        SCOPED_TRACE(::testing::Message() << "code " << code << ", iterations " << iterations);
        StepResult r;
        RunStep(code, iterations, &r);
        ASSERT_EQ(r.status, 1);
        const Population expected = Expected(code, iterations);
        for (int m = 0; m < kNP; ++m) {
          EXPECT_EQ(r.after.Row(m), expected.Row(m)) << "member " << m;
          EXPECT_EQ(r.after.cost[static_cast<size_t>(m)], expected.cost[static_cast<size_t>(m)]);
        }
        EXPECT_EQ(r.after.cmin, expected.cmin);
        EXPECT_EQ(r.after.best, expected.best);
      }
    }
  }
}

TEST(HybridSimplexStep, ImprovedVerticesGoToTheWorstMembersWorstFirst) {
  // Code 12 after a converged search: more than one vertex beats its source,
  // so the falling order of the worst members is exercised.
  StepResult r;
  RunStep(12, 30, &r);
  const Population before;
  std::vector<int> changed;
  for (int m = 0; m < kNP; ++m) {
    if (r.after.Row(m) != before.Row(m)) changed.push_back(m);
  }
  // The worst members are 5, 0 and 1 (in falling order of their costs).
  ASSERT_GE(changed.size(), 2u);
  for (int m : changed) EXPECT_TRUE(m == 5 || m == 0 || m == 1) << m;
  EXPECT_NE(std::find(changed.begin(), changed.end(), 5), changed.end());
  // With just two improved vertices, the second must have gone to member 0, the second worst;
  // member 1 comes only third.
  if (changed.size() == 2) {
    EXPECT_NE(std::find(changed.begin(), changed.end(), 0), changed.end());
  }
}

TEST(HybridSimplexStep, WorstMembersOfEqualCostEachTakeOneVertex) {
  // Members 0 and 5 share the highest cost. Each of the worst three (0, 5,
  // then 1) takes at most one improved vertex; none is handed a second one
  // while a worse member keeps its old vertex.
  StepResult r;
  // Gives member 0 the same two squared terms as member 5, in swapped order: 0.36 + 0.4225 against
  // 0.4225 + 0.36. The sums are thus exactly equal, as the assertion below requires.
  r.after.table.Row(0)[0] = 0.9, r.after.table.Row(0)[1] = 0.95;
  r.after.cost[0] = SphereObjective::Of(r.after.table.Row(0), kD);
  ASSERT_EQ(r.after.cost[0], r.after.cost[5]);
  // Taken after the change to member 0 and before the step overwrites r.after; a default
  // Population would wrongly show member 0 as changed.
  const Population before = r.after;
  RunStep(12, 30, &r);

  std::vector<int> changed;
  for (int m = 0; m < kNP; ++m) {
    if (r.after.Row(m) != before.Row(m)) changed.push_back(m);
  }
  ASSERT_GE(changed.size(), 2u);
  // Ascending because changed is gathered by member number; it does not say which of the two tied
  // members was served first.
  const std::vector<int> expected =
      changed.size() == 2 ? std::vector<int>{0, 5} : std::vector<int>{0, 1, 5};
  EXPECT_EQ(changed, expected);
  for (int m : changed) {
    // Better than every source (the best three cost at most 0.125).
    EXPECT_LT(r.after.cost[static_cast<size_t>(m)], 0.125) << m;
  }
}

TEST(HybridSimplexStep, Code14SearchesTheBestMembersAndReplacesTheBestMember) {
  const Population before;
  // One iteration: the first point tried reflects the highest of the three
  // best members (3: 0.05,0.05; 4: 0.45,0.1; 6: 0.1,0.4) through the
  // centroid of the other two.
  StepResult one;
  RunStep(14, 1, &one);
  ASSERT_FALSE(one.objective.evaluated.empty());
  const DesignVector& reflected = one.objective.evaluated[0];
  // The centroid of members 4 and 6 is (0.275, 0.25); twice that minus member 3 gives (0.5, 0.45).
  EXPECT_DOUBLE_EQ(reflected[1], 0.45 + 0.1 - 0.05);
  EXPECT_DOUBLE_EQ(reflected[2], 0.1 + 0.4 - 0.05);

  StepResult r;
  RunStep(14, 30, &r);
  // Member 6 (0.1, 0.4) holds the lowest cost; it alone takes the best
  // vertex, which is better than it was.
  for (int m = 0; m < kNP; ++m) {
    if (m == 6) continue;
    EXPECT_EQ(r.after.Row(m), before.Row(m)) << m;
    EXPECT_EQ(r.after.cost[static_cast<size_t>(m)], before.cost[static_cast<size_t>(m)]);
  }
  EXPECT_LT(r.after.cost[6], before.cost[6]);
  EXPECT_DOUBLE_EQ(r.after.cost[6], SphereObjective::Of(r.after.table.Row(6), kD));
  // Exact equality holds because member and cmin take their cost from the same vertex.
  EXPECT_EQ(r.after.cmin, r.after.cost[6]);
  EXPECT_EQ(r.after.best, r.after.Row(6));
}

TEST(HybridSimplexStep, Code22ReplacesNothingButBestAndCminImprove) {
  const Population before;
  StepResult r;
  RunStep(22, 30, &r);
  for (int m = 0; m < kNP; ++m) {
    EXPECT_EQ(r.after.Row(m), before.Row(m)) << m;
    EXPECT_EQ(r.after.cost[static_cast<size_t>(m)], before.cost[static_cast<size_t>(m)]);
  }
  EXPECT_LT(r.after.cmin, before.cmin);
  EXPECT_DOUBLE_EQ(r.after.cmin, SphereObjective::Of(r.after.best.data(), kD));
  // cmin now lies below every member's cost.
  EXPECT_LT(r.after.cmin, *std::min_element(r.after.cost.begin(), r.after.cost.end()));
}

TEST(HybridSimplexStep, Code46MutatesOnTheBestAndChangesOnlyBestAndCmin) {
  Population before;
  StepResult r;
  // Values of exactly 100 and -100 stay out of the spread's sums, while the
  // divisors stay NP and NP - 1.
  for (Population* p : {&before, &r.after}) {
    // Members 7 and 2 are not the best one, so best and cmin remain valid for the altered table.
    p->table.Row(7)[0] = 100.0;
    p->table.Row(2)[1] = -100.0;
  }
  RunStep(46, 10, &r);

  // The first vertex reuses cmin, so the first kD evaluations are the moved vertices, in order of
  // the variable moved.
  ASSERT_GE(r.objective.evaluated.size(), static_cast<size_t>(kD));
  for (int s = 1; s <= kD; ++s) {
    double sum = 0.0;
    for (int m = 0; m < kNP; ++m) {
      const double v = before.table.Row(m)[s - 1];
      if (std::fabs(v) < 100.0) sum += v;
    }
    // For the first variable, leaving out the 100 gives 3.25 / 8 = 0.40625; dividing by the seven
    // values actually summed would give another mean.
    const double mean = sum / kNP;
    double squares = 0.0;
    for (int m = 0; m < kNP; ++m) {
      const double v = before.table.Row(m)[s - 1];
      if (std::fabs(v) < 100.0) squares += (v - mean) * (v - mean);
    }
    const DesignVector& vertex = r.objective.evaluated[static_cast<size_t>(s - 1)];
    for (int j = 1; j <= kD; ++j) {
      const double moved = j == s ? std::sqrt(squares / (kNP - 1)) : 0.0;
      EXPECT_DOUBLE_EQ(vertex[j], before.best[static_cast<size_t>(j - 1)] + moved) << s << j;
    }
  }
  for (int m = 0; m < kNP; ++m) {
    EXPECT_EQ(r.after.Row(m), before.Row(m)) << m;
    EXPECT_EQ(r.after.cost[static_cast<size_t>(m)], before.cost[static_cast<size_t>(m)]);
  }
  EXPECT_LT(r.after.cmin, before.cmin);
  EXPECT_DOUBLE_EQ(r.after.cmin, SphereObjective::Of(r.after.best.data(), kD));
}

TEST(HybridSimplexStep, TooSmallAPopulationChangesNothing) {
  // With NP = 3 a draw yields only member 0 or 1, so a list of three distinct draws could never
  // fill. The step has to refuse before it draws or evaluates anything.
  struct Case {
    int code;
    int NP;
  };
  // Random draws need NP >= D + 2, the D + 1 best or worst NP >= D + 1.
  for (const Case c : {Case{21, 3}, Case{33, 3}, Case{13, 3}, Case{14, 2}, Case{42, 2}}) {
    SCOPED_TRACE(c.code);
    Population p;
    const Population before;
    UniformCombinedState shared;
    DeRandom random(-kSeed, shared);
    SphereObjective objective;
    StringConsole console;
    EXPECT_EQ(HybridSimplexStep(c.code / 10, c.code % 10, p.table, p.cost.data(), p.best.data(),
                                &p.cmin, kHybridSimplexTolerance, objective, kD, c.NP, 10, random,
                                console),
              0);
    EXPECT_TRUE(objective.evaluated.empty());
    EXPECT_EQ(p.cmin, before.cmin);
    EXPECT_FALSE(console.Text().empty());
  }
}

// ---------------------------------------------------------------------------
// In the engine
// ---------------------------------------------------------------------------

DeSettings HybridSettings(int code, int frequency) {
  DeSettings s;
  s.strategy = 7;
  // Three times the frequency of 5 used in the engine run, so the step falls due in the last
  // generation too.
  s.genmax = 15;
  s.refresh = 1;
  s.D = 3;
  s.NP = 10;
  s.inibound_h = 1.0;
  s.F = 0.8;
  s.CR = 0.9;
  s.seed = 4;
  s.hybridization = code;
  s.frequency = frequency;
  s.simplexIterations = 10;
  return s;
}

// Forwards to the run's steps and records what each hybrid step did.
class HybridRecorder final : public DeExtensions {
 public:
  // Keeps a reference, so the objective must outlive the recorder and be the very one the engine
  // evaluates; otherwise the call counts mean nothing.
  explicit HybridRecorder(const SphereObjective& objective) : objective_(objective) {}
  void AfterStatistics(DeWorkspace& w) override { steps_.AfterStatistics(w); }
  void HybridStep(DeWorkspace& w) override {
    // Both counters are read before forwarding, so the differences afterwards belong to the hybrid
    // step alone.
    const long nfeval = w.nfeval;
    const size_t calls = objective_.evaluated.size();
    steps_.HybridStep(w);
    gens.push_back(w.gen);
    searchCalls.push_back(static_cast<int>(objective_.evaluated.size() - calls));
    countChanged = countChanged || w.nfeval != nfeval;
  }
  std::vector<int> gens;
  std::vector<int> searchCalls;
  bool countChanged = false;

 private:
  const SphereObjective& objective_;
  DeVariantSteps steps_{ImmuneFractions{}};
};

TEST(HybridStepInTheEngine, RunsEveryFrequencyGenerationsAndCountsNoEvaluations) {
  TempCase dir;
  ScriptedServices services;
  RunMonitor monitor;
  StringConsole console;
  UniformCombinedState shared;
  double minimumValue = 0.0;
  DesignVector design, upper, lower;
  design.n = upper.n = lower.n = 3;
  for (int i = 1; i <= 3; ++i) design[i] = 0.9, upper[i] = 1.0, lower[i] = 0.0;

  SphereObjective objective;
  HybridRecorder recorder(objective);
  DifferentialEvolution engine(HybridSettings(14, 5), &recorder);
  const DeProblem problem{objective, design, upper, lower, 0.0, false};
  DeWindowReporter reporter(services, monitor, console, dir.Path("DEout.txt"));
  const DeSession session{reporter, console, shared, minimumValue};
  const DeResult result = engine.Optimize(problem, session);

  ASSERT_EQ(result.status, DeStatus::kCompleted);
  EXPECT_EQ(recorder.gens, (std::vector<int>{5, 10, 15}));
  for (int calls : recorder.searchCalls) EXPECT_GT(calls, 0);
  EXPECT_FALSE(recorder.countChanged);
  // Ten members for the initial population and for each of 15 generations: 160. The search's own
  // calls reach the objective but are left out of this count.
  EXPECT_EQ(result.evaluations, 10 * 16);
  EXPECT_EQ(objective.evaluated.size(),
            static_cast<size_t>(10 * 16 + std::accumulate(recorder.searchCalls.begin(),
                                                           recorder.searchCalls.end(), 0)));
}

TEST(HybridStepInTheEngine, SettingsTheStepCannotRunAreRefused) {
  struct Case {
    int code, frequency, NP;
    // The exact text expected from the check; an empty string means the settings are accepted.
    const char* message;
  };
  const Case cases[] = {
      {41, 5, 10,
       "DE Error! hybridization code=41: \"mutate on best\" takes no members to return vertices "
       "to with \"D+1 best\"\n"},
      {45, 5, 10,
       "DE Error! hybridization code=45: \"mutate on best\" takes no members to return vertices "
       "to with \"1 of best\"\n"},
      {14, 0, 10, "DE Error! frequency=0, should be > 0\n"},
      {14, -2, 10, "DE Error! frequency=-2, should be > 0\n"},
      {22, 5, 4, "DE Error! NP=4, should be >= D+2=5 for hybridization\n"},
      {46, 5, 4, "DE Error! NP=4, should be >= D+2=5 for hybridization\n"},
      {17, 5, 10,
       "DE Error! hybridization code=17, should be simplex choice {1,2,3,4} x 10 + replacement "
       "choice {1,2,3,4,5,6}\n"},
      {50, 5, 10,
       "DE Error! hybridization code=50, should be simplex choice {1,2,3,4} x 10 + replacement "
       "choice {1,2,3,4,5,6}\n"},
      {-14, 5, 10,
       "DE Error! hybridization code=-14, should be simplex choice {1,2,3,4} x 10 + replacement "
       "choice {1,2,3,4,5,6}\n"},
      {46, 5, 5, ""},
      // Without hybridization the schedule and the population size are free.
      {0, 0, 2, ""},
  };
  // With D = 3 the limit is NP = 5, so code 46 is refused at 4 and accepted at 5, even though
  // simplex choice 4 draws no members.
  for (const Case& c : cases) {
    DeSettings s = HybridSettings(c.code, c.frequency);
    s.NP = c.NP;
    EXPECT_EQ(CheckDeSettings(s), c.message) << c.code;
  }
}

}  // namespace
}  // namespace korvane
