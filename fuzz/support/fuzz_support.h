// Helpers shared by the fuzz targets. None of them keeps state between
// inputs: the scratch folder is derived from the process id every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/case_folder.h"

namespace korvane::fuzz {

// Ends the process with a report when an invariant of a reader fails, so
// that libFuzzer records the input.
[[noreturn]] void Fail(const char* what, const std::string& detail = {});
inline void Check(bool condition, const char* what, const std::string& detail = {}) {
  if (!condition) Fail(what, detail);
}

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The folder of this process under the temporary directory, created when
// missing. Readers are pointed at files in it; each input overwrites them.
std::filesystem::path ScratchFolder();
CaseFolder ScratchCase();

// Writes a file exactly as given (created or emptied first).
void WriteFile(const std::filesystem::path& path, std::string_view content);
void RemoveFile(const std::filesystem::path& path);

// Splits an input into sections at each "%%\n"; the text before the first
// marker is section 0. At most `limit` sections; the rest of the input
// belongs to the last one.
std::vector<std::string_view> SplitSections(std::string_view text, size_t limit);

// The names in a folder (not recursive); empty when it does not exist.
std::set<std::string> ListFolder(const std::filesystem::path& dir);

}  // namespace korvane::fuzz
