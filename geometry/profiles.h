// Standard compressor and fan blade sections from their published
// definitions, as starting points and references for a design:
//
// - NACA 4-digit sections (naca0012, naca4412): the closed-form thickness
//   and two-parabola mean line of Abbott & von Doenhoff, "Theory of Wing
//   Sections" (1959), section 6.4. The trailing edge is closed by default
//   (x^4 coefficient -0.1036 instead of the tabulated -0.1015), because the
//   program's contours end in one trailing-edge point, where the flow
//   solver's Kutta condition acts. The open, published form is kept for
//   reference and export: its blunt base is closed by a point on the mean
//   line at x = 1.
// - NACA 65-series cascade sections (naca65-010, naca65-410, naca65-(12)10):
//   the 65-010 basic thickness form, scaled linearly for other thicknesses,
//   on the a = 1.0 mean line for the design lift coefficient CL0, as the
//   cascade tests of Emery, Herrig, Erwin & Felix, NACA Report 1368 (1958)
//   define them.
// - British C4 sections (c4-10): the C4 base-profile thickness on a
//   circular-arc or parabolic-arc camber line of a given camber angle.
// - Double circular arc (dca-08): both surfaces circular arcs, joined by
//   leading- and trailing-edge circles.
//
// The tabulated thicknesses (65-010, C4) are interpolated by a cubic spline
// in the station angle phi, x = (1 - cos phi) / 2, which goes as the square
// root of x at the nose; its end slopes are set so that the nose (and the
// C4 tail) close with the published radii. The spline passes through every
// tabulated ordinate.
//
// Every generator returns the closed contour in the layout of the blade
// builder (geometry/blade.h): P_0 is the leading edge (0, 0), the points run
// along the upper surface to the trailing edge at the middle point, which is
// (1, 0), and back along the lower surface to P_0. Chord fractions
// throughout. Generation is a pure function of its inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"
#include "geometry/blade.h"

namespace korvane {

enum class ProfileFamily { kNaca4Digit, kNaca65, kC4, kDoubleCircularArc };

// Camber line of a C4 section.
enum class CamberLineShape { kCircularArc, kParabolicArc };

// How the stations are spread along the chord (NACA and C4 sections) or
// along each surface's arc length (DCA).
enum class ProfileSpacing {
  kCosine,  // (1 - cos)/2: points gather at both edges
  kUniform,
};

// A section as its designation and options give it. Fractions of the chord
// and degrees.
struct ProfileDefinition {
  ProfileFamily family = ProfileFamily::kNaca4Digit;
  std::string name;         // the designation as parsed, lower case
  double thickness = 0.12;  // maximum thickness / chord

  // NACA 4-digit: maximum camber m and its position p.
  double maxCamber = 0.0;
  double maxCamberPosition = 0.0;
  bool closedTrailingEdge = true;

  // NACA 65-series: design lift coefficient of the a = 1.0 mean line.
  double designLift = 0.0;

  // C4 and DCA: camber angle (the turn of the camber line between its end
  // tangents).
  double camberAngleDeg = 0.0;
  // C4: the camber line, and for the parabolic arc the position of its
  // maximum camber.
  CamberLineShape camberLine = CamberLineShape::kCircularArc;
  double arcCamberPosition = kDefaultParabolicCamberPosition;

  // DCA: edge radii; without a value, kDefaultDcaEdgeRadiusRatio times the
  // thickness.
  std::optional<double> leadingEdgeRadius;
  std::optional<double> trailingEdgeRadius;

  // Without an option: the parabolic arc of British practice peaks at 40 %
  // chord; DCA edge radii are 0.06 t, the trailing-edge ratio of the C4.
  static constexpr double kDefaultParabolicCamberPosition = 0.4;
  static constexpr double kDefaultDcaEdgeRadiusRatio = 0.06;
};

// The ranges accepted for each family: the cascade tests' range for the
// 65-series design lift; otherwise the thicknesses and cambers of
// compressor and fan practice. A designation or an option outside them is
// refused with a message naming the value.
inline constexpr double kNaca4MinThickness = 0.01;
inline constexpr double kNaca4MaxThickness = 0.30;
inline constexpr double kNaca65MinThickness = 0.02;
inline constexpr double kNaca65MaxThickness = 0.15;
inline constexpr double kNaca65MaxDesignLift = 2.7;  // the range of NACA Report 1368
inline constexpr double kC4MinThickness = 0.02;
inline constexpr double kC4MaxThickness = 0.20;
inline constexpr double kDcaMinThickness = 0.01;
inline constexpr double kDcaMaxThickness = 0.15;
inline constexpr double kMaxArcCamberDeg = 80.0;  // C4 and DCA
inline constexpr double kMinParabolicCamberPosition = 0.3;
inline constexpr double kMaxParabolicCamberPosition = 0.7;
inline constexpr double kMaxDcaEdgeRadiusRatio = 0.25;  // edge radius / thickness

// Contour points: 2M - 1 for M stations per surface, so the count is odd;
// at most kMaxContourPoints.
inline constexpr int kMinProfilePoints = 11;
inline constexpr int kMaxProfilePoints = kMaxContourPoints - 1;
inline constexpr int kDefaultProfilePoints = 161;

// The designations the parser knows, for messages.
extern const char* const kKnownProfileNames;

// Reads a designation, in upper or lower case: "naca" and four digits,
// "naca65-" with the design lift coefficient in tenths (one digit, or two in
// parentheses) and two thickness digits, "c4-" or "dca-" and the thickness in
// percent. The camber angle of C4 and DCA sections and every other option
// stay at their defaults. An unknown name lists the known ones.
Status ParseProfileName(std::string_view name, ProfileDefinition* section);

// Checks the thickness, camber and options of a section against its
// family's range.
Status CheckProfileDefinition(const ProfileDefinition& section);

// Half thickness (chord fractions) of a NACA or C4 section at x in [0, 1];
// 0 for a DCA section, whose surfaces are not built from a thickness
// distribution.
double ProfileHalfThickness(const ProfileDefinition& section, double x);

// The camber line of a section at x in [0, 1] (for a DCA section its
// circular arc): height and slope dy/dx (infinite at the ends of the
// a = 1.0 mean line).
struct CamberPoint {
  double y = 0.0;
  double slope = 0.0;
};
CamberPoint ProfileCamberAt(const ProfileDefinition& section, double x);

struct ProfileOptions {
  int points = kDefaultProfilePoints;  // odd, kMinProfilePoints..kMaxProfilePoints
  ProfileSpacing spacing = ProfileSpacing::kCosine;
};

// Checks the section (CheckProfileDefinition) and builds its contour. Fails
// with a message for a point count that is even or out of range, and for a
// section whose surfaces turn back between the first and the last tenth of
// the chord (a camber too strong for the thickness). Round edges may wrap a
// little ahead of x = 0 and behind x = 1.
Status GenerateProfile(const ProfileDefinition& section, const ProfileOptions& options,
                       BladeProfile* blade);

// Turns the contour about its leading edge (the origin) by the stagger
// angle, as the flow solver sets a blade in its cascade: the chord then
// makes the angle staggerDeg with the axial direction x, positive towards y.
void RotateAboutLeadingEdge(double staggerDeg, BladeProfile* blade);

// A short description for messages, e.g. "NACA 65-series, CL0 = 1.2,
// t/c = 10 %".
std::string DescribeProfile(const ProfileDefinition& section);

}  // namespace korvane
