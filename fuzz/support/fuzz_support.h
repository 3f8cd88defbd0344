// Helpers shared by the fuzz targets. None of them keeps state between
// inputs: the scratch folder is derived from the process id every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/case_folder.h"
#include "base/window_services.h"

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

// What a folder holds, to tell afterwards whether anything in it changed:
// every entry by its path relative to the folder, with its kind, size and
// modification time. Links are listed, not followed. Entries whose first
// path component is in `skip` are left out (with everything below them).
struct EntryStamp {
  char kind = '?';  // 'f' file, 'd' folder, 'l' link, 'o' other
  std::uintmax_t size = 0;
  std::filesystem::file_time_type mtime{};
  bool operator==(const EntryStamp&) const = default;
};
// Answers every question No and shows nothing.
class SilentServices final : public WindowServices {
 public:
  MessageAnswer MessageBox(std::string_view, MessageButtons buttons) override {
    return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
  }
  char AskKey(std::string_view) override { return 'n'; }
  void RepaintMainWindow() override {}
  void StartWorker(std::function<void()> entry) override { entry(); }
  void PumpWaitingMessages() override {}
};

using FolderSnapshot = std::map<std::string, EntryStamp>;
FolderSnapshot SnapshotFolder(const std::filesystem::path& dir, bool recursive,
                              const std::set<std::string>& skip = {});
// The entries that appeared, went or changed between two snapshots, one per
// line ("" when none did).
std::string DescribeChanges(const FolderSnapshot& before, const FolderSnapshot& after);

// Watches the places a run must leave alone: a sentinel folder beside the
// case folder (created with a few files named like option and result files
// the first time) and the system temporary folder, apart from this
// process's scratch folder. Check() ends the process with the list of
// changes when either differs from what Watch() saw.
class OutsideWatch {
 public:
  explicit OutsideWatch(const std::filesystem::path& sentinel);
  void Watch();
  void Check() const;

 private:
  std::filesystem::path sentinel_;
  std::filesystem::path temp_;
  std::set<std::string> skip_;
  FolderSnapshot sentinelBefore_;
  FolderSnapshot tempBefore_;
};

// Replaces `to` with a copy of the regular files of `from` (not recursive).
void CopyCase(const std::filesystem::path& from, const std::filesystem::path& to);

// A case folder that a run of the named example (examples/<name>) has
// finished in, under the scratch folder: copied and run once per process,
// with a small Differential Evolution budget (a few generations of a small
// population) so that it takes a moment. nacaTarget is the window's NACA
// option for profile targets (off for an example whose target has two
// columns). Later calls return the same folder; nothing may change it.
std::filesystem::path FinishedExample(const std::string& name, bool nacaTarget = true);

}  // namespace korvane::fuzz
