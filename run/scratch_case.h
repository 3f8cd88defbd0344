// A scratch copy of a case folder: the option and data files of the case in
// a temporary folder of their own, where a preview or an initial build may
// write its files without touching the result files of the case's last
// run. The folder and everything written into it go when the copy does.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "base/case_folder.h"

namespace korvane {

// True for a file of the case that a scratch copy takes: not what runs and
// previews write (result files "*.prn", the console and DE logs), not
// hidden files (the folder lock, temporaries).
bool IsCaseInputFile(const std::filesystem::path& name);

// True when the folder holds the result set of a finished run: a
// "ConvHistory.prn" with at least one improvement.
bool HoldsFinishedRun(const CaseFolder& folder);

class ScratchCase {
 public:
  ScratchCase() = default;
  ~ScratchCase();
  ScratchCase(const ScratchCase&) = delete;
  ScratchCase& operator=(const ScratchCase&) = delete;

  // Makes the temporary folder and copies the case's input files (those of
  // its top level that IsCaseInputFile takes) into it. False, with *error
  // set, when the folder cannot be made or a file cannot be copied.
  bool Make(const std::filesystem::path& caseDir, std::string* error);

  // The scratch folder; empty before Make succeeded.
  const std::filesystem::path& Dir() const { return dir_; }
  CaseFolder Folder() const { return CaseFolder(dir_); }

  // Copies the regular files written into the scratch folder since Make
  // (every name that was not copied in) into `target`, which is created
  // when missing. False, with *error set, when one cannot be copied.
  bool CopyWrittenFiles(const std::filesystem::path& target, std::string* error) const;

 private:
  std::filesystem::path dir_;
  std::set<std::string> copied_;
};

}  // namespace korvane
