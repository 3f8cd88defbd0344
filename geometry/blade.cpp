#include "geometry/blade.h"

#include <cmath>
#include <cstdio>
#include <optional>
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
  // trust: the ledger of the powers taken on trust (nullptr: none are).
  StationRule(const BezierCurve& curve, const CoefficientTable& table, ThicknessPoint previous,
              double maxPanelLength, PowerLedger* trust)
      : curve_(curve), table_(table), previous_(previous), trust_(trust) {
    const double twice = 2.0 * previous.y;
    panel_ = twice < maxPanelLength ? twice : maxPanelLength;
  }

  double operator()(double t) { return At(EvaluatePoint(curve_, table_, t, trust_)); }

  // f at a parameter whose curve point is already known.
  double At(CurvePoint point) {
    last_ = point;
    if (previous_.x == 0.0) {
      return std::sqrt(last_.x * last_.x + last_.y * last_.y) / kFirstPanelLength - 1.0;
    }
    const double dx = last_.x - previous_.x;
    const double dy = last_.y - previous_.y;
    return std::sqrt(dx * dx + dy * dy) / panel_ - 1.0;
  }

  // The point evaluated last: the candidate station, and the curve point at
  // the parameter that SolveStation returns.
  ThicknessPoint Candidate() const { return {last_.x, last_.y}; }
  CurvePoint LastPoint() const { return last_; }

 private:
  const BezierCurve& curve_;
  const CoefficientTable& table_;
  ThicknessPoint previous_;
  PowerLedger* trust_;
  double panel_ = 0.0;
  CurvePoint last_;
};

const ThicknessPoint& ThicknessStationAt(const ThicknessStations& st, int k) {
  return k < st.leCount ? st.le[k] : st.te[k - st.leCount];
}

const CamberStation& CamberStationAt(const CamberStations& cs, int k) {
  return k < cs.leCount ? cs.le[k] : cs.te[k - cs.leCount];
}

// One camber station per thickness station, in order. Each camber station
// is a root search of its own that needs only its thickness station's
// chordwise position and the camber station before it, so these searches
// can run while the thickness stations are still being sampled: Advance
// takes a Newton step between the steps of the thickness searches, and the
// processor works on both chains of dependent arithmetic at once. Finish
// settles the stations that are left once every thickness station is known.
//
// Alongside the sampling only Newton steps are taken and nothing is
// printed; a station whose Newton iteration gives up, or that its list
// cannot hold, waits for Finish. Each Newton iteration takes its doubtful
// powers on trust and is done again without trust when one of them does not
// stand. Every station comes out as the search after the sampling would give
// it: the steps are the same doubles either way.
class CamberStationFinder {
 public:
  // The camber searches take about as many evaluations as the thickness
  // searches, and start a station behind: two per thickness step keep up.
  static constexpr int kEvaluationsPerAdvance = 2;

  // alongside: take steps during the sampling at all (not when the blade
  // fails its 1-1 tests anyway).
  CamberStationFinder(GeometryScratch& s, bool alongside, Console& console)
      : s_(s),
        console_(console),
        le_(s.curves.camberLe()),
        te_(s.curves.camberTe()),
        leTable_(s.curves.TableOf(kCamberLe)),
        teTable_(s.curves.TableOf(kCamberTe)),
        maxCamberX_(le_.x[le_.n - 1]),
        waiting_(!alongside) {
    s_.camber.leCount = 0;
    s_.camber.teCount = 0;
  }

