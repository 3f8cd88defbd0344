#include "optim/differential_evolution.h"

#include <cmath>
#include <span>
#include <utility>

namespace korvane {
namespace {

// A draw of a member index 0..NP-1 (truncation of the product).
int DrawIndex(DeRandom& random, int NP) { return static_cast<int>(random.Next() * NP); }

}  // namespace

// Members hold D values; the objective takes the run's whole design vector.
// The two differ in length when the data file counts the variables
// otherwise than the design has them; the entries beyond the members' keep
// the values the run started with.
class MemberObjective final : public Objective {
 public:
  MemberObjective(Objective& inner, const DesignVector& base, int D)
      : inner_(inner), base_(base), D_(D) {}

  DesignVector Full(const DesignVector& member) const {
    DesignVector full = base_;
    CopyVector(D_, full.data1() + 1, member.data1() + 1);
    return full;
  }

  double Evaluate(const DesignVector& design) override { return inner_.Evaluate(Full(design)); }

  void EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                     std::span<double> penalties) override {
    full_.clear();
    for (const DesignVector& design : designs) full_.push_back(Full(design));
    inner_.EvaluateBatch(full_, errors, penalties);
  }

  void EvaluateSequence(CandidateSequence& candidates, std::span<DesignVector> designs,
                        std::span<double> errors, std::span<double> penalties) override {
    // The candidates are built into whole vectors.
    class Padded final : public CandidateSequence {
     public:
      Padded(CandidateSequence& members, const DesignVector& base) : members_(members), base_(base) {}
      void Build(int k, DesignVector& design) override {
        design = base_;
        members_.Build(k, design);
      }
      GeneratorMark Mark() const override { return members_.Mark(); }
      void Rewind(const GeneratorMark& mark) override { members_.Rewind(mark); }

     private:
      CandidateSequence& members_;
      const DesignVector& base_;
    } padded(candidates, base_);
    inner_.EvaluateSequence(padded, designs, errors, penalties);
  }

  double LastPenalty() const override { return inner_.LastPenalty(); }
  bool StopRequested() const override { return inner_.StopRequested(); }

 private:
  Objective& inner_;
  DesignVector base_;
  int D_;
  std::vector<DesignVector> full_;
};

namespace {

// The trials of one generation, in member order: member i's target choice
// and trial draws follow the draws of member i - 1's evaluation.
class TrialSequence final : public CandidateSequence {
 public:
  TrialSequence(DeWorkspace& w, DeExtensions* extensions) : w_(w), extensions_(extensions) {}

  void Build(int i, DesignVector& design) override {
    const DeSettings& s = w_.settings;
    int target = i;
    if (s.BR > 0.0 && extensions_ != nullptr) target = extensions_->ChooseTarget(w_, i);
    BuildTrialVector(design.data1() + 1, target, s.strategy, w_.D, s.F, s.CR, w_.NP,
                     w_.bestit.data(), *w_.current, w_.random);
  }
  GeneratorMark Mark() const override { return w_.random.Mark(); }
  void Rewind(const GeneratorMark& mark) override { w_.random.Rewind(mark); }

 private:
  DeWorkspace& w_;
  DeExtensions* extensions_;
};

}  // namespace

void CopyVector(int n, double* destination, const double* source) {
  for (int i = 0; i < n; ++i) destination[i] = source[i];
}

