/*
 * Builds the form for a new case, keeps the fields that depend on other choices enabled only while
 * they count, and turns the fields into a NewCaseRequest on OK. UpdateCamber holds the enabling
 * rules, and accept depends on them: it reads the camber field only when that field is enabled.
 * CreateNewCase does the writing, and its result decides whether the dialog closes. The stored
 * request changes only after a successful write, so a refused field or a failed write leaves both
 * it and the typed values as they were.
 */
#include "app/new_case_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "app/dialog_fields.h"
#include "base/angle_limits.h"
#include "base/console.h"
#include "base/window_services.h"

namespace korvane {
namespace {

// The first item added to an empty combo box becomes the current one, so the order of the items
// also sets the default, for example bezier for the parameterization.
QComboBox* Choice(QWidget* parent, const QStringList& items, const QString& name,
                  const QString& tip) {
  auto* list = new QComboBox(parent);
  list->addItems(items);
  DescribeField(list, name, tip);
  return list;
}

}  // namespace

CNewCaseDlg::CNewCaseDlg(WindowServices& services, const QString& startFolder, QWidget* parent)
    : QDialog(parent), services_(services) {
  setWindowTitle(QStringLiteral("New Case from a Standard Profile"));
  setObjectName(QStringLiteral("CNewCaseDlg"));

  folder_ =
      DescribedEdit(this, startFolder, QStringLiteral("Case folder"),
                    QStringLiteral("The folder the case is written into: a new or empty one"));
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Case Folder"), folder_->text());
    // Cancelling the folder dialog returns an empty string; the path already in the field then
    // stays.
    if (!dir.isEmpty()) folder_->setText(dir);
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse);

  profile_ = Choice(
      this,
      {QStringLiteral("naca65-(12)10"), QStringLiteral("naca65-010"), QStringLiteral("naca0012"),
       QStringLiteral("naca4412"), QStringLiteral("c4-10"), QStringLiteral("dca-08")},
      QStringLiteral("Profile"),
      QStringLiteral("A standard section as designers write it: naca0012, naca4412, "
                     "naca65-010, naca65-(12)10 (CL0 1.2, 10 % thick), c4-10, "
                     "dca-08; any thickness of the family may be typed"));
  // With free typing, currentText can be a name outside the list. The dialog does not check it,
  // and accept hands it to CreateNewCase with only the surrounding blanks removed.
  profile_->setEditable(true);
  camber_ = DescribedEdit(this, QStringLiteral("30"), QStringLiteral("Camber angle"),
                          QStringLiteral("Camber angle of a C4 or DCA section, degrees"));
  pitchChord_ = DescribedEdit(this, QStringLiteral("1"), QStringLiteral("Pitch/chord ratio"),
                              QStringLiteral("Blade spacing over chord (no unit)"));
  stagger_ = DescribedEdit(this, QStringLiteral("30"), QStringLiteral("Stagger angle"),
                           QStringLiteral("Stagger angle of the cascade, degrees"));
  beta1_ = DescribedEdit(this, QStringLiteral("45"), QStringLiteral("Inlet flow angle"),
                         QStringLiteral("Inlet flow angle, degrees"));
  w1_ = DescribedEdit(this, QStringLiteral("1"), QStringLiteral("Inlet velocity"),
                      QStringLiteral("Inlet velocity W1 (the pressure distribution is on it)"));
  // UpdateCamber and accept test this list by index, with 0 meaning the pressure distribution. The
  // labels can be reworded freely, but the order cannot change without changing both methods.
  target_ = Choice(this, {QStringLiteral("pressure distribution"), QStringLiteral("profile")},
                   QStringLiteral("Target"),
                   QStringLiteral("Match the section's pressure distribution in the cascade, or "
                                  "its profile"));
  // Unlike the target labels, these texts go into the request word for word, as do those of the
  // optimizer and spacing lists, so rewording an item changes what CreateNewCase receives.
  parameterization_ = Choice(this,
                             {QStringLiteral("bezier"), QStringLiteral("parsec3"),
                              QStringLiteral("parsec4"), QStringLiteral("bp3333")},
                             QStringLiteral("Parameterization"),
                             QStringLiteral("How the designed blade is described"));
  optimizer_ = Choice(
      this,
      {QStringLiteral("de"), QStringLiteral("hde"), QStringLiteral("vbde"), QStringLiteral("iade"),
       QStringLiteral("simplex"), QStringLiteral("powell"), QStringLiteral("annealing"),
       QStringLiteral("fit")},
      QStringLiteral("Optimizer"),
      QStringLiteral("The optimizer of the case, with the example cases' settings; fit: a "
                     "least-squares fit of a profile target, every shape parameter free"));
  start_ = DescribedEdit(this, QString(), QStringLiteral("Start section"),
                         QStringLiteral("The section whose least-squares fit is the initial design "
                                        "of a pressure-distribution case; empty: the profile"));
  spacing_ = Choice(this,
                    {QStringLiteral("free"), QStringLiteral("pitch-fixed"),
                     QStringLiteral("fixed"), QStringLiteral("classic")},
                    QStringLiteral("Spacing"),
                    QStringLiteral("Spacing variables of a pressure-distribution case: both free "
                                   "around the case's spacing, the pitch/chord ratio fixed, both "
                                   "fixed, or the classic first population"));
  // For an editable list this signal comes with typed text as well as with a picked item, so the
  // camber field follows each keystroke.
  connect(profile_, &QComboBox::currentTextChanged, this, [this] { UpdateCamber(); });
  connect(start_, &QLineEdit::textChanged, this, [this] { UpdateCamber(); });
  connect(target_, &QComboBox::currentIndexChanged, this, [this] { UpdateCamber(); });

