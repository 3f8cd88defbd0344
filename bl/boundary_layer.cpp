// The march of one surface: Thwaites' laminar method, the transition tests
// and Head's turbulent method.
#include "bl/boundary_layer.h"

#include <cmath>

#include "base/text_format.h"
#include "bl/closure_relations.h"

namespace korvane {
namespace {

// Head's equations relax the shape factor over a few hundred momentum
// thicknesses; an explicit step of at most this many momentum thicknesses
// keeps the integration well inside its stable range just after
// transition, where the layer is thinnest.
constexpr double kMaxTurbulentStepThetas = 50.0;
// Most steps between two stations (a guard against a layer that has
// become vanishingly thin in a degenerate flow).
constexpr int kMaxTurbulentSteps = 2000;

// Integral over one interval of Ue^5 ds for Ue linear in s, from a to b:
// (b^6 - a^6) / (6 (b - a)) times the length, written without the
// division so that it holds for a = b and for a stagnation point (a = 0).
double FifthPowerIntegral(double a, double b, double length) {
  const double a2 = a * a, b2 = b * b;
  const double sum =
      b2 * b2 * b + a * b2 * b2 + a2 * b2 * b + a2 * a * b2 + a2 * a2 * b + a2 * a2 * a;
  return sum * length / 6.0;
}

// dUe/ds at station k from the parabola through it and its neighbours
// (the start point s = 0, ueStart before the first station); one-sided at
// the last station.
double EdgeVelocitySlope(const SurfaceEdgeFlow& edge, int k) {
  auto sAt = [&](int i) { return i < 0 ? 0.0 : edge.s[i]; };
  auto uAt = [&](int i) { return i < 0 ? edge.ueStart : edge.ue[i]; };
  if (edge.stations == 1) return (uAt(0) - uAt(-1)) / sAt(0);
  if (k == edge.stations - 1) {
    const double h0 = sAt(k - 1) - sAt(k - 2), h1 = sAt(k) - sAt(k - 1);
    const double back = (uAt(k) - uAt(k - 1)) / h1;
    const double before = (uAt(k - 1) - uAt(k - 2)) / h0;
    return back + (back - before) * h1 / (h0 + h1);
  }
  const double h0 = sAt(k) - sAt(k - 1), h1 = sAt(k + 1) - sAt(k);
  return (h0 * h0 * (uAt(k + 1) - uAt(k)) + h1 * h1 * (uAt(k) - uAt(k - 1))) /
         (h0 * h1 * (h0 + h1));
}

// The laminar layer at one station.
struct LaminarState {
  double theta = 0.0;
  double lambda = 0.0;
  double H = 0.0;
  double cf = 0.0;
  double reTheta = 0.0;
};

// The turbulent unknowns of Head's method: theta and Ue theta H1.
struct HeadState {
  double theta = 0.0;
  double flux = 0.0;  // Ue theta H1
};

// Head's method (Head 1958) at one point of the turbulent layer: the
// shape factor from the entrainment shape factor H1 = flux / (Ue theta),
// Cf by Ludwieg & Tillmann (1949) and the entrainment rate
// d(Ue theta H1)/ds = Ue F(H1). False when H1 has fallen to its limit
// (the layer has separated).
struct HeadPoint {
  double H = 0.0;
  double cf = 0.0;
  double entrainment = 0.0;
};

bool EvaluateHead(const HeadState& y, double ue, double reynolds, HeadPoint* point) {
  if (!(y.theta > 0.0)) return false;
  const double H1 = y.flux / (ue * y.theta);
  if (!(H1 > kEntrainmentShapeLimit)) return false;
  point->H = HeadShapeFromEntrainment(H1);
  point->cf = LudwiegTillmannFriction(point->H, reynolds * ue * y.theta);
  point->entrainment = ue * HeadEntrainmentRate(H1);
  return std::isfinite(point->H) && std::isfinite(point->cf) && std::isfinite(point->entrainment);
}

// The momentum integral equation, dtheta/ds = Cf / 2 - (H + 2) (theta / Ue)
// dUe/ds, beside the entrainment equation.
HeadState HeadSlope(const HeadState& y, const HeadPoint& point, double ue, double dUe) {
  return {point.cf / 2.0 - (point.H + 2.0) * y.theta / ue * dUe, point.entrainment};
}

struct TurbulentPoint {
  double s = 0.0;
  double ue = 0.0;
  double xc = 0.0;
  HeadState y;
};

bool Finite(const LayerStation& st) {
  return std::isfinite(st.theta) && std::isfinite(st.deltaStar) && std::isfinite(st.H) &&
         std::isfinite(st.cf);
}

Status NotFinite(int surface, double xc) {
  return Status::Error(StringPrintf("the %s surface's boundary layer is not finite at x/c = %g",
                                    SurfaceName(surface), xc));
}

Status CheckEdge(const SurfaceEdgeFlow& edge, int surface) {
  if (surface < 0 || surface >= kSurfaces) {
    return Status::Error(
        StringPrintf("surface %d is neither the upper (0) nor the lower (1)", surface));
  }
  const char* name = SurfaceName(surface);
  if (edge.stations < 1 || edge.xc == nullptr || edge.s == nullptr || edge.ue == nullptr) {
    return Status::Error(StringPrintf("the %s surface has no stations", name));
  }
  if (!std::isfinite(edge.ueStart) || edge.ueStart < 0.0) {
    return Status::Error(StringPrintf("the %s surface's start velocity %g is not a number >= 0",
                                      name, edge.ueStart));
  }
  double previous = 0.0;
  for (int k = 0; k < edge.stations; ++k) {
    if (!std::isfinite(edge.xc[k]) || !std::isfinite(edge.s[k]) || !(edge.s[k] > previous)) {
      return Status::Error(
          StringPrintf("station %d of the %s surface: distance %g does not increase from %g", k + 1,
                       name, edge.s[k], previous));
    }
    if (!std::isfinite(edge.ue[k]) || !(edge.ue[k] > 0.0)) {
      return Status::Error(
          StringPrintf("station %d of the %s surface (x/c = %g): edge velocity %g is not positive",
                       k + 1, name, edge.xc[k], edge.ue[k]));
    }
    previous = edge.s[k];
  }
  return Status::Ok();
}

// Head's method from `start` over the stations from `first` on. Each
// station's interval is integrated with the edge velocity linear in s, by
// Heun's second-order steps (the slope at the end of a step serves as the
// first slope of the next).
Status MarchTurbulent(const SurfaceEdgeFlow& edge, const BoundaryLayerOptions& options, int surface,
                      int first, TurbulentPoint start, SurfaceLayer* out) {
  const double reynolds = options.reynolds;
  TurbulentPoint here = start;
  HeadPoint point;
  bool ok = EvaluateHead(here.y, here.ue, reynolds, &point);
  for (int k = first; k < edge.stations; ++k) {
    const double sEnd = edge.s[k];
    const double length = sEnd - here.s;
    const double dUe = length > 0.0 ? (edge.ue[k] - here.ue) / length : 0.0;
    int steps = 1;
    if (length > 0.0 && here.y.theta > 0.0) {
      const double wanted = std::ceil(length / (kMaxTurbulentStepThetas * here.y.theta));
      steps = wanted < 1.0
                  ? 1
                  : (wanted > kMaxTurbulentSteps ? kMaxTurbulentSteps : static_cast<int>(wanted));
    }
    const double h = length / steps;
    const double s0 = here.s, ue0 = here.ue, xc0 = here.xc;
    auto ueAt = [&](double s) { return ue0 + dUe * (s - s0); };
    for (int step = 0; step < steps && ok; ++step) {
      const double sa = s0 + step * h;
      const HeadState y = here.y;
      const HeadState k1 = HeadSlope(y, point, ueAt(sa), dUe);
      const HeadState predicted{y.theta + h * k1.theta, y.flux + h * k1.flux};
      HeadPoint predictedPoint;
      ok = EvaluateHead(predicted, ueAt(sa + h), reynolds, &predictedPoint);
      if (!ok) break;
      const HeadState k2 = HeadSlope(predicted, predictedPoint, ueAt(sa + h), dUe);
      const HeadState next{y.theta + 0.5 * h * (k1.theta + k2.theta),
                           y.flux + 0.5 * h * (k1.flux + k2.flux)};
      HeadPoint nextPoint;
      ok = EvaluateHead(next, ueAt(sa + h), reynolds, &nextPoint) &&
           nextPoint.H <= kTurbulentSeparationShape;
      if (!ok) {
        // Separation within this step: where H reaches the threshold, by
        // linear interpolation (at the step's end when H is beyond reach).
        double fraction = 1.0;
        if (std::isfinite(nextPoint.H) && nextPoint.H > point.H) {
          fraction = (kTurbulentSeparationShape - point.H) / (nextPoint.H - point.H);
        }
        here.s = sa + fraction * h;
        here.y.theta = y.theta + fraction * (next.theta - y.theta);
        break;
      }
      here.y = next;
      here.s = sa + h;
      point = nextPoint;
    }
    if (!ok) {
      out->separated = true;
      out->separationS = here.s;
      out->separationXc = length > 0.0 ? xc0 + (here.s - s0) / length * (edge.xc[k] - xc0) : xc0;
      LayerStation frozen;
      frozen.theta = here.y.theta;
      frozen.H = kTurbulentSeparationShape;
      frozen.deltaStar = frozen.H * frozen.theta;
      frozen.cf = 0.0;
      frozen.state = LayerState::kSeparated;
      if (!Finite(frozen)) return NotFinite(surface, out->separationXc);
      for (int j = k; j < edge.stations; ++j) {
        frozen.xc = edge.xc[j];
        frozen.s = edge.s[j];
        frozen.ue = edge.ue[j];
        out->stations.push_back(frozen);
      }
      return Status::Ok();
    }
    here.ue = edge.ue[k];
    here.s = sEnd;
    here.xc = edge.xc[k];
    LayerStation st;
    st.xc = edge.xc[k];
    st.s = sEnd;
    st.ue = edge.ue[k];
    st.theta = here.y.theta;
    st.H = point.H;
    st.cf = point.cf;
    st.deltaStar = st.H * st.theta;
    st.state = LayerState::kTurbulent;
    if (!Finite(st)) return NotFinite(surface, st.xc);
    out->stations.push_back(st);
  }
  return Status::Ok();
}

// Fraction of the way from the previous station to this one where a
// margin that grows through zero crosses it (0 margin: the test is met).
double Crossing(double previous, double current) {
  if (!(previous < 0.0) || !(current >= previous)) return 1.0;
  const double t = previous / (previous - current);
  return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

}  // namespace

const char* SurfaceName(int surface) { return surface == kLowerSurface ? "lower" : "upper"; }

Status CheckBoundaryLayerOptions(const BoundaryLayerOptions& options) {
  if (!(options.reynolds >= kMinReynolds && options.reynolds <= kMaxReynolds)) {
    return Status::Error(StringPrintf("Reynolds number %g is outside %g..%g", options.reynolds,
                                      kMinReynolds, kMaxReynolds));
  }
  if (options.criterion != TransitionCriterion::kMichel &&
      options.criterion != TransitionCriterion::kEnvelope) {
    return Status::Error(
        StringPrintf("transition criterion %d is unknown", static_cast<int>(options.criterion)));
  }
  if (!(options.ncrit >= kMinNcrit && options.ncrit <= kMaxNcrit)) {
    return Status::Error(StringPrintf("critical amplification N = %g is outside %g..%g",
                                      options.ncrit, kMinNcrit, kMaxNcrit));
  }
  for (int surface = 0; surface < kSurfaces; ++surface) {
    const std::optional<double>& forced = options.forcedTransition[static_cast<size_t>(surface)];
    if (forced.has_value() && !(*forced >= 0.0 && *forced <= 1.0)) {
      return Status::Error(
          StringPrintf("forced transition x/c = %g on the %s surface is outside 0..1", *forced,
                       SurfaceName(surface)));
    }
  }
  return Status::Ok();
}

Status MarchSurface(const SurfaceEdgeFlow& edge, const BoundaryLayerOptions& options, int surface,
                    SurfaceLayer* out) {
  out->stations.clear();
  out->transition = TransitionKind::kNone;
  out->transitionXc = out->transitionS = 0.0;
  out->separated = false;
  out->separationXc = out->separationS = 0.0;
  out->trailingEdge = LayerStation{};
  if (Status status = CheckBoundaryLayerOptions(options); !status) return status;
  if (Status status = CheckEdge(edge, surface); !status) return status;

  const double nu = 1.0 / options.reynolds;
  const std::optional<double>& forced = options.forcedTransition[static_cast<size_t>(surface)];
  const bool envelope = options.criterion == TransitionCriterion::kEnvelope;

  // Thwaites (1949): theta^2 Ue^6 = 0.45 nu integral of Ue^5 ds from the
  // start, where theta Ue^3 vanishes (a stagnation point or a sharp edge).
  double integral = 0.0;
  double sBefore = 0.0, ueBefore = edge.ueStart;
  LaminarState before;
  double freeBefore = -1.0, forcedBefore = -1.0, separationBefore = -1.0;
  double amplification = 0.0, growthBefore = 0.0;
  for (int k = 0; k < edge.stations; ++k) {
    const double s = edge.s[k];
    const double ue = edge.ue[k];
    integral += FifthPowerIntegral(ueBefore, ue, s - sBefore);
    LaminarState here;
    const double ue3 = ue * ue * ue;
    here.theta = std::sqrt(kThwaitesA * nu * integral / (ue3 * ue3));
    here.lambda = here.theta * here.theta * EdgeVelocitySlope(edge, k) / nu;
    // Beyond the separation value the correlations lose their meaning (H
    // has a pole at -0.14); such a station becomes turbulent below, and
    // only its transition tests see these values.
    const double closure = std::fmax(here.lambda, kLaminarSeparationLambda);
    here.H = ThwaitesShape(closure);
    here.reTheta = ue * here.theta / nu;
    here.cf = 2.0 * ThwaitesShear(closure) / here.reTheta;

    // Transition tests, each as a margin that is >= 0 once it is met.
    double free = 0.0;
    if (envelope) {
      const bool growing = here.reTheta > EnvelopeCriticalReTheta(here.H);
      const double growth = growing ? EnvelopeGrowthRate(here.H, here.theta) : 0.0;
      amplification += 0.5 * (growthBefore + growth) * (s - sBefore);
      growthBefore = growth;
      free = amplification - options.ncrit;
    } else {
      const double reX = ue * s / nu;
      free = here.reTheta - MichelTransitionReTheta(reX);
    }
    const bool forcedActive = forced.has_value() && k >= edge.leadingEdgeStation;
    const double forcedMargin = forcedActive ? edge.xc[k] - *forced : -1.0;
    const double separation = kLaminarSeparationLambda - here.lambda;

    if (free >= 0.0 || forcedMargin >= 0.0 || separation >= 0.0) {
      // The earliest of the tests met between the previous station and
      // this one decides; at the first station (or where a test had no
      // margin at the previous station) transition sits at this station.
      double t = 2.0;
      TransitionKind kind = TransitionKind::kFree;
      auto consider = [&](bool hasPrevious, double previous, double current, TransitionKind which) {
        if (!(current >= 0.0)) return;
        const double at = k > 0 && hasPrevious ? Crossing(previous, current) : 1.0;
        if (at < t) {
          t = at;
          kind = which;
        }
      };
      consider(true, freeBefore, free, TransitionKind::kFree);
      consider(k > edge.leadingEdgeStation, forcedBefore, forcedMargin, TransitionKind::kForced);
      consider(true, separationBefore, separation, TransitionKind::kLaminarSeparation);
      TurbulentPoint start;
      if (k == 0) {
        start.s = s;
        start.ue = ue;
        start.xc = edge.xc[k];
        start.y.theta = here.theta;
      } else {
        start.s = sBefore + t * (s - sBefore);
        start.ue = ueBefore + t * (ue - ueBefore);
        start.xc = edge.xc[k - 1] + t * (edge.xc[k] - edge.xc[k - 1]);
        start.y.theta = before.theta + t * (here.theta - before.theta);
      }
      start.y.flux = start.ue * start.y.theta * HeadEntrainmentShape(kTransitionShapeFactor);
      out->transition = kind;
      out->transitionS = start.s;
      out->transitionXc = start.xc;
      if (Status status = MarchTurbulent(edge, options, surface, k, start, out); !status) {
        out->stations.clear();
        return status;
      }
      break;
    }

    LayerStation st;
    st.xc = edge.xc[k];
    st.s = s;
    st.ue = ue;
    st.theta = here.theta;
    st.H = here.H;
    st.deltaStar = here.H * here.theta;
    st.cf = here.cf;
    st.state = LayerState::kLaminar;
    if (!Finite(st)) {
      out->stations.clear();
      return NotFinite(surface, st.xc);
    }
    out->stations.push_back(st);
    before = here;
    sBefore = s;
    ueBefore = ue;
    freeBefore = free;
    forcedBefore = forcedMargin;
    separationBefore = separation;
  }
  out->trailingEdge = out->stations.back();
  return Status::Ok();
}

}  // namespace korvane
