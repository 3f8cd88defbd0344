#include "geometry/bezier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvane {
namespace {

// Within this distance of t = 0 or t = 1 the derivative bases take their end
// values: the general formulas divide by t and by 1 - t.
constexpr double kEndTolerance = 1e-6;

// Sampling step and end of the sampling tests (100 samples after t = 0, the
// last a hair above 1).
constexpr double kSamplingStep = 0.01;
constexpr double kSamplingEnd = 1.01;

constexpr int CountSamplingSteps() {
  int count = 0;
  for (double t = kSamplingStep; t < kSamplingEnd; t += kSamplingStep) ++count;
  return count;
}
static_assert(CountSamplingSteps() + 1 == kSamplingPoints,
              "the sampling parameters are t = 0 and the 100 steps of 0.01");

// Newton iteration of the camber inversion.
constexpr double kCamberTolerance = 1e-9;
constexpr int kCamberNewtonSteps = 10;
constexpr double kMinCamberSlope = 1e-6;

// ---------------------------------------------------------------------------
// Integer powers.
//
// Every power of the basis is the C library's pow(x, k), and must stay so to
// the last bit: the optimizers amplify any change in the last digit. glibc's
// pow (2.28 and later, rounding to nearest) is documented to be within
// 0.54 ulp of the exact power. CandidatePower forms the power together with
// its distance from the exact power, exact to about 1e-15 ulp. When the
// exact power lies within kSafeResidual ulp of the candidate, and the
// candidate is not a power of two (below which the doubles lie closer),
// every other double lies at least 0.5625 ulp away, so the candidate is what
// pow returns. The others, about one power in eight, are doubtful: an
// evaluation asks pow for them, or, with a PowerLedger, takes them on trust
// for a root search that confirms them before its result is kept. Other C
// libraries give no such bound; with them every power but the exact cases
// is doubtful.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
constexpr bool kPowErrorIsBounded = true;
#else
constexpr bool kPowErrorIsBounded = false;
#endif
// In ulp of the candidate.
constexpr double kSafeResidual = 0.4375;
// Bases whose powers and error terms stay normal doubles.
constexpr double kMinFastBase = 0x1p-100;
constexpr double kMaxFastBase = 0x1p+100;

// The library's pow with an exponent the compiler cannot see: a constant
// exponent lets it replace pow(x, 2.0) by x * x, which rounds differently
// from the library in a few cases in a thousand.
double LibraryPower(double x, int k) {
  volatile double exponent = k;
  return std::pow(x, exponent);
}

// a * b - product exactly, for the rounded product of a and b.
inline double ProductError(double a, double b, double product) {
#if defined(__FMA__) || defined(__FP_FAST_FMA)
  return std::fma(a, b, -product);
#else
  // Dekker's product: each factor split into two halves of 26 bits.
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ta = kSplit * a;
  const double ah = ta - (ta - a);
  const double al = a - ah;
  const double tb = kSplit * b;
  const double bh = tb - (tb - b);
  const double bl = b - bh;
  return ((ah * bh - product) + ah * bl + al * bh) + al * bl;
#endif
}

// True when value + residual, the exact power, lies so close to value that
// value is the library's pow. value is positive and normal.
inline bool PowerIsBeyondDoubt(double value, double residual) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
  // Below a power of two the doubles lie twice as close.
  const bool powerOfTwo = (bits & kMantissa) == 0;
  const std::uint64_t ulpBits = ((bits >> 52) - 52) << 52;
  double ulp = 0.0;
  std::memcpy(&ulp, &ulpBits, sizeof ulp);
  return !powerOfTwo & (std::fabs(residual) <= kSafeResidual * ulp);
}

