#include "flow/cascade_solver.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "flow/cascade_kernel.h"
#include "flow/dense_lu.h"
#include "flow/flow_diagnostics.h"
#include "flow/vector_coupling.h"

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
// From this many unknowns on, the vector arithmetic factors its system with
// the blocked LU; below, the solver's own LU is the faster of the two
// (bench/flow_bench compares them).
constexpr int kBlockedLuUnknowns = 140;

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

// Sum of (x - x) over a list: 0 when every entry is finite, NaN otherwise.
double NonFiniteProbe(const double* a, int count) {
  double probe = 0.0;
  for (int i = 0; i < count; ++i) probe += a[i] - a[i];
  return probe;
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
        &scratch.gx, &scratch.gy, &scratch.v}) {
    list->resize(size);
  }
  scratch.pivot.resize(size);
  scratch.rowBlock.resize(static_cast<size_t>(kCouplingWorkRows) * size);
  scratch.capacity = elements;
}

bool SolveCascadeFlow(CascadeSolution* out, int n, const double* X, const double* Y,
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
  const double chordX = X[T + 1] - X[1];
  const double chordY = Y[T + 1] - Y[1];
  const double chord = std::sqrt(chordX * chordX + chordY * chordY);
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

  // Mutual coupling: each unordered pair once, both entries from it. The
  // coordinate differences are rotated into the cascade frame.
  const bool cascade = pitchChord <= kIsolatedPitchChord;
  const bool vector = scratch.arithmetic == FlowArithmetic::kVector;
  if (vector) {
    const CouplingInputs inputs{E, xm, ym, ds, sinPhi, cosPhi, sinLambda, cosLambda, s, cascade};
    VectorMutualCoupling(inputs, K, scratch.rowBlock.data());
  } else {
    for (int c = 0; c < E; ++c) {
      double* const colC = column(c);
      const double xc = xm[c], yc = ym[c], dsC = ds[c], sinC = sinPhi[c], cosC = cosPhi[c];
      for (int m = c + 1; m < E; ++m) {
        // The pair as row c, column m; the same evaluation gives row m, column c.
        const double dx = xc - xm[m];
        const double dy = yc - ym[m];
        const double DX = dx * cosLambda - dy * sinLambda;
        const double DY = dx * sinLambda + dy * cosLambda;
        const PairCoupling k =
            cascade ? CascadePair(DX, DY, s, dsC, ds[m], sinC, cosC, sinPhi[m], cosPhi[m])
                    : IsolatedPair(DX, DY, dsC, ds[m], sinC, cosC, sinPhi[m], cosPhi[m]);
        column(m)[c] = k.mn;
        colC[m] = k.nm;
      }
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
  if (vector) {
    VectorBackDiagonal(K, E, ds);
  } else {
    for (int c = 0; c < E; ++c) {
      const double* col = column(c);
      const int back = E - 1 - c;
      double sum = 0.0;
      for (int m = 0; m < E; ++m) {
        if (m != back) sum += col[m] * ds[m];
      }
      column(c)[back] = -sum / ds[back];
    }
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
  if (vector) {
    VectorMatrixScan(K, ld, N, &probe, &largest);
  } else {
    for (int c = 0; c < N; ++c) {
      const double* col = column(c);
      probe += NonFiniteProbe(col, N);
      for (int m = 0; m < N; ++m) {
        const double size = std::fabs(col[m]);
        if (size > largest) largest = size;
      }
    }
  }
  if (probe != 0.0 || !(largest > 0.0)) return Fail(out, finalOutput);
  const auto factor =
      vector && N >= kBlockedLuUnknowns ? BlockedFactorAndSolve : FactorAndSolve;
  if (!factor(K, ld, N, scratch.pivot.data(), rx, ry, kPivotTolerance * largest)) {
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
