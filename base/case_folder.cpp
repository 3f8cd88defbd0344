/*
 * Judges a path by the file system alone and words any refusal, testing existence, then kind, then
 * contents, so that the first failure gives the reason.
 */
#include "base/case_folder.h"

#include <system_error>

#include "base/case_file_names.h"

namespace korvane {

bool IsCaseFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  // Given an error_code, a failed lookup yields false instead of throwing.
  return std::filesystem::is_regular_file(dir / kOptimizerFile, ec) ||
         std::filesystem::is_regular_file(dir / kTargetTypeFile, ec);
}

std::string CaseFolderRefusal(const std::filesystem::path& dir) {
  std::error_code ec;
  // "." is named by where it is: the refusal then says which folder it was.
  std::string name = dir.string();
  if (name == "." || name.empty()) {
    const std::filesystem::path here = std::filesystem::current_path(ec);
    name = ec ? std::string("the current folder") : "the current folder " + here.string();
  }
  // An empty path would count as missing; "." matches IsCaseFolder, where an empty dir joined with
  // a file name means the current folder.
  const std::filesystem::file_status status =
      std::filesystem::status(dir.empty() ? std::filesystem::path(".") : dir, ec);
  if (!std::filesystem::exists(status)) return name + " does not exist";
  if (!std::filesystem::is_directory(status)) return name + " is not a folder";
  if (!IsCaseFolder(dir)) {
    return name + " is not a case folder: it has no " + kOptimizerFile;
  }
  return {};
}

}  // namespace korvane
