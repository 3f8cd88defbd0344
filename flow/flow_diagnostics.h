// The console report of a final flow solution: the pressure file, the
// summary line and the interactive streamline tracing.
#pragma once

#include "flow/cascade_solver.h"

namespace korvane {

// The start list of the streamline dialogue.
inline constexpr int kMaxStreamlines = 11;
// Points one streamline may reach (the last one is not written).
inline constexpr int kMaxStreamlinePoints = 200;

inline constexpr const char* kPressureFileName = "PresDist.prn";
inline constexpr const char* kStreamlineFileName = "stream.prn";

// The solved flow as the report sees it. Element lists are 0-based
// (element i + 1 of the contour at index i).
struct FlowField {
  int elements = 0;
  const double* x = nullptr;   // midpoints, blade coordinates
  const double* y = nullptr;
  const double* ds = nullptr;  // element lengths
  const double* v = nullptr;   // surface velocities
  double U = 0.0;              // vector-mean velocity, axial part
  double V = 0.0;              //   and tangential part
};

// What the summary line shows besides the solution.
struct FlowSummary {
  double beta1Deg = 0.0;
  double staggerDeg = 0.0;
  double pitchChord = 0.0;  // pitch over the leading-to-trailing-edge chord
};

// Velocity (u, v) induced at (a, b) by the onset flow and the element
// vortices of one blade (the periodic neighbours are not included).
void FlowVelocity(const FlowField& field, double a, double b, double* u, double* v);

// Traces one streamline from (xLeft, yStart) towards xRight with forward
// steps, each followed by iterations - 1 corrector passes. Fills xs, ys
// (0-based, room for kMaxStreamlinePoints) and returns the number of points
// to write: every point but the last one reached.
int TraceStreamline(const FlowField& field, double xLeft, double xRight, double yStart,
                    int iterations, double* xs, double* ys);

// Writes the pressure file, prints the summary line and runs the streamline
// dialogue, asking each of its questions of report.input. Where nobody
// types, a yes traces one round of kMaxStreamlines streamlines spread over
// one pitch around the leading edge, from half a chord ahead of the blade to
// half a chord behind it, with one corrector pass; a no traces none.
void ReportFlow(const FlowReport& report, const FlowField& field, const CascadeSolution& solution,
                const FlowSummary& summary);

}  // namespace korvane
