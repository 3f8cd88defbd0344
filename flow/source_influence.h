// Point singularities in the cascade and the response of a solved blade's
// vortex sheet to an added onset flow: what a transpiration (source) model
// of the boundary layers' displacement needs from the panel method.
//
// All functions are pure. SolveSheetResponse reuses the factored system a
// successful SolveCascadeFlow leaves in its scratch: the blade's system is
// factored once, and every added onset flow only changes the right-hand side.
#pragma once

#include "flow/cascade_solver.h"

namespace korvane {

// The cascade frame: x axial, y along the pitch. Blade coordinates are
// turned into it by the stagger.
struct CascadeFrame {
  double pitch = 0.0;  // s, in the units of the contour
  double sinLambda = 0.0;
  double cosLambda = 1.0;
  bool cascade = true;  // false: the isolated-aerofoil kernel (pitch/chord above kIsolatedPitchChord)
};

CascadeFrame MakeCascadeFrame(double chord, double pitchChord, double staggerDeg);

struct FrameVelocity {
  double u = 0.0;  // axial
  double v = 0.0;  // along the pitch
};

// Velocity at blade point (x, y), in the cascade frame, of a unit point
// source at (xs, ys) repeated at every pitch (a single source for the
// isolated kernel): the periodic source row u - i v = coth(pi z / s) / (2 s),
// evaluated without overflow however far the points lie apart axially.
// With core > 0 the nearest source of the row is spread over that radius
// (u = q r / 2 pi (r^2 + core^2)): a source standing for a layer's
// displacement is not a point at distances below the layer's thickness.
FrameVelocity SourceVelocity(const CascadeFrame& frame, double x, double y, double xs, double ys,
                             double core = 0.0);

// The same for a unit point vortex with the sense of the solver's vortex
// sheets (a positive sheet strength is the surface velocity in the
// direction of the contour's travel).
FrameVelocity VortexVelocity(const CascadeFrame& frame, double x, double y, double xv, double yv);

// Blade-frame direction (cos, sin) of a flow angle of the cascade frame, degrees.
void BladeDirection(const CascadeFrame& frame, double angleDeg, double* dx, double* dy);

// The vortex-sheet strengths (surface velocities) that an added onset flow
// calls for: on entry tangential[0..E-1] holds the added flow's velocity
// component along each element (in the direction of travel), on return the
// sheet's response, which satisfies the solver's Kutta condition. `scratch`
// is that of a successful SolveCascadeFlow of the blade with E elements,
// still holding its factors; `work` has room for E numbers. The scratch is
// only read, so many responses may be solved at once from one factored blade.
void SolveSheetResponse(const FlowScratch& scratch, int E, double* tangential, double* work);

}  // namespace korvane
