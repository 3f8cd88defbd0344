#include "geometry/blade.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/case_files.h"

namespace korvane {
namespace {

// Length of the first panel off the leading edge (fraction of the chord).
constexpr double kFirstPanelLength = 0.001;
// A station is accepted within this fraction of its panel length.
constexpr double kStationTolerance = 0.1;
constexpr int kStationMaxSteps = 150;
// A trailing-edge station thinner than this is replaced by the trailing edge.
constexpr double kMinStationHalfThickness = 0.001;
// Upper-surface points this close to the leading edge may move backwards:
// the upper surface wraps around the nose.
constexpr double kNoseRegion = 0.1;
// The maximum-camber and maximum-thickness points keep their neighbours at
// least this far away (fraction of the chord).
constexpr double kMinCrestGap = 0.05;

// Distance rule of the thickness stations: f(t) = 0 where the curve point
// at t lies one panel length from the previous station.
class StationRule {
 public:
  StationRule(const BezierCurve& curve, const CoefficientTable& table, BasisScratch& scratch,
              ThicknessPoint previous, double maxPanelLength)
      : curve_(curve), table_(table), scratch_(scratch), previous_(previous) {
    const double twice = 2.0 * previous.y;
    panel_ = twice < maxPanelLength ? twice : maxPanelLength;
  }

  double operator()(double t) {
    last_ = Evaluate(curve_, table_, t, scratch_);
    if (previous_.x == 0.0) {
      return std::sqrt(last_.x * last_.x + last_.y * last_.y) / kFirstPanelLength - 1.0;
    }
    const double dx = last_.x - previous_.x;
    const double dy = last_.y - previous_.y;
    return std::sqrt(dx * dx + dy * dy) / panel_ - 1.0;
  }

  // The point evaluated last: the candidate station.
  ThicknessPoint Candidate() const { return {last_.x, last_.y}; }

