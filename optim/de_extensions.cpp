/*
 * Forwards each optional step of a Differential Evolution run to the free function that does it;
 * the only state kept here is the constraint fractions, while everything else comes from the
 * workspace.
 */
#include "optim/de_extensions.h"

#include "optim/hybrid_step.h"

namespace korvane {

ImmuneFractions ImmuneFractionsOf(const ConstraintTable& constraints) {
  return ImmuneFractions{constraints.PG, constraints.PB, constraints.PE};
}

int DeVariantSteps::ChooseTarget(DeWorkspace& w, int i) { return ChooseBirthTarget(w, i); }

void DeVariantSteps::AfterStatistics(DeWorkspace& w) { ComputeBirthWeights(w); }

void DeVariantSteps::ConstraintStep(DeWorkspace& w) {
  ImmuneConstraintStep(w, constraintFractions_);
}

// cmin goes by address, so the simplex step can update it together with the best vector.
void DeVariantSteps::HybridStep(DeWorkspace& w) {
  const DeSettings& s = w.settings;
  HybridSimplexStep(s.SimplexChoice(), s.ReplacementChoice(), *w.next, w.cost.data(),
                    w.best.data(), &w.cmin, kHybridSimplexTolerance, w.objective(), w.D, w.NP,
                    s.simplexIterations, w.random, w.console());
}

void DeVariantSteps::IadeStep(DeWorkspace& w) { ImmuneAccelerationStep(w); }

}  // namespace korvane