  // Work towards the next camber stations whose thickness stations are
  // known and are not the last one (the trailing edge gets its parameter
  // without a search), up to kEvaluationsPerAdvance curve evaluations.
  void Advance() {
    int evaluations = 0;
    while (!waiting_) {
      if (!newton_.has_value()) {
        if (next_ + 1 >= s_.thickness.Total()) return;
        if (next_ == 0) {
          StoreFirst();
          ++next_;
          if (++evaluations == kEvaluationsPerAdvance) return;
          continue;
        }
        BeginNewton();
      }
      const bool evaluated = newton_->Step();
      if (newton_->state() != CamberNewton::State::kRunning) ConfirmNewton();
      switch (newton_->state()) {
        case CamberNewton::State::kRunning:
          break;
        case CamberNewton::State::kFound:
          if (!Store(newton_->t(), newton_->at())) {
            // Finish reports it, in its place.
            waiting_ = true;
            return;
          }
          newton_.reset();
          ++next_;
          break;
        case CamberNewton::State::kGaveUp:
          waiting_ = true;
          return;
      }
      if (evaluated && ++evaluations == kEvaluationsPerAdvance) return;
    }
  }

  // Every thickness station is known: the camber stations that are left, in
  // order. Fails when a station has no camber parameter or a camber part
  // would need more stations than it holds.
  GeometryFailure Finish() {
    const int total = s_.thickness.Total();
    for (; next_ < total; ++next_) {
      const GeometryFailure failure = Settle(next_ == total - 1);
      if (failure != GeometryFailure::kNone) return failure;
    }
    return GeometryFailure::kNone;
  }

 private:
  const BezierCurve& Curve() const { return onTrailingPart_ ? te_ : le_; }
  const CoefficientTable& Table() const { return onTrailingPart_ ? teTable_ : leTable_; }

  // Appends station next_ at parameter t with the curve d there. False when
  // its camber part cannot hold another station.
  bool Store(double t, const CurveDerivatives& d) {
    CamberStations& cs = s_.camber;
    int& count = onTrailingPart_ ? cs.teCount : cs.leCount;
    // A camber part with more than 200 stations means more than 200
    // stations in all, which the contour limit rejects anyway.
    if (count >= kMaxStations) return false;
    (onTrailingPart_ ? cs.te : cs.le)[count++] = {t, d.x, d.y, d.dx, d.dy};
    previousT_ = t;
    previous_ = d;
    havePrevious_ = true;
    return true;
  }

  // The first station is the leading edge of the camber line, t = 0.
  void StoreFirst() { Store(0.0, EvaluateWithDerivatives(le_, leTable_, 0.0, false, s_.basis)); }

  // The camber part changes to the trailing-edge part at the first station
  // at or beyond the maximum-camber point; its search starts from t = 0.
  void ChoosePart(double X) {
    if (!onTrailingPart_ && X >= maxCamberX_) {
      onTrailingPart_ = true;
      previousT_ = 0.0;
      havePrevious_ = false;
    }
  }

  // The Newton iteration of station next_ has ended: it stands when every
  // power it took on trust is confirmed, and is done again without trust
  // otherwise.
  void ConfirmNewton() {
    if (s_.camberTrust.Confirm()) return;
    const CamberNewton& doubted = *newton_;
    const double X = doubted.X();
    newton_.emplace(X, previousT_, havePrevious_ ? &previous_ : nullptr, Curve(), Table());
    while (newton_->state() == CamberNewton::State::kRunning) newton_->Step();
  }

  GeometryFailure StoreOrFail(double t, const CurveDerivatives& d) {
    return Store(t, d) ? GeometryFailure::kNone : GeometryFailure::kTooManyPoints;
  }

  // Station next_, the last one when last is set.
  GeometryFailure Settle(bool last) {
    if (!newton_.has_value()) {
      if (last) {
        onTrailingPart_ = true;
        return StoreOrFail(1.0, EvaluateWithDerivatives(te_, teTable_, 1.0, false, s_.basis));
      }
      if (next_ == 0) {
        StoreFirst();
        return GeometryFailure::kNone;
      }
      BeginNewton();
    }
    // The Newton iteration (perhaps begun alongside the sampling, never for
    // the last station), then regula falsi when it gives up.
    if (newton_->state() == CamberNewton::State::kRunning) {
      while (newton_->state() == CamberNewton::State::kRunning) newton_->Step();
      ConfirmNewton();
    }
    const CamberNewton found = *newton_;
    newton_.reset();
    if (found.state() == CamberNewton::State::kFound) return StoreOrFail(found.t(), found.at());
    const double t = FinishCamberSearch(found, Curve(), Table(), s_.basis, console_);
    if (t == -1.0) return GeometryFailure::kNoCamberParameter;
    return StoreOrFail(t, EvaluateWithDerivatives(Curve(), Table(), t, false, s_.basis));
  }