// x^k for k = 2, 3, 4 when that is beyond doubt the library's pow(x, k);
// otherwise sure is false and the value is not to be used. Written without
// branches, so that the powers of one evaluation are tested together.
inline double CandidatePower(double x, int k, bool& sure) {
  const bool inRange = (x >= kMinFastBase) & (x <= kMaxFastBase);
  // x^2 = square + squareError exactly.
  const double square = x * x;
  const double squareError = ProductError(x, x, square);
  double value = square;
  double residual = squareError;
  if (k > 2) {
    // x^3 = square x + squareError x; x^4 = square^2 + 2 square squareError
    // + squareError^2. head is the rounded leading product and tail the
    // rest, short by at most about 2^-104 of the power.
    const double other = k == 3 ? x : square;
    const double head = square * other;
    const double tail = ProductError(square, other, head) +
                        (k == 3 ? squareError * x : (2.0 * square) * squareError);
    value = head + tail;
    residual = (head - value) + tail;
  }
  // pow(+0, k) is +0 and pow(1, k) is 1 for every k > 0, exactly (C99 Annex F),
  // and so are the values formed here for them.
  const bool exactCase = x == 1.0 || std::bit_cast<std::uint64_t>(x) == 0;
  sure = (k <= 4) &
         (exactCase | (kPowErrorIsBounded & inRange & PowerIsBeyondDoubt(value, residual)));
  return value;
}

// ---------------------------------------------------------------------------
// The evaluation kernels. They are written once for any n and inlined with
// a constant n for the curves of 3, 4 and 5 points; their loops are unrolled
// completely, so that the vectors stay in registers (vectorized, these short
// loops go through memory and run at half the speed). Each performs the
// same operations in the same order for every n.
//
// skipFirst: the first control point is (0, 0) and the first basis function
// and its derivative are finite, so their terms add exactly +0 to every dot
// product, whatever their value; (1 - t)^m is then not computed and these
// terms are formed from 0 instead. It is set only where the basis is not
// handed to a scratch.

#define KORVANE_UNROLL _Pragma("GCC unroll 5")

// The first control point of every leading-edge part is the leading edge.
inline bool StartsAtOrigin(const BezierCurve& curve, double t) {
  // (1 - t)^m with m <= 4 stays finite for |1 - t| <= 2^100.
  return curve.x[0] == 0.0 && curve.y[0] == 0.0 && std::fabs(1.0 - t) <= kMaxFastBase;
}

// The powers that CandidatePower could not vouch for, from the library:
// bit p of tDoubts stands for t^p, bit p of sDoubts for (1 - t)^(n-1-p).
[[gnu::noinline]] void ResolveDoubtfulPowers(int n, double t, unsigned tDoubts, unsigned sDoubts,
                                             ControlList& tPower, ControlList& oneMinusPower) {
  for (; tDoubts != 0; tDoubts &= tDoubts - 1) {
    const int p = std::countr_zero(tDoubts);
    tPower[p] = LibraryPower(t, p);
  }
  const double s = 1.0 - t;
  for (; sDoubts != 0; sDoubts &= sDoubts - 1) {
    const int p = std::countr_zero(sDoubts);
    oneMinusPower[p] = LibraryPower(s, n - 1 - p);
  }
}

[[gnu::always_inline]] inline void PowersOf(int n, double t, bool skipFirst, ControlList& tPower,
                                            ControlList& oneMinusPower,
                                            PowerLedger* trust = nullptr) {
  const double s = 1.0 - t;
  unsigned tDoubts = 0;
  unsigned sDoubts = 0;
  KORVANE_UNROLL
  for (int p = 0; p < n; ++p) {
    const int q = n - 1 - p;
    bool sure = true;
    tPower[p] = p == 0 ? 1.0 : p == 1 ? t : CandidatePower(t, p, sure);
    tDoubts |= static_cast<unsigned>(!sure) << p;
    if (p == 0 && skipFirst) {
      oneMinusPower[p] = 0.0;
      continue;
    }
    sure = true;
    oneMinusPower[p] = q == 0 ? 1.0 : q == 1 ? s : CandidatePower(s, q, sure);
    sDoubts |= static_cast<unsigned>(!sure) << p;
  }
  if (trust != nullptr && trust->HasRoom()) {
    // Every power to the ledger, the doubtful ones kept: no branch on them.
    KORVANE_UNROLL
    for (int p = 2; p < n; ++p) trust->Note(t, p, tPower[p], (tDoubts >> p) & 1u);
    KORVANE_UNROLL
    for (int p = 0; p + 2 < n; ++p) {
      trust->Note(s, n - 1 - p, oneMinusPower[p], (sDoubts >> p) & 1u);
    }
    return;
  }
  // Mostly every power is sure: one branch for them all.
  if ((tDoubts | sDoubts) != 0) {
    ResolveDoubtfulPowers(n, t, tDoubts, sDoubts, tPower, oneMinusPower);
  }
}

