/*
 * Builds the phrases with which output text names a blade's data file and its spacing.
 */
#include "run/case_blade_text.h"

#include <cstdio>

#include "geometry/geometry.h"
#include "run/initial_blade.h"

namespace korvane {

std::string FinishedRunBladeName(const CaseView& view) {
  GeometryRequest geometry;
  geometry.kind = view.geometryKind;
  geometry.leCamberPoints = view.options.leCamberPoints;
  return "the best blade of the finished run (" + std::string(GeometryFilePrefix(geometry)) +
         "data.prn)";
}

std::string SpacingPhrase(double pitchChord, double staggerDeg) {
  // Each %g takes at most 13 characters, so the phrase stays near 60 and fits.
  char text[96];
  std::snprintf(text, sizeof text, " at pitch/chord %g, stagger %g degrees", pitchChord, staggerDeg);
  return text;
}

}  // namespace korvane
