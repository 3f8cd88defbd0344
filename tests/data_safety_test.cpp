// A hostile or careless user against the files of a case: links that lead
// out of the case folder, write-protected files, special files where option
// files should be, left-over temporaries, a full disk and a folder in the
// way of a result. Each attack runs korvane-cli on a case folder built next
// to a sentinel folder, and shows that nothing outside the case changes,
// that the previous results stay unless the run wrote a complete new set,
// and what the run says and how it ends.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/case_files.h"
#include "base/folder_lock.h"
#include "flow/pressure_target_file.h"
#include "run/case_view.h"
#include "run/history_files.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TempCase;

const std::string kCli = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli";

// Two generations of six members, with line 4 (the variable count) wrong,
// so that a run rewrites it.
constexpr const char* kStaleDe =
    "7\n2\n1\n5\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
    "0 0.000000 0.000000 0.000000\n";

// The result files of a Bezier run with a pressure target.
const char* const kResults[] = {"ConvHistory.prn", "NumAnim.prn", "animPD.prn", "animGEOM.prn",
                                "Vbles.prn",       "PDInt.prn",   "Bdata.prn"};


void Put(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr) << path;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// Names in a folder tree that look like temporaries of the case writers.
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name[0] == '.' && name.find(".tmp-") != std::string::npos) {
      names.push_back(it->path().string());
    }
  }
  return names;
}

// A case folder "case" with a sentinel folder "outside" beside it, holding
// files a run must never touch.
struct Attack {
  Attack() {
    caseDir = top.Path("case");
    outside = top.Path("outside");
    fs::create_directories(caseDir);
    fs::create_directories(outside);
    const fs::path example = fs::path(KORVANE_SOURCE_DIR) / "examples" / "pd-bezier-de";
    for (const auto& entry : fs::directory_iterator(example)) {
      fs::copy_file(entry.path(), caseDir / entry.path().filename());
    }
    Put(caseDir / "InterDE.r", kStaleDe);
    Put(outside / "victim", "the user's own file\n");
    Put(outside / "InterDE.r", kStaleDe);
    for (const char* name : kResults) Put(caseDir / name, std::string("earlier ") + name + "\n");
  }

  fs::path Case(const std::string& name) const { return caseDir / name; }
  bool EarlierResultsKept() const {
    for (const char* name : kResults) {
      if (ReadWholeFile(caseDir / name) != std::string("earlier ") + name + "\n") return false;
    }
    return true;
  }
  bool NewResultsWritten() const {
    for (const char* name : kResults) {
      if (ReadWholeFile(caseDir / name).rfind("earlier ", 0) == 0) return false;
    }
    return true;
  }
  bool OutsideUntouched() const {
    return ReadWholeFile(outside / "victim") == "the user's own file\n" &&
           ReadWholeFile(outside / "InterDE.r") == kStaleDe && !fs::exists(outside / "ConvHistory.prn");
  }

  TempCase top;
  fs::path caseDir;
  fs::path outside;
};

struct Ran {
  int status = -1;
  std::string err;
};

// How a row runs korvane-cli on its case.
enum class As {
  kCaller,        // as the test's own user
  kUnprivileged,  // as "nobody" when the test runs as root
  kSmallDisk,     // with the case folder on a full file system of its own
};

// Whether the rows that need another user or a mount can run here; the
// reason when not.
std::string CannotRunAs(As as) {
  if (as == As::kCaller) return "";
  if (as == As::kUnprivileged) {
    if (::geteuid() != 0) return "";  // already unprivileged
    // The program itself must be reachable for nobody: a checkout under a
    // private home folder is not.
    const std::string probe = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + kCli +
                              " --help >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) {
      return "cannot run korvane-cli as the user nobody (setpriv, or a folder nobody may not enter)";
    }
    return "";
  }
  if (std::system("unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs /mnt' 2>/dev/null") != 0) {
    return "cannot mount a small file system in a mount namespace of its own";
  }
  return "";
}

// Makes the tree writable for the unprivileged user, except what the row
// protects afterwards.
void OpenToEveryone(const fs::path& dir) {
  fs::permissions(dir, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(),
                    entry.is_directory() ? fs::perms::all
                                         : fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::group_write |
                                               fs::perms::others_read | fs::perms::others_write);
  }
}

