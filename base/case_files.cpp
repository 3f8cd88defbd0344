#include "base/case_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/folder_lock.h"

namespace korvane {
namespace {

// Links followed before a name counts as a loop, as the system counts them.
constexpr int kMaxLinkHops = 40;
// How deep the sweep for left-over temporaries looks into sub-folders.
constexpr int kStaleSweepDepth = 3;

std::string Reason(int error) { return std::strerror(error); }

// The temporaries of the writers at work in this process, by full path, for
// the removal at a signal. Creating a temporary, putting a result set in
// place and the removal all hold the lock, so none of them sees another
// half-done.
struct LiveTemporaries {
  // Where a result set's own mutex is needed too, that one is taken first and this one second.
  // Taking them the other way round could deadlock against a set being committed.
  std::mutex mutex;
  // An entry stays while a finished temporary is held in a result set, not just while its writer
  // exists.
  std::set<std::string> paths;
  bool closed = false;  // the process is ending: no new temporaries
};

LiveTemporaries& Live() {
  static LiveTemporaries* live = new LiveTemporaries;  // outlives every writer
  return *live;
}

// An empty result means failure, with the cause in *error. It cannot be mistaken for a path, since
// realpath gives absolute ones.
std::string RealPath(const std::filesystem::path& path, int* error) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    *error = errno;
    return std::string();
  }
  std::string text = real;
  std::free(real);
  return text;
}

bool Inside(const std::string& root, const std::string& dir) {
  // The root needs its own case: for "/usr" the character after the one-character prefix is 'u',
  // not '/', so the test below would refuse it.
  if (root == "/") return true;
  // The separator after the prefix keeps siblings apart: with root "/c/case1", "/c/case1/out" is
  // inside, but "/c/case12" is not, because the character at index 8 is '2'.
  return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                         dir[root.size()] == '/');
}

// Where `path` is written when its case folder is `root`: the real folder
// that holds it and its name there, following sub-folders and links. false
// with *reason when the place is outside the folder or cannot be found.
bool FindWritePlace(const std::filesystem::path& root, std::filesystem::path path,
                    std::string* dir, std::string* leaf, std::string* reason) {
  int error = 0;
  // An empty root comes from a bare file name, whose parent path is empty, and means the current
  // folder.
  const std::string realRoot = RealPath(root.empty() ? "." : root, &error);
  if (realRoot.empty()) {
    *reason = Reason(error);
    return false;
  }
  // Each pass resolves one name, and a link sends its target through the same checks. The bound is
  // inclusive: passes 0 to 40 allow 40 links with a real name at the end, while a link found on
  // pass 40 ends in ELOOP.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    *leaf = path.filename().string();
    if (leaf->empty() || *leaf == "." || *leaf == "..") {
      *reason = Reason(EISDIR);
      return false;
    }
    // Only the parent goes through realpath, because the file itself may not exist yet. Links
    // among the parent folders are resolved here, and a link in the last component is handled
    // below.
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) parent = ".";
    *dir = RealPath(parent, &error);
    if (dir->empty()) {
      *reason = Reason(error);
      return false;
    }
    // Tested on every pass, so a link is judged by where it leads. With root "/c", a link "/c/a"
    // to "../x/b" becomes "/c/../x/b" on the next pass; its parent resolves to "/x" and the name
    // is refused.
    if (!Inside(realRoot, *dir)) {
      *reason = kOutsideCaseFolder;
      return false;
    }
    const std::string full = *dir + "/" + *leaf;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) {
      if (errno == ENOENT) return true;  // a new file
      *reason = Reason(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t got = ::readlink(full.c_str(), target, sizeof target - 1);
    if (got <= 0) {
      *reason = Reason(got < 0 ? errno : EINVAL);
      return false;
    }
    // readlink adds no terminating zero, so the length it returned bounds the string.
    const std::filesystem::path next(std::string(target, static_cast<size_t>(got)));
    // A relative target counts from the folder that holds the link, not from the process's working
    // directory.
    path = next.is_absolute() ? next : std::filesystem::path(*dir) / next;
  }
  *reason = Reason(ELOOP);
  return false;
}

// Opens the real folder of a write place; -1 with *reason on failure.
int OpenDirectory(const std::string& dir, std::string* reason) {
  // O_PATH is enough, since the descriptor serves as the base for the *at calls and for fstat.
  // Those calls keep to this folder even if its path is renamed meanwhile.
  const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) *reason = Reason(errno);
  return fd;
}

