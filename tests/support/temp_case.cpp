/*
 * Gives a test a directory of its own under the system's temporary directory: the constructor
 * creates it, the file helpers resolve names against it, and the destructor deletes it with its
 * contents. Whole files are read and written in binary mode, so text comes back byte for byte.
 * Removal ignores file system errors, while failing to create the directory or copy an example
 * throws.
 */
#include "tests/support/temp_case.h"

#include <atomic>
#include <random>

#include <unistd.h>

namespace korvane::testing {

TempCase::TempCase() {
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  std::random_device rd;
  for (;;) {
    auto candidate = base / ("korvane-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    // create_directory returns false when the directory already exists, so the loop draws a new
    // name instead of sharing that folder.
    if (std::filesystem::create_directory(candidate)) {
      dir_ = candidate;
      break;
    }
  }
}

TempCase::~TempCase() {
  // With an error_code a failed deletion does not throw out of the destructor, which would end the
  // program.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void TempCase::Write(std::string_view name, std::string_view content) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TempCase::Read(std::string_view name) const { return ReadWholeFile(Path(name)); }

bool TempCase::Exists(std::string_view name) const { return std::filesystem::exists(Path(name)); }

void TempCase::Remove(std::string_view name) const {
  std::error_code ec;
  std::filesystem::remove(Path(name), ec);
}

void TempCase::CopyExample(std::string_view name) const {
  const auto example = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples" / std::string(name);
  for (const auto& entry : std::filesystem::directory_iterator(example)) {
    if (!entry.is_regular_file()) continue;
    std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace korvane::testing
