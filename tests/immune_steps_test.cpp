#include "optim/immune_steps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optim/de_extensions.h"
#include "optim/de_report.h"
#include "tests/support/function_objective.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// An objective whose error and penalty the test chooses; it keeps every
// design it was given.

double Sphere(const DesignVector& d) {
  double sum = 0.0;
  for (int i = 1; i <= d.n; ++i) sum += (d[i] - 0.3) * (d[i] - 0.3);
  return sum;
}

DeSettings SmallSettings() {
  DeSettings s;
  s.strategy = 7;
  s.genmax = 1;
  s.refresh = 1;
  s.D = 3;
  s.NP = 8;
  s.inibound_h = 1.0;
  s.F = 0.8;
  s.CR = 0.9;
  s.seed = 5;
  return s;
}

// Hands the live workspace to a test at the place of the immune
// acceleration step (after the selection of generation 1).
class Probe final : public DeExtensions {
 public:
  explicit Probe(std::function<void(DeWorkspace&)> step) : step_(std::move(step)) {}
  void IadeStep(DeWorkspace& w) override {
    if (w.gen == 1) step_(w);
  }

 private:
  std::function<void(DeWorkspace&)> step_;
};

// One engine run in a temporary folder; the design starts at 0.9 in every
// variable, the initial population lies in [0, 1].
struct EngineRun {
  DeResult Run(const DeSettings& s, Objective& objective, DeExtensions* extensions,
               bool immune = false) {
    design.n = upper.n = lower.n = s.D;
    for (int i = 1; i <= s.D; ++i) design[i] = 0.9, upper[i] = 1.0, lower[i] = 0.0;
    DifferentialEvolution engine(s, extensions);
    const DeProblem problem{objective, design, upper, lower, 0.0, immune};
    const DeSession session{reporter, console, shared, minimumValue};
    return engine.Optimize(problem, session);
  }

  TempCase dir;
  ScriptedServices services;
  RunMonitor monitor;
  StringConsole console;
  DeWindowReporter reporter{services, monitor, console, dir.Path("DEout.txt")};
  UniformCombinedState shared;
  double minimumValue = 0.0;
  DesignVector design, upper, lower;
};

std::vector<double> RowOf(const PopulationTable& table, int member, int D) {
  return {table.Row(member), table.Row(member) + D};
}

std::vector<double> VectorOf(const DesignVector& d) { return {d.data1() + 1, d.data1() + 1 + d.n}; }

// ---------------------------------------------------------------------------
// Birth weights and the choice of the target
// ---------------------------------------------------------------------------

TEST(BirthWeights, GaussianOfTheDistanceFromTheBestCost) {
  struct Case {
    std::vector<double> cost;
    double cmin, cvar;
    std::vector<double> weight;
  };
  const Case cases[] = {
      {{1.0, 2.0, 3.0}, 1.0, 2.0, {1.0, std::exp(-0.25), std::exp(-1.0)}},
      // cmin below every member (a hybrid step found a better vertex).
      {{1.0, 2.0}, 0.5, 0.5, {std::exp(-0.25), std::exp(-2.25)}},
      // No spread: weight 1 only at cmin.
      {{2.0, 2.0, 2.0}, 2.0, 0.0, {1.0, 1.0, 1.0}},
      {{2.0, 2.0}, 1.0, 0.0, {0.0, 0.0}},
  };
  UniformCombinedState shared;
  for (const Case& c : cases) {
    const DeSettings s = SmallSettings();
    DeWorkspace w(s, DeRandom(-1, shared));
    w.NP = static_cast<int>(c.cost.size());
    w.cost = c.cost;
    w.cmin = c.cmin;
    w.cvar = c.cvar;
    ComputeBirthWeights(w);
    ASSERT_EQ(w.birthWeight.size(), c.weight.size());
    for (size_t m = 0; m < c.weight.size(); ++m) EXPECT_DOUBLE_EQ(w.birthWeight[m], c.weight[m]);
  }
}

