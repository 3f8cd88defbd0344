// The coupled solution of the cascade flow, the boundary layers and the wake.
#include "bl/viscous_flow.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "base/text_format.h"
#include "bl/closure_relations.h"
#include "bl/integral_closures.h"
#include "flow/source_influence.h"

namespace korvane {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Newton's method on the equations of one station.
constexpr int kMaxNewtonSteps = 30;
constexpr double kNewtonTolerance = 1e-7;
// ... and while the coupling is still far from converged.
constexpr double kLooseNewtonTolerance = 1e-4;
// Bounds that keep a Newton step within the closures' range.
constexpr double kMaxShape = 20.0;
constexpr double kMinShearStress = 1e-8;
constexpr double kMaxShearStress = 0.3;
// Weight of the downstream station in the lag equation: the shear stress
// relaxes over a few layer thicknesses, often less than a station spacing,
// so its equation leans to the implicit end to stay free of oscillation.
constexpr double kLagWeight = 0.75;
// Smallest spacing, in chords, whose self-influence the local law takes.
constexpr double kLawSpacing = 0.01;
// Largest shape factor with which a turbulent layer starts where the
// laminar equations of a separated layer end.
constexpr double kBubbleTransitionShape = 3.0;
// Edge velocity (on W1) from which a layer leaves the stagnation point.
constexpr double kStagnationVelocity = 0.1;
// Radius, in chords, over which each displacement source is spread.
constexpr double kSourceCore = 0.002;
// Length, in chords, ahead of the trailing edge over which the layer of
// the last marched station is carried (the Kutta element and its neighbours
// closer than this).
constexpr double kCarriedLength = 0.001;
// Distance, in chords, over which the wake line turns from the trailing
// edge's bisector into the outlet direction.
constexpr double kWakeTurn = 0.1;
// Smallest first spacing of the wake stations, in chords.
constexpr double kWakeFirstSpacing = 0.01;

struct Step {
  LayerRegime regime = LayerRegime::kLaminar;
  ViscousStationState a;  // upstream station, solved
  LayerClosure ca;
  double ds = 0.0;
  double ueExt = 0.0;  // edge velocity of the other stations' displacement
  double coef = 0.0;   // self-influence of the station's mass defect
  double reynolds = 0.0;
  double tolerance = kNewtonTolerance;
};

int Unknowns(LayerRegime regime) { return regime == LayerRegime::kLaminar ? 3 : 4; }

// The station's equations at x = (theta, H, Ue, C_tau), each of order one.
void Residuals(const Step& st, const double* x, double* r, LayerClosure* cbOut) {
  const double theta = x[0], H = x[1], ue = x[2];
  const double ctau = st.regime == LayerRegime::kLaminar ? 0.0 : x[3];
  const LayerClosure cb = EvaluateClosure(st.regime, theta, H, ue, ctau, st.reynolds);
  const LayerClosure& ca = st.ca;
  const double thetaM = 0.5 * (st.a.theta + theta);
  const double hM = 0.5 * (st.a.H + H);
  const double dLogUe = std::log(ue / st.a.ue);
  const double cfM = 0.5 * (ca.cf + cb.cf);
  const double q = st.ds / thetaM;
  r[0] = std::log(theta / st.a.theta) + (2.0 + hM) * dLogUe - q * 0.5 * cfM;
  const double dissipation = 0.5 * (2.0 * ca.cd / ca.hStar + 2.0 * cb.cd / cb.hStar);
  r[1] = std::log(cb.hStar / ca.hStar) + (1.0 - hM) * dLogUe - q * (dissipation - 0.5 * cfM);
  r[2] = (ue - st.ueExt - st.coef * ue * H * theta) / std::max(st.ueExt, 1e-3);
  if (st.regime != LayerRegime::kLaminar) {
    const double w = kLagWeight;
    const double deltaM = (1.0 - w) * ca.delta + w * cb.delta;
    const double lag = (1.0 - w) * (std::sqrt(ca.ctauEq) - std::sqrt(st.a.ctau)) +
                       w * (std::sqrt(cb.ctauEq) - std::sqrt(ctau));
    r[3] = std::log(ctau / st.a.ctau) - st.ds / deltaM * kLagConstant * lag;
  }
  if (cbOut != nullptr) *cbOut = cb;
}

bool SolveSmall(int n, double (*a)[4], double* b) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
    if (!(std::fabs(a[p][k]) > 1e-300)) return false;
    if (p != k) {
      for (int j = 0; j < n; ++j) std::swap(a[k][j], a[p][j]);
      std::swap(b[k], b[p]);
    }
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    double sum = b[k];
    for (int j = k + 1; j < n; ++j) sum -= a[k][j] * b[j];
    b[k] = sum / a[k][k];
  }
  return true;
}

double MinShape(LayerRegime regime) {
  switch (regime) {
    case LayerRegime::kLaminar: return kMinLaminarShape;
    case LayerRegime::kTurbulent: return kMinTurbulentShape;
    case LayerRegime::kWake: return kMinWakeShape;
  }
  return kMinTurbulentShape;
}

