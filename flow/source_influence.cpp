#include "flow/source_influence.h"

#include <cmath>
#include <numbers>

#include "flow/dense_lu.h"

namespace korvane {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// For the periodic row: the kernel terms sinh A / (cosh A - cos B) and
// sin B / (cosh A - cos B) with A = 2 pi dX / s, B = 2 pi dY / s, written in
// e = exp(-|A|) so that no term overflows.
void RowTerms(double A, double B, double* sinhTerm, double* sinTerm) {
  const double e = std::exp(-std::fabs(A));
  const double cosB = std::cos(B);
  const double den = 1.0 + e * e - 2.0 * e * cosB;
  *sinhTerm = (A >= 0.0 ? 1.0 : -1.0) * (1.0 - e * e) / den;
  *sinTerm = 2.0 * e * std::sin(B) / den;
}

}  // namespace

CascadeFrame MakeCascadeFrame(double chord, double pitchChord, double staggerDeg) {
  CascadeFrame frame;
  frame.pitch = pitchChord * chord;
  const double lambda = staggerDeg * std::numbers::pi / 180.0;
  frame.sinLambda = std::sin(lambda);
  frame.cosLambda = std::cos(lambda);
  frame.cascade = pitchChord <= kIsolatedPitchChord;
  return frame;
}

FrameVelocity SourceVelocity(const CascadeFrame& frame, double x, double y, double xs, double ys,
                             double core) {
  const double dx = x - xs, dy = y - ys;
  const double DX = dx * frame.cosLambda - dy * frame.sinLambda;
  const double DY = dx * frame.sinLambda + dy * frame.cosLambda;
  const double r2 = DX * DX + DY * DY;
  // The nearest source, spread over the core, in place of the point.
  const double spread = r2 / (r2 + core * core);
  if (!frame.cascade) return {spread * DX / (kTwoPi * r2), spread * DY / (kTwoPi * r2)};
  const double s = frame.pitch;
  double sh = 0.0, sn = 0.0;
  RowTerms(kTwoPi * DX / s, kTwoPi * DY / s, &sh, &sn);
  FrameVelocity v{sh / (2.0 * s), sn / (2.0 * s)};
  if (core > 0.0) {
    v.u -= (1.0 - spread) * DX / (kTwoPi * r2);
    v.v -= (1.0 - spread) * DY / (kTwoPi * r2);
  }
  return v;
}

FrameVelocity VortexVelocity(const CascadeFrame& frame, double x, double y, double xv, double yv) {
  const FrameVelocity q = SourceVelocity(frame, x, y, xv, yv);
  return {q.v, -q.u};
}

void BladeDirection(const CascadeFrame& frame, double angleDeg, double* dx, double* dy) {
  const double a = angleDeg * std::numbers::pi / 180.0;
  const double DX = std::cos(a), DY = std::sin(a);
  *dx = DX * frame.cosLambda + DY * frame.sinLambda;
  *dy = -DX * frame.sinLambda + DY * frame.cosLambda;
}

void SolveSheetResponse(const FlowScratch& scratch, int E, double* tangential, double* work) {
  // The right-hand side as the solver forms it (minus the onset's
  // tangential velocity), reduced by the Kutta condition as its rows are.
  const int T = E / 2;
  const int t = T - 1;
  double* const r = tangential;
  for (int i = 0; i < E; ++i) r[i] = -r[i];
  r[t] -= r[t + 1];
  for (int m = t + 1; m < E - 1; ++m) r[m] = r[m + 1];
  const int N = E - 1;
  for (int k = 0; k < N; ++k) {
    const int p = scratch.pivot[static_cast<size_t>(k)];
    if (p != k) {
      const double swap = r[k];
      r[k] = r[p];
      r[p] = swap;
    }
  }
  for (int k = 0; k < N; ++k) work[k] = 0.0;
  SubstituteTwo(scratch.matrix.data(), E, N, r, work);
  // Back over all E elements: element T + 1 carries minus element T.
  for (int i = E - 1; i >= T + 1; --i) r[i] = r[i - 1];
  r[T] = -r[T - 1];
}

}  // namespace korvane
