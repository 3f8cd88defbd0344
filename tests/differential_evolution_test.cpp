/*
 * Runs the differential evolution engine on cheap objectives and compares it with rules worked out
 * independently in the tests. Settings are checked first; then an initial population is evaluated
 * as one batch, and each generation builds trials, evaluates them as a sequence, selects, reports
 * and may ask whether to go on. The random draws are replayed on a copy of the generator, so the
 * order and number of draws are part of what is fixed here. EngineRun supplies the scripted
 * window, monitor, console and log, while the last tests replace them by a reporter that only
 * records calls.
 */
#include "optim/differential_evolution.h"

#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text_format.h"
#include "optim/de_report.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;
using Answer = MessageAnswer;

// An objective whose error the test chooses; it records every design, every
// batch and every candidate sequence it is given.
class TestObjective final : public Objective {
 public:
  using ErrorFn = std::function<double(const DesignVector&, int call)>;
  explicit TestObjective(ErrorFn error) : error_(std::move(error)) {}

  // The design is stored and the penalty set before the error is computed. The call number passed
  // on starts at 0 and equals the design's index in `evaluated`, which lets tests pick out one
  // evaluation: with NP = 8, calls 0 to 7 are the initial population and call 8 is the first
  // trial.
  double Evaluate(const DesignVector& design) override {
    evaluated.push_back(design);
    lastPenalty_ = penalty ? penalty(design) : 0.0;
    return error_(design, calls++);
  }
  void EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                     std::span<double> penalties) override {
    // Only the size is noted here; the base class does the work and comes back to Evaluate for the
    // single designs, so `evaluated` and `calls` cover batches too.
    batchSizes.push_back(static_cast<int>(designs.size()));
    Objective::EvaluateBatch(designs, errors, penalties);
  }
  void EvaluateSequence(CandidateSequence& candidates, std::span<DesignVector> designs,
                        std::span<double> errors, std::span<double> penalties) override {
    sequenceSizes.push_back(static_cast<int>(designs.size()));
    Objective::EvaluateSequence(candidates, designs, errors, penalties);
  }
  // Belongs to the latest Evaluate call and is overwritten by the next one.
  double LastPenalty() const override { return lastPenalty_; }

  std::function<double(const DesignVector&)> penalty;
  std::vector<DesignVector> evaluated;
  std::vector<int> batchSizes;
  std::vector<int> sequenceSizes;
  int calls = 0;

 private:
  ErrorFn error_;
  double lastPenalty_ = 0.0;
};

// Squared distance from (0.3, 0.3, ...).
double Sphere(const DesignVector& d, int) {
  double sum = 0.0;
  // Variables are numbered from 1. The usual start (0.9, 0.9, 0.9) costs 3 * 0.36 = 1.08.
  for (int i = 1; i <= d.n; ++i) sum += (d[i] - 0.3) * (d[i] - 0.3);
  return sum;
}

// The baseline that tests alter field by field. Many expected numbers rest on NP = 8 and D = 3:
// after g generations a run has made 8 * (g + 1) evaluations, or 32 for the genmax of 3.
DeSettings SmallSettings() {
  DeSettings s;
  s.strategy = 7;
  s.genmax = 3;
  s.refresh = 1;
  s.D = 3;
  s.NP = 8;
  s.inibound_h = 1.0;
  s.inibound_l = 0.0;
  s.F = 0.8;
  s.CR = 0.9;
  s.seed = 3;
  return s;
}

// One engine run with scripted answers, in a temporary folder.
class EngineRun {
 public:
  // Once the scripted answers are used up the reply is No, which ends a run at its generation
  // limit instead of doubling the limit again and again.
  explicit EngineRun(std::vector<Answer> answers = {}, Answer whenExhausted = Answer::kNo)
      : services(std::move(answers), whenExhausted) {}

  DeResult Run(const DeSettings& s, Objective& objective, double tol = 0.0,
               DeExtensions* extensions = nullptr, bool immune = false) {
    // Sizes are forced to D here, so a test that wants a design of another size has to call the
    // engine itself.
    design.n = s.D;
    upper.n = s.D;
    lower.n = s.D;
    for (int i = 1; i <= s.D; ++i) {
      // Only entries still at zero get the default start, so a test may preset others. The engine
      // writes its best design back into this same vector.
      if (design[i] == 0.0) design[i] = 0.9;
      upper[i] = 1.0;
      lower[i] = 0.0;
    }
    DifferentialEvolution engine(s, extensions);
    const DeProblem problem{objective, design, upper, lower, tol, immune};
    return engine.Optimize(problem, Session());
  }

  // The session of a run that reports to the scripted window, the monitor,
  // the console and DEout.txt in the folder.
  DeSession Session() { return DeSession{reporter, console, shared, minimumValue}; }

  // The convergence lines of the log (before the final report).
  std::vector<std::string> LogLines() const {
    // The final report begins with blank lines, so reading up to the first empty line gives just
    // the convergence part.
    std::vector<std::string> lines;
    std::istringstream in(dir.Read("DEout.txt"));
    std::string line;
    while (std::getline(in, line) && !line.empty()) lines.push_back(line);
    return lines;
  }

  // The reporter further down is built from the folder, services, monitor and console, and members
  // are constructed in the order of declaration: these must stay above it.
  TempCase dir;
  ScriptedServices services;
  RunMonitor monitor;
  StringConsole console;
  DeWindowReporter reporter{services, monitor, console, dir.Path("DEout.txt")};
  // The generator state handed to the engine. An objective that draws from it too shifts the
  // numbers the engine gets next.
  UniformCombinedState shared;
  double minimumValue = 0.0;  // no minimum prompt unless a test sets one
  DesignVector design;
  DesignVector upper;
  DesignVector lower;
};

// Records what the optional steps see.
class RecordingExtensions final : public DeExtensions {
 public:
  // Returning i keeps each member as its own target, so counting the calls does not alter the run.
  int ChooseTarget(DeWorkspace& w, int i) override {
    ++targetChoices;
    return i;
  }
  void AfterStatistics(DeWorkspace& w) override {
    // Taken by copy, since the workspace goes on changing after the step returns.
    cmeans.push_back(w.cmean);
    costs.push_back(w.cost);
  }
  void ConstraintStep(DeWorkspace& w) override { constraintGens.push_back(w.gen); }
  void HybridStep(DeWorkspace& w) override { hybridGens.push_back(w.gen); }
  // Runs after selection and before the generations are exchanged, so `current` still holds the
  // old members and `next` the selected ones. Both are copied row by row, D values each.
  void IadeStep(DeWorkspace& w) override {
    iadeGens.push_back(w.gen);
    std::vector<std::vector<double>> current;
    std::vector<std::vector<double>> next;
    for (int i = 0; i < w.NP; ++i) {
      current.emplace_back(w.current->Row(i), w.current->Row(i) + w.D);
      next.emplace_back(w.next->Row(i), w.next->Row(i) + w.D);
    }
    currentRows.push_back(current);
    nextRows.push_back(next);
    bests.push_back(w.best);
    infeasibleCounts.push_back(w.infeasibleCount);
    int flagged = 0;
    // Summing the 0/1 flags gives a count of infeasible members to hold against the one the engine
    // keeps.
    for (int f : w.infeasible) flagged += f;
    infeasibleFlags.push_back(flagged);
  }

  int targetChoices = 0;
  std::vector<double> cmeans;
  std::vector<std::vector<double>> costs;
  std::vector<int> constraintGens, hybridGens, iadeGens, infeasibleCounts, infeasibleFlags;
  std::vector<std::vector<std::vector<double>>> currentRows, nextRows;
  std::vector<std::vector<double>> bests;
};

