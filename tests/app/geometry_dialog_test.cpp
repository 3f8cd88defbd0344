// The geometry dialog and its command: filling from a case, the enabling
// rules, the checks on OK, the files OK writes, Cancel, the previews, and
// the round trip of the example cases.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/geometry_dialog.h"
#include "app/korvane_doc.h"
#include "app/preview_pane.h"
#include "app/app_state.h"
#include "app/geometry_command.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::ScriptedServices;
using testing::TempCase;

using Files = std::map<std::string, std::string>;

void CopyExample(const TempCase& folder, const std::string& name) { folder.CopyExample(name); }

// Reads the entries of the case folder itself and does not descend into subfolders. The map keeps
// the names in alphabetical order, and the expected lists in the tests below depend on that order.
Files Snapshot(const TempCase& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = folder.Read(name);
  }
  return files;
}

// The names of the files that are new or changed since the snapshot.
std::vector<std::string> Changed(const Files& before, const Files& after) {
  // Only the later snapshot is walked, so a file deleted in between does not appear in the result.
  // Tests that must rule that out compare whole snapshots. The names come out in the map's
  // alphabetical order.
  std::vector<std::string> names;
  for (const auto& [name, content] : after) {
    const auto found = before.find(name);
    if (found == before.end() || found->second != content) names.push_back(name);
  }
  return names;
}

// The next widget in the focus chain that Tab can stop at.
QWidget* NextTabStop(QWidget* widget) {
  // Ends at the latest when the ring of widgets has led back to the start. The enabled state is
  // not looked at, so the fields that the chosen geometry type disables still count as stops and
  // the order can be checked in an empty case.
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
  return next;
}

// RunCommand tests the path through the document, which opens the dialog and writes the files
// after OK. OpenDialog leaves out the document, so tests that need the files written after its OK
// call AcceptGeometryOptions themselves. All parts share one state, and the dialog changes some of
// it, such as the geometry type, before OK.
class GeometryDialogTest : public ::testing::Test {
 protected:
  // The members are built in the order of their declaration: the folder first, then the state on
  // its path, then the services, and last the document, which needs state and services.
  GeometryDialogTest() : state(folder.Folder()), document(state, services) {}

  // Runs the geometry command; the script drives the modal dialog and
  // must end it with OK or Cancel.
  void RunCommand(const std::function<void(CGeometryDlg&)>& script) {
    bool ran = false;
    // Queued before the command starts, because the command returns only after the dialog is
    // closed. The timer fires inside the modal loop. Capturing by reference works because this
    // function is still waiting in the command at that moment.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CGeometryDlg*>(QApplication::activeModalWidget());
      // A failure here ends the lambda alone; ran stays false, so the check at the end of
      // RunCommand fails as well.
      ASSERT_NE(dialog, nullptr);
      ran = true;
      script(*dialog);
      // Closes a dialog that the script left open, for instance because OK was refused or an
      // assertion in it failed; the command would otherwise not return.
      if (dialog->isVisible()) dialog->reject();
    });
    document.OnGeometryOptions();
    EXPECT_TRUE(ran);
  }

  // A dialog filled as the command fills it, shown without a modal loop.
  std::unique_ptr<CGeometryDlg> OpenDialog() {
    // Filling has side effects on the shared state: once this returns, the state holds the
    // geometry type of the case. The tests that preset the type or the point count depend on this.
    auto dialog = std::make_unique<CGeometryDlg>(state, services);
    dialog->SetOptions(OpenGeometryOptions(state, console));
    dialog->show();
    return dialog;
  }

  TempCase folder;
  AppState state;
  ScriptedServices services;
  CKorvaneDoc document;
  NullConsole console;
};

QString Text(const CGeometryDlg& dialog, int id) { return dialog.Edit(id)->text(); }
bool Checked(const CGeometryDlg& dialog, int id) { return dialog.Button(id)->isChecked(); }

TEST_F(GeometryDialogTest, FillsEveryControlFromTheCaseFiles) {
  CopyExample(folder, "pd-parsec4-de");
  // Deliberately not the type of the example, so the check for PARSEC can pass only if opening
  // takes the type from the case files.
  state.shell.geometryType = kBezierType;
  auto dialog = OpenDialog();
  const CGeometryDlg& d = *dialog;

  EXPECT_EQ(state.shell.geometryType, kParsecType);
  EXPECT_TRUE(Checked(d, CGeometryDlg::kParsecId));
  EXPECT_FALSE(Checked(d, CGeometryDlg::kBezierId));
  EXPECT_TRUE(Checked(d, CGeometryDlg::kDegree3Id));
  EXPECT_TRUE(Checked(d, CGeometryDlg::kB0Id));
  EXPECT_TRUE(Checked(d, CGeometryDlg::kScaleId));
  EXPECT_EQ(Text(d, CGeometryDlg::kCamberFileId), "camber.dat");
  EXPECT_EQ(Text(d, CGeometryDlg::kThicknessFileId), "thick.dat");
  EXPECT_TRUE(Checked(d, CGeometryDlg::kOptimizeCamberId));
  EXPECT_TRUE(Checked(d, CGeometryDlg::kOptimizeThicknessId));
  EXPECT_EQ(Text(d, CGeometryDlg::kPitchChordId), "0.8");
  EXPECT_EQ(Text(d, CGeometryDlg::kStaggerId), "0");
  // The panel length shown is the default, 0.04; it does not come from the case files.
  EXPECT_EQ(Text(d, CGeometryDlg::kPanelLengthId), "0.04");

  // Row 1 (alpha_te) "1 0.250000 0.350000 0.150000": flag, initial, upper, lower.
  const CGeometryDlg::RowSpec& alpha = CGeometryDlg::kRows[0];
  // The file puts the upper bound before the lower one. Here 0.35 must reach the upper edit and
  // 0.15 the lower, and reading them in the dialog's order would swap them.
  EXPECT_EQ(Text(d, alpha.initialId), "0.25");
  EXPECT_TRUE(Checked(d, alpha.optimizeId));
  EXPECT_EQ(Text(d, alpha.lowerId), "0.15");
  EXPECT_EQ(Text(d, alpha.upperId), "0.35");
  // Row 10 (rle) "1 0.008000 0.012000 0.005000".
  const CGeometryDlg::RowSpec& rle = CGeometryDlg::kRows[9];
  EXPECT_EQ(Text(d, rle.initialId), "0.008");
  EXPECT_EQ(Text(d, rle.lowerId), "0.005");
  EXPECT_EQ(Text(d, rle.upperId), "0.012");
  // Row 2 (b0/b1) is not optimized.
  EXPECT_FALSE(Checked(d, CGeometryDlg::kRows[1].optimizeId));
}

TEST_F(GeometryDialogTest, ThreePointHeaderSelectsDegreeTwoAndSetsTheProgramCount) {
  CopyExample(folder, "pd-parsec3-de");
  // Preset to the other count so that the final check shows the header's value was taken over. A
  // curve of degree n has n + 1 control points: degree 2 goes with 3 points and degree 3 with 4.
  state.run->shapeTable.leCamberPoints = 4;
  auto dialog = OpenDialog();
  EXPECT_TRUE(Checked(*dialog, CGeometryDlg::kDegree2Id));
  EXPECT_FALSE(Checked(*dialog, CGeometryDlg::kDegree3Id));
  EXPECT_EQ(state.run->shapeTable.leCamberPoints, 3);
}

