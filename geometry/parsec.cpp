/*
 * Turns a list of shape parameters into the Bezier curves of a blade's thickness and camber and
 * has the blade built from them. A build maps the 1-based parameter array onto named members,
 * derives the four control polygons into the scratch curves, and only then runs BuildBlade, which
 * reads those curves. The PARSEC branch also checks or scales its parameters in between, while the
 * BP3333 branch solves a quadratic for the camber and a quartic for the thickness. Most steps
 * return zero when a division or root is undefined, and the two build functions translate that
 * into a GeometryFailure. Shape measures and display lists are taken from the same scratch, so
 * they are valid only after a successful build.
 */
#include "geometry/parsec.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// Tolerance of the root of the BP3333 thickness residual.
constexpr double kThicknessRootTolerance = 1e-10;
// A zero of the residual's derivative whose imaginary part reaches this is
// complex and not a candidate bracket end.
constexpr double kComplexRootThreshold = 1e-10;
// Marks a missing stationary point.
constexpr double kNoPoint = -1.0;
// Sampling step of the inflection-point search and its end (a hair above 1
// after accumulating the step 100 times).
constexpr double kInflectionStep = 0.01;
constexpr double kInflectionEnd = 1.01;

// Reads entries 1 to count, since the parameter array is 1-based. One NaN or infinity rejects the
// whole set before anything is copied from it.
bool AllFinite(const ShapeParameters& shape, int count) {
  for (int i = 1; i <= count; ++i) {
    if (!std::isfinite(shape[i])) return false;
  }
  return true;
}

// The member of the named parameters that a quantity of the table fills;
// nullptr for a quantity the parameterization has no member for.
double ParsecParameters::*ParsecField(ShapeName id) {
  // The switch has no default, so a compiler can warn when a new quantity is not handled here. The
  // return after it covers values outside the enumeration.
  switch (id) {
    case ShapeName::kAlphaTe: return &ParsecParameters::alphaTe;
    case ShapeName::kB0: return &ParsecParameters::b0;
    case ShapeName::kB1: return &ParsecParameters::b1;
    case ShapeName::kB2: return &ParsecParameters::b2;
    case ShapeName::kB8: return &ParsecParameters::b8;
    case ShapeName::kB15: return &ParsecParameters::b15;
    case ShapeName::kB17: return &ParsecParameters::b17;
    case ShapeName::kBetaTe: return &ParsecParameters::betaTe;
    case ShapeName::kDzte: return &ParsecParameters::dzte;
    case ShapeName::kGammaLe: return &ParsecParameters::gammaLe;
    case ShapeName::kRle: return &ParsecParameters::rle;
    case ShapeName::kXc: return &ParsecParameters::xc;
    case ShapeName::kYc: return &ParsecParameters::yc;
    case ShapeName::kXt: return &ParsecParameters::xt;
    case ShapeName::kYt: return &ParsecParameters::yt;
    case ShapeName::kZte: return &ParsecParameters::zte;
    case ShapeName::kKc:
    case ShapeName::kKt: return nullptr;
  }
  return nullptr;
}

// Works as ParsecField does, but the default covers the quantities that only the PARSEC form has,
// such as b8 or b15. The mapping loop skips a null result.
double BP3333Parameters::*Bp3333Field(ShapeName id) {
  switch (id) {
    case ShapeName::kAlphaTe: return &BP3333Parameters::alphaTe;
    case ShapeName::kBetaTe: return &BP3333Parameters::betaTe;
    case ShapeName::kDzte: return &BP3333Parameters::dzte;
    case ShapeName::kGammaLe: return &BP3333Parameters::gammaLe;
    case ShapeName::kRle: return &BP3333Parameters::rle;
    case ShapeName::kXc: return &BP3333Parameters::xc;
    case ShapeName::kYc: return &BP3333Parameters::yc;
    case ShapeName::kXt: return &BP3333Parameters::xt;
    case ShapeName::kYt: return &BP3333Parameters::yt;
    case ShapeName::kZte: return &BP3333Parameters::zte;
    case ShapeName::kKc: return &BP3333Parameters::kc;
    case ShapeName::kKt: return &BP3333Parameters::kt;
    default: return nullptr;
  }
}

