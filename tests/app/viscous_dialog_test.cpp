// The boundary-layer dialog: what it writes, what switching the marches off
// does to the case, and the fields it refuses.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/viscous_dialog.h"
#include "app/qt_window_services.h"
#include "base/console.h"
#include "tests/app/support/message_recorder.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using Recorder = testing::MessageRecorder;
using testing::TempCase;

// Runs one accepted edit from the widgets through Options() to a file and back. Reynolds number,
// flag and weight are compared after the reload, so a value lost in the dialog, the writer or the
// reader fails the test.
TEST(ViscousDialogTest, OkWritesTheFileTheRunReads) {
  TempCase folder;
  QtWindowServices services;
  Recorder recorder(services);
  CViscousDlg dialog(services);
  dialog.SetOptions(false, ViscousOptions{});
  // Off: the term fields are dimmed with the group.
  EXPECT_FALSE(dialog.LimitEdit(ViscousTerm::kSeparation)->isEnabled());
  dialog.MarchGroup()->setChecked(true);
  dialog.ReynoldsEdit()->setText(QStringLiteral("300000"));
  dialog.TermCheck(ViscousTerm::kSeparation)->setChecked(true);
  // A limit field needs two switches: the group must be on and the term's own box ticked.
  // Separation has both here, while loss has the group alone and stays dimmed.
  EXPECT_TRUE(dialog.LimitEdit(ViscousTerm::kSeparation)->isEnabled());
  EXPECT_FALSE(dialog.LimitEdit(ViscousTerm::kLoss)->isEnabled());
  dialog.WeightEdit(ViscousTerm::kSeparation)->setText(QStringLiteral("20"));
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(recorder.messages.empty());

  // The file is written from dialog.Options() and read into a fresh struct, so nothing can pass by
  // sharing memory with the dialog.
  StringConsole console;
  ASSERT_TRUE(WriteViscousOptions(folder.Folder(), dialog.Options(), console));
  ViscousOptions read;
  ASSERT_TRUE(ReadViscousOptions(folder.Folder(), &read, console));
  EXPECT_EQ(read.reynolds, 3e5);
  EXPECT_EQ(read.Term(ViscousTerm::kSeparation).flag, 1);
  EXPECT_EQ(read.Term(ViscousTerm::kSeparation).weight, 20.0);
  EXPECT_EQ(read.Term(ViscousTerm::kLoss).flag, 0);
}

TEST(ViscousDialogTest, FieldsOutOfRangeAreNamedAndTheDialogStays) {
  struct Case {
    const char* reynolds;
    const char* ncrit;
    const char* names;
  };
  // Each row spoils one field and keeps the other valid, so the single message can name just that
  // one.
  const Case cases[] = {
      {"-5", "9", "Reynolds number"},
      {"1e12", "9", "Reynolds number"},
      {"5e5", "30", "Critical amplification N"},
      {"5e5", "0.5", "Critical amplification N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reynolds);
    QtWindowServices services;
    Recorder recorder(services);
    CViscousDlg dialog(services);
    dialog.SetOptions(true, ViscousOptions{});
    dialog.ReynoldsEdit()->setText(QString::fromLatin1(c.reynolds));
    dialog.NcritEdit()->setText(QString::fromLatin1(c.ncrit));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(recorder.messages.size(), 1u);
    // rfind with position 0 tests for a prefix: the message must begin with the field's name.
    EXPECT_EQ(recorder.messages[0].rfind(c.names, 0), 0u) << recorder.messages[0];
  }
}

}  // namespace
}  // namespace korvane
