// A run killed while its result set is being put in place. The set is
// committed in a child process that kills itself (SIGKILL) at a chosen
// point of the commit; afterwards the start of the next run, or a reader
// of the finished run, must find the result set entirely new or entirely
// old, with no temporary and no commit marker left. A second table plants
// commit markers no run wrote and shows that they move nothing outside the
// case folder and nothing that is not a temporary of its own file.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/case_files.h"
#include "base/folder_lock.h"
#include "run/history_files.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TempCase;

// The result files of the set, one of them in a sub-folder, in the order
// they are finished (and renamed).
const char* const kSet[] = {"ConvHistory.prn", "Bdata.prn", "plots/PresDist.prn", "Vbles.prn"};
constexpr size_t kSetSize = sizeof kSet / sizeof kSet[0];

std::string OldText(size_t i) { return "1 0.5\nold " + std::to_string(i) + "\n"; }
std::string NewText(size_t i) { return "2 0.25\nnew " + std::to_string(i) + "\n"; }

std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if ((name[0] == '.' && name.find(".tmp-") != std::string::npos) || name == kCommitMarkerName) {
      names.push_back(it->path().string());
    }
  }
  return names;
}

// "old", "new" or "mixed": what the folder holds of the set.
std::string SetState(const TempCase& dir) {
  size_t olds = 0;
  size_t news = 0;
  for (size_t i = 0; i < kSetSize; ++i) {
    const std::string text = dir.Read(kSet[i]);
    olds += text == OldText(i) ? 1 : 0;
    news += text == NewText(i) ? 1 : 0;
  }
  if (olds == kSetSize) return "old";
  if (news == kSetSize) return "new";
  return "mixed";
}

void WriteOldSet(const TempCase& dir) {
  fs::create_directories(dir.Path("plots"));
  for (size_t i = 0; i < kSetSize; ++i) dir.Write(kSet[i], OldText(i));
}

// In a child: writes the new set and commits it, killing itself when the
// commit reaches `point` with `renamed` files renamed.
[[noreturn]] void CommitAndDie(const TempCase& dir, CommitPoint point, size_t renamed) {
  CaseFileSet results;
  const CaseFolder folder = dir.Folder().WithResultSet(&results);
  for (size_t i = 0; i < kSetSize; ++i) {
    CaseFileWriter writer(folder, kSet[i], nullptr);
    if (!writer) ::_exit(2);
    std::fputs(NewText(i).c_str(), writer.get());
    if (!writer.Commit()) ::_exit(2);
  }
  results.SetCommitHook([point, renamed](CommitPoint reached, size_t done) {
    if (reached == point && done == renamed) ::kill(::getpid(), SIGKILL);
  });
  results.Commit();
  ::_exit(3);  // the point was never reached
}

struct KillPoint {
  const char* name;
  CommitPoint point;
  size_t renamed;
  const char* expected;  // the set after recovery
};

const KillPoint kKillPoints[] = {
    {"BeforeTheMarker", CommitPoint::kFilesSynced, 0, "old"},
    {"AfterTheMarkerBeforeAnyRename", CommitPoint::kMarkerPlaced, 0, "new"},
    {"AfterTheFirstRename", CommitPoint::kRenamed, 1, "new"},
    {"BetweenTheSubFolderAndTheLastRename", CommitPoint::kRenamed, 3, "new"},
    {"AfterTheLastRename", CommitPoint::kRenamed, kSetSize, "new"},
    {"AfterTheLastRenameBeforeTheMarkerGoes", CommitPoint::kAllRenamed, kSetSize, "new"},
};

// Who finds the half-committed set.
struct Recovery {
  const char* name;
  std::function<void(const TempCase&)> recover;
};

const Recovery kRecoveries[] = {
    {"TheNextRun", [](const TempCase& dir) { RecoverCaseFolder(dir.Folder()); }},
    {"AReader",
     [](const TempCase& dir) {
       std::vector<std::pair<int, double>> points;
       ReadImprovements(dir.Folder(), &points);
     }},
};

