// ParseContourText, the contour reader of `korvane-cli analyze`, on
// arbitrary text; ReadContourFile must agree with it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "flow/cascade_solver.h"
#include "flow/contour_file.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view text = fuzz::AsText(data, size);
  ContourPoints contour;
  const Status parsed = ParseContourText(text, &contour);
  if (parsed.ok) {
    // The range is tested before the loop because count then serves as the index limit. Points are
    // numbered from 1, so slot 0 is not looked at.
    fuzz::Check(contour.count >= kMinFlowPoints && contour.count <= kMaxContourPoints,
                "contour point count", std::to_string(contour.count));
    for (int j = 1; j <= contour.count; ++j) {
      fuzz::Check(std::isfinite(contour.x[j]) && std::isfinite(contour.y[j]), "point not finite");
    }
    // Exact equality is meant: the last point has to repeat the first without rounding. NaN, which
    // never equals itself, was ruled out by the loop above.
    fuzz::Check(contour.x[1] == contour.x[contour.count] && contour.y[1] == contour.y[contour.count],
                "contour not closed");
  } else {
    fuzz::Check(contour.count == 0, "count of a rejected contour");
    fuzz::Check(!parsed.message.empty(), "a rejected contour without a message");
  }

  const auto path = fuzz::ScratchFolder() / "contour.dat";
  // The same bytes go through the file, so any difference in the outcome comes from the reading
  // and not from the content.
  fuzz::WriteFile(path, text);
  ContourPoints fromFile;
  const Status read = ReadContourFile(path.string(), &fromFile);
  // This holds for refused input too: count is then 0 on both sides and the messages have to
  // match. Coordinates are not compared.
  fuzz::Check(read.ok == parsed.ok && fromFile.count == contour.count &&
                  read.message == parsed.message,
              "the file reader and the text parser disagree");
  return 0;
}
