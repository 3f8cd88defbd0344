// The off-design behaviour of one blade over a range of inlet angles: each
// angle solved as `analyze` solves it, with, on request, its boundary
// layers; the incidence and deviation against the blade's metal angles; the
// figures as a CSV text and an SVG plot. korvane-cli sweep and the window's
// incidence sweep share it.
//
// Metal angles: the contour is taken in its chord frame (leading edge, its
// first point, to trailing edge, its middle point); the camber line is the
// midpoint of the two surfaces at the same chordwise position, sampled at
// 2, 4 and 6 % of the chord from either edge; a parabola through those three
// points gives the camber slope at the edge itself. The metal angle is that
// slope angle plus the chord's own angle in the contour plus the stagger.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/records.h"
#include "bl/boundary_layer.h"
#include "flow/cascade_solver.h"
#include "flow/contour_file.h"
#include "geometry/blade.h"

namespace korvane {

// More inlet angles than this are refused.
inline constexpr int kMaxSweepPoints = 1000;

// The inlet angles of FROM:TO:STEP: FROM, FROM + STEP, ... up to TO (TO
// itself when the step lands on it within rounding). A zero step, one that
// runs away from TO, a range that is not three numbers and more than
// kMaxSweepPoints angles are refused with the message.
Status ParseSweepRange(const std::string& text, std::vector<double>* angles);

// The inlet and outlet metal angles of a contour in its own frame
// (degrees, before the stagger): the camber line's slope angles at the
// leading and the trailing edge. False when the contour has too few points
// or its camber line cannot be sampled.
bool ContourMetalAngles(const ContourPoints& contour, double* inletDeg, double* outletDeg);

// The figures of one inlet angle; solved = false leaves them empty.
struct SweepPoint {
  double beta1 = 0.0;
  bool solved = false;
  double beta2 = 0.0;
  double CL = 0.0;
  double circulation = 0.0;
  double cpMin = 0.0;
  double cpMinXc = 0.0;
  double diffusionFactor = 0.0;
  bool marched = false;  // with --re: the layers could be marched
  double transitionXc[kSurfaces] = {0.0, 0.0};
  std::optional<double> separationXc[kSurfaces];
  std::optional<double> loss;
  // The layers' figures above come from the coupled viscous-inviscid
  // solution (bl/viscous_flow.h); when it fails or does not converge, from
  // the layers marched on the inviscid flow. beta2 and CL stay inviscid.
  bool coupled = false;
};

// The blade to sweep, in the contour layout, with the spacing it came with.
struct SweepBlade {
  ContourPoints contour;
  std::string origin;
  // Why a case's finished run was not taken whole: result files that are
  // there but cannot be read ("" when none).
  std::string note;
  std::optional<double> pitchChord;
  std::optional<double> staggerDeg;
  // Where the spacing comes from, for the output: the finished run's final
  // spacing or the case's initial one ("" when the blade brought none).
  std::string spacingOrigin;
};

// What a sweep's output says of the blade and the spacing it was swept at:
// "the best blade of the finished run (Bdata.prn) at pitch/chord 0.918,
// stagger 3.62 degrees (the run's final spacing)". A spacing other than the
// blade's own is said to be chosen for the sweep.
std::string SweepBladeText(const SweepBlade& blade, double pitchChord, double staggerDeg);

// A blade (the builder's layout) as a contour.
Status ContourFromBlade(const BladeProfile& blade, ContourPoints* out);

// A case folder's best blade of a finished run, with the spacing of the
// run's final design (which a pressure-distribution run optimizes with the
// blade), else its initial blade (built without writing anything) with the
// spacing of "InitFan.r". The origin names the blade's data file.
Status CaseSweepBlade(const std::filesystem::path& dir, double maxPanelLength, SweepBlade* out);

struct SweepInput {
  const ContourPoints* contour = nullptr;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double W1 = 1.0;
  std::vector<double> angles;  // inlet angles, degrees
  FlowArithmetic arithmetic = FlowArithmetic::kExact;
  std::optional<BoundaryLayerOptions> layers;  // march them too
  // How the contour is brought to paired stations first (as analyze does).
  ContourStationOptions stations;
};

struct SweepResult {
  double inletMetalDeg = 0.0;
  double outletMetalDeg = 0.0;
  bool layers = false;
  std::vector<SweepPoint> points;  // one per angle
  int unsolved = 0;   // angles without a flow solution (their figures are empty)
  int unmarched = 0;  // angles whose layers cannot be marched
  // What was done with the contour: the "contour: ..." line (without a line
  // end) and, for a contour solved on its own points that do not face each
  // other, the warning ("" otherwise).
  ContourSampling sampling = ContourSampling::kOwnPaired;
  std::string contourSaid;
  std::string contourWarning;
  // The warning when the stagger and every inlet angle are below 2 degrees
  // (base/angle_limits.h: radians given for degrees?), "" otherwise.
  std::string anglesWarning;
};

// Brings the contour to paired stations (PrepareContourStations) and solves
// every angle on it. Fails (with the reason) on a bad spacing or inlet
// velocity, a contour that cannot be re-sampled, a blade whose camber line
// cannot be sampled, and when no angle has a flow solution.
Status SweepInletAngles(const SweepInput& input, SweepResult* result);

// One line per angle: beta1, incidence, beta2, deviation, CL, circulation,
// the lowest Cp with its x/c, DF, and with layers the transition and
// separation points of both surfaces and the loss (empty where unknown).
std::string SweepCsv(const SweepResult& result);
// A line plot of beta2, DF and (with layers) the loss against beta1.
std::string SweepSvg(const SweepResult& result, const std::string& title);

}  // namespace korvane
