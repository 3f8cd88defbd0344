// File > New Case from a Standard Profile: the dialog writes a case the run
// reads, refuses a folder that holds files, and names a bad field.
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/new_case_dialog.h"
#include "app/qt_window_services.h"
#include "tests/app/support/message_recorder.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using Recorder = testing::MessageRecorder;
using testing::TempCase;

TEST(NewCaseDialogTest, WritesACaseAndRefusesWhatItCannot) {
  TempCase parent;
  // This folder does not exist yet, and its name holds a blank, so the dialog has to create it and
  // cope with the space.
  const std::filesystem::path dir = parent.Dir() / "c4 case";
  QtWindowServices services;
  Recorder recorder(services);
  CNewCaseDlg dialog(services, QString::fromStdString(dir.string()));
  dialog.ProfileList()->setCurrentText(QStringLiteral("c4-10"));
  EXPECT_TRUE(dialog.CamberEdit()->isEnabled());
  dialog.ParameterizationList()->setCurrentText(QStringLiteral("parsec4"));
  dialog.accept();
  // The message is streamed only on failure, and the check for an empty list keeps messages[0]
  // from being read when nothing was reported.
  ASSERT_EQ(dialog.result(), QDialog::Accepted) << (recorder.messages.empty() ? "" : recorder.messages[0]);
  EXPECT_EQ(dialog.Request().from, "c4-10");
  // The angle was never typed in, so 30 is what the dialog offers for this profile by itself.
  EXPECT_EQ(*dialog.Request().camberDeg, 30.0);
  for (const char* file : {"TargType.r", "Target.r", "GeomType.r", "Optimizr.r", "InterPAR.r"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  }

  // The same folder again: it holds files now, and is refused.
  CNewCaseDlg again(services, QString::fromStdString(dir.string()));
  again.accept();
  EXPECT_NE(again.result(), QDialog::Accepted);
  // The recorder gathers messages from all dialogs that share these services. A count of one
  // therefore also shows that the accepted dialog reported nothing.
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_NE(recorder.messages[0].find("is not empty"), std::string::npos) << recorder.messages[0];

  // A NACA section has no camber angle; a bad number names its field.
  CNewCaseDlg bad(services, QString::fromStdString((parent.Dir() / "other").string()));
  bad.ProfileList()->setCurrentText(QStringLiteral("naca0012"));
  EXPECT_FALSE(bad.CamberEdit()->isEnabled());
  bad.StaggerEdit()->setText(QStringLiteral("120"));
  bad.accept();
  EXPECT_NE(bad.result(), QDialog::Accepted);
  ASSERT_EQ(recorder.messages.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the field's name.
  EXPECT_EQ(recorder.messages[1].rfind("Stagger angle", 0), 0u) << recorder.messages[1];
  // The refusal comes before anything is created: not even an empty folder is left behind.
  EXPECT_FALSE(std::filesystem::exists(parent.Dir() / "other"));
}

TEST(NewCaseDialogTest, AStartSectionAndTheSpacingGoIntoThePressureCase) {
  TempCase parent;
  const std::filesystem::path dir = parent.Dir() / "started";
  QtWindowServices services;
  Recorder recorder(services);
  CNewCaseDlg dialog(services, QString::fromStdString(dir.string()));
  dialog.ProfileList()->setCurrentText(QStringLiteral("naca65-(12)10"));
  // The NACA profile alone has no use for a camber angle, which makes the start section below the
  // one reason for the field to open.
  EXPECT_FALSE(dialog.CamberEdit()->isEnabled());
  // A C4 start takes the camber angle.
  dialog.StartEdit()->setText(QStringLiteral("c4-10"));
  EXPECT_TRUE(dialog.CamberEdit()->isEnabled());
  dialog.SpacingList()->setCurrentText(QStringLiteral("pitch-fixed"));
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted) << (recorder.messages.empty() ? "" : recorder.messages[0]);
  EXPECT_EQ(dialog.Request().start, "c4-10");
  EXPECT_EQ(dialog.Request().spacing, "pitch-fixed");
  std::ifstream in(dir / "Settings.r");
  std::ostringstream settings;
  settings << in.rdbuf();
  // The 10 was not entered either: it is the range the dialog writes along with this spacing.
  EXPECT_NE(settings.str().find("spacing pitch-fixed 10\n"), std::string::npos) << settings.str();
  // A profile target has neither.
  CNewCaseDlg profile(services, QString::fromStdString((parent.Dir() / "profile").string()));
  // Index 1 of the target list is the profile target.
  profile.TargetList()->setCurrentIndex(1);
  EXPECT_FALSE(profile.StartEdit()->isEnabled());
  EXPECT_FALSE(profile.SpacingList()->isEnabled());
}

}  // namespace
}  // namespace korvane
