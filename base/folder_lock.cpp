#include "base/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

// How often a lock file that changed under the caller is looked at again.
constexpr int kLockAttempts = 8;

// Opens the lock file of the folder as a file of this folder alone: made
// exclusively when there is none; one with other hard links (a case copied
// with `cp -al`) is removed and made anew, so that neither its content nor
// its lock is shared with the other folder. -1 with errno on failure
// (EINVAL: not a regular file).
int OpenOwnLockFile(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // O_NOFOLLOW: a link planted under the lock's name is not followed.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed meanwhile
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    if (st.st_nlink <= 1) return fd;
    ::close(fd);
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
      ::unlink(path.c_str());
    }
  }
  errno = EAGAIN;
  return -1;
}

// Whether `path` still names the file open at `fd`: another run may have
// replaced a shared lock file between the opening and the locking.
bool StillNamed(int fd, const std::filesystem::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino && open.st_nlink == 1;
}

}  // namespace

FolderLock FolderLock::Take(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path path = folder / kFolderLockName;
  int fd = -1;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    fd = OpenOwnLockFile(path);
    if (fd < 0) break;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || StillNamed(fd, path)) break;
    ::close(fd);  // locked a file that is no longer the folder's own
    fd = -1;
  }
  if (fd < 0) {
    if (error != nullptr) {
      const std::string why = errno == EINVAL ? std::string(kFolderLockName) + " is not a regular file"
                                              : std::strerror(errno);
      *error = "Case folder " + folder.string() + " cannot be locked: " + why + ".";
    }
    return FolderLock();
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    char text[32] = {};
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
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return FolderLock(fd);
}

}  // namespace korvane
