#include "geometry/bezier.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvane {
namespace {

// Within this distance of t = 0 or t = 1 the derivative bases take their end
// values: the general formulas divide by t and by 1 - t.
constexpr double kEndTolerance = 1e-6;

// Sampling step and end of the 1-1 test (100 samples, the last a hair above 1).
constexpr double kOneToOneStep = 0.01;
constexpr double kOneToOneEnd = 1.01;

// Newton iteration of the camber inversion.
constexpr double kCamberTolerance = 1e-9;
constexpr int kCamberNewtonSteps = 10;
constexpr double kMinCamberSlope = 1e-6;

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
  std::uint64_t bits = 0;
  std::memcpy(&bits, &t, sizeof bits);
  const std::uint64_t hash = (bits ^ (bits >> 29) ^ static_cast<std::uint64_t>(n)) *
                             0x9E3779B97F4A7C15ull;
  PowerCacheEntry& entry = scratch.powerCache[static_cast<size_t>(hash >> 52) % kPowerCacheSize];
  // The same values as std::pow gives, bit for bit: a cached entry was
  // computed by it, and pow(x, 0) = 1 and pow(x, 1) = x exactly.
  if (entry.n == n && std::memcmp(&entry.t, &t, sizeof t) == 0) {
    scratch.tPower = entry.tPower;
    scratch.oneMinusPower = entry.oneMinusPower;
    return;
  }
  const double s = 1.0 - t;
  for (int p = 0; p < n; ++p) {
    const int q = n - 1 - p;
    scratch.tPower[p] = p == 0 ? 1.0 : p == 1 ? t : std::pow(t, p);
    scratch.oneMinusPower[p] = q == 0 ? 1.0 : q == 1 ? s : std::pow(s, q);
  }
  entry.t = t;
  entry.n = n;
  entry.tPower = scratch.tPower;
  entry.oneMinusPower = scratch.oneMinusPower;
}

void Basis(int n, const CoefficientTable& table, BasisScratch& scratch) {
  for (int i = 0; i < n; ++i) scratch.b[i] = table[i] * scratch.tPower[i] * scratch.oneMinusPower[i];
}

void FirstDerivativeBasis(int n, const CoefficientTable& table, double t, BasisScratch& scratch) {
  const int m = n - 1;
  auto& db = scratch.db;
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
  for (int i = 0; i <= m; ++i) {
    const double term = scratch.tPower[i] * scratch.oneMinusPower[i];
    db[i] = table[i] * (i * term / t - (m - i) * term / (1.0 - t));
  }
}

void SecondDerivativeBasis(int n, const CoefficientTable& table, double t, BasisScratch& scratch) {
  const int m = n - 1;
  auto& d2b = scratch.d2b;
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
  for (int i = 0; i <= m; ++i) {
    const double factor = i * i - i + 2.0 * i * t - 2.0 * i * t * m + t * t * m * m - t * t * m;
    d2b[i] = table[i] * (scratch.tPower[i] / (t * t)) * (scratch.oneMinusPower[i] / (s * s)) * factor;
  }
}

double Dot(int n, const ControlList& coordinates, const ControlList& basis) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += coordinates[i] * basis[i];
  return sum;
}

CurvePoint Evaluate(const BezierCurve& curve, const CoefficientTable& table, double t,
                    BasisScratch& scratch) {
  Powers(curve.n, t, scratch);
  Basis(curve.n, table, scratch);
  return {Dot(curve.n, curve.x, scratch.b), Dot(curve.n, curve.y, scratch.b)};
}

CurveDerivatives EvaluateWithDerivatives(const BezierCurve& curve, const CoefficientTable& table,
                                         double t, bool secondDerivatives, BasisScratch& scratch) {
  const int n = curve.n;
  Powers(n, t, scratch);
  Basis(n, table, scratch);
  FirstDerivativeBasis(n, table, t, scratch);
  CurveDerivatives result;
  result.x = Dot(n, curve.x, scratch.b);
  result.y = Dot(n, curve.y, scratch.b);
  result.dx = Dot(n, curve.x, scratch.db);
  result.dy = Dot(n, curve.y, scratch.db);
  if (secondDerivatives) {
    SecondDerivativeBasis(n, table, t, scratch);
    result.d2x = Dot(n, curve.x, scratch.d2b);
    result.d2y = Dot(n, curve.y, scratch.d2b);
  }
  return result;
}

bool CurveIsOneToOne(const BezierCurve& curve, const CoefficientTable& table, CurvePart part,
                     BasisScratch& scratch) {
  double previousX = curve.x[0];
  double previousY = curve.y[0];
  for (double t = kOneToOneStep; t < kOneToOneEnd; t += kOneToOneStep) {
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

double LinInterp(double a, double b, double tolerance, const BezierCurve& curve,
                 const CoefficientTable& table, double X, BasisScratch& scratch,
                 Console& console) {
  return LinInterp(
      a, b, tolerance, [&](double t) { return Evaluate(curve, table, t, scratch).x - X; }, console);
}

double CamberParameterAt(double X, double tStart, const BezierCurve& curve,
                         const CoefficientTable& table, BasisScratch& scratch, Console& console) {
  double t = tStart;
  for (int step = 0; step < kCamberNewtonSteps; ++step) {
    const CurveDerivatives d = EvaluateWithDerivatives(curve, table, t, false, scratch);
    const double residual = d.x - X;
    if (std::fabs(residual) < kCamberTolerance) {
      if (t >= 0.0 && t <= 1.0) return t;
      break;
    }
    if (std::fabs(d.dx) < kMinCamberSlope) break;
    t -= residual / d.dx;
  }
  return LinInterp(tStart, 1.0, kCamberTolerance, curve, table, X, scratch, console);
}

}  // namespace korvane