// Solves station b of the step from the guess in *b. False when Newton's
// method finds no solution.
bool SolveStation(const Step& st, ViscousStationState* b) {
  const int n = Unknowns(st.regime);
  double x[4] = {b->theta, b->H, b->ue, std::max(b->ctau, kMinShearStress)};
  const double hMin = MinShape(st.regime);
  x[1] = std::clamp(x[1], hMin + 1e-6, kMaxShape);
  LayerClosure cb;
  bool converged = false;
  // The Jacobian (by differences) is kept while the steps shrink fast
  // (`fresh`: the one in hand will do).
  double jacobian[4][4];
  bool fresh = false;
  double lastStep = 0.0;
  for (int iteration = 0; iteration < kMaxNewtonSteps; ++iteration) {
    double r[4];
    Residuals(st, x, r, &cb);
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(r[i])) return false;
    if (!fresh) {
      for (int j = 0; j < n; ++j) {
        double xp[4] = {x[0], x[1], x[2], x[3]};
        const double h = 1e-7 * std::max(std::fabs(x[j]), j == 1 ? 1.0 : 1e-12);
        xp[j] += h;
        double rp[4];
        Residuals(st, xp, rp, nullptr);
        for (int i = 0; i < n; ++i) jacobian[i][j] = (rp[i] - r[i]) / h;
      }
    }
    double J[4][4];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) J[i][j] = jacobian[i][j];
    double dx[4];
    for (int i = 0; i < n; ++i) dx[i] = -r[i];
    if (!SolveSmall(n, J, dx)) return false;
    // Limit the step: thicknesses and velocity by at most a factor of
    // two, the shape factor by at most one.
    double scale = 1.0;
    const double limits[4] = {0.5 * x[0], 1.0, 0.5 * x[2], 0.7 * x[3]};
    for (int i = 0; i < n; ++i) {
      if (std::fabs(dx[i]) * scale > limits[i]) scale = limits[i] / std::fabs(dx[i]);
    }
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
      x[i] += scale * dx[i];
      const double size = i == 1 ? 1.0 : std::fabs(x[i]);
      largest = std::max(largest, std::fabs(scale * dx[i]) / size);
    }
    x[1] = std::clamp(x[1], hMin, kMaxShape);
    if (n == 4) x[3] = std::clamp(x[3], kMinShearStress, kMaxShearStress);
    if (!(x[0] > 0.0) || !(x[2] > 0.0)) return false;
    if (largest < st.tolerance) {
      converged = true;
      break;
    }
    // A step that did not shrink fourfold asks for a new Jacobian.
    fresh = iteration == 0 || largest < 0.25 * lastStep;
    lastStep = largest;
  }
  double r[4];
  Residuals(st, x, r, &cb);
  double size = 0.0;
  for (int i = 0; i < n; ++i) size = std::max(size, std::fabs(r[i]));
  if (!converged && !(size < 1e-6)) return false;
  b->theta = x[0];
  b->H = x[1];
  b->ue = x[2];
  b->ctau = n == 4 ? x[3] : 0.0;
  b->cf = cb.cf;
  return true;
}

// One station of the march: the upstream state a, the step length, the
// other stations' edge velocity and the self-influence coefficient. With
// `warm` (the station's solution of the previous iteration, in the same
// regime) Newton's method starts from there, and from *b when that fails.
bool AdvanceStation(LayerRegime regime, const ViscousStationState& a, double ds, double ueExt,
                    double coef, double reynolds, ViscousStationState* b,
                    const ViscousStationState* warm = nullptr,
                    double tolerance = kNewtonTolerance) {
  Step st;
  st.regime = regime;
  st.a = a;
  st.ca = EvaluateClosure(regime, a.theta, a.H, a.ue, a.ctau, reynolds);
  st.ds = ds;
  st.ueExt = ueExt;
  st.coef = coef;
  st.reynolds = reynolds;
  st.tolerance = tolerance;
  if (warm != nullptr) {
    ViscousStationState start = *b;
    start.theta = warm->theta;
    start.H = warm->H;
    start.ue = warm->ue;
    if (regime != LayerRegime::kLaminar) start.ctau = warm->ctau;
    if (SolveStation(st, &start)) {
      *b = start;
      return true;
    }
  }
  return SolveStation(st, b);
}

double AmplificationRate(const ViscousStationState& x, double reynolds) {
  const double H = std::clamp(x.H, 1.05, kMaxShape);
  const double reTheta = reynolds * x.ue * x.theta;
  if (reTheta < EnvelopeCriticalReTheta(H)) return 0.0;
  return std::max(EnvelopeGrowthRate(H, x.theta), 0.0);
}

// The stations of one surface as the march walks them.
struct SurfaceStation {
  int element = 0;
  double s = 0.0;
  double xc = 0.0;
  double ueExt = 0.0;
  double coef = 0.0;
};

struct MarchOutcome {
  bool ok = true;
  double failXc = 0.0;
  TransitionKind transition = TransitionKind::kNone;
  double transitionXc = 1.0;
  int carried = 0;  // stations at the trailing edge that carry the last marched layer
};

