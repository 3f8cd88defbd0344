// The fixed sizes of a design problem, shared by every layer.
#pragma once

namespace korvane {

// Most design variables a run may have: 15 shape parameters or Bezier
// variables plus the two spacing variables fit with room to spare. Design
// vectors hold entries 1..kMaxDesignVariables.
inline constexpr int kMaxDesignVariables = 35;

// Most points of a blade contour, and of a target (one fewer: a target
// point per surface element at most).
inline constexpr int kMaxContourPoints = 400;
inline constexpr int kMaxTargetPoints = kMaxContourPoints - 1;

// Smallest pitch/chord ratio a design or an analysis may have.
inline constexpr double kMinPitchChord = 0.01;
// Largest initial pitch/chord ratio a run starts from (and `new` writes):
// the geometry dialog's upper bound. Beyond it the blades hardly see one
// another, and the spacing variable would start far outside the range the
// optimizers search (0.1 to 2 for DE).
inline constexpr double kMaxPitchChord = 100.0;

// Largest magnitude of a value of a target file (a coordinate in chords, in
// percent for the NACA layout, or a pressure coefficient). A blade target
// lies within a few chords; a value far beyond that is a mistake, and its
// square would overflow the distances of a fit.
inline constexpr double kMaxTargetValue = 1.0e6;

// The same limit under the name the Differential Evolution engine and its
// messages ("D=%d > MAXDIM=%d") have always used.
inline constexpr int MAXDIM = kMaxDesignVariables;

}  // namespace korvane
