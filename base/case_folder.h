// The folder of one design case: where a run reads its option files and
// writes its results. Runs never change the process's working directory;
// every file name is resolved against the case folder instead.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

class CaseFileSet;  // base/case_files.h

class CaseFolder {
 public:
  CaseFolder() : dir_(".") {}
  explicit CaseFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& Dir() const { return dir_; }

  // The path of a file named in an option file or by the program. Absolute
  // names stay as they are (a pointer file may name any file to read; the
  // writers refuse a place outside the folder, base/case_files.h).
  std::filesystem::path Resolve(std::string_view name) const {
    std::filesystem::path p{std::string(name)};
    if (p.is_absolute()) return p;
    return dir_ / p;
  }

  // The result set of the run that writes through this folder: the files
  // its writers finish are held back under their temporary names until the
  // run puts them all in place together (or none of them). nullptr: each
  // file is put in place as soon as it is finished.
  CaseFileSet* ResultSet() const { return results_; }
  CaseFolder WithResultSet(CaseFileSet* results) const {
    CaseFolder folder(*this);
    folder.results_ = results;
    return folder;
  }

 private:
  std::filesystem::path dir_;
  CaseFileSet* results_ = nullptr;
};

// A folder holds a case when it has the optimizer file (Optimizr.r) or the
// target type file (TargType.r): the files every case, even one whose
// options are still being set up, has. The window opens such a folder as a
// case; run, fit, batch and blade refuse any other before anything is
// written into it.
bool IsCaseFolder(const std::filesystem::path& dir);

// "" for a case folder; else why it is none: "X does not exist", "X is
// not a folder" or "X is not a case folder: it has no Optimizr.r".
std::string CaseFolderRefusal(const std::filesystem::path& dir);

}  // namespace korvane
