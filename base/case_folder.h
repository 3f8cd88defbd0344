// The folder of one design case: where a run reads its option files and
// writes its results. Runs never change the process's working directory;
// every file name is resolved against the case folder instead.
#pragma once

#include <filesystem>
#include <string_view>

namespace korvane {

class CaseFolder {
 public:
  CaseFolder() : dir_(".") {}
  explicit CaseFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& Dir() const { return dir_; }

  // The path of a file named in an option file or by the program. Absolute
  // names stay as they are (a pointer file may name any file to read).
  std::filesystem::path Resolve(std::string_view name) const {
    std::filesystem::path p{std::string(name)};
    if (p.is_absolute()) return p;
    return dir_ / p;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace korvane