// ---------------------------------------------------------------------------
// Parameter checks
// ---------------------------------------------------------------------------

TEST(DeSettingsCheck, EachFailingCheckHasItsMessage) {
  struct Case {
    std::function<void(DeSettings&)> change;
    const char* message;
  };
  const Case cases[] = {
      {[](DeSettings& s) { s.D = 36; }, "DE Error! D=36 > MAXDIM=35\n"},
      {[](DeSettings& s) { s.D = 0; }, "DE Error! D=0, should be > 0\n"},
      {[](DeSettings& s) { s.NP = 501; }, "DE Error! NP=501 > MAXPOP=500\n"},
      {[](DeSettings& s) { s.NP = -2; }, "DE Error! NP=-2, should be > 0\n"},
      {[](DeSettings& s) { s.CR = 1.5; }, "DE Error! CR=1.500000, should be ex [0,1]\n"},
      {[](DeSettings& s) { s.CR = -0.1; }, "DE Error! CR=-0.100000, should be ex [0,1]\n"},
      {[](DeSettings& s) { s.seed = 0; }, "DE Error! seed=0, should be > 0\n"},
      {[](DeSettings& s) { s.refresh = 0; }, "DE Error! refresh=0, should be > 0\n"},
      {[](DeSettings& s) { s.genmax = 0; }, "DE Error! genmax=0, should be > 0\n"},
      {[](DeSettings& s) { s.strategy = 0; },
       "DE Error! strategy=0, should be ex {1,2,3,4,5,6,7,8,9,10}\n"},
      {[](DeSettings& s) { s.strategy = 11; },
       "DE Error! strategy=11, should be ex {1,2,3,4,5,6,7,8,9,10}\n"},
      {[](DeSettings& s) { s.inibound_h = 0.5, s.inibound_l = 0.75; },
       "DE Error! inibound_h=0.500000 < inibound_l=0.750000\n"},
      // The first failing check wins.
      {[](DeSettings& s) { s.genmax = 0, s.seed = -1, s.strategy = 0; },
       "DE Error! seed=-1, should be > 0\n"},
      {[](DeSettings& s) { s.F = -7.0, s.CR = 0.0, s.inibound_h = 0.0; }, ""},
  };
  for (const Case& c : cases) {
    // Starts again from valid settings for each case, so only the changed fields can fail.
    DeSettings s = SmallSettings();
    c.change(s);
    // An empty message means the settings are accepted. The last case shows what passes: F is not
    // checked at all, CR may be 0, and the upper initial bound may equal the lower one.
    EXPECT_EQ(CheckDeSettings(s), c.message);
  }
}

TEST(DifferentialEvolution, RefusedSettingsShowTheMessageAndRunNothing) {
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and the braced list could not be looped over.
  for (auto change : {+[](DeSettings& s) { s.genmax = 0; }, +[](DeSettings& s) { s.strategy = 0; }}) {
    EngineRun run;
    DeSettings s = SmallSettings();
    change(s);
    TestObjective objective(Sphere);
    const DeResult result = run.Run(s, objective);
    EXPECT_EQ(result.status, DeStatus::kRefused);
    ASSERT_EQ(run.services.Messages().size(), 1u);
    EXPECT_EQ(run.services.Messages()[0], CheckDeSettings(s));
    EXPECT_EQ(result.refusal, CheckDeSettings(s));
    EXPECT_EQ(objective.calls, 0);
    // The log is not opened until the settings have passed, so a refusal leaves no file behind.
    EXPECT_FALSE(run.dir.Exists("DEout.txt"));
    // The settings were published before the check.
    const MonitorState m = run.monitor.Snapshot();
    EXPECT_EQ(m.deSettings.NP, 8);
    EXPECT_FALSE(m.optimizationComplete);
  }
}

// The data file may count the variables otherwise than the design has them:
// the run goes on with a warning, members hold D values and the rest of the
// design keeps its starting values.
TEST(DifferentialEvolution, DesignOfAnotherSizeKeepsItsOtherEntries) {
  for (const int n : {2, 5}) {
    EngineRun run;
    TestObjective objective(Sphere);
    run.design.n = n;
    for (int i = 1; i <= n; ++i) run.design[i] = 0.1 * i;
    run.upper.n = run.lower.n = n;
    // Bounds are given for three variables even when n is 2, because the engine draws and handles
    // D = 3 of them.
    for (int i = 1; i <= 3; ++i) run.upper[i] = 1.0, run.lower[i] = 0.0;
    // The engine is called directly because EngineRun::Run would set the design's size to D.
    DifferentialEvolution engine(SmallSettings());
    const DeProblem problem{objective, run.design, run.upper, run.lower, 0.0, false};
    EXPECT_EQ(engine.Optimize(problem, run.Session()).status, DeStatus::kCompleted);
    EXPECT_NE(run.console.Text().find("DE warning: D=3, but the design has " + std::to_string(n) +
                                      " variables\n"),
              std::string::npos);
    // Eight evaluations for the initial population and eight for each of three generations, or 32.
    ASSERT_EQ(objective.calls, 8 * 4);
    for (const DesignVector& d : objective.evaluated) {
      EXPECT_EQ(d.n, n);
      // Entries beyond D must pass through untouched. For n = 5 these are 0.4 and 0.5; for n = 2
      // there are none.
      for (int i = 4; i <= n; ++i) EXPECT_DOUBLE_EQ(d[i], 0.1 * i);
    }
    EXPECT_EQ(run.design.n, n);
    for (int i = 4; i <= n; ++i) EXPECT_DOUBLE_EQ(run.design[i], 0.1 * i);
  }
}

TEST(DifferentialEvolution, PublishesTheSettingsWithTheirDisplayNames) {
  EngineRun run;
  DeSettings s = SmallSettings();
  s.strategy = 3;
  // One number carries two choices: 45 yields both the simplex name and the replacement name
  // expected below.
  s.hybridization = 45;
  s.frequency = 5;
  s.simplexIterations = 20;
  s.iade = 1;
  s.PBA = 0.1, s.PEA = 0.2, s.PGA = 0.3;
  s.BR = 0.5;
  s.genmax = 0;  // refused: the settings are still shown
  TestObjective objective(Sphere);
  run.Run(s, objective);
  const DeSettingsView v = run.monitor.Snapshot().deSettings;
  EXPECT_EQ(v.strategyName, "DE/rand-to-best/1/exp");
  EXPECT_EQ(v.simplexChoiceName, "mutate on best");
  EXPECT_EQ(v.replacementChoiceName, "1 of best");
  EXPECT_TRUE(v.hybridization);
  EXPECT_EQ(v.frequency, 5);
  EXPECT_EQ(v.simplexIterations, 20);
  EXPECT_EQ(v.iade, 1);
  // The three fractions are stored in the order PBA, PEA, PGA, so index 2 is PGA.
  EXPECT_DOUBLE_EQ(v.iadeFractions[2], 0.3);
  EXPECT_DOUBLE_EQ(v.BR, 0.5);
  EXPECT_EQ(v.D, 3);
  EXPECT_EQ(v.seed, 3);
}

// The names are counted from 1, and a number outside a table gives an empty string, not a null
// pointer, so it can be displayed as it is.
TEST(DeNames, TablesAndOutOfRange) {
  EXPECT_STREQ(StrategyName(1), "DE/best/1/exp");
  EXPECT_STREQ(StrategyName(10), "DE/rand/2/bin");
  EXPECT_STREQ(StrategyName(0), "");
  EXPECT_STREQ(SimplexChoiceName(2), "1 best, D random");
  EXPECT_STREQ(ReplacementChoiceName(6), "none");
  EXPECT_STREQ(ReplacementChoiceName(7), "");
}

