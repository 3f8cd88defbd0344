#include "geometry/profiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace korvane {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
constexpr double kPercent = 0.01;

// Tabulated thickness distributions ---------------------------------------------------
//
// Both tables are for 10 % thick base profiles, stations and half
// thicknesses in per cent of the chord. Other thicknesses scale every
// ordinate linearly, as the cascade tests did for their families; the nose
// radius then scales with the square of the thickness ratio.
constexpr double kBaseThickness = 0.10;

// NACA 65-010 basic thickness form: Abbott & von Doenhoff, "Theory of Wing
// Sections" (1959), Appendix I (also NACA Report 824, 1945). The blade
// sections of the NACA 65-series cascade tests, Emery, Herrig, Erwin &
// Felix, NACA Report 1368 (1958), use it scaled linearly to other
// thicknesses. The trailing edge is pointed.
constexpr double kNaca65Stations[] = {0.0,  0.5,  0.75, 1.25, 2.5,  5.0,  7.5,  10.0, 15.0,
                                      20.0, 25.0, 30.0, 35.0, 40.0, 45.0, 50.0, 55.0, 60.0,
                                      65.0, 70.0, 75.0, 80.0, 85.0, 90.0, 95.0, 100.0};
constexpr double kNaca65Ordinates[] = {
    0.0,   0.772, 0.932, 1.169, 1.574, 2.177, 2.647, 3.040, 3.666, 4.143, 4.503, 4.760, 4.924,
    4.996, 4.963, 4.812, 4.530, 4.146, 3.682, 3.156, 2.584, 1.987, 1.385, 0.810, 0.306, 0.0};
constexpr double kNaca65LeadingEdgeRadius = 0.687 * kPercent;

// British C4 base profile: the thickness distribution as tabulated in Dixon
// & Hall, "Fluid Mechanics and Thermodynamics of Turbomachinery", chapter
// 3 (profile thickness distribution of the C4 base profile), with leading-
// and trailing-edge radii of 0.12 and 0.06 times the maximum thickness.
constexpr double kC4Stations[] = {0.0,  1.25, 2.5,  5.0,  7.5,  10.0, 15.0, 20.0, 30.0,
                                  40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 95.0, 100.0};
constexpr double kC4Ordinates[] = {0.0,  1.65, 2.27, 3.08, 3.62, 4.02, 4.55, 4.83, 5.00,
                                   4.89, 4.57, 4.05, 3.37, 2.54, 1.60, 1.06, 0.0};
constexpr double kC4LeadingEdgeRadius = 0.12 * kBaseThickness;
constexpr double kC4TrailingEdgeRadius = 0.06 * kBaseThickness;

constexpr int kMaxTableStations = 32;

// The angle phi with x = (1 - cos phi) / 2. Near each edge phi goes as the
// square root of the distance from it, so a thickness y(phi) that is smooth
// in phi has the round nose (and, with a trailing-edge radius, the round
// tail) of a circle of finite radius: y = sqrt(r / 2) phi near phi = 0 is
// y^2 = 2 r x, a curve of nose radius r.
double StationAngle(double x) {
  x = std::clamp(x, 0.0, 1.0);
  if (x <= 0.5) return 2.0 * std::asin(std::sqrt(x));
  return kPi - 2.0 * std::asin(std::sqrt(1.0 - x));
}

// A cubic spline through a thickness table, in the station angle, clamped
// at both ends to the slopes of the edge circles. It passes through every
// tabulated ordinate and closes the nose with the published radius.
struct ThicknessSpline {
  int count = 0;
  std::array<double, kMaxTableStations> phi{};
  std::array<double, kMaxTableStations> y{};
  std::array<double, kMaxTableStations> curvature{};  // second derivatives in phi
};

