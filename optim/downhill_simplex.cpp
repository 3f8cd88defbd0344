/*
 * Lowers an objective's error by replacing the worst vertex of a simplex with trial points on the
 * line through it and the centroid of the others. DownhillSimplex ranks the vertices, tests
 * convergence, reflects, and then expands, contracts or shrinks depending on the error that came
 * back. Vertices, their errors and the column sums psum are one shared state: a vertex that moves
 * must update all three, because later trial points are derived from psum. BuildInitialSimplex
 * supplies a matrix and errors to start from.
 */
#include "optim/downhill_simplex.h"

#include <cmath>
#include <utility>
#include <vector>

namespace korvane {
namespace {

constexpr double kInitialStep = 0.05;

struct Extremes {
  int lowest;
  int highest;
  int nextHighest;
};

// The lowest, highest and next-highest vertex. Among equal lowest errors the
// last one wins.
Extremes FindExtremes(const NumVector<double>& y, int vertices) {
  // Seeding from vertices 1 and 2 needs at least two vertices; DownhillSimplex ensures that by
  // returning early for n < 1.
  Extremes e{1, 2, 1};
  if (y[1] > y[2]) {
    e.highest = 1;
    e.nextHighest = 2;
  }
  // The loop revisits the seeds, so the i != e.highest test keeps the highest vertex from also
  // becoming next-highest: errors 5, 3, 4 give highest 1 and next-highest 3.
  for (int i = 1; i <= vertices; ++i) {
    if (y[i] <= y[e.lowest]) e.lowest = i;
    if (y[i] > y[e.highest]) {
      e.nextHighest = e.highest;
      e.highest = i;
    } else if (y[i] > y[e.nextHighest] && i != e.highest) {
      e.nextHighest = i;
    }
  }
  return e;
}

}  // namespace

DesignVector SimplexVertex(const NumMatrix<double>& simplex, int row, int n) {
  DesignVector v;
  v.n = n;
  for (int j = 1; j <= n; ++j) v[j] = simplex[row][j];
  return v;
}

void SimplexColumnSums(const NumMatrix<double>& simplex, int n, NumVector<double>& psum) {
  for (int j = 1; j <= n; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= n + 1; ++i) sum += simplex[i][j];
    psum[j] = sum;
  }
}

void ShrinkSimplex(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                   int n, int ilo, Objective& objective) {
  std::vector<DesignVector> moved;
  std::vector<int> rows;
  moved.reserve(static_cast<size_t>(n));
  rows.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n + 1; ++i) {
    if (i == ilo) continue;
    for (int j = 1; j <= n; ++j) simplex[i][j] = 0.5 * (simplex[i][j] + simplex[ilo][j]);
    moved.push_back(SimplexVertex(simplex, i, n));
    rows.push_back(i);
  }
  std::vector<double> errors(moved.size());
  objective.EvaluateBatch(moved, errors);
  // The batch skips ilo, so rows maps its positions back to vertices: with n = 2 and ilo = 2,
  // errors[0] goes to y[1] and errors[1] to y[3].
  for (size_t k = 0; k < rows.size(); ++k) y[rows[k]] = errors[k];
  SimplexColumnSums(simplex, n, psum);
}

void MoveVertexToFront(NumMatrix<double>& simplex, NumVector<double>& y, int n, int i) {
  if (i == 1) return;
  std::swap(y[1], y[i]);
  for (int j = 1; j <= n; ++j) std::swap(simplex[1][j], simplex[i][j]);
}

DesignVector SimplexTrialPoint(const NumMatrix<double>& simplex, const NumVector<double>& psum,
                               int n, int ihi, double factor) {
  // The result equals (1 - factor) * centroid + factor * vertex ihi without computing the
  // centroid. For n = 2 and factor -1, fac1 is 1 and fac2 is 2: psum minus twice vertex ihi.
  const double fac1 = (1.0 - factor) / n;
  const double fac2 = fac1 - factor;
  DesignVector trial;
  trial.n = n;
  for (int j = 1; j <= n; ++j) trial[j] = psum[j] * fac1 - simplex[ihi][j] * fac2;
  return trial;
}