// ---------------------------------------------------------------------------
// Trial vectors
// ---------------------------------------------------------------------------

// The draws of one trial as the rules prescribe them, replayed on a copy of
// the generator: five member indices, then the start element.
struct TrialDraws {
  // Slot 0 is unused, so that r[1] to r[5] match the x1 to x5 of the formulas.
  int r[6];
  int start;
};

// Restates the index rules apart from the engine. Draw k is repeated until it differs from the
// target and the earlier indices. That rules out k members, so a free one exists only when NP > k;
// otherwise the target stands in and no number is drawn. With NP = 3, r1 and r2 are drawn and r3
// to r5 are the target.
TrialDraws ReplayIndexDraws(DeRandom& replay, int NP, int D, int target) {
  TrialDraws d{};
  for (int k = 1; k <= 5; ++k) {
    if (NP <= k) {
      d.r[k] = target;
      continue;
    }
    for (;;) {
      const int candidate = static_cast<int>(replay.Next() * NP);
      bool clash = candidate == target;
      for (int m = 1; m < k; ++m) clash = clash || candidate == d.r[m];
      if (!clash) {
        d.r[k] = candidate;
        break;
      }
    }
  }
  // Drawn after the indices; taking it earlier would shift the numbers that follow.
  d.start = static_cast<int>(replay.Next() * D);
  return d;
}

// A population with distinct irregular values.
PopulationTable IrregularPopulation(int NP, int D) {
  PopulationTable table;
  for (int i = 0; i < NP; ++i) {
    // Sine values scaled by the row number give rows without a pattern, so a formula that takes
    // the wrong member gives a visibly different result.
    for (int j = 0; j < D; ++j) table.Row(i)[j] = std::sin(1.0 + 7.3 * i + 1.9 * j) * (1 + i);
  }
  return table;
}

TEST(BuildTrialVector, EveryStrategyAppliesItsFormulaToTheElementsItChanges) {
  // Nine members are more than the five indices and the target need, so r1 to r5 are real,
  // distinct members here.
  constexpr int NP = 9, D = 6, target = 4;
  const double F = 0.7;
  const PopulationTable pop = IrregularPopulation(NP, D);
  const double bestit[D] = {0.11, -0.2, 0.33, 0.4, -0.55, 0.6};
  for (int strategy = 1; strategy <= 10; ++strategy) {
    for (double CR : {0.0, 0.5, 1.0}) {
      UniformCombinedState shared;
      DeRandom random(-17, shared);
      random.Next();  // seed the table
      // The generator consists of its current word and the shared state, and both must be copied
      // before the trial is built; otherwise the replay would start from a later point.
      UniformCombinedState replayShared = shared;
      DeRandom replay(random.Word(), replayShared);

      double trial[D];
      BuildTrialVector(trial, target, strategy, D, F, CR, NP, bestit, pop, random);
      const TrialDraws d = ReplayIndexDraws(replay, NP, D, target);
      const double* x[6];
      for (int k = 1; k <= 5; ++k) x[k] = pop.Row(d.r[k]);
      const double* t = pop.Row(target);
      const auto formula = [&](int n) {
        // Strategies 1 to 5 and 6 to 10 use the same five formulas and differ only in crossover:
        // strategy 7 gives (7 - 1) % 5 + 1 = 2.
        switch ((strategy - 1) % 5 + 1) {
          case 1: return bestit[n] + F * (x[2][n] - x[3][n]);
          case 2: return x[1][n] + F * (x[2][n] - x[3][n]);
          case 3: return t[n] + F * (bestit[n] - t[n]) + F * (x[1][n] - x[2][n]);
          case 4: return bestit[n] + F * (x[1][n] + x[2][n] - x[3][n] - x[4][n]);
          default: return x[5][n] + F * (x[1][n] + x[2][n] - x[3][n] - x[4][n]);
        }
      };
      // Which elements change: a run from the start element (exponential)
      // or each element with its own draw (binomial), replayed.
      std::set<int> changed;
      int n = d.start;
      // Exponential crossover changes the start element before it tests anything, so at least one
      // element changes. The draw stands to the left of L < D and is therefore also made after the
      // last possible element: with CR = 1 and D = 6, six numbers are used.
      if (strategy <= 5) {
        int L = 0;
        do {
          changed.insert(n);
          n = (n + 1) % D;
          ++L;
        } while (replay.Next() < CR && L < D);
      } else {
        // Binomial crossover visits each element and draws for each one, including the last,
        // because the draw is evaluated before L == D - 1. That last element changes whatever the
        // draw says.
        for (int L = 0; L < D; ++L) {
          if (replay.Next() < CR || L == D - 1) changed.insert(n);
          n = (n + 1) % D;
        }
      }
      for (int j = 0; j < D; ++j) {
        const double expected = changed.count(j) ? formula(j) : t[j];
        EXPECT_DOUBLE_EQ(trial[j], expected) << "strategy " << strategy << " CR " << CR << " j " << j;
      }
      // Exactly the replayed numbers were used.
      EXPECT_EQ(random.Word(), replay.Word()) << strategy;
      if (CR == 0.0) {
        ASSERT_EQ(changed.size(), 1u);
        // With CR = 0 only the forced last visit changes anything. It lies one place before the
        // start, wrapping round: start 2 with D = 6 gives element 1.
        if (strategy > 5) {
          EXPECT_EQ(*changed.begin(), (d.start + D - 1) % D);
        }
      }
      if (CR == 1.0) {
        EXPECT_EQ(changed.size(), static_cast<size_t>(D));
      }
    }
  }
}

TEST(BuildTrialVector, ChangedElementCountsAtTheCrossoverExtremes) {
  // Counted against the unchanged target directly, without the replay.
  constexpr int NP = 7, D = 5;
  const PopulationTable pop = IrregularPopulation(NP, D);
  const double bestit[D] = {9, 9, 9, 9, 9};
  UniformCombinedState shared;
  DeRandom random(-5, shared);
  // The generator carries on from trial to trial, so the 40 rounds cover different index draws
  // while the target moves through the members in turn.
  for (int trialNo = 0; trialNo < 40; ++trialNo) {
    const int target = trialNo % NP;
    for (auto [strategy, CR, count] : {std::tuple{2, 0.0, 1}, {2, 1.0, D}, {7, 0.0, 1}, {7, 1.0, D},
                                       std::tuple{1, 0.0, 1}, {9, 1.0, D}}) {
      double trial[D];
      BuildTrialVector(trial, target, strategy, D, 0.5, CR, NP, bestit, pop, random);
      int differ = 0;
      // Counts elements that no longer equal the target's, which works because the population
      // values are irregular and a mutated element does not come out the same by chance.
      for (int j = 0; j < D; ++j) differ += trial[j] != pop.Row(target)[j];
      EXPECT_EQ(differ, count) << strategy << " " << CR;
    }
  }
}

// Strategy 2 uses three of the drawn members and strategy 5 uses five, yet the same five indices
// are drawn for each. Changing the formula therefore leaves the random sequence alone, while
// exponential and binomial crossover are compared separately.
TEST(BuildTrialVector, EveryStrategyDrawsTheSameNumbers) {
  constexpr int NP = 6, D = 4;
  const PopulationTable pop = IrregularPopulation(NP, D);
  const double bestit[D] = {};
  for (bool binomial : {false, true}) {
    std::set<std::int32_t> words;
    for (int formula = 1; formula <= 5; ++formula) {
      UniformCombinedState shared;
      DeRandom random(-99, shared);
      double trial[D];
      for (int k = 0; k < 10; ++k) {
        BuildTrialVector(trial, k % NP, binomial ? formula + 5 : formula, D, 0.5, 0.6, NP, bestit,
                         pop, random);
      }
      words.insert(random.Word());
    }
    // A set with one element means that the five formulas left the generator at the same word
    // after ten trials.
    EXPECT_EQ(words.size(), 1u) << binomial;
  }
}