[[gnu::always_inline]] inline void BasisOf(int n, const CoefficientTable& table,
                                           const ControlList& tPower,
                                           const ControlList& oneMinusPower, ControlList& b) {
  KORVANE_UNROLL
  for (int i = 0; i < n; ++i) b[i] = table[i] * tPower[i] * oneMinusPower[i];
}

[[gnu::always_inline]] inline void FirstDerivativeBasisOf(int n, const CoefficientTable& table,
                                                          double t, const ControlList& tPower,
                                                          const ControlList& oneMinusPower,
                                                          ControlList& db) {
  const int m = n - 1;
  db.fill(0.0);
  if (m < 1) return;
  if (std::fabs(t) < kEndTolerance) {
    db[0] = -m;
    db[1] = table[1];
    return;
  }
  if (std::fabs(t - 1.0) < kEndTolerance) {
    db[m] = m;
    db[m - 1] = -table[m - 1];
    return;
  }
  KORVANE_UNROLL
  for (int i = 0; i <= m; ++i) {
    const double term = tPower[i] * oneMinusPower[i];
    db[i] = table[i] * (i * term / t - (m - i) * term / (1.0 - t));
  }
}

[[gnu::always_inline]] inline void SecondDerivativeBasisOf(int n, const CoefficientTable& table,
                                                           double t, const ControlList& tPower,
                                                           const ControlList& oneMinusPower,
                                                           ControlList& d2b) {
  const int m = n - 1;
  d2b.fill(0.0);
  if (m < 2) return;
  if (std::fabs(t) < kEndTolerance) {
    d2b[0] = m * (m - 1);
    d2b[1] = 2.0 * table[1] * (1 - m);
    d2b[2] = 2.0 * table[2];
    return;
  }
  if (std::fabs(t - 1.0) < kEndTolerance) {
    d2b[m] = m * (m - 1);
    d2b[m - 1] = 2.0 * table[m - 1] * (1 - m);
    d2b[m - 2] = 2.0 * table[m - 2];
    return;
  }
  const double s = 1.0 - t;
  KORVANE_UNROLL
  for (int i = 0; i <= m; ++i) {
    const double factor = i * i - i + 2.0 * i * t - 2.0 * i * t * m + t * t * m * m - t * t * m;
    d2b[i] = table[i] * (tPower[i] / (t * t)) * (oneMinusPower[i] / (s * s)) * factor;
  }
}

[[gnu::always_inline]] inline double DotOf(int n, const ControlList& coordinates,
                                           const ControlList& basis) {
  double sum = 0.0;
  KORVANE_UNROLL
  for (int i = 0; i < n; ++i) sum += coordinates[i] * basis[i];
  return sum;
}

