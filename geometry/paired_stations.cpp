#include "geometry/paired_stations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace korvane {
namespace {

// A blunt base is a short element at the trailing edge that stands across
// the chord and meets both surfaces at a corner.
constexpr double kMaxBaseLength = 0.05;   // chord fractions
constexpr double kMaxBaseChordCosine = 0.5;  // more than 60 degrees from the chord
constexpr double kMinBaseCornerCosine = std::numbers::sqrt2 / 2.0;  // turns of more than 45 degrees
// How far the points of a pair may miss their station and still face each
// other: a tenth of their distance (the thickness there) and a quarter of
// the spacing of the stations. The section generator's and the blade
// builder's contours miss by less than 0.08 and 0.2 of these (the
// remainder is the mean line's slope taken from the midpoints); points
// spaced along each surface's arc length miss by 0.1 to several times the
// spacing once the section is cambered, and the solution then moves by
// up to several degrees.
constexpr double kFacingGapTolerance = 0.1;
constexpr double kFacingSpacingTolerance = 0.25;
// Fewest points a surface may keep for its spline.
constexpr int kMinKnots = 4;
constexpr int kMinPairedPoints = 11;
constexpr int kBisections = 200;
// The mean line's passes end when no pair moves by more than this fraction
// of the contour's length, or after so many passes.
constexpr double kStillPairs = 1e-12;
constexpr int kMaxMeanLinePasses = 120;
// Round the nose (up to this x/c) the mean line is the straight line from
// the leading edge to the first pair's midpoint beyond; so it is over as
// much of the chord before a round or blunt trailing edge.
constexpr double kNoseMeanLine = 0.025;
constexpr double kEdgeMeanLine = kNoseMeanLine;
// Each pass moves the pairs and the nose half way to where it puts them.
constexpr double kNoseStep = 0.5;

struct Vec {
  double x = 0.0;
  double y = 0.0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::hypot(a.x, a.y); }

// Second derivatives of the not-a-knot cubic spline through (s[i], v[i]),
// i = 0..last (at least three intervals). The third derivative is
// continuous at the second and the last but one knot; eliminating the end
// values with those conditions leaves a tridiagonal system.
void NotAKnotSpline(const std::vector<double>& s, const std::vector<double>& v, int last,
                    std::vector<double>& m, PairedStationScratch& w) {
  const int interior = last - 1;  // unknowns m[1..last-1]
  w.diagonal.assign(static_cast<size_t>(interior), 0.0);
  w.upper.assign(static_cast<size_t>(interior), 0.0);
  w.sub.assign(static_cast<size_t>(interior), 0.0);  // sub-diagonal
  w.rhs.assign(static_cast<size_t>(interior), 0.0);
  auto h = [&s](int i) { return s[static_cast<size_t>(i + 1)] - s[static_cast<size_t>(i)]; };
  for (int i = 1; i < last; ++i) {
    const size_t r = static_cast<size_t>(i - 1);
    const double slopeRight = (v[static_cast<size_t>(i + 1)] - v[static_cast<size_t>(i)]) / h(i);
    const double slopeLeft = (v[static_cast<size_t>(i)] - v[static_cast<size_t>(i - 1)]) / h(i - 1);
    w.sub[r] = h(i - 1);
    w.diagonal[r] = 2.0 * (h(i - 1) + h(i));
    w.upper[r] = h(i);
    w.rhs[r] = 6.0 * (slopeRight - slopeLeft);
  }
  const double h0 = h(0), h1 = h(1);
  w.diagonal[0] += h0 * (h0 + h1) / h1;
  w.upper[0] -= h0 * h0 / h1;
  w.sub[0] = 0.0;
  const double ha = h(last - 2), hb = h(last - 1);
  const size_t end = static_cast<size_t>(interior - 1);
  w.diagonal[end] += hb * (ha + hb) / ha;
  w.sub[end] -= hb * hb / ha;
  w.upper[end] = 0.0;
  // Forward elimination and back substitution.
  for (size_t r = 1; r < static_cast<size_t>(interior); ++r) {
    const double f = w.sub[r] / w.diagonal[r - 1];
    w.diagonal[r] -= f * w.upper[r - 1];
    w.rhs[r] -= f * w.rhs[r - 1];
  }
  m.assign(static_cast<size_t>(last + 1), 0.0);
  for (size_t r = static_cast<size_t>(interior); r-- > 0;) {
    const double next = r + 1 < static_cast<size_t>(interior) ? m[r + 2] : 0.0;
    m[r + 1] = (w.rhs[r] - w.upper[r] * next) / w.diagonal[r];
  }
  m[0] = ((h0 + h1) * m[1] - h0 * m[2]) / h1;
  m[static_cast<size_t>(last)] =
      ((ha + hb) * m[static_cast<size_t>(last - 1)] - hb * m[static_cast<size_t>(last - 2)]) / ha;
}

// A cubic spline of v over the knots s with second derivatives m.
struct Piece {
  size_t i;
  double h, t, u;  // interval length, distance from its start and to its end
};
Piece PieceAt(const std::vector<double>& s, double at) {
  const auto it = std::upper_bound(s.begin(), s.end(), at);
  size_t i = it == s.begin() ? 0 : static_cast<size_t>(it - s.begin()) - 1;
  i = std::min(i, s.size() - 2);
  const double h = s[i + 1] - s[i];
  return {i, h, at - s[i], s[i + 1] - at};
}
double Value(const std::vector<double>& v, const std::vector<double>& m, const Piece& p) {
  const double a = m[p.i], b = m[p.i + 1];
  return a * p.u * p.u * p.u / (6.0 * p.h) + b * p.t * p.t * p.t / (6.0 * p.h) +
         (v[p.i] / p.h - a * p.h / 6.0) * p.u + (v[p.i + 1] / p.h - b * p.h / 6.0) * p.t;
}
double Slope(const std::vector<double>& v, const std::vector<double>& m, const Piece& p) {
  const double a = m[p.i], b = m[p.i + 1];
  return -a * p.u * p.u / (2.0 * p.h) + b * p.t * p.t / (2.0 * p.h) - (v[p.i] / p.h - a * p.h / 6.0) +
         (v[p.i + 1] / p.h - b * p.h / 6.0);
}

// The spline of the contour, x(s) and y(s).
class ContourSpline {
 public:
  explicit ContourSpline(const PairedStationScratch& w) : w_(w) {}
  double Length() const { return w_.s.back(); }
  Vec At(double s) const {
    const Piece p = PieceAt(w_.s, s);
    return {Value(w_.x, w_.mx, p), Value(w_.y, w_.my, p)};
  }
  Vec Tangent(double s) const {
    const Piece p = PieceAt(w_.s, s);
    return {Slope(w_.x, w_.mx, p), Slope(w_.y, w_.my, p)};
  }

