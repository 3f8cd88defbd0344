// Differential Evolution: a population of design vectors that improves by
// adding weighted differences of members to a base vector, with one-to-one
// greedy selection between generations.
//
// The engine is an object built from its settings with a single entry point,
// Optimize(). It knows nothing of option files, bounds or report lines (the
// driver's business), nothing of the optional steps that later ride on its
// generation loop (those come in through DeExtensions) and nothing of how a
// run is shown: what it publishes, the questions it asks and its
// convergence log go through a DeReporter (optim/de_report.h has the one
// that reports to the window and the case folder).
//
// Evaluation order. The initial population is drawn, then evaluated as one
// batch (Objective::EvaluateBatch). The trials of a generation are a
// sequence (Objective::EvaluateSequence): member i's target choice and trial
// draw from the generator state that the evaluation of member i - 1's trial
// leaves, since a rejected design's random error re-seeds the shared
// generator. The objective may evaluate in parallel, but the sequence of
// draws, and with it the whole run, is that of evaluating one trial after
// another, whatever the number of threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "design/design_vector.h"
#include "optim/numerics.h"
#include "optim/de_settings.h"
#include "optim/objective.h"
#include "base/console.h"

namespace korvane {

// The uniform deviates of a run: the engine's own state word on the shared
// shuffle table (which the objective's rejection draws also re-seed).
class DeRandom {
 public:
  DeRandom(std::int32_t word, UniformCombinedState& shared) : word_(word), shared_(&shared) {}
  double Next() { return UniformCombined(&word_, *shared_); }
  std::int32_t Word() const { return word_; }
  GeneratorMark Mark() const { return GeneratorMark{word_, *shared_}; }
  void Rewind(const GeneratorMark& mark) {
    word_ = mark.word;
    *shared_ = mark.shared;
  }

 private:
  std::int32_t word_;
  UniformCombinedState* shared_;
};

// A population table: up to MAXPOP rows of MAXDIM doubles, row r holding
// member r (element j is design variable j + 1).
class PopulationTable {
 public:
  PopulationTable() : cells_(static_cast<size_t>(MAXPOP) * MAXDIM, 0.0) {}
  double* Row(int member) { return cells_.data() + static_cast<size_t>(member) * MAXDIM; }
  const double* Row(int member) const {
    return cells_.data() + static_cast<size_t>(member) * MAXDIM;
  }

 private:
  std::vector<double> cells_;
};

// Copies n doubles.
void CopyVector(int n, double* destination, const double* source);

// Builds the trial of one member: a copy of the target's row of `population`
// (NP members of D elements) in which the strategy changes a run of elements
// (exponential crossover, strategies 1..5) or a random selection of them
// (binomial crossover, 6..10). Five member indices are drawn for every trial,
// whatever the strategy needs, then the start element.
void BuildTrialVector(double* trial, int target, int strategy, int D, double F, double CR, int NP,
                      const double* bestit, const PopulationTable& population, DeRandom& random);

// idx[0..n-1] = the indices of the n smallest of values[0..d-1], in no
// particular order; of equal values the earlier index wins. Returns true; when
// n > d returns false after printing "n>d in FindBest()\n" on the console.
bool FindBest(int* idx, const double* values, int n, int d, Console& console);

// What the engine works on.
struct DeProblem {
  Objective& objective;
  DesignVector& design;        // in: member 0; out: the best vector
  const DesignVector& upper;   // initial population bounds, 1-based
  const DesignVector& lower;
  double tol = 0.0;            // cost-variance tolerance
  bool immuneSystem = false;   // immune-system constraint treatment
};

// Where a run stands at the end of a generation (and at its end).
struct DeProgress {
  int gen = 0;
  long nfeval = 0;
  double cmin = 0.0;
  double cvar = 0.0;              // population cost variance
  std::span<const double> best;   // the best vector, D elements
};

// What a run shows its user, the decisions it asks of them and its
// convergence log. The engine calls SettingsRead first, then either Refused
// (and nothing more), or DesignSizeDiffers (when it applies) and OpenLog.
// Once the log is open: in every generation TakeStopRequest, then
// GenerationDone and the continue questions that apply; Finished after the
// last generation. RecalculateNegativeError comes whenever a trial or a
// step's evaluation gives a negative error. The questions return true for
// Yes.
class DeReporter {
 public:
  virtual ~DeReporter() = default;

  // The settings as read, before they are checked.
  virtual void SettingsRead(const DeSettings& settings) = 0;
  // The first failing check's message; nothing runs.
  virtual void Refused(const std::string& message) = 0;
  // The design has n variables where the settings count D; the run goes on.
  virtual void DesignSizeDiffers(int D, int n) = 0;
  // Creates the convergence log; false when it cannot (nothing runs).
  virtual bool OpenLog() = 0;

  // Whether the user asked the run to stop; the request is taken (cleared).
  virtual bool TakeStopRequest() = 0;
  // An evaluation gave the negative error e: evaluate the design again?
  virtual bool RecalculateNegativeError(double e) = 0;
  // Generation progress.gen is complete, its statistics done.
  virtual void GenerationDone(const DeProgress& progress) = 0;

