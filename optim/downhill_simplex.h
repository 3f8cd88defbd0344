// The Nelder-Mead downhill simplex: reflection, expansion, one-sided
// contraction and shrinking toward the best vertex, with a relative
// convergence test on the spread of the vertex errors.
//
// Vertices are the rows 1..n+1 of a matrix with columns 1..n; y[i] is the
// error of vertex i. Both belong to the caller and are changed in place.
#pragma once

#include <cstddef>  // design_vector.h uses size_t
#include "design/design_vector.h"
#include "optim/numerics.h"
#include "optim/objective.h"

namespace korvane {

// A search ends as a fatal numeric error ("NMAX exceeded") when it has made
// this many evaluations without converging or reaching its iteration limit.
inline constexpr int kSimplexEvaluationLimit = 5000;

// Moves the simplex downhill on the objective. On entry *counter is the
// iteration limit; on exit it is the number of evaluations made (the
// vertices' initial errors are not counted).
//
// Ends when 2 |y[hi] - y[lo]| / (|y[hi]| + |y[lo]|) < ftol; the lowest vertex
// and its error are then exchanged into row 1. Two vertices that both score
// 0 count as converged. When the iteration limit runs out first, the search
// returns as it stands, without reordering: row 1 need not be the lowest.
// n is at most kMaxDesignVariables; for n < 1 nothing moves.
void DownhillSimplex(NumMatrix<double>& simplex, NumVector<double>& y, int n, double ftol,
                     Objective& objective, int* counter);

// Evaluates the point on the line through vertex ihi and the centroid of
// the other vertices at `factor` (-1 reflects vertex ihi through the
// centroid, 2 expands beyond, 0.5 contracts halfway toward it). A lower
// error than y[ihi] replaces vertex ihi, its error and its share of psum,
// the column sums of the vertices. Returns the trial point's error.
double SimplexTrial(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                    int n, Objective& objective, int ihi, double factor);

// Helpers shared with the annealing simplex.

// Vertex `row` as a design vector of n variables.
DesignVector SimplexVertex(const NumMatrix<double>& simplex, int row, int n);

// The point of a trial move of vertex ihi through the face opposite it:
// factor -1 reflects, 2 expands, 0.5 contracts.
DesignVector SimplexTrialPoint(const NumMatrix<double>& simplex, const NumVector<double>& psum,
                               int n, int ihi, double factor);

// Vertex ihi becomes the trial point with error value; psum follows.
void ReplaceVertex(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                   int n, int ihi, const DesignVector& trial, double value);

// psum[j] = sum of column j over the n + 1 vertices.
void SimplexColumnSums(const NumMatrix<double>& simplex, int n, NumVector<double>& psum);

// Moves every vertex except ilo halfway toward vertex ilo and evaluates the
// moved vertices as one batch (the results are those of evaluating them in
// index order); psum is recomputed.
void ShrinkSimplex(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                   int n, int ilo, Objective& objective);

// Exchanges vertex i and its error with vertex 1.
void MoveVertexToFront(NumMatrix<double>& simplex, NumVector<double>& y, int n, int i);

// The simplex the Downhill Simplex driver starts from: vertex 1 is x,
// vertex k + 1 is x with variable k increased by 0.05. All n + 1 vertices
// are evaluated as one batch, in vertex order.
void BuildInitialSimplex(const DesignVector& x, Objective& objective, NumMatrix<double>* simplex,
                         NumVector<double>* y);

// The index of the lowest error among y[1..count], the first of equal ones.
int LowestVertex(const NumVector<double>& y, int count);

}  // namespace korvane
