// ReadViscousOptions on a "Viscous.r" of arbitrary content.
#include <cstddef>
#include <cstdint>

#include "design/viscous_options.h"
#include "fuzz/support/fuzz_support.h"

// Stores the input as the options file and reads it into options preset to -7. An accepted read
// must print nothing, pass CheckViscousOptions and survive being written and read again. A refused
// one must return a message with the expected prefix and leave the compared fields at their
// presets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve(kViscousFileName), fuzz::AsText(data, size));

  ViscousOptions options;
  options.reynolds = -7.0;
  options.ncrit = -7.0;
  for (ViscousTermSetting& term : options.terms) term = {-7, -7.0, -7.0};
  const ViscousOptions before = options;
  StringConsole console;
  const Status read = ReadViscousOptions(folder, &options, console);
  if (read) {
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
    fuzz::Check(CheckViscousOptions(options).ok, "a value out of range was read",
                CheckViscousOptions(options).message);
    // What the writer writes back must read back.
    NullConsole quiet;
    fuzz::Check(WriteViscousOptions(folder, options, quiet).ok, "write back");
    // A separate object, so no value from the first read can carry over into the second.
    ViscousOptions again;
    fuzz::Check(ReadViscousOptions(folder, &again, quiet).ok,
                "a written Viscous.r does not read back");
  } else {
    // The refusal text is taken from the returned Status; the console is not examined on this
    // path.
    fuzz::Check(read.message.rfind("Error reading Viscous.r", 0) == 0, "unexpected message",
                read.message);
    fuzz::Check(options.reynolds == before.reynolds && options.ncrit == before.ncrit &&
                    options.terms[0].flag == -7 && options.terms[2].weight == -7.0,
                "options changed on failure");
  }
  return 0;
}
