// The target of a pressure-distribution case ("target.dat") and the
// solver's pressure file ("PresDist.prn"): x/c and Cp, one pair a line, in
// the solver's order: the first surface from the leading edge to the
// trailing edge, then the second surface from the trailing edge back to the
// leading edge. The first surface is the upper one of the unstaggered blade,
// the suction side of a blade that turns the flow towards the axial
// direction (beta2 < beta1). Cp = 1 - (W / W1)^2.
//
// The deviation of a run switches from the first surface to the second at
// the first point whose x/c is smaller than its predecessor's (and that
// predecessor lies aft of x/c = 0), so a target read in another order would
// be compared with the wrong surface. The reader of a designer's file
// therefore finds the two surfaces, puts them into the solver's order and
// says what it changed; a file it cannot read unambiguously is refused with
// the line that stops it.
//
// Accepted: blank lines and lines starting with '#' anywhere, one header
// line of text before the first pair, numbers separated by white space,
// commas or semicolons; the surfaces in the solver's order, both running
// from the leading edge to the trailing edge, both from the trailing edge
// to the leading edge, or from the trailing edge round the nose and back.
// Refused: a word that is not a number after the first pair, a line with
// other than two numbers, NaN or infinity, x/c outside -0.05 to 1.05, a Cp
// above 1.05 (no surface pressure exceeds the inlet stagnation pressure),
// Cp values that spread over less than 0.25 (no blade's pressures: a
// profile's coordinates, say), fewer than kMinSurfacePoints points on a surface, more than
// kMaxTargetPoints in all, and a surface that turns back on itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"
#include "base/records.h"
#include "flow/cascade_solver.h"

namespace korvane {

inline constexpr int kMinSurfacePoints = 10;

struct PressureTarget {
  std::vector<double> x;   // x/c, solver's order
  std::vector<double> cp;  // Cp at each x
  int firstSurface = 0;    // points of the first surface; the rest are the second's
  // What the reader changed to reach the solver's order, one sentence each
  // (empty when the file was in that order already).
  std::vector<std::string> notes;
};

// Parses the text of a target file; name goes into the messages ("FILE line
// N: ..."). On failure *out is left as it was.
Status ParsePressureTarget(std::string_view text, std::string_view name, PressureTarget* out);

// Reads and parses a file (messages name it by its path as given).
Status ReadPressureTargetFile(const std::filesystem::path& path, PressureTarget* out);

// The pressure surface carries the higher mean Cp: the integral of
// Cp(second) - Cp(first) over x/c has the sign of beta1 - beta2 (the lift
// of the cascade, Kutta-Joukowski, in the convention that positive camber
// turns the flow to beta2 < beta1). A target whose surfaces load the blade
// the other way round has them swapped (with a note); one without turning
// (|beta1 - beta2| below a tenth of a degree) or without loading keeps its
// order.
void OrderSurfacesByTurning(double beta1Deg, double beta2Deg, PressureTarget* target);

// The loading integral above, for a target in the solver's order.
double SurfaceLoading(const PressureTarget& target);

// The target of a computed distribution (the solver's element midpoints).
PressureTarget PressureTargetOfSolution(const PressureDistribution& pd);

// The file text: "%10.6g %10.6g\n" per point, the layout of "PresDist.prn".
std::string PressureTargetText(const PressureTarget& target);

}  // namespace korvane