ThicknessSpline BuildThicknessSpline(const double* stations, const double* ordinates, int count,
                                     double leadingEdgeRadius, double trailingEdgeRadius) {
  ThicknessSpline s;
  s.count = count;
  for (int i = 0; i < count; ++i) {
    s.phi[i] = StationAngle(stations[i] * kPercent);
    s.y[i] = ordinates[i] * kPercent;
  }
  const double startSlope = std::sqrt(leadingEdgeRadius / 2.0);
  const double endSlope = -std::sqrt(trailingEdgeRadius / 2.0);

  // Tridiagonal system of the clamped spline, solved by elimination.
  std::array<double, kMaxTableStations> diagonal{}, upper{}, rhs{};
  const int n = count - 1;
  for (int i = 0; i <= n; ++i) {
    const double hLeft = i > 0 ? s.phi[i] - s.phi[i - 1] : 0.0;
    const double hRight = i < n ? s.phi[i + 1] - s.phi[i] : 0.0;
    const double slopeLeft = i > 0 ? (s.y[i] - s.y[i - 1]) / hLeft : startSlope;
    const double slopeRight = i < n ? (s.y[i + 1] - s.y[i]) / hRight : endSlope;
    diagonal[i] = 2.0 * (hLeft + hRight);
    upper[i] = hRight;
    rhs[i] = 6.0 * (slopeRight - slopeLeft);
    if (i > 0) {
      const double factor = hLeft / diagonal[i - 1];
      diagonal[i] -= factor * upper[i - 1];
      rhs[i] -= factor * rhs[i - 1];
    }
  }
  s.curvature[n] = rhs[n] / diagonal[n];
  for (int i = n - 1; i >= 0; --i) {
    s.curvature[i] = (rhs[i] - upper[i] * s.curvature[i + 1]) / diagonal[i];
  }
  return s;
}

double EvaluateThickness(const ThicknessSpline& s, double x) {
  const double phi = StationAngle(x);
  const double* begin = s.phi.data();
  const double* end = begin + s.count;
  int i = static_cast<int>(std::upper_bound(begin, end, phi) - begin) - 1;
  i = std::clamp(i, 0, s.count - 2);
  const double h = s.phi[i + 1] - s.phi[i];
  const double a = (s.phi[i + 1] - phi) / h;
  const double b = 1.0 - a;
  const double value =
      a * s.y[i] + b * s.y[i + 1] +
      ((a * a * a - a) * s.curvature[i] + (b * b * b - b) * s.curvature[i + 1]) * h * h / 6.0;
  return std::max(value, 0.0);
}

template <size_t N>
constexpr int Count(const double (&)[N]) {
  return static_cast<int>(N);
}

// Built once; read-only afterwards.
const ThicknessSpline& Naca65Thickness() {
  static const ThicknessSpline spline = BuildThicknessSpline(
      kNaca65Stations, kNaca65Ordinates, Count(kNaca65Stations), kNaca65LeadingEdgeRadius, 0.0);
  return spline;
}

const ThicknessSpline& C4Thickness() {
  static const ThicknessSpline spline = BuildThicknessSpline(
      kC4Stations, kC4Ordinates, Count(kC4Stations), kC4LeadingEdgeRadius, kC4TrailingEdgeRadius);
  return spline;
}

static_assert(std::size(kNaca65Stations) == std::size(kNaca65Ordinates));
static_assert(std::size(kC4Stations) == std::size(kC4Ordinates));
static_assert(std::size(kNaca65Stations) <= kMaxTableStations);

// Closed-form sections ------------------------------------------------------------------

// NACA 4-digit thickness (Abbott & von Doenhoff, eq. 6.2): the published
// x^4 coefficient leaves a trailing edge 0.021 t thick (0.126 % for the
// 0012); the modified one closes it.
constexpr double kNaca4Coefficients[] = {0.2969, -0.1260, -0.3516, 0.2843};
constexpr double kNaca4OpenX4 = -0.1015;
constexpr double kNaca4ClosedX4 = -0.1036;

double Naca4HalfThickness(double t, double x, bool closed) {
  const double x4 = closed ? kNaca4ClosedX4 : kNaca4OpenX4;
  const double* k = kNaca4Coefficients;
  const double half =
      5.0 * t * (k[0] * std::sqrt(x) + x * (k[1] + x * (k[2] + x * (k[3] + x * x4))));
  return std::max(half, 0.0);  // the closed form ends in -1e-17 or so
}

// NACA 4-digit mean line: two parabolas meeting at the maximum camber m at
// x = p (Abbott & von Doenhoff, section 6.4).
CamberPoint Naca4Camber(double m, double p, double x) {
  if (m == 0.0) return {};
  if (x < p) return {m / (p * p) * (2.0 * p * x - x * x), 2.0 * m / (p * p) * (p - x)};
  const double q = (1.0 - p) * (1.0 - p);
  return {m / q * (1.0 - 2.0 * p + 2.0 * p * x - x * x), 2.0 * m / q * (p - x)};
}

// x ln x, continued by its limit 0 at x = 0.
double XLogX(double x) { return x > 0.0 ? x * std::log(x) : 0.0; }