// Hands a vector of an evaluation to the caller's scratch.
[[gnu::always_inline]] inline void Publish(int n, const ControlList& from, ControlList& to) {
  KORVANE_UNROLL
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

// Evaluation with the first derivatives, and the second when d2b is given;
// the vectors stay in the caller's locals.
struct EvaluationVectors {
  ControlList tPower, oneMinusPower, b, db;
};

[[gnu::always_inline]] inline CurvePoint PointOf(int n, const BezierCurve& curve,
                                                 const CoefficientTable& table, double t,
                                                 bool skipFirst, EvaluationVectors& v,
                                                 PowerLedger* trust = nullptr) {
  PowersOf(n, t, skipFirst, v.tPower, v.oneMinusPower, trust);
  BasisOf(n, table, v.tPower, v.oneMinusPower, v.b);
  return {DotOf(n, curve.x, v.b), DotOf(n, curve.y, v.b)};
}

[[gnu::always_inline]] inline CurveDerivatives DerivativesOf(int n, const BezierCurve& curve,
                                                             const CoefficientTable& table,
                                                             double t, bool skipFirst,
                                                             EvaluationVectors& v,
                                                             ControlList* d2b,
                                                             PowerLedger* trust = nullptr) {
  PowersOf(n, t, skipFirst, v.tPower, v.oneMinusPower, trust);
  BasisOf(n, table, v.tPower, v.oneMinusPower, v.b);
  FirstDerivativeBasisOf(n, table, t, v.tPower, v.oneMinusPower, v.db);
  CurveDerivatives result;
  result.x = DotOf(n, curve.x, v.b);
  result.y = DotOf(n, curve.y, v.b);
  result.dx = DotOf(n, curve.x, v.db);
  result.dy = DotOf(n, curve.y, v.db);
  if (d2b != nullptr) {
    SecondDerivativeBasisOf(n, table, t, v.tPower, v.oneMinusPower, *d2b);
    result.d2x = DotOf(n, curve.x, *d2b);
    result.d2y = DotOf(n, curve.y, *d2b);
  }
  return result;
}

// Calls body with the control-point count as a constant for 3, 4 and 5.
template <typename Body>
[[gnu::always_inline]] inline auto WithPointCount(int n, Body&& body) {
  switch (n) {
    case 3:
      return body(3);
    case 4:
      return body(4);
    case 5:
      return body(5);
    default:
      return body(n);
  }
}

// ---------------------------------------------------------------------------
// The sampled bases.

struct SampledBases {
  // Index n - 3 for the curves of 3, 4 and 5 control points.
  SampledBasis byPoints[3];
};

// The powers of the sampled bases come straight from the library's pow:
// they are computed once, so there is nothing to gain from CandidatePower.
void SampledPowers(int n, double t, ControlList& tPower, ControlList& oneMinusPower) {
  const double s = 1.0 - t;
  for (int p = 0; p < n; ++p) {
    const int q = n - 1 - p;
    tPower[p] = p == 0 ? 1.0 : p == 1 ? t : LibraryPower(t, p);
    oneMinusPower[p] = q == 0 ? 1.0 : q == 1 ? s : LibraryPower(s, q);
  }
}

SampledBases MakeSampledBases() {
  SampledBases bases;
  NullConsole silent;
  // The same accumulation as the sampling loops: 0.01 added in double
  // precision.
  std::array<double, kSamplingPoints> parameters{};
  int k = 1;
  for (double t = kSamplingStep; t < kSamplingEnd; t += kSamplingStep) parameters[k++] = t;
  for (int n = 3; n <= kMaxControlPoints; ++n) {
    SampledBasis& basis = bases.byPoints[n - 3];
    basis.n = n;
    CoefficientTable table{};
    for (int i = 0; i < n; ++i) table[i] = Binomial(n - 1, i, silent);
    for (k = 0; k < kSamplingPoints; ++k) {
      const double t = parameters[k];
      ControlList tPower{}, oneMinusPower{}, b{}, db{}, d2b{};
      SampledPowers(n, t, tPower, oneMinusPower);
      BasisOf(n, table, tPower, oneMinusPower, b);
      FirstDerivativeBasisOf(n, table, t, tPower, oneMinusPower, db);
      SecondDerivativeBasisOf(n, table, t, tPower, oneMinusPower, d2b);
      for (int i = 0; i < kMaxControlPoints; ++i) {
        basis.b[i][k] = b[i];
        basis.db[i][k] = db[i];
        basis.d2b[i][k] = d2b[i];
      }
    }
  }
  return bases;
}

// Sum of coordinates[i] rows[i][first + j] over i in ascending order, for
// the samples of one block side by side.
[[gnu::always_inline]] inline void SampledDot(
    int n, const ControlList& coordinates,
    const std::array<SampledBasis::Row, kMaxControlPoints>& rows, int first,
    std::array<double, kSampleBlock>& out) {
  std::array<double, kSampleBlock> sum;
  for (int j = 0; j < kSampleBlock; ++j) sum[j] = 0.0;
  for (int i = 0; i < n; ++i) {
    const double c = coordinates[i];
    const double* row = rows[i].data() + first;
    for (int j = 0; j < kSampleBlock; ++j) sum[j] += c * row[j];
  }
  out = sum;
}

[[gnu::always_inline]] inline void EvaluateSampledOf(int n, const BezierCurve& curve,
                                                     const SampledBasis& basis, int first,
                                                     bool derivatives, CurveSamples& samples) {
  SampledDot(n, curve.x, basis.b, first, samples.x);
  SampledDot(n, curve.y, basis.b, first, samples.y);
  if (!derivatives) return;
  SampledDot(n, curve.x, basis.db, first, samples.dx);
  SampledDot(n, curve.y, basis.db, first, samples.dy);
  SampledDot(n, curve.x, basis.d2b, first, samples.d2x);
  SampledDot(n, curve.y, basis.d2b, first, samples.d2y);
}

// The sampled 1-1 test of a curve of n points, a block of samples at a time:
// it passes when every sample passes against the one before it, the first
// against the first control point. A curve that fails mostly fails early.
[[gnu::always_inline]] inline bool SampledOneToOne(int n, const BezierCurve& curve,
                                                   const SampledBasis& basis, bool rising) {
  double previousX = curve.x[0];
  double previousY = curve.y[0];
  for (int first = 1; first < kSamplingPoints; first += kSampleBlock) {
    std::array<double, kSampleBlock> x, y;
    SampledDot(n, curve.x, basis.b, first, x);
    SampledDot(n, curve.y, basis.b, first, y);
    const int count = std::min(kSampleBlock, kSamplingPoints - first);
    std::array<double, kSampleBlock> beforeX, beforeY;
    beforeX[0] = previousX;
    beforeY[0] = previousY;
    for (int j = 1; j < kSampleBlock; ++j) {
      beforeX[j] = x[j - 1];
      beforeY[j] = y[j - 1];
    }
    bool passes = true;
    for (int j = 0; j < kSampleBlock; ++j) {
      // Written so that a coordinate that is not a number fails the test.
      const bool xRises = x[j] > beforeX[j];
      const bool yKeeps = rising ? y[j] >= beforeY[j] : y[j] <= beforeY[j];
      passes &= (j >= count) | (xRises & yKeeps);
    }
    if (!passes) return false;
    previousX = x[count - 1];
    previousY = y[count - 1];
  }
  return true;
}

}  // namespace

