// korvane-cli batch as a user runs it: concurrent runs that leave each case
// the files of its own run, the report, and the exit statuses.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/folder_lock.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_case.h"

namespace {

using korvane::testing::ReadWholeFile;
using korvane::testing::CliResult;
using korvane::testing::RunCli;
using korvane::testing::TempCase;
using korvane::testing::kCli;

// The example's DE data file with a short generation limit.
const char* const kShortDe =
    "6\n8\n10\n9\n30\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
    "0 0.000000 0.000000 0.000000\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The files a run leaves in its folder, by name.
std::vector<std::string> RunFileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != korvane::kFolderLockName) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A small batch of two example problems (a pressure target and a profile
// target) and a broken case: concurrent runs give every good case the
// files that `run` gives it alone, the broken case fails alone, and the
// report has one line per case in the order given.
TEST(BatchCommandTest, ConcurrentRunsMatchSingleRunsAndABrokenCaseFailsAlone) {
  TempCase scratch;
  const char* const examples[] = {"pd-bezier-de", "profile-naca-de", "pd-bezier-de"};
  std::vector<std::unique_ptr<TempCase>> batch;
  std::vector<std::unique_ptr<TempCase>> alone;
  std::string folders;
  for (const char* example : examples) {
    for (auto* set : {&batch, &alone}) {
      set->push_back(std::make_unique<TempCase>());
      set->back()->CopyExample(example);
      set->back()->Write("InterDE.r", kShortDe);
    }
    folders += " " + batch.back()->Dir().string();
  }
  TempCase broken;  // no option files at all
  folders += " " + broken.Dir().string();
  const std::string report = scratch.Path("report.csv").string();

  const CliResult result = RunCli("batch --jobs 3 --threads 2 --report " + report + folders, scratch);
  EXPECT_EQ(result.status, 1) << result.err;
  // Not a terminal: one plain line per finished case, the messages headed by their folder.
  EXPECT_NE(result.err.find(broken.Dir().string() + ": Error opening DE data file DEin.r."),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("batch: 4 cases, 1 failed"), std::string::npos) << result.err;

  for (size_t i = 0; i < alone.size(); ++i) {
    SCOPED_TRACE(examples[i]);
    const CliResult single = RunCli("run --answer no --threads 1 " + alone[i]->Dir().string(), scratch);
    ASSERT_EQ(single.status, 0) << single.err;
    const std::vector<std::string> names = RunFileNames(alone[i]->Dir());
    ASSERT_EQ(RunFileNames(batch[i]->Dir()), names);
    for (const std::string& name : names) {
      EXPECT_EQ(batch[i]->Read(name), alone[i]->Read(name)) << name;
    }
  }

  const std::vector<std::string> rows = Lines(ReadWholeFile(report));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0],
            "case,status,final_error,beta2,flow_calculations,wall_time,cp_rms,cp_max,beta2_target");
  for (size_t i = 0; i < batch.size(); ++i) {
    SCOPED_TRACE(rows[i + 1]);
    EXPECT_EQ(rows[i + 1].rfind(batch[i]->Dir().string() + ",0,", 0), 0u);
    // A pressure target has an outlet angle, a profile target none.
    const bool pressure = std::string(examples[i]) != "profile-naca-de";
    EXPECT_EQ(rows[i + 1].find(",,") == std::string::npos, pressure);
  }
  EXPECT_EQ(rows[4].rfind(broken.Dir().string() + ",1,,,0,", 0), 0u) << rows[4];
}

TEST(BatchCommandTest, AFolderInUseIsRefusedWhileTheOthersRun) {
  TempCase scratch;
  TempCase busy;
  TempCase free;
  for (TempCase* folder : {&busy, &free}) {
    folder->CopyExample("profile-naca-de");
    folder->Write("InterDE.r", kShortDe);
  }
  std::string error;
  const korvane::FolderLock held = korvane::FolderLock::Take(busy.Dir(), &error);
  ASSERT_TRUE(held) << error;
  const std::string report = scratch.Path("report.csv").string();
  const CliResult result = RunCli("batch --jobs 2 --report " + report + " " + busy.Dir().string() + " " +
                                   free.Dir().string(),
                               scratch);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("is in use by another run"), std::string::npos) << result.err;
  EXPECT_FALSE(busy.Exists("stdout.out"));
  EXPECT_TRUE(free.Exists("ConvHistory.prn"));
  const std::vector<std::string> rows = Lines(ReadWholeFile(report));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], busy.Dir().string() + ",1,,,,,,,");
  EXPECT_EQ(rows[2].rfind(free.Dir().string() + ",0,", 0), 0u);
}

TEST(BatchCommandTest, UsageErrorsExitWithTwoAndRunNothing) {
  TempCase scratch;
  TempCase folder;
  folder.CopyExample("profile-naca-de");
  const std::string dir = folder.Dir().string();
  const std::string report = scratch.Path("report.csv").string();
  const std::string cases[] = {
      "batch",
      "batch --jobs 0 " + dir,
      "batch --answer ask " + dir,
      "batch --report " + report + " " + dir + " /no/such/folder/anywhere",
  };
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCli(arguments, scratch).status, 2);
  }
  EXPECT_FALSE(folder.Exists("stdout.out"));
  EXPECT_FALSE(scratch.Exists("report.csv"));
}

}  // namespace