void BuildTrialVector(double* trial, int target, int strategy, int D, double F, double CR, int NP,
                      const double* bestit, const PopulationTable& population, DeRandom& random) {
  CopyVector(D, trial, population.Row(target));

  // r[1..5]; an index the population is too small to provide is the target
  // itself, so that no draw loop can run forever.
  int r[6] = {target, target, target, target, target, target};
  for (int k = 1; k <= 5; ++k) {
    if (NP <= k) continue;
    bool taken = true;
    while (taken) {
      r[k] = DrawIndex(random, NP);
      taken = r[k] == target;
      for (int m = 1; m < k && !taken; ++m) taken = r[k] == r[m];
    }
  }
  const double* x1 = population.Row(r[1]);
  const double* x2 = population.Row(r[2]);
  const double* x3 = population.Row(r[3]);
  const double* x4 = population.Row(r[4]);
  const double* x5 = population.Row(r[5]);

  const int formula = strategy > 5 ? strategy - 5 : strategy;
  const auto changed = [&](int n) {
    switch (formula) {
      case 1:
        return bestit[n] + F * (x2[n] - x3[n]);
      case 2:
        return x1[n] + F * (x2[n] - x3[n]);
      case 3:
        return trial[n] + F * (bestit[n] - trial[n]) + F * (x1[n] - x2[n]);
      case 4:
        return bestit[n] + F * (x1[n] + x2[n] - x3[n] - x4[n]);
      default:
        return x5[n] + F * (x1[n] + x2[n] - x3[n] - x4[n]);
    }
  };

  int n = static_cast<int>(random.Next() * D);
  if (strategy <= 5) {
    int L = 0;
    double u = 0.0;
    do {
      trial[n] = changed(n);
      n = (n + 1) % D;
      ++L;
      u = random.Next();
    } while (u < CR && L < D);
  } else {
    for (int L = 0; L < D; ++L) {
      const double u = random.Next();
      if (u < CR || L == D - 1) trial[n] = changed(n);
      n = (n + 1) % D;
    }
  }
}

bool FindBest(int* idx, const double* values, int n, int d, Console& console) {
  if (n > d) {
    console.Print("n>d in FindBest()\n");
    return 0;
  }
  if (n <= 0) return 1;
  const auto worstSlot = [&]() {
    int worst = 0;
    for (int k = 1; k < n; ++k) {
      if (values[idx[k]] > values[idx[worst]]) worst = k;
    }
    return worst;
  };
  for (int k = 0; k < n; ++k) idx[k] = k;
  int worst = worstSlot();
  for (int i = n; i < d; ++i) {
    if (values[i] < values[idx[worst]]) {
      idx[worst] = i;
      worst = worstSlot();
    }
  }
  return 1;
}

double DeWorkspace::ConfirmNonNegative(double e, const DesignVector& design, double* penalty) {
  while (e < 0.0 && session_->reporter.RecalculateNegativeError(e)) {
    e = members_->Evaluate(design);
    if (penalty != nullptr) *penalty = members_->LastPenalty();
  }
  return e;
}

double DeWorkspace::Evaluate(const double* vector, double* penalty) {
  DesignVector& design = problem_->design;
  CopyVector(D, design.data1() + 1, vector);
  const double e = members_->Evaluate(design);
  if (penalty != nullptr) *penalty = members_->LastPenalty();
  return ConfirmNonNegative(e, design, penalty);
}

void DeWorkspace::EvaluateBatch(const double* const* vectors, int count, double* errors,
                                double* penalties) {
  if (count <= 0) return;
  std::vector<DesignVector> designs(static_cast<size_t>(count), problem_->design);
  for (int k = 0; k < count; ++k) {
    CopyVector(D, designs[static_cast<size_t>(k)].data1() + 1, vectors[k]);
  }
  const std::span<double> penaltySpan =
      penalties != nullptr ? std::span<double>(penalties, static_cast<size_t>(count))
                           : std::span<double>();
  members_->EvaluateBatch(designs, std::span<double>(errors, static_cast<size_t>(count)),
                          penaltySpan);
  for (int k = 0; k < count; ++k) {
    if (errors[k] >= 0.0) continue;
    problem_->design = designs[static_cast<size_t>(k)];
    errors[k] = ConfirmNonNegative(errors[k], designs[static_cast<size_t>(k)],
                                   penalties != nullptr ? &penalties[k] : nullptr);
  }
}

Objective& DeWorkspace::objective() const { return *members_; }
Console& DeWorkspace::console() const { return session_->console; }
bool DeWorkspace::immuneSystem() const { return problem_->immuneSystem; }

struct DifferentialEvolution::Candidates {
  Candidates(int NP, const DesignVector& design, bool immuneSystem)
      : designs(static_cast<size_t>(NP), design),
        errors(static_cast<size_t>(NP), 0.0),
        penalties(immuneSystem ? static_cast<size_t>(NP) : 0, 0.0) {}

  // Member i's vector inside its design (D elements).
  double* Vector(int i) { return designs[static_cast<size_t>(i)].data1() + 1; }
  // Member i's penalty; 0 outside immune-system mode, where none is kept.
  double Penalty(int i) const {
    return penalties.empty() ? 0.0 : penalties[static_cast<size_t>(i)];
  }