TEST(BirthTarget, OneDrawDecidesThenRedrawsUntilAWeightReachesBR) {
  struct Case {
    double BR;
    std::vector<double> weight;
  };
  const Case cases[] = {
      // BR = 1: member i keeps the role with probability w[i]; otherwise the
      // redraw ends at the member with weight 1.
      {1.0, {0.3, 1.0, 0.0, 0.6, 0.1}},
      {0.5, {0.3, 0.7, 0.0, 0.6, 0.1}},
      // No weight reaches BR: member i keeps the role.
      {1.0, {0.3, 0.9, 0.0, 0.6, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BR);
    DeSettings s = SmallSettings();
    s.BR = c.BR;
    const int NP = static_cast<int>(c.weight.size());
    const bool reachable =
        std::any_of(c.weight.begin(), c.weight.end(), [&](double x) { return x >= c.BR; });
    UniformCombinedState shared;
    UniformCombinedState replayShared;
    DeWorkspace w(s, DeRandom(-11, shared));
    DeRandom replay(-11, replayShared);
    w.NP = NP;
    w.birthWeight = c.weight;
    std::set<int> chosen;
    for (int round = 0; round < 40; ++round) {
      const int i = round % NP;
      const int target = ChooseBirthTarget(w, i);
      chosen.insert(target);
      int expected = i;
      if (c.weight[static_cast<size_t>(i)] < replay.Next() * c.BR && reachable) {
        do {
          expected = static_cast<int>(replay.Next() * NP);
        } while (c.weight[static_cast<size_t>(expected)] < c.BR);
      }
      ASSERT_EQ(target, expected) << round;
      ASSERT_EQ(w.random.Word(), replay.Word());
    }
    if (!reachable) {
      EXPECT_EQ(chosen.size(), static_cast<size_t>(NP));
    }
  }
}

TEST(BirthTarget, BirthrateZeroIsPlainDifferentialEvolution) {
  std::string logs[2];
  for (int withSteps = 0; withSteps < 2; ++withSteps) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.genmax = 8;
    testing::FunctionObjective objective(Sphere);
    DeVariantSteps steps(ImmuneFractions{});
    run.Run(s, objective, withSteps != 0 ? &steps : nullptr);
    logs[withSteps] = run.dir.Read("DEout.txt");
  }
  EXPECT_FALSE(logs[0].empty());
  EXPECT_EQ(logs[0], logs[1]);
}

TEST(BirthTarget, VariableBirthrateRunsWithEveryBirthrate) {
  for (double BR : {0.25, 1.0}) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.genmax = 30;
    s.NP = 12;
    s.BR = BR;
    testing::FunctionObjective objective(Sphere);
    DeVariantSteps steps(ImmuneFractions{});
    const DeResult result = run.Run(s, objective, &steps);
    ASSERT_EQ(result.status, DeStatus::kCompleted);
    EXPECT_EQ(result.evaluations, 12 * 31);
    EXPECT_LT(result.cost, 0.05) << BR;
  }
}

TEST(BirthTarget, BirthrateAboveOneIsRefused) {
  DeSettings s = SmallSettings();
  s.BR = 1.5;
  EXPECT_EQ(CheckDeSettings(s), "DE Error! BR=1.500000, should be ex [0,1]\n");
  s.BR = -0.5;
  EXPECT_EQ(CheckDeSettings(s), "DE Error! BR=-0.500000, should be ex [0,1]\n");
}

// ---------------------------------------------------------------------------
// The immune machine
// ---------------------------------------------------------------------------

