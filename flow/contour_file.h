// Reading a blade contour from a two-column text file, and the analysis of
// one contour that the command-line program runs.
//
// Accepted layouts (lines beginning with '#' and blank lines are ignored):
// - a plain contour: "x y" per line, closed, leading edge first and last,
//   upper surface first (the layout of the blade geometry files);
// - an airfoil file in the Selig layout: a name line, then points from the
//   trailing edge over the upper surface to the leading edge and back along
//   the lower surface to the trailing edge. It is reordered into the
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

struct ContourAnalysisRequest {
  std::string contourFile;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::string outputFile = "PresDist.prn";  // x/c and Cp per element
  FlowArithmetic arithmetic = FlowArithmetic::kExact;
};

// What an analysis leaves for a caller that goes on from it (the boundary
// layers): the contour as read, the solver's element lists and the solution.
struct ContourAnalysis {
  ContourPoints contour;
  FlowScratch scratch;
  CascadeSolution solution;
};

// Reads the contour, solves its cascade flow, writes the pressure file and
// prints beta2, CL and the circulation to out. Errors go to err. Returns
// the exit status: 0 on success, 1 for bad input or a failed solution. With
// kept, the contour, the solver's lists and the solution stay there.
int RunContourAnalysis(const ContourAnalysisRequest& request, Console& out, Console& err,
                       ContourAnalysis* kept = nullptr);

}  // namespace korvane
