// ReadNameAndFlag on a keyword or pointer file of arbitrary content.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "base/option_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("Optimizr.r"), fuzz::AsText(data, size));

  StringConsole console;
  // Both outputs start with recognisable values, so the failure branch can tell that neither was
  // assigned before the reader gave up.
  std::string word = "untouched";
  int flag = -12345;
  const int read = ReadNameAndFlag(folder, "Optimizr.r", &word, &flag, console);
  if (read == 1) {
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
    // An empty word counts as a failed read, so success means 1 to kMaxWordLength characters.
    fuzz::Check(!word.empty() && word.size() <= static_cast<size_t>(kMaxWordLength),
                "word length out of range", word);
    for (const char c : word) {
      // The cast is needed because isspace is undefined for negative values, which bytes from 0x80
      // up have where char is signed.
      fuzz::Check(c != '\0' && std::isspace(static_cast<unsigned char>(c)) == 0,
                  "word holds white space", word);
    }
  } else {
    fuzz::Check(read == 0, "unexpected return value");
    // Position 0 makes rfind a test of how the message begins; what follows the file name is not
    // fixed.
    fuzz::Check(console.Text().rfind("Error reading Optimizr.r", 0) == 0, "unexpected message", console.Text());
    fuzz::Check(word == "untouched" && flag == -12345, "outputs changed on failure");
  }
  return 0;
}