  // The Newton iteration for station next_ (not the first nor the last),
  // from the parameter of the station before on the same camber part, with
  // its powers taken on trust.
  void BeginNewton() {
    const double X = ThicknessStationAt(s_.thickness, next_).x;
    ChoosePart(X);
    s_.camberTrust.Clear();
    newton_.emplace(X, previousT_, havePrevious_ ? &previous_ : nullptr, Curve(), Table(),
                    &s_.camberTrust);
  }

  GeometryScratch& s_;
  Console& console_;
  const BezierCurve& le_;
  const BezierCurve& te_;
  const CoefficientTable& leTable_;
  const CoefficientTable& teTable_;
  const double maxCamberX_;

  int next_ = 0;  // the station to settle next
  bool onTrailingPart_ = false;
  double previousT_ = 0.0;
  // The camber part at previousT_, as the search from there evaluates it
  // first; none after the switch to the trailing-edge part.
  CurveDerivatives previous_;
  bool havePrevious_ = false;
  // No more work alongside the sampling: the rest waits for Finish.
  bool waiting_;
  // The Newton iteration of station next_ begun alongside the sampling.
  std::optional<CamberNewton> newton_;
};

// Regula falsi for the next station over [a, b]; -1 when the end of the
// part is nearer than the panel allows or the search does not settle.
// pointA and pointB are the curve points at a and b: every station's
// bracket starts at the parameter of the station before and ends at the end
// of the part, both already evaluated. The camber finder advances between
// the steps.
double SolveStation(double a, CurvePoint pointA, double b, CurvePoint pointB, StationRule& f,
                    CamberStationFinder& camber) {
  double fa = f.At(pointA);
  if (std::fabs(fa) < kStationTolerance) return a;
  double fb = f.At(pointB);
  if (std::fabs(fb) < kStationTolerance) return b;
  if (fb < 0.0) return -1.0;
  for (int step = 0; step < kStationMaxSteps; ++step) {
    const double r = b - (b - a) * fb / (fb - fa);
    const double fr = f(r);
    camber.Advance();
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

// The station after previous on a thickness part: SolveStation over
// [a, 1], with the powers of the search taken on trust and confirmed
// afterwards (a search with a power that does not stand is done again
// without trust). rule receives the search that counts.
double NextStation(const BezierCurve& curve, const CoefficientTable& table, ThicknessPoint previous,
                   double maxPanelLength, double a, CurvePoint pointA, CurvePoint end,
                   PowerLedger& trust, CamberStationFinder& camber,
                   std::optional<StationRule>& rule) {
  trust.Clear();
  rule.emplace(curve, table, previous, maxPanelLength, &trust);
  const double r = SolveStation(a, pointA, 1.0, end, *rule, camber);
  if (trust.Confirm()) return r;
  rule.emplace(curve, table, previous, maxPanelLength, nullptr);
  return SolveStation(a, pointA, 1.0, end, *rule, camber);
}

// Stations of the thickness leading-edge part. 0 when it needs too many.
int SampleLeadingEdge(GeometryScratch& s, double maxPanelLength, CamberStationFinder& camber) {
  const BezierCurve& curve = s.curves.thicknessLe();
  const CoefficientTable& table = s.curves.TableOf(kThicknessLe);
  ThicknessStations& st = s.thickness;
  st.le[0] = {curve.x[0], curve.y[0]};
  st.leCount = 1;
  const CurvePoint end = EvaluatePoint(curve, table, 1.0);
  double t = 0.0;
  CurvePoint atT = EvaluatePoint(curve, table, t);
  std::optional<StationRule> rule;
  for (;;) {
    const double r = NextStation(curve, table, st.le[st.leCount - 1], maxPanelLength, t, atT, end,
                                 s.thicknessTrust, camber, rule);
    if (r == -1.0) return 1;
    if (st.leCount >= kMaxStations) return 0;
    st.le[st.leCount++] = rule->Candidate();
    t = r;
    atT = rule->LastPoint();
  }
}

// Stations of the thickness trailing-edge part, the first measured from the
// last leading-edge station. Fails when it needs too many or has no first one.
GeometryFailure SampleTrailingEdge(GeometryScratch& s, double maxPanelLength,
                                   CamberStationFinder& camber) {
  const BezierCurve& curve = s.curves.thicknessTe();
  const CoefficientTable& table = s.curves.TableOf(kThicknessTe);
  ThicknessStations& st = s.thickness;
  st.teCount = 0;
  const CurvePoint end = EvaluatePoint(curve, table, 1.0);
  std::optional<StationRule> rule;
  double t = NextStation(curve, table, st.le[st.leCount - 1], maxPanelLength, 0.0,
                         EvaluatePoint(curve, table, 0.0), end, s.thicknessTrust, camber, rule);
  if (t == -1.0) return GeometryFailure::kNoTrailingEdgeStation;
  st.te[0] = rule->Candidate();
  st.teCount = 1;
  CurvePoint atT = rule->LastPoint();
  const ThicknessPoint trailingEdge{curve.x[curve.n - 1], curve.y[curve.n - 1]};
  for (;;) {
    const double r = NextStation(curve, table, st.te[st.teCount - 1], maxPanelLength, t, atT, end,
                                 s.thicknessTrust, camber, rule);
    if (st.teCount >= kMaxStations) return GeometryFailure::kTooManyPoints;
    const ThicknessPoint candidate = rule->Candidate();
    if (r == -1.0 || candidate.y < kMinStationHalfThickness) {
      st.te[st.teCount++] = trailingEdge;
      return GeometryFailure::kNone;
    }
    st.te[st.teCount++] = candidate;
    if (r == 1.0) return GeometryFailure::kNone;
    t = r;
    atT = rule->LastPoint();
  }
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
  // The other three 1-1 tests decide nothing yet: their failures are
  // reported in their places below. Known now, they tell whether the camber
  // stations are worth finding alongside the thickness sampling.
  const bool thicknessTeOneToOne = CurveIsOneToOne(
      curves.thicknessTe(), curves.TableOf(kThicknessTe), CurvePart::kTrailingEdge, scratch.basis);
  const bool camberOneToOne =
      CurveIsOneToOne(curves.camberLe(), curves.TableOf(kCamberLe), CurvePart::kLeadingEdge,
                      scratch.basis) &&
      CurveIsOneToOne(curves.camberTe(), curves.TableOf(kCamberTe), CurvePart::kTrailingEdge,
                      scratch.basis);
  CamberStationFinder camber(scratch, thicknessTeOneToOne && camberOneToOne, console);
  // A build that fails before its camber stations has none.
  auto withoutCamber = [&scratch](GeometryFailure failure) {
    scratch.camber.leCount = 0;
    scratch.camber.teCount = 0;
    return failure;
  };
  if (!SampleLeadingEdge(scratch, maxPanelLength, camber)) {
    return withoutCamber(GeometryFailure::kTooManyPoints);
  }
  if (!thicknessTeOneToOne) return withoutCamber(GeometryFailure::kCurveNotOneToOne);
  const GeometryFailure trailing = SampleTrailingEdge(scratch, maxPanelLength, camber);
  if (trailing != GeometryFailure::kNone) return withoutCamber(trailing);
  if (!camberOneToOne) return withoutCamber(GeometryFailure::kCurveNotOneToOne);
  const GeometryFailure camberFailure = camber.Finish();
  if (camberFailure != GeometryFailure::kNone) return camberFailure;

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