TEST(PickDistinctIndices, DrawsDistinctAllowedIndicesFromLoUpToHi) {
  struct Case {
    int count, lo, hi;
    std::vector<int> excluded;  // indexed by the drawn index; empty: none
  };
  const Case cases[] = {
      {3, 2, 5, {}},                          // every index of 2..4, never 5
      {4, 0, 10, {}},
      {2, 0, 6, {1, 0, 1, 1, 0, 1}},          // only 1 and 4 remain
      {3, 1, 7, {0, 1, 0, 0, 1, 0, 0, 1}},    // 7 is excluded but beyond hi anyway
  };
  for (const Case& c : cases) {
    UniformCombinedState shared;
    UniformCombinedState replayShared;
    DeRandom random(-3, shared);
    DeRandom replay(-3, replayShared);
    const int* excluded = c.excluded.empty() ? nullptr : c.excluded.data();
    std::vector<int> out(static_cast<size_t>(c.count), -1);
    ASSERT_EQ(PickDistinctIndices(out.data(), c.count, c.lo, c.hi, excluded, random), 1);
    // The same draws, replayed with the rule idx = lo + floor(u (hi - lo)).
    std::vector<int> expected;
    while (static_cast<int>(expected.size()) < c.count) {
      const int idx = c.lo + static_cast<int>(replay.Next() * (c.hi - c.lo));
      const bool barred = excluded != nullptr && excluded[idx] != 0;
      if (!barred && std::find(expected.begin(), expected.end(), idx) == expected.end()) {
        expected.push_back(idx);
      }
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(random.Word(), replay.Word());
    for (int idx : out) {
      EXPECT_GE(idx, c.lo);
      EXPECT_LT(idx, c.hi);
    }
  }
}

TEST(PickDistinctIndices, TooFewAllowedIndicesDrawNothing) {
  UniformCombinedState shared;
  DeRandom random(-3, shared);
  const std::int32_t before = random.Word();
  int out[4] = {-1, -1, -1, -1};
  const int excluded[4] = {0, 1, 0, 1};
  EXPECT_EQ(PickDistinctIndices(out, 3, 0, 4, excluded, random), 0);
  EXPECT_EQ(PickDistinctIndices(out, 4, 0, 3, nullptr, random), 0);
  EXPECT_EQ(random.Word(), before);
  EXPECT_EQ(out[0], -1);
}

// One antigen at the origin, antibody k at distance k + 1 from it.
struct SingleAntigen {
  explicit SingleAntigen(int nAb) {
    for (int k = 0; k < nAb; ++k) antibodies.Row(k)[1] = k + 1.0;
  }
  PopulationTable antigens;  // all zero
  PopulationTable antibodies;
};

TEST(AntibodyAffinity, ExposureZeroStillExposesOneAntibodyPerDraw) {
  const int nAb = 6;
  SingleAntigen s(nAb);
  UniformCombinedState shared;
  UniformCombinedState replayShared;
  DeRandom random(-7, shared);
  DeRandom replay(-7, replayShared);
  std::vector<double> affinity(nAb, -1.0);
  AntibodyAffinity(s.antigens, 1, s.antibodies, nAb, 0.0, 3, affinity.data(), random);

  // Each of the 3 nAb draws takes the antigen, then exactly one antibody.
  std::vector<int> hits(nAb, 0);
  for (int draw = 0; draw < 3 * nAb; ++draw) {
    EXPECT_EQ(static_cast<int>(replay.Next() * 1), 0);
    ++hits[static_cast<size_t>(replay.Next() * nAb)];
  }
  EXPECT_EQ(random.Word(), replay.Word());
  for (int k = 0; k < nAb; ++k) {
    if (hits[static_cast<size_t>(k)] > 0) {
      EXPECT_DOUBLE_EQ(affinity[static_cast<size_t>(k)], k + 1.0);
    } else {
      // Met no antigen: no affinity, and it loses every comparison.
      EXPECT_TRUE(std::isnan(affinity[static_cast<size_t>(k)]));
    }
  }
}

TEST(AntibodyAffinity, FullExposureAveragesOverTheDrawnAntigens) {
  // Antigens at x = 0 and x = 4; one antibody at x = 1, one at x = 3, a
  // third at x = 2 (distance 2 from both).
  PopulationTable antigens, antibodies;
  antigens.Row(1)[0] = 4.0;
  antibodies.Row(0)[0] = 1.0;
  antibodies.Row(1)[0] = 3.0;
  antibodies.Row(2)[0] = 2.0;
  UniformCombinedState shared;
  UniformCombinedState replayShared;
  DeRandom random(-9, shared);
  DeRandom replay(-9, replayShared);
  double affinity[3];
  AntibodyAffinity(antigens, 2, antibodies, 3, 1.0, 1, affinity, random);

  int atFour = 0;
  int scratch[3];
  for (int draw = 0; draw < 9; ++draw) {
    atFour += static_cast<int>(replay.Next() * 2);
    PickDistinctIndices(scratch, 3, 0, 3, nullptr, replay);
  }
  EXPECT_EQ(random.Word(), replay.Word());
  const double atZero = 9 - atFour;
  EXPECT_DOUBLE_EQ(affinity[0], (atZero * 1.0 + atFour * 3.0) / 9);
  EXPECT_DOUBLE_EQ(affinity[1], (atZero * 3.0 + atFour * 1.0) / 9);
  EXPECT_DOUBLE_EQ(affinity[2], 2.0);
}

TEST(EvolveAntibodies, AntibodiesNeverMoveAwayAndTheBestClosesIn) {
  // With a single antigen every affinity is the exact distance to it, so
  // the one-to-one selection can only bring an antibody closer.
  const int nAb = 6;
  const int D = 3;
  PopulationTable antigens, antibodies;
  for (int j = 0; j < D; ++j) antigens.Row(0)[j] = 0.5;
  for (int k = 0; k < nAb; ++k) {
    for (int j = 0; j < D; ++j) antibodies.Row(k)[j] = std::sin(1.0 + 3.1 * k + 1.7 * j) * 2.0;
  }
  const auto distance = [&](const PopulationTable& t, int k) {
    double sum = 0.0;
    for (int j = 0; j < D; ++j) sum += (t.Row(k)[j] - 0.5) * (t.Row(k)[j] - 0.5);
    return std::sqrt(sum);
  };
  std::vector<double> before;
  for (int k = 0; k < nAb; ++k) before.push_back(distance(antibodies, k));
  UniformCombinedState shared;
  DeRandom random(-4, shared);
  EvolveAntibodies(antigens, 1, antibodies, nAb, 1.0, D, 7, 0.9, 0.8, kAntibodyGenerations,
                   random);
  double closest = 1e300;
  for (int k = 0; k < nAb; ++k) {
    EXPECT_LE(distance(antibodies, k), before[static_cast<size_t>(k)] + 1e-15) << k;
    closest = std::min(closest, distance(antibodies, k));
  }
  EXPECT_LT(closest, 0.1 * *std::min_element(before.begin(), before.end()));
}

// ---------------------------------------------------------------------------
// The immune-system constraint step
// ---------------------------------------------------------------------------

// Every design scores 0.001 and is feasible; a probe then sets the flags
// and costs of the next generation and calls the step.
struct ConstraintStepRun {
  explicit ConstraintStepRun(std::vector<int> flags, std::vector<double> costs = {})
      : flags_(std::move(flags)), costs_(std::move(costs)) {}

  void Run(const ImmuneFractions& fractions) {
    DeSettings s = SmallSettings();
    s.iade = 1;  // the probe's place in the generation
    testing::FunctionObjective objective([](const DesignVector&) { return 0.001; });
    Probe probe([&](DeWorkspace& w) {
      w.infeasibleCount = 0;
      for (int m = 0; m < w.NP; ++m) {
        w.infeasible[static_cast<size_t>(m)] = flags_[static_cast<size_t>(m)];
        w.infeasibleCount += flags_[static_cast<size_t>(m)];
        if (!costs_.empty()) w.cost[static_cast<size_t>(m)] = costs_[static_cast<size_t>(m)];
      }
      const long before = w.nfeval;
      const size_t evaluatedBefore = objective.points.size();
      ImmuneConstraintStep(w, fractions);
      evaluations = w.nfeval - before;
      antibodies.assign(objective.points.begin() + static_cast<long>(evaluatedBefore),
                        objective.points.end());
      cost = w.cost;
      infeasible = w.infeasible;
      infeasibleCount = w.infeasibleCount;
      for (int m = 0; m < w.NP; ++m) rows.push_back(RowOf(*w.next, m, w.D));
    });
    EngineRun run;
    ASSERT_EQ(run.Run(s, objective, &probe, true).status, DeStatus::kCompleted);
    batchSizes = objective.batches;
    sequenceSizes = objective.sequences;
  }

  std::vector<int> flags_;
  std::vector<double> costs_;
  long evaluations = -1;
  std::vector<DesignVector> antibodies;
  std::vector<double> cost;
  std::vector<int> infeasible;
  int infeasibleCount = -1;
  std::vector<std::vector<double>> rows;
  std::vector<size_t> batchSizes;
  std::vector<size_t> sequenceSizes;
};

TEST(ImmuneConstraintStep, RunsOnlyWithAFeasibleMemberAndThreeInfeasible) {
  struct Case {
    std::vector<int> flags;
    long evaluations;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0},  // nothing infeasible
      {{1, 1, 1, 1, 1, 1, 1, 1}, 0},  // nothing feasible
      {{0, 1, 0, 0, 0, 1, 0, 0}, 0},  // two infeasible
      {{1, 1, 1, 1, 1, 1, 1, 0}, 3},  // one feasible, seven infeasible
      {{0, 1, 0, 1, 0, 1, 0, 0}, 3},  // three infeasible
  };
  for (const Case& c : cases) {
    ConstraintStepRun run(c.flags);
    run.Run(ImmuneFractions{0.5, 0.0, 0.5});
    EXPECT_EQ(run.evaluations, c.evaluations);
  }
}