TEST(BuildTrialVector, SmallPopulationsUseTheTargetForMissingIndices) {
  // Every element of row r is 10^r. With F = 1 and CR = 1, strategy 5 gives
  // x5 + x1 + x2 - x3 - x4 in every element.
  struct Case {
    int NP;
    int target;
    double expected;
  };
  const Case cases[] = {
      // NP = 3: r1, r2 are the two other members, r3..r5 the target.
      {3, 0, 10 + 100 + 1 - 1 - 1},
      {3, 1, 1 + 100 + 10 - 10 - 10},
      {3, 2, 1 + 10 + 100 - 100 - 100},
      // NP = 2: r1 is the other member, r2..r5 the target.
      {2, 0, 10 + 1 + 1 - 1 - 1},
      {2, 1, 1 + 10 + 10 - 10 - 10},
      // NP = 1: everything is the target.
      {1, 0, 1},
  };
  for (const Case& c : cases) {
    PopulationTable pop;
    for (int i = 0; i < c.NP; ++i) {
      for (int j = 0; j < 3; ++j) pop.Row(i)[j] = std::pow(10.0, i);
    }
    UniformCombinedState shared;
    DeRandom random(-11, shared);
    const double bestit[3] = {};
    // The draws differ between repeats, but r1 and r2 can at most swap places, and since both are
    // added the sum stays the same.
    for (int repeat = 0; repeat < 5; ++repeat) {
      double trial[3];
      BuildTrialVector(trial, c.target, 5, 3, 1.0, 1.0, c.NP, bestit, pop, random);
      for (double v : trial) EXPECT_DOUBLE_EQ(v, c.expected) << c.NP << " " << c.target;
    }
  }
}

// ---------------------------------------------------------------------------
// FindBest and CopyVector
// ---------------------------------------------------------------------------

TEST(FindBest, IndicesOfTheSmallestValues) {
  struct Case {
    std::vector<double> values;
    int n;
    std::set<int> expected;
  };
  const Case cases[] = {
      {{5, 3, 9, 1, 7}, 2, {1, 3}},
      {{5, 3, 9, 1, 7}, 1, {3}},
      {{5, 3, 9, 1, 7}, 5, {0, 1, 2, 3, 4}},
      {{2, 2, 2, 2}, 2, {0, 1}},       // equal values: the earlier indices
      {{4, 1, 1, 1, 0}, 2, {1, 4}},    // ties among the rest: the first one stays
      {{-1, -5, 3, -5}, 2, {1, 3}},
      {{1, 2}, 0, {}},
  };
  StringConsole console;
  for (const Case& c : cases) {
    // One element more than needed, so that the case n = 0 still has a real array to pass.
    std::vector<int> idx(static_cast<size_t>(c.n) + 1, -1);
    ASSERT_EQ(FindBest(idx.data(), c.values.data(), c.n, static_cast<int>(c.values.size()), console), 1);
    // Compared as a set: which indices are found matters, not the order in which they are
    // returned.
    EXPECT_EQ(std::set<int>(idx.begin(), idx.begin() + c.n), c.expected);
  }
  EXPECT_EQ(console.Text(), "");
}

// Asking for three indices out of two values returns 0 and writes a message to the console, where
// a successful search returns 1 and prints nothing.
TEST(FindBest, MoreIndicesThanValuesIsRefused) {
  StringConsole console;
  const double values[2] = {1, 2};
  int idx[3] = {-1, -1, -1};
  EXPECT_EQ(FindBest(idx, values, 3, 2, console), 0);
  EXPECT_EQ(console.Text(), "n>d in FindBest()\n");
}

TEST(CopyVector, CopiesExactlyN) {
  double from[4] = {1, 2, 3, 4};
  double to[4] = {0, 0, 0, 0};
  // The destination comes before the source, and the fourth element must keep its 0.
  CopyVector(3, to, from);
  EXPECT_EQ(std::vector<double>(to, to + 4), (std::vector<double>{1, 2, 3, 0}));
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

TEST(DifferentialEvolution, InitialPopulationIsDrawnThenEvaluatedAsOneBatch) {
  EngineRun run;
  DeSettings s = SmallSettings();
  s.genmax = 1;
  TestObjective objective(Sphere);
  // Spread over [lower, upper] per variable.
  run.design.n = 3;
  run.design[1] = 0.25, run.design[2] = 0.5, run.design[3] = 0.75;
  DifferentialEvolution engine(s);
  DesignVector upper, lower;
  upper.n = lower.n = 3;
  // Element 0 is filler. The third variable has equal bounds, so each drawn member gets 0.5 there,
  // but its random number is still used up.
  const double lo[4] = {0, -1, 10, 0.5}, hi[4] = {0, 1, 20, 0.5};
  for (int i = 1; i <= 3; ++i) lower[i] = lo[i], upper[i] = hi[i];
  const DeProblem problem{objective, run.design, upper, lower, 0.0, false};
  UniformCombinedState replayShared;
  // The engine starts its generator from the negated seed, and the replay has to do the same to
  // follow it.
  DeRandom replay(-s.seed, replayShared);
  engine.Optimize(problem, run.Session());

  // The population as one batch, then each generation's trials as a
  // sequence.
  ASSERT_EQ(objective.batchSizes, (std::vector<int>{8}));
  ASSERT_EQ(objective.sequenceSizes, (std::vector<int>{8}));
  // Member 0 is the starting design itself and uses no draws. It is not clipped either: 0.75 stays
  // although the third variable's bounds are both 0.5.
  EXPECT_DOUBLE_EQ(objective.evaluated[0][1], 0.25);
  EXPECT_DOUBLE_EQ(objective.evaluated[0][3], 0.75);
  for (int i = 1; i < 8; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // Numbers are drawn member by member and, within a member, variable by variable; the replay
      // begins at member 1.
      const double u = replay.Next();
      EXPECT_DOUBLE_EQ(objective.evaluated[static_cast<size_t>(i)][j], lo[j] + u * (hi[j] - lo[j]));
    }
  }
}

