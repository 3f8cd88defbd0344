// The boundary layers of a cascade solution: the stagnation point, the two
// surface marches, the wake at the trailing edge and the loading measures.
#include <cmath>
#include <numbers>

#include "base/text_format.h"
#include "bl/boundary_layer.h"

namespace korvane {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// A stagnation point this close to an element midpoint (in chords) puts
// that midpoint at the start of the march, where it carries no layer.
constexpr double kCoincidentStation = 1e-12;

bool Fail(BoundaryLayerResult* out, BoundaryLayerFailure failure, Status status) {
  out->status = std::move(status);
  out->failure = failure;
  for (SurfaceLayer& surface : out->surfaces) {
    surface.stations.clear();
    surface.transition = TransitionKind::kNone;
    surface.transitionXc = surface.transitionS = 0.0;
    surface.separated = false;
    surface.separationXc = surface.separationS = 0.0;
    surface.trailingEdge = LayerStation{};
  }
  out->stagnationXc = 0.0;
  out->isolated = false;
  out->lossAvailable = false;
  out->wakeTheta = out->wakeShape = 0.0;
  out->lossCoefficient = out->dragCoefficient = 0.0;
  out->loading = LoadingMetrics{};
  return false;
}

bool Fail(BoundaryLayerResult* out, BoundaryLayerFailure failure, std::string message) {
  return Fail(out, failure, Status::Error(std::move(message)));
}

Status CheckFlow(const SurfaceFlowView& flow) {
  if (flow.elements < kMinFlowPoints - 1 || flow.xm == nullptr || flow.ym == nullptr ||
      flow.ds == nullptr || flow.v == nullptr) {
    return Status::Error(
        StringPrintf("the surface flow has %d elements; a march needs the lists of at least %d",
                     flow.elements, kMinFlowPoints - 1));
  }
  if (!std::isfinite(flow.W1) || !(flow.W1 > 0.0)) {
    return Status::Error(StringPrintf("inlet velocity %g must be a positive number", flow.W1));
  }
  if (!std::isfinite(flow.chord) || !(flow.chord > 0.0)) {
    return Status::Error(StringPrintf("chord %g must be a positive number", flow.chord));
  }
  if (!std::isfinite(flow.pitchChord) || !(flow.pitchChord > 0.0)) {
    return Status::Error(
        StringPrintf("pitch/chord ratio %g must be a positive number", flow.pitchChord));
  }
  for (const double angle : {flow.beta1Deg, flow.beta2Deg}) {
    if (!std::isfinite(angle) || !(std::fabs(angle) < 90.0)) {
      return Status::Error(StringPrintf("flow angle %g degrees is not between -90 and 90", angle));
    }
  }
  for (int i = 0; i < flow.elements; ++i) {
    if (!std::isfinite(flow.xm[i]) || !std::isfinite(flow.ym[i]) || !std::isfinite(flow.v[i]) ||
        !std::isfinite(flow.ds[i]) || !(flow.ds[i] > 0.0)) {
      return Status::Error(StringPrintf(
          "element %d of the surface flow is not sound (midpoint %g %g, length %g, velocity %g)",
          i + 1, flow.xm[i], flow.ym[i], flow.ds[i], flow.v[i]));
    }
  }
  return Status::Ok();
}

// The contour as the marches walk it: position j = 0..E-1 is element
// (T + j) mod E, so that the lower surface runs from the trailing edge to
// the leading edge and the upper surface on from there to the trailing edge.
struct ContourWalk {
  int E = 0;
  int T = 0;
  int Element(int j) const { return (T + j) % E; }
};

// Builds the edge flow of one surface into the scratch lists: from the
// stagnation point, between walk positions `before` and `before` + 1 at
// fraction `f`, towards the upper (step +1) or the lower (step -1)
// trailing edge.
struct SurfaceBuild {
  int stations = 0;
  int leadingEdgeStation = 0;
  int wrongWay = -1;  // element whose velocity runs against the march (-1: none)
};

SurfaceBuild BuildSurface(const SurfaceFlowView& flow, const ContourWalk& walk, int before,
                          double f, int step, BoundaryLayerScratch& scratch) {
  SurfaceBuild build;
  const double chord = flow.chord;
  const int first = step > 0 ? before + 1 : before;
  const int last = step > 0 ? walk.E - 1 : 0;  // the element that touches the trailing edge
  const double gap = (flow.ds[walk.Element(before)] + flow.ds[walk.Element(before + 1)]) / 2.0;
  // Surface distance from the first station's midpoint to the trailing edge.
  double toTrailingEdge = flow.ds[walk.Element(first)] / 2.0;
  for (int j = first + step; j != last + step; j += step)
    toTrailingEdge += flow.ds[walk.Element(j)];

  double s = (step > 0 ? 1.0 - f : f) * gap;
  double lowestXc = 0.0;
  for (int j = first; j != last; j += step) {
    const int i = walk.Element(j);
    if (j != first) {
      const int previous = walk.Element(j - step);
      s += (flow.ds[previous] + flow.ds[i]) / 2.0;
      toTrailingEdge -= (flow.ds[previous] + flow.ds[i]) / 2.0;
    }
    if (toTrailingEdge < kTrailingEdgeCut * chord) break;
    if (s <= kCoincidentStation * chord) continue;
    const double along = step > 0 ? flow.v[i] : -flow.v[i];
    if (!(along > 0.0)) {
      build.wrongWay = i;
      return build;
    }
    const int k = build.stations++;
    scratch.xc[static_cast<size_t>(k)] = flow.xm[i] / chord;
    scratch.s[static_cast<size_t>(k)] = s / chord;
    scratch.ue[static_cast<size_t>(k)] = along / flow.W1;
    if (k == 0 || scratch.xc[static_cast<size_t>(k)] < lowestXc) {
      lowestXc = scratch.xc[static_cast<size_t>(k)];
      build.leadingEdgeStation = k;
    }
  }
  return build;
}

}  // namespace

