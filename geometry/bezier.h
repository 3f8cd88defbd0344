// Bezier curve primitives of a blade section: binomial coefficients, the
// Bernstein basis with its first and second derivatives, curve evaluation,
// the 1-1 test of a curve, the inversion of a camber curve and the
// regula-falsi root finder LinInterp.
//
// Nothing here keeps state between calls and nothing allocates: the caller
// owns the BasisScratch that an evaluation fills, so several blades can be
// built on several threads at once. The one table shared by all, the bases
// at the sampling parameters, is computed on first use and never changes.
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
struct BasisScratch {
  ControlList tPower{};         // t^i
  ControlList oneMinusPower{};  // (1 - t)^(m - i)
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

// Powers taken on trust. An evaluation forms each power of its basis
// itself and knows, for most of them, that the library's pow gives the same
// double; for the others (about one in eight) only pow can tell. A root
// search may go on with its own values for those and note them here; before
// its result is kept, Confirm asks pow about all of them at once, away from
// the search's chain of dependent steps, and a search with a power that
// turns out different is done again without a ledger. Nothing that a
// ledger's search produces may be kept unless Confirm returns true.
class PowerLedger {
 public:
  void Clear() { count_ = 0; }
  // True when every power noted since Clear is the library's pow; clears.
  bool Confirm();

  // For the evaluations: room for the powers of one more evaluation, which
  // notes each of them once when there is.
  bool HasRoom() const { return count_ <= kCapacity - kMaxPowersPerEvaluation; }
  // Notes x^k = value when doubtful is set; the entry is written either way
  // (and overwritten by the next one when not kept), which needs no branch.
  void Note(double x, int k, double value, bool doubtful) {
    base_[count_] = x;
    value_[count_] = value;
    exponent_[count_] = k;
    count_ += doubtful ? 1 : 0;
  }

