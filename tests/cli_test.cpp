// The headless program as a user runs it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_case.h"

namespace {

using korvane::testing::TempCase;

struct Result {
  int status = -1;
  std::string err;
};

// Runs korvane-cli with the given arguments, standard input closed, and
// collects its standard error and exit status.
Result RunCli(const std::string& arguments, const TempCase& scratch) {
  const std::string errFile = scratch.Path("cli.err").string();
  const std::string command = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli " + arguments +
                              " </dev/null >/dev/null 2>" + errFile;
  Result result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.err = scratch.Read("cli.err");
  return result;
}

TEST(CliTest, EmptyCaseFolderStopsWithTheDeMessage) {
  TempCase scratch;
  TempCase folder;
  const Result result = RunCli("run " + folder.Dir().string(), scratch);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error opening DE data file DEin.r.\nRedefine Optimization options.\n");
  EXPECT_EQ(folder.Read("stdout.out"), "\nError opening DEin.r");
}

TEST(CliTest, UsageErrorsExitWithTwo) {
  TempCase scratch;
  const char* cases[] = {"", "bogus", "run --answer maybe", "run --threads 0",
                         "run /no/such/folder/anywhere"};
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCli(arguments, scratch).status, 2);
  }
}

TEST(CliTest, RunsEveryFolderAndReportsTheWorstOutcome) {
  TempCase scratch;
  TempCase first;
  TempCase second;
  const Result result =
      RunCli("run --answer no " + first.Dir().string() + " " + second.Dir().string(), scratch);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(first.Exists("stdout.out"));
  EXPECT_TRUE(second.Exists("stdout.out"));
}

}  // namespace
