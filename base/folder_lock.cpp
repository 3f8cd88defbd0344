/*
 * Ties an exclusive lock to one open descriptor. Take opens or creates the lock file, tries the
 * lock, and wraps the descriptor on success or returns an empty object on failure. Moves hand the
 * descriptor on.
 */
#include "base/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace korvane {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock FolderLock::Take(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path path = folder / kFolderLockName;
  // O_NOFOLLOW: a link planted under the lock's name is not followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (error != nullptr) {
      *error = "Case folder " + folder.string() + " cannot be locked: " + std::strerror(errno) + ".";
    }
    return FolderLock();
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because pread and close may overwrite errno.
    const int reason = errno;
    char text[32] = {};
    // Reading at most 31 bytes leaves a terminating zero for strtol; an empty file reports pid 0.
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (error != nullptr) {
      if (reason == EWOULDBLOCK) {
        const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        *error = "Case folder " + folder.string() + " is in use by another run (pid " +
                 std::to_string(pid) + ").";
      } else {
        *error = "Case folder " + folder.string() + " cannot be locked: " + std::strerror(reason) +
                 ".";
      }
    }
    return FolderLock();
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Only the lock's holder gets here, so another run's pid is never erased. Failure to record the
  // pid does not lose the lock.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return FolderLock(fd);
}

}  // namespace korvane
