// The optional steps of a Differential Evolution run, as its settings and
// constraint table select them: variable birthrate, the immune-system
// constraint step, the hybrid Downhill Simplex step and the immune
// acceleration step. The engine decides when each step runs.
#pragma once

#include "design/constraints.h"
#include "optim/differential_evolution.h"
#include "optim/immune_steps.h"

namespace korvane {

// The immune-system fractions of a constraint table.
ImmuneFractions ImmuneFractionsOf(const ConstraintTable& constraints);

class DeVariantSteps final : public DeExtensions {
 public:
  explicit DeVariantSteps(const ImmuneFractions& constraintFractions)
      : constraintFractions_(constraintFractions) {}

  int ChooseTarget(DeWorkspace& w, int i) override;
  void AfterStatistics(DeWorkspace& w) override;
  void ConstraintStep(DeWorkspace& w) override;
  void HybridStep(DeWorkspace& w) override;
  void IadeStep(DeWorkspace& w) override;

 private:
  ImmuneFractions constraintFractions_;
};

}  // namespace korvane