// Whether the file at the place, if there is one, may be replaced: a
// regular file this process could open for writing in place.
bool MayReplace(int directory, const std::string& leaf, std::string* reason) {
  struct stat st {};
  if (::fstatat(directory, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    *reason = Reason(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *reason = Reason(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = "it is not a regular file";
    return false;
  }
  // Write-protected: the owner's write bit is off. A privileged process
  // passes access checks whatever the bits say; the user's protection
  // holds for it all the same.
  if ((st.st_mode & S_IWUSR) == 0) {
    *reason = Reason(EACCES);
    return false;
  }
  const int probe = ::openat(directory, leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) {
    *reason = Reason(errno);
    return false;
  }
  ::close(probe);
  return true;
}

bool WriteAll(int fd, const char* data, size_t size, int* error) {
  while (size > 0) {
    // write may take fewer bytes than asked; the loop moves on by what was taken and repeats a
    // call that a signal interrupted.
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// Flushes a folder's entries (renames, removals) to disk.
void SyncDirectory(int directory) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A temporary name of this module: ".NAME.tmp-PID-TID"; the PID, or 0.
long TemporaryOwner(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  // The last mark counts, because NAME may contain ".tmp-" itself. In ".a.tmp-12-34" the mark is
  // at 2, the PID reads as 12 and "34" must run to the end of the name. A mark below 2 leaves no
  // room for a NAME, so ".tmp-12-34" gives 0.
  const size_t mark = name.rfind(".tmp-");
  if (mark == std::string::npos || mark < 2) return 0;
  const char* p = name.c_str() + mark + 5;
  char* end = nullptr;
  const long pid = std::strtol(p, &end, 10);
  if (end == p || *end != '-' || pid <= 0) return 0;
  const char* tid = end + 1;
  std::strtoull(tid, &end, 10);
  if (end == tid || *end != '\0') return 0;
  return pid;
}


// Opens the log `leaf` of `directory` for writing in place. A log that is
// one of several hard links (a case copied with `cp -al`) is not written
// through: it is replaced by a file of its own, with its permission bits
// and, when `keep` is set, its content, so that the other names keep what
// they hold. -1 with *reason when the log cannot be opened or replaced.
int OpenOwnLog(int directory, const std::string& leaf, bool keep, int flags, std::string* reason) {
  struct stat there {};
  if (::fstatat(directory, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(there.st_mode)) {
    *reason = S_ISDIR(there.st_mode) ? Reason(EISDIR) : std::string("it is not a regular file");
    return -1;
  }
  // A write-protected log stays as it is, also for a privileged process.
  if (::fstatat(directory, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      (there.st_mode & S_IWUSR) == 0) {
    *reason = Reason(EACCES);
    return -1;
  }
  const int fd = ::openat(directory, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    *reason = Reason(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = S_ISDIR(st.st_mode) ? Reason(EISDIR) : std::string("it is not a regular file");
    ::close(fd);
    return -1;
  }
  if (st.st_nlink <= 1) {
    const int blocking = ::fcntl(fd, F_GETFL);
    if (blocking >= 0) ::fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  // The copy of its own, under a unique temporary put in place by a rename.
  const std::string temporary = TemporaryCaseFileName(leaf).string();
  ::unlinkat(directory, temporary.c_str(), 0);
  const int own = ::openat(directory, temporary.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (own < 0) {
    *reason = Reason(errno);
    return -1;
  }
  auto fail = [&](int error) {
    *reason = Reason(error);
    ::close(own);
    ::unlinkat(directory, temporary.c_str(), 0);
    return -1;
  };
  if (keep) {
    const int old = ::openat(directory, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) return fail(errno);
    char block[8192];
    for (;;) {
      const ssize_t got = ::read(old, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int error = errno;
        ::close(old);
        return fail(error);
      }
      if (got == 0) break;
      int error = 0;
      if (!WriteAll(own, block, static_cast<size_t>(got), &error)) {
        ::close(old);
        return fail(error);
      }
    }
    ::close(old);
  }
  [[maybe_unused]] const int owned = ::fchown(own, st.st_uid, st.st_gid);
  if (::fchmod(own, st.st_mode & 07777) != 0) return fail(errno);
  if (::renameat(directory, temporary.c_str(), directory, leaf.c_str()) != 0) return fail(errno);
  const int mode = ::fcntl(own, F_GETFL);
  if (mode >= 0 && (flags & O_APPEND) != 0) ::fcntl(own, F_SETFL, mode | O_APPEND);
  return own;
}

}  // namespace

// Reading -----------------------------------------------------------------------------

std::FILE* OpenRegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The check is made on the open descriptor, so it applies to the very file that will be read,
  // whatever happens to the name afterwards.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = error;
    return nullptr;
  }
  // The flag was needed for the open alone; the stream gets an ordinary blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "r");
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  if (file == nullptr) ::close(fd);
  return file;
}

bool ReadRegularFile(const std::filesystem::path& path, std::string* text, int* error) {
  std::FILE* file = OpenRegularFile(path);
  if (file == nullptr) {
    if (error != nullptr) *error = errno;
    return false;
  }
  std::string read;
  errno = 0;
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) read.append(block, got);
  const int failed = std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (failed != 0) {
    if (error != nullptr) *error = failed;
    return false;
  }
  *text = std::move(read);
  return true;
}

std::string UnreadableFile(int error) {
  switch (error) {
    case ENOENT:
      return "is missing";
    case EISDIR:
      return "is a folder";
    case EINVAL:
      return "is not a regular file";
    default:
      return "cannot be read (" + Reason(error) + ")";
  }
}

std::error_code CopyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                bool replace) {
  const auto failure = [](int error) { return std::error_code(error, std::generic_category()); };
  int in;
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  do in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (in < 0 && errno == EINTR);
  if (in < 0) return failure(errno);
  struct stat st {};
  int error = ::fstat(in, &st) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (error != 0) {
    ::close(in);
    return failure(error);
  }
  const int flags = ::fcntl(in, F_GETFL);
  if (flags >= 0) ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK);
  const mode_t mode = st.st_mode & 07777;
  int out;
  // O_NONBLOCK: a FIFO in the target's place is refused instead of waited
  // on (ENXIO without a reader; with one it is no regular file).
  do {
    out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL),
                 mode);
  } while (out < 0 && errno == EINTR);
  if (out < 0) {
    error = errno == ENXIO ? EINVAL : errno;
    ::close(in);
    return failure(error);
  }
  struct stat there {};
  if (::fstat(out, &there) != 0 || !S_ISREG(there.st_mode)) {
    ::close(in);
    ::close(out);
    return failure(EINVAL);
  }
  if (::fchmod(out, mode) != 0) error = errno;
  char block[1 << 16];
  while (error == 0) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    WriteAll(out, block, static_cast<size_t>(got), &error);
  }
  ::close(in);
  // A close that a signal interrupts has closed the file all the same.
  if (::close(out) != 0 && errno != EINTR && error == 0) error = errno;
  if (error != 0 && !replace) ::unlink(to.c_str());
  return error == 0 ? std::error_code() : failure(error);
}

CaseFileReader::CaseFileReader(const CaseFolder& folder, std::string_view name, Console* console)
    : file_(OpenRegularFile(folder.Resolve(name))) {
  if (file_ == nullptr && console != nullptr) {
    console->Print("\nError opening %s", std::string(name).c_str());
  }
}

CaseFileReader::~CaseFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

// Writing -----------------------------------------------------------------------------

std::filesystem::path TemporaryCaseFileName(const std::filesystem::path& target) {
  // Process and thread make the name unique among the writers that can be
  // at work at the same time.
  const size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  // For "res.txt" in process 12 with thread hash 34 this gives ".res.txt.tmp-12-34", the form
  // TemporaryOwner() parses. Change both together, or the stale sweep will no longer recognise the
  // files.
  std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                     "-" + std::to_string(thread);
  return target.parent_path() / name;
}

CaseFileWriter::CaseFileWriter(std::filesystem::path target)
    : CaseFileWriter(target.parent_path(), target, target.string(), nullptr, nullptr) {}

CaseFileWriter::CaseFileWriter(const CaseFolder& folder, std::string_view name, Console* console)
    : CaseFileWriter(folder.Dir(), folder.Resolve(name), std::string(name), console,
                     folder.ResultSet()) {
  // The delegated constructor has already tried to open the file and recorded a failure in the
  // result set; what remains is the message.
  if (file_ != nullptr || console_ == nullptr) return;
  if (failure_ == kOutsideCaseFolder) {
    console_->Print("\nError opening %s (%s)", name_.c_str(), kOutsideCaseFolder);
  } else {
    console_->Print("\nError opening %s", name_.c_str());
  }
}

CaseFileWriter::CaseFileWriter(const std::filesystem::path& root, const std::filesystem::path& target,
                               std::string name, Console* console, CaseFileSet* results)
    : name_(std::move(name)), console_(console), results_(results) {
  Open(root, target);
  if (file_ == nullptr && failure_.empty()) failure_ = Reason(ENOMEM);
  // Open() sets failure_ directly instead of calling Fail(), so an opening failure enters the set
  // once, here.
  if (file_ == nullptr && results_ != nullptr) results_->AddFailure(name_, failure_);
}

void CaseFileWriter::Open(const std::filesystem::path& root, const std::filesystem::path& target) {
  std::string dir;
  if (!FindWritePlace(root, target, &dir, &leaf_, &failure_)) return;
  if (results_ != nullptr) {
    int error = 0;
    root_ = RealPath(root.empty() ? "." : root, &error);
    if (root_.empty()) {
      failure_ = Reason(error);
      return;
    }
  }
  directory_ = OpenDirectory(dir, &failure_);
  if (directory_ < 0) return;
  if (!MayReplace(directory_, leaf_, &failure_)) return;
  temporary_ = TemporaryCaseFileName(leaf_).string();
  if (results_ != nullptr) results_->Release(directory_, temporary_);
  {
    LiveTemporaries& live = Live();
    std::lock_guard lock(live.mutex);
    if (live.closed) {
      failure_ = Reason(ECANCELED);
      return;
    }
    temporaryFd_ = ::openat(directory_, temporary_.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (temporaryFd_ < 0 && errno == EEXIST) {
      // Left by a writer of this thread that never finished: its name is
      // this thread's alone.
      ::unlinkat(directory_, temporary_.c_str(), 0);
      temporaryFd_ = ::openat(directory_, temporary_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (temporaryFd_ < 0) {
      failure_ = Reason(errno);
      return;
    }
    livePath_ = dir + "/" + temporary_;
    live.paths.insert(livePath_);
  }
  file_ = ::open_memstream(&text_, &size_);
  if (file_ == nullptr) {
    failure_ = Reason(errno);
    Discard();
  }
}

CaseFileWriter::~CaseFileWriter() {
  Discard();
  if (directory_ >= 0) ::close(directory_);
}

// Takes the set's mutex through AddFailure(), so it must not be called while the registry lock is
// held.
void CaseFileWriter::Fail(const std::string& reason) {
  failure_ = reason;
  if (results_ != nullptr) results_->AddFailure(name_, reason);
}

void CaseFileWriter::Discard() {
  // The stream goes before its buffer, because closing it may still write to and move text_.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::free(text_);
  text_ = nullptr;
  size_ = 0;
  // WriteTemporary() resets this descriptor once the temporary is complete. From then on the file
  // belongs to Commit() or to the result set, and the destructor must not delete it.
  if (temporaryFd_ < 0) return;
  ::close(temporaryFd_);
  temporaryFd_ = -1;
  LiveTemporaries& live = Live();
  std::lock_guard lock(live.mutex);
  ::unlinkat(directory_, temporary_.c_str(), 0);
  live.paths.erase(livePath_);
}

// Writes the collected text to the temporary and gives it the permission
// bits and owner of the file it replaces; closes it.
bool CaseFileWriter::WriteTemporary() {
  const bool formatted = std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!formatted || !closed) {
    Fail(Reason(ENOMEM));
    return false;
  }
  int error = 0;
  if (!WriteAll(temporaryFd_, text_, size_, &error)) {
    Fail(Reason(error));
    return false;
  }
  std::free(text_);
  text_ = nullptr;
  size_ = 0;
  struct stat target {};
  if (::fstatat(directory_, leaf_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(target.st_mode)) {
    // The owner first: changing it clears set-id bits. Only a privileged
    // process can give a file away; the attempt is harmless otherwise.
    [[maybe_unused]] const int owned = ::fchown(temporaryFd_, target.st_uid, target.st_gid);
    if (::fchmod(temporaryFd_, target.st_mode & 07777) != 0) {
      Fail(Reason(errno));
      return false;
    }
  }
  // A held file is on disk before the commit marker names it.
  if (results_ != nullptr && ::fsync(temporaryFd_) != 0) {
    Fail(Reason(errno));
    return false;
  }
  const int fd = std::exchange(temporaryFd_, -1);
  if (::close(fd) != 0) {
    // The temporary is closed all the same; it still has to go.
    temporaryFd_ = -1;
    Fail(Reason(errno));
    LiveTemporaries& live = Live();
    std::lock_guard lock(live.mutex);
    ::unlinkat(directory_, temporary_.c_str(), 0);
    live.paths.erase(livePath_);
    return false;
  }
  return true;
}

bool CaseFileWriter::Commit() {
  if (file_ == nullptr) return false;
  if (!WriteTemporary()) {
    Discard();
    return false;
  }
  if (results_ != nullptr) {
    results_->Hold(std::exchange(directory_, -1), temporary_, livePath_, leaf_, name_, root_);
    return true;
  }
  LiveTemporaries& live = Live();
  std::lock_guard lock(live.mutex);
  const bool renamed = ::renameat(directory_, temporary_.c_str(), directory_, leaf_.c_str()) == 0;
  if (!renamed) {
    failure_ = Reason(errno);
    ::unlinkat(directory_, temporary_.c_str(), 0);
  }
  live.paths.erase(livePath_);
  return renamed;
}

bool CaseFileWriter::Finish() {
  if (file_ == nullptr) return false;
  if (Commit()) return true;
  if (console_ != nullptr) console_->Print("\nError writing %s", name_.c_str());
  return false;
}

// The result set ----------------------------------------------------------------------

void CaseFileSet::AddFailure(std::string name, std::string reason) {
  std::lock_guard lock(mutex_);
  failures_.push_back({std::move(name), std::move(reason)});
}

std::vector<CaseFileSet::Failure> CaseFileSet::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool CaseFileSet::Failed() const {
  std::lock_guard lock(mutex_);
  return !failures_.empty();
}

void CaseFileSet::Hold(int directory, std::string temporary, std::string path, std::string leaf,
                       std::string name, const std::string& root) {
  std::lock_guard lock(mutex_);
  if (root_.empty()) root_ = root;
  held_.push_back(
      {directory, std::move(temporary), std::move(path), std::move(leaf), std::move(name)});
}

void CaseFileSet::Release(int directory, const std::string& temporary) {
  std::lock_guard lock(mutex_);
  struct stat wanted {};
  if (::fstat(directory, &wanted) != 0) return;
  // The temporary name alone is not enough: "a/res.txt" and "b/res.txt" written by one thread
  // share it. Device and inode tell whether two descriptors refer to the same folder.
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    struct stat held {};
    if (it->temporary != temporary || ::fstat(it->directory, &held) != 0 ||
        held.st_dev != wanted.st_dev || held.st_ino != wanted.st_ino) {
      continue;
    }
    LiveTemporaries& live = Live();
    std::lock_guard liveLock(live.mutex);
    ::unlinkat(it->directory, it->temporary.c_str(), 0);
    live.paths.erase(it->path);
    ::close(it->directory);
    held_.erase(it);
    return;
  }
}

bool CaseFileSet::Commit() {
  if (Failed()) {
    Discard();
    return false;
  }
  std::lock_guard lock(mutex_);
  LiveTemporaries& live = Live();
  std::lock_guard liveLock(live.mutex);
  if (held_.empty()) return true;
  // Every held file was flushed to disk when it was finished. The marker
  // lists them before the first rename, so that a process killed from here
  // on leaves a set the next look finishes.
  Reached(CommitPoint::kFilesSynced, 0);
  const int rootFd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string refused = rootFd < 0 ? Reason(errno) : PlaceMarker(rootFd);
  if (!refused.empty()) {
    failures_.push_back({kCommitMarkerName, refused});
    for (Held& held : held_) {
      ::unlinkat(held.directory, held.temporary.c_str(), 0);
      live.paths.erase(held.path);
      ::close(held.directory);
    }
    held_.clear();
    if (rootFd >= 0) ::close(rootFd);
    return false;
  }
  Reached(CommitPoint::kMarkerPlaced, 0);
  bool all = true;
  size_t renamed = 0;
  for (Held& held : held_) {
    if (::renameat(held.directory, held.temporary.c_str(), held.directory, held.leaf.c_str()) != 0) {
      failures_.push_back({held.name, Reason(errno)});
      ::unlinkat(held.directory, held.temporary.c_str(), 0);
      all = false;
    } else {
      ++renamed;
    }
    live.paths.erase(held.path);
    Reached(CommitPoint::kRenamed, renamed);
  }
  std::set<std::pair<dev_t, ino_t>> synced;
  for (Held& held : held_) {
    struct stat st {};
    if (::fstat(held.directory, &st) == 0 && synced.insert({st.st_dev, st.st_ino}).second) {
      SyncDirectory(held.directory);
    }
    ::close(held.directory);
  }
  held_.clear();
  Reached(CommitPoint::kAllRenamed, renamed);
  ::unlinkat(rootFd, kCommitMarkerName, 0);
  ::fsync(rootFd);
  ::close(rootFd);
  return all;
}

// The failures stay recorded, so Failures() can still be read after the files are gone.
void CaseFileSet::Discard() {
  std::lock_guard lock(mutex_);
  LiveTemporaries& live = Live();
  std::lock_guard liveLock(live.mutex);
  for (Held& held : held_) {
    ::unlinkat(held.directory, held.temporary.c_str(), 0);
    live.paths.erase(held.path);
    ::close(held.directory);
  }
  held_.clear();
}

Status WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::absolute(path, error);
  CaseFileWriter writer(error ? path : target);
  if (!writer) return Status::Error("cannot write " + path.string() + ": " + writer.Failure());
  if (std::fwrite(text.data(), 1, text.size(), writer.get()) != text.size() || !writer.Commit()) {
    return Status::Error(
        "cannot write " + path.string() + ": " +
        (writer.Failure().empty() ? std::string("write failed") : writer.Failure()));
  }
  return Status::Ok();
}

bool ReplaceCaseFile(const CaseFolder& folder, std::string_view name, std::string_view content,
                    Console& console) {
  // The writer gets no console because this function prints the single message itself, for
  // failures in opening and in writing alike.
  CaseFileWriter writer(folder.WithResultSet(nullptr), name, nullptr);
  bool written = static_cast<bool>(writer);
  if (written) written = std::fwrite(content.data(), 1, content.size(), writer.get()) == content.size();
  // After a short fwrite Commit() is skipped, and the writer's destructor removes the temporary.
  if (!written || !writer.Commit()) {
    if (writer.Failure() == kOutsideCaseFolder) {
      console.Print("\nError opening %s (%s)", std::string(name).c_str(), kOutsideCaseFolder);
    } else {
      console.Print("\nError opening %s", std::string(name).c_str());
    }
    return 0;
  }
  return 1;
}

bool StaysInCaseFolder(std::string_view name) {
  const std::filesystem::path path{std::string(name)};
  if (path.empty() || path.has_root_path()) return false;
  // Whole components are compared, so "a..b" passes, while "sub/../x" is refused even though it
  // would end up inside the folder.
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// Logs --------------------------------------------------------------------------------

std::FILE* OpenCaseLog(const CaseFolder& folder, std::string_view name, std::string* reason,
                       bool append) {
  std::string dir;
  std::string leaf;
  std::string why;
  std::FILE* file = nullptr;
  if (FindWritePlace(folder.Dir(), folder.Resolve(name), &dir, &leaf, &why)) {
    const int directory = OpenDirectory(dir, &why);
    if (directory >= 0) {
      // O_TRUNC only on a log of its own: a hard-linked one is replaced
      // before anything is cut.
      const int fd = OpenOwnLog(directory, leaf, append, append ? O_APPEND : 0, &why);
      if (fd >= 0 && !append && ::ftruncate(fd, 0) != 0) {
        why = Reason(errno);
        ::close(fd);
      } else if (fd >= 0 && (file = ::fdopen(fd, append ? "a" : "w")) == nullptr) {
        why = Reason(errno);
        ::close(fd);
      }
      ::close(directory);
    }
  }
  if (file == nullptr && reason != nullptr) *reason = why;
  return file;
}

bool AppendToCaseLog(const CaseFolder& folder, std::string_view name, std::string_view text,
                     std::string* reason) {
  std::string dir;
  std::string leaf;
  std::string why;
  bool written = false;
  if (FindWritePlace(folder.Dir(), folder.Resolve(name), &dir, &leaf, &why)) {
    const int directory = OpenDirectory(dir, &why);
    if (directory >= 0) {
      // Only a log a run has written gets the line: a missing one is not
      // made. A link is refused as OpenCaseLog refuses it, a FIFO does not
      // hold the caller waiting for a reader, and a hard-linked log is
      // replaced by one of its own first.
      struct stat st {};
      int fd = -1;
      if (::fstatat(directory, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        why = Reason(errno);
      } else {
        fd = OpenOwnLog(directory, leaf, true, O_APPEND, &why);
      }
      if (fd >= 0) {
        size_t done = 0;
        while (done < text.size()) {
          const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            why = Reason(errno);
            break;
          }
          done += static_cast<size_t>(n);
        }
        written = done == text.size();
      }
      if (fd >= 0) ::close(fd);
      ::close(directory);
    }
  }
  if (!written && reason != nullptr) *reason = why;
  return written;
}

CaseLogConsole::~CaseLogConsole() { Close(); }

void CaseLogConsole::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Text that arrives after Close() is dropped without an error.
  if (file_ == nullptr) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  // Just the first reason is kept; later writes are still attempted.
  if ((!written || std::fflush(file_) != 0) && failure_.empty()) failure_ = Reason(errno);
}

std::string CaseLogConsole::Failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::string CaseLogConsole::Close() {
  std::lock_guard lock(mutex_);
  // A repeated call, such as the destructor's after an explicit Close(), returns the same reason
  // and does nothing else.
  if (file_ == nullptr) return failure_;
  if (std::fclose(file_) != 0 && failure_.empty()) failure_ = Reason(errno);
  file_ = nullptr;
  return failure_;
}

// The commit marker ---------------------------------------------------------------------

namespace {

constexpr const char* kMarkerHeader = "korvane-commit 1 ";
// A marker larger than this is no marker a run wrote.
constexpr off_t kMaxMarkerSize = 1 << 20;

// One held file as the marker lists it: the real folder relative to the
// case folder ("." for the case folder itself), the temporary and the
// file's name there.
struct MarkerEntry {
  std::string dir;
  std::string temporary;
  std::string leaf;
};

// The marker text: the header with the count, then three NUL-terminated
// names per file (names may hold any character but NUL and '/').
std::string MarkerText(const std::vector<MarkerEntry>& entries) {
  std::string text = kMarkerHeader + std::to_string(entries.size()) + "\n";
  for (const MarkerEntry& entry : entries) {
    for (const std::string* part : {&entry.dir, &entry.temporary, &entry.leaf}) {
      text += *part;
      text += '\0';
    }
  }
  return text;
}

bool ParseMarker(const std::string& text, std::vector<MarkerEntry>* entries) {
  const std::string header = kMarkerHeader;
  if (text.compare(0, header.size(), header) != 0) return false;
  const size_t line = text.find('\n', header.size());
  if (line == std::string::npos || line == header.size()) return false;
  char* end = nullptr;
  const std::string countText = text.substr(header.size(), line - header.size());
  const unsigned long count = std::strtoul(countText.c_str(), &end, 10);
  if (*end != '\0' || count > static_cast<unsigned long>(kMaxMarkerSize)) return false;
  size_t at = line + 1;
  auto next = [&](std::string* part) {
    const size_t nul = text.find('\0', at);
    if (nul == std::string::npos) return false;
    *part = text.substr(at, nul - at);
    at = nul + 1;
    return true;
  };
  for (unsigned long i = 0; i < count; ++i) {
    MarkerEntry entry;
    if (!next(&entry.dir) || !next(&entry.temporary) || !next(&entry.leaf)) return false;
    entries->push_back(std::move(entry));
  }
  return at == text.size();
}

bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether an entry is one a run of this folder can have written: a folder
// inside the case folder, a file name that is neither the lock nor the
// marker, and a temporary of that file.
bool FollowableEntry(const MarkerEntry& entry) {
  if (entry.dir != "." && !StaysInCaseFolder(entry.dir)) return false;
  if (!PlainName(entry.leaf) || !PlainName(entry.temporary)) return false;
  if (entry.leaf == kCommitMarkerName || entry.leaf == kFolderLockName) return false;
  const std::string prefix = "." + entry.leaf + ".tmp-";
  return entry.temporary.compare(0, prefix.size(), prefix) == 0 &&
         TemporaryOwner(entry.temporary) != 0;
}

}  // namespace

std::string CaseFileSet::PlaceMarker(int rootFd) {
  std::vector<MarkerEntry> entries;
  for (const Held& held : held_) {
    const std::string dir = held.path.substr(0, held.path.size() - held.temporary.size() - 1);
    if (!Inside(root_, dir)) return kOutsideCaseFolder;
    std::string relative = ".";
    if (dir != root_) relative = dir.substr(root_ == "/" ? 1 : root_.size() + 1);
    entries.push_back({relative, held.temporary, held.leaf});
  }
  const std::string text = MarkerText(entries);
  const std::string temporary = TemporaryCaseFileName(kCommitMarkerName).string();
  ::unlinkat(rootFd, temporary.c_str(), 0);
  const int fd = ::openat(rootFd, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Reason(errno);
  int error = 0;
  bool written = WriteAll(fd, text.data(), text.size(), &error);
  if (written && ::fsync(fd) != 0) {
    error = errno;
    written = false;
  }
  if (::close(fd) != 0 && written) {
    error = errno;
    written = false;
  }
  if (written && ::renameat(rootFd, temporary.c_str(), rootFd, kCommitMarkerName) != 0) {
    error = errno;
    written = false;
  }
  if (!written) {
    ::unlinkat(rootFd, temporary.c_str(), 0);
    return Reason(error);
  }
  ::fsync(rootFd);
  return std::string();
}

int FinishPendingResultSet(const std::filesystem::path& folder) {
  int error = 0;
  const std::string root = RealPath(folder.empty() ? "." : folder, &error);
  if (root.empty()) return 0;
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return 0;
  const int markerFd =
      ::openat(rootFd, kCommitMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (markerFd < 0 || ::fstat(markerFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // No marker, or something under its name that no run wrote: left alone.
    if (markerFd >= 0) ::close(markerFd);
    ::close(rootFd);
    return 0;
  }
  std::string text;
  bool read = st.st_size <= kMaxMarkerSize;
  char block[4096];
  while (read) {
    const ssize_t got = ::read(markerFd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || text.size() > static_cast<size_t>(kMaxMarkerSize)) read = false;
    if (got <= 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  ::close(markerFd);
  std::vector<MarkerEntry> entries;
  int placed = 0;
  // A marker that does not read as one lists nothing: its temporaries go
  // with the other left-overs and the earlier set stays.
  if (read && ParseMarker(text, &entries)) {
    for (const MarkerEntry& entry : entries) {
      if (!FollowableEntry(entry)) continue;
      const std::string dirPath = entry.dir == "." ? root : root + "/" + entry.dir;
      const std::string realDir = RealPath(dirPath, &error);
      if (realDir.empty() || !Inside(root, realDir)) continue;
      const int directory = ::open(realDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directory < 0) continue;
      struct stat held {};
      if (::fstatat(directory, entry.temporary.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(held.st_mode)) {
        // Renamed already when it is gone; a file that may not be replaced
        // now keeps its content, and the temporary goes.
        std::string why;
        if (MayReplace(directory, entry.leaf, &why) &&
            ::renameat(directory, entry.temporary.c_str(), directory, entry.leaf.c_str()) == 0) {
          ++placed;
        } else {
          ::unlinkat(directory, entry.temporary.c_str(), 0);
        }
      }
      ::fsync(directory);
      ::close(directory);
    }
  }
  ::unlinkat(rootFd, kCommitMarkerName, 0);
  ::fsync(rootFd);
  ::close(rootFd);
  return placed;
}

void FinishPendingResultSetIfFree(const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  struct stat st {};
  if (::lstat((dir / kCommitMarkerName).c_str(), &st) != 0) return;
  std::string busy;
  const FolderLock lock = FolderLock::Take(dir, &busy);
  if (!lock) return;
  FinishPendingResultSet(dir);
}

void RecoverCaseFolder(const CaseFolder& folder) {
  FinishPendingResultSet(folder.Dir());
  RemoveStaleTemporaries(folder);
}

// Temporaries -------------------------------------------------------------------------

void RemoveLiveTemporaries() {
  LiveTemporaries& live = Live();
  std::lock_guard lock(live.mutex);
  // Set under the lock and never reset: a writer that opens later fails with ECANCELED.
  live.closed = true;
  for (const std::string& path : live.paths) ::unlink(path.c_str());
  live.paths.clear();
}

int RemoveStaleTemporaries(const CaseFolder& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder.Dir(), fs::directory_options::skip_permission_denied,
                                      ec);
  const long self = ::getpid();
  int removed = 0;
  // If the folder cannot be read, or stepping through it fails, the sweep ends and returns the
  // count so far.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code kind;
    if (entry.is_directory(kind) && !entry.is_symlink(kind)) {
      // Entries directly in the case folder have depth 0. Folders at depths 0 and 1 are entered,
      // but one at depth 2 gives 2 + 1 >= 3 and is skipped, so "a/b/file" is examined and
      // "a/b/c/file" is not.
      if (it.depth() + 1 >= kStaleSweepDepth) it.disable_recursion_pending();
      continue;
    }
    if (entry.is_symlink(kind) || !entry.is_regular_file(kind)) continue;
    const long owner = TemporaryOwner(entry.path().filename().string());
    if (owner == 0) continue;
    bool ended = false;
    if (owner == self) {
      // This process's own: left over unless a writer is at work on it.
      int error = 0;
      const std::string dir = RealPath(entry.path().parent_path(), &error);
      LiveTemporaries& live = Live();
      std::lock_guard lock(live.mutex);
      ended = live.paths.count(dir + "/" + entry.path().filename().string()) == 0;
    } else {
      // Signal 0 delivers nothing and merely tests whether the process exists. An EPERM failure
      // means it is running under another user, so ESRCH alone counts as ended.
      ended = ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
    }
    if (ended && fs::remove(entry.path(), kind)) ++removed;
  }
  return removed;
}

}  // namespace korvane
