// Compiled with -fopenmp-simd: the `omp simd` loops below are vectorized,
// and nothing else of OpenMP is used.
#include "flow/vector_coupling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "flow/cascade_kernel.h"

// glibc's vector exp, sin and cos (libmvec, linked through libm) follow the
// x86-64 vector function ABI: _ZGVdN4v_exp is exp on four doubles in AVX2
// registers, _ZGVeN8v_exp on eight in AVX-512 ones, and so on. glibc
// declares them to the compiler only under -ffast-math, which this solver
// must not be built with. The declarations here state the same for this
// file alone: functions with the assembler names of exp, sin and cos whose
// vector variants exist for every instruction set, so that a vectorized
// loop calls those. Their scalar calls (the ends of short loops) are the
// ordinary libm functions.
#if defined(__x86_64__) && defined(__GLIBC__)
extern "C" {
#pragma omp declare simd notinbranch
double VectorExp(double x) noexcept __asm__("exp");
#pragma omp declare simd notinbranch
double VectorSin(double x) noexcept __asm__("sin");
#pragma omp declare simd notinbranch
double VectorCos(double x) noexcept __asm__("cos");
}
#else
// Elsewhere the loops call the scalar functions.
inline double VectorExp(double x) { return std::exp(x); }
inline double VectorSin(double x) { return std::sin(x); }
inline double VectorCos(double x) { return std::cos(x); }
#endif

namespace korvane {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Pairs whose kernel denominator cosh A - cos B is below this fraction of
// cosh A: close neighbours, where the difference cancels and a rounding
// difference of exp or cos grows by cosh A / (cosh A - cos B). Left to the
// vector functions, these few pairs alone would move Cp by up to 1e-6 on
// 400 points. They are evaluated with the scalar functions, exactly as the
// exact arithmetic evaluates them (about 0.5 to 3 percent of the pairs);
// the other coefficients differ from the exact ones by at most about 1e3
// ulp, most by a few.
constexpr double kNearPair = 1e-3;

// A row's pairs in whole vectors of this many (a multiple of every vector
// width in use).
constexpr int kRowLanes = 8;

// Element c, whose row of the coupling is being formed.
struct RowElement {
  double xc, yc, dsC, sinC, cosC;
};

// The pairs (c, m), m0 <= m < m1, of the cascade kernel on vectors: K_cm
// into upper[m], K_mc into lower[m] and into nearness[m] a value that is
// negative for a near pair. The arithmetic is that of the exact path pair
// by pair.
inline void CascadeSpan(const CouplingInputs& in, const RowElement& row, int m0, int m1,
                        double* __restrict upper, double* __restrict lower,
                        double* __restrict nearness) {
  const double* __restrict xm = in.xm;
  const double* __restrict ym = in.ym;
  const double* __restrict ds = in.ds;
  const double* __restrict sinPhi = in.sinPhi;
  const double* __restrict cosPhi = in.cosPhi;
  const double sinLambda = in.sinLambda, cosLambda = in.cosLambda, s = in.s;
#pragma omp simd
  for (int m = m0; m < m1; ++m) {
    const double dx = row.xc - xm[m];
    const double dy = row.yc - ym[m];
    const double DX = dx * cosLambda - dy * sinLambda;
    const double DY = dx * sinLambda + dy * cosLambda;
    const double A = kTwoPi * DX / s;
    const double B = kTwoPi * DY / s;
    const double e = VectorExp(A);
    const double sinhA = (e - 1.0 / e) / 2.0;
    const double coshA = (e + 1.0 / e) / 2.0;
    const double sinB = VectorSin(B);
    const double cosB = VectorCos(B);
    const double den = 2.0 * s * (coshA - cosB);
    upper[m] = -ds[m] * (sinhA * row.sinC - sinB * row.cosC) / den;
    lower[m] = -row.dsC * (-sinhA * sinPhi[m] + sinB * cosPhi[m]) / den;
    // A test, not a branch, keeps the loop on vectors.
    nearness[m] = (coshA - cosB) - kNearPair * coshA;
  }
}

// The pairs (c, m), m > c, of row c: K_cm into upper[m] and K_mc into
// lower[m] (column c of the matrix), both from one evaluation of the
// kernel; nearness is working room for E doubles.
void CouplingRow(const CouplingInputs& in, int c, double* __restrict upper,
                 double* __restrict lower, double* __restrict nearness) {
  const int E = in.E;
  const double* __restrict xm = in.xm;
  const double* __restrict ym = in.ym;
  const double* __restrict ds = in.ds;
  const double* __restrict sinPhi = in.sinPhi;
  const double* __restrict cosPhi = in.cosPhi;
  const RowElement row{xm[c], ym[c], ds[c], sinPhi[c], cosPhi[c]};
  const double sinLambda = in.sinLambda, cosLambda = in.cosLambda, s = in.s;
  if (in.cascade) {
    const int first = c + 1;
    const int whole = first + (E - first) / kRowLanes * kRowLanes;
    CascadeSpan(in, row, first, whole, upper, lower, nearness);
    // The rest of the row as one more whole vector ending at its end, so
    // that these pairs too are evaluated on vectors (the pairs it repeats
    // are simply evaluated again). Only rows shorter than a vector are left
    // to the scalar ends of the loop.
    if (whole < E) CascadeSpan(in, row, std::max(first, E - kRowLanes), E, upper, lower, nearness);
    for (int m = first; m < E; ++m) {
      if (!(nearness[m] < 0.0)) continue;
      const double dx = row.xc - xm[m];
      const double dy = row.yc - ym[m];
      const double DX = dx * cosLambda - dy * sinLambda;
      const double DY = dx * sinLambda + dy * cosLambda;
      const PairCoupling k =
          CascadePair(DX, DY, s, row.dsC, ds[m], row.sinC, row.cosC, sinPhi[m], cosPhi[m]);
      upper[m] = k.mn;
      lower[m] = k.nm;
    }
  } else {
    // No transcendental functions: the same arithmetic as the exact path
    // gives the same coefficients.
#pragma omp simd
    for (int m = c + 1; m < E; ++m) {
      const double dx = row.xc - xm[m];
      const double dy = row.yc - ym[m];
      const double DX = dx * cosLambda - dy * sinLambda;
      const double DY = dx * sinLambda + dy * cosLambda;
      const double r2 = DX * DX + DY * DY;
      upper[m] = ds[m] * (DY * row.cosC - DX * row.sinC) / (kTwoPi * r2);
      lower[m] = row.dsC * (-DY * cosPhi[m] + DX * sinPhi[m]) / (kTwoPi * r2);
    }
  }
}

}  // namespace