// The a = 1.0 mean line, uniform load along the whole chord (Abbott & von
// Doenhoff, section 4.5): y/c = -(CL0 / 4 pi) [(1 - x) ln(1 - x) + x ln x],
// dy/dx = (CL0 / 4 pi) ln((1 - x) / x), infinite at both ends.
CamberPoint UniformLoadCamber(double designLift, double x) {
  if (designLift == 0.0) return {};
  const double scale = designLift / (4.0 * kPi);
  x = std::clamp(x, 0.0, 1.0);
  const double y = -scale * (XLogX(1.0 - x) + XLogX(x));
  double slope = 0.0;
  if (x <= 0.0) {
    slope = HUGE_VAL;
  } else if (x >= 1.0) {
    slope = -HUGE_VAL;
  } else {
    slope = scale * std::log((1.0 - x) / x);
  }
  return {y, slope};
}

// A circular-arc camber line through (0, 0) and (1, 0) whose end tangents
// are inclined at half the camber angle.
CamberPoint CircularArcCamber(double camberRad, double x) {
  if (camberRad == 0.0) return {};
  const double half = camberRad / 2.0;
  const double radius = 0.5 / std::sin(half);
  const double dx = x - 0.5;
  const double root = std::sqrt(radius * radius - dx * dx);
  return {root - radius * std::cos(half), -dx / root};
}

// A parabolic-arc camber line (a parabola with inclined axis) through (0, 0)
// and (1, 0), its maximum camber at x = a: the quadratic Bezier curve with
// control point (2a - 1/2, B). The end-tangent angles are atan(B / p) and
// atan(B / q), p = 2a - 1/2, q = 3/2 - 2a; their sum, the camber angle,
// fixes B through tan(camber) = B / (pq - B^2).
CamberPoint ParabolicArcCamber(double camberRad, double a, double x) {
  if (camberRad == 0.0) return {};
  const double px = 2.0 * a - 0.5;
  const double q = 1.5 - 2.0 * a;
  const double tangent = std::tan(camberRad);
  const double height =
      2.0 * px * q * tangent / (1.0 + std::sqrt(1.0 + 4.0 * px * q * tangent * tangent));
  // x(s) = 2 px s + (1 - 2 px) s^2, solved for s without cancellation.
  const double s = x / (px + std::sqrt(px * px + (1.0 - 2.0 * px) * x));
  const double dxds = 2.0 * px + 2.0 * s * (1.0 - 2.0 * px);
  return {2.0 * height * s * (1.0 - s), 2.0 * height * (1.0 - 2.0 * s) / dxds};
}

// Stations ----------------------------------------------------------------------------

// Fraction k / (count - 1) of the way along, spread as the spacing asks.
double Station(int k, int count, ProfileSpacing spacing) {
  if (k <= 0) return 0.0;
  if (k >= count - 1) return 1.0;
  const double u = static_cast<double>(k) / (count - 1);
  if (spacing == ProfileSpacing::kUniform) return u;
  const double s = std::sin(kPi * u / 2.0);
  return s * s;
}

// Contours of camber line plus thickness -----------------------------------------------

// Lays the half thickness off normal to the camber line on both sides at
// every station (Abbott & von Doenhoff, section 6.2): upper point
// (x - yt sin theta, yc + yt cos theta), lower (x + yt sin theta,
// yc - yt cos theta), theta the camber slope angle. An open trailing edge
// is closed by one point on the mean line at x = 1, between the two ends of
// its base.
int BuildCamberedContour(const ProfileDefinition& section, const ProfileOptions& options,
                         BladeProfile* blade) {
  const bool open = section.family == ProfileFamily::kNaca4Digit && !section.closedTrailingEdge;
  const int stations = open ? (options.points - 1) / 2 : (options.points + 1) / 2;
  const int last = options.points - 1;
  for (int k = 0; k < stations; ++k) {
    const double x = Station(k, stations, options.spacing);
    const double half = ProfileHalfThickness(section, x);
    const CamberPoint camber = ProfileCamberAt(section, x);
    const double theta = std::atan(camber.slope);
    const double sine = half * std::sin(theta);
    const double cosine = half * std::cos(theta);
    blade->x[k] = x - sine;
    blade->y[k] = camber.y + cosine;
    blade->x[last - k] = x + sine;
    blade->y[last - k] = camber.y - cosine;
  }
  blade->x[0] = blade->y[0] = blade->x[last] = blade->y[last] = 0.0;
  const int trailing = last / 2;
  if (open) {
    const CamberPoint end = ProfileCamberAt(section, 1.0);
    blade->x[trailing] = 1.0;
    blade->y[trailing] = end.y;
  } else {
    blade->x[trailing] = 1.0;
    blade->y[trailing] = 0.0;
  }
  blade->count = options.points;
  return trailing + 1;
}

// Double circular arc ---------------------------------------------------------------------

