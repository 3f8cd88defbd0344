// The constraints dialog and its command: filling from the constraint
// files, the percentage group, the checks on OK, the files OK writes,
// Cancel, and the round trip of the example cases.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/constraints_dialog.h"
#include "app/korvane_doc.h"
#include "app/app_state.h"
#include "run/constraint_options.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

using Files = std::map<std::string, std::string>;
using Dlg = CConstraintsDlg;

// Takes the folder as an argument because the round trip test fills a separate copy for each
// example, while the other tests fill the fixture's folder.
void CopyExample(const TempCase& folder, const std::string& name) { folder.CopyExample(name); }

// Maps the name of each entry directly in the case folder to its content, so comparing two
// snapshots with == reveals an added, removed or changed file in one check. It does not descend
// into subfolders. The map sorts by name, which makes the unspecified order of the directory
// iterator irrelevant.
Files Snapshot(const TempCase& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = folder.Read(name);
  }
  return files;
}

// A constraint file whose every value differs: row r holds flag r % 2,
// upper 0.01 r + 0.5, lower 0.01 r, weight r; the count rows 3 and 1.
const char* const kDistinctFile =
    "0 12.500000 33.000000 7.250000\n"
    "0 0.520000 0.020000 2.000000\n"
    "1 0.530000 0.030000 3.000000\n"
    "0 0.540000 0.040000 4.000000\n"
    "1 0.550000 0.050000 5.000000\n"
    "0 0.560000 0.060000 6.000000\n"
    "1 0.570000 0.070000 7.000000\n"
    "0 0.580000 0.080000 8.000000\n"
    "1 0.590000 0.090000 9.000000\n"
    "0 0.600000 0.100000 10.000000\n"
    "1 0.610000 0.110000 11.000000\n"
    "0 0.620000 0.120000 12.000000\n"
    "1 0.630000 0.130000 13.000000\n"
    "0 0.640000 0.140000 14.000000\n"
    "1 0.650000 0.150000 15.000000\n"
    "0 0.660000 0.160000 16.000000\n"
    "1 0.670000 0.170000 17.000000\n"
    "0 0.680000 0.180000 18.000000\n"
    "1 3 1 19.000000\n"
    "0 0.700000 0.200000 20.000000\n"
    "1 0.710000 0.210000 21.000000\n"
    "0 4 2 22.000000\n";

// The next widget in the focus chain that Tab can stop at.
QWidget* NextTabStop(QWidget* widget) {
  // The focus chain is a ring, so the walk ends at the latest when it is back at the starting
  // widget, which is then the result. Only the focus policy is looked at: a label, which takes no
  // focus, is passed over, but a disabled control still counts as a stop although a real Tab press
  // would skip it.
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
  return next;
}