TEST_F(GeometryDialogTest, MissingFilesLeaveTheDefaults) {
  // An empty case: no type, the program's degree, b0, empty names, zeros.
  state.run->shapeTable.leCamberPoints = 3;
  // Preset to show that opening a case without a type clears the one left in the state.
  state.shell.geometryType = kParsecType;
  auto dialog = OpenDialog();
  const CGeometryDlg& d = *dialog;
  EXPECT_EQ(state.shell.geometryType, kNoGeometryType);
  for (int id : {CGeometryDlg::kParsecId, CGeometryDlg::kBezierId, CGeometryDlg::kBp3333Id}) {
    EXPECT_FALSE(Checked(d, id)) << id;
  }
  // There is no header to take the degree from, so it follows the 3 points set above.
  EXPECT_TRUE(Checked(d, CGeometryDlg::kDegree2Id));
  EXPECT_TRUE(Checked(d, CGeometryDlg::kB0Id));
  EXPECT_EQ(Text(d, CGeometryDlg::kCamberFileId), "");
  EXPECT_EQ(Text(d, CGeometryDlg::kPitchChordId), "0");
  EXPECT_EQ(Text(d, CGeometryDlg::kRows[16].upperId), "0");
}

TEST_F(GeometryDialogTest, IncompleteSpacingFileLeavesPitchAndStaggerEmpty) {
  CopyExample(folder, "pd-parsec4-de");
  // The file now has the pitch line but not the lines after it. A partly readable file counts for
  // nothing: the pitch field shows 0, not the 0.9 that could have been read.
  folder.Write("InterInF.r", "0.9\n");
  auto dialog = OpenDialog();
  EXPECT_EQ(Text(*dialog, CGeometryDlg::kPitchChordId), "0");
  EXPECT_EQ(Text(*dialog, CGeometryDlg::kStaggerId), "0");
}

