#include "optim/hybrid_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "optim/downhill_simplex.h"

namespace korvane {
namespace {

// Member values at or beyond this magnitude are left out of the spread
// that "mutate on best" steps by.
constexpr double kSpreadValueLimit = 100.0;

size_t At(int i) { return static_cast<size_t>(i); }

enum SimplexChoice { kDPlus1Best = 1, kOneBestDRandom = 2, kDPlus1Random = 3, kMutateOnBest = 4 };
enum ReplacementChoice {
  kReturnToSources = 1,
  kToWorst = 2,
  kToRandom = 3,
  kBestToBest = 4,
  kFirstToFirst = 5,
  kNone = 6,
};

// The smallest population the choices can work with.
int SmallestPopulation(int simplexChoice, int replacementChoice, int D) {
  if (simplexChoice == kOneBestDRandom || simplexChoice == kDPlus1Random ||
      replacementChoice == kToRandom) {
    return D + 2;  // D + 1 distinct random members among 0..NP-2
  }
  if (simplexChoice == kDPlus1Best || replacementChoice == kToWorst) return D + 1;
  if (simplexChoice == kMutateOnBest) return 2;  // the spread divides by NP - 1
  return 1;
}

// Member m takes vertex `row` of the simplex and its error.
void ReturnVertex(PopulationTable& population, double* cost, int m, const NumMatrix<double>& simplex,
                  const NumVector<double>& y, int row, int D) {
  double* member = population.Row(m);
  for (int j = 1; j <= D; ++j) member[j - 1] = simplex[row][j];
  cost[m] = y[row];
}

}  // namespace

int HybridSimplexStep(int simplexChoice, int replacementChoice, PopulationTable& population,
                      double* cost, double* best, double* cmin, double ftol, Objective& objective,
                      int D, int NP, int simplexIterations, DeRandom& random, Console& console) {
  if (NP < SmallestPopulation(simplexChoice, replacementChoice, D)) {
    console.Print("Hybrid step skipped: NP=%d is too small for D=%d\n", NP, D);
    return 0;
  }
  const int vertices = D + 1;

  // Random members come from 0..NP-2; each list holds distinct members.
  const auto drawDistinct = [&](std::vector<int>& list) {
    for (;;) {
      const int m = static_cast<int>(random.Next() * (NP - 1));
      if (std::find(list.begin(), list.end(), m) == list.end()) {
        list.push_back(m);
        return;
      }
    }
  };

  NumMatrix<double> simplex = double_matrix(1, vertices, 1, D);
  NumVector<double> y = dvector(1, vertices);
  std::vector<int> sources;  // vertex s + 1 came from member sources[s]

  switch (simplexChoice) {
    case kDPlus1Best:
      sources.resize(At(vertices));
      FindBest(sources.data(), cost, vertices, NP, console);
      break;
    case kOneBestDRandom:
      sources.resize(1);
      FindBest(sources.data(), cost, 1, NP, console);
      while (static_cast<int>(sources.size()) < vertices) drawDistinct(sources);
      break;
    case kDPlus1Random:
      while (static_cast<int>(sources.size()) < vertices) drawDistinct(sources);
      break;
    case kMutateOnBest: {
      // Vertex 1 is the best vector; vertex s + 1 moves variable s by that
      // variable's standard deviation over the population.
      for (int j = 1; j <= D; ++j) simplex[1][j] = best[j - 1];
      y[1] = *cmin;
      std::vector<DesignVector> moved;
      for (int s = 1; s <= D; ++s) {
        double sum = 0.0;
        for (int m = 0; m < NP; ++m) {
          const double v = population.Row(m)[s - 1];
          if (v > -kSpreadValueLimit && v < kSpreadValueLimit) sum += v;
        }
        const double mean = sum / NP;
        double squares = 0.0;
        for (int m = 0; m < NP; ++m) {
          const double v = population.Row(m)[s - 1];
          if (v > -kSpreadValueLimit && v < kSpreadValueLimit) squares += (v - mean) * (v - mean);
        }
        const double sd = std::sqrt(squares / (NP - 1));
        for (int j = 1; j <= D; ++j) simplex[s + 1][j] = best[j - 1];
        simplex[s + 1][s] += sd;
        moved.push_back(SimplexVertex(simplex, s + 1, D));
      }
      std::vector<double> errors(moved.size());
      objective.EvaluateBatch(moved, errors);
      for (int s = 1; s <= D; ++s) y[s + 1] = errors[At(s - 1)];
      break;
    }
    default:
      return 0;
  }
  for (int s = 0; s < static_cast<int>(sources.size()); ++s) {
    const double* member = population.Row(sources[At(s)]);
    for (int j = 1; j <= D; ++j) simplex[s + 1][j] = member[j - 1];
    y[s + 1] = cost[sources[At(s)]];
  }

  int counter = simplexIterations;
  DownhillSimplex(simplex, y, D, ftol, objective, &counter);

  // The vertices that beat the member they came from; counted only when
  // every vertex came from a member by index (the lists of choices 1 and
  // 3).
  std::vector<int> improved;
  const bool listImproved =
      (replacementChoice == kToWorst || replacementChoice == kToRandom) &&
      (simplexChoice == kDPlus1Best || simplexChoice == kDPlus1Random);
  if (listImproved) {
    for (int s = 0; s < vertices; ++s) {
      if (y[s + 1] < cost[sources[At(s)]]) improved.push_back(s + 1);
    }
  }

  switch (replacementChoice) {
    case kReturnToSources:
      for (int s = 0; s < static_cast<int>(sources.size()); ++s) {
        ReturnVertex(population, cost, sources[At(s)], simplex, y, s + 1, D);
      }
      break;
    case kToWorst: {
      if (improved.empty()) break;
      std::vector<double> negated(At(NP));
      for (int m = 0; m < NP; ++m) negated[At(m)] = -cost[m];
      std::vector<int> worst(At(vertices));
      FindBest(worst.data(), negated.data(), vertices, NP, console);
      // The improved vertices go to the worst members in falling order of
      // their costs before the step (the first slot of equal costs first),
      // each member at most once.
      std::vector<double> costBefore(At(vertices));
      for (int slot = 0; slot < vertices; ++slot) costBefore[At(slot)] = cost[worst[At(slot)]];
      std::vector<bool> taken(At(vertices), false);
      for (int row : improved) {
        int w = -1;
        for (int slot = 0; slot < vertices; ++slot) {
          if (taken[At(slot)]) continue;
          if (w < 0 || costBefore[At(slot)] > costBefore[At(w)]) w = slot;
        }
        taken[At(w)] = true;
        ReturnVertex(population, cost, worst[At(w)], simplex, y, row, D);
      }
      break;
    }
    case kToRandom: {
      std::vector<int> receivers;
      for (int row : improved) {
        drawDistinct(receivers);
        ReturnVertex(population, cost, receivers.back(), simplex, y, row, D);
      }
      break;
    }
    case kBestToBest: {
      int bestMember = 0;
      FindBest(&bestMember, cost, 1, NP, console);
      ReturnVertex(population, cost, bestMember, simplex, y, LowestVertex(y, vertices), D);
      break;
    }
    case kFirstToFirst:
      if (!sources.empty()) ReturnVertex(population, cost, sources[0], simplex, y, 1, D);
      break;
    default:
      break;
  }

  for (int s = 1; s <= vertices; ++s) {
    if (y[s] < *cmin) {
      *cmin = y[s];
      for (int j = 1; j <= D; ++j) best[j - 1] = simplex[s][j];
    }
  }
  return 1;
}

}  // namespace korvane
