// Reading and writing the files of a case folder. Every file is written so
// that it appears complete or not at all: the text goes to a temporary file
// next to its target, which then replaces the target in one rename. A run
// that ends half-way, or a write that fails, leaves any earlier file of that
// name as it was.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/case_folder.h"
#include "base/console.h"

namespace korvane {

// A file of the case folder opened for reading, closed when the reader goes
// out of scope.
class CaseFileReader {
 public:
  // Without a console the caller reports a file that cannot be opened; with
  // one, the reader prints "\nError opening %s" with the name at once.
  CaseFileReader(const CaseFolder& folder, std::string_view name, Console* console = nullptr);
  ~CaseFileReader();
  CaseFileReader(const CaseFileReader&) = delete;
  CaseFileReader& operator=(const CaseFileReader&) = delete;

  // The stream to read from; nullptr when the file could not be opened.
  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

// The temporary name that CaseFileWriter uses for `target` on this thread:
// a hidden name in the target's folder.
std::filesystem::path TemporaryCaseFileName(const std::filesystem::path& target);

// A file being written under its temporary name. Commit() or Finish() puts
// it in place; without either the temporary is removed again and the target
// is untouched.
class CaseFileWriter {
 public:
  explicit CaseFileWriter(std::filesystem::path target);
  // The file `name` of the case folder. With a console the writer reports
  // its failures under that name: "\nError opening %s" at once when the
  // temporary cannot be created, "\nError writing %s" from Finish().
  CaseFileWriter(const CaseFolder& folder, std::string_view name, Console* console);
  ~CaseFileWriter();
  CaseFileWriter(const CaseFileWriter&) = delete;
  CaseFileWriter& operator=(const CaseFileWriter&) = delete;

  // The stream to write to; nullptr when the temporary could not be created
  // or the target is a folder.
  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  // Flushes and closes the temporary and renames it to the target. Returns
  // false, with the temporary removed, when any of that failed.
  bool Commit();

  // Commit() for a writer that was opened, with "\nError writing %s" on the
  // console when it fails. A writer that never opened has already said so:
  // Finish() then returns false without a second message.
  bool Finish();

 private:
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  std::string name_;            // as the messages show it
  Console* console_ = nullptr;  // nullptr: no messages
};

// Replaces the file `name` of the case folder by `content` through
// CaseFileWriter. Returns 1 on success; 0 after "\nError opening %s" when the
// file cannot be created or written, in which case an earlier file of that
// name is left as it was.
int ReplaceCaseFile(const CaseFolder& folder, std::string_view name, std::string_view content,
                    Console& console);

// True when `name` is a relative name without ".." components, so that it
// stays inside the case folder it is resolved against.
bool StaysInCaseFolder(std::string_view name);

}  // namespace korvane