// Which controls each choice of type and degree leaves enabled.
TEST_F(GeometryDialogTest, EnablingRulesFollowTypeAndDegree) {
  CopyExample(folder, "pd-parsec4-de");
  auto dialog = OpenDialog();
  CGeometryDlg& d = *dialog;

  // Positions in kRows, which start at 0 and follow the rows of the parameter file after its
  // header: rle is 9 here and row 10 in the file.
  enum Row { kAlpha = 0, kB01 = 1, kB15 = 2, kB17 = 3, kB2 = 4, kB8 = 5, kRle = 9, kKc = 15, kKt = 16 };
  struct Case {
    const char* name;
    int typeId;
    // 0 for the types that leave the degree buttons disabled, where no degree is clicked.
    int degreeId;
    int expectedType;
    // What the choice leaves enabled: bezier the two file names and their optimize boxes, degree
    // both degree buttons, leading the b0/b1 choice, and scale the scaling box.
    bool bezier, degree, leading, scale;
    // Only the rows listed are checked, each with all four of its controls. Between 3 and 4 points
    // the difference is in b0/b1 and b2, which belong to the 4-point form alone.
    std::map<int, bool> rows;
  };
  const std::vector<Case> cases = {
      {"PARSEC, 4 points", CGeometryDlg::kParsecId, CGeometryDlg::kDegree3Id, kParsecType, false,
       true, true, true,
       {{kAlpha, true}, {kB01, true}, {kB15, true}, {kB17, true}, {kB2, true}, {kB8, true},
        {kRle, true}, {kKc, false}, {kKt, false}}},
      {"PARSEC, 3 points", CGeometryDlg::kParsecId, CGeometryDlg::kDegree2Id, kParsecType, false,
       true, false, true,
       {{kAlpha, true}, {kB01, false}, {kB15, true}, {kB17, true}, {kB2, false}, {kB8, true},
        {kKc, false}, {kKt, false}}},
      {"Bezier", CGeometryDlg::kBezierId, 0, kBezierType, true, false, false, false,
       {{kAlpha, false}, {kB01, false}, {kB8, false}, {kRle, false}, {kKc, false}, {kKt, false}}},
      {"BP3333", CGeometryDlg::kBp3333Id, 0, kBp3333Type, false, false, false, false,
       {{kAlpha, true}, {kB01, false}, {kB15, false}, {kB17, false}, {kB2, false}, {kB8, false},
        {kRle, true}, {kKc, true}, {kKt, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The degree is chosen first while the degree buttons are enabled.
    d.Button(CGeometryDlg::kParsecId)->click();
    if (c.degreeId != 0) d.Button(c.degreeId)->click();
    d.Button(c.typeId)->click();
    // The type is in the state as soon as the button is clicked, without waiting for OK.
    EXPECT_EQ(state.shell.geometryType, c.expectedType);
    for (int id : {CGeometryDlg::kCamberFileId, CGeometryDlg::kThicknessFileId,
                   CGeometryDlg::kOptimizeCamberId, CGeometryDlg::kOptimizeThicknessId}) {
      EXPECT_EQ(d.Control(id)->isEnabled(), c.bezier) << id;
    }
    EXPECT_EQ(d.Control(CGeometryDlg::kDegree2Id)->isEnabled(), c.degree);
    EXPECT_EQ(d.Control(CGeometryDlg::kDegree3Id)->isEnabled(), c.degree);
    EXPECT_EQ(d.Control(CGeometryDlg::kB0Id)->isEnabled(), c.leading);
    EXPECT_EQ(d.Control(CGeometryDlg::kB1Id)->isEnabled(), c.leading);
    EXPECT_EQ(d.Control(CGeometryDlg::kScaleId)->isEnabled(), c.scale);
    for (const auto& [row, enabled] : c.rows) {
      const CGeometryDlg::RowSpec& spec = CGeometryDlg::kRows[static_cast<size_t>(row)];
      for (int id : {spec.initialId, spec.optimizeId, spec.lowerId, spec.upperId}) {
        EXPECT_EQ(d.Control(id)->isEnabled(), enabled) << spec.label << " " << id;
      }
    }
  }
}

// The degree buttons write the point count straight into the run's shape table. During a run that
// table is in use, so the click may change the dialog but not the count.
TEST_F(GeometryDialogTest, DegreeButtonsSetTheProgramCountAtOnceButNotDuringARun) {
  CopyExample(folder, "pd-parsec4-de");
  auto dialog = OpenDialog();
  dialog->Button(CGeometryDlg::kDegree2Id)->click();
  EXPECT_EQ(state.run->shapeTable.leCamberPoints, 3);
  dialog->Button(CGeometryDlg::kDegree3Id)->click();
  EXPECT_EQ(state.run->shapeTable.leCamberPoints, 4);

  // A working run keeps the count it read.
  state.runActive = true;
  dialog->Button(CGeometryDlg::kDegree2Id)->click();
  EXPECT_EQ(state.run->shapeTable.leCamberPoints, 4);
  // The controls still follow the button: degree 2 has no b0/b1 choice, so it is disabled although
  // the count has stayed at 4.
  EXPECT_FALSE(dialog->Control(CGeometryDlg::kB0Id)->isEnabled());
  state.runActive = false;
}

// No button is clicked here, so the rules must already have been applied when the dialog was
// filled. For BP3333 that means no degree choice, kc (row 15) enabled and b8 (row 5) disabled.
TEST_F(GeometryDialogTest, OpeningAppliesTheRulesOfTheFileType) {
  CopyExample(folder, "pd-bp3333-de");
  auto dialog = OpenDialog();
  EXPECT_FALSE(dialog->Control(CGeometryDlg::kDegree3Id)->isEnabled());
  EXPECT_TRUE(dialog->Control(CGeometryDlg::kRows[15].initialId)->isEnabled());
  EXPECT_FALSE(dialog->Control(CGeometryDlg::kRows[5].initialId)->isEnabled());
}

// Each value outside its range is refused with the two bounds; the
// dialog stays open with the focus on that field.
TEST_F(GeometryDialogTest, RangeViolationsKeepTheDialogOpenOnTheField) {
  CopyExample(folder, "pd-parsec4-de");
  struct Case {
    int id;
    const char* text;
    const char* message;  // nullptr: accepted
  };
  const auto& rows = CGeometryDlg::kRows;
  // The initial value and the bounds of one parameter can have different ranges: b17 may start at
  // 1000, but its upper bound ends at 1; gamma_le may start at -0.5, but its lower bound begins at
  // 0. An initial value is not compared with the bounds of its row: -0.5 passes for alpha_te
  // although the example limits it to 0.15 to 0.35.
  const std::vector<Case> cases = {
      {CGeometryDlg::kPitchChordId, "150",
       "Initial pitch/chord ratio: enter a number between 0 and 100."},
      {CGeometryDlg::kPitchChordId, "-0.1",
       "Initial pitch/chord ratio: enter a number between 0 and 100."},
      {CGeometryDlg::kPitchChordId, "abc",
       "Initial pitch/chord ratio: enter a number between 0 and 100."},
      {CGeometryDlg::kPitchChordId, "", "Initial pitch/chord ratio: enter a number between 0 and 100."},
      {CGeometryDlg::kPitchChordId, "100", nullptr},
      {CGeometryDlg::kStaggerId, "-90", nullptr},
      {CGeometryDlg::kStaggerId, "90", nullptr},
      {CGeometryDlg::kStaggerId, "90.5",
       "Initial stagger angle (degrees): enter a number between -90 and 90."},
      {CGeometryDlg::kPanelLengthId, "0.0005",
       "Maximum panel length: enter a number between 0.001 and 1."},
      {CGeometryDlg::kPanelLengthId, "1.5", "Maximum panel length: enter a number between 0.001 and 1."},
      {rows[0].initialId, "-0.5", nullptr},
      {rows[0].lowerId, "-0.6", "alpha_te lower bound: enter a number between -0.5 and 1.507."},
      {rows[0].upperId, "1.6", "alpha_te upper bound: enter a number between -0.5 and 1.507."},
      {rows[3].initialId, "1000", nullptr},
      {rows[3].initialId, "1000.5", "b17 initial value: enter a number between 0 and 1000."},
      {rows[3].upperId, "1.5", "b17 upper bound: enter a number between 0 and 1."},
      {rows[6].initialId, "1.507", nullptr},
      {rows[6].lowerId, "-0.1", "beta_te lower bound: enter a number between 0 and 1.507."},
      {rows[8].initialId, "-0.5", nullptr},
      {rows[8].lowerId, "-0.5", "gamma_le lower bound: enter a number between 0 and 1.507."},
      {rows[9].initialId, "1.01", "rle initial value: enter a number between 0 and 1."},
      {rows[16].upperId, "-10", nullptr},
      // The kc and kt rows are disabled for PARSEC: the message says so.
      {rows[15].initialId, "0.5",
       "kc initial value: enter a number between -10 and 0.\nThe field is disabled for the "
       "current choice."},
      {rows[16].lowerId, "-10.5",
       "kt lower bound: enter a number between -10 and 0.\nThe field is disabled for the current "
       "choice."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " = \"" + c.text + "\"");
    // Each case needs a fresh dialog, as an entry left over from the case before could be refused
    // first and an accepted dialog is already closed.
    auto dialog = OpenDialog();
    QLineEdit* edit = dialog->Edit(c.id);
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromLatin1(c.text));
    // The services keep the messages of all earlier cases, so the result is judged by the increase
    // and by the last one.
    const size_t before = services.Messages().size();
    dialog->OkButton()->click();
    if (c.message == nullptr) {
      EXPECT_EQ(services.Messages().size(), before);
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_FALSE(dialog->isVisible());
    } else {
      ASSERT_EQ(services.Messages().size(), before + 1);
      EXPECT_EQ(services.Messages().back(), c.message);
      EXPECT_TRUE(dialog->isVisible());
      // A disabled field cannot take the focus. This leaves out the kc and kt cases, where the
      // second line of the message explains the state instead.
      if (edit->isEnabled()) {
        EXPECT_EQ(dialog->focusWidget(), edit);
      }
    }
  }
}

// OK stores the fields in a fixed order and stops at the first one it refuses. The type, the
// camber file and the pitch come before the stagger and keep their new values; the alpha_te row
// comes after it and still holds the 0.25 from the file.
TEST_F(GeometryDialogTest, ValuesBeforeTheFailingOneKeepTheirNewContents) {
  CopyExample(folder, "pd-parsec4-de");
  auto dialog = OpenDialog();
  dialog->Button(CGeometryDlg::kBezierId)->click();
  dialog->Edit(CGeometryDlg::kCamberFileId)->setText("other.dat");
  dialog->Edit(CGeometryDlg::kPitchChordId)->setText("0.9");
  dialog->Edit(CGeometryDlg::kStaggerId)->setText("95");
  dialog->Edit(CGeometryDlg::kRows[0].initialId)->setText("0.3");
  dialog->OkButton()->click();
  ASSERT_TRUE(dialog->isVisible());
  const GeometryOptions& o = dialog->Options();
  EXPECT_EQ(o.geometryType, kBezierType);
  EXPECT_EQ(o.camberFile, "other.dat");
  EXPECT_DOUBLE_EQ(o.pitchChord, 0.9);
  EXPECT_DOUBLE_EQ(o.stagger, 0.0);  // refused: unchanged
  EXPECT_DOUBLE_EQ(o.parameters.rows[0].initial, 0.25);  // after the refused value
}

TEST_F(GeometryDialogTest, FileNameFieldsHoldAWordOfAtMostFifteenCharacters) {
  auto dialog = OpenDialog();
  for (int id : {CGeometryDlg::kCamberFileId, CGeometryDlg::kThicknessFileId}) {
    QLineEdit* edit = dialog->Edit(id);
    EXPECT_EQ(edit->maxLength(), kMaxWordLength);
    edit->clear();
    // Typed key by key, because a validator acts on keyboard input and not on setText. The blanks
    // are refused as they are typed, which leaves mycamberfile.dat with 16 characters, and the
    // final t no longer fits into 15.
    QTest::keyClicks(edit, "my camber file.dat");
    EXPECT_EQ(edit->text(), "mycamberfile.da");
  }
}

TEST_F(GeometryDialogTest, OkWritesExactlyTheGeometryFiles) {
  CopyExample(folder, "pd-parsec4-de");
  const Files before = Snapshot(folder);
  // Differs both from the 0.04 the dialog shows and from the 0.03 entered below, so the final
  // check can tell which of the three was stored.
  state.settings.maxPanelLength = 0.02;
  RunCommand([](CGeometryDlg& d) {
    d.Button(CGeometryDlg::kDegree2Id)->click();
    d.Button(CGeometryDlg::kB1Id)->setChecked(true);  // disabled, still exchanged
    // The box is on in this example, so the click turns it off. Together with degree 2 and b1 this
    // gives the header 3 1 0: three points, b1 chosen, no scaling.
    d.Button(CGeometryDlg::kScaleId)->click();
    d.Edit(CGeometryDlg::kPitchChordId)->setText("0.85");
    d.Edit(CGeometryDlg::kStaggerId)->setText("-2.5");
    d.Edit(CGeometryDlg::kPanelLengthId)->setText("0.03");
    // This box belongs to the Bezier choice and is disabled for PARSEC, but its state is stored
    // all the same: InitThic.r ends in 0 below.
    d.Button(CGeometryDlg::kOptimizeThicknessId)->setChecked(false);
    const CGeometryDlg::RowSpec& yt = CGeometryDlg::kRows[13];
    d.Edit(yt.initialId)->setText("0.037");
    // Turns the optimization of yt off. Its bounds are stored nevertheless, so row 14 becomes 0
    // 0.037000 0.040000 0.031100: flag, initial, upper, lower.
    d.Button(yt.optimizeId)->click();
    d.Edit(yt.lowerId)->setText("0.0311");
    d.Edit(yt.upperId)->setText("0.04");
    d.OkButton()->click();
  });
  const Files after = Snapshot(folder);
  // Files whose values stay the same do not show up here. GeomType.r, InitCamb.r and the two
  // pointer files are part of what the dialog covers, but they keep the content they had.
  EXPECT_EQ(Changed(before, after),
            (std::vector<std::string>{"InitThic.r", "InterInF.r", "InterPAR.r"}));
  EXPECT_EQ(after.at("GeomType.r"), "PARSEC\n0");
  EXPECT_EQ(after.at("InitCamb.r"), "camber.dat\n1");
  EXPECT_EQ(after.at("InitThic.r"), "thick.dat\n0");
  EXPECT_EQ(after.at("PARSInfo.r"), "InterPAR.r\n0");
  EXPECT_EQ(after.at("InitFan.r"), "InterInF.r\n0");
  // A change to one value rewrites the spacing file as a whole with six decimals, including its
  // third line, for which this test makes no entry.
  EXPECT_EQ(after.at("InterInF.r"), "0.850000\n-2.500000\n0.000000\n");
  EXPECT_EQ(after.at("InterPAR.r"),
            "3 1 0\n"
            "1 0.250000 0.350000 0.150000\n"
            "0 0.250000 0.500000 0.100000\n"
            "0 0.600000 0.800000 0.400000\n"
            "1 0.700000 0.900000 0.500000\n"
            "0 0.500000 0.700000 0.300000\n"
            "1 0.700000 0.900000 0.500000\n"
            "0 0.120000 0.200000 0.050000\n"
            "0 0.000000 0.000000 0.000000\n"
            "1 0.300000 0.400000 0.200000\n"
            "1 0.008000 0.012000 0.005000\n"
            "1 0.450000 0.550000 0.350000\n"
            "1 0.350000 0.450000 0.300000\n"
            "1 0.060000 0.080000 0.040000\n"
            "0 0.037000 0.040000 0.031100\n"
            "0 0.000000 0.000000 0.000000\n"
            "0 0.000000 0.000000 0.000000\n"
            "0 0.000000 0.000000 0.000000\n");
  // The panel length goes into the settings of the running program and into none of the files
  // checked above.
  EXPECT_DOUBLE_EQ(state.settings.maxPanelLength, 0.03);
  EXPECT_EQ(state.shell.geometryType, kParsecType);
  EXPECT_TRUE(services.Messages().empty());
}

// The type button alone is changed. GeomType.r stores the type as a keyword followed by a line
// with 0, and the state ends up with the matching type.
TEST_F(GeometryDialogTest, OkWithTheGeometryChangedWritesItsKeyword) {
  CopyExample(folder, "pd-parsec4-de");
  RunCommand([](CGeometryDlg& d) {
    d.Button(CGeometryDlg::kBp3333Id)->click();
    d.OkButton()->click();
  });
  EXPECT_EQ(folder.Read("GeomType.r"), "BP3333\n0");
  EXPECT_EQ(state.shell.geometryType, kBp3333Type);
}

TEST_F(GeometryDialogTest, OkInAnEmptyCaseWritesWhatItCan) {
  // No type chosen: no "GeomType.r"; empty names cannot be stored.
  RunCommand([](CGeometryDlg& d) { d.OkButton()->click(); });
  const Files after = Snapshot(folder);
  std::vector<std::string> names;
  for (const auto& [name, content] : after) names.push_back(name);
  // Three names are absent: GeomType.r because no type was chosen, and InitCamb.r and InitThic.r
  // because there is no file name to put into them. The parameters and the spacing are written
  // with zeros.
  EXPECT_EQ(names, (std::vector<std::string>{"InitFan.r", "InterInF.r", "InterPAR.r", "PARSInfo.r"}));
  EXPECT_EQ(after.at("InterInF.r"), "0.000000\n0.000000\n0.000000\n");
  // With no header to read, the point count is the one in the state, here 4; the zeros stand for
  // b0 and for scaling switched off.
  EXPECT_EQ(after.at("InterPAR.r").substr(0, 6), "4 0 0\n");
  EXPECT_EQ(state.shell.geometryType, kNoGeometryType);
}

// The dialog does not show the length in use. Pressing OK without touching the field therefore
// replaces the 0.02 in the settings by the default 0.04.
TEST_F(GeometryDialogTest, PanelLengthShowsTheDefaultOnEveryOpening) {
  CopyExample(folder, "pd-parsec4-de");
  state.settings.maxPanelLength = 0.02;
  // Filled by the script through a reference. It can be checked afterwards because RunCommand
  // returns only when the script has finished.
  QString shown;
  RunCommand([&](CGeometryDlg& d) {
    shown = d.Edit(CGeometryDlg::kPanelLengthId)->text();
    d.OkButton()->click();
  });
  EXPECT_EQ(shown, "0.04");
  EXPECT_DOUBLE_EQ(state.settings.maxPanelLength, 0.04);
}

TEST_F(GeometryDialogTest, OkDuringARunSavesTheFilesButKeepsThePanelLength) {
  CopyExample(folder, "pd-parsec4-de");
  state.settings.maxPanelLength = 0.02;
  // Marks a run as active before the command starts. Files may still be saved then, but the panel
  // length is a live setting, so it stays at 0.02 instead of taking the 0.04 in the field, and a
  // message tells the user.
  state.runActive = true;
  RunCommand([](CGeometryDlg& d) {
    d.Edit(CGeometryDlg::kPitchChordId)->setText("0.7");
    d.OkButton()->click();
  });
  state.runActive = false;
  EXPECT_EQ(folder.Read("InterInF.r"), "0.700000\n0.000000\n0.000000\n");
  EXPECT_DOUBLE_EQ(state.settings.maxPanelLength, 0.02);
  EXPECT_EQ(services.Messages(), std::vector<std::string>{kPanelLengthKeptMessage});
}

// The type button changes the shared state at the moment of the click and Cancel does not take
// that back, so the state ends with Bezier while GeomType.r still says BP3333. The other entries
// live only in the dialog until OK, and Cancel drops them.
TEST_F(GeometryDialogTest, CancelWritesNothingButTheTypeChangeStays) {
  CopyExample(folder, "pd-bp3333-de");
  const Files before = Snapshot(folder);
  state.settings.maxPanelLength = 0.02;
  RunCommand([](CGeometryDlg& d) {
    d.Button(CGeometryDlg::kBezierId)->click();
    d.Edit(CGeometryDlg::kPitchChordId)->setText("0.5");
    d.Edit(CGeometryDlg::kPanelLengthId)->setText("0.05");
    d.CancelButton()->click();
  });
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_EQ(state.shell.geometryType, kBezierType);
  EXPECT_DOUBLE_EQ(state.settings.maxPanelLength, 0.02);
}

// Opening and pressing OK writes only what changed: every file of every
// example stays byte for byte as it was (the third line of "InterInF.r",
// "0" in the examples, too); only the Bezier cases gain the
// shape-parameter files, which the dialog always has.
TEST_F(GeometryDialogTest, OkWithoutChangesLeavesEveryExampleAsItWas) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples")) {
    if (!entry.is_directory()) continue;
    // Case folders only: examples/python holds scripts.
    if (!std::filesystem::exists(entry.path() / "Optimizr.r")) continue;
    const std::string example = entry.path().filename().string();
    SCOPED_TRACE(example);
    // Each example works on its own copy with its own state, services and document. The fixture's
    // RunCommand cannot be used for it, as it drives the fixture's document.
    TempCase copy;
    CopyExample(copy, example);
    const Files before = Snapshot(copy);
    AppState caseState(copy.Folder());
    ScriptedServices caseServices;
    CKorvaneDoc caseDocument(caseState, caseServices);
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<CGeometryDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->OkButton()->click();
      if (dialog->isVisible()) dialog->reject();
    });
    caseDocument.OnGeometryOptions();
    EXPECT_TRUE(caseServices.Messages().empty());

    const Files after = Snapshot(copy);
    // Every earlier file must still be there with the same bytes; at() throws if one is gone,
    // which fails the test as well.
    for (const auto& [name, content] : before) EXPECT_EQ(after.at(name), content) << name;
    // The two files a case can gain are PARSInfo.r and InterPAR.r. A case that already has
    // InterPAR.r must gain none.
    EXPECT_EQ(after.size(), before.size() + (before.count("InterPAR.r") ? 0 : 2));
  }
}

