// Bezier curve primitives of a blade section: binomial coefficients, the
// Bernstein basis with its first and second derivatives, curve evaluation,
// the 1-1 test of a curve, the inversion of a camber curve and the
// regula-falsi root finder LinInterp.
//
// Nothing here keeps state between calls and nothing allocates: the caller
// owns the BasisScratch that an evaluation fills, so several blades can be
// built on several threads at once.
#pragma once

#include <array>
#include <cmath>

#include "base/console.h"

namespace korvane {

// A curve has 3, 4 or 5 control points (degree 2 to 4).
inline constexpr int kMaxControlPoints = 5;

// Integer arithmetic of Permutation is signed 32-bit: 14! still fits.
inline constexpr int kMaxPermutationArgument = 14;

using ControlList = std::array<double, kMaxControlPoints>;
// Binomial coefficients C(m, i), i = 0..m, of one curve of degree m.
using CoefficientTable = std::array<double, kMaxControlPoints>;

struct BezierCurve {
  int n = 0;  // control-point count; degree n - 1; only x[0..n-1], y[0..n-1] are used
  ControlList x{};
  ControlList y{};
};

// Which half of a curve: the half from the leading edge to the maximum must
// not fall, the half from the maximum to the trailing edge must not rise.
enum class CurvePart { kLeadingEdge, kTrailingEdge };

// Indices of the four curves of a section, in their fixed order.
inline constexpr int kThicknessLe = 0;
inline constexpr int kThicknessTe = 1;
inline constexpr int kCamberLe = 2;
inline constexpr int kCamberTe = 3;
inline constexpr int kCurveCount = 4;

struct BladeCurves {
  // thickness LE part, thickness TE part, camber LE part, camber TE part
  std::array<BezierCurve, kCurveCount> curve{};
  std::array<CoefficientTable, kCurveCount> table{};
  // True after FillCoefficientTables for the Bezier kind: all four curves are
  // cubic and the camber curves use the thickness tables (the camber entries
  // of `table` then hold copies of them).
  bool sharedThicknessTables = false;

  BezierCurve& thicknessLe() { return curve[kThicknessLe]; }
  BezierCurve& thicknessTe() { return curve[kThicknessTe]; }
  BezierCurve& camberLe() { return curve[kCamberLe]; }
  BezierCurve& camberTe() { return curve[kCamberTe]; }
  const BezierCurve& thicknessLe() const { return curve[kThicknessLe]; }
  const BezierCurve& thicknessTe() const { return curve[kThicknessTe]; }
  const BezierCurve& camberLe() const { return curve[kCamberLe]; }
  const BezierCurve& camberTe() const { return curve[kCamberTe]; }

