// The variable-birthrate and immune steps that ride on the Differential
// Evolution generation loop.
//
// Variable birthrate (VBDE): every member carries a birth weight that falls
// off as a Gaussian of its cost's distance from the best cost; a member
// with a low weight seldom serves as the base of its own trial and passes
// that role to a member of high weight.
//
// The immune machine: antibodies (design vectors) are moved toward antigens
// (other design vectors) by a small DE of their own, whose cost is the mean
// distance of an antibody to a random sample of antigens. It never calls
// the objective. Two steps use it:
// - the immune-system constraint step moves infeasible members toward
//   feasible ones;
// - the immune acceleration step (IADE) moves the worst members toward the
//   best ones.
// Both evaluate the moved antibodies as one batch and let them compete
// with the members they stand for.
#pragma once

#include "optim/differential_evolution.h"

namespace korvane {

// Generations of the antibodies' own evolution in one immune step.
inline constexpr int kAntibodyGenerations = 50;
// Antigen draws per affinity evaluation, per antibody.
inline constexpr int kAntigenDrawsPerAntibody = 3;
// Fewest antibodies an immune step works with.
inline constexpr int kMinimumAntibodies = 3;

// w[m] = exp(-(cost[m] - cmin)^2 / (2 cvar)) for every member. Without
// spread in the costs (cvar 0 or not a number) the Gaussian has shrunk to
// its peak: weight 1 for a member at cmin, 0 for every other.
void ComputeBirthWeights(DeWorkspace& w);

// The member whose vector is the base of member i's trial. With one draw
// u, member i keeps the role when its weight is at least u * BR; otherwise
// members are drawn until one whose weight reaches BR. When no member's
// weight reaches BR (for instance when a hybrid step left cmin below every
// member's cost), no draw could end, so member i keeps the role.
int ChooseBirthTarget(DeWorkspace& w, int i);

// out[0..count-1]: distinct indices drawn as lo + floor(u (hi - lo)), hi
// exclusive, each drawn again until it is not excluded and not already
// taken. excluded (indexed by the drawn index; nullptr: none excluded)
// marks forbidden indices with a non-zero entry. Returns 1; returns 0
// without drawing when fewer than count indices of lo..hi-1 are allowed.
int PickDistinctIndices(int* out, int count, int lo, int hi, const int* excluded,
                        DeRandom& random);

// affinity[k] for antibodies k = 0..nAb-1: the mean Euclidean distance (over
// D variables) of antibody k to the antigens it met in 3 * nAb draws, each
// draw picking one antigen of 0..nAg-1 and exposing it to
// max(1, floor(nAb * exposure)) distinct antibodies. Lower is better. An
// antibody that met no antigen gets a quiet NaN, which loses every
// comparison.
void AntibodyAffinity(const PopulationTable& antigens, int nAg, const PopulationTable& antibodies,
                      int nAb, double exposure, int D, double* affinity, DeRandom& random);

// Moves the antibodies toward the antigens with `generations` generations
// of DE (the given strategy, CR and F over the nAb antibodies, the best
// antibody as the base vector, one-to-one selection on the affinity).
void EvolveAntibodies(const PopulationTable& antigens, int nAg, PopulationTable& antibodies,
                      int nAb, double exposure, int D, int strategy, double CR, double F,
                      int generations, DeRandom& random);

// The fractions of the immune-system constraint treatment.
struct ImmuneFractions {
  double PG = 0.0;  // share of the feasible members taken as antigens
  double PB = 0.0;  // share of the infeasible members taken as antibodies
  double PE = 0.0;  // share of the antibodies exposed to each antigen
};

// The immune-system constraint step on the next generation. It does nothing
// unless some member is feasible and at least three are infeasible. Counts
// are bounded by the members there are, so fractions above 1 take every
// candidate.
void ImmuneConstraintStep(DeWorkspace& w, const ImmuneFractions& fractions);

// The immune acceleration step on the next generation: the floor(NP PBA)
// (at least 3) worst members are moved toward the floor(NP PGA) (at least
// 1) best, and antibody k competes with member k. In immune-system mode the
// infeasible flags of the members that competed are renewed and the count
// is that of all set flags afterwards.
void ImmuneAccelerationStep(DeWorkspace& w);

}  // namespace korvane