// Each test gets a temporary case folder of its own, with the state, the scripted services and the
// document built on it. There are two ways in: RunCommand goes through the document's command and
// so covers reading and writing the files, while OpenDialog gives the test a dialog it owns and
// can still examine after OK.
class ConstraintsDialogTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared below, not in the order of this list:
  // folder has to come before state, which takes its path, and state and services before document,
  // which is built from both.
  ConstraintsDialogTest() : state(folder.Folder()), document(state, services) {}

  // The command does not return until its modal dialog is closed, so the script has to be queued
  // beforehand. The zero-delay timer fires inside the dialog's event loop, when the dialog is the
  // active modal widget and can be clicked and filled.
  void RunCommand(const std::function<void(Dlg&)>& script) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<Dlg*>(QApplication::activeModalWidget());
      // The assertion leaves only this lambda, not the test. ran then stays false, and the check
      // after the command fails too.
      ASSERT_NE(dialog, nullptr);
      ran = true;
      script(*dialog);
      // A refused OK or a failed assertion in the script leaves the dialog open. Without this
      // rejection the modal loop would go on and the test would hang.
      if (dialog->isVisible()) dialog->reject();
    });
    document.OnConstraints();
    // Guards against an empty success: if no dialog had come up, none of the expectations in the
    // script would have run.
    EXPECT_TRUE(ran);
  }

  // Uses show() instead of a modal loop, so control returns to the test at once. The dialog has to
  // be shown because the tests tell the outcome of OK by isVisible(): an accepted dialog is
  // hidden, a refused one stays.
  std::unique_ptr<Dlg> OpenDialog() {
    auto dialog = std::make_unique<Dlg>(services);
    dialog->SetOptions(ReadConstraintOptions(folder.Folder(), console));
    dialog->show();
    return dialog;
  }

  // Looks a row up by its line in the constraint file, since the order of kRows differs from it:
  // rle is kRows[0] but file row 11. An unknown number records a failure and returns the first
  // entry, because the ASSERT macros cannot be used in a function that returns a value.
  const Dlg::RowSpec& RowOfFile(int fileRow) {
    for (const Dlg::RowSpec& spec : Dlg::kRows) {
      if (spec.fileRow == fileRow) return spec;
    }
    ADD_FAILURE() << "no row " << fileRow;
    return Dlg::kRows[0];
  }

  TempCase folder;
  AppState state;
  ScriptedServices services;
  CKorvaneDoc document;
  StringConsole console;
};

TEST_F(ConstraintsDialogTest, RowsCoverEveryFileRowOnce) {
  std::set<int> rows;
  for (const Dlg::RowSpec& spec : Dlg::kRows) rows.insert(spec.fileRow);
  EXPECT_EQ(rows.size(), Dlg::kRows.size());
  EXPECT_EQ(*rows.begin(), 2);
  EXPECT_EQ(*rows.rbegin(), 22);
}

// Distinct values make a mix-up of controls visible. With lower and upper exchanged, for example,
// the upper edit of row 5 would show 0.05 instead of 0.55.
TEST_F(ConstraintsDialogTest, FillsEveryControlFromTheFileRows) {
  folder.Write("Cnstrain.r", "Limits.r\n0");
  folder.Write("Limits.r", kDistinctFile);
  auto dialog = OpenDialog();
  const Dlg& d = *dialog;
  // Header order method, PB, PE, PG; the edits show PG, PB, PE.
  EXPECT_TRUE(d.Button(Dlg::kImmuneId)->isChecked());
  // The edits drop trailing zeros: 7.250000 in the file appears as 7.25, and 33.000000 as 33.
  EXPECT_EQ(d.Edit(Dlg::kPgId)->text(), "7.25");
  EXPECT_EQ(d.Edit(Dlg::kPbId)->text(), "12.5");
  EXPECT_EQ(d.Edit(Dlg::kPeId)->text(), "33");
  for (const Dlg::RowSpec& spec : Dlg::kRows) {
    SCOPED_TRACE(spec.label + std::string(" row ") + std::to_string(spec.fileRow));
    const int r = spec.fileRow;
    EXPECT_EQ(d.Button(spec.checkId)->isChecked(), r % 2 == 1);
    EXPECT_EQ(d.Edit(spec.weightId)->text(), QString::number(r));
    // Rows 19 and 22 hold counts of inflection points, which are whole numbers in the file and so
    // cannot follow the 0.01 r pattern.
    if (r == 19) {
      EXPECT_EQ(d.Edit(spec.upperId)->text(), "3");
      EXPECT_EQ(d.Edit(spec.lowerId)->text(), "1");
    } else if (r == 22) {
      EXPECT_EQ(d.Edit(spec.upperId)->text(), "4");
      EXPECT_EQ(d.Edit(spec.lowerId)->text(), "2");
    } else {
      // Compared as numbers with a small tolerance, because 0.01 * r + 0.5 is computed in binary
      // and need not be the very value that the text, such as 0.57 for r = 7, converts to.
      EXPECT_DOUBLE_EQ(d.Edit(spec.upperId)->text().toDouble(), 0.01 * r + 0.5);
      EXPECT_DOUBLE_EQ(d.Edit(spec.lowerId)->text().toDouble(), 0.01 * r);
    }
  }
  // The flag 0 that starts the header selects the immune system method, and that method is the one
  // that uses the percentages.
  for (int id : Dlg::kPercentageGroup) EXPECT_TRUE(d.Control(id)->isEnabled()) << id;
}

