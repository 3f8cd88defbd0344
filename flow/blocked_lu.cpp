// The blocked factorization of the cascade solver's vector arithmetic.
#include <Eigen/Core>
#include <Eigen/LU>

#include <cmath>
#include <utility>

#include "flow/dense_lu.h"

namespace korvane {

bool BlockedFactorAndSolve(double* a, int ld, int N, int* pivot, double* b1, double* b2,
                          double tolerance) {
  // The in-place kernel of Eigen's PartialPivLU, called directly: it works
  // on the solver's own matrix and pivot list and allocates no permutation
  // or solution objects. pivot[k] receives the row swapped with row k at
  // step k, as in FactorAndSolve.
  int transpositions = 0;
  Eigen::internal::partial_lu_impl<double, Eigen::ColMajor, int>::blocked_lu(N, N, a, ld, pivot,
                                                                            transpositions);
  // Each pivot is the largest entry of its column at its step, as in
  // FactorAndSolve, so the same test finds the same singular systems.
  // (Eigen goes on past a small pivot; what it computes after one is not
  // used.)
  for (int k = 0; k < N; ++k) {
    if (!(std::fabs(a[static_cast<long>(k) * ld + k]) > tolerance)) return 0;
  }
  for (int k = 0; k < N; ++k) {
    const int p = pivot[k];
    if (p != k) {
      std::swap(b1[k], b1[p]);
      std::swap(b2[k], b2[p]);
    }
  }
  SubstituteTwo(a, ld, N, b1, b2);
  return 1;
}

}  // namespace korvane
