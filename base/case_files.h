// Reading and writing the files of a case folder.
//
// Reading follows links wherever they lead, but opens only regular files: a
// FIFO, a device or a folder under a file's name is refused at once instead
// of blocking the run or feeding it endless bytes.
//
// Writing stays inside the case folder. The place a name is written at is
// found by following the folder's sub-folders and links to their real
// paths: a link that stays inside the folder is written at its target (the
// link stays a link), one that leads outside is refused. Every file is
// written so that it appears complete or not at all: the text is collected
// in memory, written to a temporary file next to the real target and put in
// place by one rename, with the permission bits (and, where the system
// lets the process, the owner) of the file it replaces. A file the process
// could not have written in place (write-protected) is not replaced. A
// replaced file is a new file: other hard links to the earlier one keep the
// earlier content.
//
// A run holds its result files back (CaseFileSet) and puts them in place
// together at its end, so that a run that fails leaves the previous result
// set as it was. Putting them in place is journalled, so that a process
// killed half-way leaves a set that is finished at the next look: the held
// files are flushed to disk, a commit marker listing them is put in place,
// the files are renamed, and the marker goes. A marker that is there means
// the renames are finished first (FinishPendingResultSet); temporaries
// without one are removed (RemoveStaleTemporaries).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"

namespace korvane {

// Reading -----------------------------------------------------------------------------

// Opens `path` for reading when it is a regular file (links are followed).
// Anything else is refused without waiting: nullptr, with errno EISDIR for a
// folder and EINVAL for a FIFO, device or socket.
std::FILE* OpenRegularFile(const std::filesystem::path& path);

// Reads the whole of `path` through OpenRegularFile. false, with *error set
// to the errno value when given, when the file cannot be opened or read.
bool ReadRegularFile(const std::filesystem::path& path, std::string* text, int* error = nullptr);

// How a reader describes a file it could not open, from the errno value
// OpenRegularFile left: "is missing", "is a folder", "is not a regular
// file", else "cannot be read (REASON)".
std::string UnreadableFile(int error);

// Copies the regular file `from` (links followed) to `to`: its content and
// its permission bits. `to` is made exclusively; with `replace` a regular
// file already of that name is emptied and written instead (anything else
// there, a FIFO or a device, is refused with EINVAL). A signal handled
// during the copy does not fail it: every system call it interrupts is
// repeated (std::filesystem::copy_file gives up with EINTR when a handler
// installed without SA_RESTART runs during its sendfile). A new `to` that
// could not be written whole is removed again. Returns the failure, empty
// on success.
std::error_code CopyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool replace = false);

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

// Writing -----------------------------------------------------------------------------

// The reason a write is refused when its name leads out of the case folder.
inline constexpr const char* kOutsideCaseFolder = "it leads outside the case folder";

// The temporary name that CaseFileWriter uses for `target` on this thread:
// a hidden name in the target's folder, ".NAME.tmp-PID-TID".
std::filesystem::path TemporaryCaseFileName(const std::filesystem::path& target);

// A file being written. Its text is collected in memory and written to its
// temporary when it is committed; Commit() or Finish() then puts it in place
// (or, for a folder with a result set, hands it to the set). Without either
// the temporary is removed again and the target is untouched.
class CaseFileWriter {
 public:
  // The file `target`; the folder that holds it counts as its case folder.
  explicit CaseFileWriter(std::filesystem::path target);
  // The file `name` of the case folder. With a console the writer reports
  // its failures under that name: "\nError opening %s" at once when the
  // file may not or cannot be written, "\nError writing %s" from Finish().
  // A folder with a result set receives the finished file, and every
  // failure, instead of the target.
  CaseFileWriter(const CaseFolder& folder, std::string_view name, Console* console);
  ~CaseFileWriter();
  CaseFileWriter(const CaseFileWriter&) = delete;
  CaseFileWriter& operator=(const CaseFileWriter&) = delete;

  // The stream to write to; nullptr when the file may not or cannot be
  // written (a name that leads outside the case folder, a folder or a
  // write-protected file in its place, a temporary that cannot be created).
  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  // Writes the temporary and renames it to the target (or hands it to the
  // result set). Returns false, with the temporary removed, when any of
  // that failed.
  bool Commit();