// A rejected design draws its random error from the generator state the
// engine shares, between the draws of its own trial and those of the next
// member's trial.
TEST(DifferentialEvolution, ARejectedTrialsRandomErrorComesBeforeTheNextTrialsDraws) {
  for (const int strategy : {2, 7}) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.strategy = strategy;
    s.genmax = 1;
    const int NP = s.NP;
    const int D = s.D;
    std::int32_t objectiveSeed = 51238674;
    // The first trial (call NP) is rejected, as the run objective rejects a
    // design: a negated seed on the shared generator state.
    TestObjective objective([&](const DesignVector& d, int call) {
      // Call NP is the first trial, since calls 0 to NP - 1 evaluate the initial population. Other
      // designs get their normal error and draw nothing.
      if (call != NP) return Sphere(d, call);
      objectiveSeed = -objectiveSeed;
      // The error lies between 5000 and 10000, far above any sphere cost in the population, so the
      // rejected trial cannot win its selection.
      return 5000.0 * UniformCombined(&objectiveSeed, run.shared) + 5000.0;
    });
    ASSERT_EQ(run.Run(s, objective).status, DeStatus::kCompleted);
    ASSERT_EQ(objective.evaluated.size(), static_cast<size_t>(2 * NP));

    // The replay: the initial population's draws, trial 0, the rejection's
    // draw, trial 1.
    UniformCombinedState replayShared;
    DeRandom replay(-s.seed, replayShared);
    PopulationTable population;
    int bestMember = 0;
    for (int i = 0; i < NP; ++i) {
      const DesignVector& member = objective.evaluated[static_cast<size_t>(i)];
      for (int j = 0; j < D; ++j) {
        // The value is taken from the recorded design, but the number must still be drawn to move
        // the replay along. Member 0 used none.
        if (i > 0) replay.Next();
        population.Row(i)[j] = member[j + 1];
      }
      // Strictly smaller, so among equal costs the earliest member stays the best.
      if (Sphere(member, i) < Sphere(objective.evaluated[static_cast<size_t>(bestMember)], 0)) {
        bestMember = i;
      }
    }
    const double* bestit = population.Row(bestMember);
    double trial[MAXDIM] = {};
    BuildTrialVector(trial, 0, strategy, D, s.F, s.CR, NP, bestit, population, replay);
    for (int j = 0; j < D; ++j) EXPECT_DOUBLE_EQ(objective.evaluated[NP][j + 1], trial[j]);

    DeRandom unrejected = replay;
    UniformCombinedState unrejectedShared = replayShared;
    // A second generator at the point just before the rejection's draw. It needs its own copy of
    // the shared state, because the next draw changes the first one.
    DeRandom withoutDraw(unrejected.Word(), unrejectedShared);
    // The objective flips the sign of its seed before drawing, so the replay starts with the
    // negative value.
    std::int32_t replaySeed = -51238674;
    UniformCombined(&replaySeed, replayShared);
    BuildTrialVector(trial, 1, strategy, D, s.F, s.CR, NP, bestit, population, replay);
    for (int j = 0; j < D; ++j) EXPECT_DOUBLE_EQ(objective.evaluated[NP + 1][j + 1], trial[j]);

    // Without the rejection's draw the second trial would differ.
    double other[MAXDIM] = {};
    BuildTrialVector(other, 1, strategy, D, s.F, s.CR, NP, bestit, population, withoutDraw);
    // Shows that the comparison above has force: leaving out the one draw leads to a different
    // second trial.
    EXPECT_FALSE(std::equal(trial, trial + D, other)) << strategy;
  }
}

TEST(DifferentialEvolution, EveryStrategyImprovesASphere) {
  for (int strategy = 1; strategy <= 10; ++strategy) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.strategy = strategy;
    s.NP = 20;
    s.genmax = 40;
    s.CR = strategy <= 5 ? 0.9 : 0.5;
    TestObjective objective(Sphere);
    const DeResult result = run.Run(s, objective);
    ASSERT_EQ(result.status, DeStatus::kCompleted);
    // Member 0 starts at (0.9, 0.9, 0.9): cost 1.08.
    EXPECT_LT(result.cost, 1e-3) << strategy;
    // The cost reported and the design written back must belong together, so the cost is computed
    // afresh from the design.
    EXPECT_DOUBLE_EQ(Sphere(run.design, 0), result.cost) << strategy;
    // The best-so-far column of the log never rises.
    double previous = 1e300;
    for (const std::string& line : run.LogLines()) {
      // A log line starts with the evaluation count and three blanks; the number after them is the
      // best cost so far.
      const double c = std::stod(line.substr(line.find("   ") + 3));
      EXPECT_LE(c, previous);
      previous = c;
    }
  }
}

TEST(DifferentialEvolution, LogLinesCountEvaluationsAndTheReportFollows) {
  EngineRun run;
  DeSettings s = SmallSettings();
  s.genmax = 4;
  s.D = 2;
  TestObjective objective(Sphere);
  const DeResult result = run.Run(s, objective);
  const std::vector<std::string> lines = run.LogLines();
  ASSERT_EQ(lines.size(), 4u);
  for (int g = 1; g <= 4; ++g) {
    char prefix[32];
    // The count includes the initial population, so generation 1 shows 16 and generation 4 shows
    // 40.
    std::snprintf(prefix, sizeof prefix, "%d   ", 8 * (g + 1));
    EXPECT_EQ(lines[static_cast<size_t>(g - 1)].rfind(prefix, 0), 0u) << lines[static_cast<size_t>(g - 1)];
  }
  EXPECT_EQ(result.evaluations, 40);
  EXPECT_EQ(result.generations, 4);

  char report[1024];
  // The report numbers the variables from 0 and the design from 1, so best[0] is design[1]. The
  // layout, down to the padding, is compared as text.
  std::snprintf(report, sizeof report,
                "\n\n\n Best-so-far obj. funct. value = %-15.10g\n\n best[0]=%-15.10g\n "
                "best[1]=%-15.10g\n\n Generation=4  NFEs=40   DE Strategy: 7   DS Strategy 0\n "
                "NP=8    F=0.8     CR=0.9     cost-variance=%-10.5g\n",
                result.cost, run.design[1], run.design[2], result.cvar);
  const std::string log = run.dir.Read("DEout.txt");
  ASSERT_GE(log.size(), std::string(report).size());
  // Only the end of the log is compared, which also proves that nothing is written after the
  // report.
  EXPECT_EQ(log.substr(log.size() - std::string(report).size()), report);
  EXPECT_DOUBLE_EQ(Sphere(run.design, 0), result.cost);

  const MonitorState m = run.monitor.Snapshot();
  EXPECT_TRUE(m.optimizationComplete);
  // One repaint and one pump per generation, then the closing repaint.
  EXPECT_EQ(run.services.Repaints(), 5);
  EXPECT_EQ(run.services.Pumps(), 4);
}

TEST(DifferentialEvolution, PrintsEveryFiftiethGeneration) {
  EngineRun run;
  DeSettings s = SmallSettings();
  s.genmax = 100;
  s.NP = 4;
  TestObjective objective(Sphere);
  run.Run(s, objective);
  // Generations 50 and 100 are the ones printed, and the repeated refresh adds nothing to the
  // console.
  EXPECT_EQ(run.console.Text(), "50\n100\n");
}

// A trial replaces its member when it is at least as good, but the best changes only for a
// strictly lower cost. Equal costs therefore move the population while the best design stays in
// place.
TEST(DifferentialEvolution, SelectionAgainstMemberI) {
  // After the initial population (cost 1), trials score 1 (equal), 2 (worse)
  // or 0.5 (better).
  struct Case {
    double trialCost;
    bool replaces;
    bool bestChanges;
  };
  for (const Case c : {Case{1.0, true, false}, Case{2.0, false, false}, Case{0.5, true, true}}) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.genmax = 1;
    s.iade = 1;  // the step sees the next generation after selection
    RecordingExtensions ext;
    // Calls 0 to 7 are the initial population and all cost 1; the eight trials that follow share
    // the cost of the case.
    TestObjective objective([&](const DesignVector&, int call) { return call < 8 ? 1.0 : c.trialCost; });
    const DeResult result = run.Run(s, objective, 0.0, &ext);
    ASSERT_EQ(ext.nextRows.size(), 1u);
    for (int i = 0; i < 8; ++i) {
      const DesignVector& trial = objective.evaluated[static_cast<size_t>(8 + i)];
      const std::vector<double> trialValues(trial.value.begin() + 1, trial.value.begin() + 4);
      // A rejected trial must leave the old member in the next generation, value for value.
      const auto& expected = c.replaces ? trialValues : ext.currentRows[0][static_cast<size_t>(i)];
      EXPECT_EQ(ext.nextRows[0][static_cast<size_t>(i)], expected) << i;
    }
    // A trial as good as cmin leaves best at member 0 (the first of equals).
    const auto& best = ext.bests[0];
    if (c.bestChanges) {
      const DesignVector& first = objective.evaluated[8];
      // The eight trials score 0.5 alike, so the first one becomes the best and the later ones do
      // not displace it.
      EXPECT_EQ(best, std::vector<double>(first.value.begin() + 1, first.value.begin() + 4));
      EXPECT_DOUBLE_EQ(result.cost, 0.5);
    } else {
      EXPECT_EQ(best, (std::vector<double>{0.9, 0.9, 0.9}));
      EXPECT_DOUBLE_EQ(result.cost, 1.0);
    }
  }
}

