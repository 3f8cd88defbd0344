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
  std::string error;
  const int parsed = ParseContourText(text, &contour, &error);
  if (parsed == 1) {
    fuzz::Check(contour.count >= kMinFlowPoints && contour.count <= kMaxContourPoints,
                "contour point count", std::to_string(contour.count));
    for (int j = 1; j <= contour.count; ++j) {
      fuzz::Check(std::isfinite(contour.x[j]) && std::isfinite(contour.y[j]), "point not finite");
    }
    fuzz::Check(contour.x[1] == contour.x[contour.count] && contour.y[1] == contour.y[contour.count],
                "contour not closed");
  } else {
    fuzz::Check(parsed == 0, "unexpected return value");
    fuzz::Check(contour.count == 0, "count of a rejected contour");
    fuzz::Check(!error.empty(), "a rejected contour without a message");
  }

  const auto path = fuzz::ScratchFolder() / "contour.dat";
  fuzz::WriteFile(path, text);
  ContourPoints fromFile;
  std::string fileError;
  fuzz::Check(ReadContourFile(path.string(), &fromFile, &fileError) == parsed &&
                  fromFile.count == contour.count && fileError == error,
              "the file reader and the text parser disagree");
  return 0;
}