  // Commit() for a writer that was opened, with "\nError writing %s" on the
  // console when it fails. A writer that never opened has already said so:
  // Finish() then returns false without a second message.
  bool Finish();

  // Why the writer failed: the system's reason or kOutsideCaseFolder; ""
  // while nothing failed.
  const std::string& Failure() const { return failure_; }

 private:
  CaseFileWriter(const std::filesystem::path& root, const std::filesystem::path& target,
                 std::string name, Console* console, CaseFileSet* results);
  void Open(const std::filesystem::path& root, const std::filesystem::path& target);
  bool WriteTemporary();
  void Fail(const std::string& reason);
  void Discard();

  std::FILE* file_ = nullptr;  // the in-memory text
  char* text_ = nullptr;
  size_t size_ = 0;
  int directory_ = -1;         // the real folder of the target (O_PATH)
  int temporaryFd_ = -1;
  std::string leaf_;           // the target's name in that folder
  std::string temporary_;      // the temporary's name there
  std::string livePath_;       // its full path, as the registry of live temporaries holds it
  std::string root_;           // the real case folder, for a writer of a result set
  std::string name_;           // as the messages show it
  std::string failure_;
  Console* console_ = nullptr;  // nullptr: no messages
  CaseFileSet* results_ = nullptr;
};

// The commit marker of a result set being put in place, in the case folder.
inline constexpr const char* kCommitMarkerName = ".korvane-commit";

// The points of CaseFileSet::Commit a test may end the process at.
enum class CommitPoint {
  kFilesSynced,   // every held file is on disk, no marker yet
  kMarkerPlaced,  // the marker is in place, nothing renamed
  kRenamed,       // after each rename (the count of files renamed so far)
  kAllRenamed,    // every file renamed, the marker still there
};

// The result files of one run, held back under their temporary names until
// the run ends. Commit() puts them all in place together; a set that is
// not committed (a run that failed or did not optimize) removes them and
// leaves the earlier files as they were.
class CaseFileSet {
 public:
  struct Failure {
    std::string name;    // as the messages show it
    std::string reason;  // the system's reason, or kOutsideCaseFolder
  };

  CaseFileSet() = default;
  ~CaseFileSet() { Discard(); }
  CaseFileSet(const CaseFileSet&) = delete;
  CaseFileSet& operator=(const CaseFileSet&) = delete;

  // Records a failure that is not a writer's (the console log), so that
  // the set is not put in place.
  void AddFailure(std::string name, std::string reason);
  std::vector<Failure> Failures() const;
  bool Failed() const;

  // Puts every held file in place, in the order they were finished, and
  // returns true. When a writer of the set failed, or the commit marker
  // cannot be put in place, nothing is replaced and the result is false. A
  // rename that fails is recorded as a failure; the files renamed before it
  // stay in place.
  bool Commit();
  // Removes every held file.
  void Discard();

  // Called at each point of Commit() (a test ends the process there to show
  // that the set is finished or dropped whole). Unset: nothing is called.
  using CommitHook = std::function<void(CommitPoint point, size_t renamed)>;
  void SetCommitHook(CommitHook hook) { hook_ = std::move(hook); }

 private:
  friend class CaseFileWriter;
  struct Held {
    int directory;  // O_PATH descriptor of the real folder
    std::string temporary;
    std::string path;  // of the temporary, as the registry of live temporaries holds it
    std::string leaf;
    std::string name;
  };
  // Takes over a finished temporary (and the folder descriptor); `root` is
  // the real path of the writer's case folder, where the marker goes.
  void Hold(int directory, std::string temporary, std::string path, std::string leaf,
            std::string name, const std::string& root);
  // Writes the marker listing the held files; "" or the reason it failed.
  std::string PlaceMarker(int rootFd);
  void Reached(CommitPoint point, size_t renamed) const {
    if (hook_) hook_(point, renamed);
  }
  // Forgets an earlier file held under this temporary name, so that a
  // second writer of the same target on the same thread can start.
  void Release(int directory, const std::string& temporary);

  mutable std::mutex mutex_;
  std::vector<Held> held_;
  std::vector<Failure> failures_;
  std::string root_;  // the real case folder of the held files
  CommitHook hook_;
};

