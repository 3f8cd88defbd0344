// The PARSEC and BP3333 parameterizations: control points of the four
// section curves from aerodynamic shape parameters (leading-edge radius,
// thickness and camber crests, trailing-edge position, thickness and angles,
// and for BP3333 the crest curvatures), the blade build on top of them, and
// the inflection points and display lists shown by the view.
//
// Parameter sets for which a square root of a negative number or a division
// by zero would occur are rejected explicitly, never left to propagate as
// not-a-number values.
#pragma once

#include <array>

#include "geometry/bezier.h"
#include "geometry/blade.h"
#include "geometry/geometry.h"
#include "base/console.h"

namespace korvane {

// Named PARSEC parameters (angles in radians, lengths in chord fractions).
struct ParsecParameters {
  int leCamberPoints = 4;  // 3 or 4
  bool b1Free = false;     // 4 points: entry 2 is b1 (else b0)
  double alphaTe = 0.0;    // trailing-edge camber angle
  double b0 = 0.0;         // second LE camber control point (x, y) = (b0, b1)
  double b1 = 0.0;
  double b2 = 0.0;         // x of the third LE camber control point
  double b8 = 0.0;         // y of the second LE thickness control point
  double b15 = 0.0;        // x of the fourth TE thickness control point
  double b17 = 0.0;        // x of the fourth TE camber control point
  double betaTe = 0.0;     // trailing-edge thickness angle
  double dzte = 0.0;       // trailing-edge half-thickness
  double gammaLe = 0.0;    // leading-edge camber angle
  double rle = 0.0;        // leading-edge radius
  double xc = 0.0, yc = 0.0;  // camber crest
  double xt = 0.0, yt = 0.0;  // thickness crest
  double zte = 0.0;        // trailing-edge camber height
};

// Named BP3333 parameters.
struct BP3333Parameters {
  double alphaTe = 0.0;
  double betaTe = 0.0;
  double dzte = 0.0;
  double gammaLe = 0.0;
  double rle = 0.0;
  double xc = 0.0, yc = 0.0;
  double xt = 0.0, yt = 0.0;
  double zte = 0.0;
  double kc = 0.0;  // curvature of the camber line at its crest
  double kt = 0.0;  // curvature of the thickness curve at its crest
};

// Maps the 1-based shape parameters onto names. Returns false for a
// leading-edge camber point count other than 3 or 4, or a non-finite entry.
bool MapParsecParameters(const ShapeParameters& shape, int leCamberPoints,
                        int freeLeadingParameter, ParsecParameters& p);
int MapBP3333Parameters(const ShapeParameters& shape, BP3333Parameters& p);

// Scales the b-parameters into their admissible ranges (scale flag set) or
// checks that the parameters are admissible as given, and completes b0/b1
// from the leading-edge camber angle. Returns false when the set is rejected;
// failure, when given, receives the reason (kB8OutOfRange for the b8
// conditions, kParameterChecks for the others).
bool PrepareParsecParameters(bool scale, ParsecParameters& p, GeometryFailure* failure = nullptr);

// Sets the control points of the four curves and the crest curvatures
// (kappaT of the thickness curve at xt, kappaC of the camber line at xc).
// Returns false when a crest curvature or a control point is undefined.
bool SetParsecControlPoints(const ParsecParameters& p, BladeCurves& curves, double& kappaT,
                           double& kappaC);

// BP3333 camber: solves the quadratic for the leading-edge control height
// and sets both camber parts. Returns false when no admissible root exists.
int SetBP3333Camber(const BP3333Parameters& p, BladeCurves& curves);

// The BP3333 thickness residual: the leading-edge radius condition with the
// crest-curvature condition substituted, a quartic in the abscissa x of the
// third leading-edge thickness control point.
double BP3333ThicknessResidual(const BP3333Parameters& p, double x);

// The zeros of the residual's derivative by Cardano's formula in complex
// arithmetic, ascending; a complex zero is reported as -1. Returns 0 when
// the formula is undefined (kt = 0, or a vanishing cube root).
int StationaryPoints(double rle, double yt, double kt, double xt, std::array<double, 3>& points);

// BP3333 thickness: brackets and solves the quartic and sets both thickness
// parts. Returns 0 when no bracket exists or the solution is undefined.
int SetBP3333Thickness(const BP3333Parameters& p, BladeCurves& curves, Console& console);

// Inflection points of a curve: sign changes of x'y'' - y'x'' sampled at
// t = 0, 0.01, ...; each is recorded as the x of the midpoint of the two
// samples around it. At most kMaxInflectionPoints are recorded; returns
// their count.
int FindInflectionPoints(const BezierCurve& curve, const CoefficientTable& table,
                         BasisScratch& scratch, std::array<double, kMaxInflectionPoints>& x);

// Inflection points of both trailing-edge parts and the display lists, from
// the curves and stations that a successful build left in the scratch.
void FillShapeResult(GeometryScratch& scratch, GeometryResult& result);

// The PARSEC and BP3333 branches of BuildGeometry; a rejection leaves its
// reason in result->failure.
bool BuildParsecGeometry(const GeometryRequest& request, GeometryScratch& scratch,
                        BladeProfile& blade, GeometryResult* result, Console& console);
int BuildBP3333Geometry(const GeometryRequest& request, GeometryScratch& scratch,
                        BladeProfile& blade, GeometryResult* result, Console& console);

}  // namespace korvane
