#include "design/evaluation.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/case_files.h"
#include "design/run_state.h"

namespace korvane {
namespace {

// (xt - a)(xt - b) > 0: xt lies outside the interval between a and b.
bool Outside(double xt, double a, double b) { return (xt - a) * (xt - b) > 0.0; }

// Linear interpolation on the segment (k-1, k), extrapolating beyond it.
double OnSegment(double xt, const double* x, const double* y, int k) {
  // A segment with equal x at both ends would divide by zero; the value at its far end is used
  // instead.
  if (x[k] == x[k - 1]) return y[k];
  return y[k - 1] + (xt - x[k - 1]) * (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
}

// True when the target turns back towards the leading edge after point i:
// the end of its first surface. The last point has no successor.
bool TurnsBack(const double* targetX, int targetCount, int i) {
  // The index test comes first so that targetX[i + 1] is read only while it exists. In the
  // sequence 0.97, 1.0, 0.98 the point at 1.0 ends the first surface.
  return i < targetCount && targetX[i] > 0.0 && targetX[i + 1] < targetX[i];
}

// Whether a segment after (k-1, k) may still hold xt. The first surface
// runs aft from the nose and the second forward from the trailing edge, so
// a point behind the walk's direction of travel lies on no later segment:
// the walk stops and the point is extrapolated from the segment it stands
// on, the nearest one. That is a point ahead of the start of a segment that
// runs aft on the first surface, and one aft of the start of a segment that
// runs forward on the second. A point beyond the far end of a surface still
// runs to that end and is extrapolated from its last segment. Without this
// bound such a point sends the walk to the end of its surface, and every
// later point of the surface is compared with that far segment.
bool MayLieFurther(double xt, const double* x, int k, bool secondSurface) {
  if (secondSurface) return !(x[k] < x[k - 1] && xt > x[k - 1]);
  return !(x[k] > x[k - 1] && xt < x[k - 1]);
}

// The same for a blade contour, whose first point is the leading edge at
// x = 0: a point ahead of it (a negative x) may lie only on segments that
// are still ahead of x = 0, so the walk stops where the surface comes back
// to x >= 0.
bool MayLieFurtherOnContour(double xt, const double* x, int k, bool secondSurface) {
  if (!secondSurface && xt < 0.0) return x[k] < 0.0;
  return MayLieFurther(xt, x, k, secondSurface);
}

// The slope dCp/dx at point j for the smooth interpolation: the three-point
// slope of its two segments where both run the same way in x, else the
// slope of the segment (k-1, k) it ends (at a fold of the surface around
// the nose, and at the ends).
double PointSlope(const double* X, const double* Cp, int points, int j, int k) {
  const double own = (Cp[k] - Cp[k - 1]) / (X[k] - X[k - 1]);
  if (j <= 1 || j >= points) return own;
  const double h1 = X[j] - X[j - 1];
  const double h2 = X[j + 1] - X[j];
  if (!(h1 * h2 > 0.0)) return own;
  const double d1 = (Cp[j] - Cp[j - 1]) / h1;
  const double d2 = (Cp[j + 1] - Cp[j]) / h2;
  return (h2 * d1 + h1 * d2) / (h1 + h2);
}

// The value at xt on the segment (k-1, k) by cubic Hermite interpolation
// with the point slopes: the same values at the points as the linear
// interpolation, but with a slope that does not jump where a target point
// passes a computed point. Outside the segment, and on a segment of no
// length, the linear value.
double SmoothOnSegment(double xt, const double* X, const double* Cp, int points, int k) {
  const double h = X[k] - X[k - 1];
  if (h == 0.0 || Outside(xt, X[k - 1], X[k])) return OnSegment(xt, X, Cp, k);
  const double t = (xt - X[k - 1]) / h;
  const double ma = PointSlope(X, Cp, points, k - 1, k);
  const double mb = PointSlope(X, Cp, points, k, k);
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2.0 * t3 - 3.0 * t2 + 1.0) * Cp[k - 1] + (t3 - 2.0 * t2 + t) * h * ma +
         (-2.0 * t3 + 3.0 * t2) * Cp[k] + (t3 - t2) * h * mb;
}

// Round the nose a surface may run forward and then aft again over the same
// x: a point there lies on both the forward-running segment the walk stands
// on and the aft-running one after it. The target runs along the surface as
// the computed points do, so a target point that lies aft of the one before
// it is on the return: the walk takes the next segment when it runs aft and
// holds the point. Without this a target made of a blade's own computed
// points scores far from zero on that very blade.
bool TakesTheFoldsReturn(const double* targetX, int i, const double* X, int k, int limit) {
  if (i < 2 || k >= limit) return false;
  const double xt = targetX[i];
  return xt > targetX[i - 1] && X[k] < X[k - 1] && X[k + 1] > X[k] &&
         !Outside(xt, X[k], X[k + 1]);
}

// The polish's residuals leave out the target points aft of this: their
// segments end on the closing panels of the trailing edge, whose Cp falls
// steeply and whose stations the blade builder moves in steps as the shape
// changes, so that their interpolated Cp jumps instead of following the
// design.
constexpr double kPolishAftLimit = 0.98;

// The folds of the target's nose: where a surface of the target runs
// forward before it turns aft (or, at the end of the second surface, aft
// after running forward), each x up to the fold's furthest aft point stands
// for two places on the surface, and which one a design's surface offers it
// depends on the design's nose. The target is the same for every point, so
// its folds are found once per deviation.
struct NoseFolds {
  int lastOfFirst = 0;  // the last point of the first surface
  double firstAft = -std::numeric_limits<double>::infinity();
  double secondAft = -std::numeric_limits<double>::infinity();