// Marches one surface with the local interaction law. `guess` holds the
// states of the previous iteration at the same stations (or none).
MarchOutcome MarchCoupled(const std::vector<SurfaceStation>& stations, double reynolds,
                          double ncrit, std::optional<double> forcedXc, int leadingEdgeStation,
                          double chordLength, const double* massPrevious, bool firstPass,
                          const ViscousStationState* previous,
                          std::vector<ViscousStationState>* states, bool sharpLeadingEdge = false,
                          double tolerance = kNewtonTolerance) {
  // The previous iteration's state of an element, when it had one in the
  // regime asked for.
  auto warm = [&](int element, bool turbulentState) -> const ViscousStationState* {
    if (previous == nullptr) return nullptr;
    const ViscousStationState& x = previous[element];
    if (x.element != element || x.turbulent != turbulentState || !(x.theta > 0.0)) return nullptr;
    return &x;
  };
  MarchOutcome outcome;
  const int count = static_cast<int>(stations.size());
  states->resize(static_cast<size_t>(count));
  // The stations at the stagnation point: the Hiemenz flow, whose momentum
  // thickness theta^2 = 0.075 nu s / Ue (Thwaites' integral for Ue
  // proportional to s) is the same at every one of them; taken from the
  // first station whose velocity is clear of the stagnation point's.
  // At the sharp leading edge of a plate the first station takes Blasius'
  // theta = 0.664 (nu s / Ue)^(1/2), H = 2.591.
  int start = 0;
  while (!sharpLeadingEdge && start + 1 < count &&
         stations[static_cast<size_t>(start)].ueExt < kStagnationVelocity) {
    ++start;
  }
  {
    const SurfaceStation& p = stations[static_cast<size_t>(start)];
    const double ue = std::max(p.ueExt, 1e-6);
    const double theta = sharpLeadingEdge ? 0.664 * std::sqrt(p.s / (reynolds * ue))
                                          : std::sqrt(0.075 * p.s / (reynolds * ue));
    for (int k = 0; k <= start; ++k) {
      const SurfaceStation& pk = stations[static_cast<size_t>(k)];
      ViscousStationState& b = (*states)[static_cast<size_t>(k)];
      b = ViscousStationState{};
      b.theta = theta;
      b.H = sharpLeadingEdge ? kBlasiusShape : kStagnationShape;
      b.ue = std::max(pk.ueExt + pk.coef * massPrevious[k], 1e-6);
      b.s = pk.s;
      b.xc = pk.xc;
      b.element = pk.element;
      b.cf = EvaluateClosure(LayerRegime::kLaminar, theta, b.H, b.ue, 0.0, reynolds).cf;
    }
  }
  bool turbulent = false;
  // The element that touches the trailing edge carries the velocity the
  // Kutta condition gives it, not one of the surface's shape: its layer is
  // that of the station before.
  // The same holds for the last few per cent of the chord, where the
  // inviscid velocity falls towards the rear stagnation point of the
  // closed trailing edge (see kTrailingEdgeCut): the layer of the last
  // station ahead of the cut is carried to the trailing edge.
  int marched = chordLength > 0.0 ? count - 1 : count;
  const double sEnd = stations.back().s;
  while (chordLength > 0.0 && marched > start + 2 &&
         sEnd - stations[static_cast<size_t>(marched - 1)].s < kCarriedLength * chordLength) {
    --marched;
  }
  for (int i = start + 1; i < marched; ++i) {
    const SurfaceStation& p = stations[static_cast<size_t>(i)];
    const ViscousStationState a = (*states)[static_cast<size_t>(i - 1)];
    ViscousStationState& b = (*states)[static_cast<size_t>(i)];
    const double ds = p.s - a.s;
    // The first pass has no mass defect of its own to start from: its law
    // acts on the growth from the station upstream.
    const double ueExt =
        firstPass ? p.ueExt + p.coef * (massPrevious[i] - a.ue * a.H * a.theta) : p.ueExt;
    ViscousStationState guess = a;
    guess.ue = std::max(ueExt + p.coef * a.ue * a.H * a.theta, 1e-4);
    bool solved = false;
    if (!turbulent) {
      ViscousStationState lam = guess;
      solved = AdvanceStation(LayerRegime::kLaminar, a, ds, ueExt, p.coef, reynolds, &lam,
                              warm(p.element, false), tolerance);
      bool breakdown = false;
      if (!solved && (a.cf < 0.0 || a.H > kBubbleTransitionShape)) {
        // The laminar layer separated (or is about to, its shape factor
        // beyond that of a turbulent start) and its equations end: a short
        // bubble, turbulent from the station upstream on.
        lam = a;
        lam.amplification = ncrit;
        solved = breakdown = true;
      }
      if (solved) {
        lam.amplification =
            a.amplification +
            0.5 * ds * (AmplificationRate(a, reynolds) + AmplificationRate(lam, reynolds));
        double f = -1.0;
        TransitionKind kind = TransitionKind::kFree;
        if (breakdown) {
          f = 0.0;
        } else if (lam.amplification >= ncrit) {
          f = (ncrit - a.amplification) / (lam.amplification - a.amplification);
        }
        if (forcedXc && i >= leadingEdgeStation && p.xc >= *forcedXc) {
          const double g = std::clamp((*forcedXc - a.xc) / (p.xc - a.xc), 0.0, 1.0);
          if (f < 0.0 || g < f) {
            f = g;
            kind = TransitionKind::kForced;
          }
        }
        if (f >= 0.0) {
          // Laminar to the transition point, turbulent from there.
          ViscousStationState t = a;
          t.theta = a.theta + f * (lam.theta - a.theta);
          t.H = a.H + f * (lam.H - a.H);
          t.ue = a.ue + f * (lam.ue - a.ue);
          if (breakdown) t.H = std::min(t.H, kBubbleTransitionShape);
          const LayerClosure ct =
              EvaluateClosure(LayerRegime::kTurbulent, t.theta, t.H, t.ue, 0.0, reynolds);
          t.ctau = std::clamp(TransitionShearStress(t.H, ct.ctauEq), kMinShearStress, kMaxShearStress);
          ViscousStationState turb = lam;
          turb.ctau = t.ctau;
          turb.H = std::max(std::min(lam.H, 2.5), kMinTurbulentShape + 0.1);
          solved = AdvanceStation(LayerRegime::kTurbulent, t, std::max((1.0 - f) * ds, 1e-12),
                                  ueExt, p.coef, reynolds, &turb);
          if (!solved && t.H > kBubbleTransitionShape && (a.cf < 0.0 || lam.cf < 0.0)) {
            // Transition deep in a laminar separation bubble: the turbulent
            // equations have no solution from a shape factor far beyond the
            // turbulent closure's range, and the layer starts from the
            // bubble's transition shape instead, as after a breakdown.
            t.H = kBubbleTransitionShape;
            const LayerClosure cs =
                EvaluateClosure(LayerRegime::kTurbulent, t.theta, t.H, t.ue, 0.0, reynolds);
            t.ctau = std::clamp(TransitionShearStress(t.H, cs.ctauEq), kMinShearStress, kMaxShearStress);
            turb = lam;
            turb.ctau = t.ctau;
            turb.H = std::max(std::min(lam.H, 2.5), kMinTurbulentShape + 0.1);
            solved = AdvanceStation(LayerRegime::kTurbulent, t, std::max((1.0 - f) * ds, 1e-12),
                                    ueExt, p.coef, reynolds, &turb);
          }
          if (solved) {
            const bool bubble = breakdown || a.cf < 0.0 || lam.cf < 0.0;
            outcome.transition = kind == TransitionKind::kFree && bubble
                                     ? TransitionKind::kLaminarSeparation
                                     : kind;
            outcome.transitionXc = a.xc + f * (p.xc - a.xc);
            turbulent = true;
            b = turb;
            b.turbulent = true;
            b.amplification = ncrit;
          }
        } else {
          b = lam;
        }
      }
    } else {
      ViscousStationState turb = guess;
      turb.ctau = a.ctau;
      solved = AdvanceStation(LayerRegime::kTurbulent, a, ds, ueExt, p.coef, reynolds, &turb,
                              warm(p.element, true), tolerance);
      if (solved) {
        b = turb;
        b.turbulent = true;
      }
    }
    if (!solved) {
      outcome.ok = false;
      outcome.failXc = p.xc;
      return outcome;
    }
    b.s = p.s;
    b.xc = p.xc;
    b.element = p.element;
  }
  for (int k = std::max(marched, start + 1); k < count; ++k) {
    const SurfaceStation& p = stations[static_cast<size_t>(k)];
    ViscousStationState& b = (*states)[static_cast<size_t>(k)];
    b = (*states)[static_cast<size_t>(k - 1)];
    b.s = p.s;
    b.xc = p.xc;
    b.element = p.element;
  }
  outcome.carried = count - std::max(marched, start + 1);
  return outcome;
}

