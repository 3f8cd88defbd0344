// ReadThreeValues on a data file of arbitrary content ("InterDes.r").
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "base/option_files.h"

// Writes the input into the scratch case, reads it back over three preset outputs, and ends the
// process unless the return value, the console text and the outputs tell the same story.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("InterDes.r"), fuzz::AsText(data, size));

  StringConsole console;
  constexpr double kUntouched = -777.0;
  double a = kUntouched;
  double b = kUntouched;
  double c = kUntouched;
  const int read = ReadThreeValues(folder, "InterDes.r", &a, &b, &c, console);
  if (read == 1) {
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
  } else {
    fuzz::Check(read == 0, "unexpected return value");
    // Searching backwards from position 0 can match only at the very start, so text may follow
    // this prefix but not precede it.
    fuzz::Check(console.Text().rfind("Error reading InterDes.r", 0) == 0, "unexpected message", console.Text());
    fuzz::Check(a == kUntouched && b == kUntouched && c == kUntouched, "outputs changed on failure");
  }
  return 0;
}