  // The coefficient table that curve `index` is evaluated with.
  const CoefficientTable& TableOf(int index) const {
    if (sharedThicknessTables && index >= kCamberLe) return table[index - kCamberLe];
    return table[index];
  }
};

// Working vectors of one evaluation: an evaluation fills them, the dot
// products that follow read them.
// The powers of one parameter value, kept for the next evaluation at the
// same value: the blade builders evaluate every design on the same grid of
// parameter values, and std::pow dominates an evaluation otherwise.
struct PowerCacheEntry {
  double t = 0.0;
  int n = 0;  // 0: empty
  ControlList tPower{};
  ControlList oneMinusPower{};
};
inline constexpr int kPowerCacheSize = 4096;

struct BasisScratch {
  ControlList tPower{};         // t^i
  ControlList oneMinusPower{};  // (1 - t)^(m - i)
  std::array<PowerCacheEntry, kPowerCacheSize> powerCache{};
  ControlList b{};              // B_i(t)
  ControlList db{};             // B'_i(t)
  ControlList d2b{};            // B''_i(t)
};

struct CurvePoint {
  double x = 0.0;
  double y = 0.0;
};

struct CurveDerivatives {
  double x = 0.0;
  double y = 0.0;
  double dx = 0.0;   // dx/dt
  double dy = 0.0;   // dy/dt
  double d2x = 0.0;  // d2x/dt2, only when requested
  double d2y = 0.0;  // d2y/dt2, only when requested
};

// n (n-1) ... (m+1); 1 when n == m or n == 0. An argument above 14 prints
// "Permutation %dP%d is too big.\n" and gives 0.
int Permutation(int n, int m, Console& console);

// C(n, i) by integer division of two permutations, returned as a double.
double Binomial(int n, int i, Console& console);

// Recomputes the four coefficient tables from the control-point counts. With
// bezierKind the thickness LE table gets C(3, i) and every other curve shares
// it; otherwise each curve gets C(n - 1, i) for its own n.
void FillCoefficientTables(BladeCurves& curves, bool bezierKind, Console& console);

// Power vectors t^p and (1 - t)^(n-1-p), p = 0..n-1.
void Powers(int n, double t, BasisScratch& scratch);
// B_i = table[i] t^i (1-t)^(m-i) from the current powers.
void Basis(int n, const CoefficientTable& table, BasisScratch& scratch);
// B'_i and B''_i from the current powers and t; within 1e-6 of either end
// the exact end values are used instead of the general formula.
void FirstDerivativeBasis(int n, const CoefficientTable& table, double t, BasisScratch& scratch);
void SecondDerivativeBasis(int n, const CoefficientTable& table, double t, BasisScratch& scratch);
// Sum of coordinates[i] basis[i], i = 0..n-1, in ascending order.
double Dot(int n, const ControlList& coordinates, const ControlList& basis);

CurvePoint Evaluate(const BezierCurve& curve, const CoefficientTable& table, double t,
                    BasisScratch& scratch);
CurveDerivatives EvaluateWithDerivatives(const BezierCurve& curve, const CoefficientTable& table,
                                         double t, bool secondDerivatives, BasisScratch& scratch);

// Sampling test at t = 0.01, 0.02, ... (100 samples): x must rise strictly;
// y must not fall on a leading-edge part and must not rise on a
// trailing-edge part.
bool CurveIsOneToOne(const BezierCurve& curve, const CoefficientTable& table, CurvePart part,
                     BasisScratch& scratch);

// Parameter t of a camber part at which x(t) = X, starting at tStart: Newton
// first, regula falsi over [tStart, 1] when Newton gives up. -1 when none.
double CamberParameterAt(double X, double tStart, const BezierCurve& curve,
                         const CoefficientTable& table, BasisScratch& scratch, Console& console);

namespace detail {
inline constexpr int kLinInterpMaxIterations = 100;
// A residual below this after the iteration limit is still accepted.
inline constexpr double kLinInterpAcceptableResidual = 0.0001;
void ReportSlowLinInterp(Console& console);
void ReportLinInterpNotConverging(Console& console);
}  // namespace detail

// Regula falsi (without the Illinois modification) for f(x) = 0 on [a, b];
// f(a) and f(b) need not differ in sign. Returns the root, or -1 when the
// iteration does not converge within 100 steps. A residual that is not a
// number never counts as converged.
template <typename Function>
double LinInterp(double a, double b, double tolerance, Function&& f, Console& console) {
  double fa = f(a);
  if (std::fabs(fa) < tolerance) return a;
  double fb = f(b);
  if (std::fabs(fb) < tolerance) return b;
  double r = b;
  double fr = fb;
  int iterations = 0;
  do {
    if (++iterations > detail::kLinInterpMaxIterations) {
      if (std::fabs(fr) < detail::kLinInterpAcceptableResidual) {
        detail::ReportSlowLinInterp(console);
        return r;
      }
      detail::ReportLinInterpNotConverging(console);
      return -1.0;
    }
    r = b - (b - a) * fb / (fb - fa);
    fr = f(r);
    if (fr * fa < 0.0) {
      b = r;
      fb = fr;
    } else {
      a = r;
      fa = fr;
    }
  } while (!(std::fabs(fr) <= tolerance));
  return r;
}

// LinInterp on x(t) - X = 0 for a camber part.
double LinInterp(double a, double b, double tolerance, const BezierCurve& curve,
                 const CoefficientTable& table, double X, BasisScratch& scratch,
                 Console& console);

}  // namespace korvane