TEST_F(GeometryDialogTest, DegreeTwoRowsAreWrittenThoughDisabled) {
  CopyExample(folder, "pd-parsec3-de");
  std::string parameters = folder.Read("InterPAR.r");
  // Give the b0/b1 and b2 rows values of their own.
  const std::string zero = "0 0.000000 0.000000 0.000000\n";
  // Finds the first row that is all zeros. Once it has been replaced it no longer matches, so the
  // same search below goes on to the next such row.
  const size_t b01 = parameters.find(zero);
  parameters.replace(b01, zero.size(), "1 0.200000 0.300000 0.100000\n");
  const size_t b2 = parameters.find(zero);
  parameters.replace(b2, zero.size(), "1 0.400000 0.500000 0.350000\n");
  folder.Write("InterPAR.r", parameters);
  RunCommand([](CGeometryDlg& d) {
    EXPECT_FALSE(d.Control(CGeometryDlg::kRows[1].initialId)->isEnabled());
    EXPECT_FALSE(d.Control(CGeometryDlg::kRows[4].initialId)->isEnabled());
    d.OkButton()->click();
  });
  // Values in disabled rows must survive the way through the dialog; otherwise a switch to degree
  // 2 and an OK would lose what the user had entered for degree 3.
  EXPECT_EQ(folder.Read("InterPAR.r"), parameters);
}

