#include "flow/cascade_solver.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "flow/flow_diagnostics.h"

namespace korvane {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// An element whose direction cosine is at most this in size counts as
// vertical.
constexpr double kVerticalCosine = 1e-6;
// Elements shorter than this fraction of the chord make the system
// degenerate (coincident points).
constexpr double kMinElementLength = 1e-12;
// A pivot at most this fraction of the largest matrix entry marks the
// reduced system as singular or nearly so.
constexpr double kPivotTolerance = 1e-12;

// Slope angle of element i (1-based) of E, with T the last element of the
// upper surface. The angle decreases continuously around the contour: about
// pi/2 leaving the leading edge, 0 along the upper surface, -pi along the
// lower surface and -3 pi/2 arriving back at the leading edge.
double SlopeAngle(double sn, double cs, int i, int T) {
  if (std::fabs(cs) > kVerticalCosine) {
    const double a = std::atan(sn / cs);
    if (cs > kVerticalCosine) return a;
    return i < T ? a + kPi : a - kPi;
  }
  // A vertical element. Rising on the lower surface it continues the angles
  // of its lower-surface neighbours (near -3 pi/2); +pi/2 there would put a
  // jump of 2 pi into the self-coupling of it and its neighbours.
  if (sn > 0.0 && i > T) return -1.5 * kPi;
  return (sn > 0.0 ? 1.0 : -1.0) * kPi / 2.0;
}

// Sum of (x - x) over a column: 0 when every entry is finite, NaN otherwise.
double NonFiniteProbe(const double* a, int count) {
  double probe = 0.0;
  for (int i = 0; i < count; ++i) probe += a[i] - a[i];
  return probe;
}

// Cascade kernel, column n: coupling of every other element m with the
// vortex sheet of element n. exp(A), sin B and cos B of the pair come from
// the per-element factors ea = exp(a), eb = exp(-a), sb = sin b, cb = cos b
// with A = a_m - a_n and B = b_m - b_n, so no pair needs a transcendental.
void CascadeColumn(double* __restrict col, int begin, int end, int n, double factor,
                   const double* __restrict ea, const double* __restrict eb,
                   const double* __restrict sb, const double* __restrict cb,
                   const double* __restrict sinPhi, const double* __restrict cosPhi) {
  const double ean = ea[n], ebn = eb[n], sbn = sb[n], cbn = cb[n];
  for (int m = begin; m < end; ++m) {
    const double e = ea[m] * ebn;      // exp(A)
    const double ie = eb[m] * ean;     // exp(-A)
    const double sinhA = (e - ie) / 2.0;
    const double coshA = (e + ie) / 2.0;
    const double sinB = sb[m] * cbn - cb[m] * sbn;
    const double cosB = cb[m] * cbn + sb[m] * sbn;
    col[m] = factor * (sinhA * sinPhi[m] - sinB * cosPhi[m]) / (coshA - cosB);
  }
}

// Isolated-aerofoil kernel, column n, from the rotated midpoints (px, py).
void IsolatedColumn(double* __restrict col, int begin, int end, int n, double factor,
                    const double* __restrict px, const double* __restrict py,
                    const double* __restrict sinPhi, const double* __restrict cosPhi) {
  const double pxn = px[n], pyn = py[n];
  for (int m = begin; m < end; ++m) {
    const double DX = px[m] - pxn;
    const double DY = py[m] - pyn;
    col[m] = factor * (DY * cosPhi[m] - DX * sinPhi[m]) / (DX * DX + DY * DY);
  }
}

// LU factorization with partial pivoting of the N x N column-major matrix a
// (leading dimension ld), then solution of a x = b for both right-hand
// sides in place. Returns 0 when a pivot is at most tolerance in size.
int FactorAndSolve(double* a, int ld, int N, int* pivot, double* b1, double* b2,
                   double tolerance) {
  for (int k = 0; k < N; ++k) {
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
      for (int j = 0; j < N; ++j) std::swap(a[static_cast<long>(j) * ld + k], a[static_cast<long>(j) * ld + p]);
      std::swap(b1[k], b1[p]);
      std::swap(b2[k], b2[p]);
    }
    const double inverse = 1.0 / colk[k];
    for (int i = k + 1; i < N; ++i) colk[i] *= inverse;
    for (int j = k + 1; j < N; ++j) {
      double* __restrict colj = a + static_cast<long>(j) * ld;
      const double f = colj[k];
      if (f == 0.0) continue;
      for (int i = k + 1; i < N; ++i) colj[i] -= f * colk[i];
    }
  }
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
  return 1;
}