namespace detail {
void ReportSlowLinInterp(Console& console) {
  console.Print("\nSlow convergence in LinInterp.");
  console.Print("  Using a less accurate root.\n");
}
void ReportLinInterpNotConverging(Console& console) {
  console.Print("\nLinInterp is not converging.\n");
}
}  // namespace detail

int Permutation(int n, int m, Console& console) {
  if (n > kMaxPermutationArgument) {
    console.Print("Permutation %dP%d is too big.\n", n, m);
    return 0;
  }
  // Iterative form of n * Permutation(n - 1, m), ending at n == m or n == 0.
  // The product is formed in 64 bits: 13! and 14! do not fit the int result,
  // and such a product is reported like an argument that is too big.
  const int first = n;
  std::int64_t product = 1;
  while (n != m && n > 0) {
    product *= n;
    --n;
  }
  if (product > std::numeric_limits<int>::max()) {
    console.Print("Permutation %dP%d is too big.\n", first, m);
    return 0;
  }
  return static_cast<int>(product);
}

double Binomial(int n, int i, Console& console) {
  const int d = n - i;
  int numerator;
  int denominator;
  if (i > d) {
    numerator = Permutation(n, i, console);
    denominator = Permutation(d, 0, console);
  } else {
    numerator = Permutation(n, d, console);
    denominator = Permutation(i, 0, console);
  }
  if (denominator == 0) return 0.0;
  return static_cast<double>(numerator / denominator);
}

void FillCoefficientTables(BladeCurves& curves, bool bezierKind, Console& console) {
  curves.sharedThicknessTables = bezierKind;
  if (bezierKind) {
    constexpr int kCubicDegree = 3;
    CoefficientTable cubic{};
    for (int i = 0; i <= kCubicDegree; ++i) cubic[i] = Binomial(kCubicDegree, i, console);
    for (auto& table : curves.table) table = cubic;
    return;
  }
  for (int c = 0; c < kCurveCount; ++c) {
    CoefficientTable& table = curves.table[c];
    table.fill(0.0);
    const int n = curves.curve[c].n;
    for (int i = 0; i < n && i < kMaxControlPoints; ++i) table[i] = Binomial(n - 1, i, console);
  }
}