// The preview buttons draw the initial design in the pane, built in a
// scratch copy of the case with the entries written there; the case
// folder and the main window's view stay as they were.
TEST_F(GeometryDialogTest, BladePreviewShowsTheBladeInThePane) {
  CopyExample(folder, "pd-bp3333-de");
  // Makes the type in the file differ from the one chosen in the dialog. The BP3333 found later in
  // the scratch folder can then only come from the entries.
  folder.Write("GeomType.r", "BEZIER\n0");
  const Files before = Snapshot(folder);
  const std::string spacing = folder.Read("InterInF.r");
  // A marker in the main window's data: had the preview touched that view, the count would no
  // longer be 7.
  state.monitor.Update([](MonitorState& m) { m.pressureCount = 7; });
  auto dialog = OpenDialog();
  dialog->Button(CGeometryDlg::kBp3333Id)->click();
  dialog->Edit(CGeometryDlg::kPitchChordId)->setText("0.9");
  dialog->Edit(CGeometryDlg::kPanelLengthId)->setText("0.03");
  dialog->Edit(CGeometryDlg::kRows[9].initialId)->setText("0.0045");  // rle
  dialog->Button(CGeometryDlg::kPreviewBladeId)->click();

  // The streamed part is evaluated only if the check fails, and then the list has an entry, so
  // front() is not called on an empty one.
  EXPECT_TRUE(services.Messages().empty()) << services.Messages().front();
  const CPreviewPane& pane = *dialog->Pane();
  EXPECT_GT(pane.BladePoints(), 0);
  // This button draws the shape alone; no flow is solved, and no PresDist.prn is written either.
  EXPECT_EQ(pane.PressurePoints(), 0);
  EXPECT_FALSE(pane.IsStale());
  EXPECT_EQ(pane.Status().left(6), "BP3333");
  EXPECT_TRUE(dialog->isVisible());

  // What a preview writes, it writes into the scratch copy.
  ASSERT_FALSE(dialog->PreviewFolder().empty());
  EXPECT_NE(dialog->PreviewFolder(), folder.Dir());
  EXPECT_EQ(ReadWholeFile(dialog->PreviewFolder() / "GeomType.r"), "BP3333\n0");
  // The rle row with the entered 0.0045 as its initial value; the upper bound 0.005 and the lower
  // bound 0.003 are those of the example.
  EXPECT_NE(ReadWholeFile(dialog->PreviewFolder() / "InterPAR.r").find("1 0.004500 0.005000 0.003000\n"),
            std::string::npos);
  // The pitch of 0.9 typed above is left out, because the shape of a blade does not depend on the
  // spacing.
  EXPECT_EQ(ReadWholeFile(dialog->PreviewFolder() / "InterInF.r"), spacing);  // no spacing needed
  EXPECT_TRUE(std::filesystem::exists(dialog->PreviewFolder() / "BP33data.prn"));
  EXPECT_FALSE(std::filesystem::exists(dialog->PreviewFolder() / "PresDist.prn"));

  // The case folder, the panel length and the view are untouched.
  EXPECT_EQ(Snapshot(folder), before);
  // The 0.03 entered for the preview must not reach the settings, which still have the default.
  EXPECT_DOUBLE_EQ(state.settings.maxPanelLength, 0.04);
  EXPECT_EQ(services.Repaints(), 0);
  EXPECT_EQ(state.monitor.Snapshot().pressureCount, 7);

  dialog->CancelButton()->click();
  EXPECT_EQ(Snapshot(folder), before);
}

