// Viscous-inviscid interaction: the boundary layers and the wake act back
// on the cascade flow through their displacement.
//
// The displacement is modelled by transpiration sources: on the blade and
// along a wake line that leaves the trailing edge in the outlet flow
// direction, the source strength is the growth of the mass defect
// m = Ue delta* along the surface, d(Ue delta*)/ds. The sources' velocity
// is added to the panel solution through the blade's factored system (the
// inviscid system is solved once; the sources only change its right-hand
// side), and the Kutta condition of the solver holds for the displaced
// flow. The layers are solved by the two-equation integral method of
// Drela & Giles (1987): momentum and kinetic-energy shape parameter, the
// laminar and turbulent closures of bl/integral_closures.h, a lag equation
// for the turbulent shear stress, e^N transition by the amplification
// envelope, the wake as a free shear layer with its own displacement.
//
// Coupling: quasi-simultaneous interaction (Veldman 1981, "New,
// quasi-simultaneous method to calculate interacting boundary layers",
// AIAA J. 19(1)). Each station is solved together with a local
// interaction law Ue = Ue_ext + c (m - m_previous), c the self-influence of
// the station's own mass defect, so that the march goes on through
// laminar separation bubbles and turbulent separation where a march on a
// given velocity breaks down (the Goldstein singularity); the outer
// iteration brings the full source influence in until nothing changes.
//
// SolveViscousFlow is a pure function of its inputs, the caller-owned
// scratch and result; any number may run at once on different threads,
// each with its own scratch and result.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/records.h"
#include "bl/boundary_layer.h"
#include "flow/cascade_solver.h"
#include "flow/contour_file.h"

namespace korvane {

// The solved inviscid flow the interaction starts from: the contour, the
// cascade and the scratch of a successful SolveCascadeFlow of exactly this
// contour (its element lists, unit solutions and factored system).
struct ViscousFlowInput {
  int points = 0;
  const double* X = nullptr;  // contour, 1-based as SolveCascadeFlow takes it
  const double* Y = nullptr;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double W1 = 1.0;
  double beta1Deg = 0.0;
  const FlowScratch* flow = nullptr;
  const CascadeSolution* inviscid = nullptr;
};

// Stations along the wake line and the coupling's iteration limit.
inline constexpr int kWakeStations = 30;
inline constexpr double kWakeLengthChords = 1.0;
inline constexpr int kMaxInteractionIterations = 150;
// Largest change of the edge velocity (in units of W1) between two
// iterations at which the coupled solution counts as converged.
inline constexpr double kInteractionTolerance = 5e-4;

// A stretch of a surface with reversed wall shear (Cf < 0).
struct SeparatedRegion {
  double startXc = 0.0;
  double endXc = 0.0;
  bool laminar = false;         // a laminar separation (the bubble's front)
  bool reattached = true;       // the layer is attached again before the trailing edge
};

struct ViscousSurface {
  std::vector<LayerStation> stations;  // stagnation point to the trailing edge
  TransitionKind transition = TransitionKind::kNone;
  double transitionXc = 1.0;  // 1 when laminar to the trailing edge
  std::vector<SeparatedRegion> separations;
};

enum class ViscousFailure {
  kNone = 0,
  kInvalidInput,    // options, contour or flow not sound
  kNoStagnationPoint,
  kLayerBreakdown,  // a station's equations have no solution
  kNotConverged,    // the iteration limit was reached
};

struct ViscousFlowResult {
  // Ok, or why no coupled solution was found: then `where` names the
  // surface and x/c (when there is one), and the flow figures below hold
  // the inviscid solution (`inviscidOnly`).
  Status status;
  ViscousFailure failure = ViscousFailure::kNone;
  std::string where;
  bool inviscidOnly = true;
  int iterations = 0;
  double largestChange = 0.0;  // of Ue at the last iteration

  bool isolated = false;
  double beta2Deg = 0.0;     // outlet flow angle, mixed out, degrees
  double CL = 0.0;           // on the vector-mean velocity (isolated: on W1)
  double circulation = 0.0;
  double stagnationXc = 0.0;
  // The loss of the coupled outlet state: isolated, Squire & Young's drag
  // on the wake's end; cascade, Lieblein & Roudebush's mixed-out loss of
  // the wake's end.
  double dragCoefficient = 0.0;
  double lossCoefficient = 0.0;
  // A surface is separated at its trailing edge: the loss is still that of
  // the wake, but the integral method holds there only roughly.
  bool trailingEdgeSeparated = false;
  std::array<ViscousSurface, kSurfaces> surfaces;
  std::vector<LayerStation> wake;  // x/c of the wake point, s from the trailing edge
  // Pressure coefficient on W1 at each element, as the inviscid PressureDistribution.
  PressureDistribution pd;
};

// The unknowns of one station of the coupled march.
struct ViscousStationState {
  double theta = 0.0;
  double H = 0.0;
  double ue = 0.0;
  double ctau = 0.0;       // turbulent and wake: shear-stress coefficient
  double amplification = 0.0;  // laminar: envelope amplification N
  double cf = 0.0;
  double s = 0.0;
  double xc = 0.0;
  int element = -1;        // contour element (-1 in the wake)
  bool turbulent = false;
};

// Working lists, grown to the largest blade seen and then reused.
struct ViscousFlowScratch {
  std::array<std::vector<ViscousStationState>, kSurfaces> march;
  std::vector<ViscousStationState> wakeMarch;
  std::vector<ViscousStationState> byElement;  // last iteration's state of each element
  int elements = 0;
  std::vector<double> influence;      // source -> element tangential velocity
  std::vector<double> wakeVortex;     // element vortex -> wake velocity
  std::vector<double> wakeSource;     // source -> wake velocity
  std::vector<double> sx, sy;         // source positions
  std::vector<double> wx, wy, wd;     // wake stations, distance from the trailing edge
  std::vector<double> wcos, wsin;     // wake direction at each station, cascade frame
  std::vector<double> q, tangential, work, gamma, ueWake, mass, massWake, coef, coefWake;
};

// The input of a coupled solution about a contour whose inviscid flow has
// been solved at these flow quantities, with the solver's lists and
// solution as that solve left them.
inline ViscousFlowInput ContourViscousInput(const ContourPoints& contour, double pitchChord,
                                            double staggerDeg, double W1, double beta1Deg,
                                            const FlowScratch& flow,
                                            const CascadeSolution& inviscid) {
  ViscousFlowInput input;
  input.points = contour.count;
  input.X = contour.x.data();
  input.Y = contour.y.data();
  input.pitchChord = pitchChord;
  input.staggerDeg = staggerDeg;
  input.W1 = W1;
  input.beta1Deg = beta1Deg;
  input.flow = &flow;
  input.inviscid = &inviscid;
  return input;
}

bool SolveViscousFlow(const ViscousFlowInput& input, const BoundaryLayerOptions& options,
                      ViscousFlowResult* out, ViscousFlowScratch& scratch);

// The two-equation march of one surface on a given edge velocity, without
// interaction, to its last station (options.reynolds on W1 and the unit of
// s; `surface` picks the forced transition). From a stagnation point
// (edge.ueStart 0: the Hiemenz start) or a sharp leading edge (edge.ueStart
// > 0: the Blasius start). Returns ok with *out filled, or why not.
Status MarchEdgeFlow(const SurfaceEdgeFlow& edge, const BoundaryLayerOptions& options,
                     int surface, ViscousSurface* out);

}  // namespace korvane
