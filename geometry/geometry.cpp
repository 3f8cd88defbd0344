/*
 * Clears the caller's outputs, rejects a panel length that is not positive, NaN included, and
 * hands the request to the builder of its kind. The Bezier case copies its failure reason into the
 * result here, while the two shape-parameter builders write theirs themselves.
 */
#include "geometry/geometry.h"

#include "geometry/parsec.h"

namespace korvane {

bool BuildGeometry(const GeometryRequest& request, GeometryScratch& scratch, BladeProfile& blade,
                  GeometryResult* result) {
  NullConsole silent;
  Console& console = request.console != nullptr ? *request.console : silent;
  // Cleared before the first rejection can return. The display arrays keep their old entries,
  // which the zero counts mark as unused.
  blade.count = 0;
  if (result != nullptr) {
    result->failure = GeometryFailure::kNone;
    result->measures = ShapeMeasures{};
    result->thicknessCount = 0;
    result->camberCount = 0;
  }
  // The panel length divides the station spacing rule.
  if (!(request.maxPanelLength > 0.0)) {
    if (result != nullptr) result->failure = GeometryFailure::kPanelLength;
    return 0;
  }

  switch (request.kind) {
    case GeometryKind::kBezier: {
      // Filled in for each Bezier build but passed on only when a folder is set.
      GeometryOutput output;
      output.folder = request.finalOutput;
      output.console = &console;
      output.prefix = kBezierFilePrefix;
      GeometryFailure failure = GeometryFailure::kNone;
      const int ok = BuildBezierGeometry(request.camber.data(), request.thickness.data(),
                                         request.maxPanelLength, scratch, &blade,
                                         request.finalOutput != nullptr ? &output : nullptr,
                                         console, &failure);
      if (result != nullptr) result->failure = failure;
      return ok;
    }
    case GeometryKind::kParsec:
      return BuildParsecGeometry(request, scratch, blade, result, console);
    case GeometryKind::kBP3333:
      return BuildBP3333Geometry(request, scratch, blade, result, console);
  }
  if (result != nullptr) result->failure = GeometryFailure::kUnknownKind;
  return 0;
}

}  // namespace korvane