// The data file is found through a pointer file, so the chain can end in two places. Without
// Cnstrain.r the reading stays silent; a pointer to a file that does not exist is reported on the
// console. Both leave neither method chosen, and the percentage group is then disabled as it is
// for the penalty function.
TEST_F(ConstraintsDialogTest, MissingFilesOpenWithNoMethodAndZeros) {
  struct Case {
    const char* name;
    std::function<void(const TempCase&)> setUp;
    const char* console;
  };
  const std::vector<Case> cases = {
      {"no pointer file", [](const TempCase&) {}, ""},
      {"no data file", [](const TempCase& f) { f.Write("Cnstrain.r", "Gone.r\n0"); },
       "\nError opening Gone.r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCase empty;
    c.setUp(empty);
    // The cases share the fixture's console. The text of the previous case has to go, since the
    // comparison below is for the exact content.
    console.Clear();
    Dlg dialog(services);
    dialog.SetOptions(ReadConstraintOptions(empty.Folder(), console));
    EXPECT_EQ(console.Text(), c.console);
    EXPECT_FALSE(dialog.Button(Dlg::kImmuneId)->isChecked());
    EXPECT_FALSE(dialog.Button(Dlg::kPenaltyId)->isChecked());
    for (int id : Dlg::kPercentageGroup) EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    EXPECT_EQ(dialog.Edit(Dlg::kPgId)->text(), "0");
    EXPECT_EQ(dialog.Edit(Dlg::kRows[20].weightId)->text(), "0");
  }
}

TEST_F(ConstraintsDialogTest, MethodButtonsSwitchThePercentageGroup) {
  CopyExample(folder, "pd-parsec4-de");  // penalty function
  auto dialog = OpenDialog();
  for (int id : Dlg::kPercentageGroup) EXPECT_FALSE(dialog->Control(id)->isEnabled()) << id;
  dialog->Button(Dlg::kImmuneId)->click();
  for (int id : Dlg::kPercentageGroup) EXPECT_TRUE(dialog->Control(id)->isEnabled()) << id;
  // Entered while the field is enabled. Switching back to the penalty function must not discard
  // it, which the value 40 read after OK confirms.
  dialog->Edit(Dlg::kPbId)->setText("40");
  dialog->Button(Dlg::kPenaltyId)->click();
  for (int id : Dlg::kPercentageGroup) EXPECT_FALSE(dialog->Control(id)->isEnabled()) << id;
  // Disabled, still exchanged.
  dialog->Button(Dlg::kOkId)->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->Options().method, kPenaltyMethod);
  EXPECT_DOUBLE_EQ(dialog->Options().pb, 40.0);
}

