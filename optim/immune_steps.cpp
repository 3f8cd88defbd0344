#include "optim/immune_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvane {
namespace {

size_t At(int i) { return static_cast<size_t>(i); }

// floor(n * fraction), at least `minimum`, at most n: a share of n
// candidates that can always be filled.
int ShareOf(int n, double fraction, int minimum) {
  double share = std::floor(n * fraction);
  if (!(share >= minimum)) share = minimum;  // also catches a NaN fraction
  if (share > n) share = n;
  return static_cast<int>(share);
}

// The members the antibodies came from and the rows they start with.
struct AntibodySet {
  std::vector<int> members;
  PopulationTable rows;
};

// Evaluates the evolved antibodies as one batch; every evaluation counts.
void EvaluateAntibodies(DeWorkspace& w, const PopulationTable& antibodies, int nAb,
                        std::vector<double>& errors, std::vector<double>& penalties) {
  std::vector<const double*> vectors(At(nAb));
  for (int k = 0; k < nAb; ++k) vectors[At(k)] = antibodies.Row(k);
  errors.assign(At(nAb), 0.0);
  penalties.assign(At(nAb), 0.0);
  w.EvaluateBatch(vectors.data(), nAb, errors.data(), penalties.data());
  w.nfeval += nAb;
}

// Moves the antibodies toward the antigens (the run's strategy, CR and F,
// with the given exposure), then evaluates them.
void EvolveAndEvaluate(DeWorkspace& w, const PopulationTable& antigens, int nAg,
                       PopulationTable& antibodies, int nAb, double exposure,
                       std::vector<double>& errors, std::vector<double>& penalties) {
  const DeSettings& s = w.settings;
  EvolveAntibodies(antigens, nAg, antibodies, nAb, exposure, w.D, s.strategy, s.CR, s.F,
                   kAntibodyGenerations, w.random);
  EvaluateAntibodies(w, antibodies, nAb, errors, penalties);
}

// Antibody k takes member m's place when it is at least as good.
bool AcceptAntibody(DeWorkspace& w, int m, const double* antibody, double error) {
  if (!(error <= w.cost[At(m)])) return false;
  w.cost[At(m)] = error;
  CopyVector(w.D, w.next->Row(m), antibody);
  if (error < w.cmin) {
    w.cmin = error;
    CopyVector(w.D, w.best.data(), antibody);
  }
  return true;
}

}  // namespace

void ComputeBirthWeights(DeWorkspace& w) {
  w.birthWeight.resize(At(w.NP));
  for (int m = 0; m < w.NP; ++m) {
    const double d = w.cost[At(m)] - w.cmin;
    double weight = 0.0;
    if (w.cvar > 0.0) {
      weight = std::exp(-d * d / (2.0 * w.cvar));
    } else {
      weight = d == 0.0 ? 1.0 : 0.0;
    }
    w.birthWeight[At(m)] = weight;
  }
}

int ChooseBirthTarget(DeWorkspace& w, int i) {
  const double BR = w.settings.BR;
  const double u = w.random.Next();
  if (w.birthWeight[At(i)] >= u * BR) return i;
  const bool reachable = std::any_of(w.birthWeight.begin(), w.birthWeight.begin() + w.NP,
                                     [BR](double weight) { return weight >= BR; });
  if (!reachable) return i;
  for (;;) {
    const int t = static_cast<int>(w.random.Next() * w.NP);
    if (w.birthWeight[At(t)] >= BR) return t;
  }
}

int PickDistinctIndices(int* out, int count, int lo, int hi, const int* excluded,
                        DeRandom& random) {
  int allowed = 0;
  for (int idx = lo; idx < hi; ++idx) {
    if (excluded == nullptr || excluded[idx] == 0) ++allowed;
  }
  if (count > allowed) return 0;
  for (int k = 0; k < count; ++k) {
    for (;;) {
      const int idx = lo + static_cast<int>(random.Next() * (hi - lo));
      if (excluded != nullptr && excluded[idx] != 0) continue;
      if (std::find(out, out + k, idx) != out + k) continue;
      out[k] = idx;
      break;
    }
  }
  return 1;
}

