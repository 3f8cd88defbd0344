// A case's own settings file: its round trip and what it refuses.
#include <string>

#include <gtest/gtest.h>

#include "base/console.h"
#include "design/settings_file.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// One settings object and one found flag go through both reads, before and after the write, so the
// second read has to replace what the first one left in them.
TEST(CaseSettingsTest, RoundTripAndAMissingFile) {
  TempCase folder;
  StringConsole console;
  SessionSettings settings;
  // Starts at the opposite of the expected answer, so a read that never sets the flag fails the
  // check.
  bool found = true;
  ASSERT_TRUE(ReadCaseSettings(folder.Folder(), &settings, &found, console));
  EXPECT_FALSE(found);
  EXPECT_TRUE(IsDefaultSettings(settings));

  SessionSettings written;
  written.nacaTarget = false;
  written.maxPanelLength = 0.025;
  written.minimumValue = 1e-7;
  ASSERT_TRUE(WriteCaseSettings(folder.Folder(), written, console));
  // No design lines follow the three values, because the design choices were left at their
  // defaults.
  EXPECT_EQ(folder.Read("Settings.r"), "0\n0.025\n1e-07\n");
  ASSERT_TRUE(ReadCaseSettings(folder.Folder(), &settings, &found, console));
  EXPECT_TRUE(found);
  EXPECT_FALSE(settings.nacaTarget);
  // Exact comparison works because the short decimal in the file parses to the same double as the
  // literal here.
  EXPECT_EQ(settings.maxPanelLength, 0.025);
  EXPECT_EQ(settings.minimumValue, 1e-7);
  EXPECT_FALSE(IsDefaultSettings(settings));
}

// The design choices of a case, each as korvane-cli new writes it; a file
// of the three classic lines reads as the classic set-up.
TEST(CaseSettingsTest, DesignChoicesRoundTrip) {
  struct Case {
    CaseDesignSettings design;
    const char* lines;
  };
  CaseDesignSettings free;
  free.spacing = SpacingMode::kFree;
  free.staggerRange = 8.0;
  free.pitchRange = 0.25;
  free.bezierRange = 0.04;
  free.polish = true;
  free.restarts = 3;
  free.noseFold = true;
  CaseDesignSettings pitchFixed;
  pitchFixed.spacing = SpacingMode::kPitchFixed;
  // A pitch-fixed spacing carries the stagger range alone, so its line holds one number; the free
  // spacing above holds two, stagger before pitch.
  pitchFixed.staggerRange = 12.0;
  CaseDesignSettings fixed;
  fixed.spacing = SpacingMode::kFixed;
  const Case cases[] = {
      {free, "spacing free 8 0.25\nbezier-range 0.04\npolish 1\nrestarts 3\nnose-fold 1\n"},
      {pitchFixed, "spacing pitch-fixed 12\n"},
      {fixed, "spacing fixed\n"},
      {CaseDesignSettings{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TempCase folder;
    StringConsole console;
    SessionSettings written;
    written.design = c.design;
    ASSERT_TRUE(WriteCaseSettings(folder.Folder(), written, console));
    // The first three lines are the session defaults; a design choice left at its default gets no
    // line, so the last case ends after them.
    EXPECT_EQ(folder.Read("Settings.r"), std::string("1\n0.04\n0.01\n") + c.lines);
    SessionSettings read;
    // Where the file has no polish line, the reader itself must put the default back.
    read.design.polish = !c.design.polish;  // every field is read, none kept
    bool found = false;
    ASSERT_TRUE(ReadCaseSettings(folder.Folder(), &read, &found, console));
    EXPECT_TRUE(read.design == c.design);
  }
}

TEST(CaseSettingsTest, BadFilesAreRefusedWithTheLineAndTheSettingsKept) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"2\n0.04\n0.01\n", "the NACA layout is 2"},
      {"1\n0\n0.01\n", "the maximum panel length is 0"},
      {"1\n1.5\n0.01\n", "the maximum panel length is 1.5"},
      {"1\n0.04\n-1\n", "the minimum function value is -1"},
      {"1\n0.04\nnan\n", "line 3"},
      {"1\n0.04\n", "Error reading Settings.r"},
      {"on\n0.04\n0.01\n", "Error reading Settings.r"},
      {"1\n0.04\n0.01\nspacing loose 10 0.3\n", "line 4: the spacing is 'loose'"},
      {"1\n0.04\n0.01\nspacing free 10\n", "pitch/chord range"},
      {"1\n0.04\n0.01\nspacing pitch-fixed -2\n", "stagger range"},
      {"1\n0.04\n0.01\n\npolish 2\n", "line 5: polish"},
      {"1\n0.04\n0.01\nbezier-range 0\n", "bezier-range"},
      {"1\n0.04\n0.01\ncolour blue\n", "'colour' is not a setting"},
      {"1\n0.04\n0.01\nrestarts -1\n", "restarts is not a count"},
      {"1\n0.04\n0.01 polish 1\n", "follows the minimum"},
      {"1\n0.04\n0.01\nspacing fixed 3\n", "'3' after the spacing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempCase folder;
    folder.Write("Settings.r", c.text);
    StringConsole console;
    SessionSettings settings;
    settings.maxPanelLength = 0.033;
    bool found = false;
    const Status read = ReadCaseSettings(folder.Folder(), &settings, &found, console);
    EXPECT_FALSE(read);
    // A refused file still counts as found; a missing one reads successfully with found false.
    EXPECT_TRUE(found);
    EXPECT_NE(read.message.find("Error reading Settings.r"), std::string::npos) << read.message;
    EXPECT_NE(read.message.find(c.says), std::string::npos) << read.message;
    EXPECT_EQ(settings.maxPanelLength, 0.033);
  }
}

}  // namespace
}  // namespace korvane