TEST_F(ConstraintsDialogTest, RangeViolationsKeepTheDialogOpenOnTheField) {
  CopyExample(folder, "pd-parsec4-immune");  // the percentages are enabled
  struct Case {
    int fileRow;  // 0: a percentage
    int id;       // the control, or for rows: 0 lower, 1 upper, 2 weight
    const char* text;
    const char* message;  // nullptr: accepted
  };
  // Pairs on either side of a limit show that the bounds themselves are allowed: 1.5 passes for
  // b15 and 1.6 does not. The inflection point rows have a second rule: 2.5 lies between 0 and 5
  // but is refused because it is not a whole number.
  const std::vector<Case> cases = {
      {0, Dlg::kPgId, "100", nullptr},
      {0, Dlg::kPgId, "100.5", "Antigens (PG): enter a number between 0 and 100."},
      {0, Dlg::kPbId, "-1", "Antibodies (PB): enter a number between 0 and 100."},
      {0, Dlg::kPeId, "x", "Exposure (PE): enter a number between 0 and 100."},
      {11, 1, "100", nullptr},
      {11, 1, "101", "rle upper bound: enter a number between 0 and 100."},
      {15, 0, "2.5", "yt lower bound: enter a number between 0 and 2."},
      {4, 1, "1.5", nullptr},
      {4, 1, "1.6", "b15 upper bound: enter a number between 0 and 1.5."},
      {6, 0, "-0.5", nullptr},
      {6, 0, "-0.6", "b2 lower bound: enter a number between -0.5 and 1."},
      {20, 1, "1000", nullptr},
      {17, 0, "1001", "curvature at xc lower bound: enter a number between 0 and 1000."},
      {22, 1, "5", nullptr},
      {22, 1, "6",
       "number of inflection points (t.e.), thickness, upper bound: enter a whole number between "
       "0 and 5."},
      {19, 0, "2.5",
       "number of inflection points (t.e.), camber, lower bound: enter a whole number between 0 "
       "and 5."},
      {19, 0, "-1",
       "number of inflection points (t.e.), camber, lower bound: enter a whole number between 0 "
       "and 5."},
      {2, 2, "1000", nullptr},
      {2, 2, "1000.1", "alpha_te weight: enter a number between 0 and 1000."},
  };
  // A disabled percentage cannot take the focus; the message names it.
  {
    auto dialog = OpenDialog();
    dialog->Button(Dlg::kPenaltyId)->click();
    dialog->Edit(Dlg::kPbId)->setText("120");
    dialog->Button(Dlg::kOkId)->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(services.Messages().back(),
              "Antibodies (PB): enter a number between 0 and 100.\nThe field is disabled for the "
              "current choice.");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileRow) + "/" + std::to_string(c.id) + " = \"" + c.text + "\"");
    auto dialog = OpenDialog();
    int id = c.id;
    if (c.fileRow != 0) {
      const Dlg::RowSpec& spec = RowOfFile(c.fileRow);
      // For a row, the case's id is only a selector: {15, 0, "2.5"} means the lower edit of file
      // row 15, the yt lower bound. With file row 0 it is already the control's id and is used as
      // it stands.
      id = c.id == 0 ? spec.lowerId : c.id == 1 ? spec.upperId : spec.weightId;
    }
    QLineEdit* edit = dialog->Edit(id);
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromLatin1(c.text));
    // Messages accumulate over the cases, and the disabled field above has already left one, so
    // the checks look at the increase and at the last entry.
    const size_t before = services.Messages().size();
    dialog->Button(Dlg::kOkId)->click();
    if (c.message == nullptr) {
      EXPECT_EQ(services.Messages().size(), before);
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_FALSE(dialog->isVisible());
    } else {
      ASSERT_EQ(services.Messages().size(), before + 1);
      EXPECT_EQ(services.Messages().back(), c.message);
      EXPECT_TRUE(dialog->isVisible());
      // The dialog's own focusWidget() remembers which child was given the focus even if the
      // window is not the active one, so the check does not depend on the window system.
      EXPECT_EQ(dialog->focusWidget(), edit);
    }
  }
}

