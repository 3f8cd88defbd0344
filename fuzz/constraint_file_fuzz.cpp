// ReadConstraintFile on a constraint file ("InterCon.r") of arbitrary content.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "base/option_files.h"

// Feeds the input to the reader as a file. A record that was accepted has to survive a write and a
// second read, and a refused one has to leave the caller's record untouched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("InterCon.r"), fuzz::AsText(data, size));

  ConstraintFile file;
  // Recognisable values go in before the call, and the copy taken below shows whether a failing
  // read stored some fields before it gave up.
  file.method = -7;
  file.pb = file.pe = file.pg = -7.0;
  for (ConstraintFileRow& row : file.rows) row = {-7, -7.0, -7.0, -7.0};
  const ConstraintFile before = file;
  StringConsole console;
  const int read = ReadConstraintFile(folder, "InterCon.r", &file, console);
  if (read == 1) {
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
    // What the dialog writes back must read back.
    NullConsole quiet;
    fuzz::Check(WriteConstraintFile(folder, "InterCon.out", file, quiet) == 1, "write back");
    ConstraintFile again;
    // The second read fills a fresh record. Only the return codes are tested here, so the values
    // themselves may differ between file and again.
    fuzz::Check(ReadConstraintFile(folder, "InterCon.out", &again, quiet) == 1,
                "a written constraint file does not read back");
  } else {
    fuzz::Check(read == 0, "unexpected return value");
    // With start position 0, rfind can match only at the beginning, so this is a prefix test; the
    // text after the file name is free.
    fuzz::Check(console.Text().rfind("Error reading InterCon.r", 0) == 0, "unexpected message", console.Text());
    fuzz::Check(file.method == before.method && file.pb == before.pb && file.pe == before.pe &&
                    file.pg == before.pg &&
                    std::memcmp(file.rows.data(), before.rows.data(), sizeof file.rows) == 0,
                "record changed on failure");
  }
  return 0;
}