// OK after a preview button builds the design once more, outside the case
// folder, and shows it in the main window.
TEST_F(GeometryDialogTest, OkAfterABladePreviewShowsTheDesignAndLeavesTheCaseFiles) {
  CopyExample(folder, "pd-bp3333-de");
  folder.Write("GeomType.r", "BEZIER\n0");
  state.monitor.Update([](MonitorState& m) { m.pressureCount = 7; });
  auto dialog = OpenDialog();
  dialog->Button(CGeometryDlg::kBp3333Id)->click();
  dialog->Edit(CGeometryDlg::kPitchChordId)->setText("0.9");
  dialog->Edit(CGeometryDlg::kPanelLengthId)->setText("0.03");
  dialog->Edit(CGeometryDlg::kRows[9].initialId)->setText("0.0045");  // rle
  dialog->Button(CGeometryDlg::kPreviewBladeId)->click();
  // Taken after the preview, so the comparison below is about what OK itself does to the folder.
  const Files before = Snapshot(folder);
  dialog->OkButton()->click();

  EXPECT_TRUE(services.Messages().empty()) << services.Messages().front();
  EXPECT_FALSE(dialog->isVisible());
  // The preview asked for no repaint. The single one comes from OK, which hands the finished
  // design to the main window.
  EXPECT_EQ(services.Repaints(), 1);
  // The build leaves the case as it was; the command then writes the options.
  EXPECT_EQ(Snapshot(folder), before);
  // In the program the command takes this step after the dialog has closed. OpenDialog goes round
  // the command, so the test does it here and can check the folder before and after.
  ASSERT_TRUE(AcceptGeometryOptions(state, dialog->Options(), console));
  EXPECT_EQ(folder.Read("GeomType.r"), "BP3333\n0");
  EXPECT_NE(folder.Read("InterPAR.r").find("1 0.004500 0.005000 0.003000\n"), std::string::npos);
  // Unlike the blade preview, accepting stores the spacing too.
  EXPECT_EQ(folder.Read("InterInF.r"), "0.900000\n0.000000\n0.000000\n");
  EXPECT_FALSE(folder.Exists("BP33data.prn"));
  EXPECT_FALSE(folder.Exists("PresDist.prn"));
  const MonitorState m = state.monitor.Snapshot();
  EXPECT_GT(m.bladeCount, 0);
  // The marker 7 must be gone: pressures of an earlier design would not belong to the blade now
  // shown.
  EXPECT_EQ(m.pressureCount, 0);
}

TEST_F(GeometryDialogTest, PressurePreviewSolvesTheFlowWithTheSpacingEntered) {
  CopyExample(folder, "pd-parsec4-de");
  const Files before = Snapshot(folder);
  auto dialog = OpenDialog();
  dialog->Edit(CGeometryDlg::kPitchChordId)->setText("0.85");
  dialog->Edit(CGeometryDlg::kStaggerId)->setText("2");
  dialog->Button(CGeometryDlg::kPreviewPressureId)->click();

  EXPECT_TRUE(services.Messages().empty()) << services.Messages().front();
  EXPECT_TRUE(services.Questions().empty());
  const std::filesystem::path scratch = dialog->PreviewFolder();
  // The flow depends on the spacing, so this preview writes the entered pitch and stagger to the
  // scratch folder, where the blade preview leaves that file as it was.
  EXPECT_EQ(ReadWholeFile(scratch / "InterInF.r"), "0.850000\n2.000000\n0.000000\n");
  EXPECT_TRUE(std::filesystem::exists(scratch / "BP34data.prn"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "PresDist.prn"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "stream.prn"));  // streamlines: "no"
  const CPreviewPane& pane = *dialog->Pane();
  EXPECT_GT(pane.BladePoints(), 0);
  EXPECT_GT(pane.PressurePoints(), 0);
  EXPECT_GT(pane.TargetPoints(), 0);  // the case's target beside it
  EXPECT_NE(pane.Status().indexOf("outlet flow angle"), -1);
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_EQ(services.Repaints(), 0);

  // OK writes the options and shows the design in the main window, built
  // in a scratch copy too: the result files of the case's last run stay
  // one run's set.
  const std::vector<std::string> results = {"ConvHistory.prn", "BP34data.prn", "PresDist.prn",
                                            "Vbles.prn", "animPD.prn"};
  // Puts recognisable text into the result files of the case. If OK built the design in the case
  // folder, it would overwrite some of them and the comparison after OK would fail.
  for (const std::string& name : results) folder.Write(name, "earlier " + name);
  dialog->OkButton()->click();
  ASSERT_TRUE(AcceptGeometryOptions(state, dialog->Options(), console));
  EXPECT_EQ(folder.Read("InterInF.r"), "0.850000\n2.000000\n0.000000\n");
  for (const std::string& name : results) EXPECT_EQ(folder.Read(name), "earlier " + name);
  EXPECT_FALSE(folder.Exists("stream.prn"));
  // The solver's question about streamlines must not reach the user, neither for the preview nor
  // on OK.
  EXPECT_TRUE(services.Questions().empty());
  EXPECT_EQ(services.Repaints(), 1);
  const MonitorState m = state.monitor.Snapshot();
  EXPECT_GT(m.bladeCount, 0);
  EXPECT_GT(m.pressureCount, 0);
}