// Both ends count as inside. A NaN fails both comparisons and is therefore reported as outside.
bool InUnitInterval(double v) { return v >= 0.0 && v <= 1.0; }

// Resets the curve first, so that n counts up from zero and no point of a longer earlier polygon
// survives. Afterwards n is the number of control points, not the degree.
void SetCurve(BezierCurve& curve, std::initializer_list<CurvePoint> points) {
  curve = BezierCurve{};
  for (const CurvePoint& point : points) {
    curve.x[curve.n] = point.x;
    curve.y[curve.n] = point.y;
    ++curve.n;
  }
}

// Completes the pair (b0, b1) of the second leading-edge camber control
// point, which lies on the leading-edge camber direction.
int CompleteLeadingPair(ParsecParameters& p) {
  // The point must satisfy b1 = b0 * tan(gammaLe), whichever of the two was given. With a slope of
  // 0.5, a given b1 of 0.02 yields b0 = 0.04. Both are in chord units here, so any scaling has to
  // come first.
  const double slope = std::tan(p.gammaLe);
  if (p.b1Free) {
    if (slope == 0.0) return 0;  // b0 = b1 / tan(gamma_le) is undefined
    p.b0 = p.b1 / slope;
  } else {
    p.b1 = p.b0 * slope;
  }
  return 1;
}

// Builds the blade from the control points in the scratch, writes the final
// output and leaves the shape measures and display lists.
GeometryFailure FinishBuild(const GeometryRequest& request, std::string_view prefix,
                            double kappaT, double kappaC, GeometryScratch& scratch,
                            BladeProfile& blade, GeometryResult* result, Console& console) {
  GeometryOutput output;
  output.folder = request.finalOutput;
  output.console = &console;
  output.prefix = prefix;
  // A null pointer stands for no final output. The object it otherwise points to is local, so the
  // pointer must not be kept beyond this call.
  const GeometryOutput* finalOutput = request.finalOutput != nullptr ? &output : nullptr;

  GeometryFailure failure = GeometryFailure::kNone;
  if (!BuildBlade(scratch, false, request.maxPanelLength, &blade, finalOutput, console, &failure)) {
    return failure;
  }
  // An oversized contour is emptied before returning, so that a caller who looks only at count
  // does not use it. The check precedes WriteGeometryFiles and the result, which therefore see
  // only accepted contours.
  if (blade.count > kMaxContourPoints) {
    blade.count = 0;
    return GeometryFailure::kTooManyPoints;
  }
  if (finalOutput != nullptr) WriteGeometryFiles(scratch, output, &blade, blade.count);
  // The crest curvatures come from the caller because each parameterization obtains them
  // differently. The measures are filled on success only; a failed build leaves them as they were.
  if (result != nullptr) {
    result->measures.thicknessCurvature = kappaT;
    result->measures.camberCurvature = kappaC;
    FillShapeResult(scratch, *result);
  }
  return GeometryFailure::kNone;
}

// The two branches report their reason through the result when there is one.
int Report(GeometryFailure failure, GeometryResult* result) {
  // Callers that pass no result still get the 1 or 0, but not the reason.
  if (result != nullptr) result->failure = failure;
  return failure == GeometryFailure::kNone ? 1 : 0;
}

}  // namespace

// Resets p, so members without a table entry keep their defaults. Returns 0 for a camber point
// count other than 3 or 4, or for a non-finite entry; the copied values are not range-checked
// here, which is left to PrepareParsecParameters.
bool MapParsecParameters(const ShapeParameters& shape, int leCamberPoints,
                        int freeLeadingParameter, ParsecParameters& p) {
  p = ParsecParameters{};
  p.leCamberPoints = leCamberPoints;
  p.b1Free = freeLeadingParameter != 0;
  // Must stay ahead of the table lookup, whose result is dereferenced without a null test.
  if (leCamberPoints != 3 && leCamberPoints != 4) return 0;
  const ShapeParameterization& table = *ShapeParameterizationOf(GeometryKind::kParsec, leCamberPoints);
  if (!AllFinite(shape, table.size)) return 0;
  for (const ShapeParameter& parameter : table.parameters) {
    // The quantity behind an entry can depend on freeLeadingParameter, so the member is looked up
    // from what the entry shows, not from its position.
    double ParsecParameters::*field = ParsecField(parameter.Shown(freeLeadingParameter).id);
    if (field != nullptr) p.*field = shape[parameter.index];
  }
  return 1;
}

