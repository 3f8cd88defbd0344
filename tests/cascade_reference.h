// A deliberately plain surface-vorticity cascade solution, step for step:
// per-pair exponential and trigonometry, both entries of a pair set from one
// visit, and an in-place Gauss-Jordan inversion without pivoting followed
// by matrix-vector products. The tests check SolveCascadeFlow against it
// and the benchmark measures the speed-up over it.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace korvane::testing {

// Solves the flow through a row of identical blades by treating the contour as straight elements
// with one unknown vorticity each. Geometry fills a coupling matrix, which is balanced column by
// column, reduced by one unknown at the trailing edge, inverted and applied to two unit right-hand
// sides. The two solutions are expanded back to one value per element, and their circulations fix
// the outlet and mean flow that scale them into velocities and pressures. The steps overwrite the
// same matrix and vectors, so their order is fixed.
struct ReferenceSolution {
  int elements = 0;
  std::vector<double> gx, gy;  // unit solutions, 1-based
  std::vector<double> v;       // surface velocities, 1-based
  std::vector<double> xc, cp;  // 1-based
  double circulation = 0.0;
  double CL = 0.0;
  double beta2 = 0.0;  // degrees
};

// X and Y are read at 1..n, from the leading edge round to the same point. Consecutive points must
// differ and W1 must be non-zero, since both become divisors. With n = 7 there are E = 6 elements,
// T = 3, and point 4 is the trailing edge.
inline ReferenceSolution ReferenceCascadeFlow(int n, const double* X, const double* Y, double pitchChord,
                                              double staggerDeg, double W1, double beta1Deg) {
  const double pi = std::numbers::pi;
  const int E = n - 1;
  const int T = E / 2;
  const double c = std::sqrt((X[T + 1] - X[1]) * (X[T + 1] - X[1]) + (Y[T + 1] - Y[1]) * (Y[T + 1] - Y[1]));
  const double s = pitchChord * c;
  const double lambda = staggerDeg * pi / 180.0;
  const double beta1 = beta1Deg * pi / 180.0;

  std::vector<double> ds(E + 1), x(E + 1), y(E + 1), beta(E + 1), sphi(E + 1), cphi(E + 1);
  std::vector<double> rx(E + 1), ry(E + 1);
  std::vector<std::vector<double>> K(E + 1, std::vector<double>(E + 1, 0.0));

  for (int i = 1; i <= E; ++i) {
    const double Xa = X[i], Ya = Y[i], Xb = X[i + 1], Yb = Y[i + 1];
    ds[i] = std::sqrt((Xb - Xa) * (Xb - Xa) + (Yb - Ya) * (Yb - Ya));
    const double sn = (Yb - Ya) / ds[i];
    const double cs = (Xb - Xa) / ds[i];
    if (std::fabs(cs) > 1e-6) {
      const double a = std::atan(sn / cs);
      if (cs > 1e-6) beta[i] = a;
      else beta[i] = i < T ? a + pi : a - pi;
    } else {
      beta[i] = (sn / std::fabs(sn)) * pi / 2.0;
    }
    x[i] = (Xa + Xb) / 2.0;
    y[i] = (Ya + Yb) / 2.0;
  }
  for (int i = 1; i <= E; ++i) {
    sphi[i] = std::sin(lambda + beta[i]);
    cphi[i] = std::cos(lambda + beta[i]);
  }
  // The self term carries the local curvature as a difference of neighbouring slopes. Elements 1
  // and E adjoin across the closing point, where the slope has dropped a full turn, hence the 2
  // pi. A circle of 100 elements gives -0.495 on the whole diagonal.
  K[1][1] = -0.5 - (beta[2] - beta[E] - 2.0 * pi) / (8.0 * pi);
  K[E][E] = -0.5 - (beta[1] - beta[E - 1] - 2.0 * pi) / (8.0 * pi);
  for (int i = 2; i <= E - 1; ++i) K[i][i] = -0.5 - (beta[i + 1] - beta[i - 1]) / (8.0 * pi);

  for (int m = 1; m <= E; ++m) {
    for (int nn = m + 1; nn <= E; ++nn) {
      const double dx = x[m] - x[nn];
      const double dy = y[m] - y[nn];
      const double DX = dx * std::cos(lambda) - dy * std::sin(lambda);
      const double DY = dx * std::sin(lambda) + dy * std::cos(lambda);
      // Beyond 30 chords of pitch the neighbouring blades are dropped and the single-vortex
      // formula is used, which is the limit of the periodic one for small A and B.
      if (pitchChord <= 30.0) {
        const double A = 2.0 * pi * DX / s;
        const double B = 2.0 * pi * DY / s;
        const double e = std::exp(A);
        const double sh = (e - 1.0 / e) / 2.0;
        const double ch = (e + 1.0 / e) / 2.0;
        const double den = 2.0 * s * (ch - std::cos(B));
        K[m][nn] = -ds[nn] * (sh * sphi[m] - std::sin(B) * cphi[m]) / den;
        // Swapping the pair negates DX and DY, so sh and sin(B) change sign while den does not.
        // Length comes from the inducing element, slope from the receiving one.
        K[nn][m] = -ds[m] * (-sh * sphi[nn] + std::sin(B) * cphi[nn]) / den;
      } else {
        const double r2 = DX * DX + DY * DY;
        K[m][nn] = ds[nn] * (DY * cphi[m] - DX * sphi[m]) / (2.0 * pi * r2);
        K[nn][m] = ds[m] * (-DY * cphi[nn] + DX * sphi[nn]) / (2.0 * pi * r2);
      }
    }
  }
  for (int i = 1; i <= E; ++i) {
    rx[i] = -cphi[i];
    ry[i] = -sphi[i];
  }
  for (int nn = 1; nn <= E; ++nn) {
    const int ms = E + 1 - nn;
    double sum = 0.0;
    for (int m = 1; m <= E; ++m) {
      if (m != ms) sum += K[m][nn] * ds[m];
    }
    // Makes the length-weighted sum of each column zero by replacing the entry of the element
    // opposite; for E = 6, column 2 is balanced in row 5. The equations become dependent, so the
    // trailing-edge condition is needed for a unique solution.
    K[ms][nn] = -sum / ds[ms];
  }
  // Kutta condition.
  for (int m = 1; m <= E; ++m) {
    // Elements T and T + 1 carry equal and opposite vorticity, so their columns merge into one
    // unknown and later columns move left. Rows and right-hand sides are merged the same way
    // below.
    K[m][T] -= K[m][T + 1];
    for (int j = T + 1; j <= E - 1; ++j) K[m][j] = K[m][j + 1];
  }
  for (int j = 1; j <= E - 1; ++j) {
    K[T][j] -= K[T + 1][j];
    for (int m = T + 1; m <= E - 1; ++m) K[m][j] = K[m + 1][j];
  }
  rx[T] -= rx[T + 1];
  ry[T] -= ry[T + 1];
  for (int m = T + 1; m <= E - 1; ++m) {
    rx[m] = rx[m + 1];
    ry[m] = ry[m + 1];
  }
  // Gauss-Jordan inversion in place, column by column.
  const int N = E - 1;
  std::vector<double> w(N + 1);
  for (int i = 1; i <= N; ++i) {
    const double p = K[i][i];
    // The pivot is saved first because its slot starts to hold the inverse; a 1 by 1 matrix of 4
    // becomes 1, then 0.25.
    K[i][i] = 1.0;
    for (int r = 1; r <= N; ++r) {
      K[r][i] /= p;
      w[r] = K[r][i];
    }
    for (int j = 1; j <= N; ++j) {
      if (j == i) continue;
      const double f = K[i][j];
      K[i][j] = 0.0;
      for (int r = 1; r <= N; ++r) K[r][j] -= f * w[r];
    }
  }
  ReferenceSolution out;
  out.elements = E;
  out.gx.assign(E + 1, 0.0);
  out.gy.assign(E + 1, 0.0);
  for (int i = 1; i <= N; ++i) {
    for (int j = 1; j <= N; ++j) {
      out.gx[i] += K[i][j] * rx[j];
      out.gy[i] += K[i][j] * ry[j];
    }
  }
  // Runs downwards so that each value is read before it is overwritten, opening slot T + 1 for the
  // eliminated unknown.
  for (int i = E; i >= T + 2; --i) {
    out.gx[i] = out.gx[i - 1];
    out.gy[i] = out.gy[i - 1];
  }
  out.gx[T + 1] = -out.gx[T];
  out.gy[T + 1] = -out.gy[T];
  double gammaX = 0.0, gammaY = 0.0;
  for (int i = 1; i <= E; ++i) {
    gammaX += out.gx[i] * ds[i];
    gammaY += out.gy[i] * ds[i];
  }
  const double q = gammaY / (2.0 * s);
  const double tan1 = std::sin(beta1) / std::cos(beta1);
  // Follows from equating the blade circulation to U s (tan1 - tan2) with V = U (tan1 + tan2) / 2.
  // With both unit circulations zero, the outlet angle equals the inlet angle.
  const double beta2 = std::atan(tan1 * (1.0 - q) / (1.0 + q) - (gammaX / s) / (1.0 + q));
  const double tan2 = std::sin(beta2) / std::cos(beta2);
  const double betaM = std::atan((tan1 + tan2) / 2.0);
  // Keeps the axial velocity W1 cos(beta1) unchanged through the row.
  const double Wm = W1 * std::cos(beta1) / std::cos(betaM);
  const double U = Wm * std::cos(betaM);
  const double V = Wm * std::sin(betaM);
  out.v.assign(E + 1, 0.0);
  out.xc.assign(E + 1, 0.0);
  out.cp.assign(E + 1, 0.0);
  for (int i = 1; i <= E; ++i) {
    out.v[i] = U * out.gx[i] + V * out.gy[i];
    out.cp[i] = 1.0 - (out.v[i] / W1) * (out.v[i] / W1);
    out.xc[i] = x[i] / c;
  }
  out.circulation = U * gammaX + V * gammaY;
  // Lift is scaled by the mean velocity, whereas cp uses the inlet velocity.
  out.CL = 2.0 * out.circulation / (Wm * c);
  out.beta2 = beta2 * 180.0 / pi;
  return out;
}

}  // namespace korvane::testing