// The pane follows the entries a pause after the last edit; an entry that
// cannot be read greys the picture and says which field it is.
TEST_F(GeometryDialogTest, PaneFollowsTheEntriesAfterAPause) {
  CopyExample(folder, "pd-parsec4-de");
  const Files before = Snapshot(folder);
  auto dialog = OpenDialog();
  QTimer* timer = dialog->PreviewTimer();
  EXPECT_EQ(timer->interval(), CGeometryDlg::kPreviewPauseMs);
  EXPECT_TRUE(timer->isSingleShot());
  const CPreviewPane& pane = *dialog->Pane();
  EXPECT_EQ(pane.BladePoints(), 0);  // nothing is built before the pause ends

  // Each edit restarts the pause; the pane is drawn once it ends.
  dialog->SetPreviewPause(20);
  QLineEdit* yt = dialog->Edit(CGeometryDlg::kRows[13].initialId);
  yt->setText("0.05");
  EXPECT_TRUE(timer->isActive());
  // A timer fires only while events are processed. This keeps processing them until the blade is
  // drawn, for at most five seconds.
  QTRY_VERIFY_WITH_TIMEOUT(pane.BladePoints() > 0, 5000);
  EXPECT_FALSE(timer->isActive());
  const QString first = pane.Status();

  // Another thickness, called at once: the pane shows what the fields hold.
  auto bladeData = [&] { return ReadWholeFile(dialog->PreviewFolder() / "BP34data.prn"); };
  const std::string thick = bladeData();
  yt->setText("0.07");
  dialog->RefreshPreview();
  // The blade file in the scratch folder is written by each build, so different bytes prove that
  // 0.07 was really used and that the earlier picture was not just kept.
  EXPECT_NE(bladeData(), thick);
  EXPECT_FALSE(pane.IsStale());

  // An entry out of range keeps the picture, greyed, with the field's message.
  yt->setText("1.5");
  // The same check as on OK, but the text goes to the pane's status line instead of a message box,
  // since it would otherwise interrupt the user while typing.
  dialog->RefreshPreview();
  EXPECT_TRUE(pane.IsStale());
  EXPECT_EQ(pane.Status(), "yt initial value: enter a number between 0 and 1.");
  EXPECT_GT(pane.BladePoints(), 0);
  EXPECT_TRUE(services.Messages().empty());  // no message box while typing
  yt->setText("0.06");
  dialog->RefreshPreview();
  EXPECT_FALSE(pane.IsStale());

  // A design the geometry rejects: said in the pane, the picture kept.
  dialog->Button(CGeometryDlg::kScaleId)->setChecked(false);
  // 0.9 is within the range of the field, so the entry check lets it pass and the refusal comes
  // from the building of the design.
  dialog->Edit(CGeometryDlg::kRows[5].initialId)->setText("0.9");  // b8 above yt
  dialog->RefreshPreview();
  EXPECT_TRUE(pane.IsStale());
  // 39 is the length of the fixed beginning including its last blank. The reason that follows is
  // not compared.
  EXPECT_EQ(pane.Status().left(39), "The initial design could not be built: ");
  EXPECT_TRUE(services.Messages().empty());
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_FALSE(first.isEmpty());
}

// Whatever the pane and the preview buttons built, Cancel leaves every file
// of the case folder byte for byte as it was.
TEST_F(GeometryDialogTest, CancelAfterPreviewsLeavesTheCaseFolderAsItWas) {
  // A case with shape parameters, one with Bezier files and one that starts from a profile, so the
  // scratch copy is tried with different sets of input files.
  for (const char* example : {"pd-parsec4-de", "pd-bezier-de", "profile-naca-de"}) {
    SCOPED_TRACE(example);
    TempCase copy;
    CopyExample(copy, example);
    const Files before = Snapshot(copy);
    AppState caseState(copy.Folder());
    ScriptedServices caseServices;
    CKorvaneDoc caseDocument(caseState, caseServices);
    std::filesystem::path scratch;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<CGeometryDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->Edit(CGeometryDlg::kPitchChordId)->setText("0.75");
      d->Button(CGeometryDlg::kPreviewPressureId)->click();
      d->Edit(CGeometryDlg::kStaggerId)->setText("5");
      // Stands for the end of the pause after an edit, so that the automatic redraw is covered
      // along with both buttons.
      d->RefreshPreview();
      d->Button(CGeometryDlg::kPreviewBladeId)->click();
      EXPECT_GT(d->Pane()->BladePoints(), 0);
      // Copied out while the dialog exists; the path is needed after the command has returned and
      // the dialog is gone.
      scratch = d->PreviewFolder();
      d->CancelButton()->click();
    });
    caseDocument.OnGeometryOptions();
    EXPECT_TRUE(caseServices.Messages().empty()) << caseServices.Messages().front();
    EXPECT_EQ(Snapshot(copy), before);
    EXPECT_EQ(caseServices.Repaints(), 0);
    // The scratch copy goes with the dialog.
    EXPECT_FALSE(scratch.empty());
    // An empty path does not exist either, so this check means something only together with the
    // one before it, which shows that a preview did make a folder.
    EXPECT_FALSE(std::filesystem::exists(scratch));
  }
}

// Previews touch neither the case folder nor the run state, so they work
// while a run works; OK then builds nothing in the folder the run uses.
TEST_F(GeometryDialogTest, PreviewsAreCheckedAndWorkDuringARun) {
  CopyExample(folder, "pd-parsec4-de");
  const Files before = Snapshot(folder);
  auto dialog = OpenDialog();

  dialog->Edit(CGeometryDlg::kPitchChordId)->setText("150");
  dialog->Button(CGeometryDlg::kPreviewBladeId)->click();
  // A refused entry is reported by message box here because a button asked for the preview; the
  // redraw after a pause only writes to the pane. Nothing is built in that case, so the pane stays
  // empty.
  EXPECT_EQ(services.Messages(), std::vector<std::string>{
                                     "Initial pitch/chord ratio: enter a number between 0 and 100."});
  EXPECT_EQ(dialog->focusWidget(), dialog->Edit(CGeometryDlg::kPitchChordId));
  EXPECT_EQ(dialog->Pane()->BladePoints(), 0);

  dialog->Edit(CGeometryDlg::kPitchChordId)->setText("0.8");
  state.runActive = true;
  for (int id : {CGeometryDlg::kPreviewBladeId, CGeometryDlg::kPreviewPressureId}) {
    dialog->Button(id)->click();
    // Still the one message about the pitch of 150. The previews during the run add none and both
    // draw the blade.
    EXPECT_EQ(services.Messages().size(), 1u);
    EXPECT_GT(dialog->Pane()->BladePoints(), 0);
  }
  EXPECT_EQ(Snapshot(folder), before);
  // Pressed while the run is still marked active, so the flag may be cleared only afterwards. OK
  // closes the dialog, but it builds no design and asks for no repaint, leaving the main window to
  // the run.
  dialog->OkButton()->click();
  state.runActive = false;
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(folder.Exists("BP34data.prn"));
  EXPECT_FALSE(folder.Exists("PresDist.prn"));
  EXPECT_EQ(services.Repaints(), 0);
}

TEST_F(GeometryDialogTest, FailedPreviewSaysWhy) {
  CopyExample(folder, "pd-parsec4-de");
  // Without this file the pressure preview cannot be completed, which provokes a failure that no
  // entry in the dialog causes.
  folder.Remove("Design.r");
  auto dialog = OpenDialog();
  dialog->Button(CGeometryDlg::kPreviewPressureId)->click();
  ASSERT_EQ(services.Messages().size(), 1u);
  // rfind with start 0 can match only at the beginning, so this tests for the prefix and leaves
  // the reason after it open.
  EXPECT_EQ(services.Messages()[0].rfind("The initial design could not be built: ", 0), 0u);
  EXPECT_EQ(services.Repaints(), 0);
  EXPECT_TRUE(dialog->Pane()->IsStale());
}

