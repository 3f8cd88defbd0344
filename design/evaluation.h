// From a design vector to a blade and, for pressure-distribution targets, to
// its cascade flow.
//
// The routines here change nothing of the run: they read the run's options
// and write into caller-owned records and scratch, so several designs may be
// evaluated at once on different threads, each with its own scratch and
// record. Only with the run's final-output flag set do they write files and
// console lines, and such an evaluation runs alone.
#pragma once

#include <array>
#include <string>

#include "design/design_variables.h"
#include "design/design_vector.h"
#include "bl/boundary_layer.h"
#include "flow/cascade_solver.h"
#include "geometry/blade.h"
#include "geometry/geometry.h"
#include "base/console.h"
#include "base/limits.h"

namespace korvane {

struct RunContext;


// The blade points and the flow of one evaluated design.
struct FlowRecord {
  int count = 0;                                  // blade points m
  std::array<double, kMaxContourPoints + 1> x{};  // blade points x[1..m]
  std::array<double, kMaxContourPoints + 1> y{};
  CascadeSolution solution;  // pressure distribution (X, Cp)[1..m-1], outlet angle
};

// Working storage of the evaluations on one thread.
struct EvaluationScratch {
  GeometryScratch geometry;
  FlowScratch flow;
  BoundaryLayerScratch layers;
};

// How far an evaluation has got.
enum class EvaluationStatus {
  kRejected,  // an absolute constraint is violated: the design scores a random error
  kBuilt,     // the blade is built; the flow is still to be solved
  kComputed,  // the error is known
  kFailed,    // the flow could not be solved or the error is not a number
};

// Which differences PressureDeviation gives as residuals.
enum class PressureResiduals {
  kObjective,             // those the error sums
  kPolish,                // the polish's, every point but the nose fold's
  kWithoutTrailingEdge,   // the polish's, without the trailing edge's either
};

// Everything one evaluation produces before the run's bookkeeping.
struct DesignEvaluation {
  // The run's shape parameter table with the design's values scattered into
  // it (PARSEC and BP3333, once scattered is set).
  ShapeParameterTable table;
  bool scattered = false;
  BladeProfile blade;    // the contour built, 0-based
  GeometryResult shape;  // its shape measures and display lists
  FlowRecord flow;       // pressure-distribution targets
  BoundaryLayerResult layers;  // its boundary layers, when the run marches them
  EvaluationStatus status = EvaluationStatus::kRejected;
  double error = 0.0;    // the error including the penalty under the penalty method
  double penalty = 0.0;  // P
  std::string text;      // console output of the evaluation, while it waits for its turn
  // When set, receives the differences of every target point: a profile
  // target's ProfileDeviation residuals, a pressure target's
  // PressureDeviation residuals of residualForm (and the outlet-angle term).
  double* residuals = nullptr;
  PressureResiduals residualForm = PressureResiduals::kPolish;
};

// Sets the blade inputs of the design (Bezier variables, or the scattered
// shape parameters in out.table) and builds the blade into out.blade and
// out.shape. With the final-output flag set the geometry files are written.
// Returns true if a blade was built, false if the design is rejected.
bool BuildDesignBlade(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                     EvaluationScratch& scratch, Console& console);

// The two parts of EvaluateDesign. PrepareDesign checks the pitch/chord
// ratio, builds the blade and fills out.flow's blade points: this part
// decides whether the design is rejected. SolveDesign solves the cascade
// flow of a prepared design (and with the final-output flag set writes
// "Vbles.prn"). Each returns true on success, false otherwise.
bool PrepareDesign(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                  EvaluationScratch& scratch, Console& console);
bool SolveDesign(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                EvaluationScratch& scratch, Console& console);

// Builds and solves a design of a pressure-distribution target: the spacing
// comes from the last two entries, the blade from the others. Fills
// out.flow (blade points, pressure distribution, outlet angle); *count
// receives the number of blade points. Returns true if the blade was built and
// solved, false if the design is rejected (pitch/chord below 0.01, a rejected
// blade or no flow solution). With the final-output flag set it also writes
// the design variables to "Vbles.prn".
bool EvaluateDesign(const RunContext& context, const DesignVector& design, DesignEvaluation& out,
                   int* count, EvaluationScratch& scratch, Console& console);

// Marches the boundary layers of a design that SolveDesign has just solved
// with this scratch (whose flow lists are still the design's) into
// out.layers, at the run's inlet flow and the design's pitch/chord ratio.
// Returns true on success; otherwise out.layers.status says why the flow
// cannot be marched. Once the scratch and out.layers have grown to the
// blade's size it allocates nothing.
bool MarchDesignLayers(const RunContext& context, const DesignVector& design,
                       const BoundaryLayerOptions& options, DesignEvaluation& out,
                       EvaluationScratch& scratch);

// Deviation of a computed pressure distribution (X, Cp)[1..points] from the
// target points (x, y)[1..targetCount], summed squares of the interpolated
// differences. When file is not null every target point's x and
// interpolated Cp are written to it. When residuals is not null it receives
// each target point's difference, target minus computed: point i at
// residuals[i - 1].
//
// The polish's residuals (the sum stays the objective's) are taken from a
// cubic Hermite interpolation on the same segments, whose slope does not
// jump where a target point passes a computed point, and are 0 for the
// points on the fold of the target's nose (an x there stands for two places
// on the surface); kWithoutTrailingEdge also leaves out the points within
// 2 % of the chord of the trailing edge, whose segments end on the closing
// panels: their Cp falls steeply there and the blade builder moves their
// stations in steps as the shape changes, so their interpolated Cp jumps
// until the design is close. A target made of a blade's own computed points
// is matched exactly by that blade in every form.
// With noseFold the walk keeps the fold of the nose apart (the design
// setting of a case made by korvane-cli new): round a cambered nose the
// computed surface runs forward and then aft over the same x, and a target
// point that lies aft of the one before it is taken on the aft-running
// return, one ahead of the fold's tip at the tip. Without it a target made
// of a blade's own computed points can score far from zero on that very
// blade (0.9 for a NACA 65-(12)10 fitted with Bezier curves).
//
// Both deviations find each target point's segment by one forward walk
// along the computed surface, switching to the second surface where the
// target turns back. A point that no later segment can hold (ahead of the
// nose on the first surface, behind the trailing edge on the second) is
// extrapolated from the segment the walk stands on; one beyond the far end
// of a surface from that surface's last segment.
double PressureDeviation(const double* targetX, const double* targetCp, int targetCount,
                         const double* X, const double* Cp, int points, std::FILE* file,
                         double* residuals = nullptr,
                         PressureResiduals form = PressureResiduals::kObjective,
                         bool noseFold = false);

// Deviation of a blade contour (x, y)[0..points-1] from the target profile
// points (x, y)[1..targetCount], summed squares of the interpolated
// differences; points at x = 0 are left out. When file is not null every
// compared point and the surface switch are written to it. When residuals
// is not null it receives each target point's difference, target minus
// blade: point i at residuals[i - 1] (0 for the points left out).
double ProfileDeviation(const double* targetX, const double* targetY, int targetCount,
                        const double* x, const double* y, int points, std::FILE* file,
                        double* residuals = nullptr);

// The name of the interpolated-profile file of a geometry.
const char* InterpolatedProfileFile(GeometryKind geometry, int leCamberPoints);

}  // namespace korvane
