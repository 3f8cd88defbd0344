/*
 * Gives the fuzz targets a per-process scratch folder, file writing and section splitting, folder
 * comparison, and finished example cases to read back. A failed check ends the process through
 * Fail, so callers carry on only with results that passed. Folder comparison takes two steps:
 * SnapshotFolder records a stamp for each entry it reaches, and DescribeChanges turns two such
 * records into text that is empty when they agree. OutsideWatch applies this to two places and
 * needs Watch before Check. FinishedExample builds on CopyCase and the optimizer, and keeps its
 * results in a static map for the life of the process.
 */
#include "fuzz/support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include <unistd.h>

#include "base/case_files.h"
#include "base/console.h"
#include "base/window_services.h"
#include "design/run_state.h"
#include "optim/de_settings.h"
#include "run/run_driver.h"

namespace korvane::fuzz {

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\nfuzz invariant failed: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

std::filesystem::path ScratchFolder() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("korvane-fuzz-" + std::to_string(::getpid()));
  // An existing folder is no error here, so repeated calls return the same path with whatever
  // earlier inputs left in it.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  Check(!ec, "cannot create the scratch folder", dir.string());
  return dir;
}

CaseFolder ScratchCase() { return CaseFolder(ScratchFolder()); }

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Buffered bytes may reach the disk only at close, so the stream is tested after it; a full disk
  // would otherwise go unnoticed.
  out.close();
  Check(static_cast<bool>(out), "cannot write a scratch file", path.string());
}

void RemoveFile(const std::filesystem::path& path) {
  // A file that is already absent counts as removed, and other errors are dropped as well.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The returned views point into the caller's buffer, which must outlive them. With a limit above 0
// there is at least one section, even for empty input. A marker at the very end yields an empty
// last section: "a%%\n" gives "a" and "".
std::vector<std::string_view> SplitSections(std::string_view text, size_t limit) {
  constexpr std::string_view kMarker = "%%\n";
  std::vector<std::string_view> sections;
  if (limit == 0) return sections;
  // One place stays free for the remainder pushed after the loop: with limit 5, at most four
  // markers split and a fifth stays in the text of section 4.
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

FolderSnapshot SnapshotFolder(const std::filesystem::path& dir, bool recursive,
                              const std::set<std::string>& skip) {
  namespace fs = std::filesystem;
  FolderSnapshot snapshot;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(dir);
    if (skip.count(relative.begin()->string()) != 0) {
      // Stopping the descent at the top entry keeps the walk out of the whole skipped tree.
      if (it.depth() == 0) it.disable_recursion_pending();
      continue;
    }
    // Subfolders are still stamped themselves, so an entry added directly inside one can show up
    // through the folder's modification time.
    if (!recursive) it.disable_recursion_pending();
    EntryStamp stamp;
    std::error_code ignored;
    const fs::file_status status = it->symlink_status(ignored);
    if (fs::is_symlink(status)) {
      stamp.kind = 'l';
    } else if (fs::is_directory(status)) {
      stamp.kind = 'd';
    } else if (fs::is_regular_file(status)) {
      stamp.kind = 'f';
      stamp.size = it->file_size(ignored);
    } else {
      stamp.kind = 'o';
    }
    // last_write_time follows links, so a link keeps the default time; otherwise a change to its
    // target would look like a change to the link.
    if (stamp.kind != 'l') stamp.mtime = it->last_write_time(ignored);
    snapshot[relative.string()] = stamp;
  }
  return snapshot;
}

std::string DescribeChanges(const FolderSnapshot& before, const FolderSnapshot& after) {
  std::string changes;
  for (const auto& [name, stamp] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      changes += "removed: " + name + "\n";
    } else if (!(now->second == stamp)) {
      // Equal sizes in this line mean that the time or the kind differs: a sentinel file rewritten
      // with the same text reports "size 9 -> 9".
      changes += "changed: " + name + " (size " + std::to_string(stamp.size) + " -> " +
                 std::to_string(now->second.size) + ")\n";
    }
  }
  for (const auto& [name, stamp] : after) {
    if (before.count(name) == 0) changes += "added: " + name + "\n";
  }
  return changes;
}