  std::vector<DesignVector> designs;
  std::vector<double> errors;
  std::vector<double> penalties;  // immune-system mode only
};

DifferentialEvolution::DifferentialEvolution(const DeSettings& settings, DeExtensions* extensions)
    : settings_(settings), extensions_(extensions) {}

// Member 0 is the design as passed in, the others are spread between the
// bounds; all are drawn before any is evaluated, and the population is
// evaluated as one batch without the negative-error question.
void DifferentialEvolution::InitialPopulation(DeWorkspace& w, Candidates& candidates) {
  const DeProblem& problem = *w.problem_;
  const int D = w.D;
  const int NP = w.NP;
  const auto at = [](int i) { return static_cast<size_t>(i); };

  CopyVector(D, w.current->Row(0), problem.design.data1() + 1);
  for (int i = 1; i < NP; ++i) {
    double* row = w.current->Row(i);
    for (int j = 0; j < D; ++j) {
      const double u = w.random.Next();
      row[j] = problem.lower[j + 1] + u * (problem.upper[j + 1] - problem.lower[j + 1]);
    }
  }
  for (int i = 0; i < NP; ++i) CopyVector(D, candidates.Vector(i), w.current->Row(i));
  w.members_->EvaluateBatch(candidates.designs, candidates.errors, candidates.penalties);
  for (int i = 0; i < NP; ++i) {
    w.cost[at(i)] = candidates.errors[at(i)];
    ++w.nfeval;
    if (problem.immuneSystem && candidates.Penalty(i) > 0.0) {
      w.infeasible[at(i)] = 1;
      ++w.infeasibleCount;
    }
  }

  int bestMember = 0;
  w.cmin = w.cost[0];
  for (int i = 1; i < NP; ++i) {
    if (w.cost[at(i)] < w.cmin) {
      w.cmin = w.cost[at(i)];
      bestMember = i;
    }
  }
  CopyVector(D, w.best.data(), w.current->Row(bestMember));
  CopyVector(D, w.bestit.data(), w.best.data());
}

// Member by member: the target choice, the trial and its evaluation (a
// rejected trial's random error moves the sequence the next trial draws
// from), then, in member order, the negative-error question and the
// selection.
void DifferentialEvolution::TrialsAndSelection(DeWorkspace& w, Candidates& candidates) {
  const DeProblem& problem = *w.problem_;
  TrialSequence trials(w, extensions_);
  w.members_->EvaluateSequence(trials, candidates.designs, candidates.errors,
                               candidates.penalties);
  for (int i = 0; i < w.NP; ++i) {
    double e = candidates.errors[static_cast<size_t>(i)];
    if (e < 0.0) {
      const DesignVector& trial = candidates.designs[static_cast<size_t>(i)];
      problem.design = trial;
      e = w.ConfirmNonNegative(
          e, trial,
          problem.immuneSystem ? &candidates.penalties[static_cast<size_t>(i)] : nullptr);
    }
    ++w.nfeval;
    Select(w, i, e, candidates.Vector(i), candidates.Penalty(i));
  }
}

// The trial competes with member i (not with its target); a trial as good
// as member i takes its place.
void DifferentialEvolution::Select(DeWorkspace& w, int i, double e, const double* trial,
                                   double penalty) {
  const size_t m = static_cast<size_t>(i);
  const bool immune = w.problem_->immuneSystem;
  if (e <= w.cost[m]) {
    w.cost[m] = e;
    CopyVector(w.D, w.next->Row(i), trial);
    if (e < w.cmin) {
      w.cmin = e;
      CopyVector(w.D, w.best.data(), trial);
    }
    if (immune) {
      w.infeasible[m] = penalty > 0.0 ? 1 : 0;
      w.infeasibleCount += w.infeasible[m];
    }
  } else {
    CopyVector(w.D, w.next->Row(i), w.current->Row(i));
    if (immune) w.infeasibleCount += w.infeasible[m];
  }
}

void DifferentialEvolution::OptionalSteps(DeWorkspace& w) {
  if (extensions_ == nullptr) return;
  const DeSettings& s = settings_;
  const int feasible = w.NP - w.infeasibleCount;
  if (w.problem_->immuneSystem && feasible > 0 && feasible < w.NP - 2) {
    extensions_->ConstraintStep(w);
  }
  if (s.hybridization != 0 && s.frequency > 0 && w.gen % s.frequency == 0) {
    extensions_->HybridStep(w);
  }
  if (s.iade != 0) extensions_->IadeStep(w);
}

