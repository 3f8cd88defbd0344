#include "optim/differential_evolution.h"

#include <cmath>
#include <cstdarg>
#include <memory>
#include <span>
#include <utility>


#include "base/text_format.h"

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

int FindBest(int* idx, const double* values, int n, int d, Console& console) {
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
  while (e < 0.0) {
    const std::string text =
        StringPrintf("Error=%f < 0!\nThis may be a result of other programs running.", e) +
        "Do you want to recalculate the error?";
    if (!session_->services.AskYesNo(text)) break;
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

DifferentialEvolution::DifferentialEvolution(const DeSettings& settings, DeExtensions* extensions)
    : settings_(settings), extensions_(extensions) {}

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
  DeResult result;

  session.monitor.Update([&](MonitorState& m) { m.deSettings = MakeSettingsView(s); });

  const std::string refusal = CheckDeSettings(s);
  if (!refusal.empty()) {
    session.services.ShowMessage(refusal);
    result.status = DeStatus::kRefused;
    result.refusal = refusal;
    return result;
  }
  if (problem.design.n != s.D) {
    // The data file counts the variables otherwise than the design has
    // them: members hold D values, the rest of the design keeps its
    // starting values.
    session.console.Print("DE warning: D=%d, but the design has %d variables\n", s.D,
                          problem.design.n);
  }

  // The log is written as the run goes, a line per generation, so that it
  // can be followed and a run that is killed leaves the lines it wrote.
  std::FILE* out = std::fopen(session.outputFile.c_str(), "w");
  if (out == nullptr) {
    result.status = DeStatus::kCannotOpenOutput;
    return result;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closeLog(out, &std::fclose);

  const int D = s.D;
  const int NP = s.NP;
  const auto at = [](int i) { return static_cast<size_t>(i); };

  MemberObjective members(problem.objective, problem.design, D);
  DeWorkspace w(s, DeRandom(-s.seed, session.shared));
  w.problem_ = &problem;
  w.session_ = &session;
  w.members_ = &members;
  w.D = D;
  w.NP = NP;
  w.current = &tables_[0];
  w.next = &tables_[1];
  w.cost.assign(at(NP), 0.0);
  w.infeasible.assign(at(NP), 0);
  w.birthWeight.assign(at(NP), 1.0);
  w.best.assign(at(D), 0.0);
  w.bestit.assign(at(D), 0.0);
  double tol = problem.tol;
  int genmax = s.genmax;

  std::vector<DesignVector> batch(at(NP), problem.design);
  std::vector<double> errors(at(NP), 0.0);
  std::vector<double> penalties(problem.immuneSystem ? at(NP) : 0, 0.0);
  const auto trialOf = [&](int i) { return batch[at(i)].data1() + 1; };

  // Initial population: member 0 is the design as passed in, the others are
  // spread between the bounds; all are drawn before any is evaluated.
  CopyVector(D, w.current->Row(0), problem.design.data1() + 1);
  for (int i = 1; i < NP; ++i) {
    double* row = w.current->Row(i);
    for (int j = 0; j < D; ++j) {
      const double u = w.random.Next();
      row[j] = problem.lower[j + 1] + u * (problem.upper[j + 1] - problem.lower[j + 1]);
    }
  }
  for (int i = 0; i < NP; ++i) CopyVector(D, trialOf(i), w.current->Row(i));
  members.EvaluateBatch(batch, errors, penalties);
  for (int i = 0; i < NP; ++i) {
    w.cost[at(i)] = errors[at(i)];
    ++w.nfeval;
    if (problem.immuneSystem && penalties[at(i)] > 0.0) {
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
  Statistics(w, false);

  TrialSequence trials(w, extensions_);
  while (w.gen < genmax) {
    if (session.monitor.StopRequested()) {
      session.monitor.ClearStopRequest();
      break;
    }
    ++w.gen;
    w.infeasibleCount = 0;

    // Member by member: the target choice, the trial and its evaluation
    // (a rejected trial's random error moves the sequence the next trial
    // draws from).
    members.EvaluateSequence(trials, batch, errors, penalties);

    for (int i = 0; i < NP; ++i) {
      double e = errors[at(i)];
      if (e < 0.0) {
        problem.design = batch[at(i)];
        e = w.ConfirmNonNegative(e, batch[at(i)],
                                 problem.immuneSystem ? &penalties[at(i)] : nullptr);
      }
      ++w.nfeval;

      if (e <= w.cost[at(i)]) {
        w.cost[at(i)] = e;
        CopyVector(D, w.next->Row(i), trialOf(i));
        if (e < w.cmin) {
          w.cmin = e;
          CopyVector(D, w.best.data(), trialOf(i));
        }
        if (problem.immuneSystem) {
          w.infeasible[at(i)] = penalties[at(i)] > 0.0 ? 1 : 0;
          w.infeasibleCount += w.infeasible[at(i)];
        }
      } else {
        CopyVector(D, w.next->Row(i), w.current->Row(i));
        if (problem.immuneSystem) w.infeasibleCount += w.infeasible[at(i)];
      }
    }

    if (extensions_ != nullptr) {
      const int feasible = NP - w.infeasibleCount;
      if (problem.immuneSystem && feasible > 0 && feasible < NP - 2) extensions_->ConstraintStep(w);
      if (s.hybridization != 0 && s.frequency > 0 && w.gen % s.frequency == 0) {
        extensions_->HybridStep(w);
      }
      if (s.iade != 0) extensions_->IadeStep(w);
    }

    CopyVector(D, w.bestit.data(), w.best.data());
    std::swap(w.current, w.next);
    Statistics(w, true);

    if (w.gen % 50 == 0) session.console.Print("%d\n", w.gen);

    const bool publish = s.refresh == 1 || w.gen % s.refresh == 1;
    const double deviation = std::sqrt(w.cvar);
    session.monitor.Update([&](MonitorState& m) {
      m.newBest = true;
      if (!publish) return;
      m.deVariableCount = D;
      m.generation = w.gen;
      m.deEvaluations = w.nfeval;
      for (int j = 0; j < D && j + 1 < static_cast<int>(m.bestVector.size()); ++j) {
        m.bestVector[at(j + 1)] = w.best[at(j)];
      }
      m.costDeviation = deviation;
    });
    session.services.RepaintMainWindow();
    session.services.PumpWaitingMessages();

    std::fprintf(out, "%ld   %-15.10g\n", w.nfeval, w.cmin);
    std::fflush(out);

    if (std::fabs(w.cvar) < tol) {
      const std::string text = StringPrintf(
          "Error variance in the population (cvar = %f)\nis less than the requested tolerance, "
          "tol = %f.\nDo you want to continue optimization?",
          w.cvar, tol);
      if (!session.services.AskYesNo(text)) break;
      tol = w.cvar * 0.001;
    }
    if (w.gen == genmax) {
      const std::string text =
          StringPrintf("genmax=%d has been attained.\nDo you want to continue optimization?", genmax);
      if (session.services.AskYesNo(text)) genmax *= 2;
    }
    if (w.cmin < session.minimumValue) {
      const std::string text = StringPrintf(
          "Error = %f is less than the requested minimum = %f.\nDo you want to continue "
          "optimization?",
          w.cmin, session.minimumValue);
      if (!session.services.AskYesNo(text)) break;
      session.minimumValue *= 0.1;
    }
  }

  std::fprintf(out, "\n\n\n Best-so-far obj. funct. value = %-15.10g\n", w.cmin);
  for (int j = 0; j < D; ++j) {
    std::fprintf(out, "\n best[%d]=%-15.10g", j, w.best[at(j)]);
    problem.design[j + 1] = w.best[at(j)];
  }
  std::fprintf(out, "\n\n Generation=%d  NFEs=%ld   DE Strategy: %d   DS Strategy %d", w.gen,
               w.nfeval, s.strategy, s.hybridization);
  std::fprintf(out, "\n NP=%d    F=%-4.2g    CR=%-4.2g    cost-variance=%-10.5g\n", NP, s.F, s.CR,
               w.cvar);
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    session.console.Print("\nError writing %s", session.outputFile.filename().c_str());
  }

  session.monitor.Update([](MonitorState& m) { m.optimizationComplete = true; });
  session.services.RepaintMainWindow();

  result.status = DeStatus::kCompleted;
  result.cost = w.cmin;
  result.generations = w.gen;
  result.evaluations = w.nfeval;
  result.cvar = w.cvar;
  return result;
}

}  // namespace korvane
