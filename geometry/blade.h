// Assembly of a closed blade contour from the four curves of a section, the
// geometry output files of a final design, and the Bezier parameterization
// (camber and thickness control points given directly).
//
// A build is a pure function of its inputs and the caller-owned
// GeometryScratch; it allocates nothing. Several builds may run at once on
// different threads as long as each has its own scratch.
#pragma once

#include <array>
#include <string_view>

#include "geometry/bezier.h"
#include "base/limits.h"
#include "base/case_folder.h"
#include "base/console.h"

namespace korvane {

// Thickness stations per curve part; with M stations in all the contour has
// 2M - 1 points, so M itself can be at most 200.
inline constexpr int kMaxStations = 200;
// Default maximum panel length (fraction of the chord).
inline constexpr double kDefaultMaxPanelLength = 0.04;

// Camber and thickness variables of the Bezier parameterization.
inline constexpr int kBezierCamberVariables = 8;
inline constexpr int kBezierThicknessVariables = 7;

// File prefixes of the geometry output files, by geometry kind.
inline constexpr std::string_view kBezierFilePrefix = "B";
inline constexpr std::string_view kParsec3FilePrefix = "BP24";  // 3 LE camber points
inline constexpr std::string_view kParsec4FilePrefix = "BP34";  // 4 LE camber points
inline constexpr std::string_view kBP3333FilePrefix = "BP33";

// Why a geometry build rejected its design. The four absolute constraints of
// a blade are kCurveNotOneToOne ("(1)"), kSurfacesNotFunctions ("(2)"),
// kB8OutOfRange ("(3)") and kTooManyPoints ("(4)"); the other reasons are
// inputs that cannot give a blade at all.
enum class GeometryFailure {
  kNone = 0,
  kPanelLength,            // the maximum panel length is not positive
  kVariableChecks,         // Bezier variables out of range or out of order
  kParameterChecks,        // PARSEC / BP3333 parameters out of range or inadmissible
  kB8OutOfRange,           // PARSEC b8 outside [0, sqrt(2 rle xt / 3)), or not below yt
  kNoControlPoints,        // BP3333: no admissible camber root or thickness bracket
  kCurveNotOneToOne,       // a section curve is not a 1-1 function
  kNoTrailingEdgeStation,  // no first station on the thickness trailing-edge part
  kNoCamberParameter,      // a station has no camber point at its chordwise position
  kStationOrder,           // stations do not advance from leading to trailing edge
  kSurfacesNotFunctions,   // a blade surface folds back on itself
  kTooManyPoints,          // the contour would need more than kMaxContourPoints points
  kUnknownKind,            // no parameterization of that kind
};

// One line naming the failed check; the absolute constraints carry the
// wording of the constraints dialog.
const char* GeometryFailureText(GeometryFailure failure);

// The closed contour, 0-based: points P_0..P_(count-1) are x[0..count-1],
// y[0..count-1]. P_0 is the leading edge; the points run along the upper
// surface to the trailing edge and back along the lower surface, and the
// last point is the leading edge again.
struct BladeProfile {
  int count = 0;
  std::array<double, kMaxContourPoints + 1> x{};
  std::array<double, kMaxContourPoints + 1> y{};
};

struct ThicknessPoint {
  double x = 0.0;  // chordwise position X
  double y = 0.0;  // half-thickness Y
};

// Stations along the thickness curve, split at the maximum thickness.
// le[0] is the leading edge (0, 0).
struct ThicknessStations {
  std::array<ThicknessPoint, kMaxStations> le{};
  std::array<ThicknessPoint, kMaxStations> te{};
  int leCount = 0;
  int teCount = 0;
  int Total() const { return leCount + teCount; }
};

struct CamberStation {
  double t = 0.0;   // parameter on its camber part
  double x = 0.0;   // camber point
  double y = 0.0;
  double dx = 0.0;  // camber tangent dx/dt, dy/dt
  double dy = 0.0;
};

// One camber station per thickness station, in the same order; the split
// into the two camber parts falls at the maximum-camber point, which is in
// general not where the thickness stations split.
struct CamberStations {
  std::array<CamberStation, kMaxStations> le{};
  std::array<CamberStation, kMaxStations> te{};
  int leCount = 0;
  int teCount = 0;
  int Total() const { return leCount + teCount; }
};

// Everything one build works in. After a build the curves and stations stay
// here for the caller (display lists, inflection points).
struct GeometryScratch {
  BladeCurves curves;
  ThicknessStations thickness;
  CamberStations camber;
  BasisScratch basis;
  // The powers taken on trust by the station searches under way: one
  // thickness station and one camber station at a time.
  PowerLedger thicknessTrust;
  PowerLedger camberTrust;
};

// Where the geometry output files of a final design go. Files are named
// prefix + "cctl.prn", "tctl.prn", "CTRL.prn", "camb.prn", "thic.prn",
// "data.prn".
struct GeometryOutput {
  const CaseFolder* folder = nullptr;
  Console* console = nullptr;  // receives the control-point counts and open errors
  std::string_view prefix = kBezierFilePrefix;
};

// Writes the camber and thickness control-point files, the control-point
// table and the camber and thickness curve files from the scratch; when
// blade is not null also the blade data file with its first bladePoints
// points. A file that cannot be opened prints "\nError opening %s" and is
// skipped.
void WriteGeometryFiles(const GeometryScratch& scratch, const GeometryOutput& output,
                        const BladeProfile* blade, int bladePoints);

// The surface checks of a contour of 2 stations - 1 points: along the upper
// surface (P_1..P_(stations-2)) a point beyond x = 0.1 must not lie left of
// its predecessor (nearer the nose the upper surface may wrap around the
// leading edge); along the lower surface x must not increase towards the
// leading edge anywhere. A point that is not a finite number fails.
bool SurfacesAreFunctions(const BladeProfile& blade, int stations);

// Builds the contour from scratch.curves (control points set by the caller;
// the coefficient tables are recomputed here, shared for the Bezier kind).
// Returns true with blade->count = N + 1 on success, false on failure (count 0).
// With finalOutput set, a blade that fails its order or surface checks still
// writes its diagnostic files; a successful one writes nothing here (the
// caller writes the full set after its own checks).
// failure, when given, receives the reason (kNone on success).
bool BuildBlade(GeometryScratch& scratch, bool bezierKind, double maxPanelLength,
               BladeProfile* blade, const GeometryOutput* finalOutput, Console& console,
               GeometryFailure* failure = nullptr);

// The variable checks of the Bezier parameterization: 1 when the set can be
// built, 0 when it is rejected.
bool BezierVariablesAcceptable(const double camber[kBezierCamberVariables],
                              const double thickness[kBezierThicknessVariables]);

// Sets the four cubic control polygons from the Bezier variables.
void SetBezierControlPoints(const double camber[kBezierCamberVariables],
                            const double thickness[kBezierThicknessVariables],
                            BladeCurves& curves);

// The Bezier branch of the geometry build: checks the variables, sets the
// control points, builds the blade and, with finalOutput, writes all
// geometry files with the prefix of finalOutput. Returns true on success;
// failure, when given, receives the reason.
bool BuildBezierGeometry(const double camber[kBezierCamberVariables],
                        const double thickness[kBezierThicknessVariables], double maxPanelLength,
                        GeometryScratch& scratch, BladeProfile* blade,
                        const GeometryOutput* finalOutput, Console& console,
                        GeometryFailure* failure = nullptr);

}  // namespace korvane