TEST(DifferentialEvolution, RefreshSchedulesThePublication) {
  struct Case {
    int refresh;
    std::vector<int> generationAtRepaint;
  };
  // A generation is published when generation - 1 is a multiple of the refresh: with 5 these are
  // 1, 6 and 11, and the repaints in between still show the earlier one.
  const Case cases[] = {
      {5, {1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 11, 11}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, {1, 1, 1, 4, 4, 4, 7, 7, 7, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.genmax = 12;
    s.refresh = c.refresh;
    std::vector<int> seen;
    std::vector<long> evaluations;
    std::vector<int> variableCounts;
    bool newBestEveryGeneration = true;
    run.services.OnRepaint([&] {
      const MonitorState m = run.monitor.Snapshot();
      // The closing repaint comes after the run is marked complete and does not belong to the
      // schedule.
      if (m.optimizationComplete) return;
      newBestEveryGeneration = newBestEveryGeneration && m.newBest;
      seen.push_back(m.generation);
      evaluations.push_back(m.deEvaluations);
      variableCounts.push_back(m.deVariableCount);
      // Cleared after each look, so that finding it set next time means the engine has set it
      // again, even in a generation that was not published.
      run.monitor.Update([](MonitorState& state) { state.newBest = false; });
    });
    TestObjective objective(Sphere);
    run.Run(s, objective);
    EXPECT_EQ(seen, c.generationAtRepaint) << c.refresh;
    EXPECT_TRUE(newBestEveryGeneration);
    for (size_t k = 0; k < seen.size(); ++k) {
      // The count must belong to the generation shown and not to the one just computed; at
      // generation 6 it is 56.
      EXPECT_EQ(evaluations[k], 8L * (seen[k] + 1));
      EXPECT_EQ(variableCounts[k], 3);
    }
    const MonitorState m = run.monitor.Snapshot();
    EXPECT_GT(m.costDeviation, 0.0);
    EXPECT_DOUBLE_EQ(m.bestVector[0], 0.0);  // 1-based
  }
}

// However the run ends, between two refreshes or at one, the monitor holds
// the last generation when it has finished: the final status then agrees
// with the log's summary, and progress reads complete.
TEST(DifferentialEvolution, FinishedPublishesTheLastGenerationWhateverTheRefresh) {
  struct Case {
    const char* why;
    int genmax;
    int refresh;
    int stopAtRepaint;  // 0: none
    int generations;
  };
  const Case cases[] = {
      {"limit between refreshes", 12, 5, 0, 12},
      {"limit at a refresh", 11, 5, 0, 11},
      {"every generation published", 4, 1, 0, 4},
      {"stopped between refreshes", 40, 10, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EngineRun run;
    DeSettings s = SmallSettings();
    s.genmax = c.genmax;
    s.refresh = c.refresh;
    int repaints = 0;
    run.services.OnRepaint([&] {
      // Counting starts at 1, so a stopAtRepaint of 0 never matches and the run goes to its limit.
      if (++repaints == c.stopAtRepaint) run.monitor.RequestStop();
    });
    TestObjective objective(Sphere);
    const DeResult result = run.Run(s, objective);
    ASSERT_EQ(result.generations, c.generations);
    const MonitorState m = run.monitor.Snapshot();
    EXPECT_TRUE(m.optimizationComplete);
    EXPECT_EQ(m.generation, c.generations);
    // The limit shown becomes the number of generations really run: for the stopped case 3 and not
    // 40, so the progress reads full.
    EXPECT_EQ(m.generationLimit, c.generations);
    EXPECT_EQ(m.deEvaluations, 8L * (c.generations + 1));
    EXPECT_EQ(m.deVariableCount, 3);
    // The result holds the variance of the costs, the monitor its square root.
    EXPECT_DOUBLE_EQ(m.costDeviation, std::sqrt(result.cvar));
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.bestVector[static_cast<size_t>(j)], run.design[j]) << j;
    const std::string log = run.dir.Read("DEout.txt");
    EXPECT_NE(log.find(StringPrintf("Generation=%d  NFEs=%ld ", c.generations, 8L * (c.generations + 1))),
              std::string::npos);
  }
}

TEST(DifferentialEvolution, StopRequestEndsTheLoopAtTheNextGeneration) {
  EngineRun run;
  DeSettings s = SmallSettings();
  s.genmax = 10;
  int repaints = 0;
  run.services.OnRepaint([&] {
    // Asked for during the repaint of generation 2. The engine finds it before starting generation
    // 3, so two generations are logged.
    if (++repaints == 2) run.monitor.RequestStop();
  });
  TestObjective objective(Sphere);
  const DeResult result = run.Run(s, objective);
  EXPECT_EQ(result.generations, 2);
  EXPECT_EQ(run.LogLines().size(), 2u);
  // The engine takes the request away when it obeys it, so a later run on the same monitor would
  // not stop at once.
  EXPECT_FALSE(run.monitor.StopRequested());
  // A requested stop ends the run without any of the prompts.
  EXPECT_TRUE(run.services.Questions().empty());
  EXPECT_TRUE(run.monitor.Snapshot().optimizationComplete);
}

// Repeats the exact wording of the prompt. %f gives six decimals, so a variance of 0 appears as
// 0.000000.
std::string ToleranceQuestion(double cvar, double tol) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Error variance in the population (cvar = %f)\nis less than the requested "
                "tolerance, tol = %f.\nDo you want to continue optimization?",
                cvar, tol);
  return text;
}
std::string GenmaxQuestion(int genmax) {
  return "genmax=" + std::to_string(genmax) +
         " has been attained.\nDo you want to continue optimization?";
}
std::string MinimumQuestion(double cmin, double minimum) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Error = %f is less than the requested minimum = %f.\nDo you want to continue "
                "optimization?",
                cmin, minimum);
  return text;
}

TEST(DifferentialEvolution, GenerationLimitPromptDoublesGenmax) {
  EngineRun run({Answer::kYes, Answer::kNo});
  DeSettings s = SmallSettings();
  s.genmax = 3;
  TestObjective objective(Sphere);
  const DeResult result = run.Run(s, objective);
  // Yes at 3 doubles the limit to 6, where the question comes again with the new number and No
  // ends the run.
  EXPECT_EQ(run.services.Questions(), (std::vector<std::string>{GenmaxQuestion(3), GenmaxQuestion(6)}));
  EXPECT_EQ(result.generations, 6);
  EXPECT_EQ(run.LogLines().size(), 6u);
}

TEST(DifferentialEvolution, TolerancePromptComesFirstAndItsNoStopsAtOnce) {
  // A constant objective has no cost variance. Every test would ask in
  // generation 1 (genmax 1, minimum above the cost).
  EngineRun run({Answer::kNo});
  run.minimumValue = 5.0;
  DeSettings s = SmallSettings();
  s.genmax = 1;
  TestObjective objective([](const DesignVector&, int) { return 1.0; });
  run.Run(s, objective, 0.001);
  EXPECT_EQ(run.services.Questions(), (std::vector<std::string>{ToleranceQuestion(0.0, 0.001)}));
  // The minimum is lowered only by a Yes to its own question, which was never reached here.
  EXPECT_DOUBLE_EQ(run.minimumValue, 5.0);
}