  // The termination tests of a generation. A No to the first or the third
  // stops the run; a No to the second lets it end at the generation limit.
  virtual bool ContinueBelowTolerance(double cvar, double tol) = 0;
  virtual bool ContinueAtGenerationLimit(int genmax) = 0;
  virtual bool ContinueBelowMinimum(double cmin, double minimum) = 0;

  // The run is over; progress.best is the result.
  virtual void Finished(const DeProgress& progress) = 0;
};

// Who the engine talks to while it runs.
struct DeSession {
  DeReporter& reporter;
  Console& console;  // the steps' diagnostics
  UniformCombinedState& shared;
  double& minimumValue;  // stop value; a Yes to its question lowers it for good
};

enum class DeStatus {
  kCompleted,         // the run went through its final report
  kRefused,           // a parameter check failed; nothing ran
  kCannotOpenOutput,  // the convergence log could not be created; nothing ran
};

struct DeResult {
  DeStatus status = DeStatus::kRefused;
  double cost = 0.0;    // best cost (kCompleted only)
  int generations = 0;  // generations run
  long evaluations = 0; // the engine's evaluation count
  double cvar = 0.0;    // final population cost variance
  std::string refusal;  // the failing check's message (kRefused only)
  bool stopRequested = false;  // the run ended at a stop request
};

class DifferentialEvolution;
class MemberObjective;

// The working state of a run as the optional steps see it.
struct DeWorkspace {
  const DeSettings& settings;
  int D = 0;
  int NP = 0;
  int gen = 0;
  PopulationTable* current = nullptr;  // this generation's members
  PopulationTable* next = nullptr;     // the next generation's (selection applied)
  std::vector<double> cost;            // per member
  std::vector<int> infeasible;         // per member, immune-system mode only
  std::vector<double> birthWeight;     // per member
  std::vector<double> best;            // best vector so far
  std::vector<double> bestit;          // best vector as of the previous generation
  double cmin = 0.0;
  long nfeval = 0;
  double cmean = 0.0;
  double cvar = 0.0;
  int infeasibleCount = 0;
  DeRandom random;

  // Evaluates a member vector (D elements) as a trial is evaluated: with the
  // recalculation prompt for a negative error. penalty (when not null)
  // receives the objective's penalty of that evaluation. The call is not
  // counted in nfeval; a step that counts it does so itself.
  double Evaluate(const double* vector, double* penalty = nullptr);

  // Evaluates count member vectors (D elements each) as one batch, then
  // gives each negative error, in order, the recalculation prompt of
  // Evaluate. penalties (when not null) receives count penalties. Not
  // counted in nfeval.
  void EvaluateBatch(const double* const* vectors, int count, double* errors,
                     double* penalties = nullptr);

  // The objective on member vectors, for steps whose evaluations take no
  // prompt.
  Objective& objective() const;
  // The run's console.
  Console& console() const;
  // Whether the run treats constraints with the immune system.
  bool immuneSystem() const;

  DeWorkspace(const DeSettings& s, DeRandom r) : settings(s), random(r) {}

 private:
  friend class DifferentialEvolution;
  // While e < 0, asks whether to recalculate; Yes evaluates the design again.
  double ConfirmNonNegative(double e, const DesignVector& design, double* penalty);
  const DeProblem* problem_ = nullptr;
  const DeSession* session_ = nullptr;
  MemberObjective* members_ = nullptr;
};

// The optional steps of the generation loop. The engine decides when each
// one runs; the default steps do nothing.
class DeExtensions {
 public:
  virtual ~DeExtensions() = default;
  // The member whose vector is the base of member i's trial; member i is
  // still the one the trial competes with. Called only when BR > 0.
  virtual int ChooseTarget(DeWorkspace& w, int i) { return i; }
  // After every statistics step (initial population and each generation).
  virtual void AfterStatistics(DeWorkspace& w) {}
  // Immune-system constraint step: immune-system mode with
  // 0 < NP - infeasibleCount < NP - 2.
  virtual void ConstraintStep(DeWorkspace& w) {}
  // Hybrid step: hybridization on and gen a multiple of the frequency.
  virtual void HybridStep(DeWorkspace& w) {}
  // Immune acceleration step: the IADE switch on.
  virtual void IadeStep(DeWorkspace& w) {}
};

class DifferentialEvolution {
 public:
  explicit DifferentialEvolution(const DeSettings& settings, DeExtensions* extensions = nullptr);

  // Reports the settings, checks them (a failing check is reported and
  // returns kRefused), opens the reporter's log, then runs: initial
  // population, generations until a stop, the final report.
  // problem.design then holds the best vector.
  DeResult Optimize(const DeProblem& problem, const DeSession& session);

 private:
  // The designs of one round of evaluations (the initial population or a
  // generation's trials) with their errors and penalties.
  struct Candidates;

  void InitialPopulation(DeWorkspace& w, Candidates& candidates);
  void TrialsAndSelection(DeWorkspace& w, Candidates& candidates);
  void Select(DeWorkspace& w, int i, double e, const double* trial, double penalty);
  void OptionalSteps(DeWorkspace& w);
  void Statistics(DeWorkspace& w, bool skipNegative);

  DeSettings settings_;
  DeExtensions* extensions_;
  PopulationTable tables_[2];
};

}  // namespace korvane