void AntibodyAffinity(const PopulationTable& antigens, int nAg, const PopulationTable& antibodies,
                      int nAb, double exposure, int D, double* affinity, DeRandom& random) {
  // One antibody at least meets each sampled antigen; at most all of them.
  const int nExp = ShareOf(nAb, exposure, 1);
  std::vector<int> hits(At(nAb), 0);
  std::vector<int> exposed(At(nExp), 0);
  std::fill(affinity, affinity + nAb, 0.0);

  for (int draw = 0; draw < kAntigenDrawsPerAntibody * nAb; ++draw) {
    const int g = static_cast<int>(random.Next() * nAg);
    PickDistinctIndices(exposed.data(), nExp, 0, nAb, nullptr, random);
    const double* antigen = antigens.Row(g);
    for (int k : exposed) {
      const double* antibody = antibodies.Row(k);
      double squares = 0.0;
      for (int j = 0; j < D; ++j) squares += (antigen[j] - antibody[j]) * (antigen[j] - antibody[j]);
      ++hits[At(k)];
      affinity[k] += std::sqrt(squares);
    }
  }
  for (int k = 0; k < nAb; ++k) {
    affinity[k] = hits[At(k)] > 0 ? affinity[k] / hits[At(k)]
                                  : std::numeric_limits<double>::quiet_NaN();
  }
}

void EvolveAntibodies(const PopulationTable& antigens, int nAg, PopulationTable& antibodies,
                      int nAb, double exposure, int D, int strategy, double CR, double F,
                      int generations, DeRandom& random) {
  std::vector<double> fitness(At(nAb), 0.0);
  std::vector<double> newFitness(At(nAb), 0.0);
  AntibodyAffinity(antigens, nAg, antibodies, nAb, exposure, D, fitness.data(), random);

  // The best antibody is the first of the lowest affinities. An antibody
  // without an affinity (it met no antigen) is never chosen, even in the
  // first slot, so that it cannot hold the choice for the whole evolution.
  int bestIndex = 0;
  double bestFitness = std::numeric_limits<double>::infinity();
  for (int k = 0; k < nAb; ++k) {
    if (fitness[At(k)] < bestFitness) {
      bestFitness = fitness[At(k)];
      bestIndex = k;
    }
  }
  std::vector<double> bestAntibody(antibodies.Row(bestIndex), antibodies.Row(bestIndex) + D);

  PopulationTable trials;
  for (int generation = 0; generation < generations; ++generation) {
    for (int k = 0; k < nAb; ++k) {
      BuildTrialVector(trials.Row(k), k, strategy, D, F, CR, nAb, bestAntibody.data(), antibodies,
                       random);
    }
    AntibodyAffinity(antigens, nAg, trials, nAb, exposure, D, newFitness.data(), random);
    for (int k = 0; k < nAb; ++k) {
      if (!(newFitness[At(k)] < fitness[At(k)])) continue;
      CopyVector(D, antibodies.Row(k), trials.Row(k));
      fitness[At(k)] = newFitness[At(k)];
      if (fitness[At(k)] < bestFitness) {
        bestFitness = fitness[At(k)];
        CopyVector(D, bestAntibody.data(), antibodies.Row(k));
      }
    }
  }
}

