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

#include "geometry/blade.h"
#include "base/console.h"

namespace korvane {

// A closed contour, 1-based: x[1..count], y[1..count].
struct ContourPoints {
  int count = 0;
  std::array<double, kMaxContourPoints + 1> x{};
  std::array<double, kMaxContourPoints + 1> y{};
  std::string note;  // what the reader changed, for the user ("" = nothing)
};

// Parses contour text. Returns 1 with *out filled, or 0 with a message in
// *error (out->count = 0).
int ParseContourText(std::string_view text, ContourPoints* out, std::string* error);

// Reads and parses a contour file.
int ReadContourFile(const std::string& path, ContourPoints* out, std::string* error);

// Smallest pitch/chord ratio an analysis accepts.
inline constexpr double kMinPitchChord = 0.01;

struct ContourAnalysisRequest {
  std::string contourFile;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::string outputFile = "PresDist.prn";  // x/c and Cp per element
};

// Reads the contour, solves its cascade flow, writes the pressure file and
// prints beta2, CL and the circulation to out. Errors go to err. Returns
// the exit status: 0 on success, 1 for bad input or a failed solution.
int RunContourAnalysis(const ContourAnalysisRequest& request, Console& out, Console& err);

}  // namespace korvane