void Clear(ViscousFlowResult* out) {
  out->where.clear();
  out->iterations = 0;
  out->largestChange = 0.0;
  out->dragCoefficient = out->lossCoefficient = 0.0;
  out->trailingEdgeSeparated = false;
  for (ViscousSurface& surface : out->surfaces) {
    surface.stations.clear();
    surface.transition = TransitionKind::kNone;
    surface.transitionXc = 1.0;
    surface.separations.clear();
  }
  out->wake.clear();
}

// The inviscid figures, marked as such, and why there is no coupled solution.
bool FailWith(ViscousFlowResult* out, const ViscousFlowInput& input, ViscousFailure failure,
              std::string message, std::string where) {
  out->status = Status::Error(std::move(message));
  out->failure = failure;
  out->where = std::move(where);
  out->inviscidOnly = true;
  if (input.inviscid != nullptr) {
    out->beta2Deg = input.inviscid->beta2;
    out->CL = input.inviscid->CL;
    out->circulation = input.inviscid->circulation;
    out->pd = input.inviscid->pd;
  }
  return false;
}

LayerStation ToStation(const ViscousStationState& x, LayerState state) {
  LayerStation st;
  st.xc = x.xc;
  st.s = x.s;
  st.ue = x.ue;
  st.theta = x.theta;
  st.deltaStar = x.H * x.theta;
  st.H = x.H;
  st.cf = x.cf;
  st.state = state;
  return st;
}

void Grow(std::vector<double>& list, size_t size) {
  if (list.size() < size) list.resize(size);
}

}  // namespace

Status MarchEdgeFlow(const SurfaceEdgeFlow& edge, const BoundaryLayerOptions& options,
                     int surface, ViscousSurface* out) {
  out->stations.clear();
  out->separations.clear();
  out->transition = TransitionKind::kNone;
  out->transitionXc = 1.0;
  if (Status status = CheckBoundaryLayerOptions(options); !status) return status;
  if (edge.stations < kMinSurfaceStations || edge.s == nullptr || edge.ue == nullptr ||
      edge.xc == nullptr) {
    return Status::Error("the edge flow has too few stations");
  }
  std::vector<SurfaceStation> stations(static_cast<size_t>(edge.stations));
  std::vector<double> mass(static_cast<size_t>(edge.stations), 0.0);
  for (int k = 0; k < edge.stations; ++k) {
    SurfaceStation& p = stations[static_cast<size_t>(k)];
    p.element = k;
    p.s = edge.s[k];
    p.xc = edge.xc[k];
    p.ueExt = edge.ue[k];
    if (!(p.ueExt > 0.0) || !std::isfinite(p.s) || (k > 0 && !(p.s > edge.s[k - 1]))) {
      return Status::Error(StringPrintf("station %d of the edge flow is not sound", k + 1));
    }
  }
  std::vector<ViscousStationState> states;
  const MarchOutcome outcome =
      MarchCoupled(stations, options.reynolds, options.ncrit,
                   options.forcedTransition[static_cast<size_t>(surface)], edge.leadingEdgeStation,
                   0.0, mass.data(), false, nullptr, &states, edge.ueStart > 0.0);
  if (!outcome.ok) {
    return Status::Error(StringPrintf("the %s surface's layer has no solution at x/c = %g",
                                      SurfaceName(surface), outcome.failXc));
  }
  out->transition = outcome.transition;
  out->transitionXc = outcome.transition == TransitionKind::kNone ? 1.0 : outcome.transitionXc;
  for (const ViscousStationState& x : states) {
    out->stations.push_back(ToStation(
        x, x.cf < 0.0 ? LayerState::kSeparated
                      : (x.turbulent ? LayerState::kTurbulent : LayerState::kLaminar)));
  }
  return Status::Ok();
}

