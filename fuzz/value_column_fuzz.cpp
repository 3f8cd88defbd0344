// ReadValueColumn on a camber or thickness file of arbitrary content. The
// first byte picks the count (the run reads 8 or 7 values; other counts
// exercise the loop bound).
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "base/option_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  if (size == 0) return 0;
  constexpr int kRoom = 16;
  const int count = data[0] % (kRoom + 1);
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("camber.dat"), fuzz::AsText(data + 1, size - 1));

  constexpr double kUntouched = -777.0;
  // Guard entries after the count: the reader must never reach them.
  std::array<double, kRoom + 2> values;
  values.fill(kUntouched);
  StringConsole console;
  const int read = ReadValueColumn(folder, "camber.dat", values.data(), count, console);
  fuzz::Check(read == 0 || read == 1, "unexpected return value");
  if (read == 1) {
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
  } else {
    fuzz::Check(console.Text().rfind("Error reading camber.dat", 0) == 0, "unexpected message",
                console.Text());
  }
  for (size_t i = static_cast<size_t>(count); i < values.size(); ++i) {
    fuzz::Check(values[i] == kUntouched, "value written beyond the count");
  }
  return 0;
}
