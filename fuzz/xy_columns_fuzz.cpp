// ReadXYColumns on a two-column target file of arbitrary content.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/target_guard.h"
#include "base/option_files.h"

// Reads the input as points into arrays with guard entries past the permitted room, then holds the
// guards, return value, count and console text against each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("target.dat"), fuzz::AsText(data, size));

  fuzz::GuardedTarget t;
  StringConsole console;
  const int read = ReadXYColumns(folder, "target.dat", t.x.data(), t.y.data(), &t.count, console);
  // Runs before the result is looked at, so an overrun is caught on a failed read too.
  t.CheckGuards();
  if (read == 1) {
    fuzz::Check(t.count >= 0 && t.count <= kMaxTargetPoints, "count out of range");
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
  } else {
    fuzz::Check(read == 0, "unexpected return value");
    // GuardedTarget starts count at -1, a value the success branch rejects.
    fuzz::Check(t.count == -1, "count changed on failure");
    fuzz::Check(console.Text().empty() || console.Text().rfind("Error reading target.dat", 0) == 0,
                "unexpected message", console.Text());
  }
  return 0;
}