// Has no counterpart to PrepareParsecParameters: the values go unscaled to SetBP3333Camber and
// SetBP3333Thickness, which reject what they cannot solve.
int MapBP3333Parameters(const ShapeParameters& shape, BP3333Parameters& p) {
  p = BP3333Parameters{};
  const ShapeParameterization& table = Bp3333Parameterization();
  if (!AllFinite(shape, table.size)) return 0;
  for (const ShapeParameter& parameter : table.parameters) {
    double BP3333Parameters::*field = Bp3333Field(parameter.quantity.id);
    if (field != nullptr) p.*field = shape[parameter.index];
  }
  return 1;
}

// Changes p in place, so it must run once per mapping: a second scaling would multiply the
// fractions again. With scale set, b8, b15, b17 and the leading camber values are fractions of
// their allowed spans; otherwise they are chord units and are tested as given. Passing 4 camber
// points also completes the pair b0, b1.
bool PrepareParsecParameters(bool scale, ParsecParameters& p, GeometryFailure* failure) {
  GeometryFailure ignored = GeometryFailure::kNone;
  GeometryFailure& reason = failure != nullptr ? *failure : ignored;
  // Preset so that each early return below reports a failed check unless it sets a more specific
  // reason; success has to clear it.
  reason = GeometryFailure::kParameterChecks;
  const bool fourPoints = p.leCamberPoints == 4;
  // Upper limit of b8: the second thickness control point must stay below
  // the height that the leading-edge radius allows.
  const double b8LimitSquared = 2.0 * p.rle * p.xt / 3.0;

  if (scale) {
    if (!(p.b8 >= 0.0 && p.b8 < 1.0)) {
      reason = GeometryFailure::kB8OutOfRange;
      return 0;
    }
    // The leading-edge radius divides the control-point offset e_t, and the
    // limit of b8 is a square root: both must be defined.
    if (!(p.rle > 0.0) || b8LimitSquared < 0.0) return 0;
    // Maps the fraction onto the stretch from the crest to the trailing edge, which keeps the
    // control point behind the crest. With xc = 0.4 a given 0.5 becomes 0.7; b15 is treated the
    // same way from xt.
    p.b17 = p.xc + (1.0 - p.xc) * p.b17;
    p.b15 = p.xt + (1.0 - p.xt) * p.b15;
    // The offset e_t = 1.5 * b8^2 / rle reaches xt exactly at this limit, so a fraction f gives
    // e_t = f^2 * xt. For rle = 0.02 and xt = 0.3, a fraction of 0.5 gives b8 = 0.0316 and e_t =
    // 0.075, a quarter of xt.
    p.b8 = p.b8 * std::sqrt(b8LimitSquared);
    if (fourPoints) {
      p.b2 = p.b2 * p.xc;
      if (p.b1Free) {
        p.b1 = p.b1 * p.yc;
      } else {
        p.b0 = p.b0 * p.xc;
      }
      if (!CompleteLeadingPair(p)) return 0;
    }
    reason = GeometryFailure::kNone;
    return 1;
  }

  // Without scaling every entry must lie in [0, 1] as given; b8 is checked
  // with its own conditions below.
  for (double v : {p.alphaTe, p.b15, p.b17, p.betaTe, p.dzte, p.gammaLe, p.rle, p.xc, p.xt,
                   p.yc, p.yt, p.zte}) {
    if (!InUnitInterval(v)) return 0;
  }
  if (fourPoints && !(InUnitInterval(p.b1Free ? p.b1 : p.b0) && InUnitInterval(p.b2))) return 0;
  // Strict, because the last inner control points must lie behind the crests. Written as
  // negations, the tests also turn away NaN.
  if (!(p.xc < p.b17) || !(p.xt < p.b15)) return 0;
  // With rle and xt in [0, 1] the limit is real; b8 >= 0 below it also
  // makes rle > 0, so e_t is defined.
  if (!InUnitInterval(p.b8) || !(p.b8 < p.yt) || !(p.b8 < std::sqrt(b8LimitSquared))) {
    reason = GeometryFailure::kB8OutOfRange;
    return 0;
  }
  if (fourPoints && !CompleteLeadingPair(p)) return 0;
  reason = GeometryFailure::kNone;
  return 1;
}