void VectorMutualCoupling(const CouplingInputs& in, double* K, double* rowBlock) {
  const int E = in.E;
  auto column = [K, E](int c) { return K + static_cast<long>(c) * E; };
  // A block of rows is computed along the rows (contiguous, so on vectors)
  // and then written into the columns a few neighbouring entries at a time,
  // rather than one entry per column and row.
  for (int c0 = 0; c0 < E; c0 += kCouplingRowBlock) {
    const int rows = std::min(kCouplingRowBlock, E - c0);
    double* const nearness = rowBlock + static_cast<long>(kCouplingRowBlock) * E;
    for (int r = 0; r < rows; ++r) {
      CouplingRow(in, c0 + r, rowBlock + static_cast<long>(r) * E, column(c0 + r), nearness);
    }
    for (int m = c0 + 1; m < E; ++m) {
      double* const col = column(m);
      // Row c0 + r holds the entries right of its diagonal only.
      const int filled = std::min(rows, m - c0);
      for (int r = 0; r < filled; ++r) col[c0 + r] = rowBlock[static_cast<long>(r) * E + m];
    }
  }
}

void VectorBackDiagonal(double* K, int E, const double* ds) {
  for (int c = 0; c < E; ++c) {
    double* const col = K + static_cast<long>(c) * E;
    const int back = E - 1 - c;
    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (int m = 0; m < back; ++m) sum += col[m] * ds[m];
#pragma omp simd reduction(+ : sum)
    for (int m = back + 1; m < E; ++m) sum += col[m] * ds[m];
    col[back] = -sum / ds[back];
  }
}

void VectorMatrixScan(const double* K, int ld, int N, double* probe, double* largest) {
  double sum = 0.0;
  double most = 0.0;
  for (int c = 0; c < N; ++c) {
    const double* const col = K + static_cast<long>(c) * ld;
#pragma omp simd reduction(+ : sum) reduction(max : most)
    for (int m = 0; m < N; ++m) {
      sum += col[m] - col[m];
      most = std::max(most, std::fabs(col[m]));
    }
  }
  *probe = sum;
  *largest = most;
}

}  // namespace korvane
