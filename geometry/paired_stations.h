// Paired stations of a blade contour: the two surfaces sampled at the same
// chordwise positions, so that point k of the upper surface faces point k
// of the lower one.
//
// The flow solver's back-diagonal correction couples element n with element
// E + 1 - n, the element across the blade. That is only right when the two
// surfaces' points face each other, as the blade builder and the section
// generator place them (one station, thickness laid off on both sides of
// the mean line). A contour sampled any other way (arc-length spacing, a
// surface with fewer points, a database or CAD file) is first put onto
// paired stations:
//
// - the contour is interpolated by one cubic spline in its chord-length
//   parameter, x(s) and y(s), running from the trailing edge over the upper
//   surface, round the nose and back along the lower surface (not-a-knot
//   ends; only the trailing edge is a corner);
// - the leading edge is first the point of the spline farthest from the
//   trailing edge (the foremost point in the chord frame, where the
//   tangent is normal to the chord), found on the spline to rounding, not
//   at the nearest input point;
// - stations at x/c = (1 - cos phi) / 2, phi evenly spaced, gathered at
//   both edges, as the section generator spaces its own. Each pair of
//   surface points lies on the normal to the mean line at its station, as
//   a section's thickness is laid off across its camber line: a first pass
//   pairs the points at equal x/c, and each further pass lays the normals
//   of the mean line through the midpoints of the pairs before, until the
//   pairs stand still. Round the nose (and round a round trailing edge)
//   the mean line is straight over the first (last) 2.5 % of the chord, and
//   the leading edge moves to the point of the nose whose tangent stands
//   normal to that line. (Pairs at equal x/c do not face each other where
//   the camber line is steep: on a 65-series blade, whose a = 1.0 mean line
//   is steep at both edges, they move the outlet angle by 6 degrees.)
//
// A blunt trailing edge (the two surfaces end in different points, joined
// by a short base) is closed by the midpoint of the base: both surfaces end
// at their own end points, and the base is two elements, upper end to the
// midpoint and the midpoint to the lower end, so that the Kutta condition
// acts at the middle of the base and the two halves face each other.
//
// The functions are pure; all working lists are in the caller-owned
// scratch, and any number of calls may run at once with one scratch each.
#pragma once

#include <vector>

#include "base/records.h"

namespace korvane {

// Working lists of a pairing; grown to the largest contour seen.
struct PairedStationScratch {
  std::vector<double> px, py;     // the contour's own points once round
  std::vector<double> s, x, y;    // knots: chord-length parameter and points
  std::vector<double> mx, my;     // second derivatives of x(s), y(s)
  std::vector<double> diagonal, upper, sub, rhs;  // tridiagonal solve
  std::vector<double> upperStations, lowerStations;  // parameters of the stations
  std::vector<double> nextUpper, nextLower;          // of the next pass
  std::vector<double> meanXc, meanHeight, meanSlope;  // the mean line and its slopes
};

// What a pairing found and did.
struct StationPairing {
  int count = 0;                 // points written
  bool bluntTrailingEdge = false;
  double baseLength = 0.0;       // the blunt base (chord fractions), 0 when sharp
  double leadingEdgeX = 0.0;     // where the leading edge was found
  double leadingEdgeY = 0.0;
  int passes = 0;        // passes of the mean line
  bool settled = false;  // the pairs stood still at the end
};

// How far the surfaces of the contour X[1..n], Y[1..n] (1-based, closed,
// leading edge first and last, upper surface first, trailing edge at the
// middle point, or for an even count a blunt base as the middle element)
// are from facing each other. For every pair, point k of the upper surface
// and point n + 1 - k of the lower one, the chordwise miss of the pair from
// the normal to the mean line (the midpoints of the pairs) is measured
// against a tenth of the pair's distance and against a quarter of the
// spacing of the stations there; the largest ratio is returned. At most 1
// means facing. Infinite for a contour that is not in that layout or whose
// mean line turns back.
double ContourFacingMiss(int n, const double* X, const double* Y);

// True when ContourFacingMiss is at most 1: the thickness of every pair is
// laid off across the mean line, as the blade builder and the section
// generator lay it off.
bool ContourSurfacesFace(int n, const double* X, const double* Y);

// Puts the contour X[1..n], Y[1..n] (layout as above; a point k with
// skip[k] set, e.g. one inserted by a reader, is left out; skip may be null)
// onto paired stations: `points` contour points (odd, at least 11), written
// to outX[1..], outY[1..] in the same layout, which must have room for
// `points` + 1 entries. Fails with a message for too few points, a contour
// without a clear trailing edge or a surface that never reaches a station.
Status PairContourStations(int n, const double* X, const double* Y, const unsigned char* skip,
                           int points, double* outX, double* outY, StationPairing* info,
                           PairedStationScratch& scratch);

}  // namespace korvane