// A constrained quantity's lower bound may not lie above its upper bound;
// an unconstrained row is not checked.
TEST_F(ConstraintsDialogTest, LowerBoundAboveUpperBoundKeepsTheDialogOpen) {
  CopyExample(folder, "pd-parsec4-immune");
  struct Case {
    int fileRow;
    bool constrain;
    const char* lower;
    const char* upper;
    const char* message;  // nullptr: accepted
  };
  // The refusal quotes the upper bound just entered as the limit: with 0.02 over 0.01 the rle
  // range reads 0 to 0.01, although the field itself goes up to 100. Equal bounds are accepted,
  // and so is the same reversed pair once the row is unconstrained.
  const std::vector<Case> cases = {
      {11, true, "0.02", "0.01",
       "rle lower bound: enter a number between 0 and 0.01. The lower bound may not lie above "
       "the upper bound."},
      {11, true, "0.01", "0.01", nullptr},
      {11, false, "0.02", "0.01", nullptr},
      {22, true, "3", "2",
       "number of inflection points (t.e.), thickness, lower bound: enter a whole number between "
       "0 and 2. The lower bound may not lie above the upper bound."},
      {2, true, "1.2", "0.3",
       "alpha_te lower bound: enter a number between 0 and 0.3. The lower bound may not lie "
       "above the upper bound."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileRow) + " " + c.lower + " > " + c.upper);
    auto dialog = OpenDialog();
    const Dlg::RowSpec& spec = RowOfFile(c.fileRow);
    // Sets the state outright, whatever the example holds for this row; a click would toggle it.
    dialog->Button(spec.checkId)->setChecked(c.constrain);
    dialog->Edit(spec.lowerId)->setText(QString::fromLatin1(c.lower));
    dialog->Edit(spec.upperId)->setText(QString::fromLatin1(c.upper));
    const size_t before = services.Messages().size();
    dialog->Button(Dlg::kOkId)->click();
    if (c.message == nullptr) {
      EXPECT_EQ(services.Messages().size(), before);
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
    } else {
      ASSERT_EQ(services.Messages().size(), before + 1);
      EXPECT_EQ(services.Messages().back(), c.message);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(dialog->focusWidget(), dialog->Edit(spec.lowerId));
    }
  }
}

TEST_F(ConstraintsDialogTest, EveryFieldHasANameAndATooltip) {
  auto dialog = OpenDialog();
  std::set<std::string> names;
  for (const Dlg::RowSpec& spec : Dlg::kRows) {
    for (int id : {spec.checkId, spec.lowerId, spec.upperId, spec.weightId}) {
      QWidget* field = dialog->Control(id);
      EXPECT_FALSE(field->toolTip().isEmpty()) << id;
      // The second member of insert's result is false if the name was already there. Two fields
      // without any name would also collide, on the empty string.
      EXPECT_TRUE(names.insert(field->accessibleName().toStdString()).second)
          << "two fields named " << field->accessibleName().toStdString();
    }
  }
  for (int id : {Dlg::kPgId, Dlg::kPbId, Dlg::kPeId, Dlg::kImmuneId, Dlg::kPenaltyId}) {
    EXPECT_FALSE(dialog->Control(id)->toolTip().isEmpty()) << id;
  }
}

// OK stores the controls one after another and stops at the first refused value. The method, PG,
// and the flag and lower bound of rle come before the refused upper bound and are kept; that bound
// and the b8 weight after it still have the values from the file. The range check comes first
// here, so lower 0.004 above the old upper 0 is not what gets reported.
TEST_F(ConstraintsDialogTest, ValuesBeforeTheFailingOneKeepTheirNewContents) {
  CopyExample(folder, "pd-parsec4-de");
  auto dialog = OpenDialog();
  dialog->Button(Dlg::kImmuneId)->click();
  dialog->Edit(Dlg::kPgId)->setText("20");
  const Dlg::RowSpec& rle = Dlg::kRows[0];
  const Dlg::RowSpec& b8 = Dlg::kRows[1];
  dialog->Button(rle.checkId)->click();
  dialog->Edit(rle.lowerId)->setText("0.004");
  dialog->Edit(rle.upperId)->setText("200");  // refused
  dialog->Edit(b8.weightId)->setText("3");
  dialog->Button(Dlg::kOkId)->click();
  ASSERT_TRUE(dialog->isVisible());
  const ConstraintFile& o = dialog->Options();
  EXPECT_EQ(o.method, kImmuneSystemMethod);
  EXPECT_DOUBLE_EQ(o.pg, 20.0);
  // The options hold the rows in file order without the header line, so file row n is rows[n - 2];
  // rle, file row 11, is found at index 9.
  const ConstraintFileRow& rleRow = o.rows[static_cast<size_t>(rle.fileRow - 2)];
  EXPECT_EQ(rleRow.flag, 1);
  EXPECT_DOUBLE_EQ(rleRow.lower, 0.004);
  EXPECT_DOUBLE_EQ(rleRow.upper, 0.0);
  EXPECT_DOUBLE_EQ(o.rows[static_cast<size_t>(b8.fileRow - 2)].weight, 0.0);
}

