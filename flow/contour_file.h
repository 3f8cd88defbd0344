// Reading a blade contour from a two-column text file, and the analysis of
// one contour that the command-line program runs.
//
// Accepted layouts, told by their content (lines beginning with '#' and
// blank lines are ignored; a first line that does not begin with a number
// is a name line, which any layout may have):
// - a plain contour: "x y" per line, closed, leading edge first and last,
//   either way round (the layout of the blade geometry files);
// - an airfoil file in the Selig layout: points from the trailing edge (the
//   aftmost point, where the file starts) over the upper surface to the
//   leading edge and back along the lower surface to the trailing edge;
// - an airfoil file in the Lednicer layout: a line with the point counts of
//   the two surfaces, then each surface from the leading edge to the
//   trailing edge. A count line whose counts do not add up to the points
//   that follow is refused. Airfoil files are reordered into the
//   contour layout; when the two surfaces have different numbers of points,
//   the shorter one gets midpoints of its longest elements until they match,
//   so that the trailing edge sits at the middle point as the solver expects.
// A contour that runs lower surface first is reversed. The trailing edge of
// a plain contour is its point farthest from the leading edge; when the two
// surfaces have different numbers of elements, the shorter one is
// re-sampled in the same way, so that the trailing edge is the middle point.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "flow/cascade_solver.h"
#include "geometry/blade.h"
#include "geometry/paired_stations.h"
#include "geometry/profiles.h"
#include "base/console.h"
#include "base/limits.h"
#include "base/records.h"

namespace korvane {

// A closed contour, 1-based: x[1..count], y[1..count].
struct ContourPoints {
  int count = 0;
  std::array<double, kMaxContourPoints + 1> x{};
  std::array<double, kMaxContourPoints + 1> y{};
  std::string note;  // what the reader changed, for the user ("" = nothing)
  // The layout the reader recognised and the points it read, for the user:
  // "Selig layout (name line 'NACA 4412'), 161 points" and the like.
  std::string layout;
  // Points the reader inserted to balance the surfaces (1 = inserted); a
  // re-sampling leaves them out.
  std::array<unsigned char, kMaxContourPoints + 1> inserted{};
};

// Parses contour text (a UTF-8 byte-order mark at its start is skipped).
// Returns ok with *out filled, or the message that says what is wrong, and
// on which line (out->count = 0).
Status ParseContourText(std::string_view text, ContourPoints* out);

// Reads and parses a contour file.
Status ReadContourFile(const std::string& path, ContourPoints* out);


// The checks of the flow inputs that an analysis, and a run at its start,
// make before anything is solved; the messages name the value. A
// pitch/chord ratio below kMinPitchChord (or NaN) puts the blades on top of
// one another; an inlet velocity that is not a positive number makes every
// solution meaningless (every design of a run would be rejected).
Status CheckPitchChord(double pitchChord);
Status CheckInletVelocity(double inletVelocity);

// How a contour is brought to the solver. Its back-diagonal correction
// pairs element n with element E + 1 - n, the one across the blade, so the
// result of a contour whose two surfaces are sampled differently depends on
// the sampling. Such a contour is put onto paired stations first
// (geometry/paired_stations.h): `points` points, cosine-gathered at both
// edges. A contour whose surfaces already face each other (as the blade
// builder, `profile` and `export` write them) is solved on its own points,
// and so is every contour with keepPoints, unless pointsAsked.
struct ContourStationOptions {
  int points = kDefaultProfilePoints;  // odd, kMinProfilePoints..kMaxProfilePoints
  bool keepPoints = false;
  // Re-sample onto `points` stations even a contour whose points face each
  // other (a count asked for; a coarse published coordinate set, say).
  bool pointsAsked = false;
};

// What was done, in the words of the output line "contour: ...".
enum class ContourSampling {
  kOwnPaired,    // solved on its own points, which face each other
  kResampled,    // re-sampled onto paired stations
  kOwnUnpaired,  // solved on its own points as asked, though they do not face each other
};

struct PreparedContour {
  ContourPoints contour;  // what the solver gets
  ContourSampling sampling = ContourSampling::kOwnPaired;
  StationPairing pairing;  // with kResampled: what the re-sampling found
  // "contour: re-sampled onto 161 paired stations (...)" and the like,
  // without a line end.
  std::string said;
  // With kOwnUnpaired: the warning that the result depends on the
  // sampling ("" otherwise).
  std::string warning;
};

// Brings a contour as read to the solver's stations (see
// ContourStationOptions). The reader's note stays with a contour solved on
// its own points and is dropped with a re-sampled one (whose stations do
// not use the points it inserted). Fails with the message when the points
// are not a valid count or the contour cannot be re-sampled. Pure; the
// scratch is the caller's.
Status PrepareContourStations(const ContourPoints& read, const ContourStationOptions& options,
                              PreparedContour* out, PairedStationScratch& scratch);

struct ContourAnalysisRequest {
  std::string contourFile;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::string outputFile = "PresDist.prn";  // x/c and Cp per element
  FlowArithmetic arithmetic = FlowArithmetic::kExact;
  ContourStationOptions stations;
};

// What an analysis leaves for a caller that goes on from it (the boundary
// layers): the contour as solved (re-sampled or its own points), the
// solver's element lists and the solution.
struct ContourAnalysis {
  ContourPoints contour;
  ContourSampling sampling = ContourSampling::kOwnPaired;
  FlowScratch scratch;
  CascadeSolution solution;
};

// Reads the contour, brings it to paired stations (PrepareContourStations),
// solves its cascade flow, writes the pressure file and prints the
// "contour: ..." line, beta2, CL and the circulation to out (a warning of
// kOwnUnpaired to err). Errors go to err. Returns
// the exit status: 0 on success, 1 for bad input or a failed solution. With
// kept, the contour, the solver's lists and the solution stay there.
int RunContourAnalysis(const ContourAnalysisRequest& request, Console& out, Console& err,
                       ContourAnalysis* kept = nullptr);

}  // namespace korvane