// Writes `text` as the file `path` anywhere (an exported blade, a sweep's
// table or plot) through CaseFileWriter, the folder that holds it counting
// as its case folder: a unique temporary beside the target, created
// exclusively and renamed over it; a target that is not a regular file or
// is write-protected is refused and left as it is. The message of a
// failure is "cannot write PATH: REASON".
Status WriteWholeFile(const std::filesystem::path& path, std::string_view text);

// Replaces the file `name` of the case folder by `content` through
// CaseFileWriter, at once (an option or data file, never held in a result
// set). Returns true on success; false after "\nError opening %s" when the file
// may not or cannot be written, in which case an earlier file of that name
// is left as it was.
bool ReplaceCaseFile(const CaseFolder& folder, std::string_view name, std::string_view content,
                    Console& console);

// True when `name` is a relative name without ".." components. A name that
// passes may still lead outside the folder through a link: the writers
// check where a name leads, not how it reads.
bool StaysInCaseFolder(std::string_view name);

// Logs --------------------------------------------------------------------------------

// Opens the log `name` of the case folder (the console log, the DE log) to
// be written in place from its start as the run goes (with append, after
// what it holds). A log with a second hard link is first replaced by a
// file of its own (with its content when appending, and its permission
// bits), so that the other name keeps what it holds. nullptr, with
// *reason set, when the name leads outside the case folder, is not a
// regular file or cannot be opened.
std::FILE* OpenCaseLog(const CaseFolder& folder, std::string_view name, std::string* reason,
                       bool append = false);

// Appends text to the end of the existing log `name` of the case folder (a
// closing line after the run that wrote the log has ended); a log with a
// second hard link is replaced as OpenCaseLog replaces it. False, with
// *reason set when given, when the log is not there, is not a regular file
// or cannot be written.
bool AppendToCaseLog(const CaseFolder& folder, std::string_view name, std::string_view text,
                     std::string* reason = nullptr);

// A console over an opened log: every write is flushed, so that the log is
// complete even if the process ends abruptly. Closes the log.
class CaseLogConsole final : public Console {
 public:
  explicit CaseLogConsole(std::FILE* file) : file_(file) {}
  ~CaseLogConsole() override;
  CaseLogConsole(const CaseLogConsole&) = delete;
  CaseLogConsole& operator=(const CaseLogConsole&) = delete;

  void Write(std::string_view text) override;
  // The reason of the first failed write; "" while every write went through.
  std::string Failure();
  // Closes the log; the reason of the first failed write or of the close,
  // "" when everything was written.
  std::string Close();

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string failure_;
};

// Temporaries -------------------------------------------------------------------------

// Removes the temporaries of every writer at work in this process and lets
// no new one start; for a process about to end at a signal. A result set
// being put in place is finished first, so that it is all old or all new.
void RemoveLiveTemporaries();

// Finishes the result set a killed run left half put in place: when the
// commit marker is there, every temporary it lists that is still there is
// renamed to its file, and the marker is removed. The caller holds the
// folder's lock (base/folder_lock.h). A marker that does not read as one,
// or an entry that would lead out of the folder or to anything but a
// temporary of its file, is not followed. Returns how many files were put
// in place; 0 without a marker.
int FinishPendingResultSet(const std::filesystem::path& folder);

// For a reader of a finished run: when a commit marker is there and the
// folder's lock can be taken at once (no run at work), finishes the result
// set as FinishPendingResultSet does, so that the reader sees one whole
// set. A folder at work is read as it is.
void FinishPendingResultSetIfFree(const std::filesystem::path& folder);

// What a run does first in its folder: finishes a pending result set, then
// removes the temporaries killed runs left (a set that never reached its
// marker). The caller holds the folder's lock.
void RecoverCaseFolder(const CaseFolder& folder);

// Removes the temporaries that runs which have ended left in the case
// folder and its sub-folders (a run that was killed): names of the form
// ".NAME.tmp-PID-TID" whose process no longer exists, or is this process
// without a writer at work. Returns how many were removed.
int RemoveStaleTemporaries(const CaseFolder& folder);

}  // namespace korvane