 private:
  const BezierCurve& curve_;
  const CoefficientTable& table_;
  BasisScratch& scratch_;
  ThicknessPoint previous_;
  double panel_ = 0.0;
  CurvePoint last_;
};

// Regula falsi for the next station over [a, b]; -1 when the end of the
// part is nearer than the panel allows or the search does not settle.
double SolveStation(double a, double b, StationRule& f) {
  double fa = f(a);
  if (std::fabs(fa) < kStationTolerance) return a;
  double fb = f(b);
  if (std::fabs(fb) < kStationTolerance) return b;
  if (fb < 0.0) return -1.0;
  for (int step = 0; step < kStationMaxSteps; ++step) {
    const double r = b - (b - a) * fb / (fb - fa);
    const double fr = f(r);
    if (fr * fa < 0.0) {
      b = r;
      fb = fr;
    } else {
      a = r;
      fa = fr;
    }
    if (std::fabs(fr) <= kStationTolerance) return r;
  }
  return -1.0;
}

// Stations of the thickness leading-edge part. 0 when it needs too many.
int SampleLeadingEdge(GeometryScratch& s, double maxPanelLength) {
  const BezierCurve& curve = s.curves.thicknessLe();
  const CoefficientTable& table = s.curves.TableOf(kThicknessLe);
  ThicknessStations& st = s.thickness;
  st.le[0] = {curve.x[0], curve.y[0]};
  st.leCount = 1;
  double t = 0.0;
  for (;;) {
    StationRule rule(curve, table, s.basis, st.le[st.leCount - 1], maxPanelLength);
    const double r = SolveStation(t, 1.0, rule);
    if (r == -1.0) return 1;
    if (st.leCount >= kMaxStations) return 0;
    st.le[st.leCount++] = rule.Candidate();
    t = r;
  }
}

// Stations of the thickness trailing-edge part, the first measured from the
// last leading-edge station. Fails when it needs too many or has no first one.
GeometryFailure SampleTrailingEdge(GeometryScratch& s, double maxPanelLength) {
  const BezierCurve& curve = s.curves.thicknessTe();
  const CoefficientTable& table = s.curves.TableOf(kThicknessTe);
  ThicknessStations& st = s.thickness;
  st.teCount = 0;
  StationRule first(curve, table, s.basis, st.le[st.leCount - 1], maxPanelLength);
  double t = SolveStation(0.0, 1.0, first);
  if (t == -1.0) return GeometryFailure::kNoTrailingEdgeStation;
  st.te[0] = first.Candidate();
  st.teCount = 1;
  const ThicknessPoint trailingEdge{curve.x[curve.n - 1], curve.y[curve.n - 1]};
  for (;;) {
    StationRule rule(curve, table, s.basis, st.te[st.teCount - 1], maxPanelLength);
    const double r = SolveStation(t, 1.0, rule);
    if (st.teCount >= kMaxStations) return GeometryFailure::kTooManyPoints;
    const ThicknessPoint candidate = rule.Candidate();
    if (r == -1.0 || candidate.y < kMinStationHalfThickness) {
      st.te[st.teCount++] = trailingEdge;
      return GeometryFailure::kNone;
    }
    st.te[st.teCount++] = candidate;
    if (r == 1.0) return GeometryFailure::kNone;
    t = r;
  }
}

const ThicknessPoint& ThicknessStationAt(const ThicknessStations& st, int k) {
  return k < st.leCount ? st.le[k] : st.te[k - st.leCount];
}

const CamberStation& CamberStationAt(const CamberStations& cs, int k) {
  return k < cs.leCount ? cs.le[k] : cs.te[k - cs.leCount];
}

// One camber station per thickness station. Fails when a station has no
// camber parameter or a camber part would need more stations than it holds.
GeometryFailure FindCamberStations(GeometryScratch& s, Console& console) {
  const BladeCurves& curves = s.curves;
  const BezierCurve& le = curves.camberLe();
  const BezierCurve& te = curves.camberTe();
  const CoefficientTable& leTable = curves.TableOf(kCamberLe);
  const CoefficientTable& teTable = curves.TableOf(kCamberTe);
  const double maxCamberX = le.x[le.n - 1];
  CamberStations& cs = s.camber;
  cs.leCount = 0;
  cs.teCount = 0;
  const int total = s.thickness.Total();
  bool onTrailingPart = false;
  double previousT = 0.0;
  for (int k = 0; k < total; ++k) {
    const double X = ThicknessStationAt(s.thickness, k).x;
    double t;
    if (k == total - 1) {
      onTrailingPart = true;
      t = 1.0;
    } else if (k == 0) {
      t = 0.0;
    } else {
      if (!onTrailingPart && X >= maxCamberX) {
        onTrailingPart = true;
        previousT = 0.0;
      }
      t = onTrailingPart ? CamberParameterAt(X, previousT, te, teTable, s.basis, console)
                         : CamberParameterAt(X, previousT, le, leTable, s.basis, console);
      if (t == -1.0) return GeometryFailure::kNoCamberParameter;
    }
    const BezierCurve& curve = onTrailingPart ? te : le;
    const CoefficientTable& table = onTrailingPart ? teTable : leTable;
    int& count = onTrailingPart ? cs.teCount : cs.leCount;
    // A camber part with more than 200 stations means more than 200
    // stations in all, which the contour limit rejects anyway.
    if (count >= kMaxStations) return GeometryFailure::kTooManyPoints;
    const CurveDerivatives d = EvaluateWithDerivatives(curve, table, t, false, s.basis);
    (onTrailingPart ? cs.te : cs.le)[count++] = {t, d.x, d.y, d.dx, d.dy};
    previousT = t;
  }
  return GeometryFailure::kNone;
}

int OrderIsKept(const GeometryScratch& s) {
  const int total = s.thickness.Total();
  for (int k = 1; k < total; ++k) {
    if (!(ThicknessStationAt(s.thickness, k).x >= ThicknessStationAt(s.thickness, k - 1).x)) return 0;
    if (!(CamberStationAt(s.camber, k).x >= CamberStationAt(s.camber, k - 1).x)) return 0;
  }
  return 1;
}

// Lays the half-thickness off both sides of the camber line: P_k above,
// P_(N-k) below; at the trailing edge the lower value stands.
void LayOffSurfaces(const GeometryScratch& s, int last, BladeProfile& blade) {
  const int total = s.thickness.Total();
  for (int k = 0; k < total; ++k) {
    const ThicknessPoint& th = ThicknessStationAt(s.thickness, k);
    const CamberStation& c = CamberStationAt(s.camber, k);
    const double d = std::sqrt(c.dx * c.dx + c.dy * c.dy);
    const double nx = -c.dy / d;
    const double ny = c.dx / d;
    blade.x[k] = c.x + th.y * nx;
    blade.y[k] = c.y + th.y * ny;
    blade.x[last - k] = c.x - th.y * nx;
    blade.y[last - k] = c.y - th.y * ny;
  }
}

// One output file of the case, the design's prefix followed by the suffix,
// put in place complete by Finish(); "\nError opening %s" when it cannot be
// created, "\nError writing %s" when it cannot be completed.
CaseFileWriter OpenOutputFile(const GeometryOutput& output, const char* suffix) {
  return CaseFileWriter(*output.folder, std::string(output.prefix) + suffix, output.console);
}

// Control points of the leading-edge part, then of the trailing-edge part.
// Count printed by the control-point log lines.
constexpr int kLoggedControlPoints = 8;

void WriteControlPoints(const GeometryOutput& output, const char* suffix, const BezierCurve& le,
                        const BezierCurve& te, const char* message) {
  CaseFileWriter out = OpenOutputFile(output, suffix);
  std::FILE* file = out.get();
  if (file == nullptr) return;
  for (int i = 0; i < le.n; ++i) std::fprintf(file, "%10.6g %10.6g\n", le.x[i], le.y[i]);
  for (int i = 0; i < te.n; ++i) std::fprintf(file, "%10.6g %10.6g\n", te.x[i], te.y[i]);
  out.Finish();
  // The log line is the long-standing one of the Bezier layout: it always
  // names eight points and the historical file name, whatever was written.
  if (output.console != nullptr) output.console->Print(message, kLoggedControlPoints);
}

void WriteControlTable(const GeometryOutput& output, const BladeCurves& curves) {
  CaseFileWriter out = OpenOutputFile(output, "CTRL.prn");
  std::FILE* file = out.get();
  if (file == nullptr) return;
  const BezierCurve& tle = curves.thicknessLe();
  const BezierCurve& tte = curves.thicknessTe();
  const BezierCurve& cle = curves.camberLe();
  const BezierCurve& cte = curves.camberTe();
  for (int i = 0; i < tle.n; ++i) {
    std::fprintf(file, "%8.6f %8.6f ", tle.x[i], tle.y[i]);
    if (i < cle.n) std::fprintf(file, "%8.6f %8.6f", cle.x[i], cle.y[i]);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "\n");
  for (int i = 0; i < tte.n; ++i) {
    if (i < cte.n) {
      std::fprintf(file, "%8.6f %8.6f %8.6f %8.6f\n", tte.x[i], tte.y[i], cte.x[i], cte.y[i]);
    } else {
      std::fprintf(file, "%8.6f %8.6f\n", tte.x[i], tte.y[i]);
    }
  }
  out.Finish();
}

void WriteCamberCurve(const GeometryOutput& output, const CamberStations& cs) {
  CaseFileWriter out = OpenOutputFile(output, "camb.prn");
  std::FILE* file = out.get();
  if (file == nullptr) return;
  for (int k = 0; k < cs.leCount; ++k) std::fprintf(file, "%10.6g %10.6g\n", cs.le[k].x, cs.le[k].y);
  for (int k = 0; k < cs.teCount; ++k) std::fprintf(file, "%10.6g %10.6g\n", cs.te[k].x, cs.te[k].y);
  out.Finish();
}

void WriteThicknessCurve(const GeometryOutput& output, const ThicknessStations& st) {
  CaseFileWriter out = OpenOutputFile(output, "thic.prn");
  std::FILE* file = out.get();
  if (file == nullptr) return;
  for (int k = 0; k < st.leCount; ++k) std::fprintf(file, "%10.6g %10.6g\n", st.le[k].x, st.le[k].y);
  for (int k = 0; k < st.teCount; ++k) std::fprintf(file, "%10.6g %10.6g\n", st.te[k].x, st.te[k].y);
  out.Finish();
}

void WriteBladeData(const GeometryOutput& output, const BladeProfile& blade, int points) {
  CaseFileWriter out = OpenOutputFile(output, "data.prn");
  std::FILE* file = out.get();
  if (file == nullptr) return;
  for (int k = 0; k < points; ++k) std::fprintf(file, "%10.6g %10.6g\n", blade.x[k], blade.y[k]);
  out.Finish();
}

}  // namespace

bool SurfacesAreFunctions(const BladeProfile& blade, int stations) {
  const int last = 2 * stations - 2;
  if (stations < 1 || last > kMaxContourPoints) return 0;
  for (int k = 0; k <= last; ++k) {
    if (!std::isfinite(blade.x[k]) || !std::isfinite(blade.y[k])) return 0;
  }
  for (int k = 1; k <= stations - 2; ++k) {
    if (blade.x[k] > kNoseRegion && blade.x[k] < blade.x[k - 1]) return 0;
  }
  for (int k = stations; k <= last - 1; ++k) {
    if (!(blade.x[k + 1] <= blade.x[k])) return 0;
  }
  return 1;
}

void WriteGeometryFiles(const GeometryScratch& scratch, const GeometryOutput& output,
                        const BladeProfile* blade, int bladePoints) {
  if (output.folder == nullptr) return;
  const BladeCurves& curves = scratch.curves;
  WriteControlPoints(output, "cctl.prn", curves.camberLe(), curves.camberTe(),
                     "\n%d camber control points in file 'CambCtrl.prn'");
  WriteControlPoints(output, "tctl.prn", curves.thicknessLe(), curves.thicknessTe(),
                     "\n%d thickness control points in file 'ThicCtrl.prn'");
  WriteControlTable(output, curves);
  WriteCamberCurve(output, scratch.camber);
  WriteThicknessCurve(output, scratch.thickness);
  if (blade != nullptr) {
    if (bladePoints > kMaxContourPoints + 1) bladePoints = kMaxContourPoints + 1;
    WriteBladeData(output, *blade, bladePoints);
  }
}

namespace {

GeometryFailure AssembleBlade(GeometryScratch& scratch, bool bezierKind, double maxPanelLength,
                              BladeProfile* blade, const GeometryOutput* finalOutput,
                              Console& console) {
  blade->count = 0;
  // The panel length divides the spacing rule: only a positive one is usable.
  if (!(maxPanelLength > 0.0)) return GeometryFailure::kPanelLength;
  scratch.thickness.leCount = 0;
  scratch.thickness.teCount = 0;
  scratch.camber.leCount = 0;
  scratch.camber.teCount = 0;

  BladeCurves& curves = scratch.curves;
  FillCoefficientTables(curves, bezierKind, console);

  if (!CurveIsOneToOne(curves.thicknessLe(), curves.TableOf(kThicknessLe), CurvePart::kLeadingEdge,
                       scratch.basis)) {
    return GeometryFailure::kCurveNotOneToOne;
  }
  if (!SampleLeadingEdge(scratch, maxPanelLength)) return GeometryFailure::kTooManyPoints;
  if (!CurveIsOneToOne(curves.thicknessTe(), curves.TableOf(kThicknessTe),
                       CurvePart::kTrailingEdge, scratch.basis)) {
    return GeometryFailure::kCurveNotOneToOne;
  }
  const GeometryFailure trailing = SampleTrailingEdge(scratch, maxPanelLength);
  if (trailing != GeometryFailure::kNone) return trailing;
  if (!CurveIsOneToOne(curves.camberLe(), curves.TableOf(kCamberLe), CurvePart::kLeadingEdge,
                       scratch.basis) ||
      !CurveIsOneToOne(curves.camberTe(), curves.TableOf(kCamberTe), CurvePart::kTrailingEdge,
                       scratch.basis)) {
    return GeometryFailure::kCurveNotOneToOne;
  }
  const GeometryFailure camber = FindCamberStations(scratch, console);
  if (camber != GeometryFailure::kNone) return camber;

  const int stations = scratch.camber.Total();
  const int last = 2 * stations - 2;  // N: the contour is P_0..P_N
  if (last + 1 > kMaxContourPoints) return GeometryFailure::kTooManyPoints;

  if (!OrderIsKept(scratch)) {
    if (finalOutput != nullptr) WriteGeometryFiles(scratch, *finalOutput, nullptr, 0);
    return GeometryFailure::kStationOrder;
  }

  LayOffSurfaces(scratch, last, *blade);
  if (!SurfacesAreFunctions(*blade, stations)) {
    if (finalOutput != nullptr) WriteGeometryFiles(scratch, *finalOutput, blade, last);
    return GeometryFailure::kSurfacesNotFunctions;
  }
  blade->count = last + 1;
  return GeometryFailure::kNone;
}

GeometryFailure AssembleBezierBlade(const double camber[kBezierCamberVariables],
                                    const double thickness[kBezierThicknessVariables],
                                    double maxPanelLength, GeometryScratch& scratch,
                                    BladeProfile* blade, const GeometryOutput* finalOutput,
                                    Console& console) {
  blade->count = 0;
  if (!BezierVariablesAcceptable(camber, thickness)) return GeometryFailure::kVariableChecks;
  SetBezierControlPoints(camber, thickness, scratch.curves);
  const GeometryFailure failure =
      AssembleBlade(scratch, true, maxPanelLength, blade, finalOutput, console);
  if (failure != GeometryFailure::kNone) return failure;
  if (blade->count > kMaxContourPoints) {
    blade->count = 0;
    return GeometryFailure::kTooManyPoints;
  }
  if (finalOutput != nullptr) WriteGeometryFiles(scratch, *finalOutput, blade, blade->count);
  return GeometryFailure::kNone;
}

}  // namespace

const char* GeometryFailureText(GeometryFailure failure) {
  switch (failure) {
    case GeometryFailure::kNone:
      return "no check failed";
    case GeometryFailure::kPanelLength:
      return "the maximum panel length must be positive";
    case GeometryFailure::kVariableChecks:
      return "the Bezier variables fail their checks (positive thicknesses, control-point "
             "abscissae strictly inside (0, 1) and increasing, crests at least 0.05 from "
             "their neighbours)";
    case GeometryFailure::kParameterChecks:
      return "the shape parameters are out of range or inadmissible";
    case GeometryFailure::kB8OutOfRange:
      return "(3)  0 <= b8 < sqrt( 2 |rle| xt / 3 ).";
    case GeometryFailure::kNoControlPoints:
      return "the shape parameters give no control points (no admissible camber root or "
             "thickness bracket)";
    case GeometryFailure::kCurveNotOneToOne:
      return "(1)  Each Bezier curve is a 1-1 function.";
    case GeometryFailure::kNoTrailingEdgeStation:
      return "no thickness station can be placed on the trailing-edge part";
    case GeometryFailure::kNoCamberParameter:
      return "a thickness station has no camber point at its chordwise position";
    case GeometryFailure::kStationOrder:
      return "the stations do not advance from the leading edge to the trailing edge";
    case GeometryFailure::kSurfacesNotFunctions:
      return "(2)  Lower and upper blades are functions.";
    case GeometryFailure::kTooManyPoints:
      return "(4)  Blade has fewer than 400 data points.";
    case GeometryFailure::kUnknownKind:
      return "the geometry kind is unknown";
  }
  return "the geometry kind is unknown";
}

bool BuildBlade(GeometryScratch& scratch, bool bezierKind, double maxPanelLength,
               BladeProfile* blade, const GeometryOutput* finalOutput, Console& console,
               GeometryFailure* failure) {
  if (blade == nullptr) return 0;
  const GeometryFailure reason =
      AssembleBlade(scratch, bezierKind, maxPanelLength, blade, finalOutput, console);
  if (failure != nullptr) *failure = reason;
  return reason == GeometryFailure::kNone ? 1 : 0;
}

bool BezierVariablesAcceptable(const double camber[kBezierCamberVariables],
                              const double thickness[kBezierThicknessVariables]) {
  const double* c = camber;
  const double* t = thickness;
  // Comparisons are written so that a variable that is not a number fails.
  if (!(t[0] > 0.0) || !(t[2] > 0.0) || !(t[6] > 0.0)) return 0;

  constexpr int kCamberAbscissae = 5;
  constexpr int kThicknessAbscissae = 4;
  const double cx[kCamberAbscissae] = {c[0], c[2], c[4], c[5], c[6]};
  const double tx[kThicknessAbscissae] = {t[1], t[3], t[4], t[5]};
  for (double v : cx) {
    if (!(v > 0.0 && v < 1.0)) return 0;
  }
  for (double v : tx) {
    if (!(v > 0.0 && v < 1.0)) return 0;
  }
  for (int i = 0; i < kCamberAbscissae; ++i) {
    for (int j = i + 1; j < kCamberAbscissae; ++j) {
      if (cx[i] == cx[j]) return 0;
    }
  }
  for (int i = 0; i < kThicknessAbscissae; ++i) {
    for (int j = i + 1; j < kThicknessAbscissae; ++j) {
      if (tx[i] == tx[j]) return 0;
    }
  }
  for (int i = 1; i < kCamberAbscissae; ++i) {
    if (!(cx[i] > cx[i - 1])) return 0;
  }
  for (int i = 1; i < kThicknessAbscissae; ++i) {
    if (!(tx[i] > tx[i - 1])) return 0;
  }
  if (!(c[4] - c[2] >= kMinCrestGap) || !(c[5] - c[4] >= kMinCrestGap)) return 0;
  if (!(t[3] - t[1] >= kMinCrestGap) || !(t[4] - t[3] >= kMinCrestGap)) return 0;
  return 1;
}

void SetBezierControlPoints(const double camber[kBezierCamberVariables],
                            const double thickness[kBezierThicknessVariables],
                            BladeCurves& curves) {
  constexpr int kCubicPoints = 4;
  const double* c = camber;
  const double* t = thickness;
  auto set = [](BezierCurve& curve, const ControlList& x, const ControlList& y) {
    curve.n = kCubicPoints;
    curve.x = x;
    curve.y = y;
  };
  set(curves.camberLe(), {0.0, c[0], c[2], c[4], 0.0}, {0.0, c[1], c[3], c[3], 0.0});
  set(curves.camberTe(), {c[4], c[5], c[6], 1.0, 0.0}, {c[3], c[3], c[7], 0.0, 0.0});
  set(curves.thicknessLe(), {0.0, 0.0, t[1], t[3], 0.0}, {0.0, t[0], t[2], t[2], 0.0});
  set(curves.thicknessTe(), {t[3], t[4], t[5], 1.0, 0.0}, {t[2], t[2], t[6], 0.0, 0.0});
}

bool BuildBezierGeometry(const double camber[kBezierCamberVariables],
                        const double thickness[kBezierThicknessVariables], double maxPanelLength,
                        GeometryScratch& scratch, BladeProfile* blade,
                        const GeometryOutput* finalOutput, Console& console,
                        GeometryFailure* failure) {
  if (blade == nullptr) return 0;
  const GeometryFailure reason = AssembleBezierBlade(camber, thickness, maxPanelLength, scratch,
                                                     blade, finalOutput, console);
  if (failure != nullptr) *failure = reason;
  return reason == GeometryFailure::kNone ? 1 : 0;
}

}  // namespace korvane