 private:
  const PairedStationScratch& w_;
};

// A root of f between a and b, where f(a) and f(b) differ in sign (or one
// of them is zero), by bisection to rounding.
template <typename F>
double Bisect(F f, double a, double b) {
  double fa = f(a);
  if (fa == 0.0) return a;
  for (int i = 0; i < kBisections; ++i) {
    const double mid = 0.5 * (a + b);
    if (mid == a || mid == b) break;
    const double fm = f(mid);
    if (fm == 0.0) return mid;
    if ((fm > 0.0) == (fa > 0.0)) {
      a = mid;
      fa = fm;
    } else {
      b = mid;
    }
  }
  return 0.5 * (a + b);
}

bool IsBase(const PairedStationScratch& w, size_t a, size_t b, Vec chord, double chordLength) {
  auto q = [&w](size_t i) { return Vec{w.px[i], w.py[i]}; };
  const size_t count = w.px.size();
  const Vec base = q(b) - q(a);
  const double length = Length(base);
  if (!(length > 0.0) || length > kMaxBaseLength * chordLength) return false;
  if (std::fabs(Dot(base, chord)) > kMaxBaseChordCosine * length * chordLength) return false;
  const Vec before = q(a) - q((a + count - 1) % count);
  const Vec after = q((b + 1) % count) - q(b);
  return Dot(before, base) < kMinBaseCornerCosine * Length(before) * length &&
         Dot(base, after) < kMinBaseCornerCosine * Length(after) * length;
}

}  // namespace