// Expects parameters that went through PrepareParsecParameters. Curves are written as they are
// derived, so after a return of 0 they may be partly replaced, while kappaT and kappaC are set
// only on success.
bool SetParsecControlPoints(const ParsecParameters& p, BladeCurves& curves, double& kappaT,
                           double& kappaC) {
  if (p.rle == 0.0) return 0;
  // Chosen so that the cubic's radius of curvature at the nose, 1.5 * b8^2 / e_t, equals rle.
  const double et = 1.5 * p.b8 * p.b8 / p.rle;
  // These two stations and the height (b8 + yt) / 2 make the first and second parameter
  // derivatives of the leading cubic and the trailing quartic agree at the crest. For xt = 0.3 and
  // e_t = 0.1, x1t = 0.45 and x2t = 0.65. Changing one of them alone breaks the smooth joint.
  const double x1t = (7.0 * p.xt - 3.0 * et) / 4.0;
  const double x2t = (4.0 * x1t - 2.0 * et - p.xt) / 2.0;
  SetCurve(curves.thicknessLe(), {{0.0, 0.0}, {0.0, p.b8}, {et, p.yt}, {p.xt, p.yt}});
  // The fourth point lies on the line through the trailing edge end at angle betaTe, which fixes
  // the closing slope of the thickness there.
  SetCurve(curves.thicknessTe(), {{p.xt, p.yt},
                                  {x1t, p.yt},
                                  {x2t, (p.b8 + p.yt) / 2.0},
                                  {p.b15, p.dzte + (1.0 - p.b15) * std::tan(p.betaTe)},
                                  {1.0, p.dzte}});

  double x1c = 0.0;
  double x2c = 0.0;
  double y2c = 0.0;
  if (p.leCamberPoints == 4) {
    SetCurve(curves.camberLe(), {{0.0, 0.0}, {p.b0, p.b1}, {p.b2, p.yc}, {p.xc, p.yc}});
    // Same matching of derivatives as for the thickness, with b0 in the place of the zero abscissa
    // of the second point.
    x1c = (7.0 * p.xc - 3.0 * p.b2) / 4.0;
    x2c = (p.b0 - 2.0 * p.b2 + 4.0 * x1c - p.xc) / 2.0;
    y2c = (p.yc + p.b1) / 2.0;
  } else if (p.leCamberPoints == 3) {
    const double slope = std::tan(p.gammaLe);
    if (slope == 0.0) return 0;  // e_c = yc / tan(gamma_le) is undefined
    const double ec = p.yc / slope;
    SetCurve(curves.camberLe(), {{0.0, 0.0}, {ec, p.yc}, {p.xc, p.yc}});
    // The leading camber is a quadratic here, so the factors differ: its derivatives 2 * (xc - ec)
    // and 2 * (xc - 2 * ec) are set equal to those of the trailing quartic. The height 5/6 * yc
    // follows from the same condition on the second derivative of y.
    x1c = (3.0 * p.xc - ec) / 2.0;
    x2c = (12.0 * x1c - 2.0 * ec - 5.0 * p.xc) / 6.0;
    y2c = 5.0 * p.yc / 6.0;
  } else {
    return 0;
  }
  SetCurve(curves.camberTe(), {{p.xc, p.yc},
                               {x1c, p.yc},
                               {x2c, y2c},
                               {p.b17, p.zte + (1.0 - p.b17) * std::tan(p.alphaTe)},
                               {1.0, p.zte}});

  // Curvature at the crests, from the control polygon next to the crest; a
  // control point on top of the crest leaves it undefined.
  const double thicknessOffset = p.xt - et;
  const double camberOffset = x1c - p.xc;
  if (thicknessOffset == 0.0 || camberOffset == 0.0) return 0;
  // The thickness factor is that of the leading cubic, the camber factor that of the trailing
  // quartic; the joints are matched, so either side would do. With b8 = 0.03, yt = 0.06 and an
  // offset of 0.2, kappaT = -0.5.
  kappaT = (2.0 / 3.0) * (p.b8 - p.yt) / (thicknessOffset * thicknessOffset);
  kappaC = 0.75 * (y2c - p.yc) / (camberOffset * camberOffset);
  return 1;
}

