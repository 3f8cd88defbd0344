// The geometry build of one design: from the design's parameters (Bezier
// variables, or PARSEC / BP3333 shape parameters) to a closed blade contour,
// with the shape measures and display lists that the view shows.
//
// A build is a pure function of the request and the caller-owned scratch; it
// allocates nothing, so several builds may run on several threads at once,
// each with its own scratch and result.
#pragma once

#include <array>

#include "geometry/blade.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"
#include "base/run_monitor.h"

namespace korvane {

// Shape parameters are 1-based; the largest index a parameter can land on.
inline constexpr int kMaxShapeParameterIndex = 17;
// The number of shape parameters of each parameterization is its size in
// geometry/shape_parameter_table.h.

// Stations of both parts of a curve together, as the display lists hold them.
inline constexpr int kMaxDisplayStations = 2 * kMaxStations;

using ShapeParameters = std::array<double, kMaxShapeParameterIndex + 1>;

struct GeometryRequest {
  GeometryKind kind = GeometryKind::kBezier;

  // Bezier parameterization: camber values c0..c7 and thickness values t0..t6.
  std::array<double, kBezierCamberVariables> camber{};
  std::array<double, kBezierThicknessVariables> thickness{};

  // PARSEC and BP3333: the shape parameters, 1-based in the order of the
  // parameterization (index 0 unused), and their bounds. The bounds only
  // delimit the optimizer's search; the build itself does not use them.
  ShapeParameters shape{};
  ShapeParameters upper{};
  ShapeParameters lower{};
  int leCamberPoints = 4;        // PARSEC: 3 or 4 control points on the leading-edge camber part
  int freeLeadingParameter = 0;  // PARSEC, 4 points: 0 = entry 2 is b0, otherwise b1
  int scaleFlag = 0;             // PARSEC: nonzero = the bi are fractions of their ranges

  double maxPanelLength = kDefaultMaxPanelLength;

  // Final output: when set, the geometry files of the design are written
  // into this folder.
  const CaseFolder* finalOutput = nullptr;
  // Receives root-finder diagnostics and the file messages; nullptr
  // discards them.
  Console* console = nullptr;
};

// What a PARSEC or BP3333 build leaves for the view besides the contour.
// A Bezier build leaves the measures at zero and the lists empty.
struct GeometryResult {
  // Why the build rejected its design; kNone after a successful build.
  GeometryFailure failure = GeometryFailure::kNone;
  ShapeMeasures measures;
  // Thickness distribution (X, Y) and camber line (x, y) from the leading
  // edge to the trailing edge, 1-based (index 0 unused).
  int thicknessCount = 0;
  std::array<double, kMaxDisplayStations + 1> thicknessX{};
  std::array<double, kMaxDisplayStations + 1> thicknessY{};
  int camberCount = 0;
  std::array<double, kMaxDisplayStations + 1> camberX{};
  std::array<double, kMaxDisplayStations + 1> camberY{};
};

// Builds the blade of one design. Returns true with blade.count contour points
// on success, false when the design is rejected (parameters out of range, no
// solution for the control points, failed assembly, or an unknown kind);
// result->failure then names the reason. result may be nullptr when the
// caller needs only the contour.
bool BuildGeometry(const GeometryRequest& request, GeometryScratch& scratch, BladeProfile& blade,
                  GeometryResult* result);

}  // namespace korvane
