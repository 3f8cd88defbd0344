// Copies of case files: what CopyRegularFile takes and refuses, and copies
// that a signal handler interrupts over and over (as a program that handles
// a signal without SA_RESTART sees them, libFuzzer's alarm timer or the
// Python interpreter's SIGINT handler) must all succeed.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "base/case_files.h"
#include "run/scratch_case.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TempCase;

TEST(CopyRegularFileTest, CopiesARegularFileAndRefusesAnythingElse) {
  struct Case {
    const char* what;
    std::function<void(const TempCase&)> prepare;  // makes "from" (and maybe "to")
    bool replace;
    int error;              // 0: copied
    const char* toContent;  // what "to" holds afterwards (nullptr: no regular file)
  };
  const auto source = [](const TempCase& dir) { dir.Write("from", "the source\n"); };
  const Case cases[] = {
      {"a new file", source, false, 0, "the source\n"},
      {"an empty file", [](const TempCase& dir) { dir.Write("from", ""); }, false, 0, ""},
      {"an existing file without replace",
       [&](const TempCase& dir) {
         source(dir);
         dir.Write("to", "kept\n");
       },
       false, EEXIST, "kept\n"},
      {"an existing file with replace",
       [&](const TempCase& dir) {
         source(dir);
         dir.Write("to", "a longer earlier content\n");
       },
       true, 0, "the source\n"},
      {"a missing source", [](const TempCase&) {}, false, ENOENT, nullptr},
      {"a folder", [](const TempCase& dir) { fs::create_directory(dir.Path("from")); }, false,
       EISDIR, nullptr},
      // Without a writer, a FIFO opened for reading in the usual way waits.
      {"a FIFO", [](const TempCase& dir) { ASSERT_EQ(::mkfifo(dir.Path("from").c_str(), 0644), 0); },
       false, EINVAL, nullptr},
      // Nor does one opened for writing wait for a reader.
      {"a FIFO to replace",
       [&](const TempCase& dir) {
         source(dir);
         ASSERT_EQ(::mkfifo(dir.Path("to").c_str(), 0644), 0);
       },
       true, EINVAL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempCase dir;
    c.prepare(dir);
    const std::error_code error = CopyRegularFile(dir.Path("from"), dir.Path("to"), c.replace);
    EXPECT_EQ(error.value(), c.error) << error.message();
    if (c.toContent == nullptr) {
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir.Path("to"))));
    } else {
      EXPECT_EQ(ReadWholeFile(dir.Path("to")), c.toContent);
    }
  }
}

TEST(CopyRegularFileTest, TheCopyHasThePermissionBitsOfItsSource) {
  const TempCase dir;
  dir.Write("from", "read only\n");
  dir.Write("to", "writable\n");
  ASSERT_EQ(::chmod(dir.Path("from").c_str(), 0440), 0);
  EXPECT_FALSE(CopyRegularFile(dir.Path("from"), dir.Path("new")));
  EXPECT_FALSE(CopyRegularFile(dir.Path("from"), dir.Path("to"), true));
  for (const char* name : {"new", "to"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0440u) << name;
    EXPECT_EQ(ReadWholeFile(dir.Path(name)), "read only\n") << name;
  }
}

// SIGALRM every 100 microseconds, handled by a handler installed without
// SA_RESTART, for as long as the object lives.
class SignalStorm {
 public:
  SignalStorm() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, &previous_);
    itimerval timer{};
    timer.it_interval.tv_usec = 100;
    timer.it_value.tv_usec = 100;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~SignalStorm() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;

 private:
  struct sigaction previous_ {};
};

TEST(CopyUnderSignalsTest, NoCopyFailsWhenASignalIsHandledDuringIt) {
  const TempCase dir;
  const std::string big(1 << 20, 'x');
  dir.Write("big", big);
  const fs::path example = fs::path(KORVANE_SOURCE_DIR) / "examples" / "pd-bezier-de";

  const SignalStorm storm;
  int copyFailures = 0;
  std::string copyFailure;
  for (int i = 0; i < 300; ++i) {
    fs::remove(dir.Path("copy"));
    const std::error_code error = CopyRegularFile(dir.Path("big"), dir.Path("copy"));
    if (error) {
      ++copyFailures;
      copyFailure = error.message();
    } else if (fs::file_size(dir.Path("copy")) != big.size()) {
      ++copyFailures;
      copyFailure = "a short copy";
    }
  }
  int scratchFailures = 0;
  std::string scratchFailure;
  for (int i = 0; i < 300; ++i) {
    ScratchCase scratch;
    std::string error;
    if (!scratch.Make(example, &error)) {
      ++scratchFailures;
      scratchFailure = error;
      continue;
    }
    // What a preview writes goes back over the copy of the round before.
    std::ofstream(scratch.Dir() / "Bdata.prn", std::ios::binary) << big.substr(0, 1 << 16);
    if (!scratch.CopyWrittenFiles(dir.Path("written"), &error)) {
      ++scratchFailures;
      scratchFailure = error;
    }
  }
  EXPECT_EQ(copyFailures, 0) << copyFailure;
  EXPECT_EQ(scratchFailures, 0) << scratchFailure;
}

}  // namespace
}  // namespace korvane