// Finds the height bc shared by the two inner control points next to the edges. It is fixed by
// requiring those points to lie four crest offsets dc apart, which makes the second derivatives of
// the two cubics agree at the crest. Squaring that condition gives a quadratic in bc.
int SetBP3333Camber(const BP3333Parameters& p, BladeCurves& curves) {
  const double tanGamma = std::tan(p.gammaLe);
  const double tanAlpha = std::tan(p.alphaTe);
  if (tanGamma == 0.0 || tanAlpha == 0.0) return 0;
  // At height bc the two points are lead - a * bc apart: each moves along its edge tangent as bc
  // grows. The first term of a belongs to the leading edge, the second to the trailing edge.
  const double a = 1.0 / tanGamma + 1.0 / tanAlpha;
  const double d = 3.0 * p.kc * a * a;
  if (d == 0.0) return 0;  // kc = 0: the quadratic degenerates
  const double lead = p.zte / tanAlpha + 1.0;
  const double b = lead * 3.0 * p.kc * a + 16.0;
  const double h = (lead - p.yc * a) * 6.0 * p.kc * a + 16.0;
  if (h < 0.0) return 0;

  const double root = std::sqrt(h);
  // With both tangents 1, zte = 0, yc = 0.1 and kc = -1: a = 2, d = -12, b = 10 and h = 6.4. Then
  // r1 is negative and r2 is about 0.0099, which gives dc = 0.245 and a span of 0.980, four times
  // dc.
  const double r1 = (b + 4.0 * root) / d;
  const double r2 = (b - 4.0 * root) / d;
  // Strict bounds keep bc off the chord line and below the crest, so the crest offset dc cannot
  // become zero.
  const bool ok1 = r1 > 0.0 && r1 < p.yc;
  const bool ok2 = r2 > 0.0 && r2 < p.yc;
  double bc = 0.0;
  if (ok1 && ok2) {
    // When both roots qualify, the higher control points are taken.
    bc = r1 > r2 ? r1 : r2;
  } else if (ok1) {
    bc = r1;
  } else if (ok2) {
    bc = r2;
  } else {
    return 0;
  }

  // Crest offset from the crest curvature; real only for kc < 0, since bc
  // lies below yc.
  const double offsetSquared = 2.0 * (bc - p.yc) / (3.0 * p.kc);
  if (offsetSquared < 0.0) return 0;
  const double dc = std::sqrt(offsetSquared);
  // The second point sits on the leading-edge tangent, and the third is dc ahead of the crest; the
  // trailing curve mirrors that offset, so both sides have curvature kc at the joint.
  SetCurve(curves.camberLe(), {{0.0, 0.0}, {bc / tanGamma, bc}, {p.xc - dc, p.yc}, {p.xc, p.yc}});
  SetCurve(curves.camberTe(),
           {{p.xc, p.yc}, {p.xc + dc, p.yc}, {1.0 + (p.zte - bc) / tanAlpha, bc}, {1.0, p.zte}});
  return 1;
}

