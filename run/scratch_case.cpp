/*
 * Stages a case in a temporary folder and carries back what was written there. Make creates the
 * folder, copies in the top-level files that pass the name filter and remembers their names.
 * CopyWrittenFiles uses those names to tell new output from staged input, so it has to follow
 * Make. The destructor deletes the folder with its contents, so wanted output must be copied out
 * before the object goes.
 */
#include "run/scratch_case.h"

#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "base/case_files.h"
#include "run/history_files.h"

namespace korvane {

bool IsCaseInputFile(const std::filesystem::path& name) {
  const std::string text = name.string();
  if (text.empty() || text.front() == '.') return false;
  if (name.extension() == ".prn") return false;
  return text != "stdout.out" && text != "DEout.txt";
}

bool HoldsFinishedRun(const CaseFolder& folder) {
  std::vector<std::pair<int, double>> improvements;
  return ReadImprovements(folder, &improvements) && !improvements.empty();
}

ScratchCase::~ScratchCase() {
  if (dir_.empty()) return;
  // With an error code, remove_all reports a failed deletion here instead of throwing out of the
  // destructor.
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

bool ScratchCase::Make(const std::filesystem::path& caseDir, std::string* error) {
  std::error_code code;
  std::string pattern =
      (std::filesystem::temp_directory_path(code) / "korvane-scratch-XXXXXX").string();
  if (code || mkdtemp(pattern.data()) == nullptr) {
    *error = "no scratch folder can be made";
    return false;
  }
  // Set before the first copy, so that the destructor also removes a folder whose filling failed
  // halfway.
  dir_ = pattern;
  for (const auto& entry : std::filesystem::directory_iterator(caseDir, code)) {
    const std::filesystem::path name = entry.path().filename();
    if (!entry.is_regular_file(code) || !IsCaseInputFile(name)) continue;
    if (const std::error_code copy = CopyRegularFile(entry.path(), dir_ / name)) {
      *error = "cannot copy " + name.string() + " into a scratch folder: " + copy.message();
      return false;
    }
    copied_.insert(name.string());
  }
  if (code) {
    *error = "cannot read the case folder " + caseDir.string() + ": " + code.message();
    return false;
  }
  return true;
}

bool ScratchCase::CopyWrittenFiles(const std::filesystem::path& target, std::string* error) const {
  std::error_code code;
  std::filesystem::create_directories(target, code);
  if (code) {
    *error = "cannot create the folder " + target.string() + ": " + code.message();
    return false;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_, code)) {
    const std::string name = entry.path().filename().string();
    // Matched by name alone: an input file rewritten in the scratch folder still counts as copied
    // in and stays behind.
    if (!entry.is_regular_file(code) || name.front() == '.' || copied_.contains(name)) continue;
    if (const std::error_code copy = CopyRegularFile(entry.path(), target / name, true)) {
      *error = "cannot write " + (target / name).string() + ": " + copy.message();
      return false;
    }
  }
  return true;
}

}  // namespace korvane
