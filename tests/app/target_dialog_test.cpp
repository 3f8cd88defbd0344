// The aerodynamic target dialog and command: filling from a case folder,
// the kind buttons and their enabling rule, the exchange with its range
// checks, Preview target, and the files written on OK.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/korvane_doc.h"
#include "app/target_dialog.h"
#include "app/app_state.h"
#include "app/target_command.h"
#include "base/option_files.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// Drives the target options from case files to dialog and back, each test in its own temporary
// case folder. OpenTargetOptions turns the files into a TargetOptions, the dialog edits a copy of
// it, and AcceptTargetOptions writes the files again and loads the target into the shell state.
// Messages and repaints are counted by scripted services and log text is kept by a string console,
// so the tests read both back afterwards. The dialog tests click real buttons. The tests of the
// document command queue their clicks on a timer first, because the command blocks while its modal
// dialog is open.
const std::filesystem::path kExamples = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples";

// The copy is flat: copy_file throws on a directory, so an example used here may hold regular
// files only. Files already in the folder under the same name are replaced.
void CopyExample(const TempCase& folder, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(kExamples / name)) {
    std::filesystem::copy_file(entry.path(), folder.Path(entry.path().filename().string()),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

std::vector<std::string> FileNames(const TempCase& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so the names are sorted to let two folders be
  // compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

using Files = std::map<std::string, std::string>;

// Maps each file name to its content, so comparing two snapshots with == notices an added, a
// removed and a changed file alike.
Files Snapshot(const TempCase& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = folder.Read(name);
  }
  return files;
}

// The number of points the two-column reader finds in a case file.
int PointsIn(const TempCase& folder, const char* name, bool naca) {
  // The readers fill caller-owned arrays and the count in place, so a local spec serves as scratch
  // space and only its count leaves this function.
  TargetSpec spec;
  NullConsole quiet;
  // Both readers return 1 on success. The flag must match the file's format: the preview test
  // below shows naca.dat refused when it is read as a plain two-column file.
  const int ok = naca ? ReadNacaTarget(folder.Folder(), name, spec.x.data(), spec.y.data(),
                                       &spec.count, quiet)
                      : ReadXYColumns(folder.Folder(), name, spec.x.data(), spec.y.data(),
                                      &spec.count, quiet);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed read
  // the count is still returned, and the caller's comparison goes on with it.
  EXPECT_EQ(ok, 1) << name;
  return spec.count;
}

// Every edit is wide enough for a long number (or, for the file name, its
// longest name), and every list for its longest item.
void ExpectFieldsShowTheirContents(QWidget& d) {
  // Call this after the dialog has been shown: only then have the layouts given the fields the
  // widths measured here.
  for (QLineEdit* edit : d.findChildren<QLineEdit*>()) {
    // An edit without a limit of its own reports Qt's default maximum of 32767, so the test for
    // under 100 picks out the edit with a real limit. For the file name that gives fifteen x
    // characters; the others are measured with a 12-character number.
    const QString longest = edit->maxLength() < 100 ? QString(edit->maxLength(), QChar('x'))
                                                    : QStringLiteral("-0.000123456");
    // Strictly greater, since width() counts the frame around the text as well as the text itself.
    EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(longest))
        << edit->objectName().toStdString();
  }
  for (const QComboBox* combo : d.findChildren<QComboBox*>()) {
    EXPECT_GE(combo->width(), combo->sizeHint().width()) << combo->objectName().toStdString();
  }
}

// Gives each test a fresh folder, state, services and console. The dialog is made on demand by
// Open, so tests that only exercise the file functions never create one.
class TargetTest : public ::testing::Test {
 protected:
  TargetTest() : state(folder.Folder()) {}

  // A dialog opened on values, as the command opens it.
  CTargetDlg& Open(const TargetOptions& values) {
    // A second call destroys the previous dialog, so references and widget pointers taken from it
    // must not be used after that.
    dialog = std::make_unique<CTargetDlg>(state, services, console);
    // The values go in before show(), so the dialog first appears with its controls filled and the
    // enabling rule of the kind applied.
    dialog->SetValues(values);
    dialog->show();
    return *dialog;
  }

  // Declaration order matters here. The state is built from the folder, so the folder comes first;
  // the dialog is handed the state, services and console, so it comes last and is destroyed before
  // them.
  TempCase folder;
  AppState state;
  ScriptedServices services;
  StringConsole console;
  std::unique_ptr<CTargetDlg> dialog;
};

// Filling -------------------------------------------------------------------

TEST_F(TargetTest, FillsFromTheCaseFiles) {
  CopyExample(folder, "profile-naca-de");
  // Both starting values differ from what the example's files hold or imply. The kind must
  // therefore change from 0 to 1, while the NACA flag must still be false after reading.
  state.settings.nacaTarget = false;
  state.shell.targetKind = 0;
  const TargetOptions values = OpenTargetOptions(state, console);
  EXPECT_EQ(values.targetKind, 1);
  // Opening the options also stores the kind in the shell, before any dialog is accepted.
  EXPECT_EQ(state.shell.targetKind, 1);
  EXPECT_FALSE(values.naca);  // the shell's option, not a file
  EXPECT_EQ(values.fileName, "naca.dat");
  EXPECT_EQ(values.pointCount, 0);
  EXPECT_DOUBLE_EQ(values.inletVelocity, 1.0);
  EXPECT_DOUBLE_EQ(values.inletAngle, 30.0);
  EXPECT_DOUBLE_EQ(values.outletAngle, -8.56298);
}

TEST_F(TargetTest, MissingFilesLeaveTheDefaults) {
  // Starts from a real kind, so the -1 expected below proves that a missing type file resets the
  // shell and does not leave the old kind in place.
  state.shell.targetKind = 0;
  const TargetOptions values = OpenTargetOptions(state, console);
  EXPECT_EQ(values.targetKind, -1);
  EXPECT_EQ(state.shell.targetKind, -1);
  EXPECT_TRUE(values.naca);
  EXPECT_EQ(values.fileName, "");
  // Exact comparison is fine here, because these are untouched defaults and not the result of any
  // arithmetic.
  EXPECT_EQ(values.inletVelocity, 0.0);
  EXPECT_EQ(values.inletAngle, 0.0);
  EXPECT_EQ(values.outletAngle, 0.0);
  EXPECT_EQ(console.Text(), "");  // missing keyword and pointer files are no error

  // A pointer to a missing data file is reported; the values stay as they were.
  folder.Write("Design.r", "Absent.r\n0");
  // Design.r names the file that holds the flow values, so the reader follows it to Absent.r,
  // finds nothing and leaves the angle at 0.
  EXPECT_EQ(OpenTargetOptions(state, console).inletAngle, 0.0);
  // The console was empty up to this point, so an exact match also shows that the failure is
  // logged just once.
  EXPECT_EQ(console.Text(), "\nError opening Absent.r");
}

TEST_F(TargetTest, TargetTypeWordsGiveTheKind) {
  // The words are matched with their case: "Profile" gives 1 but "profile" gives -1, the same as
  // an unknown word or no file.
  const struct {
    const char* content;  // nullptr: no file
    int kind;
  } cases[] = {{"PD\n0", 0},      {"Profile\n0", 1}, {"LiftDrag\n0", 2},
               {"profile\n0", -1}, {"Other\n0", -1},  {nullptr, -1}};
  for (const auto& c : cases) {
    if (c.content != nullptr) {
      folder.Write("TargType.r", c.content);
    } else {
      // The previous round left a TargType.r behind, so the round without a file has to delete it
      // first.
      folder.Remove("TargType.r");
    }
    // The cases share one state and run in sequence, so -1 after a valid kind also shows that
    // nothing carries over from the round before.
    EXPECT_EQ(OpenTargetOptions(state, console).targetKind, c.kind)
        << (c.content != nullptr ? c.content : "(none)");
  }
}

// Writing ---------------------------------------------------------------------

TEST_F(TargetTest, OkWritesTheFourFilesAndLoadsTheTarget) {
  CopyExample(folder, "profile-naca-de");
  // With the four files gone, what is read back further down can only have been written by
  // AcceptTargetOptions.
  for (const char* name : {"TargType.r", "Target.r", "Design.r", "InterDes.r"}) folder.Remove(name);
  TargetOptions values;
  values.targetKind = 1;
  values.naca = true;
  values.fileName = "naca.dat";
  values.pointCount = 12;
  values.inletVelocity = 1.5;
  values.inletAngle = 42.25;
  values.outletAngle = -7.125;
  // Set to the opposite of the expected results, so the checks below cannot pass on values left
  // unchanged.
  state.settings.nacaTarget = false;
  state.shell.targetLoaded = false;

  EXPECT_TRUE(AcceptTargetOptions(state, values, services, console));

  EXPECT_EQ(folder.Read("TargType.r"), "Profile\n0");
  // Name and point count on two lines, with no newline at the end. The byte-for-byte test below
  // depends on this exact form.
  EXPECT_EQ(folder.Read("Target.r"), "naca.dat\n12");
  EXPECT_EQ(folder.Read("Design.r"), "InterDes.r\n0");
  // Velocity, inlet angle, outlet angle, one per line with six decimals: 42.25 becomes 42.250000.
  // Unlike the pointer files, this one ends with a newline.
  EXPECT_EQ(folder.Read("InterDes.r"), "1.500000\n42.250000\n-7.125000\n");
  EXPECT_TRUE(state.settings.nacaTarget);
  EXPECT_TRUE(state.shell.targetLoaded);
  EXPECT_EQ(state.shell.targetKind, 1);
  // The loaded count comes from reading naca.dat itself, not from the 12 entered as the number of
  // points; that number is only written to Target.r.
  EXPECT_EQ(state.shell.target.count, PointsIn(folder, "naca.dat", true));
  EXPECT_EQ(state.shell.target.kind, TargetKind::kProfile);
  EXPECT_EQ(services.Repaints(), 1);
  EXPECT_TRUE(services.Messages().empty());
}

TEST_F(TargetTest, KindWithoutAWordLeavesTheTargetTypeFile) {
  CopyExample(folder, "pd-bezier-de");
  TargetOptions values = OpenTargetOptions(state, console);
  // Written after the options were read, so the file now disagrees with them and any rewrite by OK
  // would show.
  folder.Write("TargType.r", "LiftDrag\n0");
  values.targetKind = -1;
  EXPECT_TRUE(AcceptTargetOptions(state, values, services, console));
  EXPECT_EQ(folder.Read("TargType.r"), "LiftDrag\n0");
  // The shell takes over -1 even though the file on disk keeps its word.
  EXPECT_EQ(state.shell.targetKind, -1);
  EXPECT_EQ(folder.Read("Target.r"), "target.dat\n0");

  values.targetKind = 2;
  EXPECT_TRUE(AcceptTargetOptions(state, values, services, console));
  EXPECT_EQ(folder.Read("TargType.r"), "LiftDrag\n0");
  // Kind 0 does have a word, so the same call now replaces LiftDrag. This shows the earlier calls
  // left the file alone because of the kind.
  values.targetKind = 0;
  EXPECT_TRUE(AcceptTargetOptions(state, values, services, console));
  EXPECT_EQ(folder.Read("TargType.r"), "PD\n0");
}

TEST_F(TargetTest, FlowFileThatCannotBeCreatedIsReported) {
  CopyExample(folder, "pd-bezier-de");
  TargetOptions values = OpenTargetOptions(state, console);
  // The file has to go first, since create_directory does not replace an existing file. A
  // directory of that name then makes opening it for writing fail whatever the user's permissions.
  folder.Remove("InterDes.r");
  std::filesystem::create_directory(folder.Path("InterDes.r"));
  // Drops anything logged while reading, so the text searched below comes from AcceptTargetOptions
  // alone.
  console.Clear();
  EXPECT_FALSE(AcceptTargetOptions(state, values, services, console));
  // A search and not an exact match: the test requires this line but leaves open what else is
  // logged around it.
  EXPECT_NE(console.Text().find("\nError opening InterDes.r"), std::string::npos) << console.Text();
  EXPECT_EQ(folder.Read("Design.r"), "InterDes.r\n0");
  EXPECT_EQ(folder.Read("Target.r"), "target.dat\n0");  // the other files are still written
}

// Takes each example through the full round trip of reading, showing, OK and writing. A number
// that loses digits on its way through an edit, or a changed line ending, shows up as a differing
// byte.
TEST_F(TargetTest, UnchangedOkRewritesEveryExampleByteForByte) {
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (!entry.is_directory()) continue;
    // Case folders only: examples/python holds scripts.
    if (!std::filesystem::exists(entry.path() / "Optimizr.r")) continue;
    const std::string name = entry.path().filename().string();
    TempCase original;
    TempCase rewritten;
    CopyExample(original, name);
    CopyExample(rewritten, name);
    AppState caseState(rewritten.Folder());
    // The NACA flag is not stored in the case files, so it has to be set by folder name. Left
    // false, naca.dat would be refused as a non-NACA file, and the check for no messages after the
    // loop would fail.
    caseState.settings.nacaTarget = name == "profile-naca-de";

    CTargetDlg opened(caseState, services, console);
    opened.SetValues(OpenTargetOptions(caseState, console));
    opened.show();
    opened.OkButton()->click();
    // Stops at once if the dialog refused an example's own values, because Values() would then
    // hold an incomplete exchange.
    ASSERT_EQ(opened.result(), QDialog::Accepted) << name;
    EXPECT_TRUE(AcceptTargetOptions(caseState, opened.Values(), services, console));

    for (const std::string& file : FileNames(original)) {
      EXPECT_EQ(rewritten.Read(file), original.Read(file)) << name << ": " << file;
    }
    // The loop above only visits names from the source folder; comparing the two lists also
    // catches a file that OK added.
    EXPECT_EQ(FileNames(rewritten), FileNames(original)) << name;
    EXPECT_GT(caseState.shell.target.count, 0) << name;
  }
  // The services object is shared by the whole loop, so this single check covers each example
  // folder.
  EXPECT_TRUE(services.Messages().empty());
}

