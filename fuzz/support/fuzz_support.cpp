#include "fuzz/support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace korvane::fuzz {

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\nfuzz invariant failed: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

std::filesystem::path ScratchFolder() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("korvane-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  Check(!ec, "cannot create the scratch folder", dir.string());
  return dir;
}

CaseFolder ScratchCase() { return CaseFolder(ScratchFolder()); }

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  Check(static_cast<bool>(out), "cannot write a scratch file", path.string());
}

void RemoveFile(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::vector<std::string_view> SplitSections(std::string_view text, size_t limit) {
  constexpr std::string_view kMarker = "%%\n";
  std::vector<std::string_view> sections;
  if (limit == 0) return sections;
  while (sections.size() + 1 < limit) {
    const size_t at = text.find(kMarker);
    if (at == std::string_view::npos) break;
    sections.push_back(text.substr(0, at));
    text.remove_prefix(at + kMarker.size());
  }
  sections.push_back(text);
  return sections;
}

std::set<std::string> ListFolder(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

}  // namespace korvane::fuzz
