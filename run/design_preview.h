// Rebuilding one design from the option files of a case: the geometry
// dialog's previews of the initial design and the convergence-history
// replay of a recorded design. The design is built (and, for a pressure
// preview, solved) with the final output on, so that the geometry files
// and, with the flow, the console report, "PresDist.prn" and "Vbles.prn"
// are written into the case folder; then it is published in the run
// monitor as the best design and the main window is repainted.
#pragma once

#include <string>

#include "geometry/blade.h"
#include "base/records.h"

namespace korvane {

struct RunContext;

// What a rebuild produced, for callers that report it.
struct DesignPreview {
  GeometryKind kind = GeometryKind::kBezier;
  int leCamberPoints = 4;  // PARSEC: 3 or 4
  // Why nothing was built (empty on success). failure names the geometry
  // check the design failed, kNone when the cause lies elsewhere.
  std::string error;
  GeometryFailure failure = GeometryFailure::kNone;
  int bladePoints = 0;
  int pressurePoints = 0;  // pressure previews
  double beta2 = 0.0;      // computed outlet angle, degrees (pressure previews)
  double pitchChord = 0.0;
  double stagger = 0.0;    // degrees
};

// Reads "GeomType.r" with the initial Bezier curves or the shape-parameter
// data, "Design.r" with its flow conditions and "InitFan.r" with the
// spacing, sets up the design variables of the run state and rebuilds the
// design. With pressurePreview set the target is a pressure distribution
// and the design is evaluated with the flow solver; otherwise only its
// blade is built, and the target kind comes from "TargType.r".
//
// When the monitor's replay flag is set, the design is the one whose shape
// parameters (and, for pressure targets, spacing) the monitor holds as the
// best shape parameters, instead of the initial design of the files.
//
// Returns the result of the build: 1 when the blade was built (and solved),
// 0 otherwise, with the reason in preview->error. Nothing is published on
// failure.
bool BuildDesignFromFiles(const RunContext& context, bool pressurePreview,
                         DesignPreview* preview = nullptr);

}  // namespace korvane
