#include "flow/dense_lu.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace korvane {
namespace {

// Elimination step k of the factorization on its own column: the pivot
// search, the row interchange (whole rows, right-hand sides included) and
// the multipliers below the pivot. Returns 0 for a pivot at most tolerance
// in size.
int PivotStep(double* a, int ld, int N, int k, int* pivot, double* b1, double* b2,
              double tolerance) {
  double* __restrict colk = a + static_cast<long>(k) * ld;
  int p = k;
  double largest = std::fabs(colk[k]);
  for (int i = k + 1; i < N; ++i) {
    const double value = std::fabs(colk[i]);
    if (value > largest) {
      largest = value;
      p = i;
    }
  }
  if (!(largest > tolerance)) return 0;
  pivot[k] = p;
  if (p != k) {
    for (int j = 0; j < N; ++j) {
      std::swap(a[static_cast<long>(j) * ld + k], a[static_cast<long>(j) * ld + p]);
    }
    std::swap(b1[k], b1[p]);
    std::swap(b2[k], b2[p]);
  }
  const double inverse = 1.0 / colk[k];
  for (int i = k + 1; i < N; ++i) colk[i] *= inverse;
  return 1;
}

// Applies elimination steps k and k + 1 together to column col: with the
// multiplier columns l0 (step k) and l1 (step k + 1),
// col[k+1] -= col[k] l0[k+1], then col[i] -= col[k] l0[i] + col[k+1] l1[i]
// below. Two steps per pass halve the traffic through the trailing matrix.
inline void UpdateColumnTwice(double* __restrict col, const double* __restrict l0,
                              const double* __restrict l1, int k, int N) {
  const double f0 = col[k];
  col[k + 1] -= f0 * l0[k + 1];
  const double f1 = col[k + 1];
  // Every element on its own, so the compiler runs the loop on the widest
  // vectors the machine has, with the same arithmetic per element.
  for (int i = k + 2; i < N; ++i) col[i] -= f0 * l0[i] + f1 * l1[i];
}

// The same for two adjacent columns at once (leading dimension ld).
inline void UpdateTwoColumnsTwice(double* __restrict c0, double* __restrict c1,
                                  const double* __restrict l0, const double* __restrict l1, int k,
                                  int N) {
  const double f00 = c0[k];
  const double f10 = c1[k];
  c0[k + 1] -= f00 * l0[k + 1];
  c1[k + 1] -= f10 * l0[k + 1];
  const double f01 = c0[k + 1];
  const double f11 = c1[k + 1];
  for (int i = k + 2; i < N; ++i) {
    c0[i] -= f00 * l0[i] + f01 * l1[i];
    c1[i] -= f10 * l0[i] + f11 * l1[i];
  }
}

// LU factorization with partial pivoting of the N x N column-major matrix a
// (leading dimension ld), then solution of a x = b for both right-hand
// sides in place. Returns 0 when a pivot is at most tolerance in size.
}  // namespace

bool FactorAndSolve(double* a, int ld, int N, int* pivot, double* b1, double* b2,
                   double tolerance) {
  auto column = [a, ld](int j) { return a + static_cast<long>(j) * ld; };
  int k = 0;
  for (; k + 1 < N; k += 2) {
    if (!PivotStep(a, ld, N, k, pivot, b1, b2, tolerance)) return 0;
    const double* l0 = column(k);
    double* next = column(k + 1);
    const double f = next[k];
    for (int i = k + 1; i < N; ++i) next[i] -= f * l0[i];
    if (!PivotStep(a, ld, N, k + 1, pivot, b1, b2, tolerance)) return 0;
    const double* l1 = column(k + 1);
    int j = k + 2;
    for (; j + 2 <= N; j += 2) UpdateTwoColumnsTwice(column(j), column(j + 1), l0, l1, k, N);
    for (; j < N; ++j) UpdateColumnTwice(column(j), l0, l1, k, N);
  }
  if (k < N && !PivotStep(a, ld, N, k, pivot, b1, b2, tolerance)) return 0;
  SubstituteTwo(a, ld, N, b1, b2);
  return 1;
}

void SubstituteTwo(const double* a, int ld, int N, double* b1, double* b2) {
  // Forward substitution with the unit lower factor, then back substitution.
  for (int k = 0; k < N; ++k) {
    const double* __restrict colk = a + static_cast<long>(k) * ld;
    const double x1 = b1[k], x2 = b2[k];
    for (int i = k + 1; i < N; ++i) {
      b1[i] -= colk[i] * x1;
      b2[i] -= colk[i] * x2;
    }
  }
  for (int k = N - 1; k >= 0; --k) {
    const double* __restrict colk = a + static_cast<long>(k) * ld;
    b1[k] /= colk[k];
    b2[k] /= colk[k];
    const double x1 = b1[k], x2 = b2[k];
    for (int i = 0; i < k; ++i) {
      b1[i] -= colk[i] * x1;
      b2[i] -= colk[i] * x2;
    }
  }
}

}  // namespace korvane