TEST(DifferentialEvolution, ThePromptsOfOneGenerationInTheirOrder) {
  // Yes to all three in generation 1; in generation 2 the tolerance is
  // cvar * 0.001 = 0 (no longer above the variance), genmax is 2, and the
  // minimum has become 5.
  EngineRun run({Answer::kYes, Answer::kYes, Answer::kYes, Answer::kNo, Answer::kNo});
  run.minimumValue = 50.0;
  DeSettings s = SmallSettings();
  s.genmax = 1;
  TestObjective objective([](const DesignVector&, int) { return 1.0; });
  const DeResult result = run.Run(s, objective, 0.001);
  // In generation 2 the minimum question still follows a No at the generation limit, unlike a No
  // to the tolerance question, which ends the asking at once.
  EXPECT_EQ(run.services.Questions(),
            (std::vector<std::string>{ToleranceQuestion(0.0, 0.001), GenmaxQuestion(1),
                                      MinimumQuestion(1.0, 50.0), GenmaxQuestion(2),
                                      MinimumQuestion(1.0, 5.0)}));
  EXPECT_EQ(result.generations, 2);
  // The first Yes divides 50 by ten; the No in generation 2 leaves the 5 as it is.
  EXPECT_DOUBLE_EQ(run.minimumValue, 5.0);
}

TEST(DifferentialEvolution, MinimumPromptLowersTheMinimumForLaterRuns) {
  EngineRun run({Answer::kYes, Answer::kNo});
  run.minimumValue = 0.01;
  DeSettings s = SmallSettings();
  // High enough that the cost falls below both minimum values before the limit is reached, so no
  // limit question mixes in.
  s.genmax = 200;
  s.NP = 12;
  TestObjective objective(Sphere);
  run.Run(s, objective);
  ASSERT_EQ(run.services.Questions().size(), 2u);
  EXPECT_NE(run.services.Questions()[0].find("requested minimum = 0.010000"), std::string::npos);
  EXPECT_NE(run.services.Questions()[1].find("requested minimum = 0.001000"), std::string::npos);
  EXPECT_DOUBLE_EQ(run.minimumValue, 0.001);
  // A later run keeps the lowered value (the session owns it).
  EngineRun later({Answer::kNo});
  // Passed on by hand because each EngineRun has its own minimum; the engine changes it through
  // the session's reference.
  later.minimumValue = run.minimumValue;
  TestObjective again(Sphere);
  later.Run(s, again);
  ASSERT_EQ(later.services.Questions().size(), 1u);
  EXPECT_NE(later.services.Questions()[0].find("requested minimum = 0.001000"), std::string::npos);
}

TEST(DifferentialEvolution, NegativeErrorPrompt) {
  // The first trial scores -1; a recalculation gives 0.25.
  struct Case {
    Answer answer;
    double expectedCost;
    int objectiveCalls;
  };
  for (const Case c : {Case{Answer::kYes, 0.25, 8 + 8 + 1}, Case{Answer::kNo, -1.0, 8 + 8}}) {
    EngineRun run({c.answer});
    DeSettings s = SmallSettings();
    s.genmax = 1;
    s.iade = 1;
    RecordingExtensions ext;
    TestObjective objective([](const DesignVector&, int call) {
      // The initial costs are 1 to 8, call 8 is the negative trial and the other trials cost 50.
      // The recalculation is call 16 because the whole generation, calls 8 to 15, is evaluated
      // before selection asks about the error.
      return call < 8 ? 1.0 + call : call == 8 ? -1.0 : call == 16 ? 0.25 : 50.0;
    });
    const DeResult result = run.Run(s, objective, 0.0, &ext);
    // The recalculation question, then the generation limit (and, for an
    // accepted negative cost, the minimum test).
    ASSERT_EQ(run.services.Questions().size(), c.answer == Answer::kYes ? 2u : 3u);
    // A cost of 0.25 is above the minimum of 0 and raises no third question, while the accepted -1
    // does.
    EXPECT_EQ(run.services.Questions()[1], GenmaxQuestion(1));
    EXPECT_EQ(run.services.Questions()[0],
              "Error=-1.000000 < 0!\nThis may be a result of other programs running.Do you want "
              "to recalculate the error?");
    EXPECT_EQ(objective.calls, c.objectiveCalls);
    EXPECT_DOUBLE_EQ(result.cost, c.expectedCost);
    // A recalculation is not an evaluation of its own.
    EXPECT_EQ(result.evaluations, 16);
    // The recalculation must use the very same design, not a newly built trial.
    if (c.answer == Answer::kYes) {
      // The same trial was evaluated again.
      EXPECT_EQ(objective.evaluated[16].value, objective.evaluated[8].value);
    } else {
      // The negative cost stays out of the mean but counts in its divisor.
      ASSERT_EQ(ext.cmeans.size(), 2u);
      const std::vector<double>& costs = ext.costs[1];
      EXPECT_DOUBLE_EQ(costs[0], -1.0);
      double sum = 0.0;
      // With -1 accepted for member 0 and the other members still at 2 to 8, the sum is 35 and the
      // mean 35 / 8 = 4.375, not 35 / 7.
      for (double cost : costs) sum += cost >= 0.0 ? cost : 0.0;
      EXPECT_DOUBLE_EQ(ext.cmeans[1], sum / 8);
    }
  }
}