double ContourFacingMiss(int n, const double* X, const double* Y) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (n < 4 || X[1] != X[n] || Y[1] != Y[n]) return kNever;
  const Vec le{X[1], Y[1]};
  const bool odd = n % 2 == 1;
  const int lastPair = odd ? (n - 1) / 2 : n / 2;  // upper points 2..lastPair
  const Vec te = odd ? Vec{X[(n + 1) / 2], Y[(n + 1) / 2]}
                     : 0.5 * (Vec{X[n / 2], Y[n / 2]} + Vec{X[n / 2 + 1], Y[n / 2 + 1]});
  const double chordLength = Length(te - le);
  if (!(chordLength > 0.0)) return kNever;
  const Vec along = (1.0 / chordLength) * (te - le);
  const Vec across{-along.y, along.x};
  auto midpoint = [&](int k) {
    if (k <= 1) return le;
    if (k > lastPair) return te;
    return 0.5 * (Vec{X[k], Y[k]} + Vec{X[n + 1 - k], Y[n + 1 - k]});
  };
  auto station = [&](int k) { return Dot(midpoint(k) - le, along) / chordLength; };
  // Round the nose the pairs may also lie across the straight line from
  // the leading edge to the first midpoint beyond it, as the re-sampling
  // lays them.
  int guide = 2;
  while (guide < lastPair && station(guide) < kNoseMeanLine) ++guide;
  const Vec noseLine = midpoint(guide) - le;
  double worst = 0.0;
  for (int k = 2; k <= lastPair; ++k) {
    const Vec gap = Vec{X[k], Y[k]} - Vec{X[n + 1 - k], Y[n + 1 - k]};
    const double offset = Dot(gap, along);   // chordwise miss of the pair
    const double height = Dot(gap, across);  // its thickness
    const Vec tangent = midpoint(k + 1) - midpoint(k - 1);
    const double forward = Dot(tangent, along);
    if (!(forward > 0.0) || !(height > 0.0)) return kNever;
    // Thickness laid off normal to the mean line misses the chord normal
    // by -height * tan(theta).
    double low = -height * Dot(tangent, across) / forward;
    double high = low;
    const bool nose = k < guide && Dot(noseLine, along) > 0.0;
    if (nose) {
      const double alongNose = -height * Dot(noseLine, across) / Dot(noseLine, along);
      low = std::min(low, alongNose);
      high = std::max(high, alongNose);
    }
    // The miss against the pair's distance and against the spacing of the
    // stations there: a pair may miss by a small part of either.
    const double miss = std::max({0.0, low - offset, offset - high});
    worst = std::max(worst, miss / (kFacingGapTolerance * Length(gap)));
    // Near the edges the mean line's slope from the midpoints is too rough
    // to hold a pair to its spacing there.
    if (station(k) > kNoseMeanLine && station(k) < 1.0 - kNoseMeanLine) {
      worst = std::max(worst, miss / (kFacingSpacingTolerance * 0.5 * Length(tangent)));
    }
  }
  return worst;
}

bool ContourSurfacesFace(int n, const double* X, const double* Y) {
  return ContourFacingMiss(n, X, Y) <= 1.0;
}