// Expanded form of 3 * b(x)^2 - 2 * rle * x with b(x) = yt + 1.5 * kt * (xt - x)^2. At a zero, a
// control point at x with height b(x) gives the nose radius rle. For yt = 0.06, kt = -1, xt = 0.3,
// rle = 0.01 and x = 0.1, b is 0 and the residual is -0.002.
double BP3333ThicknessResidual(const BP3333Parameters& p, double x) {
  const double yt = p.yt;
  const double kt = p.kt;
  const double xt = p.xt;
  const double kt2 = kt * kt;
  return 3.0 * yt * yt + 9.0 * yt * kt * xt * xt + 6.75 * kt2 * xt * xt * xt * xt +
         x * (-2.0 * p.rle - 18.0 * yt * kt * xt - 27.0 * kt2 * xt * xt * xt) +
         x * x * (9.0 * yt * kt + 40.5 * kt2 * xt * xt) - 27.0 * kt2 * xt * x * x * x +
         6.75 * kt2 * x * x * x * x;
}

// Solves for the zeros of the residual's derivative by Cardano's formula. In terms of the distance
// from xt the derivative is a cubic without a square term, which is why xt is added back to each
// candidate. Returns 0 when kt or w is zero, as both are divisors.
int StationaryPoints(double rle, double yt, double kt, double xt, std::array<double, 3>& points) {
  using Complex = std::complex<double>;
  points = {kNoPoint, kNoPoint, kNoPoint};
  if (kt == 0.0) return 0;
  // Complex arithmetic is needed because the radicand is negative in the case of three real zeros,
  // for example with yt = 0.06, kt = -1 and rle = 0.01.
  const Complex root = std::sqrt(Complex(8.0 * yt * yt * yt * kt + rle * rle, 0.0));
  const Complex w = std::pow(kt * (root + rle), 1.0 / 3.0);
  if (w == Complex(0.0, 0.0)) return 0;
  const Complex u = w / (3.0 * kt);
  const Complex v = Complex(-2.0 * yt / 3.0, 0.0) / w;
  const Complex sum = u + v;
  const Complex rotation = Complex(0.0, std::sqrt(3.0) / 2.0) * (u - v);
  const Complex candidates[3] = {sum + xt, -sum / 2.0 + xt + rotation, -sum / 2.0 + xt - rotation};
  for (int i = 0; i < 3; ++i) {
    points[i] = candidates[i].imag() >= kComplexRootThreshold ? kNoPoint : candidates[i].real();
  }
  auto order = [&points](int i, int j) {
    if (points[i] > points[j]) std::swap(points[i], points[j]);
  };
  // The order of the three exchanges matters: the first two bring the smallest value to the front,
  // the last sorts the rest. The set 0.4, -1, 0.2 becomes -1, 0.2, 0.4, so missing points come
  // first.
  order(0, 1);
  order(0, 2);
  order(1, 2);
  return 1;
}