void ReplaceVertex(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                   int n, int ihi, const DesignVector& trial, double value) {
  y[ihi] = value;
  for (int j = 1; j <= n; ++j) {
    // Needs the old coordinate, so it must run before the simplex entry is overwritten.
    psum[j] += trial[j] - simplex[ihi][j];
    simplex[ihi][j] = trial[j];
  }
}

double SimplexTrial(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                    int n, Objective& objective, int ihi, double factor) {
  const DesignVector trial = SimplexTrialPoint(simplex, psum, n, ihi, factor);
  const double ytry = objective.Evaluate(trial);
  if (ytry < y[ihi]) ReplaceVertex(simplex, y, psum, n, ihi, trial, ytry);
  return ytry;
}

void DownhillSimplex(NumMatrix<double>& simplex, NumVector<double>& y, int n, double ftol,
                     Objective& objective, int* counter) {
  const int iterationLimit = *counter;
  *counter = 0;
  if (n < 1) return;
  const int vertices = n + 1;
  NumVector<double> psum = dvector(1, n);
  SimplexColumnSums(simplex, n, psum);

  for (int iteration = 0; iteration < iterationLimit; ++iteration) {
    const Extremes e = FindExtremes(y, vertices);
    const double rtol =
        2.0 * std::fabs(y[e.highest] - y[e.lowest]) / (std::fabs(y[e.highest]) + std::fabs(y[e.lowest]));
    // Written so that 0 / 0 (all errors 0) counts as converged; a stop
    // request ends the search as convergence does.
    if (!(rtol >= ftol) || objective.StopRequested()) {
      MoveVertexToFront(simplex, y, n, e.lowest);
      return;
    }
    // Checked once per iteration, so the count can pass the limit: from 4999, a step that shrinks
    // with n = 3 ends at 5004.
    if (*counter >= kSimplexEvaluationLimit) FatalNumericError("NMAX exceeded");

    *counter += 2;
    double ytry = SimplexTrial(simplex, y, psum, n, objective, e.highest, -1.0);
    if (ytry <= y[e.lowest]) {
      // Once the reflected point has replaced the highest vertex, factor 2 goes further out on
      // that same side.
      SimplexTrial(simplex, y, psum, n, objective, e.highest, 2.0);
    } else if (ytry >= y[e.nextHighest]) {
      // Read after the reflection, which may already have lowered this error; the contraction is
      // then measured against the reflected point.
      const double ysave = y[e.highest];
      ytry = SimplexTrial(simplex, y, psum, n, objective, e.highest, 0.5);
      if (ytry >= ysave) {
        ShrinkSimplex(simplex, y, psum, n, e.lowest, objective);
        *counter += n;
      }
    } else {
      --*counter;  // only the reflection was evaluated
    }
  }
}

void BuildInitialSimplex(const DesignVector& x, Objective& objective, NumMatrix<double>* simplex,
                         NumVector<double>* y) {
  const int n = x.n;
  *simplex = double_matrix(1, n + 1, 1, n);
  *y = dvector(1, n + 1);
  std::vector<DesignVector> vertices;
  vertices.reserve(static_cast<size_t>(n + 1));
  for (int i = 1; i <= n + 1; ++i) {
    for (int j = 1; j <= n; ++j) (*simplex)[i][j] = x[j];
    // Vertex i shifts variable i - 1: x = (1, 2) gives (1, 2), (1.05, 2) and (1, 2.05).
    if (i > 1) (*simplex)[i][i - 1] += kInitialStep;
    vertices.push_back(SimplexVertex(*simplex, i, n));
  }
  std::vector<double> errors(vertices.size());
  objective.EvaluateBatch(vertices, errors);
  for (int i = 1; i <= n + 1; ++i) (*y)[i] = errors[static_cast<size_t>(i - 1)];
}

int LowestVertex(const NumVector<double>& y, int count) {
  int lowest = 1;
  for (int i = 2; i <= count; ++i) {
    // Strict comparison keeps the first of equal errors, unlike FindExtremes: errors 2, 1, 1 give
    // 2 here and 3 there.
    if (y[i] < y[lowest]) lowest = i;
  }
  return lowest;
}

}  // namespace korvane