void PrintTo(const KillPoint& kill, std::ostream* out) { *out << kill.name; }
void PrintTo(const Recovery& recovery, std::ostream* out) { *out << recovery.name; }

class KilledCommitTest : public ::testing::TestWithParam<std::tuple<KillPoint, Recovery>> {};

TEST_P(KilledCommitTest, LeavesTheWholeOldOrTheWholeNewSet) {
  const KillPoint& kill = std::get<0>(GetParam());
  const Recovery& recovery = std::get<1>(GetParam());
  TempCase dir;
  WriteOldSet(dir);
  const pid_t child = ::fork();
  if (child == 0) CommitAndDie(dir, kill.point, kill.renamed);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  recovery.recover(dir);
  EXPECT_EQ(SetState(dir), kill.expected);
  EXPECT_FALSE(dir.Exists(kCommitMarkerName));
  // The run after it leaves no temporary, and the set as it was found.
  RecoverCaseFolder(dir.Folder());
  EXPECT_EQ(SetState(dir), kill.expected);
  EXPECT_TRUE(Leftovers(dir.Dir()).empty()) << Leftovers(dir.Dir()).front();
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, KilledCommitTest,
    ::testing::Combine(::testing::ValuesIn(kKillPoints), ::testing::ValuesIn(kRecoveries)),
    [](const ::testing::TestParamInfo<std::tuple<KillPoint, Recovery>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A reader while a run holds the folder reads what is there and leaves the
// marker to the run; the next run finishes the set.
TEST(KilledCommitTest, AReaderLeavesAFolderAtWorkToItsRun) {
  TempCase dir;
  WriteOldSet(dir);
  const pid_t child = ::fork();
  if (child == 0) CommitAndDie(dir, CommitPoint::kRenamed, 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  {
    std::string error;
    const FolderLock held = FolderLock::Take(dir.Dir(), &error);
    ASSERT_TRUE(held) << error;
    std::vector<std::pair<int, double>> points;
    EXPECT_TRUE(ReadImprovements(dir.Folder(), &points));
    EXPECT_TRUE(dir.Exists(kCommitMarkerName));
    EXPECT_EQ(SetState(dir), "mixed");
  }
  RecoverCaseFolder(dir.Folder());
  EXPECT_EQ(SetState(dir), "new");
  EXPECT_TRUE(Leftovers(dir.Dir()).empty());
}

// Markers no run of this folder wrote -----------------------------------------------

std::string Marker(const std::vector<std::vector<std::string>>& entries, size_t count) {
  std::string text = "korvane-commit 1 " + std::to_string(count) + "\n";
  for (const auto& entry : entries) {
    for (const std::string& part : entry) {
      text += part;
      text += '\0';
    }
  }
  return text;
}

// A case folder "case" beside a folder "outside" that holds a file a
// marker must never replace.
struct Planted {
  Planted() {
    fs::create_directories(root.Path("case"));
    fs::create_directories(root.Path("outside"));
    root.Write("outside/Bdata.prn", "outside\n");
    root.Write("case/Bdata.prn", "old\n");
  }
  fs::path Case(const std::string& name) const { return root.Path("case/" + name); }
  void Put(const std::string& name, const std::string& text) const {
    root.Write("case/" + name, text);
  }
  TempCase root;
};

struct MarkerAttack {
  const char* name;
  std::function<void(const Planted&)> plant;
  const char* caseBdata;  // what the case's Bdata.prn holds afterwards
};

// A temporary name whose owner no longer runs.
const std::string kTmp = ".Bdata.prn.tmp-999999999-1";

const MarkerAttack kMarkerAttacks[] = {
    {"AFolderAboveTheCase",
     [](const Planted& p) {
       p.root.Write("outside/" + kTmp, "planted\n");
       p.Put(kCommitMarkerName, Marker({{"../outside", kTmp, "Bdata.prn"}}, 1));
     },
     "old\n"},
    {"AnAbsoluteFolder",
     [](const Planted& p) {
       p.root.Write("outside/" + kTmp, "planted\n");
       p.Put(kCommitMarkerName,
             Marker({{p.root.Path("outside").string(), kTmp, "Bdata.prn"}}, 1));
     },
     "old\n"},
    {"ASubFolderLinkedOutside",
     [](const Planted& p) {
       p.root.Write("outside/" + kTmp, "planted\n");
       fs::create_directory_symlink(p.root.Path("outside"), p.Case("away"));
       p.Put(kCommitMarkerName, Marker({{"away", kTmp, "Bdata.prn"}}, 1));
     },
     "old\n"},
    {"ANameWithASlash",
     [](const Planted& p) {
       p.root.Write("outside/" + kTmp, "planted\n");
       p.Put(kCommitMarkerName, Marker({{".", "../outside/" + kTmp, "Bdata.prn"}}, 1));
     },
     "old\n"},
    {"ATemporaryOfAnotherFile",
     [](const Planted& p) {
       p.Put(".Vbles.prn.tmp-999999999-1", "planted\n");
       p.Put(kCommitMarkerName, Marker({{".", ".Vbles.prn.tmp-999999999-1", "Bdata.prn"}}, 1));
     },
     "old\n"},
    {"TheLockAsTheTarget",
     [](const Planted& p) {
       p.Put(".korvane-lock.tmp-999999999-1", "planted\n");
       p.Put(kCommitMarkerName,
             Marker({{".", ".korvane-lock.tmp-999999999-1", kFolderLockName}}, 1));
     },
     "old\n"},
    {"AMarkerCutShort",
     [](const Planted& p) {
       p.Put(kTmp, "planted\n");
       p.Put(kCommitMarkerName, Marker({{".", kTmp, "Bdata.prn"}}, 2));
     },
     "old\n"},
    {"AWellFormedMarker",
     [](const Planted& p) {
       p.Put(kTmp, "new\n");
       p.Put(kCommitMarkerName, Marker({{".", kTmp, "Bdata.prn"}}, 1));
     },
     "new\n"},
};

void PrintTo(const MarkerAttack& attack, std::ostream* out) { *out << attack.name; }

class PlantedMarkerTest : public ::testing::TestWithParam<MarkerAttack> {};

TEST_P(PlantedMarkerTest, MovesNothingARunDidNotHold) {
  const MarkerAttack& attack = GetParam();
  Planted planted;
  attack.plant(planted);
  RecoverCaseFolder(CaseFolder(planted.Case("")));
  EXPECT_EQ(ReadWholeFile(planted.root.Path("outside/Bdata.prn")), "outside\n");
  EXPECT_EQ(ReadWholeFile(planted.Case("Bdata.prn")), attack.caseBdata);
  EXPECT_FALSE(fs::exists(planted.Case(kCommitMarkerName)));
  EXPECT_TRUE(Leftovers(planted.Case("")).empty()) << Leftovers(planted.Case("")).front();
}

INSTANTIATE_TEST_SUITE_P(Attacks, PlantedMarkerTest, ::testing::ValuesIn(kMarkerAttacks),
                         [](const ::testing::TestParamInfo<MarkerAttack>& info) {
                           return std::string(info.param.name);
                         });

// A folder under the marker's name is no marker: it stays, and so does the
// earlier set.
TEST(PlantedMarkerTest, AFolderUnderTheMarkersNameIsLeftAlone) {
  Planted planted;
  fs::create_directories(planted.Case(kCommitMarkerName));
  planted.Put(kTmp, "planted\n");
  RecoverCaseFolder(CaseFolder(planted.Case("")));
  EXPECT_TRUE(fs::is_directory(planted.Case(kCommitMarkerName)));
  EXPECT_EQ(ReadWholeFile(planted.Case("Bdata.prn")), "old\n");
  EXPECT_FALSE(fs::exists(planted.Case(kTmp)));
}

}  // namespace
}  // namespace korvane