// OK stores the values under the fixed name InterCon.r and redirects Cnstrain.r to it, whatever
// data file the case named before. That makes one file more than before, with the pointer file
// rewritten in place.
TEST_F(ConstraintsDialogTest, OkWritesThePointerAndTheDataFile) {
  folder.Write("Cnstrain.r", "Limits.r\n0");
  folder.Write("Limits.r", kDistinctFile);
  const Files before = Snapshot(folder);
  RunCommand([this](Dlg& d) {
    d.Button(Dlg::kPenaltyId)->click();
    // The click before this has disabled the percentages, yet the entry is stored: the expected
    // first line has 50.000000 in the PE place.
    d.Edit(Dlg::kPeId)->setText("50");
    const Dlg::RowSpec& count = RowOfFile(22);
    d.Edit(count.lowerId)->setText("0");
    d.Edit(count.upperId)->setText("5");
    const Dlg::RowSpec& zte = RowOfFile(16);
    d.Button(zte.checkId)->click();
    // Numbers are written with six decimals, so this one is rounded to 0.012346 in the file.
    d.Edit(zte.upperId)->setText("0.0123456");
    d.Edit(zte.lowerId)->setText("0.01");  // not above the upper bound
    d.Button(Dlg::kOkId)->click();
  });
  const Files after = Snapshot(folder);
  EXPECT_EQ(after.at("Limits.r"), before.at("Limits.r"));  // the old data file is left alone
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.at("Cnstrain.r"), "InterCon.r\n0");
  std::string expected = kDistinctFile;
  auto replaceLine = [&expected](int line, const std::string& text) {
    size_t begin = 0;
    for (int i = 1; i < line; ++i) begin = expected.find('\n', begin) + 1;
    expected.replace(begin, expected.find('\n', begin) - begin, text);
  };
  replaceLine(1, "1 12.500000 50.000000 7.250000");
  replaceLine(16, "1 0.012346 0.010000 16.000000");
  replaceLine(22, "0 5 0 22.000000");
  EXPECT_EQ(after.at("InterCon.r"), expected);
  EXPECT_TRUE(services.Messages().empty());
}

// In an empty case neither method button is down. The file records that as -1, distinct from 0 for
// the immune system and 1 for the penalty function.
TEST_F(ConstraintsDialogTest, OkWithNoMethodWritesMinusOne) {
  RunCommand([](Dlg& d) { d.Button(Dlg::kOkId)->click(); });
  const std::string written = folder.Read("InterCon.r");
  EXPECT_EQ(written.substr(0, written.find('\n')), "-1 0.000000 0.000000 0.000000");
  EXPECT_EQ(folder.Read("Cnstrain.r"), "InterCon.r\n0");
}

TEST_F(ConstraintsDialogTest, CancelWritesNothing) {
  CopyExample(folder, "pd-parsec4-immune");
  const Files before = Snapshot(folder);
  RunCommand([](Dlg& d) {
    d.Button(Dlg::kPenaltyId)->click();
    d.Edit(Dlg::kPgId)->setText("5");
    d.Edit(Dlg::kRows[0].weightId)->setText("500");
    d.Edit(Dlg::kRows[1].weightId)->setText("5000");  // out of range, not checked on Cancel
    d.Button(Dlg::kCancelId)->click();
  });
  EXPECT_EQ(Snapshot(folder), before);
  EXPECT_TRUE(services.Messages().empty());
}

