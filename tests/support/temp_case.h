// A temporary case folder for tests, removed again when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/case_folder.h"

namespace korvane::testing {

// Whole content of any file ("" when missing).
std::string ReadWholeFile(const std::filesystem::path& path);

class TempCase {
 public:
  TempCase();
  ~TempCase();
  TempCase(const TempCase&) = delete;
  TempCase& operator=(const TempCase&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  CaseFolder Folder() const { return CaseFolder(dir_); }
  std::filesystem::path Path(std::string_view name) const { return dir_ / std::string(name); }

  // Writes a file of the case exactly as given.
  void Write(std::string_view name, std::string_view content) const;
  // Whole content of a file of the case ("" when missing).
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void Remove(std::string_view name) const;
  // Copies every file of the bundled example case `name` (a folder of
  // examples/) into this folder, replacing files of the same name.
  void CopyExample(std::string_view name) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace korvane::testing
