// What an optimizer minimizes: it sees designs only as vectors and errors.
#pragma once

#include <cstdint>
#include <span>

#include "design/design_vector.h"
#include "base/random.h"

namespace korvane {

// Where a generator stands: a state word and the shuffle table it shares.
struct GeneratorMark {
  std::int32_t word = 0;
  UniformCombinedState shared;
};

// Candidates that are built one after another from a random sequence which
// the evaluations themselves move on: the random error of a rejected design
// is drawn from the generator state the candidates draw from, so candidate
// k depends on which of the candidates before it were rejected.
class CandidateSequence {
 public:
  virtual ~CandidateSequence() = default;
  // Builds candidate k from the generator as it stands (drawing from it).
  virtual void Build(int k, DesignVector& design) = 0;
  // The generator state Build draws from, and the way back to it.
  virtual GeneratorMark Mark() const = 0;
  virtual void Rewind(const GeneratorMark& mark) = 0;
};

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

  // Builds and evaluates designs.size() candidates of a sequence, with
  // exactly the candidates, results, counters and side effects of building
  // candidate 0, evaluating it, building candidate 1, evaluating it, and so
  // on. designs[k] receives candidate k; penalties as for EvaluateBatch.
  virtual void EvaluateSequence(CandidateSequence& candidates, std::span<DesignVector> designs,
                                std::span<double> errors, std::span<double> penalties = {}) {
    for (size_t k = 0; k < designs.size(); ++k) {
      candidates.Build(static_cast<int>(k), designs[k]);
      errors[k] = Evaluate(designs[k]);
      if (!penalties.empty()) penalties[k] = LastPenalty();
    }
  }

  // The constraint penalty of the latest evaluation (or the random error of
  // a rejected design under the immune-system method).
  virtual double LastPenalty() const = 0;

  // Whether the user asked the run to stop: an optimizer ends at its next
  // step with the best design it has.
  virtual bool StopRequested() const { return false; }
};

}  // namespace korvane