bool SolveViscousFlow(const ViscousFlowInput& input, const BoundaryLayerOptions& options,
                      ViscousFlowResult* out, ViscousFlowScratch& scratch) {
  Clear(out);
  if (Status status = CheckBoundaryLayerOptions(options); !status) {
    return FailWith(out, input, ViscousFailure::kInvalidInput, status.message, "");
  }
  if (input.flow == nullptr || input.inviscid == nullptr || input.X == nullptr ||
      input.Y == nullptr || input.points < kMinFlowPoints ||
      input.inviscid->pd.count != input.points - 1 || !(input.W1 > 0.0) ||
      !std::isfinite(input.W1) || !(std::fabs(input.beta1Deg) < 90.0)) {
    return FailWith(out, input, ViscousFailure::kInvalidInput,
                    "the coupled solution needs a solved flow of the same contour", "");
  }
  const FlowScratch& flow = *input.flow;
  const int E = input.points - 1;
  const int T = E / 2;
  const double* X = input.X;
  const double* Y = input.Y;
  const double chord = ContourChord(input.points, X, Y);
  const double reynolds = options.reynolds / chord;  // on Ue / W1 and the contour's lengths
  const CascadeFrame frame = MakeCascadeFrame(chord, input.pitchChord, input.staggerDeg);
  const bool isolated = !frame.cascade;
  out->isolated = isolated;
  const double s = frame.pitch;
  const double* ds = flow.ds.data();
  const double* xm = flow.xm.data();
  const double* ym = flow.ym.data();
  const double* gx = flow.gx.data();
  const double* gy = flow.gy.data();

  // The wake line: from the trailing edge in the outlet flow direction,
  // stations stretched from the size of the trailing-edge elements.
  const int W = kWakeStations;
  const int sources = E + W - 1;
  const auto es = static_cast<size_t>(E), ws = static_cast<size_t>(W),
             ns = static_cast<size_t>(sources);
  Grow(scratch.influence, es * ns);
  Grow(scratch.wakeVortex, ws * es);
  Grow(scratch.wakeSource, ws * ns);
  for (auto* list : {&scratch.sx, &scratch.sy, &scratch.q}) Grow(*list, ns);
  for (auto* list : {&scratch.wx, &scratch.wy, &scratch.wd, &scratch.ueWake, &scratch.massWake,
                     &scratch.coefWake}) {
    Grow(*list, ws);
  }
  if (scratch.byElement.size() < es) scratch.byElement.resize(es);
  for (ViscousStationState& x : scratch.byElement) x = ViscousStationState{};
  for (auto* list : {&scratch.tangential, &scratch.work, &scratch.gamma, &scratch.mass,
                     &scratch.coef}) {
    Grow(*list, es);
  }
  // The wake line leaves the trailing edge along the bisector of its two
  // surfaces and turns into the outlet flow direction over kWakeTurn
  // chords, as the mean streamline does.
  const double xTe = X[T + 1], yTe = Y[T + 1];
  double bisectorDeg = input.inviscid->beta2;
  {
    const double ux = X[T + 1] - X[T], uy = Y[T + 1] - Y[T];
    const double lx = X[T + 1] - X[T + 2], ly = Y[T + 1] - Y[T + 2];
    const double lu = std::hypot(ux, uy), ll = std::hypot(lx, ly);
    const double bx = ux / lu + lx / ll, by = uy / lu + ly / ll;
    if (std::hypot(bx, by) > 1e-9) {
      const double DX = bx * frame.cosLambda - by * frame.sinLambda;
      const double DY = bx * frame.sinLambda + by * frame.cosLambda;
      bisectorDeg = std::atan2(DY, DX) * kRadToDeg;
      // Only a bisector that leaves downstream.
      if (!(DX > 0.0)) bisectorDeg = input.inviscid->beta2;
    }
  }
  auto wakeAngleDeg = [&](double d) {
    const double blend = std::exp(-d / (kWakeTurn * chord));
    return input.inviscid->beta2 + (bisectorDeg - input.inviscid->beta2) * blend;
  };
  Grow(scratch.wcos, ws);
  Grow(scratch.wsin, ws);
  {
    const double length = kWakeLengthChords * chord;
    const double first = std::max(0.5 * (ds[T - 1] + ds[T]), kWakeFirstSpacing * chord);
    // Geometric stretching: first * (r^W - 1) / (r - 1) = length.
    double lo = 1.0 + 1e-9, hi = 2.0;
    for (int k = 0; k < 100; ++k) {
      const double r = 0.5 * (lo + hi);
      const double total = first * (std::pow(r, W) - 1.0) / (r - 1.0);
      (total > length ? hi : lo) = r;
    }
    const double r = 0.5 * (lo + hi);
    double d = 0.5 * first, h = first;
    double x = xTe, y = yTe, previous = 0.0;
    for (int w = 0; w < W; ++w) {
      double dx = 0.0, dy = 0.0;
      BladeDirection(frame, wakeAngleDeg(0.5 * (previous + d)), &dx, &dy);
      x += (d - previous) * dx;
      y += (d - previous) * dy;
      const double angle = wakeAngleDeg(d) * kDegToRad;
      scratch.wd[static_cast<size_t>(w)] = d;
      scratch.wx[static_cast<size_t>(w)] = x;
      scratch.wy[static_cast<size_t>(w)] = y;
      scratch.wcos[static_cast<size_t>(w)] = std::cos(angle);
      scratch.wsin[static_cast<size_t>(w)] = std::sin(angle);
      previous = d;
      d += h;
      h *= r;
    }
  }
  const double* const wcos = scratch.wcos.data();
  const double* const wsin = scratch.wsin.data();
  // Sources: the contour's points (point k + 1 between elements k - 1 and
  // k), then between successive wake stations.
  for (int k = 0; k < E; ++k) {
    scratch.sx[static_cast<size_t>(k)] = X[k + 1];
    scratch.sy[static_cast<size_t>(k)] = Y[k + 1];
  }
  for (int w = 1; w < W; ++w) {
    scratch.sx[static_cast<size_t>(E + w - 1)] = 0.5 * (scratch.wx[static_cast<size_t>(w - 1)] + scratch.wx[static_cast<size_t>(w)]);
    scratch.sy[static_cast<size_t>(E + w - 1)] = 0.5 * (scratch.wy[static_cast<size_t>(w - 1)] + scratch.wy[static_cast<size_t>(w)]);
  }
  // Influence of every unit source on the elements' tangential velocity
  // and on the wake's velocity along the wake line; of every element's
  // vortex on the wake.
  const double core = kSourceCore * chord;
  for (int k = 0; k < sources; ++k) {
    double* column = scratch.influence.data() + static_cast<size_t>(k) * es;
    const double xs = scratch.sx[static_cast<size_t>(k)], ys = scratch.sy[static_cast<size_t>(k)];
    for (int i = 0; i < E; ++i) {
      const FrameVelocity u = SourceVelocity(frame, xm[i], ym[i], xs, ys, core);
      column[i] = u.u * flow.cosPhi[static_cast<size_t>(i)] + u.v * flow.sinPhi[static_cast<size_t>(i)];
    }
    double* wakeColumn = scratch.wakeSource.data() + static_cast<size_t>(k) * ws;
    for (int w = 0; w < W; ++w) {
      const FrameVelocity u = SourceVelocity(frame, scratch.wx[static_cast<size_t>(w)],
                                             scratch.wy[static_cast<size_t>(w)], xs, ys, core);
      wakeColumn[w] = u.u * wcos[w] + u.v * wsin[w];
    }
  }
  for (int j = 0; j < E; ++j) {
    double* column = scratch.wakeVortex.data() + static_cast<size_t>(j) * ws;
    for (int w = 0; w < W; ++w) {
      const FrameVelocity u = VortexVelocity(frame, scratch.wx[static_cast<size_t>(w)],
                                             scratch.wy[static_cast<size_t>(w)], xm[j], ym[j]);
      column[w] = ds[j] * (u.u * wcos[w] + u.v * wsin[w]);
    }
  }
  // Self-influence of a station's mass defect: the source and the sink at
  // its two ends, half a spacing away; doubled on the blade, whose vortex
  // sheet mirrors a velocity along the wall.
  // Below a hundredth of the chord (the fine elements at the edges) the
  // law keeps that spacing's value: a layer is thicker than such elements,
  // and a law far stiffer than the rest of the surface's slows the outer
  // iteration down.
  const double lawSpacing = kLawSpacing * chord;
  for (int i = 0; i < E; ++i)
    scratch.coef[static_cast<size_t>(i)] = 4.0 / (kPi * std::max(ds[i], lawSpacing));
  for (int w = 0; w < W; ++w) {
    const double d = scratch.wd[static_cast<size_t>(w)];
    double before = w == 0 ? d : 0.5 * (d - scratch.wd[static_cast<size_t>(w - 1)]);
    double after = w + 1 < W ? 0.5 * (scratch.wd[static_cast<size_t>(w + 1)] - d) : before;
    before = std::max(before, 0.5 * lawSpacing);
    after = std::max(after, 0.5 * lawSpacing);
    scratch.coefWake[static_cast<size_t>(w)] = 1.0 / (2.0 * kPi * before) + 1.0 / (2.0 * kPi * after);
  }

  double gammaX = 0.0, gammaY = 0.0;
  for (int i = 0; i < E; ++i) {
    gammaX += gx[i] * ds[i];
    gammaY += gy[i] * ds[i];
  }
  const double beta1 = input.beta1Deg * kDegToRad;
  const double U1 = input.W1 * std::cos(beta1), V1 = input.W1 * std::sin(beta1);

  double* const m = scratch.mass.data();
  double* const mw = scratch.massWake.data();
  double* const q = scratch.q.data();
  double* const gamma = scratch.gamma.data();
  double* const ueWake = scratch.ueWake.data();
  std::fill(m, m + E, 0.0);
  std::fill(mw, mw + W, 0.0);
  auto element = [&](int j) { return (T + j) % E; };  // walk position -> element

  int stagnation = -1;
  double circulation = 0.0;
  // The flow of the current mass defect: sources, the sheet's response, the
  // combination with the onset flow; then the wake's velocity.
  auto flowOfMass = [&]() {
    // Sources from the mass defect in the march's order.
    for (int k = 0; k < sources; ++k) q[k] = 0.0;
    for (int j = 0; j + 1 < E; ++j) {
      const int node = (T + j + 1) % E;
      const double ma = m[element(j)], mb = m[element(j + 1)];
      if (j + 1 <= stagnation) q[node] = ma - mb;
      else if (j == stagnation) q[node] = ma + mb;
      else q[node] = mb - ma;
    }
    q[T] = mw[0] - m[element(0)] - m[element(E - 1)];
    for (int w = 1; w < W; ++w) q[E + w - 1] = mw[w] - mw[w - 1];
    // The mass defect is on W1.
    double total = 0.0;
    for (int k = 0; k < sources; ++k) {
      q[k] *= input.W1;
      total += q[k];
    }
    double* t = scratch.tangential.data();
    for (int i = 0; i < E; ++i) t[i] = 0.0;
    for (int k = 0; k < sources; ++k) {
      if (q[k] == 0.0) continue;
      const double* column = scratch.influence.data() + static_cast<size_t>(k) * es;
      for (int i = 0; i < E; ++i) t[i] += column[i] * q[k];
    }
    // A source field has no circulation about the contour; the sum of its
    // discrete tangential velocities over the elements is not quite zero
    // (unequal elements beside a source), and the solver's system, whose
    // columns sum to zero, would take the remainder into the circulation.
    {
      double circulationOfSources = 0.0, perimeter = 0.0;
      for (int i = 0; i < E; ++i) {
        circulationOfSources += t[i] * ds[i];
        perimeter += ds[i];
      }
      const double mean = circulationOfSources / perimeter;
      for (int i = 0; i < E; ++i) t[i] -= mean;
    }
    SolveSheetResponse(flow, E, t, scratch.work.data());
    double gammaS = 0.0;
    for (int i = 0; i < E; ++i) gammaS += t[i] * ds[i];
    double U = U1, V = V1;
    if (isolated) {
      circulation = U * gammaX + V * gammaY + gammaS;
    } else {
      // Far upstream the sources' axial velocity is -Q / 2s, the vortices'
      // tangential velocity +Gamma / 2s: the onset of the periodic problem
      // is the mean of the inlet and the outlet flow.
      U = U1 + total / (2.0 * s);
      circulation = (U * gammaX + V1 * gammaY + gammaS) / (1.0 + gammaY / (2.0 * s));
      V = V1 - circulation / (2.0 * s);
    }
    for (int i = 0; i < E; ++i) gamma[i] = U * gx[i] + V * gy[i] + t[i];
    for (int w = 0; w < W; ++w) ueWake[w] = U * wcos[w] + V * wsin[w];
    for (int j = 0; j < E; ++j) {
      const double* column = scratch.wakeVortex.data() + static_cast<size_t>(j) * ws;
      for (int w = 0; w < W; ++w) ueWake[w] += column[w] * gamma[j];
    }
    for (int k = 0; k < sources; ++k) {
      if (q[k] == 0.0) continue;
      const double* column = scratch.wakeSource.data() + static_cast<size_t>(k) * ws;
      for (int w = 0; w < W; ++w) ueWake[w] += column[w] * q[k];
    }
  };

  // The stagnation point: where the velocity turns from running towards the
  // lower trailing edge to running towards the upper one, nearest the
  // leading edge.
  auto findStagnation = [&](double* fraction) {
    const int leadingEdge = E - T;
    int best = -1;
    double nearest = 0.0;
    for (int j = 0; j + 1 < E; ++j) {
      const double va = gamma[element(j)], vb = gamma[element(j + 1)];
      if (va <= 0.0 && vb > 0.0) {
        const double distance = std::fabs(j + 0.5 - leadingEdge);
        if (best < 0 || distance < nearest) {
          best = j;
          nearest = distance;
          *fraction = va / (va - vb);
        }
      }
    }
    return best;
  };

  std::array<std::vector<SurfaceStation>, kSurfaces> stations;
  std::array<MarchOutcome, kSurfaces> outcomes;
  double fraction = 0.0;
  stagnation = -1;
  flowOfMass();  // the inviscid flow
  stagnation = findStagnation(&fraction);
  if (stagnation < 0) {
    return FailWith(out, input, ViscousFailure::kNoStagnationPoint,
                    "no stagnation point on the contour", "");
  }
  bool converged = false;
  double change = 0.0;
  int iteration = 0;
  std::vector<ViscousStationState>& wakeStates = scratch.wakeMarch;
  for (iteration = 1; iteration <= kMaxInteractionIterations; ++iteration) {
    // The stations need no more accuracy than the coupling has reached.
    const double newtonTolerance =
        iteration == 1 ? kLooseNewtonTolerance
                       : std::clamp(0.01 * change, kNewtonTolerance, kLooseNewtonTolerance);
    // Stations of both surfaces on the current flow.
    for (int surface = 0; surface < kSurfaces; ++surface) {
      std::vector<SurfaceStation>& list = stations[static_cast<size_t>(surface)];
      list.clear();
      const int step = surface == kUpperSurface ? 1 : -1;
      const int first = surface == kUpperSurface ? stagnation + 1 : stagnation;
      const int last = surface == kUpperSurface ? E - 1 : 0;
      const double gap = 0.5 * (ds[element(stagnation)] + ds[element(stagnation + 1)]);
      double arc = (surface == kUpperSurface ? 1.0 - fraction : fraction) * gap;
      arc = std::max(arc, 1e-6 * chord);
      for (int j = first;; j += step) {
        const int i = element(j);
        if (j != first) arc += 0.5 * (ds[element(j - step)] + ds[i]);
        SurfaceStation p;
        p.element = i;
        p.s = arc;
        p.xc = xm[i] / chord;
        const double along = step > 0 ? gamma[i] : -gamma[i];
        p.coef = scratch.coef[static_cast<size_t>(i)];
        p.ueExt = along / input.W1 - p.coef * m[i];  // m on W1
        list.push_back(p);
        if (j == last) break;
      }
      if (static_cast<int>(list.size()) < kMinSurfaceStations) {
        return FailWith(out, input, ViscousFailure::kNoStagnationPoint,
                        StringPrintf("the stagnation point leaves the %s surface too few stations",
                                     SurfaceName(surface)),
                        SurfaceName(surface));
      }
    }
    // March both surfaces, then the wake.
    for (int surface = 0; surface < kSurfaces; ++surface) {
      const std::vector<SurfaceStation>& list = stations[static_cast<size_t>(surface)];
      int leadingEdgeStation = 0;
      for (int k = 1; k < static_cast<int>(list.size()); ++k)
        if (list[static_cast<size_t>(k)].xc < list[static_cast<size_t>(leadingEdgeStation)].xc) leadingEdgeStation = k;
      double* previous = scratch.work.data();
      for (size_t k = 0; k < list.size(); ++k) previous[k] = m[list[k].element];
      std::vector<ViscousStationState>& states = scratch.march[static_cast<size_t>(surface)];
      outcomes[static_cast<size_t>(surface)] =
          MarchCoupled(list, reynolds, options.ncrit, options.forcedTransition[static_cast<size_t>(surface)],
                       leadingEdgeStation, chord, previous, iteration == 1,
                       iteration == 1 ? nullptr : scratch.byElement.data(), &states, false,
                       newtonTolerance);
      if (!outcomes[static_cast<size_t>(surface)].ok) {
        return FailWith(out, input, ViscousFailure::kLayerBreakdown,
                        StringPrintf("the %s surface's layer has no solution at x/c = %g (iteration %d)",
                                     SurfaceName(surface), outcomes[static_cast<size_t>(surface)].failXc, iteration),
                        StringPrintf("%s surface, x/c = %g", SurfaceName(surface),
                                     outcomes[static_cast<size_t>(surface)].failXc));
      }
    }
    // The wake starts from the sum of both layers at the trailing edge.
    {
      const ViscousStationState& up = scratch.march[kUpperSurface].back();
      const ViscousStationState& lo = scratch.march[kLowerSurface].back();
      ViscousStationState a;
      a.theta = up.theta + lo.theta;
      a.H = (up.H * up.theta + lo.H * lo.theta) / a.theta;
      a.ue = 0.5 * (up.ue + lo.ue);
      auto shear = [&](const ViscousStationState& x) {
        if (x.turbulent) return x.ctau;
        const LayerClosure c = EvaluateClosure(LayerRegime::kTurbulent, x.theta, x.H, x.ue, 0.0, reynolds);
        return TransitionShearStress(x.H, c.ctauEq);
      };
      a.ctau = std::clamp((shear(up) * up.theta + shear(lo) * lo.theta) / a.theta, kMinShearStress, kMaxShearStress);
      a.s = 0.0;
      a.xc = xTe / chord;
      a.turbulent = true;
      wakeStates.resize(ws);
      for (int w = 0; w < W; ++w) {
        ViscousStationState b = a;
        const double coef = scratch.coefWake[static_cast<size_t>(w)];
        double ueExt = ueWake[w] / input.W1 - coef * mw[w];
        if (iteration == 1) ueExt += coef * (mw[w] - a.ue * a.H * a.theta);
        b.ue = std::max(ueExt + coef * a.ue * a.H * a.theta, 1e-4);
        b.H = std::max(a.H * 0.98, kMinWakeShape + 1e-4);
        const double step = scratch.wd[static_cast<size_t>(w)] - a.s;
        if (!AdvanceStation(LayerRegime::kWake, a, step, ueExt, coef, reynolds, &b, nullptr,
                            newtonTolerance)) {
          const double xc = scratch.wx[static_cast<size_t>(w)] / chord;
          return FailWith(out, input, ViscousFailure::kLayerBreakdown,
                          StringPrintf("the wake has no solution at x/c = %g (iteration %d)", xc, iteration),
                          StringPrintf("wake, x/c = %g", xc));
        }
        b.s = scratch.wd[static_cast<size_t>(w)];
        b.xc = scratch.wx[static_cast<size_t>(w)] / chord;
        b.turbulent = true;
        b.element = -1;
        wakeStates[static_cast<size_t>(w)] = b;
        a = b;
      }
    }
    // Each element's state, the next iteration's first guess.
    for (int surface = 0; surface < kSurfaces; ++surface) {
      for (const ViscousStationState& x : scratch.march[static_cast<size_t>(surface)]) {
        scratch.byElement[static_cast<size_t>(x.element)] = x;
      }
    }
    // The new mass defect; its flow; the change of the edge velocity.
    for (int surface = 0; surface < kSurfaces; ++surface) {
      for (const ViscousStationState& x : scratch.march[static_cast<size_t>(surface)]) {
        const double mass = x.ue * x.H * x.theta;
        m[x.element] = mass;
      }
    }
    for (int w = 0; w < W; ++w) {
      const ViscousStationState& x = wakeStates[static_cast<size_t>(w)];
      mw[w] = x.ue * x.H * x.theta;
    }
    flowOfMass();
    change = 0.0;
    out->where.clear();
    for (int surface = 0; surface < kSurfaces; ++surface) {
      const double sign = surface == kUpperSurface ? 1.0 : -1.0;
      const std::vector<ViscousStationState>& states = scratch.march[static_cast<size_t>(surface)];
      // Not the Kutta element, whose layer is copied from the one before.
      const size_t carried = static_cast<size_t>(outcomes[static_cast<size_t>(surface)].carried);
      for (size_t k = 0; k + carried < states.size(); ++k) {
        const ViscousStationState& x = states[k];
        const double d = std::fabs(sign * gamma[x.element] / input.W1 - x.ue);
        if (d > change) {
          change = d;
          out->where = StringPrintf("%s surface, x/c = %g", SurfaceName(surface), x.xc);
        }
      }
    }
    for (int w = 0; w < W; ++w) {
      const double d = std::fabs(ueWake[w] / input.W1 - wakeStates[static_cast<size_t>(w)].ue);
      if (d > change) {
        change = d;
        out->where = StringPrintf("wake, x/c = %g", wakeStates[static_cast<size_t>(w)].xc);
      }
    }
    if (!std::isfinite(change)) {
      return FailWith(out, input, ViscousFailure::kLayerBreakdown,
                      "the coupled solution is not finite", out->where);
    }
    const int found = findStagnation(&fraction);
    if (found < 0) {
      return FailWith(out, input, ViscousFailure::kNoStagnationPoint,
                      "the displaced flow has no stagnation point", "");
    }
    const bool moved = found != stagnation;
    stagnation = found;
    if (change < kInteractionTolerance && !moved) {
      converged = true;
      break;
    }
  }
  out->iterations = std::min(iteration, kMaxInteractionIterations);
  out->largestChange = change;
  if (!converged) {
    return FailWith(out, input, ViscousFailure::kNotConverged,
                    StringPrintf("the coupled solution has not converged in %d iterations (the "
                                 "edge velocity still changes by %g, most at the %s)",
                                 kMaxInteractionIterations, change, out->where.c_str()),
                    out->where);
  }

  // Results: the layers, the wake, the flow.
  for (int surface = 0; surface < kSurfaces; ++surface) {
    ViscousSurface& result = out->surfaces[static_cast<size_t>(surface)];
    const MarchOutcome& outcome = outcomes[static_cast<size_t>(surface)];
    result.transition = outcome.transition;
    result.transitionXc = outcome.transition == TransitionKind::kNone ? 1.0 : outcome.transitionXc;
    const std::vector<ViscousStationState>& states = scratch.march[static_cast<size_t>(surface)];
    bool inRegion = false;
    for (const ViscousStationState& x : states) {
      const bool reversed = x.cf < 0.0;
      result.stations.push_back(ToStation(
          x, reversed ? LayerState::kSeparated
                      : (x.turbulent ? LayerState::kTurbulent : LayerState::kLaminar)));
      if (reversed && !inRegion) {
        SeparatedRegion region;
        region.startXc = region.endXc = x.xc;
        region.laminar = !x.turbulent;
        region.reattached = false;
        result.separations.push_back(region);
        inRegion = true;
      } else if (reversed) {
        result.separations.back().endXc = x.xc;
      } else if (inRegion) {
        result.separations.back().reattached = true;
        inRegion = false;
      }
    }
    if (inRegion) out->trailingEdgeSeparated = true;
  }
  for (const ViscousStationState& x : wakeStates) out->wake.push_back(ToStation(x, LayerState::kTurbulent));

  const int lead = findStagnation(&fraction);
  {
    const int a = element(lead), b = element(lead + 1);
    out->stagnationXc = (xm[a] + fraction * (xm[b] - xm[a])) / chord;
  }
  const ViscousStationState& end = wakeStates.back();
  out->circulation = circulation;
  double tanBeta2 = std::tan(beta1);
  if (!isolated) tanBeta2 = (V1 - circulation / s) / U1;
  out->beta2Deg = std::atan(tanBeta2) * kRadToDeg;
  if (isolated) {
    out->CL = 2.0 * circulation / (input.W1 * chord);
    // Squire & Young (1937) on the wake's end.
    out->dragCoefficient = 2.0 * end.theta / chord * std::pow(end.ue, (end.H + 5.0) / 2.0);
  } else {
    const double tanBetaM = 0.5 * (std::tan(beta1) + tanBeta2);
    const double Wm = U1 * std::sqrt(1.0 + tanBetaM * tanBetaM);
    out->CL = 2.0 * circulation / (Wm * chord);
    // Lieblein & Roudebush (1956) on the wake's end.
    const double cosBeta1 = std::cos(beta1);
    const double cosBeta2 = 1.0 / std::sqrt(1.0 + tanBeta2 * tanBeta2);
    const double solidity = 1.0 / input.pitchChord;
    const double theta = end.theta / chord, H = end.H;
    const double blockage = 1.0 - theta * solidity * H / cosBeta2;
    const double ratio = cosBeta1 / cosBeta2;
    if (!(blockage > 0.0)) {
      return FailWith(out, input, ViscousFailure::kLayerBreakdown,
                      "the wake fills the passage", "wake");
    }
    out->lossCoefficient = 2.0 * theta * solidity / cosBeta2 * ratio * ratio *
                           (2.0 * H / (3.0 * H - 1.0)) / (blockage * blockage * blockage);
  }
  PressureDistribution& pd = out->pd;
  pd.count = E;
  for (int i = 0; i < E; ++i) {
    const double ratio = gamma[i] / input.W1;
    pd.cp[static_cast<size_t>(i + 1)] = 1.0 - ratio * ratio;
    pd.xc[static_cast<size_t>(i + 1)] = xm[i] / chord;
  }
  out->status = Status::Ok();
  out->failure = ViscousFailure::kNone;
  out->inviscidOnly = false;
  return true;
}

}  // namespace korvane