  auto* form = new QFormLayout;
  // A row that is a layout gets no buddy from the form: the label names its
  // field itself, so that its mnemonic works and shows as one.
  auto* folderLabel = new QLabel(QStringLiteral("Case &folder:"), this);
  folderLabel->setBuddy(folder_);
  form->addRow(folderLabel, folderRow);
  form->addRow(QStringLiteral("&Profile:"), profile_);
  form->addRow(QStringLiteral("&Camber angle (deg):"), camber_);
  form->addRow(QStringLiteral("Pitch/c&hord ratio:"), pitchChord_);
  form->addRow(QStringLiteral("&Stagger angle (deg):"), stagger_);
  form->addRow(QStringLiteral("&Inlet flow angle (deg):"), beta1_);
  form->addRow(QStringLiteral("Inlet &velocity:"), w1_);
  form->addRow(QStringLiteral("&Target:"), target_);
  form->addRow(QStringLiteral("P&arameterization:"), parameterization_);
  form->addRow(QStringLiteral("&Optimizer:"), optimizer_);
  form->addRow(QStringLiteral("Start sectio&n:"), start_);
  form->addRow(QStringLiteral("S&pacing:"), spacing_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CNewCaseDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The fields got their first values before the signals were connected, so the initial enabled
  // states have to be set here.
  UpdateCamber();
}

// Camber counts when either section in use takes it: the profile, or the start section while the
// target is the pressure distribution. With profile naca0012 and start dca-08 the camber field is
// enabled; switching the target to the profile disables it, because the start no longer counts.
void CNewCaseDlg::UpdateCamber() {
  const auto takesCamber = [](const QString& text) {
    // Only the beginning of the name is compared, without regard to case or outer blanks, so a
    // typed " C4-12" is recognized too.
    const QString name = text.trimmed().toLower();
    return name.startsWith(QLatin1String("c4")) || name.startsWith(QLatin1String("dca"));
  };
  // The start and the spacing belong to a pressure-distribution target.
  const bool pressure = target_->currentIndex() == 0;
  // Disabling keeps the text, so an entered start section is there again when the target is
  // switched back.
  start_->setEnabled(pressure);
  spacing_->setEnabled(pressure);
  camber_->setEnabled(takesCamber(profile_->currentText()) ||
                      (pressure && takesCamber(start_->text())));
}

void CNewCaseDlg::accept() {
  NewCaseRequest request;
  FieldProblem problem;
  // The chain stops at the first field that fails, so the problem describes just that one. Camber
  // comes after these four, although its row stands above theirs.
  bool ok = ReadNumberField(pitchChord_, 0.0, kNoUpperLimit, &request.pitchChord, &problem) &&
            ReadNumberField(stagger_, -kMaxStaggerDeg, kMaxStaggerDeg, &request.staggerDeg,
                            &problem) &&
            ReadNumberField(beta1_, -kMaxFlowAngleDeg, kMaxFlowAngleDeg, &request.beta1Deg,
                            &problem) &&
            ReadNumberField(w1_, 0.0, kNoUpperLimit, &request.W1, &problem);
  double camber = 0.0;
  // Text left in a disabled camber field cannot block OK; the request then keeps its initial
  // camber.
  if (ok && camber_->isEnabled()) {
    ok = ReadNumberField(camber_, 0.0, 80.0, &camber, &problem);
    request.camberDeg = camber;
  }
  if (!ok) {
    RefuseField(services_, problem);
    return;
  }
  request.caseDir = folder_->text().trimmed().toStdString();
  request.from = profile_->currentText().trimmed().toStdString();
  request.target = target_->currentIndex() == 0 ? "pd" : "profile";
  request.parameterization = parameterization_->currentText().toStdString();
  request.optimizer = optimizer_->currentText().toStdString();
  // For a profile target the start and spacing keep the request's initial values, whatever their
  // disabled fields show.
  if (request.target == "pd") {
    request.start = start_->text().trimmed().toStdString();
    request.spacing = spacing_->currentText().toStdString();
  }

  StringConsole summary;
  StringConsole reason;
  if (CreateNewCase(request, summary, reason) != 0) {
    // Trailing newlines are removed so that the closing period follows the last word of the
    // reason.
    std::string text = reason.Text();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    services_.ShowMessage("The case was not written: " + text + ".");
    return;
  }
  // The request is stored before the base class closes the dialog, so whoever reacts to the
  // acceptance already finds it in Request().
  request_ = request;
  QDialog::accept();
}

}  // namespace korvane