double LeadingEdgeRadius(const ProfileDefinition& section) {
  return section.leadingEdgeRadius.value_or(ProfileDefinition::kDefaultDcaEdgeRadiusRatio *
                                            section.thickness);
}
double TrailingEdgeRadius(const ProfileDefinition& section) {
  return section.trailingEdgeRadius.value_or(ProfileDefinition::kDefaultDcaEdgeRadiusRatio *
                                             section.thickness);
}

struct Vec {
  double x = 0.0;
  double y = 0.0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
Vec Direction(double angle) { return {std::cos(angle), std::sin(angle)}; }

double Sinc(double u) { return std::abs(u) < 1e-4 ? 1.0 - u * u / 6.0 : std::sin(u) / u; }

// A circular arc, or a straight piece for curvature 0, by arc length from
// its start: start tangent angle psi, curvature k (positive turning
// counter-clockwise). The chord formula stays exact as k goes to 0.
struct Arc {
  Vec start;
  double psi = 0.0;
  double k = 0.0;
  double length = 0.0;

  Vec At(double s) const {
    const double half = 0.5 * k * s;
    return start + (s * Sinc(half)) * Direction(psi + half);
  }
  double TangentAt(double s) const { return psi + k * s; }
};

// Turning angle in [0, 2 pi) from direction a to direction b, counter-
// clockwise (turn > 0) or clockwise (turn < 0).
double SweptAngle(Vec a, Vec b, double turn) {
  double angle = std::atan2(Cross(a, b), Dot(a, b));
  if (turn < 0.0) angle = -angle;
  if (angle < 0.0) angle += 2.0 * kPi;
  return angle;
}

// One surface of a DCA section: the leading-edge circle from P_0 to its
// tangent point, the surface arc, the trailing-edge circle to (1, 0).
struct DcaSurface {
  Arc nose, main, tail;
  double Length() const { return nose.length + main.length + tail.length; }
  Vec At(double s) const {
    if (s <= nose.length) return nose.At(s);
    s -= nose.length;
    if (s <= main.length) return main.At(s);
    return tail.At(std::min(s - main.length, tail.length));
  }
};

// The surface arc passes through `top` (the surface point at mid-chord) and
// touches both edge circles (centres c1, c2, radii r1, r2), which lie inside
// the blade. side = +1 for the upper surface, -1 for the lower; the arc
// runs from the leading to the trailing edge.
//
// With tangent angle psi at `top` and curvature kappa (positive when the
// surface is convex), the inward normal is n = side (sin psi, -cos psi) and
// the arc's centre top + n / kappa. Touching circle i is
// |c_i - centre| = |1 / kappa - r_i|, which is linear in kappa:
//   kappa (|c_i - top|^2 - r_i^2) = 2 ((c_i - top) . n - r_i),
// and the two circles together give a sin psi + b cos psi = c for psi.
bool BuildDcaSurface(int side, Vec top, Vec c1, double r1, Vec c2, double r2, double gamma,
                     DcaSurface* surface, std::string* why) {
  const Vec d1 = c1 - top;
  const Vec d2 = c2 - top;
  const double power1 = Dot(d1, d1) - r1 * r1;
  const double power2 = Dot(d2, d2) - r2 * r2;
  if (power1 <= 0.0 || power2 <= 0.0) {
    *why = "an edge circle reaches the mid-chord point of a surface";
    return false;
  }
  // (c_i - top) . n = a_i sin psi + b_i cos psi.
  const double a1 = side * d1.x, b1 = -side * d1.y;
  const double a2 = side * d2.x, b2 = -side * d2.y;
  const double alpha = a1 * power2 - a2 * power1;
  const double beta = b1 * power2 - b2 * power1;
  const double rhs = r1 * power2 - r2 * power1;
  const double norm = std::hypot(alpha, beta);
  if (norm == 0.0 || std::abs(rhs) > norm) {
    *why = "no surface arc touches both edge circles";
    return false;
  }
  const double offset = std::atan2(beta, alpha);
  const double base = std::asin(rhs / norm);
  double psi = base - offset;
  double other = kPi - base - offset;
  psi = std::remainder(psi, 2.0 * kPi);
  other = std::remainder(other, 2.0 * kPi);
  if (std::abs(other) < std::abs(psi)) psi = other;
  const Vec normal = side * Vec{std::sin(psi), -std::cos(psi)};
  const bool firstIsLarger = power1 >= power2;
  const double kappa =
      firstIsLarger ? 2.0 * (Dot(d1, normal) - r1) / power1 : 2.0 * (Dot(d2, normal) - r2) / power2;

  // Convex turns clockwise on the upper surface, counter-clockwise on the
  // lower one, as both run from the leading to the trailing edge.
  Arc arc{top, psi, -side * kappa, 0.0};
  // The touching points: where the edge circle's centre lies on the
  // surface normal, (c_i - P(s)) . t(s) = 0, by Newton's method from the
  // straight-line answer.
  auto touching = [&arc](Vec centre) {
    double s = Dot(centre - arc.start, Direction(arc.psi));
    for (int iteration = 0; iteration < 50; ++iteration) {
      const double tangentAngle = arc.TangentAt(s);
      const Vec toCentre = centre - arc.At(s);
      const double f = Dot(toCentre, Direction(tangentAngle));
      const double df = -1.0 + arc.k * Dot(toCentre, Direction(tangentAngle + kPi / 2.0));
      const double step = f / df;
      s -= step;
      if (std::abs(step) < 1e-15) break;
    }
    return s;
  };
  const double s1 = touching(c1);
  const double s2 = touching(c2);
  if (!(s1 < 0.0 && s2 > 0.0) || std::abs(arc.k * (s2 - s1)) >= kPi) {
    *why = "the surface arc does not run from one edge circle to the other";
    return false;
  }

  // Edge circles: over the nose from P_0 to the touching point (clockwise
  // on the upper side), and from the other touching point round to (1, 0).
  const double turn = -side;
  const Vec leading{0.0, 0.0};
  const Vec trailing{1.0, 0.0};
  const Vec touch1 = arc.At(s1);
  const Vec touch2 = arc.At(s2);
  surface->nose = Arc{leading, gamma + side * kPi / 2.0, r1 > 0.0 ? turn / r1 : 0.0, 0.0};
  if (r1 > 0.0) surface->nose.length = r1 * SweptAngle(leading - c1, touch1 - c1, turn);
  surface->main = Arc{touch1, arc.TangentAt(s1), arc.k, s2 - s1};
  surface->tail = Arc{touch2, arc.TangentAt(s2), r2 > 0.0 ? turn / r2 : 0.0, 0.0};
  if (r2 > 0.0) surface->tail.length = r2 * SweptAngle(touch2 - c2, trailing - c2, turn);
  // The nose circle must hand over to the surface arc without a kink; a
  // touching point on the wrong side of the circle would not.
  const double kink =
      std::remainder(surface->nose.TangentAt(surface->nose.length) - surface->main.psi, 2.0 * kPi);
  if (r1 > 0.0 && std::abs(kink) > 1e-6) {
    *why = "the surface arc meets the leading-edge circle at a kink";
    return false;
  }
  return true;
}

// Double circular arc: the camber line is a circular arc of the camber
// angle; the edge circles sit on its end tangents and touch the chord ends,
// so the chord is 1; each surface is a circular arc through the point half
// the thickness off the camber line at mid-chord, touching both circles
// (e.g. Aungier, "Axial-Flow Compressors", 2003; Johnsen & Bullock, NASA
// SP-36, 1965). With equal edge radii the section is symmetric about
// mid-chord and its maximum thickness lies there. Points are spread over
// each surface's arc length.
Status BuildDcaContour(const ProfileDefinition& section, const ProfileOptions& options,
                       BladeProfile* blade) {
  const double camber = section.camberAngleDeg * kDegree;
  const double gamma = camber / 2.0;                   // inclination of the end tangents
  const double height = std::tan(camber / 4.0) / 2.0;  // camber at mid-chord
  const double r1 = LeadingEdgeRadius(section);
  const double r2 = TrailingEdgeRadius(section);
  const Vec c1 = r1 * Direction(gamma);
  const Vec c2 = Vec{1.0, 0.0} - r2 * Vec{std::cos(gamma), -std::sin(gamma)};
  DcaSurface upper, lower;
  std::string why;
  if (!BuildDcaSurface(1, {0.5, height + section.thickness / 2.0}, c1, r1, c2, r2, gamma, &upper,
                       &why) ||
      !BuildDcaSurface(-1, {0.5, height - section.thickness / 2.0}, c1, r1, c2, r2, gamma, &lower,
                       &why)) {
    return Status::Error(section.name + ": " + why + " (edge radii too large for the thickness)");
  }
  const int stations = (options.points + 1) / 2;
  const int last = options.points - 1;
  for (int k = 0; k < stations; ++k) {
    const double u = Station(k, stations, options.spacing);
    const Vec up = upper.At(u * upper.Length());
    const Vec down = lower.At(u * lower.Length());
    blade->x[k] = up.x;
    blade->y[k] = up.y;
    blade->x[last - k] = down.x;
    blade->y[last - k] = down.y;
  }
  blade->x[0] = blade->y[0] = blade->x[last] = blade->y[last] = 0.0;
  blade->x[last / 2] = 1.0;
  blade->y[last / 2] = 0.0;
  blade->count = options.points;
  return Status::Ok();
}

// Names ----------------------------------------------------------------------------------

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

int Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) value = 10 * value + (c - '0');
  return value;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