TEST(ImmuneConstraintStep, AntibodiesAreTheInfeasibleMembersClosestToTheAntigenMeanCost) {
  // Feasible members 0, 3, 6 all cost 2.5, so the antigens' mean cost is
  // 2.5 whichever are drawn. Infeasible members and their distances:
  // 1: 7.5, 2: 0.5, 4: 5.5, 5: 0.5, 7: 1.5. With three antibodies the walk
  // keeps 5 (in place of 1), 2 and 7 (in place of 4).
  const std::vector<int> flags = {0, 1, 1, 0, 1, 1, 0, 1};
  const std::vector<double> costs = {2.5, 10.0, 2.0, 2.5, 8.0, 3.0, 2.5, 1.0};
  ConstraintStepRun run(flags, costs);
  run.Run(ImmuneFractions{1.0, 0.0, 0.3});

  ASSERT_EQ(run.evaluations, 3);
  ASSERT_EQ(run.antibodies.size(), 3u);
  // One batch for the antibodies after the population's batch; the trials
  // are a sequence of their own.
  EXPECT_EQ(run.batchSizes, (std::vector<size_t>{8, 3}));
  EXPECT_EQ(run.sequenceSizes, (std::vector<size_t>{8}));
  // Every antibody scores 0.001, is accepted and is feasible: in list order
  // it replaces members 5, 2 and 7 and clears their flags.
  const int listed[3] = {5, 2, 7};
  for (int k = 0; k < 3; ++k) {
    const size_t m = static_cast<size_t>(listed[k]);
    EXPECT_EQ(run.rows[m], VectorOf(run.antibodies[static_cast<size_t>(k)])) << m;
    EXPECT_DOUBLE_EQ(run.cost[m], 0.001);
    EXPECT_EQ(run.infeasible[m], 0);
  }
  EXPECT_DOUBLE_EQ(run.cost[1], 10.0);
  EXPECT_DOUBLE_EQ(run.cost[4], 8.0);
  EXPECT_EQ(run.infeasible[1], 1);
  EXPECT_EQ(run.infeasible[4], 1);
  EXPECT_EQ(run.infeasibleCount, 2);
}