// Preview target ------------------------------------------------------------

// The preview reads the target as a run would, through a pointer file it
// writes in a scratch copy: the case's own "Target.r" stays as it was.
TEST_F(TargetTest, PreviewLoadsTheTargetAndLeavesTheCaseAlone) {
  CopyExample(folder, "profile-naca-de");
  // Kept from before the first preview, so each round is compared with the case's own pointer file
  // and not with what an earlier round left.
  const std::string pointer = folder.Read("Target.r");
  struct Case {
    const char* file;
    int kind;
    bool naca;
    const char* message;  // nullptr: read without a message
  };
  // The NACA reader is used only when the kind is 1 and the flag is set. With kind 0 the flag has
  // no effect, so the third case is refused with the non-NACA message although its flag is true.
  const Case cases[] = {
      {"naca.dat", 1, true, nullptr},
      {"naca.dat", 1, false, "naca.dat does not exist, or is not a valid non-NACA target datafile."},
      {"naca.dat", 0, true, "naca.dat does not exist, or is not a valid non-NACA target datafile."},
      {"absent.dat", 1, true, "absent.dat does not exist, or is not a valid NACA datafile."},
      {"absent.dat", 0, false, "absent.dat does not exist, or is not a valid non-NACA target datafile."},
  };
  const int nacaPoints = PointsIn(folder, "naca.dat", true);
  for (const Case& c : cases) {
    // New services each round, so the repaint count and the message list start empty and can be
    // compared exactly.
    ScriptedServices preview;
    state.shell.targetLoaded = false;
    state.shell.target.count = -5;  // a failing reader must not leave this
    TargetOptions values;
    values.fileName = c.file;
    values.targetKind = c.kind;
    values.naca = c.naca;
    // Stands in for the count a pointer file would carry. It differs from the -5 above, which
    // tells apart a count taken from the options and one that was never touched.
    values.pointCount = 7;
    const int points = PreviewTarget(state, values, preview, console);

    SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
    EXPECT_EQ(folder.Read("Target.r"), pointer);
    // Holds for the failing cases as well: the flag says a load was carried out, not that it found
    // points.
    EXPECT_TRUE(state.shell.targetLoaded);
    EXPECT_EQ(preview.Repaints(), 1);
    EXPECT_EQ(points, state.shell.target.count);
    if (c.message == nullptr) {
      EXPECT_TRUE(preview.Messages().empty());
      EXPECT_EQ(points, nacaPoints);
    } else {
      EXPECT_EQ(preview.Messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(points, 7);  // what the file said, as the reader left it
    }
  }
}

// OK on a case whose files cannot be written says so, in a message and the
// log, and opens the dialog again with what was entered; the file keeps
// its values.
TEST_F(TargetTest, OkThatCannotWriteSaysSoAndKeepsTheEntries) {
  CopyExample(folder, "pd-bezier-de");
  // Saved before the link replaces the file; the same text goes into the file outside, so the case
  // still opens with its own flow values.
  const std::string flow = folder.Read("InterDes.r");
  // A file the case may read but not replace (for any user, root too): a
  // link that leads out of the case folder.
  TempCase outside;
  outside.Write("InterDes.r", flow);
  std::filesystem::remove(folder.Path("InterDes.r"));
  // Reading follows the link and works as usual, so the dialog opens normally and only the write
  // on OK fails.
  std::filesystem::create_symlink(outside.Path("InterDes.r"), folder.Path("InterDes.r"));
  CKorvaneDoc document(state, services);
  StringConsole log;
  document.SetLog(&log);
  int openings = 0;
  QString shownAgain;
  // A std::function and not auto, because the lambda queues itself again and so needs a name it
  // can capture.
  std::function<void()> drive = [&] {
    // The timer fires inside the event loop of the modal dialog, where the active modal widget is
    // the dialog that OnTargetOptions has just opened.
    auto* d = qobject_cast<CTargetDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The first opening enters 31 and presses OK; the second only reads the field and cancels,
    // which lets the command return.
    if (++openings == 1) {
      d->InletAngleEdit()->setText("31");
      // OnTargetOptions does not return between the two dialogs, so the next step has to be
      // waiting in the event queue when the second one starts its loop.
      QTimer::singleShot(0, drive);  // the dialog that opens again
      d->OkButton()->click();
      return;
    }
    shownAgain = d->InletAngleEdit()->text();
    d->CancelButton()->click();
  };
  QTimer::singleShot(0, drive);
  document.OnTargetOptions();
  EXPECT_EQ(openings, 2);
  EXPECT_EQ(shownAgain, "31");
  // Read through the link, so this also shows that the file outside the case folder was not
  // changed.
  EXPECT_EQ(folder.Read("InterDes.r"), flow);
  // One message for two openings: the failed save is reported once, and the cancelled second
  // dialog adds nothing.
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_EQ(services.Messages()[0],
            SaveFailedMessage("target", "Error opening InterDes.r"));
  EXPECT_NE(log.Text().find(services.Messages()[0]), std::string::npos);
}

// The dialog ------------------------------------------------------------------

TEST_F(TargetTest, OpensWithTheValuesItWasGiven) {
  // Each field gets its own value, so a control bound to the wrong member would show.
  TargetOptions values;
  values.fileName = "target.dat";
  values.inletVelocity = 1.0;
  values.inletAngle = 30.0;
  values.outletAngle = -6.81635;
  values.pointCount = 72;
  values.targetKind = 0;
  values.naca = true;
  CTargetDlg& d = Open(values);
  EXPECT_EQ(d.windowTitle(), "Aerodynamic target for design");
  EXPECT_EQ(d.FileNameEdit()->text(), "target.dat");
  // Numbers appear without trailing zeros: 1.0 as "1" and 30.0 as "30", while -6.81635 keeps all
  // its digits.
  EXPECT_EQ(d.InletVelocityEdit()->text(), "1");
  EXPECT_EQ(d.InletAngleEdit()->text(), "30");
  EXPECT_EQ(d.OutletAngleEdit()->text(), "-6.81635");
  EXPECT_EQ(d.PointCountEdit()->text(), "72");
  EXPECT_TRUE(d.PressureDistributionButton()->isChecked());
  EXPECT_FALSE(d.BladeProfileButton()->isChecked());
  EXPECT_TRUE(d.NacaBox()->isChecked());
  EXPECT_EQ(d.FileNameEdit()->maxLength(), 15);
  // The number of points is a result shown by Preview target, so the user cannot type in it.
  EXPECT_FALSE(d.PointCountEdit()->isEnabled());
  EXPECT_TRUE(d.OkButton()->isDefault());
}

TEST_F(TargetTest, ShowsEveryTextOfTheDialog) {
  CTargetDlg& d = Open({});
  std::vector<std::string> texts;
  for (const QLabel* label : d.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
  // QAbstractButton is the common base of push buttons, radio buttons and check boxes, so one
  // search finds them all.
  for (const QAbstractButton* button : d.findChildren<QAbstractButton*>()) {
    texts.push_back(button->text().toStdString());
  }
  for (const QGroupBox* group : d.findChildren<QGroupBox*>()) texts.push_back(group->title().toStdString());
  // findChildren returns widgets in the order of the object tree. Sorting both lists makes the
  // test independent of how the dialog is built, while a missing, extra or repeated text still
  // fails.
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> want = {"&Blade profile",
                                   "&Pressure distribution",
                                   "Cancel",
                                   "Filename: (File must contain (x,y) data in two columns)",
                                   "Inlet flow angle:",
                                   "Inlet flow velocity:",
                                   "Match the following flow quantities",
                                   "Match the following target",
                                   "NACA",
                                   "Number of points:",
                                   "OK",
                                   "Outlet flow angle:",
                                   "Preview target"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(texts, want);
  // The layouts give every text its full width.
  for (const QLabel* label : d.findChildren<QLabel*>()) {
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
  for (const QAbstractButton* button : d.findChildren<QAbstractButton*>()) {
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
  }
  ExpectFieldsShowTheirContents(d);
}

TEST_F(TargetTest, KindButtonsSetTheShellKindAndTheFlowGroup) {
  // Run on the spot to collect the controls. The dialog itself stays alive in the fixture, so the
  // pointers remain valid until Open is called again.
  const std::vector<QWidget*> flowControls = [&] {
    CTargetDlg& d = Open({});
    std::vector<QWidget*> controls = {d.FlowGroup(), d.InletVelocityEdit(), d.InletAngleEdit(),
                                      d.OutletAngleEdit()};
    for (QLabel* label : d.FlowGroup()->findChildren<QLabel*>()) controls.push_back(label);
    return controls;
  }();
  // The group, three edits and three labels make seven; the counts below rely on that number.
  ASSERT_EQ(flowControls.size(), 7u);
  auto flowEnabled = [&] {
    int enabled = 0;
    // isEnabled() reports the effective state, so a child of a disabled group counts as disabled.
    // Each enabled control adds 1, and only 0 or 7 means the group acts as a whole.
    for (QWidget* control : flowControls) enabled += control->isEnabled();
    return enabled;
  };

  // No kind: nothing selected, the flow group stays enabled.
  EXPECT_FALSE(dialog->PressureDistributionButton()->isChecked());
  EXPECT_FALSE(dialog->BladeProfileButton()->isChecked());
  EXPECT_EQ(flowEnabled(), 7);

  state.shell.targetKind = -1;
  dialog->BladeProfileButton()->click();
  EXPECT_EQ(state.shell.targetKind, 1);
  EXPECT_EQ(flowEnabled(), 0);
  EXPECT_TRUE(dialog->NacaBox()->isEnabled());
  dialog->PressureDistributionButton()->click();
  // The click reaches the shell at once, without waiting for OK.
  EXPECT_EQ(state.shell.targetKind, 0);
  EXPECT_EQ(flowEnabled(), 7);
  dialog->BladeProfileButton()->click();
  dialog->CancelButton()->click();
  EXPECT_EQ(state.shell.targetKind, 1);  // Cancel does not undo it

  // Opening on a profile target applies its rule at once.
  TargetOptions profile;
  profile.targetKind = 1;
  // Differs from the kind of the options, so the 1 checked at the end must have come from
  // SetValues.
  state.shell.targetKind = 0;
  CTargetDlg opened(state, services, console);
  opened.SetValues(profile);
  opened.show();
  EXPECT_TRUE(opened.BladeProfileButton()->isChecked());
  EXPECT_FALSE(opened.InletVelocityEdit()->isEnabled());
  EXPECT_FALSE(opened.FlowGroup()->isEnabled());
  EXPECT_EQ(state.shell.targetKind, 1);
}

TEST_F(TargetTest, DisabledFlowValuesAreStillExchanged) {
  TargetOptions values;
  values.targetKind = 1;
  values.inletVelocity = 2.0;
  CTargetDlg& d = Open(values);
  // Makes sure the edit really is disabled; otherwise the test would not reach the case it is
  // about.
  ASSERT_FALSE(d.InletAngleEdit()->isEnabled());
  // setText works on a disabled edit, because disabling only blocks the user's input. The text
  // therefore differs from the stored angle when OK reads it.
  d.InletAngleEdit()->setText("12.5");
  d.OkButton()->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Values().inletAngle, 12.5);
  EXPECT_EQ(d.Values().inletVelocity, 2.0);
  EXPECT_EQ(d.Values().targetKind, 1);
}

TEST_F(TargetTest, OutOfRangeValueKeepsTheDialogOpenOnIt) {
  struct Case {
    // A pointer to the accessor and not to the widget, since each case builds its own dialog.
    QLineEdit* (CTargetDlg::*edit)() const;
    const char* text;
    const char* message;  // nullptr: accepted
  };
  // Both ends of a range belong to it: -180 and 180 are accepted, while 180.01, 180.5 and -181 are
  // refused. Text that is no number and an empty field get the same message as a number out of
  // range.
  const Case cases[] = {
      {&CTargetDlg::InletAngleEdit, "180.5", "Inlet flow angle: enter a number between -180 and 180."},
      {&CTargetDlg::InletAngleEdit, "-181", "Inlet flow angle: enter a number between -180 and 180."},
      {&CTargetDlg::InletAngleEdit, "-180", nullptr},
      {&CTargetDlg::OutletAngleEdit, "200", "Outlet flow angle: enter a number between -180 and 180."},
      {&CTargetDlg::OutletAngleEdit, "180", nullptr},
      {&CTargetDlg::InletVelocityEdit, "-0.5", "Inlet flow velocity: enter a number between 0 and 180."},
      {&CTargetDlg::InletVelocityEdit, "180.01",
       "Inlet flow velocity: enter a number between 0 and 180."},
      {&CTargetDlg::InletVelocityEdit, "180", nullptr},
      {&CTargetDlg::InletVelocityEdit, "fast", "Inlet flow velocity: enter a number between 0 and 180."},
      {&CTargetDlg::InletAngleEdit, "", "Inlet flow angle: enter a number between -180 and 180."},
      {&CTargetDlg::FileNameEdit, "my target.dat",
       "Target file name: enter a file name without spaces."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedServices answers;
    CTargetDlg d(state, answers, console);
    TargetOptions values;
    // With no kind chosen, an inlet velocity of 0 is itself refused, and that would hide the
    // result for the field under test.
    values.inletVelocity = 1.0;
    d.SetValues(values);
    d.show();
    QLineEdit* edit = (d.*c.edit)();
    edit->setText(c.text);
    d.OkButton()->click();
    if (c.message == nullptr) {
      EXPECT_TRUE(answers.Messages().empty());
      EXPECT_EQ(d.result(), QDialog::Accepted);
      EXPECT_FALSE(d.isVisible());
    } else {
      EXPECT_EQ(answers.Messages(), std::vector<std::string>{c.message});
      EXPECT_TRUE(d.isVisible());
      // Focus goes to the refused field, so the user can correct it straight away.
      EXPECT_EQ(d.focusWidget(), edit);
    }
  }
}

// A pressure-distribution target is solved with the inlet velocity: OK
// wants it above 0 while the flow group is enabled.
TEST_F(TargetTest, PressureTargetNeedsAPositiveInletVelocity) {
  const char* const refused =
      "Inlet flow velocity: enter a number greater than 0 and at most 180. The flow of a "
      "pressure-distribution target needs an inlet velocity.";
  struct Case {
    int kind;
    const char* velocity;
    const char* message;  // nullptr: accepted
  };
  // Without a kind the flow group stays enabled, so 0 is refused there as for a pressure target. A
  // profile target disables the group and may keep 0. The value 0.001 shows that the limit is
  // "above 0" and not some larger minimum.
  const Case cases[] = {
      {0, "0", refused}, {-1, "0", refused}, {0, "0.001", nullptr}, {1, "0", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.velocity);
    ScriptedServices answers;
    CTargetDlg d(state, answers, console);
    TargetOptions values;
    values.targetKind = c.kind;
    d.SetValues(values);
    d.show();
    d.InletVelocityEdit()->setText(c.velocity);
    d.OkButton()->click();
    if (c.message == nullptr) {
      EXPECT_TRUE(answers.Messages().empty());
      EXPECT_EQ(d.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(answers.Messages(), std::vector<std::string>{c.message});
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.focusWidget(), d.InletVelocityEdit());
    }
  }
}

TEST_F(TargetTest, EveryFieldHasANameAndATooltip) {
  CTargetDlg& d = Open({});
  for (QWidget* field : std::vector<QWidget*>{
           d.PressureDistributionButton(), d.BladeProfileButton(), d.NacaBox(), d.FileNameEdit(),
           d.PointCountEdit(), d.InletVelocityEdit(), d.InletAngleEdit(), d.OutletAngleEdit()}) {
    // The object name is printed on failure because the loop variable alone does not tell which
    // field lacks its text.
    EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
    EXPECT_FALSE(field->toolTip().isEmpty()) << field->objectName().toStdString();
  }
  EXPECT_NE(d.InletAngleEdit()->toolTip().indexOf("degrees"), -1);
}

TEST_F(TargetTest, ValuesBeforeTheRefusedOneKeepTheirNewContents) {
  TargetOptions values;
  values.fileName = "old.dat";
  values.outletAngle = -5.0;
  values.inletVelocity = 1.0;
  // The exchange runs in a set order: file name, inlet angle and outlet angle come before the
  // velocity and the kind. The bad outlet angle below sits in the middle, so fields on both sides
  // of it can be checked.
  CTargetDlg& d = Open(values);
  d.FileNameEdit()->setText("new.dat");
  d.InletAngleEdit()->setText("20");
  d.OutletAngleEdit()->setText("-190");
  d.InletVelocityEdit()->setText("3");
  d.BladeProfileButton()->setChecked(true);
  // With true the exchange goes from the controls to the values. It stops at the first refused
  // field and returns false without undoing what it has already taken.
  EXPECT_FALSE(d.UpdateData(true));
  EXPECT_EQ(d.Values().fileName, "new.dat");
  EXPECT_EQ(d.Values().inletAngle, 20.0);
  // The refused field keeps its old value, and so do the velocity and the kind, which the exchange
  // had not reached yet.
  EXPECT_EQ(d.Values().outletAngle, -5.0);
  EXPECT_EQ(d.Values().inletVelocity, 1.0);
  EXPECT_EQ(d.Values().targetKind, -1);
  EXPECT_EQ(d.focusWidget(), d.OutletAngleEdit());
}

TEST_F(TargetTest, FileNameHoldsAtMostFifteenCharacters) {
  CTargetDlg& d = Open({});
  d.FileNameEdit()->clear();
  // Typed key by key, as a user would enter it. Of the 17 letters the last two, p and q, do not
  // fit and are dropped.
  QTest::keyClicks(d.FileNameEdit(), "abcdefghijklmnopq");
  EXPECT_EQ(d.FileNameEdit()->text(), "abcdefghijklmno");
  d.OkButton()->click();
  // The name is exchanged ahead of the numbers, so Values() holds it whether or not the other
  // fields of these empty options pass.
  EXPECT_EQ(d.Values().fileName, "abcdefghijklmno");
  // A name the pointer file can hold is read back as written.
  EXPECT_EQ(WriteNameAndFlag(folder.Folder(), "Target.r", d.Values().fileName, 0, console), 1);
}

// Preview shows the count; only OK writes the case's files, so that
// Cancel after previewing a missing file leaves a case that still runs.
TEST_F(TargetTest, PreviewButtonShowsTheCountAndOnlyOkWrites) {
  CopyExample(folder, "pd-bezier-de");
  // Taken before the options are even read, so the comparison at the end covers opening, both
  // previews and Cancel.
  const Files before = Snapshot(folder);
  TargetOptions values = OpenTargetOptions(state, console);
  CTargetDlg& d = Open(values);
  d.InletAngleEdit()->setText("999");  // refused, but the preview goes on
  d.PreviewButton()->click();
  // A copy, because the services go on collecting messages when the second preview runs.
  const std::vector<std::string> messages = services.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Inlet flow angle: enter a number between -180 and 180.");
  // Counted by calling the reader directly, which gives a figure that does not depend on the
  // preview.
  const int points = PointsIn(folder, "target.dat", false);
  EXPECT_EQ(d.PointCountEdit()->text(), QString::number(points));
  EXPECT_EQ(d.InletAngleEdit()->text(), "999");  // what the user typed stays
  EXPECT_EQ(state.shell.target.count, points);
  EXPECT_EQ(services.Repaints(), 1);

  // A missing file, previewed and cancelled, is not the case's target.
  d.InletAngleEdit()->setText("30");
  d.FileNameEdit()->setText("missing.dat");
  d.PreviewButton()->click();
  // Exactly one message more: the corrected angle is no longer reported, only the missing file is.
  ASSERT_EQ(services.Messages().size(), 2u);
  EXPECT_NE(services.Messages()[1].find("missing.dat does not exist"), std::string::npos);
  d.CancelButton()->click();
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_TRUE(state.shell.targetLoaded);
}

TEST_F(TargetTest, TabOrderFollowsTheArrangement) {
  CTargetDlg& d = Open({});
  // The point count edit is left out of the expected order, as it is disabled and Tab passes over
  // it.
  const std::vector<QWidget*> want = {
      d.PressureDistributionButton(), d.BladeProfileButton(), d.NacaBox(),
      d.FileNameEdit(),               d.PreviewButton(),      d.InletVelocityEdit(),
      d.InletAngleEdit(),             d.OutletAngleEdit(),    d.OkButton(),
      d.CancelButton()};
  std::vector<QWidget*> chain;
  QWidget* w = want.front();
  do {
    // The focus chain also runs through labels, groups and the dialog itself, so only the listed
    // widgets are recorded.
    if (std::find(want.begin(), want.end(), w) != want.end()) chain.push_back(w);
    // The chain is a ring, so the walk ends on returning to the first button. The limit of 50
    // counts recorded widgets, not steps.
    w = w->nextInFocusChain();
  } while (w != want.front() && chain.size() < 50);
  EXPECT_EQ(chain, want);
}

// The document command --------------------------------------------------------

// Runs one command of the document while `act` works the dialog it opens.
void WithModalDialog(const std::function<void()>& command,
                     const std::function<void(QDialog*)>& act) {
  // Set by the timer's callback. If the command opens no modal dialog the flag stays false and the
  // last line reports it.
  bool acted = false;
  // Queued before the command is called, because the command does not return until the dialog is
  // closed. The zero-delay timer fires once the dialog's own event loop is running.
  QTimer::singleShot(0, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(modal, nullptr);
    acted = true;
    act(modal);
  });
  command();
  EXPECT_TRUE(acted);
}

TEST_F(TargetTest, DocumentCommandWritesOnOkOnly) {
  CopyExample(folder, "pd-bezier-de");
  CKorvaneDoc document(state, services);
  WithModalDialog([&] { document.OnTargetOptions(); },
                  [](QDialog* modal) {
                    auto* d = qobject_cast<CTargetDlg*>(modal);
                    ASSERT_NE(d, nullptr);
                    EXPECT_EQ(d->FileNameEdit()->text(), "target.dat");
                    d->InletAngleEdit()->setText("35");
                    d->CancelButton()->click();
                  });
  // The values the example came with: the 35 typed before Cancel has reached neither the file nor
  // the view.
  EXPECT_EQ(folder.Read("InterDes.r"), "1.000000\n30.000000\n-6.816350\n");
  EXPECT_EQ(services.Repaints(), 0);

  WithModalDialog([&] { document.OnTargetOptions(); },
                  [](QDialog* modal) {
                    auto* d = qobject_cast<CTargetDlg*>(modal);
                    ASSERT_NE(d, nullptr);
                    d->InletAngleEdit()->setText("35");
                    d->OkButton()->click();
                  });
  // Only the inlet angle line differs from the text above, so OK keeps the two values that were
  // not edited.
  EXPECT_EQ(folder.Read("InterDes.r"), "1.000000\n35.000000\n-6.816350\n");
  EXPECT_EQ(services.Repaints(), 1);
  EXPECT_TRUE(state.shell.targetLoaded);
  EXPECT_EQ(state.shell.target.count, PointsIn(folder, "target.dat", false));
}

}  // namespace
}  // namespace korvane