Status Refuse(const std::string& name, const std::string& what) {
  return Status::Error(name + ": " + what);
}

Status OutsideRange(const std::string& name, const char* quantity, double value, double low,
                    double high, const char* unit, const char* family) {
  return Refuse(name, std::string(quantity) + " " + Number(value) + unit + " is outside " +
                          Number(low) + " to " + Number(high) + unit + " for " + family);
}

// True when both surfaces run from the leading to the trailing edge without
// turning back between the edge zones. Round edges may wrap a little ahead
// of x = 0 and behind x = 1 (the upper surface of a cambered section does
// at both edges), so the first and last tenth of the chord are exempt, as
// the blade builder exempts the nose.
bool SurfacesAdvance(const BladeProfile& blade, int stations) {
  constexpr double kEdgeZone = 0.1;
  const int last = blade.count - 1;
  auto inside = [](double x) { return x > kEdgeZone && x < 1.0 - kEdgeZone; };
  for (int k = 1; k < stations; ++k) {
    const double upperPrevious = blade.x[k - 1], upper = blade.x[k];
    const double lowerPrevious = blade.x[last - k + 1], lower = blade.x[last - k];
    if (inside(upperPrevious) && inside(upper) && upper < upperPrevious) return false;
    if (inside(lowerPrevious) && inside(lower) && lower < lowerPrevious) return false;
  }
  return true;
}

}  // namespace