void Powers(int n, double t, BasisScratch& scratch) {
  PowersOf(n, t, false, scratch.tPower, scratch.oneMinusPower);
}

void Basis(int n, const CoefficientTable& table, BasisScratch& scratch) {
  BasisOf(n, table, scratch.tPower, scratch.oneMinusPower, scratch.b);
}

void FirstDerivativeBasis(int n, const CoefficientTable& table, double t, BasisScratch& scratch) {
  FirstDerivativeBasisOf(n, table, t, scratch.tPower, scratch.oneMinusPower, scratch.db);
}

void SecondDerivativeBasis(int n, const CoefficientTable& table, double t, BasisScratch& scratch) {
  SecondDerivativeBasisOf(n, table, t, scratch.tPower, scratch.oneMinusPower, scratch.d2b);
}

double Dot(int n, const ControlList& coordinates, const ControlList& basis) {
  return DotOf(n, coordinates, basis);
}

CurvePoint Evaluate(const BezierCurve& curve, const CoefficientTable& table, double t,
                    BasisScratch& scratch) {
  return WithPointCount(curve.n, [&](int n) {
    EvaluationVectors v;
    const CurvePoint point = PointOf(n, curve, table, t, false, v);
    Publish(n, v.tPower, scratch.tPower);
    Publish(n, v.oneMinusPower, scratch.oneMinusPower);
    Publish(n, v.b, scratch.b);
    return point;
  });
}

CurveDerivatives EvaluateWithDerivatives(const BezierCurve& curve, const CoefficientTable& table,
                                         double t, bool secondDerivatives, BasisScratch& scratch) {
  return WithPointCount(curve.n, [&](int n) {
    EvaluationVectors v;
    const CurveDerivatives result =
        DerivativesOf(n, curve, table, t, false, v, secondDerivatives ? &scratch.d2b : nullptr);
    Publish(n, v.tPower, scratch.tPower);
    Publish(n, v.oneMinusPower, scratch.oneMinusPower);
    Publish(n, v.b, scratch.b);
    scratch.db = v.db;
    return result;
  });
}

CurvePoint EvaluatePoint(const BezierCurve& curve, const CoefficientTable& table, double t,
                         PowerLedger* trust) {
  const bool skipFirst = StartsAtOrigin(curve, t);
  return WithPointCount(curve.n, [&](int n) {
    EvaluationVectors v;
    return PointOf(n, curve, table, t, skipFirst, v, trust);
  });
}

CurveDerivatives EvaluateSlope(const BezierCurve& curve, const CoefficientTable& table, double t,
                               PowerLedger* trust) {
  const bool skipFirst = StartsAtOrigin(curve, t);
  return WithPointCount(curve.n, [&](int n) {
    EvaluationVectors v;
    return DerivativesOf(n, curve, table, t, skipFirst, v, nullptr, trust);
  });
}

bool PowerLedger::Confirm() {
  // Compared bit for bit: -0 is not +0, and any not-a-number fails.
  bool confirmed = true;
  for (int i = 0; i < count_; ++i) {
    confirmed &= std::bit_cast<std::uint64_t>(LibraryPower(base_[i], exponent_[i])) ==
                 std::bit_cast<std::uint64_t>(value_[i]);
  }
  count_ = 0;
  return confirmed;
}