double ContourChord(int n, const double* X, const double* Y) {
  const int T = (n - 1) / 2;
  const double dx = X[T + 1] - X[1];
  const double dy = Y[T + 1] - Y[1];
  return std::sqrt(dx * dx + dy * dy);
}

SurfaceFlowView ViewFlowSolution(const FlowScratch& scratch, const CascadeSolution& solution,
                                 double chord, double W1, double beta1Deg, double pitchChord) {
  SurfaceFlowView view;
  view.elements = solution.pd.count;
  view.xm = scratch.xm.data();
  view.ym = scratch.ym.data();
  view.ds = scratch.ds.data();
  view.v = scratch.v.data();
  view.W1 = W1;
  view.beta1Deg = beta1Deg;
  view.beta2Deg = solution.beta2;
  view.pitchChord = pitchChord;
  view.chord = chord;
  return view;
}

void ReserveBoundaryLayers(BoundaryLayerScratch& scratch, BoundaryLayerResult& result,
                           int elements) {
  if (elements > scratch.capacity) {
    const auto size = static_cast<size_t>(elements);
    scratch.xc.resize(size);
    scratch.s.resize(size);
    scratch.ue.resize(size);
    scratch.capacity = elements;
  }
  for (SurfaceLayer& surface : result.surfaces)
    surface.stations.reserve(static_cast<size_t>(elements));
}