const char* const kKnownProfileNames =
    "naca0012, naca4412 (NACA 4-digit: naca + camber %, its position in tenths, thickness %); "
    "naca65-010, naca65-410, naca65-(12)10 (NACA 65-series, a = 1.0 mean line: design lift "
    "coefficient in tenths, in parentheses when it has two digits, then thickness %); "
    "c4-10 (British C4 thickness %, camber angle by --camber DEG); "
    "dca-08 (double circular arc thickness %, camber angle by --camber DEG)";

Status ParseProfileName(std::string_view text, ProfileDefinition* section) {
  const std::string name = Lower(text);
  ProfileDefinition parsed;
  parsed.name = name;
  auto thicknessDigits = [&](std::string_view digits, const char* form) -> Status {
    if (digits.size() < 1 || digits.size() > 2 || !AllDigits(digits)) {
      return Refuse(name,
                    std::string("the thickness in per cent has one or two digits (") + form + ")");
    }
    parsed.thickness = Digits(digits) * kPercent;
    return Status::Ok();
  };

  std::string_view rest(name);
  auto consume = [&rest](std::string_view prefix) {
    if (rest.substr(0, prefix.size()) != prefix) return false;
    rest.remove_prefix(prefix.size());
    return true;
  };

  Status status;
  if (consume("naca65")) {
    parsed.family = ProfileFamily::kNaca65;
    constexpr const char* kForm = "naca65-010, naca65-410, naca65-(12)10";
    if (!consume("-")) {
      return Refuse(name, std::string("a NACA 65-series name reads ") + kForm);
    }
    std::string_view lift;
    if (consume("(")) {
      const size_t close = rest.find(')');
      if (close == std::string_view::npos) {
        return Refuse(name,
                      std::string("the design lift in parentheses is not closed (") + kForm + ")");
      }
      lift = rest.substr(0, close);
      rest.remove_prefix(close + 1);
    } else {
      lift = rest.substr(0, 1);
      rest.remove_prefix(std::min<size_t>(1, rest.size()));
    }
    if (lift.empty() || lift.size() > 2 || !AllDigits(lift)) {
      return Refuse(name, std::string("the design lift coefficient is given in tenths, one digit "
                                      "or two in parentheses (") +
                              kForm + ")");
    }
    parsed.designLift = Digits(lift) / 10.0;
    if (rest.size() != 2) {
      return Refuse(name, std::string("the thickness in per cent has two digits (") + kForm + ")");
    }
    status = thicknessDigits(rest, kForm);
  } else if (consume("naca")) {
    parsed.family = ProfileFamily::kNaca4Digit;
    if (rest.size() != 4 || !AllDigits(rest)) {
      return Refuse(name,
                    "a NACA 4-digit name has four digits after naca: maximum camber in per cent, "
                    "its position in tenths, thickness in per cent (naca0012, naca4412); "
                    "other NACA families provided: naca65-...");
    }
    parsed.maxCamber = (rest[0] - '0') * kPercent;
    parsed.maxCamberPosition = (rest[1] - '0') / 10.0;
    status = thicknessDigits(rest.substr(2), "naca4412");
  } else if (consume("c4-")) {
    parsed.family = ProfileFamily::kC4;
    status = thicknessDigits(rest, "c4-10");
  } else if (consume("dca-")) {
    parsed.family = ProfileFamily::kDoubleCircularArc;
    status = thicknessDigits(rest, "dca-08");
  } else {
    return Status::Error("unknown profile '" + std::string(text) +
                         "'; known profiles: " + kKnownProfileNames);
  }
  if (!status) return status;
  *section = parsed;
  return Status::Ok();
}