TEST(ImmuneConstraintStep, AnAntibodyThatIsWorseChangesNothing) {
  // Members that already score below the antibodies keep row, cost and flag.
  const std::vector<int> flags = {0, 1, 1, 1, 0, 0, 0, 0};
  const std::vector<double> costs = {0.5, 0.0001, 0.0001, 0.0001, 0.5, 0.5, 0.5, 0.5};
  ConstraintStepRun run(flags, costs);
  run.Run(ImmuneFractions{1.0, 1.0, 1.0});
  EXPECT_EQ(run.evaluations, 3);
  for (size_t m = 1; m <= 3; ++m) {
    EXPECT_DOUBLE_EQ(run.cost[m], 0.0001);
    EXPECT_EQ(run.infeasible[m], 1);
  }
  EXPECT_EQ(run.infeasibleCount, 3);
}

TEST(ImmuneConstraintStep, FractionsAboveOneTakeEveryCandidate) {
  // PG = 3 asks for more antigens than there are feasible members, PB = 2
  // for more antibodies than there are infeasible ones, PE = 5 for more
  // exposures than antibodies: all are bounded by the members there are.
  const std::vector<int> flags = {0, 1, 0, 1, 1, 1, 0, 1};
  const std::vector<double> costs = {1.0, 2.0, 1.0, 2.0, 2.0, 2.0, 1.0, 2.0};
  ConstraintStepRun run(flags, costs);
  run.Run(ImmuneFractions{3.0, 2.0, 5.0});
  EXPECT_EQ(run.evaluations, 5);
  EXPECT_EQ(run.infeasibleCount, 0);
}

// ---------------------------------------------------------------------------
// The immune acceleration step
// ---------------------------------------------------------------------------

