// The objective of a run: what every optimizer minimizes.
//
// One evaluation turns a design vector into a blade (and for pressure-
// distribution targets into its cascade flow), measures its deviation from
// the target, adds the constraint penalty and keeps the run's books: the
// counters, the convergence history and the best design published to the
// run monitor, with a repaint of the main window after each improvement.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "design/design_vector.h"
#include "design/evaluation.h"
#include "optim/objective.h"
#include "run/run_state.h"

namespace korvane {

// Lower end of the random error of a rejected design; the error lies
// strictly between this and twice it.
inline constexpr double kRejectedError = 5000.0;

class RunObjective final : public Objective {
 public:
  // Works on the context's run state and monitor; batches run on
  // context.threads threads.
  explicit RunObjective(const RunContext& context);

  // ObjectiveFunction on one design.
  double Evaluate(const DesignVector& design) override;

  // The geometry builds, flow solutions and deviations of the batch run on
  // the context's threads; then the books are kept design by design in
  // order, so that results, counters, history, random draws, publications
  // and repaints are those of evaluating the designs one after another. A
  // final-output evaluation always runs alone.
  void EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                     std::span<double> penalties = {}) override;

  double LastPenalty() const override { return context_.state.lastPenalty; }

  const RunContext& Context() const { return context_; }

 private:
  friend double ObjectiveFunction(RunObjective& objective, const DesignVector& design);
  friend double ProfileObjective(RunObjective& objective, const DesignVector& design);

  // The part of an evaluation that changes nothing of the run.
  void Compute(const DesignVector& design, DesignEvaluation& out, EvaluationScratch& scratch,
               Console& console) const;
  void ComputePressure(const DesignVector& design, DesignEvaluation& out,
                       EvaluationScratch& scratch, Console& console) const;
  void ComputeProfile(const DesignVector& design, DesignEvaluation& out, EvaluationScratch& scratch,
                      Console& console) const;

  // The books of one computed evaluation; returns its error.
  double Record(const DesignEvaluation& evaluation);
  double Reject();
  void RecordImprovement(const DesignEvaluation& evaluation, MonitorState& monitor);

  RunContext context_;
  std::vector<std::unique_ptr<EvaluationScratch>> scratch_;     // one per thread
  std::vector<std::unique_ptr<DesignEvaluation>> evaluations_;  // one per design of a batch
  std::vector<std::string> deferredText_;  // console output of each design of a batch
};

// The error of one design: the pressure-distribution objective, or for a
// profile target ProfileObjective.
double ObjectiveFunction(RunObjective& objective, const DesignVector& design);

// The error of one design of a profile target: the root of the summed
// squared ordinate differences between the design's blade and the target.
double ProfileObjective(RunObjective& objective, const DesignVector& design);

}  // namespace korvane