Status CheckProfileDefinition(const ProfileDefinition& section) {
  const std::string& name = section.name;
  const double t = section.thickness;
  auto thickness = [&](double low, double high, const char* family) -> Status {
    if (t >= low - 1e-12 && t <= high + 1e-12) return Status::Ok();
    return OutsideRange(name, "thickness", t / kPercent, low / kPercent, high / kPercent, " %",
                        family);
  };
  auto arcCamber = [&](const char* family) -> Status {
    const double camber = section.camberAngleDeg;
    if (camber >= 0.0 && camber <= kMaxArcCamberDeg) return Status::Ok();
    return OutsideRange(name, "camber angle", camber, 0.0, kMaxArcCamberDeg, " degrees", family);
  };

  switch (section.family) {
    case ProfileFamily::kNaca4Digit: {
      if (Status s = thickness(kNaca4MinThickness, kNaca4MaxThickness, "NACA 4-digit sections");
          !s) {
        return s;
      }
      if (section.maxCamber > 0.0 && section.maxCamberPosition <= 0.0) {
        return Refuse(name,
                      "a cambered NACA 4-digit section needs the position of its maximum "
                      "camber (the second digit, 1 to 9)");
      }
      if (section.maxCamber == 0.0 && section.maxCamberPosition != 0.0) {
        return Refuse(name,
                      "a camber position without camber; a symmetric NACA 4-digit section "
                      "is naca00TT");
      }
      return Status::Ok();
    }
    case ProfileFamily::kNaca65: {
      if (Status s = thickness(kNaca65MinThickness, kNaca65MaxThickness,
                               "NACA 65-series sections (the 65-010 thickness scaled)");
          !s) {
        return s;
      }
      // Written so that a value that is not a number is refused too.
      if (!(section.designLift >= 0.0 && section.designLift <= kNaca65MaxDesignLift + 1e-12)) {
        return OutsideRange(name, "design lift coefficient", section.designLift, 0.0,
                            kNaca65MaxDesignLift, "",
                            "the NACA 65-series cascade sections (NACA Report 1368)");
      }
      return Status::Ok();
    }
    case ProfileFamily::kC4: {
      if (Status s = thickness(kC4MinThickness, kC4MaxThickness, "C4 sections"); !s) return s;
      if (Status s = arcCamber("C4 sections"); !s) return s;
      if (section.camberLine == CamberLineShape::kParabolicArc &&
          !(section.arcCamberPosition >= kMinParabolicCamberPosition - 1e-12 &&
            section.arcCamberPosition <= kMaxParabolicCamberPosition + 1e-12)) {
        return OutsideRange(name, "position of maximum camber", section.arcCamberPosition,
                            kMinParabolicCamberPosition, kMaxParabolicCamberPosition,
                            " of the chord", "a parabolic-arc camber line");
      }
      return Status::Ok();
    }
    case ProfileFamily::kDoubleCircularArc: {
      if (Status s = thickness(kDcaMinThickness, kDcaMaxThickness, "DCA sections"); !s) return s;
      if (Status s = arcCamber("DCA sections"); !s) return s;
      const double largest = kMaxDcaEdgeRadiusRatio * t;
      const struct {
        const char* what;
        double value;
      } radii[] = {{"leading-edge radius", LeadingEdgeRadius(section)},
                   {"trailing-edge radius", TrailingEdgeRadius(section)}};
      for (const auto& radius : radii) {
        const double value = radius.value;
        if (!(value >= 0.0 && value <= largest + 1e-12)) {
          return Refuse(name, std::string(radius.what) + " " + Number(value) + " is outside 0 to " +
                                  Number(largest) +
                                  " (a quarter of the thickness) for this DCA section");
        }
      }
      return Status::Ok();
    }
  }
  return Refuse(name, "unknown profile family");
}

