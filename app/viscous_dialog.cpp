/*
 * Edits the boundary-layer options of one case in a modal dialog and turns the result into the
 * presence, content or absence of the case's options file. EditViscousOptions reads the file,
 * hands the values to CViscousDlg::SetOptions and runs the dialog until it is cancelled or the
 * result has been stored. The dialog keeps the last accepted values in options_ and lets accept
 * replace them as a whole once the fields in use have been read. Whether the marches are on is
 * held by the group box alone, so a caller asks Enabled() before it uses Options().
 */
#include "app/viscous_dialog.h"

#include "app/korvane_doc.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/dialog_fields.h"
#include "base/console.h"
#include "base/window_services.h"

namespace korvane {
namespace {

// The largest weight a term may carry: beyond it the term swamps the error.
constexpr double kMaxWeight = 1e6;

}  // namespace

// Builds the form row by row. The services are kept by reference for the refusal messages in
// accept, so they must outlive the dialog.
CViscousDlg::CViscousDlg(WindowServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setWindowTitle(QStringLiteral("Boundary layers"));
  setObjectName(QStringLiteral("CViscousDlg"));

  march_ = new QGroupBox(QStringLiteral("&March boundary layers in the run (Viscous.r)"), this);
  march_->setCheckable(true);
  march_->setToolTip(QStringLiteral(
      "On: every design of a run is given integral boundary layers (Thwaites, e^N transition, "
      "Head) and the final design's are written to BLayer.prn. Off: the run is inviscid."));
  reynolds_ =
      DescribedEdit(march_, QString(), QStringLiteral("Reynolds number"),
                    QStringLiteral("Chord Reynolds number on the inlet velocity, W1 c / nu"));
  ncrit_ =
      DescribedEdit(march_, QString(), QStringLiteral("Critical amplification N"),
                    QStringLiteral("N of the e^N transition method: 9 for a quiet stream, lower "
                                   "for a turbulent one (no unit)"));
  auto* grid = new QGridLayout(march_);
  grid->addWidget(new QLabel(QStringLiteral("Reynolds number:"), march_), 0, 0);
  grid->addWidget(reynolds_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Critical N:"), march_), 0, 2);
  grid->addWidget(ncrit_, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Penalize"), march_), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("above the limit"), march_), 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("with the weight"), march_), 1, 3);
  const struct {
    ViscousTerm term;
    const char* label;
    const char* limitTip;
  } kRows[] = {
      {ViscousTerm::kLoss, "&Loss coefficient",
       "Loss coefficient (drag coefficient for an isolated section) above which the design is "
       "penalized; a separated design counts as 1"},
      {ViscousTerm::kSeparation, "&Separated chord",
       "Chord fraction with separated layers, both surfaces, above which the design is "
       "penalized"},
      {ViscousTerm::kDiffusionFactor, "&Diffusion factor",
       "Lieblein's diffusion factor above which the design is penalized (designs keep below "
       "0.45-0.5)"},
  };
  int line = 2;
  for (const auto& row : kRows) {
    // The enum value is the index here, while SetOptions and accept pair rows_[k] with terms[k].
    // The order of the enum and of the options' terms must therefore stay the same; the order of
    // kRows only decides the order on screen.
    Row& r = rows_[static_cast<size_t>(row.term)];
    r.check = new QCheckBox(QString::fromLatin1(row.label), march_);
    r.check->setToolTip(QStringLiteral("The figure enters the objective as a penalty"));
    // The ampersand marks the shortcut key of the check box and has no place in a field's name:
    // "&Loss coefficient" gives "Loss coefficient limit" and "Loss coefficient weight".
    const QString name = QString::fromLatin1(row.label).remove(QLatin1Char('&'));
    r.limit = DescribedEdit(march_, QString(), name + QStringLiteral(" limit"),
                            QString::fromLatin1(row.limitTip));
    r.weight = DescribedEdit(march_, QString(), name + QStringLiteral(" weight"),
                             QStringLiteral("Weight of the part of the figure above its limit, "
                                            "added to the design's penalty (no unit)"));
    grid->addWidget(r.check, line, 0);
    grid->addWidget(r.limit, line, 1, 1, 2);
    grid->addWidget(r.weight, line, 3);
    connect(r.check, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    ++line;
  }
  connect(march_, &QGroupBox::toggled, this, [this] { UpdateEnabled(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CViscousDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(march_);
  layout->addWidget(buttons);
  // Comes last because a group box made checkable starts out checked: switching it off here emits
  // toggled, and UpdateEnabled then goes through the limit and weight fields of all rows, which
  // must exist by now.
  SetOptions(false, ViscousOptions{});
}

// Fills the widgets from options and keeps a copy, from which accept takes the values it does not
// read from a field.
void CViscousDlg::SetOptions(bool enabled, const ViscousOptions& options) {
  options_ = options;
  march_->setChecked(enabled);
  reynolds_->setText(QString::fromStdString(FormatFieldNumber(options.reynolds)));
  ncrit_->setText(QString::fromStdString(FormatFieldNumber(options.ncrit)));
  for (size_t k = 0; k < rows_.size(); ++k) {
    // Only a flag of exactly 1 ticks the box; any other value shows as off and is stored as 0 at
    // the next accept with the marches on.
    rows_[k].check->setChecked(options.terms[k].flag == 1);
    rows_[k].limit->setText(QString::fromStdString(FormatFieldNumber(options.terms[k].limit)));
    rows_[k].weight->setText(QString::fromStdString(FormatFieldNumber(options.terms[k].weight)));
  }
  UpdateEnabled();
}

bool CViscousDlg::Enabled() const { return march_->isChecked(); }

// Runs after either kind of check box changes. A term's two fields are open only when both the
// group and the term are ticked; the term's own box follows the group alone, so it can still be
// ticked again.
void CViscousDlg::UpdateEnabled() {
  // The group's check enables its children; a term's fields follow its box.
  for (const Row& row : rows_) {
    const bool on = march_->isChecked() && row.check->isChecked();
    row.limit->setEnabled(on);
    row.weight->setEnabled(on);
  }
}

// With the marches off the fields are not read: the dialog closes even over a half-typed number,
// and options_ keeps its earlier values.
void CViscousDlg::accept() {
  if (!march_->isChecked()) {
    QDialog::accept();
    return;
  }
  // Works on a copy, so a refused field leaves options_ as it was even when earlier fields were
  // read well.
  ViscousOptions read = options_;
  FieldProblem problem;
  // The && stops at the first field that fails, and the loop below then does not start, so problem
  // describes the topmost bad entry and is not overwritten by a later one.
  bool ok = ReadNumberField(reynolds_, kMinReynolds, kMaxReynolds, &read.reynolds, &problem) &&
            ReadNumberField(ncrit_, kMinNcrit, kMaxNcrit, &read.ncrit, &problem);
  for (size_t k = 0; ok && k < rows_.size(); ++k) {
    ViscousTermSetting& term = read.terms[k];
    term.flag = rows_[k].check->isChecked() ? 1 : 0;
    // An unticked term keeps the limit and weight it had before; text left in its disabled fields
    // is neither checked nor stored.
    if (term.flag == 0) continue;
    ok = ReadNumberField(rows_[k].limit, 0.0, kNoUpperLimit, &term.limit, &problem) &&
         ReadNumberField(rows_[k].weight, 0.0, kMaxWeight, &term.weight, &problem);
  }
  if (!ok) {
    RefuseField(services_, problem);
    return;
  }
  options_ = read;
  QDialog::accept();
}

void EditViscousOptions(const CaseFolder& folder, WindowServices& services, QWidget* parent,
                        Console* log) {
  NullConsole quiet;
  ViscousOptions options;
  const bool present = HasViscousOptions(folder);
  if (present) {
    if (const Status read = ReadViscousOptions(folder, &options, quiet); !read) {
      services.ShowMessage(read.message + "\nThe dialog shows the default values.");
      // A failed read may have filled some of the values, so they are all set back to match what
      // the message says.
      options = ViscousOptions{};
    }
  }
  CViscousDlg dialog(services, parent);
  dialog.SetOptions(present, options);
  // Reports a failure and tells whether the loop may end: an empty reason means success, any other
  // text is shown, logged when there is a log, and answered with false.
  auto saved = [&](const std::string& why) {
    if (why.empty()) return true;
    const std::string text = SaveFailedMessage("boundary-layer", why);
    if (log != nullptr) log->Print("\n%s\n", text.c_str());
    services.ShowMessage(text);
    return false;
  };
  // The same dialog object is run again after a failure, which is how the user's entries survive.
  // Cancel ends the loop with nothing further written or removed.
  while (dialog.exec() == QDialog::Accepted) {
    if (!dialog.Enabled()) {
      // No file: the case's runs are inviscid again.
      std::error_code error;
      // remove also returns false when there was nothing to delete, so error decides: a file that
      // has vanished in the meantime counts as removed.
      if (present && !std::filesystem::remove(folder.Resolve(kViscousFileName), error) && error) {
        if (!saved("Cannot remove " + std::string(kViscousFileName) + ": " + error.message())) {
          continue;
        }
      }
      return;
    }
    StringConsole console;
    const Status written = WriteViscousOptions(folder, dialog.Options(), console);
    if (saved(written ? std::string() : written.message)) return;
  }
}

}  // namespace korvane