bool SolveBoundaryLayers(const SurfaceFlowView& flow, const BoundaryLayerOptions& options,
                         BoundaryLayerResult* out, BoundaryLayerScratch& scratch) {
  if (Status status = CheckBoundaryLayerOptions(options); !status) {
    return Fail(out, BoundaryLayerFailure::kInvalidOptions, std::move(status));
  }
  if (Status status = CheckFlow(flow); !status) {
    return Fail(out, BoundaryLayerFailure::kInvalidFlow, std::move(status));
  }
  ReserveBoundaryLayers(scratch, *out, flow.elements);

  // The stagnation point: where the velocity turns from running towards
  // the lower trailing edge to running towards the upper one. Of several
  // such points (an irregular flow near the trailing edge) the one nearest
  // the leading edge, along the surface, is taken.
  const ContourWalk walk{flow.elements, flow.elements / 2};
  const int leadingEdge = walk.E - walk.T;  // walk position of element 0
  double leadingEdgeArc = 0.0;
  for (int j = 0; j < leadingEdge; ++j) leadingEdgeArc += flow.ds[walk.Element(j)];
  int stagnation = -1;
  double fraction = 0.0, nearest = 0.0;
  bool converging = false;
  double arc = flow.ds[walk.Element(0)] / 2.0;  // at the midpoint of position j
  for (int j = 0; j + 1 < walk.E; ++j) {
    const double va = flow.v[walk.Element(j)];
    const double vb = flow.v[walk.Element(j + 1)];
    const double gap = (flow.ds[walk.Element(j)] + flow.ds[walk.Element(j + 1)]) / 2.0;
    if (va <= 0.0 && vb > 0.0) {
      const double f = va / (va - vb);
      const double distance = std::fabs(arc + f * gap - leadingEdgeArc);
      if (stagnation < 0 || distance < nearest) {
        stagnation = j;
        fraction = f;
        nearest = distance;
      }
    } else if (va > 0.0 && vb <= 0.0) {
      converging = true;
    }
    arc += gap;
  }
  if (stagnation < 0) {
    if (converging) {
      return Fail(
          out, BoundaryLayerFailure::kReversedFlow,
          "reversed flow everywhere: the surface velocity runs from the trailing edge to the "
          "leading edge on both surfaces");
    }
    return Fail(out, BoundaryLayerFailure::kNoStagnationPoint,
                "no stagnation point: the surface velocity does not change sign between the two "
                "sides of the trailing edge");
  }
  {
    const int a = walk.Element(stagnation), b = walk.Element(stagnation + 1);
    out->stagnationXc = (flow.xm[a] + fraction * (flow.xm[b] - flow.xm[a])) / flow.chord;
  }

  for (int surface = 0; surface < kSurfaces; ++surface) {
    const int step = surface == kUpperSurface ? 1 : -1;
    const SurfaceBuild build = BuildSurface(flow, walk, stagnation, fraction, step, scratch);
    if (build.wrongWay >= 0) {
      return Fail(out, BoundaryLayerFailure::kSecondStagnationPoint,
                  StringPrintf("the flow on the %s surface turns back at x/c = %g, before the "
                               "trailing edge (a second stagnation point)",
                               SurfaceName(surface), flow.xm[build.wrongWay] / flow.chord));
    }
    if (build.stations < kMinSurfaceStations) {
      return Fail(out, BoundaryLayerFailure::kSurfaceTooShort,
                  StringPrintf("the stagnation point at x/c = %g leaves the %s surface %d stations "
                               "ahead of its trailing edge; a march needs %d",
                               out->stagnationXc, SurfaceName(surface), build.stations,
                               kMinSurfaceStations));
    }
    SurfaceEdgeFlow edge;
    edge.stations = build.stations;
    edge.xc = scratch.xc.data();
    edge.s = scratch.s.data();
    edge.ue = scratch.ue.data();
    edge.ueStart = 0.0;
    edge.leadingEdgeStation = build.leadingEdgeStation;
    SurfaceLayer& layer = out->surfaces[static_cast<size_t>(surface)];
    if (Status status = MarchSurface(edge, options, surface, &layer); !status) {
      return Fail(out, BoundaryLayerFailure::kNotFinite, std::move(status));
    }
  }

  // The wake at the trailing-edge stations, its mixed-out loss and the
  // section drag.
  const SurfaceLayer& upper = out->surfaces[kUpperSurface];
  const SurfaceLayer& lower = out->surfaces[kLowerSurface];
  const double cosBeta1 = std::cos(flow.beta1Deg * kDegToRad);
  const double cosBeta2 = std::cos(flow.beta2Deg * kDegToRad);
  const double tanBeta1 = std::tan(flow.beta1Deg * kDegToRad);
  const double tanBeta2 = std::tan(flow.beta2Deg * kDegToRad);
  const double solidity = 1.0 / flow.pitchChord;
  out->isolated = flow.pitchChord > kIsolatedPitchChord;
  out->wakeTheta = upper.trailingEdge.theta + lower.trailingEdge.theta;
  out->wakeShape = (upper.trailingEdge.deltaStar + lower.trailingEdge.deltaStar) / out->wakeTheta;
  out->lossAvailable = !upper.separated && !lower.separated;
  out->lossCoefficient = 0.0;
  out->dragCoefficient = 0.0;
  if (out->lossAvailable) {
    // Lieblein & Roudebush (1956): the wake of the trailing-edge plane mixed
    // out at constant axial velocity, on the inlet dynamic pressure.
    const double theta = out->wakeTheta, H = out->wakeShape;
    const double blockage = 1.0 - theta * solidity * H / cosBeta2;
    const double ratio = cosBeta1 / cosBeta2;
    if (blockage > 0.0) {
      out->lossCoefficient = 2.0 * theta * solidity / cosBeta2 * ratio * ratio *
                             (2.0 * H / (3.0 * H - 1.0)) / (blockage * blockage * blockage);
    } else {
      out->lossAvailable = false;  // the wake would fill the passage
    }
    // Squire & Young (1937): each surface's momentum thickness carried to
    // the far wake.
    for (const SurfaceLayer* layer : {&upper, &lower}) {
      const LayerStation& te = layer->trailingEdge;
      out->dragCoefficient += 2.0 * te.theta * std::pow(te.ue, (te.H + 5.0) / 2.0);
    }
    if (!out->lossAvailable) out->dragCoefficient = 0.0;
  }

  // The loading of the cascade. Axial velocity is the same at inlet and
  // outlet, so W2 / W1 = cos b1 / cos b2 and the change of the tangential
  // velocity is W1 cos b1 (tan b1 - tan b2).
  LoadingMetrics& loading = out->loading;
  loading = LoadingMetrics{};
  loading.deHaller = cosBeta1 / cosBeta2;
  loading.diffusionFactor =
      1.0 - loading.deHaller + std::fabs(cosBeta1 * (tanBeta1 - tanBeta2)) / (2.0 * solidity);
  for (int surface = 0; surface < kSurfaces; ++surface) {
    for (const LayerStation& st : out->surfaces[static_cast<size_t>(surface)].stations) {
      if (st.ue > loading.peakVelocity) {
        loading.peakVelocity = st.ue;
        loading.peakSuctionXc = st.xc;
        loading.suctionSurface = surface;
      }
    }
  }
  loading.equivalentDiffusion = loading.peakVelocity / loading.deHaller;

  const double checks[] = {out->wakeTheta,          out->wakeShape,
                           out->lossCoefficient,    out->dragCoefficient,
                           loading.diffusionFactor, loading.equivalentDiffusion};
  for (const double value : checks) {
    if (!std::isfinite(value)) {
      return Fail(out, BoundaryLayerFailure::kNotFinite,
                  "the trailing-edge values or the loading are not finite");
    }
  }
  out->status = Status::Ok();
  out->failure = BoundaryLayerFailure::kNone;
  return true;
}

}  // namespace korvane

namespace korvane {

ViscousView SummarizeLayers(const BoundaryLayerResult& result, double reynolds) {
  ViscousView view;
  view.present = true;
  view.reynolds = reynolds;
  view.marched = static_cast<bool>(result.status);
  if (!view.marched) {
    view.failure = result.status.message;
    return view;
  }
  for (int k = 0; k < kSurfaces; ++k) {
    const SurfaceLayer& layer = result.surfaces[static_cast<size_t>(k)];
    const auto at = static_cast<size_t>(k);
    view.transition[at] = layer.transition != TransitionKind::kNone;
    view.transitionXc[at] = layer.transitionXc;
    view.separated[at] = layer.separated;
    view.separationXc[at] = layer.separationXc;
    view.trailingEdgeTheta[at] = layer.trailingEdge.theta;
  }
  view.isolated = result.isolated;
  view.lossAvailable = result.lossAvailable;
  view.loss = result.isolated ? result.dragCoefficient : result.lossCoefficient;
  view.diffusionFactor = result.loading.diffusionFactor;
  view.equivalentDiffusion = result.loading.equivalentDiffusion;
  view.deHaller = result.loading.deHaller;
  view.peakSuctionXc = result.loading.peakSuctionXc;
  return view;
}

}  // namespace korvane