OutsideWatch::OutsideWatch(const std::filesystem::path& sentinel)
    : sentinel_(sentinel), temp_(std::filesystem::temp_directory_path()) {
  // This process's own scratch folder holds the case folder and the
  // sentinel, which are watched apart.
  skip_.insert(ScratchFolder().filename().string());
  if (!std::filesystem::is_directory(sentinel_)) {
    std::error_code ec;
    std::filesystem::create_directories(sentinel_ / "sub", ec);
    ::korvane::fuzz::Check(!ec, "cannot create the sentinel folder", sentinel_.string());
    for (const char* name : {"InterDE.r", "InterHDE.r", "SAdata.r", "Optimizr.r", "DEout.txt",
                             "ConvHistory.prn", "stdout.out", "sub/InterDE.r"}) {
      WriteFile(sentinel_ / name, "sentinel\n");
    }
  }
}

void OutsideWatch::Watch() {
  // Without this call both earlier snapshots are empty, and Check would report every entry it
  // finds as added.
  sentinelBefore_ = SnapshotFolder(sentinel_, true);
  tempBefore_ = SnapshotFolder(temp_, false, skip_);
}

void OutsideWatch::Check() const {
  // The member Check hides the free function of the same name within the class, hence the fully
  // qualified calls below.
  const std::string sentinel = DescribeChanges(sentinelBefore_, SnapshotFolder(sentinel_, true));
  ::korvane::fuzz::Check(sentinel.empty(), "a file outside the case folder (the sentinel) changed",
                         sentinel);
  const std::string temp = DescribeChanges(tempBefore_, SnapshotFolder(temp_, false, skip_));
  ::korvane::fuzz::Check(temp.empty(), "the temporary folder changed", temp_.string() + "\n" + temp);
}

void CopyCase(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Clearing the folder first keeps files of an earlier input out of the new copy. A missing
  // folder is not an error.
  fs::remove_all(to, ec);
  Check(!ec, "cannot remove a case folder", to.string());
  fs::create_directories(to, ec);
  Check(!ec, "cannot create a case folder", to.string());
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // Not fs::copy_file: libFuzzer's SIGALRM handler (installed without
    // SA_RESTART, every few seconds to watch for slow inputs) makes its
    // sendfile fail with EINTR when it lands in the middle of a copy.
    const std::error_code copy = CopyRegularFile(it->path(), to / it->path().filename());
    Check(!copy, "cannot copy a case file", it->path().string() + ": " + copy.message());
  }
  // The loop also ends when listing fails, so this check tells a complete copy from one cut short.
  Check(!ec, "cannot list a case folder", from.string());
}


std::filesystem::path FinishedExample(const std::string& name, bool nacaTarget) {
  static std::map<std::string, std::filesystem::path> finished;
  // The name alone is the key: nacaTarget takes effect on the first call for a name and is ignored
  // on later ones.
  const auto known = finished.find(name);
  if (known != finished.end()) return known->second;

  const std::filesystem::path dir = ScratchFolder() / ("finished-" + name);
  CopyCase(std::filesystem::path(KORVANE_FUZZ_SOURCE_DIR) / "examples" / name, dir);
  const CaseFolder folder(dir);
  DeSettings de;
  // Reading the example's own settings first means that only the two values set below differ when
  // the file is written back, and only in the copy.
  Check(ReadDeDataFile(folder, "InterDE.r", &de), "the example has no InterDE.r", name);
  de.genmax = 3;
  de.NP = 12;
  NullConsole quiet;
  Check(WriteDeDataFile(folder, "InterDE.r", de, quiet) == 1, "cannot shorten the example's run");

  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  monitor.Update([](MonitorState& m) { m.newRun = true; });
  // These services run a worker's entry on the calling thread, so one started through them has
  // ended before StartWorker returns.
  SilentServices services;
  SessionSettings settings;
  settings.nacaTarget = nacaTarget;
  SessionGenerators generators;
  const RunContext context{folder, *state, monitor, services, settings, generators, quiet, nullptr, 1};
  std::string fatal;
  const RunOutcome outcome = RunOptimization(context, &fatal);
  Check(outcome == RunOutcome::kCompleted, "the example did not run through", name + ": " + fatal);
  // Recorded only after the run completed, so a folder found in the map holds a finished case.
  finished[name] = dir;
  return dir;
}

}  // namespace korvane::fuzz