void ImmuneConstraintStep(DeWorkspace& w, const ImmuneFractions& fractions) {
  const int NP = w.NP;
  const int D = w.D;
  std::vector<int> infeasibleMembers;
  for (int m = 0; m < NP; ++m) {
    if (w.infeasible[At(m)] != 0) infeasibleMembers.push_back(m);
  }
  const int nInfeasible = static_cast<int>(infeasibleMembers.size());
  const int nFeasible = NP - nInfeasible;
  if (nFeasible <= 0 || nInfeasible < kMinimumAntibodies) return;

  // Antigens: a random sample of the feasible members.
  const int nAg = ShareOf(nFeasible, fractions.PG, 1);
  std::vector<int> antigenMembers(At(nAg), 0);
  PickDistinctIndices(antigenMembers.data(), nAg, 0, NP, w.infeasible.data(), w.random);
  PopulationTable antigens;
  double agMean = 0.0;
  for (int g = 0; g < nAg; ++g) {
    const int m = antigenMembers[At(g)];
    CopyVector(D, antigens.Row(g), w.next->Row(m));
    agMean += w.cost[At(m)];
  }
  agMean /= nAg;

  // Antibodies: the infeasible members whose costs lie closest to the
  // antigens' mean cost.
  const int nAb = ShareOf(nInfeasible, fractions.PB, kMinimumAntibodies);
  std::vector<int> list;
  std::vector<double> distance;
  for (int m : infeasibleMembers) {
    const double d = std::fabs(w.cost[At(m)] - agMean);
    if (static_cast<int>(list.size()) < nAb) {
      list.push_back(m);
      distance.push_back(d);
      continue;
    }
    const size_t farthest =
        static_cast<size_t>(std::max_element(distance.begin(), distance.end()) - distance.begin());
    if (d < distance[farthest]) {
      list[farthest] = m;
      distance[farthest] = d;
    }
  }
  PopulationTable antibodies;
  for (int k = 0; k < nAb; ++k) CopyVector(D, antibodies.Row(k), w.next->Row(list[At(k)]));

  std::vector<double> errors;
  std::vector<double> penalties;
  EvolveAndEvaluate(w, antigens, nAg, antibodies, nAb, fractions.PE, errors, penalties);
  for (int k = 0; k < nAb; ++k) {
    const int m = list[At(k)];
    if (!AcceptAntibody(w, m, antibodies.Row(k), errors[At(k)])) continue;
    if (penalties[At(k)] == 0.0 && w.infeasible[At(m)] != 0) {
      w.infeasible[At(m)] = 0;
      --w.infeasibleCount;
    }
  }
}

void ImmuneAccelerationStep(DeWorkspace& w) {
  const int NP = w.NP;
  const int D = w.D;
  const DeSettings& s = w.settings;

  // Antigens: the best members; antibodies: the worst.
  const int nAg = ShareOf(NP, s.PGA, 1);
  const int nAb = ShareOf(NP, s.PBA, kMinimumAntibodies);
  std::vector<int> antigenMembers(At(nAg), 0);
  std::vector<int> antibodyMembers(At(nAb), 0);
  std::vector<double> negated(At(NP), 0.0);
  for (int m = 0; m < NP; ++m) negated[At(m)] = -w.cost[At(m)];
  if (FindBest(antigenMembers.data(), w.cost.data(), nAg, NP, w.console()) == 0 ||
      FindBest(antibodyMembers.data(), negated.data(), nAb, NP, w.console()) == 0) {
    return;
  }
  PopulationTable antigens;
  PopulationTable antibodies;
  for (int g = 0; g < nAg; ++g) CopyVector(D, antigens.Row(g), w.next->Row(antigenMembers[At(g)]));
  for (int k = 0; k < nAb; ++k) {
    CopyVector(D, antibodies.Row(k), w.next->Row(antibodyMembers[At(k)]));
  }

  std::vector<double> errors;
  std::vector<double> penalties;
  EvolveAndEvaluate(w, antigens, nAg, antibodies, nAb, s.PEA, errors, penalties);
  // Antibody k competes with member k, whichever member it came from.
  for (int k = 0; k < nAb; ++k) {
    const bool accepted = AcceptAntibody(w, k, antibodies.Row(k), errors[At(k)]);
    if (accepted && w.immuneSystem()) w.infeasible[At(k)] = penalties[At(k)] > 0.0 ? 1 : 0;
  }
  if (w.immuneSystem()) {
    // The count follows the flags of all members, not only of those that
    // competed.
    w.infeasibleCount = 0;
    for (int m = 0; m < NP; ++m) w.infeasibleCount += w.infeasible[At(m)] != 0 ? 1 : 0;
  }
}

}  // namespace korvane
