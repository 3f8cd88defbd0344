// The O(E^2) steps of the cascade solution for FlowArithmetic::kVector:
// the mutual coupling coefficients on vectors (glibc's vector exp, sin and
// cos), the back-diagonal correction and the scan of the reduced matrix with
// vectorized sums. The formulas are those of the exact path; only the
// transcendental functions (for all but the nearest pairs) and the order of
// the sums differ.
#pragma once

namespace korvane {

// Rows of the upper triangle computed together before their entries are
// written into the columns of the lower one.
inline constexpr int kCouplingRowBlock = 8;
// Lists of E doubles of working room the coupling needs: the block of rows
// and one more.
inline constexpr int kCouplingWorkRows = kCouplingRowBlock + 1;

// Per-element lists (0-based, E entries) and the cascade constants the
// coupling coefficients are formed from.
struct CouplingInputs {
  int E = 0;
  const double* xm = nullptr;  // midpoints, blade coordinates
  const double* ym = nullptr;
  const double* ds = nullptr;  // element lengths
  const double* sinPhi = nullptr;
  const double* cosPhi = nullptr;
  double sinLambda = 0.0;  // of the stagger
  double cosLambda = 1.0;
  double s = 1.0;          // pitch
  bool cascade = true;     // the cascade kernel; false: the isolated-aerofoil kernel
};

// Sets K_mn for every m != n of the column-major E x E matrix K (leading
// dimension E); the diagonal is left alone. rowBlock holds
// kCouplingWorkRows * E doubles of working room.
void VectorMutualCoupling(const CouplingInputs& in, double* K, double* rowBlock);

// The back-diagonal correction of the E x E matrix K: in every column the
// entry on the back diagonal makes the ds-weighted column sum vanish.
void VectorBackDiagonal(double* K, int E, const double* ds);

// Scans the leading N x N block of K (leading dimension ld): *largest
// receives the largest entry in size, *probe the sum of (x - x) over all
// entries (0 when every entry is finite, NaN otherwise).
void VectorMatrixScan(const double* K, int ld, int N, double* probe, double* largest);

}  // namespace korvane