  NoseFolds(const double* targetX, int targetCount) {
    lastOfFirst = 1;
    while (lastOfFirst < targetCount && !TurnsBack(targetX, targetCount, lastOfFirst)) {
      ++lastOfFirst;
    }
    const auto foldOf = [&](int from, int to, int step) {
      // The foremost point of the surface's run from its nose end, and the
      // furthest aft x before it: the fold, when the run starts forward.
      int foremost = from;
      for (int j = from; j != to + step; j += step) {
        if (targetX[j] < targetX[foremost]) foremost = j;
        if (targetX[j] > 0.0) break;
      }
      double aft = -std::numeric_limits<double>::infinity();
      for (int j = from; j != foremost; j += step) aft = std::max(aft, targetX[j]);
      return aft;
    };
    if (targetCount < 1) return;
    firstAft = foldOf(1, lastOfFirst, 1);
    if (lastOfFirst < targetCount) secondAft = foldOf(targetCount, lastOfFirst + 1, -1);
  }

  // Whether target point i lies on a fold.
  bool Holds(const double* targetX, int i) const {
    return targetX[i] <= (i <= lastOfFirst ? firstAft : secondAft);
  }
};

}  // namespace

bool BuildDesignBlade(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                     EvaluationScratch& scratch, Console& console) {
  const RunState& state = context.state;
  GeometryRequest request;
  request.kind = state.geometryKind;
  request.maxPanelLength = context.settings.maxPanelLength;
  request.finalOutput = state.finalOutput != 0 ? &context.folder : nullptr;
  request.console = &console;

  // The design's values go into this copy, so the run's own table stays untouched while other
  // threads read it.
  out.table = state.shapeTable;
  out.scattered = false;
  if (state.geometryKind == GeometryKind::kBezier) {
    const BezierDesignData& bezier = state.bezier;
    // next runs on from the camber into the thickness values, in the order CollectBezierVariables
    // wrote them. A fixed curve takes no entries and keeps the run's values set below.
    int next = 1;
    request.camber = bezier.camber;
    request.thickness = bezier.thickness;
    if (bezier.optimizeCamber != 0) {
      for (double& c : request.camber) c = design[next++];
    }
    if (bezier.optimizeThickness != 0) {
      for (double& t : request.thickness) t = design[next++];
    }
  } else {
    // For a pressure-distribution target this also puts the two spacing entries into their slots.
    // It has to come before the arrays are copied into the request, or the blade would be built
    // from the run's values.
    ScatterParameterVariables(design, state.targetKind, &out.table);
    out.scattered = true;
    request.shape = out.table.value;
    request.upper = out.table.upper;
    request.lower = out.table.lower;
    request.leCamberPoints = out.table.leCamberPoints;
    request.freeLeadingParameter = out.table.freeLeadingParameter;
    request.scaleFlag = out.table.scaleFlag;
  }
  return BuildGeometry(request, scratch.geometry, out.blade, &out.shape);
}

bool PrepareDesign(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                  EvaluationScratch& scratch, Console& console) {
  const RunState& state = context.state;
  out.table = state.shapeTable;
  out.scattered = false;
  out.flow.count = 0;
  out.flow.solution.pd.count = 0;
  // The free spacing variables are the last entries.
  if (design.n < state.spacingLayout.Count()) return 0;
  const double pitchChord = SpacingOfDesign(design, state.spacingLayout, state.spacing).pitchChord;
  if (!(pitchChord >= kMinPitchChord)) return 0;

  if (!BuildDesignBlade(context, design, out, scratch, console)) return 0;

  const BladeProfile& blade = out.blade;
  FlowRecord& flow = out.flow;
  flow.count = blade.count;
  for (int j = 1; j <= blade.count; ++j) {
    flow.x[static_cast<size_t>(j)] = blade.x[static_cast<size_t>(j - 1)];
    flow.y[static_cast<size_t>(j)] = blade.y[static_cast<size_t>(j - 1)];
  }
  return 1;
}

bool SolveDesign(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                EvaluationScratch& scratch, Console& console) {
  const RunState& state = context.state;
  const CascadeSpacing spacing = SpacingOfDesign(design, state.spacingLayout, state.spacing);
  const double stagger = spacing.stagger;
  const double pitchChord = spacing.pitchChord;
  FlowRecord& flow = out.flow;
  const bool finalOutput = state.finalOutput != 0;
  FlowReport report;
  report.folder = &context.folder;
  report.console = &console;
  report.input = context.input;
  scratch.flow.arithmetic = context.flowArithmetic;
  if (!SolveCascadeFlow(&flow.solution, flow.count, flow.x.data(), flow.y.data(), pitchChord,
                        stagger, state.flow.inletVelocity, state.flow.inletAngle,
                        finalOutput ? &report : nullptr, scratch.flow)) {
    return 0;
  }

  if (finalOutput) {
    console.Print("\n%d variables in file 'Vbles.prn'\n", design.n);
    CaseFileWriter file(context.folder, "Vbles.prn", nullptr);
    if (!file) {
      console.Print("\nError opening %s", "Vbles.prn");
    } else {
      for (int i = 1; i <= design.n; ++i) std::fprintf(file.get(), "%g\n", design[i]);
      if (!file.Commit()) console.Print("\nError writing %s", "Vbles.prn");
    }
  }
  return 1;
}

bool MarchDesignLayers(const RunContext& context, const DesignVector& design,
                       const BoundaryLayerOptions& options, DesignEvaluation& out,
                       EvaluationScratch& scratch) {
  const RunState& state = context.state;
  const FlowRecord& flow = out.flow;
  const double chord = ContourChord(flow.count, flow.x.data(), flow.y.data());
  const SurfaceFlowView view =
      ViewFlowSolution(scratch.flow, flow.solution, chord, state.flow.inletVelocity,
                       state.flow.inletAngle,
                       SpacingOfDesign(design, state.spacingLayout, state.spacing).pitchChord);
  return SolveBoundaryLayers(view, options, &out.layers, scratch.layers);
}

bool EvaluateDesign(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                   int* count, EvaluationScratch& scratch, Console& console) {
  *count = 0;
  if (!PrepareDesign(context, design, out, scratch, console)) return 0;
  *count = out.flow.count;
  // When the flow cannot be solved, *count keeps the number of blade points, so only the return
  // value tells whether the pressures are usable.
  return SolveDesign(context, design, out, scratch, console);
}

double PressureDeviation(const double* targetX, const double* targetCp, int targetCount,
                         const double* X, const double* Cp, int points, std::FILE* file,
                         double* residuals, PressureResiduals form, bool noseFold) {
  if (residuals != nullptr) std::fill(residuals, residuals + targetCount, 0.0);
  double sum = 0.0;
  if (points < 2) return sum;
  int k = 2;
  int limit = points / 2;
  bool switched = false;
  // Only the polish's residuals leave the folds out.
  const bool polish = residuals != nullptr && form != PressureResiduals::kObjective;
  const NoseFolds folds = polish ? NoseFolds(targetX, targetCount) : NoseFolds(targetX, 0);
  for (int i = 1; i <= targetCount; ++i) {
    const double xt = targetX[i];
    if (xt < 0.0) {
      // Forward round the nose. With the fold kept apart, a point aft of
      // the segment's start lies behind this forward run and is
      // extrapolated where the walk stands.
      while (k < points && X[k] < X[k - 1] && Outside(xt, X[k], X[k - 1]) &&
             !(noseFold && xt > X[k - 1])) {
        ++k;
      }
    }
    if (noseFold && TakesTheFoldsReturn(targetX, i, X, k, limit)) ++k;
    if (!(xt < 0.0 && X[k] < X[k - 1])) {
      // Without the fold kept apart the walk bounds itself as a contour's
      // does (a negative x runs on while the surface stays ahead of x = 0).
      while (Outside(xt, X[k], X[k - 1]) && k < limit &&
             (noseFold ? MayLieFurther(xt, X, k, switched)
                       : MayLieFurtherOnContour(xt, X, k, switched))) {
        ++k;
      }
    }
    const double v = OnSegment(xt, X, Cp, k);
    sum += (targetCp[i] - v) * (targetCp[i] - v);
    if (residuals != nullptr) {
      if (form == PressureResiduals::kObjective) {
        residuals[i - 1] = targetCp[i] - v;
      } else if (!(form == PressureResiduals::kWithoutTrailingEdge && xt > kPolishAftLimit) &&
                 !folds.Holds(targetX, i)) {
        residuals[i - 1] = targetCp[i] - SmoothOnSegment(xt, X, Cp, points, k);
      }
    }
    if (file != nullptr) std::fprintf(file, "%10.6g %10.6g\n", xt, v);
    if (!switched && TurnsBack(targetX, targetCount, i)) {
      k = points / 2 + 1;
      limit = points;
      switched = true;
    }
  }
  return sum;
}

double ProfileDeviation(const double* targetX, const double* targetY, int targetCount,
                        const double* x, const double* y, int points, std::FILE* file,
                        double* residuals) {
  if (residuals != nullptr) std::fill(residuals, residuals + targetCount, 0.0);
  double sum = 0.0;
  if (points < 2) return sum;
  const int last = points - 1;
  int k = 1;
  int limit = points / 2;
  bool switched = false;
  for (int i = 1; i <= targetCount; ++i) {
    const double xt = targetX[i];
    if (xt == 0.0) continue;
    if (xt < 0.0) {
      while (k < last && x[k] < x[k - 1] && Outside(xt, x[k], x[k - 1])) ++k;
      while (k < last && x[k] > x[k - 1] && MayLieFurtherOnContour(xt, x, k, switched) &&
             Outside(xt, x[k], x[k - 1])) {
        ++k;
      }
    }
    if (!(xt < 0.0 && x[k] < x[k - 1])) {
      const int stop = limit < last ? limit : last;
      while (Outside(xt, x[k], x[k - 1]) && k < stop && MayLieFurtherOnContour(xt, x, k, switched)) ++k;
    }
    const double v = OnSegment(xt, x, y, k);
    sum += (targetY[i] - v) * (targetY[i] - v);
    if (residuals != nullptr) residuals[i - 1] = targetY[i] - v;
    if (file != nullptr) std::fprintf(file, "%10.6g %10.6g\n", xt, v);
    if (!switched && TurnsBack(targetX, targetCount, i)) {
      k = points / 2;
      limit = points;
      switched = true;
      if (file != nullptr) std::fputs("1.0 0.0\n", file);
    }
  }
  return sum;
}

const char* InterpolatedProfileFile(GeometryKind geometry, int leCamberPoints) {
  switch (geometry) {
    case GeometryKind::kBezier:
      return "Bintr.prn";
    case GeometryKind::kBP3333:
      return "BP33intr.prn";
    case GeometryKind::kParsec:
      // PARSEC leaves the switch because its name also depends on the camber point count: 3 gives
      // the first name below and any other count the second. The other geometries ignore that
      // count.
      break;
  }
  return leCamberPoints == 3 ? "BP24intr.prn" : "BP34intr.prn";
}

}  // namespace korvane
