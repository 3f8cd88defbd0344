// The objective of a run: what every optimizer minimizes.
//
// One evaluation turns a design vector into a blade (and for pressure-
// distribution targets into its cascade flow), measures its deviation from
// the target, adds the constraint penalty and keeps the run's books: the
// counters, the convergence history and the best design published to the
// run monitor, with a repaint of the main window after each improvement.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "design/design_vector.h"
#include "design/evaluation.h"
#include "base/task_pool.h"
#include "optim/objective.h"
#include "design/run_state.h"

namespace korvane {

// Lower end of the random error of a rejected design; the error lies
// strictly between this and twice it.
inline constexpr double kRejectedError = 5000.0;

// The outlet-angle term of the error is in radians.
inline constexpr double kDegreesToRadians = 2.0 * std::numbers::pi / 360.0;

// The error of a design whose flow could not be solved (or whose error is
// not a number): above every random error of a rejected design.
inline constexpr double kFailedFlowError = 10000.0;


class RunObjective final : public Objective {
 public:
  // Works on the context's run state and monitor; batches and sequences run
  // on context.threads threads. A stop request made while the objective
  // served a run is taken back when it goes: the run it was for is over.
  explicit RunObjective(const RunContext& context);
  ~RunObjective() override;

  // ObjectiveFunction on one design.
  double Evaluate(const DesignVector& design) override;

  // An evaluation has an ordered part (building the blade, which decides
  // whether the design is rejected, and a rejected design's random draw)
  // and an expensive part (the cascade flow and the error). The blades of a
  // batch are built on the context's threads, the rejections draw in order,
  // the flows are solved on the threads, then the books are kept design by
  // design in order: results, counters, history, random draws,
  // publications and repaints are those of evaluating the designs one after
  // another. A final-output evaluation always runs alone.
  void EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                     std::span<double> penalties = {}) override;

  // As EvaluateBatch, for candidates built from the random sequence that
  // rejections move on. Candidates are built ahead speculatively, each
  // following one both as if the one before passed and as if it was
  // rejected (a rejection re-seeds the shared generator from the objective's
  // own seed alone); their blades are built at once and the path the
  // rejections take stands, its random errors drawn where they stand in the
  // sequence. The flows of the candidates that stand are solved in the
  // background meanwhile.
  void EvaluateSequence(CandidateSequence& candidates, std::span<DesignVector> designs,
                        std::span<double> errors, std::span<double> penalties = {}) override;

  // One evaluation of a design, kept in the books as Evaluate keeps them,
  // that also gives the differences the least squares follow (residuals):
  // for a profile target the target-minus-blade ordinate difference of
  // every target point, which the error sums; for a pressure target the
  // polish's Cp differences of the target points (PressureDeviation's
  // residuals of the form SetResidualForm sets) and, last, the outlet-angle difference in radians
  // (ResidualCount() entries in all). Returns false when the design has no
  // such differences (it is rejected, or its error is not a number).
  bool EvaluateResiduals(const DesignVector& design, std::span<double> residuals);
  // The same differences without keeping books: the design is not counted,
  // recorded or published, and draws no random number (the difference
  // quotients of the least-squares methods, which are no designs of the run).
  bool ProbeResiduals(const DesignVector& design, std::span<double> residuals);
  // The form of a pressure target's residuals (kPolish unless set).
  void SetResidualForm(PressureResiduals form) { evaluations_.front()->residualForm = form; }
  // The number of residuals of the run's target.
  int ResidualCount() const;
  // The error of the latest evaluation (the deviation with the penalty
  // under the penalty method).
  double LatestError() const;

  double LastPenalty() const override { return context_.state.lastPenalty; }
  bool StopRequested() const override { return context_.monitor.StopRequested(); }

  const RunContext& Context() const { return context_; }

 private:
  friend double ObjectiveFunction(RunObjective& objective, const DesignVector& design);
  friend double ProfileObjective(RunObjective& objective, const DesignVector& design);

  double EvaluateOne(const DesignVector& design);

  // The parts of an evaluation that change nothing of the run. Prepare
  // decides the rejection (and computes a profile target's error);
  // Complete solves a prepared design's flow and computes its error.
  void Prepare(const DesignVector& design, DesignEvaluation& out, EvaluationScratch& scratch,
               Console& console) const;
  void Complete(const DesignVector& design, DesignEvaluation& out, EvaluationScratch& scratch,
                Console& console) const;
  void ComputeProfile(const DesignVector& design, DesignEvaluation& out, EvaluationScratch& scratch,
                      Console& console) const;

  // The random error of a rejected design, drawn now and counted as a
  // failure; DrawRejectedError only draws.
  double Reject();
  double DrawRejectedError();
  // The books of one evaluation, in its turn; returns its error.
  double Record(const DesignEvaluation& evaluation);
  void RecordImprovement(const DesignEvaluation& evaluation, MonitorState& monitor);

  // A candidate of a speculation round (EvaluateSequence).
  struct SpeculationNode {
    int index = 0;            // the candidate
    int next[2] = {-1, -1};   // the next candidate's node if this one passes / is rejected
    double likelihood = 1.0;  // that the round reaches this node
    GeneratorMark after;      // the generator once the candidate is built
    std::int32_t seed = 0;    // the objective's seed before this candidate
    DesignVector design;
  };

  // The evaluation threads, started with the first batch or sequence of
  // `work` designs.
  TaskPool& Pool(int work);
  // Prepares count designs on the pool and waits for them.
  void PrepareAll(TaskPool::Group& group, int count,
                  const std::function<const DesignVector&(int)>& designOf,
                  const std::function<DesignEvaluation&(int)>& evaluationOf);
  // Solves design i's flow (evaluations_[i]) on the pool, in the background.
  void SolveInBackground(TaskPool::Group& flows, std::span<const DesignVector> designs, int i);
  // The books of evaluations_[0..count-1], in order.
  void KeepBooks(std::span<double> errors, std::span<double> penalties, int count);

  RunContext context_;
  std::unique_ptr<TaskPool> pool_;
  std::vector<std::unique_ptr<EvaluationScratch>> scratch_;     // one per pool slot
  std::vector<std::unique_ptr<DesignEvaluation>> evaluations_;  // one per design of a batch
  std::vector<SpeculationNode> nodes_;
  std::vector<std::unique_ptr<DesignEvaluation>> nodeEvaluations_;  // one per node of a round
  std::atomic<int> flowsInFlight_{0};  // flows submitted and not yet solved
  long decided_ = 0;   // designs whose rejection was decided in a pipeline
  long rejected_ = 0;  // of which rejected
};

// The error of one design: the pressure-distribution objective, or for a
// profile target ProfileObjective.
double ObjectiveFunction(RunObjective& objective, const DesignVector& design);

// The error of one design of a profile target: the root of the summed
// squared ordinate differences between the design's blade and the target.
double ProfileObjective(RunObjective& objective, const DesignVector& design);

}  // namespace korvane