double ProfileHalfThickness(const ProfileDefinition& section, double x) {
  x = std::clamp(x, 0.0, 1.0);
  const double scale = section.thickness / kBaseThickness;
  switch (section.family) {
    case ProfileFamily::kNaca4Digit:
      return Naca4HalfThickness(section.thickness, x, section.closedTrailingEdge);
    case ProfileFamily::kNaca65:
      return scale * EvaluateThickness(Naca65Thickness(), x);
    case ProfileFamily::kC4:
      return scale * EvaluateThickness(C4Thickness(), x);
    case ProfileFamily::kDoubleCircularArc:
      break;
  }
  return 0.0;
}

CamberPoint ProfileCamberAt(const ProfileDefinition& section, double x) {
  x = std::clamp(x, 0.0, 1.0);
  switch (section.family) {
    case ProfileFamily::kNaca4Digit:
      return Naca4Camber(section.maxCamber, section.maxCamberPosition, x);
    case ProfileFamily::kNaca65:
      return UniformLoadCamber(section.designLift, x);
    case ProfileFamily::kC4:
      if (section.camberLine == CamberLineShape::kParabolicArc) {
        return ParabolicArcCamber(section.camberAngleDeg * kDegree, section.arcCamberPosition, x);
      }
      return CircularArcCamber(section.camberAngleDeg * kDegree, x);
    case ProfileFamily::kDoubleCircularArc:
      return CircularArcCamber(section.camberAngleDeg * kDegree, x);
  }
  return {};
}

Status GenerateProfile(const ProfileDefinition& section, const ProfileOptions& options,
                       BladeProfile* blade) {
  if (options.points < kMinProfilePoints || options.points > kMaxProfilePoints ||
      options.points % 2 == 0) {
    return Status::Error("--points " + std::to_string(options.points) +
                         ": the contour has 2M - 1 "
                         "points for M stations per surface, so the count is odd, " +
                         std::to_string(kMinProfilePoints) + " to " +
                         std::to_string(kMaxProfilePoints));
  }
  if (Status checked = CheckProfileDefinition(section); !checked) return checked;

  BladeProfile contour;
  int stations = (options.points + 1) / 2;
  if (section.family == ProfileFamily::kDoubleCircularArc) {
    if (Status built = BuildDcaContour(section, options, &contour); !built) return built;
  } else {
    stations = BuildCamberedContour(section, options, &contour);
  }
  for (int i = 0; i < contour.count; ++i) {
    if (!std::isfinite(contour.x[i]) || !std::isfinite(contour.y[i])) {
      return Status::Error(section.name + ": the section could not be computed");
    }
  }
  if (!SurfacesAdvance(contour, stations)) {
    return Status::Error(section.name +
                         ": a surface folds back on itself (camber too strong for "
                         "this thickness)");
  }
  *blade = contour;
  return Status::Ok();
}

void RotateAboutLeadingEdge(double staggerDeg, BladeProfile* blade) {
  if (staggerDeg == 0.0) return;
  const double c = std::cos(staggerDeg * kDegree);
  const double s = std::sin(staggerDeg * kDegree);
  for (int i = 0; i < blade->count; ++i) {
    const double x = blade->x[i];
    const double y = blade->y[i];
    blade->x[i] = x * c - y * s;
    blade->y[i] = x * s + y * c;
  }
}

std::string DescribeProfile(const ProfileDefinition& section) {
  const std::string thickness = "t/c = " + Number(section.thickness / kPercent) + " %";
  switch (section.family) {
    case ProfileFamily::kNaca4Digit:
      return "NACA 4-digit, camber " + Number(section.maxCamber / kPercent) + " % at " +
             Number(section.maxCamberPosition) + " chord, " + thickness + ", " +
             (section.closedTrailingEdge ? "closed" : "open") + " trailing edge";
    case ProfileFamily::kNaca65:
      return "NACA 65-series, a = 1.0 mean line, CL0 = " + Number(section.designLift) + ", " +
             thickness;
    case ProfileFamily::kC4:
      return "C4 on a " +
             std::string(section.camberLine == CamberLineShape::kParabolicArc
                             ? "parabolic arc (maximum camber at " +
                                   Number(section.arcCamberPosition) + " chord)"
                             : "circular arc") +
             ", camber " + Number(section.camberAngleDeg) + " degrees, " + thickness;
    case ProfileFamily::kDoubleCircularArc:
      return "double circular arc, camber " + Number(section.camberAngleDeg) + " degrees, " +
             thickness + ", edge radii " + Number(LeadingEdgeRadius(section)) + " and " +
             Number(TrailingEdgeRadius(section));
  }
  return section.name;
}

}  // namespace korvane