 private:
  // t^2 .. t^4 and (1 - t)^2 .. (1 - t)^4.
  static constexpr int kMaxPowersPerEvaluation = 2 * (kMaxControlPoints - 2);
  static constexpr int kCapacity = 64;
  int count_ = 0;
  std::array<double, kCapacity> base_{};
  std::array<double, kCapacity> value_{};
  std::array<int, kCapacity> exponent_{};
};

// The same values as Evaluate and EvaluateWithDerivatives (first
// derivatives only), for the root searches, which need no scratch vectors:
// nothing is handed to a scratch, which lets the evaluation skip the terms
// of a first control point at the origin. With a ledger that has room, the
// doubtful powers are taken on trust and noted there.
CurvePoint EvaluatePoint(const BezierCurve& curve, const CoefficientTable& table, double t,
                         PowerLedger* trust = nullptr);
CurveDerivatives EvaluateSlope(const BezierCurve& curve, const CoefficientTable& table, double t,
                               PowerLedger* trust = nullptr);

// The parameters of the sampling tests (the 1-1 test and the inflection
// search): t_0 = 0, then t_k = t_(k-1) + 0.01, added in double precision
// while below 1.01. That gives t_1 = 0.01 to t_100, the last a hair above 1.
inline constexpr int kSamplingPoints = 101;
// The sampled curves are evaluated a block of consecutive parameters at a
// time; t_1 .. t_100 fill seven blocks, the last one padded.
inline constexpr int kSampleBlock = 16;
inline constexpr int kSampledColumns = 1 + 7 * kSampleBlock;

// The basis of a curve of n control points with the coefficients
// C(n - 1, i), with its first and second derivatives, at every sampling
// parameter: the values that Powers, Basis and the derivative bases give
// there. Every design is sampled on the same parameters, so these are
// computed once per process; a sample is then a few dot products.
struct SampledBasis {
  int n = 0;
  // [i][k]: basis function i at t_k, each function's samples side by side;
  // zero in the padding beyond t_100.
  using Row = std::array<double, kSampledColumns>;
  std::array<Row, kMaxControlPoints> b{};
  std::array<Row, kMaxControlPoints> db{};
  std::array<Row, kMaxControlPoints> d2b{};
};

// The sampled basis for a curve of n control points evaluated with table;
// nullptr unless n is 3, 4 or 5 and table holds C(n - 1, i).
const SampledBasis* StandardSampledBasis(int n, const CoefficientTable& table);

// Curve values at a block of consecutive sampling parameters, the same
// doubles as Evaluate and EvaluateWithDerivatives give there.
struct CurveSamples {
  std::array<double, kSampleBlock> x{};
  std::array<double, kSampleBlock> y{};
  std::array<double, kSampleBlock> dx{};
  std::array<double, kSampleBlock> dy{};
  std::array<double, kSampleBlock> d2x{};
  std::array<double, kSampleBlock> d2y{};
};

// Fills samples with the curve at t_first .. t_(first + kSampleBlock - 1),
// first + kSampleBlock <= kSampledColumns; the derivatives only when
// requested. Entries beyond t_100 are padding.
void EvaluateSampled(const BezierCurve& curve, const SampledBasis& basis, int first,
                     bool derivatives, CurveSamples& samples);

// Sampling test at t = 0.01, 0.02, ... (100 samples): x must rise strictly;
// y must not fall on a leading-edge part and must not rise on a
// trailing-edge part.
bool CurveIsOneToOne(const BezierCurve& curve, const CoefficientTable& table, CurvePart part,
                     BasisScratch& scratch);

// Parameter t of a camber part at which x(t) = X, starting at tStart: Newton
// first, regula falsi over [tStart, 1] when Newton gives up. -1 when none.
double CamberParameterAt(double X, double tStart, const BezierCurve& curve,
                         const CoefficientTable& table, BasisScratch& scratch, Console& console);

// The same search for a caller that already holds the curve at tStart, as
// EvaluateWithDerivatives(curve, table, tStart, false) gives it (start; may
// be nullptr), and that needs the curve at the parameter found: a Newton
// success hands back its last evaluation, which is taken at that parameter.
struct CamberParameter {
  double t = -1.0;              // the parameter, or -1 when none was found
  bool haveDerivatives = false;  // at holds the curve at t
  CurveDerivatives at;
};
CamberParameter FindCamberParameter(double X, double tStart, const CurveDerivatives* start,
                                    const BezierCurve& curve, const CoefficientTable& table,
                                    BasisScratch& scratch, Console& console);

// The Newton iteration of the camber search, one step at a time, for a
// caller that has other work to interleave with it. The steps, and so the
// parameter found, are those of FindCamberParameter; when the iteration
// gives up, FinishCamberSearch completes the search as it does.
class CamberNewton {
 public:
  enum class State { kRunning, kFound, kGaveUp };

  // trust: the ledger of the powers taken on trust (nullptr: none are).
  CamberNewton(double X, double tStart, const CurveDerivatives* start, const BezierCurve& curve,
               const CoefficientTable& table, PowerLedger* trust = nullptr);

  // One step; true when it evaluated the curve (the first step at a known
  // start does not).
  bool Step();

  State state() const { return state_; }
  // kFound: the parameter and the curve there.
  double t() const { return t_; }
  const CurveDerivatives& at() const { return at_; }
  double X() const { return X_; }
  double tStart() const { return tStart_; }

 private:
  double X_;
  double tStart_;
  bool haveStart_;
  const BezierCurve* curve_;
  const CoefficientTable* table_;
  PowerLedger* trust_;
  State state_ = State::kRunning;
  int step_ = 0;
  double t_;
  CurveDerivatives at_;
};

// The parameter of a camber search whose Newton iteration gave up: regula
// falsi over [tStart, 1], -1 when it finds none.
double FinishCamberSearch(const CamberNewton& newton, const BezierCurve& curve,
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