int Fail(CascadeSolution* out, const FlowReport* finalOutput) {
  out->circulation = 0.0;
  out->CL = 0.0;
  out->beta2 = 0.0;
  out->pd.count = 0;
  if (finalOutput != nullptr && finalOutput->console != nullptr) {
    finalOutput->console->Print(
        "\nNo flow solution: the contour is degenerate or its system is singular.\n");
  }
  return 0;
}

}  // namespace

void ReserveFlowScratch(FlowScratch& scratch, int points) {
  const int elements = points - 1;
  if (elements <= scratch.capacity) return;
  const auto size = static_cast<size_t>(elements);
  scratch.matrix.resize(size * size);
  for (std::vector<double>* list :
       {&scratch.ds, &scratch.xm, &scratch.ym, &scratch.beta, &scratch.sinPhi, &scratch.cosPhi,
        &scratch.kernelA, &scratch.kernelB, &scratch.kernelC, &scratch.kernelD, &scratch.gx,
        &scratch.gy, &scratch.v}) {
    list->resize(size);
  }
  scratch.pivot.resize(size);
  scratch.capacity = elements;
}

int SolveCascadeFlow(CascadeSolution* out, int n, const double* X, const double* Y,
                     double pitchChord, double staggerDeg, double W1, double beta1Deg,
                     const FlowReport* finalOutput, FlowScratch& scratch) {
  if (n < kMinFlowPoints || n > kMaxContourPoints) return Fail(out, finalOutput);
  if (!std::isfinite(pitchChord) || !(pitchChord > 0.0) || !std::isfinite(staggerDeg) ||
      !std::isfinite(W1) || !std::isfinite(beta1Deg)) {
    return Fail(out, finalOutput);
  }
  for (int j = 1; j <= n; ++j) {
    if (!std::isfinite(X[j]) || !std::isfinite(Y[j])) return Fail(out, finalOutput);
  }

  // Set-up.
  const int E = n - 1;
  const int T = E / 2;
  const double chord = std::hypot(X[T + 1] - X[1], Y[T + 1] - Y[1]);
  if (!(chord > 0.0)) return Fail(out, finalOutput);
  const double s = pitchChord * chord;
  const double lambda = staggerDeg * kDegToRad;
  const double beta1 = beta1Deg * kDegToRad;
  const double sinLambda = std::sin(lambda);
  const double cosLambda = std::cos(lambda);

  ReserveFlowScratch(scratch, n);
  double* const ds = scratch.ds.data();
  double* const xm = scratch.xm.data();
  double* const ym = scratch.ym.data();
  double* const beta = scratch.beta.data();
  double* const sinPhi = scratch.sinPhi.data();
  double* const cosPhi = scratch.cosPhi.data();
  double* const K = scratch.matrix.data();
  const int ld = E;
  auto column = [&](int c) { return K + static_cast<long>(c) * ld; };

  // Element geometry and the stagger (element i + 1 of the contour at i).
  for (int i = 0; i < E; ++i) {
    const double dx = X[i + 2] - X[i + 1];
    const double dy = Y[i + 2] - Y[i + 1];
    ds[i] = std::sqrt(dx * dx + dy * dy);
    if (!(ds[i] > kMinElementLength * chord)) return Fail(out, finalOutput);
    const double sn = dy / ds[i];
    const double cs = dx / ds[i];
    beta[i] = SlopeAngle(sn, cs, i + 1, T);
    xm[i] = (X[i + 1] + X[i + 2]) / 2.0;
    ym[i] = (Y[i + 1] + Y[i + 2]) / 2.0;
    sinPhi[i] = std::sin(lambda + beta[i]);
    cosPhi[i] = std::cos(lambda + beta[i]);
  }

  // Mutual coupling. The coordinate differences are rotated by the stagger;
  // rotating the midpoints once gives the same differences.
  double* const fa = scratch.kernelA.data();
  double* const fb = scratch.kernelB.data();
  double* const fc = scratch.kernelC.data();
  double* const fd = scratch.kernelD.data();
  double lowX = 0.0, highX = 0.0, lowY = 0.0, highY = 0.0;
  for (int i = 0; i < E; ++i) {
    fa[i] = xm[i] * cosLambda - ym[i] * sinLambda;
    fb[i] = xm[i] * sinLambda + ym[i] * cosLambda;
    if (i == 0 || fa[i] < lowX) lowX = fa[i];
    if (i == 0 || fa[i] > highX) highX = fa[i];
    if (i == 0 || fb[i] < lowY) lowY = fb[i];
    if (i == 0 || fb[i] > highY) highY = fb[i];
  }
  if (pitchChord <= kIsolatedPitchChord) {
    // Centring the scaled coordinates keeps exp(+a) and exp(-a) of every
    // element within range whenever exp(A) of every pair is.
    const double scale = kTwoPi / s;
    const double centreX = (lowX + highX) / 2.0;
    const double centreY = (lowY + highY) / 2.0;
    for (int i = 0; i < E; ++i) {
      const double a = scale * (fa[i] - centreX);
      const double b = scale * (fb[i] - centreY);
      fa[i] = std::exp(a);
      fb[i] = std::exp(-a);
      fc[i] = std::sin(b);
      fd[i] = std::cos(b);
    }
    for (int c = 0; c < E; ++c) {
      const double factor = -ds[c] / (2.0 * s);
      CascadeColumn(column(c), 0, c, c, factor, fa, fb, fc, fd, sinPhi, cosPhi);
      CascadeColumn(column(c), c + 1, E, c, factor, fa, fb, fc, fd, sinPhi, cosPhi);
    }
  } else {
    for (int c = 0; c < E; ++c) {
      const double factor = ds[c] / kTwoPi;
      IsolatedColumn(column(c), 0, c, c, factor, fa, fb, sinPhi, cosPhi);
      IsolatedColumn(column(c), c + 1, E, c, factor, fa, fb, sinPhi, cosPhi);
    }
  }

  // Self-coupling from the slope angles of the neighbours.
  const double eightPi = 8.0 * kPi;
  column(0)[0] = -0.5 - (beta[1] - beta[E - 1] - kTwoPi) / eightPi;
  column(E - 1)[E - 1] = -0.5 - (beta[0] - beta[E - 2] - kTwoPi) / eightPi;
  for (int i = 1; i < E - 1; ++i) column(i)[i] = -0.5 - (beta[i + 1] - beta[i - 1]) / eightPi;

  // Right-hand sides of the unit axial and tangential onset flows.
  double* const rx = scratch.gx.data();
  double* const ry = scratch.gy.data();
  for (int i = 0; i < E; ++i) {
    rx[i] = -cosPhi[i];
    ry[i] = -sinPhi[i];
  }

  // Back-diagonal correction: in every column the entry on the back
  // diagonal makes the ds-weighted column sum vanish.
  for (int c = 0; c < E; ++c) {
    const double* col = column(c);
    const int back = E - 1 - c;
    double sum = 0.0;
    for (int m = 0; m < E; ++m) sum += col[m] * ds[m];
    sum -= col[back] * ds[back];
    column(c)[back] = -sum / ds[back];
  }

  // Kutta condition: the vorticity of element T + 1 is minus that of
  // element T. Columns first (merge T and T + 1, close the gap), then rows.
  {
    const int t = T - 1;  // element T
    double* colT = column(t);
    const double* colNext = column(t + 1);
    for (int m = 0; m < E; ++m) colT[m] -= colNext[m];
    if (t + 2 < E) {
      std::memmove(column(t + 1), column(t + 2),
                   sizeof(double) * static_cast<size_t>(E - t - 2) * static_cast<size_t>(ld));
    }
    for (int c = 0; c < E - 1; ++c) {
      double* col = column(c);
      col[t] -= col[t + 1];
      for (int m = t + 1; m < E - 1; ++m) col[m] = col[m + 1];
    }
    rx[t] -= rx[t + 1];
    ry[t] -= ry[t + 1];
    for (int m = t + 1; m < E - 1; ++m) {
      rx[m] = rx[m + 1];
      ry[m] = ry[m + 1];
    }
  }

  // Solve the reduced system for both onset flows.
  const int N = E - 1;
  double largest = 0.0;
  double probe = 0.0;
  for (int c = 0; c < N; ++c) {
    const double* col = column(c);
    probe += NonFiniteProbe(col, N);
    for (int m = 0; m < N; ++m) largest = std::fmax(largest, std::fabs(col[m]));
  }
  if (probe != 0.0 || !(largest > 0.0)) return Fail(out, finalOutput);
  if (!FactorAndSolve(K, ld, N, scratch.pivot.data(), rx, ry, kPivotTolerance * largest)) {
    return Fail(out, finalOutput);
  }

  // Unit solutions over all E elements.
  double* const gx = rx;
  double* const gy = ry;
  for (int i = E - 1; i >= T + 1; --i) {
    gx[i] = gx[i - 1];
    gy[i] = gy[i - 1];
  }
  gx[T] = -gx[T - 1];
  gy[T] = -gy[T - 1];
  double gammaX = 0.0, gammaY = 0.0;
  for (int i = 0; i < E; ++i) {
    gammaX += gx[i] * ds[i];
    gammaY += gy[i] * ds[i];
  }

  // Combination for the actual inlet flow.
  const double q = gammaY / (2.0 * s);
  const double tanBeta1 = std::sin(beta1) / std::cos(beta1);
  const double beta2 = std::atan(tanBeta1 * (1.0 - q) / (1.0 + q) - (gammaX / s) / (1.0 + q));
  const double tanBeta2 = std::sin(beta2) / std::cos(beta2);
  const double betaM = std::atan((tanBeta1 + tanBeta2) / 2.0);
  const double Wm = W1 * std::cos(beta1) / std::cos(betaM);
  const double U = Wm * std::cos(betaM);
  const double V = Wm * std::sin(betaM);

  double* const v = scratch.v.data();
  PressureDistribution& pd = out->pd;
  double check = 0.0;
  for (int i = 0; i < E; ++i) {
    v[i] = U * gx[i] + V * gy[i];
    const double ratio = v[i] / W1;
    pd.cp[i + 1] = 1.0 - ratio * ratio;
    pd.xc[i + 1] = xm[i] / chord;
    check += pd.cp[i + 1] - pd.cp[i + 1];
  }
  const double gamma = U * gammaX + V * gammaY;
  const double CL = 2.0 * gamma / (Wm * chord);
  if (check != 0.0 || !std::isfinite(beta2) || !std::isfinite(gamma) || !std::isfinite(CL)) {
    return Fail(out, finalOutput);
  }
  pd.count = E;
  out->circulation = gamma;
  out->CL = CL;
  out->beta2 = beta2 * kRadToDeg;

  if (finalOutput != nullptr) {
    const FlowField field{E, xm, ym, ds, v, U, V};
    const FlowSummary summary{beta1Deg, staggerDeg, s / chord};
    ReportFlow(*finalOutput, field, *out, summary);
  }
  return 1;
}

}  // namespace korvane