Status PairContourStations(int n, const double* X, const double* Y, const unsigned char* skip,
                           int points, double* outX, double* outY, StationPairing* info,
                           PairedStationScratch& scratch) {
  *info = StationPairing{};
  if (points < kMinPairedPoints || points % 2 == 0) {
    return Status::Error("the paired contour needs an odd number of points, at least " +
                         std::to_string(kMinPairedPoints) + ", not " + std::to_string(points));
  }
  // The distinct points once round, from the leading edge; the trailing
  // edge is the middle point of the layout (for an even count, the middle
  // element is a blunt base).
  scratch.px.clear();
  scratch.py.clear();
  auto q = [&scratch](size_t i) { return Vec{scratch.px[i], scratch.py[i]}; };
  const int middle = n / 2 + 1;  // the middle point, or the base's lower end
  size_t upperEnd = 0, lowerEnd = 0;
  for (int k = 1; k < n; ++k) {
    if (n % 2 == 0 && k == middle - 1) upperEnd = scratch.px.size();
    if (k == middle) lowerEnd = scratch.px.size();
    if (skip != nullptr && skip[k] != 0 && k != middle && !(n % 2 == 0 && k == middle - 1)) continue;
    scratch.px.push_back(X[k]);
    scratch.py.push_back(Y[k]);
  }
  if (n % 2 == 1) upperEnd = lowerEnd;
  const size_t count = scratch.px.size();
  if (count < 2 * kMinKnots - 2) {
    return Status::Error("the contour has " + std::to_string(count) +
                         " points of its own; at least " + std::to_string(2 * kMinKnots - 2) +
                         " are needed to re-sample it");
  }
  if (upperEnd < 2 || lowerEnd + 2 > count) {
    return Status::Error("no clear trailing edge: the middle point of the contour is next to its leading edge");
  }
  // A sharp-looking trailing edge of a plain contour may be one corner of a
  // blunt base.
  const Vec roughChord = q(upperEnd) - q(0);
  const double roughLength = Length(roughChord);
  if (upperEnd == lowerEnd) {
    const size_t trailing = upperEnd;
    if (IsBase(scratch, trailing, trailing + 1, roughChord, roughLength)) {
      lowerEnd = trailing + 1;
    } else if (IsBase(scratch, trailing - 1, trailing, roughChord, roughLength)) {
      upperEnd = trailing - 1;
    }
  }
  const bool blunt = upperEnd != lowerEnd;
  // A round trailing edge turns through its middle point by less than a
  // right angle (a sharp one turns nearly back on itself). Round it, and at
  // a blunt base, the mean line's last stretch is straight as at the nose.
  const bool round = blunt || Dot(q(upperEnd) - q(upperEnd - 1), q(lowerEnd + 1) - q(lowerEnd)) > 0.0;

  // Knots from the upper end over the nose to the lower end.
  scratch.s.clear();
  scratch.x.clear();
  scratch.y.clear();
  auto knot = [&scratch](Vec p) {
    const double s = scratch.s.empty()
                         ? 0.0
                         : scratch.s.back() + std::hypot(p.x - scratch.x.back(), p.y - scratch.y.back());
    scratch.s.push_back(s);
    scratch.x.push_back(p.x);
    scratch.y.push_back(p.y);
  };
  for (size_t i = upperEnd + 1; i-- > 0;) knot(q(i));
  for (size_t i = count - 1; i >= lowerEnd; --i) knot(q(i));
  const int last = static_cast<int>(scratch.s.size()) - 1;
  for (int i = 0; i < last; ++i) {
    if (!(scratch.s[static_cast<size_t>(i + 1)] > scratch.s[static_cast<size_t>(i)])) {
      return Status::Error("the contour has coincident consecutive points");
    }
  }
  if (upperEnd + 1 < kMinKnots || count - lowerEnd + 1 < kMinKnots) {
    return Status::Error("a surface of the contour has fewer than " + std::to_string(kMinKnots) +
                         " points");
  }
  NotAKnotSpline(scratch.s, scratch.x, last, scratch.mx, scratch);
  NotAKnotSpline(scratch.s, scratch.y, last, scratch.my, scratch);
  const ContourSpline spline(scratch);

  // The trailing edge point (the middle of a blunt base) and the leading
  // edge, the point of the spline farthest from it: there the distance
  // stops growing, (P - te) . P' = 0.
  const Vec te = 0.5 * (q(upperEnd) + q(lowerEnd));
  auto receding = [&](double s) { return Dot(spline.At(s) - te, spline.Tangent(s)); };
  auto knotPoint = [&scratch](size_t i) { return Vec{scratch.x[i], scratch.y[i]}; };
  size_t farthest = 0;
  for (size_t i = 1; i <= static_cast<size_t>(last); ++i) {
    if (Length(knotPoint(i) - te) > Length(knotPoint(farthest) - te)) farthest = i;
  }
  if (farthest == 0 || farthest == static_cast<size_t>(last)) {
    return Status::Error("no clear leading edge: the point farthest from the trailing edge is an end of the contour");
  }
  double sNose = scratch.s[farthest];
  const double before = scratch.s[farthest - 1], after = scratch.s[farthest + 1];
  if (receding(before) > 0.0 && receding(sNose) < 0.0) {
    sNose = Bisect(receding, before, sNose);
  } else if (receding(sNose) > 0.0 && receding(after) < 0.0) {
    sNose = Bisect(receding, sNose, after);
  }
  // The chord frame of a leading edge at sNose.
  Vec le, unit, normal;
  double chordLength = 0.0, upperEndXc = 0.0, lowerEndXc = 0.0;
  int nose = 0;  // first knot beyond the nose
  auto xc = [&](double s) { return Dot(spline.At(s) - le, unit) / chordLength; };
  auto frame = [&]() {
    le = spline.At(sNose);
    chordLength = Length(te - le);
    if (!(chordLength > 0.0)) return false;
    unit = (1.0 / chordLength) * (te - le);
    normal = {-unit.y, unit.x};
    nose = static_cast<int>(std::upper_bound(scratch.s.begin(), scratch.s.end(), sNose) -
                            scratch.s.begin());
    upperEndXc = xc(0.0);
    lowerEndXc = xc(spline.Length());
    constexpr double kMinEndXc = 0.5;
    return upperEndXc > kMinEndXc && lowerEndXc > kMinEndXc;
  };
  if (!frame()) return Status::Error("a surface of the contour does not reach its trailing edge");

  // The stations x/c = (1 - cos phi) / 2, phi evenly spaced, gathered at
  // both edges. Each pair of surface points lies on the normal to the mean
  // line at its station, as a section's thickness is laid off: the first
  // pass takes the normal to the chord (equal x/c on both surfaces), and
  // each further pass the normal to the mean line through the midpoints of
  // the pairs before, until the pairs stand still.
  const int divisions = blunt ? (points - 3) / 2 : (points - 1) / 2;
  // The first point from the nose outwards (direction -1: the upper
  // surface) where (P - through) . tangent changes from negative to
  // positive: between the last knot short of it (or the nose) and the first
  // knot beyond. Empty when the nose itself is not behind the line or the
  // line is never crossed.
  auto cross = [&](Vec through, Vec tangent, int direction) -> std::optional<double> {
    auto g = [&](double t) { return Dot(spline.At(t) - through, tangent); };
    double inner = sNose;
    if (!(g(inner) < 0.0)) return std::nullopt;
    for (int i = direction < 0 ? nose - 1 : nose; i >= 0 && i <= last; i += direction) {
      const double outer = scratch.s[static_cast<size_t>(i)];
      if ((outer - sNose) * direction <= 0.0) continue;  // the nose's own knot
      // The spline's own value at the knot, so that the bracket's signs
      // are those the bisection sees.
      if (g(outer) >= 0.0) return Bisect(g, inner, outer);
      inner = outer;
    }
    return std::nullopt;
  };
  std::vector<double>& upperS = scratch.upperStations;
  std::vector<double>& lowerS = scratch.lowerStations;
  std::vector<double>& nextUpper = scratch.nextUpper;
  std::vector<double>& nextLower = scratch.nextLower;
  upperS.assign(static_cast<size_t>(divisions), 0.0);
  lowerS.assign(static_cast<size_t>(divisions), 0.0);
  auto stationXc = [divisions](int k) {
    return 0.5 * (1.0 - std::cos(std::numbers::pi * k / divisions));
  };
  for (int k = 1; k < divisions; ++k) {
    const double xk = stationXc(k);
    const auto u = cross(le + (xk * upperEndXc * chordLength) * unit, unit, -1);
    const auto l = cross(le + (xk * lowerEndXc * chordLength) * unit, unit, +1);
    if (!u || !l) {
      return Status::Error("a surface of the contour does not reach x/c = " + std::to_string(xk));
    }
    upperS[static_cast<size_t>(k)] = *u;
    lowerS[static_cast<size_t>(k)] = *l;
  }
  const double tailMeanLine = round ? 1.0 - kEdgeMeanLine : 1.0;
  std::vector<double>& meanXc = scratch.meanXc;
  std::vector<double>& meanHeight = scratch.meanHeight;
  auto midpoint = [&](const std::vector<double>& u, const std::vector<double>& l, int k) {
    return 0.5 * (spline.At(u[static_cast<size_t>(k)]) + spline.At(l[static_cast<size_t>(k)]));
  };
  int guide = 1;  // the first pair beyond the nose
  while (guide + 1 < divisions && stationXc(guide) < kNoseMeanLine) ++guide;
  for (int pass = 0; pass < kMaxMeanLinePasses && divisions >= 4; ++pass) {
    // The leading edge goes with the mean line: the point of the nose whose
    // tangent stands normal to the straight mean line round the nose (from
    // the leading edge to the first midpoint beyond), so that the pairs
    // there lie across that line.
    const double lastNose = sNose;
    const Vec forward = midpoint(upperS, lowerS, guide) - le;
    auto turn = [&](double t) { return Dot(spline.Tangent(t), forward); };
    const double su = upperS[static_cast<size_t>(guide)], sl = lowerS[static_cast<size_t>(guide)];
    if ((turn(su) > 0.0) != (turn(sl) > 0.0)) {
      // Half way only: the nose and the pairs round it move together, and
      // the whole step makes them swing.
      sNose = lastNose + kNoseStep * (Bisect(turn, su, sl) - lastNose);
      if (!frame()) return Status::Error("a surface of the contour does not reach its trailing edge");
    }
    // The mean line: the leading edge, the midpoints that advance from it
    // beyond the nose (and short of a round trailing edge) and the trailing
    // edge, joined by straight lines, its slope at a knot from its
    // neighbours. (Round a round edge a small turn of a pair moves its
    // midpoint far along it: there the mean line is the straight line to
    // the first midpoint beyond, which keeps the passes from swinging.)
    meanXc.assign(1, 0.0);
    meanHeight.assign(1, 0.0);
    for (int k = 1; k < divisions; ++k) {
      const Vec mid = midpoint(upperS, lowerS, k) - le;
      const double ahead = Dot(mid, unit) / chordLength;
      if (!(ahead > std::max(meanXc.back(), kNoseMeanLine)) || !(ahead < tailMeanLine)) continue;
      meanXc.push_back(ahead);
      meanHeight.push_back(Dot(mid, normal) / chordLength);
    }
    meanXc.push_back(1.0);
    meanHeight.push_back(0.0);
    const size_t knots = meanXc.size();
    if (knots < 4) break;
    std::vector<double>& slopes = scratch.meanSlope;
    slopes.assign(knots, 0.0);
    for (size_t i = 0; i < knots; ++i) {
      const size_t a = i == 0 ? 0 : i - 1, b = i + 1 == knots ? i : i + 1;
      slopes[i] = (meanHeight[b] - meanHeight[a]) / (meanXc[b] - meanXc[a]);
    }
    nextUpper = upperS;
    nextLower = lowerS;
    double moved = std::fabs(sNose - lastNose);
    bool found = true;
    for (int k = 1; k < divisions && found; ++k) {
      const double xk = stationXc(k);
      const size_t i = std::min(static_cast<size_t>(std::upper_bound(meanXc.begin(), meanXc.end(), xk) -
                                                    meanXc.begin()),
                                knots - 1);
      const double w = (xk - meanXc[i - 1]) / (meanXc[i] - meanXc[i - 1]);
      const double height = (1.0 - w) * meanHeight[i - 1] + w * meanHeight[i];
      const double slope = (1.0 - w) * slopes[i - 1] + w * slopes[i];
      const Vec through = le + (chordLength * xk) * unit + (chordLength * height) * normal;
      const Vec tangent = unit + slope * normal;
      const auto u = cross(through, tangent, -1);
      const auto l = cross(through, tangent, +1);
      found = u && l;
      if (!found) break;
      moved = std::max({moved, std::fabs(*u - upperS[static_cast<size_t>(k)]),
                        std::fabs(*l - lowerS[static_cast<size_t>(k)])});
      // Half way, as the nose: a zigzag of the midpoints would turn the
      // pairs the other way by as much on the next pass.
      nextUpper[static_cast<size_t>(k)] += kNoseStep * (*u - upperS[static_cast<size_t>(k)]);
      nextLower[static_cast<size_t>(k)] += kNoseStep * (*l - lowerS[static_cast<size_t>(k)]);
    }
    // A pass that loses a pair ends the passes with the pairs before it.
    if (!found) break;
    std::swap(upperS, nextUpper);
    std::swap(lowerS, nextLower);
    info->passes = pass + 1;
    if (moved <= kStillPairs * spline.Length()) {
      info->settled = true;
      break;
    }
  }

  int j = 1;
  outX[j] = le.x;
  outY[j] = le.y;
  for (int k = 1; k < divisions; ++k) {
    const Vec p = spline.At(upperS[static_cast<size_t>(k)]);
    outX[++j] = p.x;
    outY[j] = p.y;
  }
  if (blunt) {
    outX[++j] = q(upperEnd).x;
    outY[j] = q(upperEnd).y;
  }
  outX[++j] = te.x;
  outY[j] = te.y;
  if (blunt) {
    outX[++j] = q(lowerEnd).x;
    outY[j] = q(lowerEnd).y;
  }
  for (size_t k = lowerS.size(); k-- > 1;) {
    const Vec p = spline.At(lowerS[k]);
    outX[++j] = p.x;
    outY[j] = p.y;
  }
  outX[++j] = le.x;
  outY[j] = le.y;
  info->count = j;
  info->bluntTrailingEdge = blunt;
  info->baseLength = blunt ? Length(q(lowerEnd) - q(upperEnd)) / chordLength : 0.0;
  info->leadingEdgeX = le.x;
  info->leadingEdgeY = le.y;
  return Status::Ok();
}

}  // namespace korvane