// An optimized parameter's lower bound may not lie above its upper bound:
// OK names the field and keeps the dialog open on it.
TEST_F(GeometryDialogTest, LowerBoundAboveUpperBoundKeepsTheDialogOpen) {
  CopyExample(folder, "pd-parsec4-de");
  const auto& rows = CGeometryDlg::kRows;
  struct Case {
    // Index into kRows, not the row number in the file: yt is 13 here and row 14 there.
    size_t row;
    bool optimize;
    const char* lower;
    const char* upper;
    const char* message;  // nullptr: accepted
  };
  // The message gives the lowest value of the field and the upper bound just entered: for alpha_te
  // that is -0.5 to -0.2. Equal bounds are allowed. The rule needs both a ticked box and a
  // parameter that the chosen type uses, which is why the reversed kc pair passes for PARSEC.
  const std::vector<Case> cases = {
      {13, true, "0.07", "0.05",
       "yt lower bound: enter a number between 0 and 0.05. The lower bound may not lie above the "
       "upper bound."},
      {13, true, "0.05", "0.05", nullptr},
      {13, false, "0.07", "0.05", nullptr},  // not optimized: the bounds are not used
      {0, true, "0.3", "-0.2",
       "alpha_te lower bound: enter a number between -0.5 and -0.2. The lower bound may not lie "
       "above the upper bound."},
      {15, true, "-1", "-2", nullptr},  // kc: not used by PARSEC
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rows[c.row].label) + " " + c.lower + " > " + c.upper);
    auto dialog = OpenDialog();
    const CGeometryDlg::RowSpec& spec = rows[c.row];
    // setChecked also works on a disabled box, which the kc case needs; a click on it would have
    // no effect.
    dialog->Button(spec.optimizeId)->setChecked(c.optimize);
    dialog->Edit(spec.lowerId)->setText(QString::fromLatin1(c.lower));
    dialog->Edit(spec.upperId)->setText(QString::fromLatin1(c.upper));
    const size_t before = services.Messages().size();
    dialog->OkButton()->click();
    if (c.message == nullptr) {
      EXPECT_EQ(services.Messages().size(), before);
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
    } else {
      ASSERT_EQ(services.Messages().size(), before + 1);
      EXPECT_EQ(services.Messages().back(), c.message);
      EXPECT_TRUE(dialog->isVisible());
      // The focus goes to the lower bound, the field the message names, although changing the
      // upper one would also settle the conflict.
      EXPECT_EQ(dialog->focusWidget(), dialog->Edit(spec.lowerId));
    }
  }
}

TEST_F(GeometryDialogTest, EveryFieldHasANameAndATooltip) {
  auto dialog = OpenDialog();
  std::set<std::string> names;
  for (const CGeometryDlg::RowSpec& spec : CGeometryDlg::kRows) {
    for (int id : {spec.initialId, spec.optimizeId, spec.lowerId, spec.upperId}) {
      QWidget* field = dialog->Control(id);
      EXPECT_FALSE(field->toolTip().isEmpty()) << id;
      // insert reports false for a name already in the set, so two fields that a screen reader
      // would announce alike fail here, and so do two without a name.
      EXPECT_TRUE(names.insert(field->accessibleName().toStdString()).second)
          << field->accessibleName().toStdString();
    }
  }
  for (int id : {CGeometryDlg::kPitchChordId, CGeometryDlg::kStaggerId, CGeometryDlg::kPanelLengthId,
                 CGeometryDlg::kCamberFileId, CGeometryDlg::kThicknessFileId}) {
    EXPECT_FALSE(dialog->Control(id)->toolTip().isEmpty()) << id;
    EXPECT_FALSE(dialog->Control(id)->accessibleName().isEmpty()) << id;
  }
  // Angles come in two units in this dialog: the shape parameters in radians and the stagger in
  // degrees. The tooltip has to say which one a field expects.
  EXPECT_NE(dialog->Control(CGeometryDlg::kRows[0].initialId)->toolTip().indexOf("radians"), -1);
  EXPECT_NE(dialog->Control(CGeometryDlg::kStaggerId)->toolTip().indexOf("degrees"), -1);
}

TEST_F(GeometryDialogTest, TabOrderFollowsTheArrangement) {
  auto dialog = OpenDialog();
  const auto& rows = CGeometryDlg::kRows;
  // Type section, spacing, the thickness table (rle first), the camber
  // table (gamma_le, then the b0/b1 choice), previews, OK, Cancel.
  const std::vector<QWidget*> expected = {
      dialog->Control(CGeometryDlg::kParsecId),       dialog->Control(CGeometryDlg::kDegree2Id),
      dialog->Control(CGeometryDlg::kDegree3Id),      dialog->Control(CGeometryDlg::kScaleId),
      dialog->Control(CGeometryDlg::kBezierId),       dialog->Control(CGeometryDlg::kCamberFileId),
      dialog->Control(CGeometryDlg::kOptimizeCamberId), dialog->Control(CGeometryDlg::kThicknessFileId),
      dialog->Control(CGeometryDlg::kOptimizeThicknessId), dialog->Control(CGeometryDlg::kBp3333Id),
      dialog->Control(CGeometryDlg::kPitchChordId),   dialog->Control(CGeometryDlg::kStaggerId),
      dialog->Control(CGeometryDlg::kPanelLengthId),  dialog->Control(rows[9].initialId),
      dialog->Control(rows[9].optimizeId),            dialog->Control(rows[9].lowerId),
      dialog->Control(rows[9].upperId),               dialog->Control(rows[5].initialId)};
  QWidget* at = expected.front();
  for (size_t i = 1; i < expected.size(); ++i) {
    // Walks on from the control really reached, so the list is checked as one unbroken path from
    // the type section to the first rows of the thickness table; after a wrong stop, later steps
    // can fail as well.
    at = NextTabStop(at);
    EXPECT_EQ(at, expected[i]) << i;
  }
  // The b0/b1 choice comes after the gamma_le row.
  QWidget* walk = dialog->Control(rows[8].upperId);
  // The rest of the order is tested at its joints only: from the gamma_le row to the b0/b1 choice,
  // from the last camber row to the previews, and from there to OK and Cancel.
  EXPECT_EQ(NextTabStop(walk), dialog->Control(CGeometryDlg::kB0Id));
  walk = dialog->Control(rows[0].upperId);  // alpha_te ends the camber table
  EXPECT_EQ(NextTabStop(walk), dialog->Control(CGeometryDlg::kPreviewBladeId));
  EXPECT_EQ(NextTabStop(dialog->Control(CGeometryDlg::kPreviewPressureId)), dialog->OkButton());
  EXPECT_EQ(NextTabStop(dialog->OkButton()), dialog->CancelButton());
}

// Every text gets the room it asks for, also with a font twice the size.
TEST_F(GeometryDialogTest, TextsFitAtNormalAndDoubleSize) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    auto dialog = std::make_unique<CGeometryDlg>(state, services);
    QFont font = dialog->font();
    // Needs a font with a size in points, as pointSizeF() gives -1 for a size set in pixels. The
    // font is changed after the dialog has been built, so its widgets must follow the change.
    font.setPointSizeF(font.pointSizeF() * scale);
    dialog->setFont(font);
    dialog->show();
    // The size the layout asks for; the offscreen screen is smaller than
    // a display at double scale would be.
    dialog->resize(dialog->sizeHint());
    // Carries out the resize and the layout that are still pending; before that the children could
    // report their old sizes.
    QApplication::processEvents();
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      // Only labels and buttons are measured, since their text cannot scroll. An edit may be
      // narrower than its content.
      if (qobject_cast<QLabel*>(child) == nullptr && qobject_cast<QAbstractButton*>(child) == nullptr) {
        continue;
      }
      EXPECT_GE(child->width(), child->sizeHint().width()) << child->objectName().toStdString();
      EXPECT_GE(child->height(), child->sizeHint().height());
    }
  }
}

}  // namespace
}  // namespace korvane