TEST(DifferentialEvolution, OptionalStepsRunOnTheirSchedules) {
  EngineRun run;
  DeSettings s = SmallSettings();
  s.genmax = 6;
  s.hybridization = 14;
  // Hybridization runs in generations divisible by the frequency, here 2, 4 and 6, while the IADE
  // step runs in each one.
  s.frequency = 2;
  s.iade = 1;
  RecordingExtensions ext;
  TestObjective objective(Sphere);
  run.Run(s, objective, 0.0, &ext);
  EXPECT_EQ(ext.hybridGens, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(ext.iadeGens, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(ext.constraintGens.empty());
  EXPECT_EQ(ext.targetChoices, 0);  // BR = 0: every member is its own target
  EXPECT_EQ(ext.cmeans.size(), 7u);  // initial population and each generation

  EngineRun vbde;
  // The settings are reused, so genmax is still 6. With BR above 0 the target is chosen through
  // the extension once per trial, which makes 48 calls.
  s.BR = 0.5;
  s.hybridization = 0;
  RecordingExtensions choices;
  TestObjective again(Sphere);
  vbde.Run(s, again, 0.0, &choices);
  EXPECT_EQ(choices.targetChoices, 8 * 6);
  EXPECT_TRUE(choices.hybridGens.empty());
}

TEST(DifferentialEvolution, ImmuneModeKeepsInfeasibleFlags) {
  // Designs whose first variable exceeds 0.5 are infeasible.
  EngineRun run;
  DeSettings s = SmallSettings();
  s.genmax = 5;
  s.iade = 1;
  RecordingExtensions ext;
  TestObjective objective(Sphere);
  // A penalty above 0 marks a design as infeasible; the error itself stays that of the sphere.
  objective.penalty = [](const DesignVector& d) { return d[1] > 0.5 ? 1.0 : 0.0; };
  run.Run(s, objective, 0.0, &ext, true);
  ASSERT_EQ(ext.infeasibleCounts.size(), 5u);
  for (size_t g = 0; g < 5; ++g) {
    // The engine keeps the count beside the flags, and the two must still agree after selection
    // has replaced members.
    EXPECT_EQ(ext.infeasibleCounts[g], ext.infeasibleFlags[g]) << g;
  }
  // Member 0 starts at 0.9: at least one infeasible member at the start.
  for (size_t g = 0; g < ext.constraintGens.size(); ++g) {
    // The IADE step records one count per generation beginning with generation 1, so generation g
    // is found at index g - 1.
    const size_t at = static_cast<size_t>(ext.constraintGens[g] - 1);
    const int feasible = 8 - ext.infeasibleCounts[at];
    EXPECT_GT(feasible, 0);
    // The constraint step is expected only when some members are feasible but fewer than NP - 2
    // are, which for NP = 8 means 1 to 5.
    EXPECT_LT(feasible, 8 - 2);
  }
}

TEST(DifferentialEvolution, SameSeedSameRun) {
  // Each run has its own generator state, so the seed alone decides the sequence and the logs must
  // agree character by character.
  std::string logs[2];
  for (std::string& log : logs) {
    EngineRun run;
    DeSettings s = SmallSettings();
    s.genmax = 10;
    TestObjective objective(Sphere);
    run.Run(s, objective);
    log = run.dir.Read("DEout.txt");
  }
  EXPECT_EQ(logs[0], logs[1]);
  // Guards against two missing logs passing as equal.
  EXPECT_FALSE(logs[0].empty());
}

// ---------------------------------------------------------------------------
// The engine and its reporter
// ---------------------------------------------------------------------------

// Records every call of the engine as a line and answers from a script. It
// has no window, monitor, console or file behind it.
class RecordingReporter final : public DeReporter {
 public:
  void SettingsRead(const DeSettings& s) override { Add(StringPrintf("settings NP=%d", s.NP)); }
  void Refused(const std::string& message) override { Add("refused " + message); }
  void DesignSizeDiffers(int D, int n) override { Add(StringPrintf("size D=%d n=%d", D, n)); }
  bool OpenLog() override {
    Add("open");
    return logOpens;
  }
  bool TakeStopRequest() override {
    // Each poll is counted, but only the one that finds the request is recorded, so the list of
    // calls stays free of the empty polls. With stopAtPoll = 0 none matches, as the count starts
    // at 1.
    if (++polls != stopAtPoll) return false;
    Add("stop");
    return true;
  }
  bool RecalculateNegativeError(double e) override {
    Add(StringPrintf("negative %g", e));
    return Answer();
  }
  void GenerationDone(const DeProgress& p) override {
    Add(StringPrintf("gen %d nfeval %ld", p.gen, p.nfeval));
    bestSizes.push_back(p.best.size());
  }
  bool ContinueBelowTolerance(double cvar, double tol) override {
    Add("tolerance");
    return Answer();
  }
  bool ContinueAtGenerationLimit(int genmax) override {
    Add(StringPrintf("limit %d", genmax));
    return Answer();
  }
  bool ContinueBelowMinimum(double cmin, double minimum) override {
    Add(StringPrintf("minimum %g", minimum));
    return Answer();
  }
  void Finished(const DeProgress& p) override {
    Add(StringPrintf("finished gen %d nfeval %ld", p.gen, p.nfeval));
    finalCost = p.cmin;
    // Copied out, because the progress only refers to values that belong to the engine.
    finalBest.assign(p.best.begin(), p.best.end());
  }

  bool logOpens = true;
  int stopAtPoll = 0;             // the poll that finds a stop request (0: none)
  std::vector<bool> answers;      // to the questions in turn, then No
  std::vector<std::string> calls;
  std::vector<size_t> bestSizes;
  double finalCost = 0.0;
  std::vector<double> finalBest;

 private:
  void Add(std::string line) { calls.push_back(std::move(line)); }
  bool Answer() {
    // Questions beyond the script get No, so a run cannot continue without a scripted Yes.
    if (next_ >= answers.size()) return false;
    return answers[next_++];
  }
  int polls = 0;
  size_t next_ = 0;
};

// One run of the engine on the sphere with only a reporter to talk to. The
// design has `variables` entries, all 0.9; the bounds are [0, 1].
DeResult RunReportedTo(DeReporter& reporter, const DeSettings& s, TestObjective& objective,
                       DesignVector& design, int variables) {
  DesignVector upper, lower;
  design.n = upper.n = lower.n = variables;
  for (int i = 1; i <= variables; ++i) design[i] = 0.9, upper[i] = 1.0, lower[i] = 0.0;
  StringConsole console;
  UniformCombinedState shared;
  // The sphere's cost is never below 0, so the minimum question does not arise in these runs.
  double minimumValue = 0.0;
  DifferentialEvolution engine(s);
  const DeProblem problem{objective, design, upper, lower, 0.0, false};
  return engine.Optimize(problem, DeSession{reporter, console, shared, minimumValue});
}

TEST(DeReporterCalls, ARunTellsItsReporterEachStepInOrder) {
  // A Yes at the generation limit of 2 lets the run go on; the stop request
  // found before generation 4 ends it.
  RecordingReporter reporter;
  reporter.answers = {true};
  // The engine polls once before each generation, so the fourth poll falls before generation 4.
  // The Yes had raised the limit from 2 to 4, so without the stop that generation would still run.
  reporter.stopAtPoll = 4;
  DeSettings s = SmallSettings();
  s.genmax = 2;
  TestObjective objective(Sphere);
  DesignVector design;
  const DeResult result = RunReportedTo(reporter, s, objective, design, 4);

  EXPECT_EQ(reporter.calls,
            (std::vector<std::string>{"settings NP=8", "size D=3 n=4", "open", "gen 1 nfeval 16",
                                      "gen 2 nfeval 24", "limit 2", "gen 3 nfeval 32", "stop",
                                      "finished gen 3 nfeval 32"}));
  // The reporter is given the D = 3 values the engine works on, although the design has four
  // entries.
  EXPECT_EQ(reporter.bestSizes, (std::vector<size_t>{3, 3, 3}));
  // The reporter is given the result the caller gets.
  ASSERT_EQ(result.status, DeStatus::kCompleted);
  EXPECT_EQ(result.cost, reporter.finalCost);
  EXPECT_EQ(reporter.finalBest, (std::vector<double>{design[1], design[2], design[3]}));
  // The fourth entry lies beyond D and keeps its starting value when the best design is written
  // back.
  EXPECT_DOUBLE_EQ(design[4], 0.9);
}

TEST(DeReporterCalls, ARunThatCannotStartEvaluatesNothing) {
  struct Case {
    const char* name;
    int genmax;
    bool logOpens;
    DeStatus status;
    std::vector<std::string> calls;
  };
  // The refusal comes before the log is opened, hence no "open" in its list. In neither case is
  // the reporter told that the run has finished, since it never began.
  const Case cases[] = {
      {"refused", 0, true, DeStatus::kRefused,
       {"settings NP=8", "refused DE Error! genmax=0, should be > 0\n"}},
      {"no log", 3, false, DeStatus::kCannotOpenOutput, {"settings NP=8", "open"}},
  };
  for (const Case& c : cases) {
    RecordingReporter reporter;
    reporter.logOpens = c.logOpens;
    DeSettings s = SmallSettings();
    s.genmax = c.genmax;
    TestObjective objective(Sphere);
    DesignVector design;
    const DeResult result = RunReportedTo(reporter, s, objective, design, 3);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(reporter.calls, c.calls) << c.name;
    EXPECT_EQ(objective.calls, 0) << c.name;
    // The caller's design must come back unchanged when no run took place.
    EXPECT_DOUBLE_EQ(design[1], 0.9) << c.name;
  }
}

}  // namespace
}  // namespace korvane
