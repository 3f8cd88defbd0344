// What an optimizer minimizes: it sees designs only as vectors and errors.
#pragma once

#include <span>

#include "design/design_vector.h"

namespace korvane {

class Objective {
 public:
  virtual ~Objective() = default;

  // The error of one design (non-negative).
  virtual double Evaluate(const DesignVector& design) = 0;

  // The errors of several designs, with exactly the results, counters and
  // side effects that evaluating them one after another in order gives.
  // When penalties is not empty, penalties[i] receives what LastPenalty()
  // would have returned right after evaluating designs[i].
  virtual void EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                             std::span<double> penalties = {}) {
    for (size_t i = 0; i < designs.size(); ++i) {
      errors[i] = Evaluate(designs[i]);
      if (!penalties.empty()) penalties[i] = LastPenalty();
    }
  }

  // The constraint penalty of the latest evaluation (or the random error of
  // a rejected design under the immune-system method).
  virtual double LastPenalty() const = 0;
};

}  // namespace korvane
