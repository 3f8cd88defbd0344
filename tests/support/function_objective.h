// An objective for optimizer tests: a plain function of the design (and an
// optional penalty), recording every design it evaluates and the size of
// every batch and candidate sequence it is handed.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "optim/objective.h"

namespace korvane::testing {

class FunctionObjective final : public Objective {
 public:
  using Fn = std::function<double(const DesignVector&)>;
  explicit FunctionObjective(Fn error, Fn penalty = nullptr)
      : error_(std::move(error)), penalty_(std::move(penalty)) {}

  double Evaluate(const DesignVector& design) override {
    points.push_back(design);
    lastPenalty_ = penalty_ ? penalty_(design) : 0.0;
    return error_(design);
  }
  void EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                     std::span<double> penalties) override {
    batches.push_back(designs.size());
    Objective::EvaluateBatch(designs, errors, penalties);
  }
  void EvaluateSequence(CandidateSequence& candidates, std::span<DesignVector> designs,
                        std::span<double> errors, std::span<double> penalties) override {
    sequences.push_back(designs.size());
    Objective::EvaluateSequence(candidates, designs, errors, penalties);
  }
  double LastPenalty() const override { return lastPenalty_; }

  std::vector<DesignVector> points;  // every design evaluated, in order
  std::vector<size_t> batches;       // the size of every batch
  std::vector<size_t> sequences;     // the size of every candidate sequence

 private:
  Fn error_;
  Fn penalty_;
  double lastPenalty_ = 0.0;
};

}  // namespace korvane::testing