const SampledBasis* StandardSampledBasis(int n, const CoefficientTable& table) {
  if (n < 3 || n > kMaxControlPoints) return nullptr;
  // The binomial coefficients C(n - 1, i) for n = 3, 4, 5.
  static constexpr double kBinomials[3][kMaxControlPoints] = {
      {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};
  for (int i = 0; i < n; ++i) {
    if (!(table[i] == kBinomials[n - 3][i])) return nullptr;
  }
  // Built once, on first use, and never changed afterwards.
  static const SampledBases bases = MakeSampledBases();
  return &bases.byPoints[n - 3];
}

void EvaluateSampled(const BezierCurve& curve, const SampledBasis& basis, int first,
                     bool derivatives, CurveSamples& samples) {
  switch (basis.n) {
    case 3:
      return EvaluateSampledOf(3, curve, basis, first, derivatives, samples);
    case 4:
      return EvaluateSampledOf(4, curve, basis, first, derivatives, samples);
    default:
      return EvaluateSampledOf(5, curve, basis, first, derivatives, samples);
  }
}

bool CurveIsOneToOne(const BezierCurve& curve, const CoefficientTable& table, CurvePart part,
                     BasisScratch& scratch) {
  const SampledBasis* sampled = StandardSampledBasis(curve.n, table);
  if (sampled == nullptr) {
    double previousX = curve.x[0];
    double previousY = curve.y[0];
    for (double t = kSamplingStep; t < kSamplingEnd; t += kSamplingStep) {
      const CurvePoint p = Evaluate(curve, table, t, scratch);
      // Written so that a coordinate that is not a number fails the test.
      if (!(p.x > previousX)) return false;
      if (part == CurvePart::kLeadingEdge) {
        if (!(p.y >= previousY)) return false;
      } else {
        if (!(p.y <= previousY)) return false;
      }
      previousX = p.x;
      previousY = p.y;
    }
    return true;
  }
  const bool rising = part == CurvePart::kLeadingEdge;
  switch (curve.n) {
    case 3:
      return SampledOneToOne(3, curve, *sampled, rising);
    case 4:
      return SampledOneToOne(4, curve, *sampled, rising);
    default:
      return SampledOneToOne(5, curve, *sampled, rising);
  }
}

double LinInterp(double a, double b, double tolerance, const BezierCurve& curve,
                 const CoefficientTable& table, double X, BasisScratch& scratch,
                 Console& console) {
  return LinInterp(
      a, b, tolerance, [&](double t) { return Evaluate(curve, table, t, scratch).x - X; }, console);
}

CamberNewton::CamberNewton(double X, double tStart, const CurveDerivatives* start,
                           const BezierCurve& curve, const CoefficientTable& table,
                           PowerLedger* trust)
    : X_(X),
      tStart_(tStart),
      haveStart_(start != nullptr),
      curve_(&curve),
      table_(&table),
      trust_(trust),
      t_(tStart) {
  if (start != nullptr) at_ = *start;
}

bool CamberNewton::Step() {
  const bool evaluate = !(step_ == 0 && haveStart_);
  const CurveDerivatives d = evaluate ? EvaluateSlope(*curve_, *table_, t_, trust_) : at_;
  const double residual = d.x - X_;
  if (std::fabs(residual) < kCamberTolerance) {
    if (t_ >= 0.0 && t_ <= 1.0) {
      state_ = State::kFound;
      at_ = d;
    } else {
      state_ = State::kGaveUp;
    }
    return evaluate;
  }
  if (std::fabs(d.dx) < kMinCamberSlope) {
    state_ = State::kGaveUp;
    return evaluate;
  }
  t_ -= residual / d.dx;
  if (++step_ == kCamberNewtonSteps) state_ = State::kGaveUp;
  return evaluate;
}

double FinishCamberSearch(const CamberNewton& newton, const BezierCurve& curve,
                          const CoefficientTable& table, BasisScratch& scratch, Console& console) {
  return LinInterp(newton.tStart(), 1.0, kCamberTolerance, curve, table, newton.X(), scratch,
                   console);
}

CamberParameter FindCamberParameter(double X, double tStart, const CurveDerivatives* start,
                                    const BezierCurve& curve, const CoefficientTable& table,
                                    BasisScratch& scratch, Console& console) {
  CamberNewton newton(X, tStart, start, curve, table);
  while (newton.state() == CamberNewton::State::kRunning) newton.Step();
  CamberParameter found;
  if (newton.state() == CamberNewton::State::kFound) {
    found.t = newton.t();
    found.haveDerivatives = true;
    found.at = newton.at();
    return found;
  }
  found.t = FinishCamberSearch(newton, curve, table, scratch, console);
  return found;
}

double CamberParameterAt(double X, double tStart, const BezierCurve& curve,
                         const CoefficientTable& table, BasisScratch& scratch, Console& console) {
  return FindCamberParameter(X, tStart, nullptr, curve, table, scratch, console).t;
}

}  // namespace korvane