// Looks for the abscissa x2 of the third control point as a root of the residual between s and the
// crest. Returns 0 when no bracket or root is found; the curves are written only after all checks
// have passed.
int SetBP3333Thickness(const BP3333Parameters& p, BladeCurves& curves, Console& console) {
  if (p.kt == 0.0) return 0;
  // Lower bracket: where the crest parabola yt + 1.5 kt (xt - x)^2 is zero.
  const double spreadSquared = -(2.0 / 3.0) * p.yt / p.kt;
  // Negative when yt and kt have the same sign: the crest parabola then never reaches zero.
  if (spreadSquared < 0.0) return 0;
  double s = p.xt - std::sqrt(spreadSquared);
  // Keeps the bracket on the chord. It also keeps the marker -1 of a missing stationary point from
  // passing the test c > s below.
  if (s < 0.0) s = 0.0;
  double h = p.xt;

  auto residual = [&p](double x) { return BP3333ThicknessResidual(p, x); };
  const double fs = residual(s);
  // Equal signs at both ends do not rule out roots, as the residual may turn in between. With yt =
  // 0.06, kt = -1, xt = 0.3 and rle = 0.01 the ends give -0.002 and 0.0048, so the crest itself
  // serves as the upper end.
  if (fs * residual(h) > 0.0) {
    std::array<double, 3> candidates{};
    if (!StationaryPoints(p.rle, p.yt, p.kt, p.xt, candidates)) return 0;
    for (double c : candidates) {
      // Candidates come in ascending order, so the one chosen is the qualifying turning point
      // nearest to s.
      if (c > s && c < p.xt && fs * residual(c) < 0.0) {
        h = c;
        break;
      }
    }
    if (fs * residual(h) > 0.0) return 0;
  }

  // -1 means that no root was found; such a thickness curve would start by
  // running backwards and is rejected here at once.
  const double x2 = LinInterp(s, h, kThicknessRootTolerance, residual, console);
  if (x2 == -1.0) return 0;
  // The crest parabola at x2. This height gives the leading cubic the curvature kt at the crest,
  // and the residual being zero there gives it the nose radius rle.
  const double bt = p.yt + 1.5 * p.kt * (p.xt - x2) * (p.xt - x2);
  const double tanBeta = std::tan(p.betaTe);
  if (tanBeta == 0.0) return 0;
  SetCurve(curves.thicknessLe(), {{0.0, 0.0}, {0.0, bt}, {x2, p.yt}, {p.xt, p.yt}});
  // The second point mirrors x2 about the crest, so the trailing curve has the same tangent and
  // curvature kt at the joint. The third lies on the trailing-edge tangent at height bt.
  SetCurve(curves.thicknessTe(), {{p.xt, p.yt},
                                  {2.0 * p.xt - x2, p.yt},
                                  {1.0 + (p.dzte - bt) / tanBeta, bt},
                                  {1.0, p.dzte}});
  return 1;
}

// Detects inflections as sign changes of x'y'' - y'x'', the numerator of the curvature, between
// neighbouring samples. The reported value is the abscissa midway between the two samples, not the
// curve parameter. Unused entries stay 0, and the search stops once kMaxInflectionPoints are
// found.
int FindInflectionPoints(const BezierCurve& curve, const CoefficientTable& table,
                         BasisScratch& scratch, std::array<double, kMaxInflectionPoints>& x) {
  x.fill(0.0);
  int count = 0;
  const SampledBasis* sampled = StandardSampledBasis(curve.n, table);
  // Without a sampled basis for this number of points, each sample is evaluated on its own.
  if (sampled == nullptr) {
    CurveDerivatives d = EvaluateWithDerivatives(curve, table, 0.0, true, scratch);
    double previousSign = d.dx * d.d2y - d.dy * d.d2x;
    double previousX = d.x;
    for (double t = kInflectionStep; t < kInflectionEnd && count < kMaxInflectionPoints;
         t += kInflectionStep) {
      d = EvaluateWithDerivatives(curve, table, t, true, scratch);
      const double sign = d.dx * d.d2y - d.dy * d.d2x;
      if (sign * previousSign < 0.0) x[count++] = 0.5 * (d.x + previousX);
      previousSign = sign;
      previousX = d.x;
    }
    return count;
  }
  // The same samples from the sampled basis: t_0 = 0, then t_1 .. t_100 a
  // block at a time.
  CurveSamples samples;
  // Only entry 0 of this block is used, as the starting value; the loop evaluates again from
  // sample 1.
  EvaluateSampled(curve, *sampled, 0, true, samples);
  double previousSign = samples.dx[0] * samples.d2y[0] - samples.dy[0] * samples.d2x[0];
  double previousX = samples.x[0];
  for (int first = 1; first < kSamplingPoints && count < kMaxInflectionPoints;
       first += kSampleBlock) {
    EvaluateSampled(curve, *sampled, first, true, samples);
    // The last block can be shorter; entries beyond the remaining samples must not be read.
    const int block = std::min(kSampleBlock, kSamplingPoints - first);
    for (int j = 0; j < block && count < kMaxInflectionPoints; ++j) {
      const double sign = samples.dx[j] * samples.d2y[j] - samples.dy[j] * samples.d2x[j];
      if (sign * previousSign < 0.0) x[count++] = 0.5 * (samples.x[j] + previousX);
      // Carried across block boundaries, so a change between the last sample of one block and the
      // first of the next is still found.
      previousSign = sign;
      previousX = samples.x[j];
    }
  }
  return count;
}

