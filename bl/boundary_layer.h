// Integral boundary layers on the two surfaces of a blade, driven by the
// surface velocity of an inviscid cascade solution: Thwaites' laminar
// method from the stagnation point, transition by Michel's criterion or the
// e^N envelope method (or forced, or at a laminar separation), Head's
// turbulent entrainment method to the trailing edge; then the trailing-edge
// thicknesses, the profile loss of the mixed-out wake (or the drag of an
// isolated section) and the loading measures of the cascade.
//
// A march is a pure function of its inputs, the caller-owned scratch and
// result. Once both have grown to the blade's size a march allocates
// nothing (a failed march allocates its message), and any number of marches
// may run at once on different threads as long as each has its own scratch
// and result.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/case_folder.h"
#include "base/records.h"
#include "base/run_monitor.h"
#include "flow/cascade_solver.h"

namespace korvane {

// The two surfaces in the order of the contour: the upper surface (the
// contour's first, from the leading edge to the trailing edge) and the
// lower surface.
inline constexpr int kSurfaces = 2;
inline constexpr int kUpperSurface = 0;
inline constexpr int kLowerSurface = 1;

// Chord Reynolds numbers (on W1) and critical amplifications a march accepts.
inline constexpr double kMinReynolds = 1e3;
inline constexpr double kMaxReynolds = 1e9;
inline constexpr double kMinNcrit = 1.0;
inline constexpr double kMaxNcrit = 20.0;
inline constexpr double kDefaultNcrit = 9.0;

// Where the trailing-edge values are taken. On a closed trailing edge the
// inviscid surface velocity falls ever more steeply towards the rear
// stagnation point over the last few per cent of the chord, and the panel
// solution ends with the Kutta pair of elements, whose velocities the
// Kutta condition sets rather than the surface shape (the last element of
// each surface jumps back up). A real layer does not see that drop (its
// own displacement fills the corner), and a march driven by it reports a
// turbulent separation just ahead of the trailing edge of almost every
// loaded blade. So each march stops at its last station that lies at least
// this far (in chords, along the surface) ahead of the trailing edge, and
// never at the element that touches it; the trailing-edge values of the
// loss and drag formulas are those of that station. Squire & Young's drag
// changes by about 1 % when the cut moves from 1 % to 3 % of the chord.
inline constexpr double kTrailingEdgeCut = 0.02;

// Fewest stations a surface must have for a march.
inline constexpr int kMinSurfaceStations = 3;

enum class TransitionCriterion {
  kMichel,    // Michel (1951) Re_theta-Re_x criterion
  kEnvelope,  // e^N envelope method (Drela & Giles 1987) with N = ncrit
};

struct BoundaryLayerOptions {
  // Chord Reynolds number on the inlet velocity, W1 c / nu. Must be set.
  double reynolds = 0.0;
  TransitionCriterion criterion = TransitionCriterion::kMichel;
  // Critical amplification of the envelope method: e^9 by default, a quiet
  // free stream (turbulence level about 0.07 % by Mack's 1977 correlation).
  double ncrit = kDefaultNcrit;
  // Forced transition at this x/c of the upper and the lower surface (the
  // layer trips at the first station past the leading edge at or behind
  // it, unless free transition or a laminar separation comes first). None:
  // free transition.
  std::array<std::optional<double>, kSurfaces> forcedTransition{};
};

// Ok, or a message that names the value: a Reynolds number outside
// kMinReynolds..kMaxReynolds, an ncrit outside kMinNcrit..kMaxNcrit, a
// forced transition outside 0..1.
Status CheckBoundaryLayerOptions(const BoundaryLayerOptions& options);

enum class LayerState { kLaminar = 0, kTurbulent = 1, kSeparated = 2 };

// One station of a surface march (an element midpoint of the flow
// solution). Lengths in chords, velocities in units of W1; Cf on the local
// edge velocity.
struct LayerStation {
  double xc = 0.0;         // chordwise position x/c
  double s = 0.0;          // surface distance from the stagnation point
  double ue = 0.0;         // edge velocity Ue / W1
  double theta = 0.0;      // momentum thickness
  double deltaStar = 0.0;  // displacement thickness
  double H = 0.0;          // shape factor delta* / theta
  double cf = 0.0;         // skin-friction coefficient
  LayerState state = LayerState::kLaminar;
};

enum class TransitionKind {
  kNone,               // laminar to the trailing edge
  kFree,               // the transition criterion of the options
  kForced,             // at the forced position
  kLaminarSeparation,  // a separation bubble that reattaches turbulent
};

// The march of one surface. After a turbulent separation the stations that
// follow are kSeparated: Head's method says nothing about a separated
// layer, so they keep the thicknesses of the separation point and Cf = 0.
struct SurfaceLayer {
  std::vector<LayerStation> stations;  // from the stagnation point to the trailing-edge station
  TransitionKind transition = TransitionKind::kNone;
  double transitionXc = 0.0;  // where the layer became turbulent (kNone: 0)
  double transitionS = 0.0;
  bool separated = false;  // turbulent separation before the trailing edge
  double separationXc = 0.0;
  double separationS = 0.0;
  LayerStation trailingEdge;  // the values at the trailing-edge station (kTrailingEdgeCut)
};

// The inviscid loading of the cascade, from the flow angles and the
// surface velocity of the marched stations.
struct LoadingMetrics {
  // Lieblein, Schwenk & Broderick (1953): DF = 1 - W2/W1 + |dW_theta| / (2 sigma W1).
  double diffusionFactor = 0.0;
  // Lieblein (1959): W_max / W2.
  double equivalentDiffusion = 0.0;
  // de Haller (1953): W2 / W1.
  double deHaller = 0.0;
  double peakVelocity = 0.0;           // W_max / W1, highest edge velocity of both surfaces
  double peakSuctionXc = 0.0;          // where it is
  int suctionSurface = kUpperSurface;  // the surface it is on
};

// Why no march could be made.
enum class BoundaryLayerFailure {
  kNone = 0,
  kInvalidOptions,         // see CheckBoundaryLayerOptions
  kInvalidFlow,            // too few elements, missing lists, non-finite or non-positive inputs
  kNoStagnationPoint,      // the surface velocity has one sign on the whole contour
  kReversedFlow,           // the flow runs from the trailing edge to the leading edge everywhere
  kSecondStagnationPoint,  // the velocity changes sign again on a surface before its trailing edge
  kSurfaceTooShort,  // the stagnation point sits so far back that a surface has too few stations
  kNotFinite,        // a march produced a value that is not finite
};

struct BoundaryLayerResult {
  // Ok, or why the march could not be made (then nothing below holds numbers).
  Status status;
  BoundaryLayerFailure failure = BoundaryLayerFailure::kNone;
  std::array<SurfaceLayer, kSurfaces> surfaces;
  // x/c of the stagnation point, interpolated between the midpoints of the
  // two elements whose velocities change sign.
  double stagnationXc = 0.0;
  // The pitch/chord ratio is above the solver's isolated threshold: read
  // the drag coefficient; otherwise read the loss coefficient.
  bool isolated = false;
  // Both surfaces reach the trailing edge attached, so the loss and the
  // drag are known (otherwise both are 0). The wake thicknesses are filled
  // either way; a separated surface adds its thicknesses at separation.
  bool lossAvailable = false;
  double wakeTheta = 0.0;  // theta_upper + theta_lower at the trailing edge, chords
  double wakeShape = 0.0;  // (delta*_upper + delta*_lower) / wakeTheta
  // Mixed-out profile loss on the inlet dynamic pressure (Lieblein &
  // Roudebush 1956): omega = 2 theta (sigma / cos b2) (cos b1 / cos b2)^2
  // [2 H / (3 H - 1)] / [1 - theta sigma H / cos b2]^3.
  double lossCoefficient = 0.0;
  // Section drag coefficient on W1 and the chord (Squire & Young 1937):
  // Cd = 2 sum over surfaces of theta_te (Ue_te / W1)^((H_te + 5) / 2).
  double dragCoefficient = 0.0;
  LoadingMetrics loading;
};

// The surface flow of a cascade solution as the march sees it. Element
// lists are 0-based as FlowScratch holds them: elements 0..E/2-1 run along
// the upper surface from the leading edge to the trailing edge, elements
// E/2..E-1 back along the lower surface to the leading edge; v is the
// tangential velocity in that direction of travel (positive on the upper
// surface and negative on the lower surface of an ordinary flow).
struct SurfaceFlowView {
  int elements = 0;
  const double* xm = nullptr;  // element midpoints, blade coordinates
  const double* ym = nullptr;
  const double* ds = nullptr;  // element lengths
  const double* v = nullptr;   // signed surface velocities
  double W1 = 0.0;             // inlet velocity
  double beta1Deg = 0.0;       // inlet flow angle, degrees
  double beta2Deg = 0.0;       // outlet flow angle, degrees
  double pitchChord = 0.0;
  double chord = 0.0;  // as the solver measures it (ContourChord)
};

// The chord of the closed contour X[1..n], Y[1..n] as SolveCascadeFlow
// measures it: from the leading edge, point 1, to the trailing edge, point
// (n - 1) / 2 + 1.
double ContourChord(int n, const double* X, const double* Y);

// The view of a successful SolveCascadeFlow: its scratch lists, its outlet
// angle and the caller's inputs.
SurfaceFlowView ViewFlowSolution(const FlowScratch& scratch, const CascadeSolution& solution,
                                 double chord, double W1, double beta1Deg, double pitchChord);

// The edge flow of one surface: stations at increasing distance s from its
// start (a stagnation point, or the sharp leading edge of a plate).
struct SurfaceEdgeFlow {
  int stations = 0;
  const double* xc = nullptr;  // x/c of each station
  const double* s = nullptr;   // surface distance from the start, chords, increasing
  const double* ue = nullptr;  // edge velocity / W1, positive
  // Edge velocity at s = 0: 0 at a stagnation point, the stream velocity
  // at the sharp leading edge of a plate.
  double ueStart = 0.0;
  // Forced transition applies from this station on: the station nearest
  // the leading edge, since a surface that starts from a stagnation point
  // on the other side first runs forward round the nose.
  int leadingEdgeStation = 0;
};

// Working lists of one march: the edge flow of the surface being marched.
// Grown to the largest flow seen and then reused.
struct BoundaryLayerScratch {
  int capacity = 0;  // elements the lists have room for
  std::vector<double> xc, s, ue;
};

// Grows the scratch and the station lists of the result for flows of up
// to `elements` elements. SolveBoundaryLayers calls it itself.
void ReserveBoundaryLayers(BoundaryLayerScratch& scratch, BoundaryLayerResult& result,
                           int elements);

// Marches one surface (`surface` picks its forced transition and names it
// in messages) into *out. Returns ok, or why the march could not be made
// (invalid options or edge flow, a value that is not finite); out then
// holds no stations.
Status MarchSurface(const SurfaceEdgeFlow& edge, const BoundaryLayerOptions& options, int surface,
                    SurfaceLayer* out);

// Finds the stagnation point, marches both surfaces to their trailing-edge
// stations, and fills the wake, the loss, the drag and the loading of
// *out. Returns out->status.ok.
bool SolveBoundaryLayers(const SurfaceFlowView& flow, const BoundaryLayerOptions& options,
                         BoundaryLayerResult* out, BoundaryLayerScratch& scratch);

// "BLayer.prn": per surface (upper first) a line "%d %d\n" with its number
// of stations and its number (1 upper, 2 lower), then one line per station
// with x/c, s, Ue/W1, theta, delta*, H, Cf and the state (0 laminar, 1
// turbulent, 2 separated) in fixed-width columns:
// "%10.6g %10.6g %10.6g %12.5e %12.5e %10.6g %12.5e %2d\n" (the thicknesses
// and Cf in exponent form, so that small values keep their digits).
inline constexpr const char* kBoundaryLayerFileName = "BLayer.prn";

using SurfaceStations = std::array<std::vector<LayerStation>, kSurfaces>;

// Writes the stations of a successful march to the file of the case
// folder. A failed march writes nothing and returns its reason.
Status WriteBoundaryLayerFile(const CaseFolder& folder, const BoundaryLayerResult& result);

// The same for any stations, with a third block, "<stations> 3", of the
// wake's stations (x/c of the wake point, s from the trailing edge, Cf 0)
// when `wake` is given.
Status WriteBoundaryLayerFile(const CaseFolder& folder, const SurfaceStations& surfaces,
                              const std::vector<LayerStation>* wake);

// Reads the file back. Returns ok with *out filled (and *wake with the
// wake's block, empty when the file has none), or what is wrong and on
// which line (out then empty).
Status ReadBoundaryLayerFile(const CaseFolder& folder, SurfaceStations* out,
                             std::vector<LayerStation>* wake = nullptr);

// "upper" or "lower", for messages.
const char* SurfaceName(int surface);

// The window's summary of a march (what the monitor carries).
ViscousView SummarizeLayers(const BoundaryLayerResult& result, double reynolds);

}  // namespace korvane
