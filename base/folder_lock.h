// One run per case folder: an advisory lock on a file in the folder.
//
// The lock is an flock() on ".korvane-lock" in the case folder, which also
// holds the process id of its holder for the message a second run gives.
// The system drops the lock when its process ends in any way, so the lock
// of a killed run never blocks a later one. The file itself stays. A lock
// file with a second hard link (a case copied with `cp -al`) is replaced by
// one made exclusively for this folder before it is locked or written.
#pragma once

#include <filesystem>
#include <string>

namespace korvane {

inline constexpr const char* kFolderLockName = ".korvane-lock";

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of `folder` at once, without waiting. When another
  // process holds it, the result is not held and *error says
  // "Case folder FOLDER is in use by another run (pid N)."; other failures
  // (a folder that cannot be written) give their own message.
  static FolderLock Take(const std::filesystem::path& folder, std::string* error);

  bool held() const { return fd_ >= 0; }
  explicit operator bool() const { return held(); }

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace korvane