// Reads the curves and stations that the build left in the scratch, so it must run before the
// scratch is used for another blade. Inflections are sought on the trailing curves only.
void FillShapeResult(GeometryScratch& scratch, GeometryResult& result) {
  const BladeCurves& curves = scratch.curves;
  result.measures.camberInflections =
      FindInflectionPoints(curves.camberTe(), curves.TableOf(kCamberTe), scratch.basis,
                           result.measures.camberInflectionX);
  result.measures.thicknessInflections =
      FindInflectionPoints(curves.thicknessTe(), curves.TableOf(kThicknessTe), scratch.basis,
                           result.measures.thicknessInflectionX);

  const ThicknessStations& thickness = scratch.thickness;
  int k = 0;
  for (int i = 0; i < thickness.leCount; ++i) {
    // Raised before storing: the display lists are 1-based with entry 0 unused, and k ends as the
    // count. The leading stations come first, then the trailing ones.
    ++k;
    result.thicknessX[k] = thickness.le[i].x;
    result.thicknessY[k] = thickness.le[i].y;
  }
  for (int i = 0; i < thickness.teCount; ++i) {
    ++k;
    result.thicknessX[k] = thickness.te[i].x;
    result.thicknessY[k] = thickness.te[i].y;
  }
  result.thicknessCount = k;

  const CamberStations& camber = scratch.camber;
  k = 0;
  for (int i = 0; i < camber.leCount; ++i) {
    ++k;
    result.camberX[k] = camber.le[i].x;
    result.camberY[k] = camber.le[i].y;
  }
  for (int i = 0; i < camber.teCount; ++i) {
    ++k;
    result.camberX[k] = camber.te[i].x;
    result.camberY[k] = camber.te[i].y;
  }
  result.camberCount = k;
}

// The count is cleared first, so a rejection of the parameters leaves an empty blade. Each step
// depends on the one before: scaling needs the mapped members, and the control points need the
// completed b0, b1 pair.
bool BuildParsecGeometry(const GeometryRequest& request, GeometryScratch& scratch,
                        BladeProfile& blade, GeometryResult* result, Console& console) {
  blade.count = 0;
  ParsecParameters p;
  if (!MapParsecParameters(request.shape, request.leCamberPoints, request.freeLeadingParameter,
                           p)) {
    return Report(GeometryFailure::kParameterChecks, result);
  }
  GeometryFailure failure = GeometryFailure::kNone;
  if (!PrepareParsecParameters(request.scaleFlag != 0, p, &failure)) return Report(failure, result);
  double kappaT = 0.0;
  double kappaC = 0.0;
  if (!SetParsecControlPoints(p, scratch.curves, kappaT, kappaC)) {
    return Report(GeometryFailure::kParameterChecks, result);
  }
  const std::string_view prefix = p.leCamberPoints == 3 ? kParsec3FilePrefix : kParsec4FilePrefix;
  return Report(FinishBuild(request, prefix, kappaT, kappaC, scratch, blade, result, console),
                result);
}

// Follows the PARSEC path without a preparing step. A shape whose equations have no usable root is
// reported as kNoControlPoints, apart from kParameterChecks for non-finite input.
int BuildBP3333Geometry(const GeometryRequest& request, GeometryScratch& scratch,
                        BladeProfile& blade, GeometryResult* result, Console& console) {
  blade.count = 0;
  BP3333Parameters p;
  if (!MapBP3333Parameters(request.shape, p)) {
    return Report(GeometryFailure::kParameterChecks, result);
  }
  // The thickness is not attempted when the camber fails; the two solutions share no intermediate
  // values.
  if (!SetBP3333Camber(p, scratch.curves) || !SetBP3333Thickness(p, scratch.curves, console)) {
    return Report(GeometryFailure::kNoControlPoints, result);
  }
  // The control polygons next to the crests realise the requested crest
  // curvatures exactly, so kc and kt are the curvatures of the curves.
  return Report(FinishBuild(request, kBP3333FilePrefix, p.kt, p.kc, scratch, blade, result, console),
                result);
}

}  // namespace korvane