void DifferentialEvolution::Statistics(DeWorkspace& w, bool skipNegative) {
  const int NP = w.NP;
  double sum = 0.0;
  for (int i = 0; i < NP; ++i) {
    const double c = w.cost[static_cast<size_t>(i)];
    if (!skipNegative || c >= 0.0) sum += c;
  }
  w.cmean = sum / NP;
  double squares = 0.0;
  for (int i = 0; i < NP; ++i) {
    const double d = w.cost[static_cast<size_t>(i)] - w.cmean;
    squares += d * d;
  }
  // A single member has no spread; dividing by NP - 1 would give 0 / 0.
  w.cvar = NP > 1 ? squares / (NP - 1) : 0.0;
  if (extensions_ != nullptr) extensions_->AfterStatistics(w);
}

DeResult DifferentialEvolution::Optimize(const DeProblem& problem, const DeSession& session) {
  const DeSettings& s = settings_;
  DeReporter& reporter = session.reporter;
  DeResult result;

  // Reported before the checks, so that what was read is shown even when a
  // check fails.
  reporter.SettingsRead(s);
  result.refusal = CheckDeSettings(s);
  if (!result.refusal.empty()) {
    reporter.Refused(result.refusal);
    result.status = DeStatus::kRefused;
    return result;
  }
  // Members hold D values; the rest of a longer design keeps its starting
  // values.
  if (problem.design.n != s.D) reporter.DesignSizeDiffers(s.D, problem.design.n);
  if (!reporter.OpenLog()) {
    result.status = DeStatus::kCannotOpenOutput;
    return result;
  }

  MemberObjective members(problem.objective, problem.design, s.D);
  DeWorkspace w(s, DeRandom(-s.seed, session.shared));
  w.problem_ = &problem;
  w.session_ = &session;
  w.members_ = &members;
  w.D = s.D;
  w.NP = s.NP;
  w.current = &tables_[0];
  w.next = &tables_[1];
  w.cost.assign(static_cast<size_t>(s.NP), 0.0);
  w.infeasible.assign(static_cast<size_t>(s.NP), 0);
  w.birthWeight.assign(static_cast<size_t>(s.NP), 1.0);
  w.best.assign(static_cast<size_t>(s.D), 0.0);
  w.bestit.assign(static_cast<size_t>(s.D), 0.0);
  const auto progress = [&w] { return DeProgress{w.gen, w.nfeval, w.cmin, w.cvar, w.best}; };

  Candidates candidates(s.NP, problem.design, problem.immuneSystem);
  InitialPopulation(w, candidates);
  Statistics(w, false);

  double tol = problem.tol;
  int genmax = s.genmax;
  while (w.gen < genmax) {
    if (reporter.TakeStopRequest()) {
      result.stopRequested = true;
      break;
    }
    ++w.gen;
    w.infeasibleCount = 0;

    TrialsAndSelection(w, candidates);
    OptionalSteps(w);
    CopyVector(w.D, w.bestit.data(), w.best.data());
    std::swap(w.current, w.next);
    // From the first generation on, negative costs stay out of the mean.
    Statistics(w, true);
    reporter.GenerationDone(progress());

    // The termination tests, in this order: a No to the first stops the
    // run before the others are asked.
    if (std::fabs(w.cvar) < tol) {
      if (!reporter.ContinueBelowTolerance(w.cvar, tol)) break;
      tol = w.cvar * 0.001;
    }
    if (w.gen == genmax && reporter.ContinueAtGenerationLimit(genmax)) genmax *= 2;
    if (w.cmin < session.minimumValue) {
      if (!reporter.ContinueBelowMinimum(w.cmin, session.minimumValue)) break;
      session.minimumValue *= 0.1;
    }
  }

  for (int j = 0; j < w.D; ++j) problem.design[j + 1] = w.best[static_cast<size_t>(j)];
  reporter.Finished(progress());

  result.status = DeStatus::kCompleted;
  result.cost = w.cmin;
  result.generations = w.gen;
  result.evaluations = w.nfeval;
  result.cvar = w.cvar;
  return result;
}

}  // namespace korvane