TEST(ImmuneAccelerationStep, AntibodyKCompetesWithMemberK) {
  // Every design scores 0.001 and is infeasible. Member 1 already scores
  // below that; members 0 and 2 do not.
  for (bool immune : {false, true}) {
    SCOPED_TRACE(immune);
    DeSettings s = SmallSettings();
    s.iade = 1;
    s.PGA = 0.25;  // two antigens
    s.PBA = 0.0;   // three antibodies
    s.PEA = 0.5;
    testing::FunctionObjective objective([](const DesignVector&) { return 0.001; },
                            [](const DesignVector&) { return 1.0; });
    const std::vector<double> costs = {0.5, 0.0001, 0.7, 0.2, 0.9, 0.3, 0.8, 0.6};
    long evaluations = -1;
    std::vector<std::vector<double>> before, after;
    std::vector<double> cost;
    std::vector<int> flags;
    int count = -1;
    size_t firstAntibody = 0;
    Probe probe([&](DeWorkspace& w) {
      for (int m = 0; m < w.NP; ++m) {
        w.cost[static_cast<size_t>(m)] = costs[static_cast<size_t>(m)];
        // Members 5 and 6 carry flags that the step does not touch.
        w.infeasible[static_cast<size_t>(m)] = m == 5 || m == 6 ? 1 : 0;
        before.push_back(RowOf(*w.next, m, w.D));
      }
      const long n = w.nfeval;
      firstAntibody = objective.points.size();
      ImmuneAccelerationStep(w);
      evaluations = w.nfeval - n;
      for (int m = 0; m < w.NP; ++m) after.push_back(RowOf(*w.next, m, w.D));
      cost = w.cost;
      flags = w.infeasible;
      count = w.infeasibleCount;
    });
    EngineRun run;
    ASSERT_EQ(run.Run(s, objective, &probe, immune).status, DeStatus::kCompleted);

    ASSERT_EQ(evaluations, 3);
    ASSERT_EQ(objective.points.size(), firstAntibody + 3);
    EXPECT_EQ(after[0], VectorOf(objective.points[firstAntibody]));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], VectorOf(objective.points[firstAntibody + 2]));
    EXPECT_EQ(cost[0], 0.001);
    EXPECT_EQ(cost[1], 0.0001);
    EXPECT_EQ(cost[2], 0.001);
    for (size_t m = 3; m < 8; ++m) EXPECT_EQ(after[m], before[m]) << m;
    if (immune) {
      // The accepted antibodies were infeasible; the count follows every flag.
      EXPECT_EQ(flags, (std::vector<int>{1, 0, 1, 0, 0, 1, 1, 0}));
      EXPECT_EQ(count, 4);
    } else {
      EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 0}));
    }
  }
}

TEST(ImmuneAccelerationStep, ImprovesARunOnASphere) {
  DeSettings s = SmallSettings();
  s.genmax = 20;
  s.NP = 10;
  s.iade = 1;
  s.PGA = 0.2, s.PBA = 0.3, s.PEA = 0.5;
  testing::FunctionObjective objective(Sphere);
  DeVariantSteps steps(ImmuneFractions{});
  EngineRun run;
  const DeResult result = run.Run(s, objective, &steps);
  ASSERT_EQ(result.status, DeStatus::kCompleted);
  // Each generation: ten trials and three antibodies.
  EXPECT_EQ(result.evaluations, 10 + 20 * 13);
  EXPECT_LT(result.cost, 0.01);
}

TEST(ImmuneAccelerationStep, SettingsOutsideItsLimitsAreRefused) {
  struct Case {
    std::function<void(DeSettings&)> change;
    const char* message;
  };
  const Case cases[] = {
      {[](DeSettings& s) { s.PBA = 1.5; }, "DE Error! PBA=1.500000, should be ex [0,1]\n"},
      {[](DeSettings& s) { s.PEA = -0.1; }, "DE Error! PEA=-0.100000, should be ex [0,1]\n"},
      {[](DeSettings& s) { s.PGA = 2.0; }, "DE Error! PGA=2.000000, should be ex [0,1]\n"},
      {[](DeSettings& s) { s.NP = 2; }, "DE Error! NP=2, should be >= 3 for IADE\n"},
      // Without the switch the fractions are not used.
      {[](DeSettings& s) { s.iade = 0, s.PGA = 2.0, s.NP = 2; }, ""},
  };
  for (const Case& c : cases) {
    DeSettings s = SmallSettings();
    s.iade = 1;
    c.change(s);
    EXPECT_EQ(CheckDeSettings(s), c.message);
  }
}

}  // namespace
}  // namespace korvane