Ran RunCli(const Attack& attack, As as, const std::string& arguments) {
  const std::string err = attack.top.Path("cli.err").string();
  const std::string status = attack.top.Path("cli.status").string();
  std::string command;
  switch (as) {
    case As::kCaller:
      command = kCli + " " + arguments + " </dev/null >/dev/null 2>" + err + "; echo $? >" + status;
      break;
    case As::kUnprivileged:
      command = (::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
                kCli + " " + arguments + " </dev/null >/dev/null 2>" + err + "; echo $? >" + status;
      break;
    case As::kSmallDisk: {
      // The small file system lives as long as its namespace: the case is
      // copied onto it, run there and copied back.
      const std::string dir = attack.caseDir.string();
      const std::string held = attack.top.Path("held").string();
      // A filler takes all the room but 16 kB: enough for the logs, not
      // for the results.
      command = "unshare -m sh -c 'cp -a " + dir + " " + held + " && mount -t tmpfs -o size=1m tmpfs " +
                dir + " && cp -a " + held + "/. " + dir + " && mkdir " + dir + "/.fill && (dd if=/dev/zero of=" +
                dir + "/.fill/filler bs=4k 2>/dev/null; truncate -s -16k " + dir + "/.fill/filler) && " +
                kCli + " " + arguments + " </dev/null >/dev/null 2>" + err + "; echo $? >" + status +
                "; rm -rf " + dir + "/.fill; cp -a " + dir + "/. " + held + "/; ls -a " + dir + " >" +
                attack.top.Path("listing").string() + "' && rm -rf " + dir + " && mv " + held + " " + dir;
      break;
    }
  }
  if (std::getenv("KORVANE_SHOW_COMMANDS") != nullptr) std::fprintf(stderr, "%s\n", command.c_str());
  std::system(command.c_str());
  Ran ran;
  ran.status = std::atoi(ReadWholeFile(status).c_str());
  ran.err = ReadWholeFile(err);
  return ran;
}

struct Row {
  const char* name;
  As as;
  std::function<void(Attack&)> prepare;
  int status;           // of korvane-cli run
  std::string said;     // on the error stream ("" = no check)
  std::string logged;   // in "stdout.out" ("" = no check)
  bool earlierKept;     // the previous result set stays; else a new one is written
  std::function<void(const Attack&)> check = nullptr;
};

std::vector<Row> Rows() {
  return {
      // 1. Writes stay inside the case folder.
      {"console log linked outside", As::kCaller,
       [](Attack& a) { fs::create_symlink("../outside/victim", a.Case("stdout.out")); }, 1,
       "Cannot write the console log stdout.out in the case folder: it leads outside the case "
       "folder.",
       "", true,
       [](const Attack& a) { EXPECT_TRUE(fs::is_symlink(a.Case("stdout.out"))); }},
      {"DE data file in a sub-folder linked outside", As::kCaller,
       [](Attack& a) {
         fs::create_directory_symlink("../outside", a.Case("sub"));
         Put(a.Case("DEin.r"), "sub/InterDE.r\n0");
       },
       0, "", "\nError opening sub/InterDE.r (it leads outside the case folder)", false},
      {"result file linked outside", As::kCaller,
       [](Attack& a) {
         fs::remove(a.Case("NumAnim.prn"));
         fs::create_symlink("../outside/victim", a.Case("NumAnim.prn"));
       },
       1, "Cannot write NumAnim.prn: it leads outside the case folder.", "", false,
       [](const Attack& a) {
         // Every other result keeps its earlier content.
         for (const char* name : kResults) {
           if (std::string(name) == "NumAnim.prn") continue;
           EXPECT_EQ(ReadWholeFile(a.Case(name)), std::string("earlier ") + name + "\n") << name;
         }
       }},
      // A link that stays inside is written at its target and stays a link.
      {"result file linked inside", As::kCaller,
       [](Attack& a) {
         fs::create_directory(a.Case("results"));
         fs::rename(a.Case("ConvHistory.prn"), a.Case("results/history.prn"));
         fs::create_symlink("results/history.prn", a.Case("ConvHistory.prn"));
       },
       0, "", "", false,
       [](const Attack& a) {
         EXPECT_TRUE(fs::is_symlink(a.Case("ConvHistory.prn")));
         EXPECT_EQ(ReadWholeFile(a.Case("results/history.prn")).rfind("earlier", 0), std::string::npos);
       }},

      // 2. Replacing a file keeps what the user set on it.
      {"write-protected DE data file", As::kUnprivileged,
       [](Attack& a) {
         OpenToEveryone(a.caseDir);
         fs::permissions(a.Case("InterDE.r"), fs::perms::owner_read | fs::perms::group_read |
                                                  fs::perms::others_read);
       },
       0, "", "\nError opening InterDE.r", false,
       [](const Attack& a) { EXPECT_EQ(ReadWholeFile(a.Case("InterDE.r")), kStaleDe); }},
      {"write-protected result file", As::kUnprivileged,
       [](Attack& a) {
         OpenToEveryone(a.caseDir);
         fs::permissions(a.Case("ConvHistory.prn"), fs::perms::owner_read | fs::perms::group_read |
                                                        fs::perms::others_read);
       },
       1, "Cannot write ConvHistory.prn: Permission denied.", "\nError opening ConvHistory.prn", true},
      // The test's own user is root here: the owner's write bit decides,
      // not what access(2) lets a privileged process do.
      {"write-protected result file of the caller", As::kCaller,
       [](Attack& a) {
         fs::permissions(a.Case("Bdata.prn"), fs::perms::owner_read | fs::perms::group_read |
                                                  fs::perms::others_read);
       },
       1, "Cannot write Bdata.prn: Permission denied.", "", true},
      {"write-protected console log of the caller", As::kCaller,
       [](Attack& a) {
         Put(a.Case("stdout.out"), "the earlier console log\n");
         fs::permissions(a.Case("stdout.out"), fs::perms::owner_read | fs::perms::group_read |
                                                   fs::perms::others_read);
       },
       1, "Cannot write the console log stdout.out in the case folder: Permission denied.", "", true,
       [](const Attack& a) {
         EXPECT_EQ(ReadWholeFile(a.Case("stdout.out")), "the earlier console log\n");
       }},
      {"permission bits of a replaced file", As::kCaller,
       [](Attack& a) {
         fs::permissions(a.Case("animGEOM.prn"), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read);
       },
       0, "", "", false,
       [](const Attack& a) {
         EXPECT_EQ(fs::status(a.Case("animGEOM.prn")).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       }},
      {"temporaries of a killed run", As::kCaller,
       [](Attack& a) {
         // A process that has ended: its pid is free.
         const pid_t child = ::fork();
         if (child == 0) ::_exit(0);
         ::waitpid(child, nullptr, 0);
         const std::string stale = ".ConvHistory.prn.tmp-" + std::to_string(child) + "-42";
         Put(a.Case(stale), "half a file");
         fs::create_directory(a.Case("de"));
         Put(a.Case("de/.InterDE.r.tmp-" + std::to_string(child) + "-7"), "half");
         // Not a temporary of the writers: left alone.
         Put(a.Case("notes.tmp-1-2"), "mine");
       },
       0, "", "", false,
       [](const Attack& a) {
         EXPECT_TRUE(Temporaries(a.caseDir).empty());
         EXPECT_EQ(ReadWholeFile(a.Case("notes.tmp-1-2")), "mine");
       }},

      // 4. A run that does not optimize leaves the previous results.
      {"unknown optimizer keyword", As::kCaller,
       [](Attack& a) { Put(a.Case("Optimizr.r"), "Genetic\n1000"); }, 1,
       "Optimizr.r names no optimizer this program knows: \"Genetic\".",
       "Nothing was optimized; the earlier result files are kept.", true},
      {"refused DE settings", As::kCaller,
       [](Attack& a) {
         Put(a.Case("InterDE.r"), "7\n0\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n"
                                  "0.000000\n0 0.000000 0.000000 0.000000\n");
       },
       1, "DE Error! genmax=0, should be > 0", "Differential Evolution did not run", true},
      {"every design rejected", As::kCaller,
       [](Attack& a) {
         Put(a.Case("InitThic.r"), "thick.dat\n0");
         Put(a.Case("thick.dat"), "-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n-0.5\n");
       },
       1, "The initial design is rejected: ", "No design of the run could be computed", true},

      // 5. Only regular files are read: nothing blocks.
      {"FIFO as option file", As::kCaller,
       [](Attack& a) {
         fs::remove(a.Case("Target.r"));
         ASSERT_EQ(::mkfifo(a.Case("Target.r").c_str(), 0644), 0);
       },
       1, "Target.r", "\nError opening Target.r", true},
      {"folder as target file", As::kCaller,
       [](Attack& a) {
         fs::remove(a.Case("target.dat"));
         fs::create_directory(a.Case("target.dat"));
       },
       1, "target.dat", "\nError opening target.dat", true},
      {"device as camber file", As::kCaller,
       [](Attack& a) {
         fs::remove(a.Case("camber.dat"));
         fs::create_symlink("/dev/zero", a.Case("camber.dat"));
       },
       1, "camber.dat", "\nError opening camber.dat", true},

      // 7. Write errors name the file and the reason; the set is all old.
      {"folder in the way of a result file", As::kCaller,
       [](Attack& a) {
         fs::remove(a.Case("animGEOM.prn"));
         fs::create_directory(a.Case("animGEOM.prn"));
         Put(a.Case("animGEOM.prn/inside"), "x");
       },
       1, "Cannot write animGEOM.prn: Is a directory.", "", false,
       [](const Attack& a) {
         EXPECT_TRUE(fs::is_directory(a.Case("animGEOM.prn")));
         EXPECT_EQ(ReadWholeFile(a.Case("ConvHistory.prn")), "earlier ConvHistory.prn\n");
         EXPECT_EQ(ReadWholeFile(a.Case("Bdata.prn")), "earlier Bdata.prn\n");
       }},
      {"full disk", As::kSmallDisk, [](Attack&) {}, 1, "No space left on device", "", true,
       [](const Attack& a) {
         EXPECT_EQ(ReadWholeFile(a.top.Path("listing")).find(".tmp-"), std::string::npos);
       }},
  };
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class DataSafetyTest : public ::testing::TestWithParam<Row> {};

TEST_P(DataSafetyTest, TheCaseAndWhatIsOutsideItStaySafe) {
  const Row& row = GetParam();
  const std::string cannot = CannotRunAs(row.as);
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  Attack attack;
  row.prepare(attack);
  // A FIFO or a device would block or never end: the run must not wait.
  const auto start = std::chrono::steady_clock::now();
  const Ran ran =
      RunCli(attack, row.as, "run --answer no --threads 1 " + attack.caseDir.string());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(ran.status, row.status) << ran.err;
  if (!row.said.empty()) {
    EXPECT_NE(ran.err.find(row.said), std::string::npos) << ran.err;
  }
  const std::string log = ReadWholeFile(attack.Case("stdout.out"));
  if (!row.logged.empty()) {
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
  }
  EXPECT_TRUE(attack.OutsideUntouched());
  if (row.earlierKept) {
    EXPECT_TRUE(attack.EarlierResultsKept());
  } else if (row.status == 0) {
    EXPECT_TRUE(attack.NewResultsWritten());
  }
  EXPECT_TRUE(Temporaries(attack.caseDir).empty());
  if (row.check) row.check(attack);
}

INSTANTIATE_TEST_SUITE_P(Attacks, DataSafetyTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// 2. The temporaries of writers at work go when the program ends at a
// signal; the registry refuses new ones from then on. In a child process,
// since the refusal lasts for the process.
TEST(LiveTemporariesTest, AreRemovedWhenTheProgramEndsAtASignal) {
  TempCase dir;
  dir.Write("ConvHistory.prn", "earlier\n");
  const pid_t child = ::fork();
  if (child == 0) {
    CaseFileWriter writer(dir.Folder(), "ConvHistory.prn", nullptr);
    CaseFileSet results;
    CaseFileWriter held(dir.Folder().WithResultSet(&results), "NumAnim.prn", nullptr);
    std::fputs("new", held.get());
    const bool staged = held.Commit();
    std::fputs("half", writer.get());
    const bool seen = !Temporaries(dir.Dir()).empty();
    RemoveLiveTemporaries();
    const bool refused = !CaseFileWriter(dir.Folder(), "Vbles.prn", nullptr);
    ::_exit(staged && seen && refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Temporaries(dir.Dir()).empty());
  EXPECT_EQ(dir.Read("ConvHistory.prn"), "earlier\n");
  EXPECT_FALSE(dir.Exists("NumAnim.prn"));
}

// 2. SIGTERM ends korvane-cli with 143 at once, and leaves no temporary.
TEST(LiveTemporariesTest, SigtermEndsTheRunWithoutLeftovers) {
  Attack attack;
  Put(attack.Case("InterDE.r"),
      "7\n100000\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
      "0 0.000000 0.000000 0.000000\n");
  // A tolerance no population of six reaches, so that the run is still
  // working when the signal comes.
  Put(attack.Case("Optimizr.r"), "DE\n2000000000\n");
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(kCli.c_str(), kCli.c_str(), "run", "--answer", "no", attack.caseDir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the engine has written its first generations.
  for (int i = 0; i < 500 && ReadWholeFile(attack.Case("DEout.txt")).size() < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_TRUE(Temporaries(attack.caseDir).empty());
  EXPECT_TRUE(attack.EarlierResultsKept());
}

// 2b. A batch takes SIGTERM as the stop request: the running case stops at
// its next step and writes its files, the next does not start, the report
// has status 3 for both and the batch ends with 3.
TEST(LiveTemporariesTest, SigtermStopsABatchAndWritesItsReport) {
  Attack attack;
  Put(attack.Case("InterDE.r"),
      "7\n100000\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
      "0 0.000000 0.000000 0.000000\n");
  Put(attack.Case("Optimizr.r"), "DE\n2000000000\n");
  const fs::path second = attack.top.Path("second");
  fs::copy(attack.caseDir, second, fs::copy_options::recursive);
  const fs::path report = attack.top.Path("report.csv");
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(kCli.c_str(), kCli.c_str(), "batch", "--jobs", "1", "--answer", "no", "--report",
            report.c_str(), attack.caseDir.c_str(), second.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the engine has written its first generations.
  for (int i = 0; i < 500 && ReadWholeFile(attack.Case("DEout.txt")).size() < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  const std::string text = ReadWholeFile(report);
  EXPECT_NE(text.find("\n" + attack.caseDir.string() + ",3,"), std::string::npos) << text;
  EXPECT_NE(text.find("\n" + second.string() + ",3,"), std::string::npos) << text;
  EXPECT_TRUE(attack.NewResultsWritten());
  EXPECT_TRUE(Temporaries(attack.caseDir).empty());
  EXPECT_EQ(ReadWholeFile(second / "ConvHistory.prn"), "earlier ConvHistory.prn\n");
}

// 5. The contour of "korvane-cli analyze" is read only from a regular file.
TEST(RegularFilesTest, AFifoContourIsRefusedAtOnce) {
  TempCase dir;
  ASSERT_EQ(::mkfifo(dir.Path("blade.prn").c_str(), 0644), 0);
  const std::string command = "timeout 20 " + kCli + " analyze " + dir.Path("blade.prn").string() +
                              " --pitch-chord 1 --stagger 30 --beta1 45 </dev/null >/dev/null 2>" +
                              dir.Path("err").string();
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_NE(WEXITSTATUS(raw), 0);
  EXPECT_NE(WEXITSTATUS(raw), 124) << "the analysis waited for a writer";
  EXPECT_NE(dir.Read("err").find("cannot open contour file"), std::string::npos) << dir.Read("err");
}

// 5. A FIFO in place of a result file of a finished run: every reader of
// the run's files refuses it at once and says which file it is. The
// readers run in child processes under a deadline, so that one that waits
// for a writer fails the test instead of holding it.
class FifoResultFileTest : public ::testing::Test {
 protected:
  // One finished DE run of the Bezier example with a pressure target.
  static void SetUpTestSuite() {
    finished_ = new TempCase;
    finished_->CopyExample("pd-bezier-de");
    const std::string command = kCli + " run --answer no --threads 1 " +
                                finished_->Dir().string() + " </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete finished_;
    finished_ = nullptr;
  }

  // A fresh copy of the finished run.
  void Fresh() {
    ASSERT_NE(finished_, nullptr);
    for (const auto& entry : fs::directory_iterator(copy_.Dir())) fs::remove_all(entry.path());
    for (const auto& entry : fs::directory_iterator(finished_->Dir())) {
      fs::copy(entry.path(), copy_.Dir() / entry.path().filename(), fs::copy_options::recursive);
    }
  }
  void MakeFifo(const std::string& name) {
    fs::remove(copy_.Path(name));
    ASSERT_EQ(::mkfifo(copy_.Path(name).c_str(), 0644), 0);
  }

  // Runs a command of the shell with a deadline: its exit status (124 when
  // it was still waiting) and what it said on its error stream.
  Ran Shell(const std::string& command) {
    const std::string err = copy_.Path("..err").string();
    const int raw = std::system(("timeout 10 " + command + " </dev/null >/dev/null 2>" + err).c_str());
    Ran ran;
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.err = ReadWholeFile(err);
    return ran;
  }

  static TempCase* finished_;
  TempCase copy_;
};

TempCase* FifoResultFileTest::finished_ = nullptr;

TEST_F(FifoResultFileTest, TheCommandsThatReadAFinishedRunDoNotWait) {
  struct Row {
    const char* file;
    bool required;  // without it the case has no finished run
  };
  const Row rows[] = {{"ConvHistory.prn", true}, {"Bdata.prn", true}, {"Vbles.prn", false},
                      {"DEout.txt", false},      {"PresDist.prn", false}};
  const std::string gui = std::string(KORVANE_BINARY_DIR) + "/bin/korvane";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Fresh();
    MakeFifo(row.file);
    const std::string dir = copy_.Dir().string();
    const std::string said = std::string(row.file) + " is not a regular file";

    const Ran sweep = Shell(kCli + " sweep " + dir + " --beta1 40:42:1 -o " + dir + "/sweep.csv");
    EXPECT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_NE(sweep.err.find(said), std::string::npos) << sweep.err;

    const Ran exported = Shell(kCli + " export " + dir + " --format csv -o " + dir + "/blade.csv");
    EXPECT_EQ(exported.status, 0) << exported.err;

    if (fs::exists(gui)) {
      const Ran render = Shell("env QT_QPA_PLATFORM=offscreen " + gui + " --render " + dir +
                               "/view.png " + dir);
      EXPECT_NE(render.status, 124) << "korvane --render waited for a writer";
      if (row.required) {
        EXPECT_EQ(render.status, 1);
        EXPECT_NE(render.err.find(said), std::string::npos) << render.err;
      } else {
        EXPECT_EQ(render.status, 0) << render.err;
      }
    }
  }
}

// The library's readers of the run's files, each on a FIFO of the name it
// reads, in a child process that must end within the deadline.
TEST_F(FifoResultFileTest, TheReadersOfTheRunsFilesDoNotWait) {
  struct Row {
    const char* file;
    std::function<bool(const CaseFolder&)> refused;  // true when the reader refused the FIFO
  };
  const Row rows[] = {
      {"ConvHistory.prn",
       [](const CaseFolder& f) {
         ImprovementCount count;
         std::vector<std::pair<int, double>> points;
         ReplayHistoryFiles replay;
         return !CountImprovements(f, 1000, &count) && !ReadImprovements(f, &points) &&
                replay.Open(f) == ReplayHistoryFiles::OpenResult::kNoHistory;
       }},
      {"animPVbl.prn",
       [](const CaseFolder& f) {
         ReplayParameters parameters{};
         ReplayHistoryFiles replay;
         return !ReadLastRecordedParameters(f, &parameters) &&
                replay.Open(f) == ReplayHistoryFiles::OpenResult::kNoParameters;
       }},
      {"target.cp",
       [](const CaseFolder& f) {
         PressureTarget target;
         const Status read = ReadPressureTargetFile(f.Resolve("target.cp"), &target);
         return !read && read.message.find("is not a regular file") != std::string::npos;
       }},
      {"Bdata.prn",
       [](const CaseFolder& f) {
         CaseView view;
         std::string why;
         return !ReadCaseView(f.Dir(), &view, &why) &&
                why.find("Bdata.prn is not a regular file") != std::string::npos;
       }},
      {"PresDist.prn",
       [](const CaseFolder& f) {
         CaseView view;
         std::string why;
         return ReadCaseView(f.Dir(), &view, &why) && view.unreadable.size() == 1 &&
                view.unreadable[0] == "PresDist.prn is not a regular file";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Fresh();
    if (!fs::exists(copy_.Path("animPVbl.prn"))) Put(copy_.Path("animPVbl.prn"), "0.1 0.2\n");
    MakeFifo(row.file);
    const CaseFolder folder = copy_.Folder();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(row.refused(folder) ? 0 : 1);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && (done = ::waitpid(child, &status, WNOHANG)) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the reader waited for a writer";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the FIFO was not refused";
  }
}

// 2. A case copied with hard links (`cp -al`): a run of the copy writes
// none of its files through to the original, whose every file keeps its
// content, and the two folders do not share a lock.
TEST(HardLinkTest, ARunOfALinkedCopyLeavesTheOriginalAsItWas) {
  TempCase top;
  const fs::path original = top.Path("original");
  const fs::path copy = top.Path("copy");
  fs::create_directories(original);
  for (const auto& entry :
       fs::directory_iterator(fs::path(KORVANE_SOURCE_DIR) / "examples" / "pd-bezier-de")) {
    fs::copy_file(entry.path(), original / entry.path().filename());
  }
  const std::string run = kCli + " run --answer no --threads 1 ";
  ASSERT_EQ(std::system((run + original.string() + " </dev/null >/dev/null 2>&1").c_str()), 0);
  // Contents the copy's run does not write itself.
  Put(original / kFolderLockName, "12345\n");
  Put(original / "stdout.out", "the earlier console log\n");
  Put(original / "DEout.txt", "the earlier DE log\n");
  fs::create_directories(copy);
  std::vector<std::pair<fs::path, std::string>> before;
  for (const auto& entry : fs::directory_iterator(original)) {
    fs::create_hard_link(entry.path(), copy / entry.path().filename());
    before.emplace_back(entry.path(), ReadWholeFile(entry.path()));
  }
  ASSERT_EQ(std::system((run + copy.string() + " </dev/null >/dev/null 2>&1").c_str()), 0);
  for (const auto& [path, content] : before) {
    EXPECT_EQ(ReadWholeFile(path), content) << path << " changed through its link";
  }
  for (const char* name : {"stdout.out", "DEout.txt", kFolderLockName}) {
    EXPECT_EQ(fs::hard_link_count(copy / name), 1u) << name;
  }
  EXPECT_NE(ReadWholeFile(copy / kFolderLockName), "12345\n");
}

// The writers in place of a log and the lock, on a file with a second
// name: the other name keeps its content, this one gets a file of its own
// with the earlier permission bits.
TEST(HardLinkTest, LogsAndTheLockReplaceALinkedFileBeforeWriting) {
  struct Row {
    const char* name;
    std::function<bool(const CaseFolder&)> write;
    std::string written;  // the case's file afterwards ("" = not compared)
    bool keepsMode = true;  // of the earlier file (a new lock file has its own)
  };
  auto log = [](bool append) {
    return [append](const CaseFolder& folder) {
      std::string reason;
      std::FILE* file = OpenCaseLog(folder, "stdout.out", &reason, append);
      if (file == nullptr) return false;
      std::fputs("new\n", file);
      return std::fclose(file) == 0;
    };
  };
  const Row rows[] = {
      {"console log from its start", log(false), "new\n"},
      {"console log appended to", log(true), "old\nnew\n"},
      {"closing line of a log",
       [](const CaseFolder& folder) { return AppendToCaseLog(folder, "stdout.out", "new\n"); },
       "old\nnew\n"},
      {"lock",
       [](const CaseFolder& folder) {
         std::string error;
         return FolderLock::Take(folder.Dir(), &error).held();
       },
       "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempCase top;
    fs::create_directories(top.Path("case"));
    const std::string name = std::string(row.name) == "lock" ? kFolderLockName : "stdout.out";
    Put(top.Path("other"), "old\n");
    fs::permissions(top.Path("other"), fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read);
    fs::create_hard_link(top.Path("other"), top.Path("case") / name);
    ASSERT_TRUE(row.write(CaseFolder(top.Path("case"))));
    EXPECT_EQ(ReadWholeFile(top.Path("other")), "old\n");
    EXPECT_EQ(fs::hard_link_count(top.Path("other")), 1u);
    EXPECT_EQ(fs::hard_link_count(top.Path("case") / name), 1u);
    if (row.keepsMode) {
      EXPECT_EQ(fs::status(top.Path("case") / name).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    if (!row.written.empty()) {
      EXPECT_EQ(ReadWholeFile(top.Path("case") / name), row.written);
    }
    EXPECT_TRUE(Temporaries(top.Dir()).empty());
  }
}

}  // namespace
}  // namespace korvane
