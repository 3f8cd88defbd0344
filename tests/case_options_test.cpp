#include "run/case_options.h"

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/console.h"
#include "design/settings_file.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

std::map<std::string, std::string> Files(const TempCase& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    files[entry.path().filename().string()] = folder.Read(entry.path().filename().string());
  }
  return files;
}

// Reading an example and writing it back unchanged writes nothing; after a
// change only the changed group's files differ, in the writers' formats.
TEST(CaseOptionsTest, WritesOnlyTheGroupsThatChanged) {
  for (const char* example : {"pd-bezier-de", "pd-bezier-annealing", "pd-bezier-hde"}) {
    SCOPED_TRACE(example);
    TempCase folder;
    folder.CopyExample(example);
    const auto before = Files(folder);
    StringConsole console;
    CaseOptions options;
    ASSERT_TRUE(options.Read(folder.Folder(), console)) << console.Text();
    ASSERT_TRUE(options.Check());
    EXPECT_EQ(options.Changed(), 0u);
    ASSERT_TRUE(options.Write(folder.Folder(), console));
    EXPECT_EQ(Files(folder), before);

    ASSERT_TRUE(options.flow);
    options.flow->values.beta1 = 31.0;
    EXPECT_EQ(options.Changed(), unsigned{kFlowGroup});
    ASSERT_TRUE(options.Write(folder.Folder(), console));
    EXPECT_EQ(options.Changed(), 0u);
    auto after = Files(folder);
    EXPECT_NE(after[options.flow->file], before.at(options.flow->file));
    after[options.flow->file] = before.at(options.flow->file);
    after[kFlowPointerFile] = before.at(kFlowPointerFile);
    EXPECT_EQ(after, before);
    CaseOptions again;
    ASSERT_TRUE(again.Read(folder.Folder(), console));
    EXPECT_EQ(again.flow->values.beta1, 31.0);
  }
}

// Check names the bad field, its file and what it may be.
TEST(CaseOptionsTest, CheckNamesTheFieldAndItsRange) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  NullConsole quiet;
  CaseOptions read;
  ASSERT_TRUE(read.Read(folder.Folder(), quiet));
  struct Bad {
    const char* key;
    double value;
    const char* says;
  };
  const Bad cases[] = {
      {"population", 0, "population (InterDE.r) must be a whole number from 1 to 500, not 0"},
      {"generations", -5, "generations (InterDE.r)"},
      {"CR", 1.5, "CR (InterDE.r) must be a number from 0 to 1, not 1.5"},
      {"beta1", std::nan(""), "beta1 (InterDes.r) must be a number from -180 to 180, not nan"},
      {"max_panel_length", 0.0, "max_panel_length (Settings.r) must be a number above 0 and at most 1"},
      {"pitch_range", 1.0, "pitch_range (Settings.r) must be a number above 0 and below 1"},
      {"restarts", 101, "restarts (Settings.r) must be a whole number from 0 to 100"},
      {"outlet_weight", 0.0, "outlet_weight (Settings.r) must be a number above 0"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.key);
    const CaseField* field = FindCaseField(bad.key);
    ASSERT_NE(field, nullptr);
    CaseOptions options = read;
    ASSERT_TRUE(field->set(options, bad.value));
    const Status checked = options.Check();
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.message.find(bad.says), std::string::npos) << checked.message;
  }
  CaseOptions options = read;
  options.geometry->word = "bezier";
  EXPECT_FALSE(options.Check());
}

// Every failure is reported, by file, and the other files are still written.
TEST(CaseOptionsTest, AFileThatCannotBeWrittenDoesNotStopTheOthers) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  NullConsole quiet;
  CaseOptions options;
  ASSERT_TRUE(options.Read(folder.Folder(), quiet));
  // A directory where the spacing data file should be.
  options.spacing->file = "blocked";
  std::filesystem::create_directory(folder.Path("blocked"));
  options.flow->values.w1 = 2.0;
  StringConsole console;
  const Status written = options.Write(folder.Folder(), console);
  ASSERT_FALSE(written);
  EXPECT_NE(written.message.find("blocked"), std::string::npos) << written.message;
  CaseOptions again;
  ASSERT_TRUE(again.Read(folder.Folder(), quiet, kFlowGroup));
  EXPECT_EQ(again.flow->values.w1, 2.0);
  // The group that failed still counts as changed.
  EXPECT_EQ(options.Changed(), unsigned{kSpacingGroup});
}

// A data file that cannot be read is named in Read's message, its group
// stays empty, and the others are read.
TEST(CaseOptionsTest, AnUnreadableDataFileIsNamed) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  folder.Write("InterInF.r", "0.9\nnot a number\n0\n");
  NullConsole quiet;
  CaseOptions options;
  const Status read = options.Read(folder.Folder(), quiet);
  ASSERT_FALSE(read);
  EXPECT_NE(read.message.find("InterInF.r"), std::string::npos) << read.message;
  EXPECT_FALSE(options.spacing);
  EXPECT_TRUE(options.flow);
  SpacingValues spacing{1.0, 2.0, 3.0};
  EXPECT_FALSE(ReadSpacingFiles(folder.Folder(), &spacing, quiet));
  EXPECT_EQ(spacing, (SpacingValues{1.0, 2.0, 3.0}));
}

// Every "Settings.r" keyword line is a field of the table, and a value
// other than the classic one is written and read back.
TEST(CaseOptionsTest, EveryKeywordLineIsAFieldAndRoundTrips) {
  for (const DesignSettingLine& line : DesignSettingLines()) {
    SCOPED_TRACE(line.keyword);
    const CaseField* field = FindCaseField(line.key);
    ASSERT_NE(field, nullptr);
    TempCase folder;
    folder.CopyExample("pd-bezier-de");
    NullConsole quiet;
    CaseOptions options;
    ASSERT_TRUE(options.Read(folder.Folder(), quiet));
    const double value = field->type == CaseFieldType::kReal ? 0.25 : 1.0;
    ASSERT_TRUE(field->set(options, value));
    ASSERT_TRUE(options.Check());
    ASSERT_TRUE(options.Write(folder.Folder(), quiet));
    EXPECT_NE(folder.Read(kCaseSettingsFile).find(line.keyword), std::string::npos);
    CaseOptions again;
    ASSERT_TRUE(again.Read(folder.Folder(), quiet));
    EXPECT_EQ(field->get(again), value);
  }
}

}  // namespace
}  // namespace korvane