// Opening and pressing OK rewrites the constraint files of every example
// byte for byte.
TEST_F(ConstraintsDialogTest, OkWithoutChangesRoundTripsEveryExample) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples")) {
    if (!entry.is_directory()) continue;
    // Case folders only: examples/python holds scripts.
    if (!std::filesystem::exists(entry.path() / "Optimizr.r")) continue;
    const std::string example = entry.path().filename().string();
    SCOPED_TRACE(example);
    // Folder, state, services and document are made anew for each example, so no message or
    // setting of one can hide or cause a difference in the next.
    TempCase copy;
    CopyExample(copy, example);
    const Files before = Snapshot(copy);
    AppState caseState(copy.Folder());
    ScriptedServices caseServices;
    CKorvaneDoc caseDocument(caseState, caseServices);
    // Does by hand what RunCommand does, as that helper is tied to the fixture's own document.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<Dlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->Button(Dlg::kOkId)->click();
      if (dialog->isVisible()) dialog->reject();
    });
    caseDocument.OnConstraints();
    EXPECT_TRUE(caseServices.Messages().empty());
    EXPECT_EQ(Snapshot(copy), before);
  }
  // A file with every value set comes back as it was.
  folder.Write("Cnstrain.r", "InterCon.r\n0");
  // The pointer already names InterCon.r, so OK overwrites the very file the dialog was filled
  // from. The text can come back unchanged because it is in the format OK writes: six decimals,
  // and whole numbers for the counts.
  folder.Write("InterCon.r", kDistinctFile);
  RunCommand([](Dlg& d) { d.Button(Dlg::kOkId)->click(); });
  EXPECT_EQ(folder.Read("InterCon.r"), kDistinctFile);
}

TEST_F(ConstraintsDialogTest, TabOrderFollowsTheArrangement) {
  auto dialog = OpenDialog();
  std::vector<QWidget*> expected = {dialog->Control(Dlg::kOkId), dialog->Control(Dlg::kCancelId),
                                    dialog->Control(Dlg::kImmuneId), dialog->Control(Dlg::kPenaltyId),
                                    dialog->Control(Dlg::kPgId), dialog->Control(Dlg::kPbId),
                                    dialog->Control(Dlg::kPeId)};
  for (const Dlg::RowSpec& spec : Dlg::kRows) {
    for (int id : {spec.checkId, spec.lowerId, spec.upperId, spec.weightId}) {
      expected.push_back(dialog->Control(id));
    }
  }
  // Each step starts from the expected control, not from the one reached, so one misplaced control
  // fails only the steps next to it. The case is empty and the percentages are therefore disabled,
  // which does not matter because NextTabStop goes by the focus policy alone.
  for (size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(NextTabStop(expected[i - 1]), expected[i]) << i;
  }
}

TEST_F(ConstraintsDialogTest, TextsFitAtNormalAndDoubleSize) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Dlg dialog(services);
    QFont font = dialog.font();
    // Relies on a font whose size is given in points; for a size in pixels pointSizeF() returns -1
    // and there would be nothing to scale.
    font.setPointSizeF(font.pointSizeF() * scale);
    dialog.setFont(font);
    dialog.show();
    // The size the layout asks for; the offscreen screen is smaller than
    // a display at double scale would be.
    dialog.resize(dialog.sizeHint());
    // Lets the pending resize and layout events take effect before the sizes are read.
    QApplication::processEvents();
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
      auto* label = qobject_cast<QLabel*>(child);
      if (label == nullptr && qobject_cast<QAbstractButton*>(child) == nullptr) continue;
      if (label != nullptr && label->wordWrap()) {
        // The size hint of a wrapping label assumes a width of its own choosing. What counts is
        // the height its text needs at the width it was really given.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        continue;
      }
      EXPECT_GE(child->width(), child->sizeHint().width()) << child->metaObject()->className();
      EXPECT_GE(child->height(), child->sizeHint().height())
          << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace korvane
