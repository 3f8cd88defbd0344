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
#include "tests/support/json_line.h"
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

// The comma-separated fields of a report line (the case folders of these
// tests hold no comma).
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields(1);
  for (const char c : row) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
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
  TempCase broken;  // no option files but the optimizer's choice
  broken.Write("Optimizr.r", "DE\n1000\n");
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
    // A pressure target has an outlet angle and Cp differences, a profile
    // target neither.
    const bool pressure = std::string(examples[i]) != "profile-naca-de";
    EXPECT_EQ(rows[i + 1].find(",,") == std::string::npos, pressure);
    const std::vector<std::string> columns = Fields(rows[i + 1]);
    ASSERT_EQ(columns.size(), 9u);
    if (pressure) {
      EXPECT_GT(std::stod(columns[6]), 0.0);
      EXPECT_GE(std::stod(columns[7]), std::stod(columns[6]));  // cp_max, cp_rms
      EXPECT_EQ(columns[8], "-6.81635");                        // Design.r's outlet angle
    } else {
      EXPECT_EQ(columns[6] + columns[7] + columns[8], "");
    }
    // Each case's summary is on standard output, headed by its folder.
    EXPECT_NE(result.out.find(batch[i]->Dir().string() + ": completed\n"), std::string::npos)
        << result.out;
  }
  EXPECT_EQ(rows[4].rfind(broken.Dir().string() + ",1,,,0,", 0), 0u) << rows[4];
  EXPECT_NE(result.out.find(broken.Dir().string() + ": stopped\n"), std::string::npos) << result.out;
}

// batch --json: one object per case on standard output, with the figures
// of the report's line for the case.
TEST(BatchCommandTest, JsonSummariesMatchTheReport) {
  TempCase scratch;
  TempCase pressure;
  TempCase profile;
  pressure.CopyExample("pd-bezier-de");
  profile.CopyExample("profile-naca-de");
  for (TempCase* folder : {&pressure, &profile}) folder->Write("InterDE.r", kShortDe);
  const std::string report = scratch.Path("report.csv").string();
  const CliResult result = RunCli("batch --json --jobs 2 --threads 2 --report " + report + " " +
                                      pressure.Dir().string() + " " + profile.Dir().string(),
                                  scratch);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> objects = Lines(result.out);
  ASSERT_EQ(objects.size(), 2u) << result.out;
  const std::vector<std::string> rows = Lines(ReadWholeFile(report));
  ASSERT_EQ(rows.size(), 3u);
  for (const std::string& line : objects) {
    SCOPED_TRACE(line);
    const auto object = korvane::testing::ReadJsonLine(line);
    ASSERT_TRUE(object.has_value());
    const auto text = [&](const char* key) { return korvane::testing::JsonField(*object, key)->text; };
    const auto number = [&](const char* key) -> std::string {
      const korvane::testing::JsonValue* value = korvane::testing::JsonField(*object, key);
      if (value == nullptr || value->kind != korvane::testing::JsonValue::Kind::kNumber) return "";
      char printed[32];
      std::snprintf(printed, sizeof printed, "%.9g", value->number);
      return printed;
    };
    const size_t index = text("case") == pressure.Dir().string() ? 1 : 2;
    EXPECT_EQ(text("case"), (index == 1 ? pressure : profile).Dir().string());
    EXPECT_EQ(text("status"), "completed");
    const std::vector<std::string> columns = Fields(rows[index]);
    ASSERT_EQ(columns.size(), 9u);
    EXPECT_EQ(number("final_error"), columns[2]);
    EXPECT_EQ(number("beta2"), columns[3]);
    EXPECT_EQ(number("flow_calculations"), columns[4]);
    EXPECT_EQ(number("cp_rms"), columns[6]);
    EXPECT_EQ(number("cp_max"), columns[7]);
    EXPECT_EQ(number("beta2_target"), columns[8]);
    // A profile target's distances are in chords, under their own keys.
    EXPECT_EQ(number("profile_rms").empty(), index == 1);
  }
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
      // A report that cannot be written is found before the cases run.
      "batch --report /no/such/folder/report.csv " + dir,
      "batch --report " + scratch.Dir().string() + " " + dir,
  };
  for (const std::string& arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCli(arguments, scratch).status, 2);
  }
  EXPECT_EQ(RunCli("batch --report /no/such/folder/report.csv " + dir, scratch).err,
            "korvane-cli batch: cannot write the report /no/such/folder/report.csv: its folder "
            "/no/such/folder does not exist\n");
  EXPECT_FALSE(folder.Exists("stdout.out"));
  EXPECT_FALSE(scratch.Exists("report.csv"));
}

}  // namespace
