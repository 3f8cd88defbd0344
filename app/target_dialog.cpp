/*
 * Lets the user choose what the design has to match and checks the entries before the dialog
 * closes. The constructor builds and connects the controls, and values_ is the copy of the options
 * they are exchanged with: UpdateData(false) fills the controls from it, UpdateData(true) reads
 * them back field by field. SetValues belongs before the first show, because the first show event
 * applies the rule of the given target kind. The kind buttons and the preview act on the shared
 * shell state at once, while OK only leaves the checked entries in values_ for the caller to
 * fetch.
 */
#include "app/target_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <string>

#include "app/dialog_fields.h"
#include "app/dialog_layout.h"

namespace korvane {
namespace {

// Joins a control kind and a template identifier into an object name: "button" and kPreviewId
// (1012) give "button1012".
QString Id(const char* kind, int id) { return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id); }

// The flow quantities the dialog accepts.
constexpr double kAngleLimit = 180.0;   // degrees either way
// The velocity message in CheckFlowQuantities takes its figure from this constant, but the field
// descriptions in the constructor spell out both limits as text, so a changed limit has to be
// changed there too.
constexpr double kHighestVelocity = 180.0;

}  // namespace

// The state, the services and the console are kept as references, so they must outlive the dialog.
CTargetDlg::CTargetDlg(AppState& state, WindowServices& services, Console& console,
                       QWidget* parent)
    : QDialog(parent), state_(state), services_(services), console_(console) {
  setWindowTitle(QStringLiteral("Aerodynamic target for design"));
  setObjectName(QStringLiteral("CTargetDlg"));

  // The two groups scroll when the screen is too small for them; OK and
  // Cancel stay in view.
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("targetFields"));

  // Match the following target ---------------------------------------------
  auto* targetGroup = new QGroupBox(QStringLiteral("Match the following target"), content);
  pressureButton_ = new QRadioButton(QStringLiteral("&Pressure distribution"), targetGroup);
  pressureButton_->setObjectName(Id("radio", kPressureDistributionId));
  profileButton_ = new QRadioButton(QStringLiteral("&Blade profile"), targetGroup);
  profileButton_->setObjectName(Id("radio", kBladeProfileId));
  nacaBox_ = new QCheckBox(QStringLiteral("NACA"), targetGroup);
  nacaBox_->setObjectName(Id("check", kNacaId));
  kindGroup_ = new QButtonGroup(this);
  // The button ids are the target kinds themselves: UpdateData finds the button to check by
  // values_.targetKind and stores checkedId() as the kind. Without these explicit ids Qt would
  // assign negative ones of its own.
  kindGroup_->addButton(pressureButton_, 0);
  kindGroup_->addButton(profileButton_, 1);

  auto* fileLabel = new QLabel(
      QStringLiteral("Filename: (File must contain (x,y) data in two columns)"), targetGroup);
  fileNameEdit_ = new QLineEdit(targetGroup);
  fileNameEdit_->setObjectName(Id("edit", kFileNameId));
  fileNameEdit_->setMaxLength(kTargetFileNameLength);
  // Wide enough for the longest allowed name plus two characters, measured with the broad letter
  // W.
  fileNameEdit_->setMinimumWidth(
      fileNameEdit_->fontMetrics().horizontalAdvance(QString(kTargetFileNameLength + 2, QChar('W'))));
  fileLabel->setBuddy(fileNameEdit_);

  auto* countLabel = new QLabel(QStringLiteral("Number of points:"), targetGroup);
  pointCountEdit_ = new QLineEdit(targetGroup);
  pointCountEdit_->setObjectName(Id("edit", kPointCountId));
  // The count is shown, not typed: SetValues and the preview write it. UpdateData still reads the
  // text back, since a disabled field keeps its contents.
  pointCountEdit_->setEnabled(false);
  countLabel->setBuddy(pointCountEdit_);

  previewButton_ = new QPushButton(QStringLiteral("Preview target"), targetGroup);
  previewButton_->setObjectName(Id("button", kPreviewId));
  // In a QDialog an auto-default button takes over the Enter key while it has the focus. Switching
  // that off here and on Cancel leaves Enter to OK.
  previewButton_->setAutoDefault(false);

  auto* targetLayout = new QVBoxLayout(targetGroup);
  targetLayout->addWidget(pressureButton_);
  auto* profileRow = new QHBoxLayout;
  profileRow->addWidget(profileButton_);
  profileRow->addWidget(nacaBox_);
  profileRow->addStretch(1);
  targetLayout->addLayout(profileRow);
  targetLayout->addWidget(fileLabel);
  auto* fileRow = new QHBoxLayout;
  fileRow->addSpacing(fileLabel->fontMetrics().averageCharWidth() * 3);
  fileRow->addWidget(fileNameEdit_, 2);
  fileRow->addStretch(1);
  targetLayout->addLayout(fileRow);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(countLabel);
  countRow->addWidget(pointCountEdit_);
  countRow->addStretch(1);
  targetLayout->addLayout(countRow);
  auto* previewRow = new QHBoxLayout;
  previewRow->addWidget(previewButton_);
  previewRow->addStretch(1);
  targetLayout->addLayout(previewRow);

  // Match the following flow quantities ------------------------------------
  flowGroup_ = new QGroupBox(QStringLiteral("Match the following flow quantities"), content);
  flowGroup_->setObjectName(Id("group", kFlowGroupId));
  velocityLabel_ = new QLabel(QStringLiteral("Inlet flow velocity:"), flowGroup_);
  velocityLabel_->setObjectName(QStringLiteral("label1039"));
  velocityEdit_ = new QLineEdit(flowGroup_);
  velocityEdit_->setObjectName(Id("edit", kInletVelocityId));
  inletAngleLabel_ = new QLabel(QStringLiteral("Inlet flow angle:"), flowGroup_);
  inletAngleLabel_->setObjectName(QStringLiteral("label1040"));
  inletAngleEdit_ = new QLineEdit(flowGroup_);
  inletAngleEdit_->setObjectName(Id("edit", kInletAngleId));
  outletAngleLabel_ = new QLabel(QStringLiteral("Outlet flow angle:"), flowGroup_);
  outletAngleLabel_->setObjectName(QStringLiteral("label1041"));
  outletAngleEdit_ = new QLineEdit(flowGroup_);
  outletAngleEdit_->setObjectName(Id("edit", kOutletAngleId));
  for (QLineEdit* edit : {pointCountEdit_, velocityEdit_, inletAngleEdit_, outletAngleEdit_}) {
    // Room for a 13-character number with sign and exponent-free decimals, plus two average
    // characters as a margin.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.0001234567")) +
                          edit->fontMetrics().averageCharWidth() * 2);
  }
  velocityLabel_->setBuddy(velocityEdit_);
  inletAngleLabel_->setBuddy(inletAngleEdit_);
  outletAngleLabel_->setBuddy(outletAngleEdit_);

  auto* flowLayout = new QGridLayout(flowGroup_);
  flowLayout->addWidget(velocityLabel_, 0, 0);
  flowLayout->addWidget(velocityEdit_, 0, 1);
  flowLayout->addWidget(inletAngleLabel_, 1, 0);
  flowLayout->addWidget(inletAngleEdit_, 1, 1);
  flowLayout->addWidget(outletAngleLabel_, 2, 0);
  flowLayout->addWidget(outletAngleEdit_, 2, 1);
  // The empty third column takes up the spare width, so labels and fields stay together on the
  // left.
  flowLayout->setColumnStretch(2, 1);

  // OK and Cancel at the top right ------------------------------------------
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("button1"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("button2"));
  cancelButton_->setAutoDefault(false);

  auto* groups = new QVBoxLayout(content);
  groups->setContentsMargins(0, 0, 0, 0);
  groups->addWidget(targetGroup);
  groups->addWidget(flowGroup_);
  groups->addStretch(1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ScrollingContent(content, this), 1);
  layout->addLayout(buttons);

  DescribeField(pressureButton_, QStringLiteral("Pressure distribution"),
                QStringLiteral("Match a surface pressure distribution: the file holds x/c and Cp "
                               "in two columns; the flow quantities below are matched too."));
  DescribeField(profileButton_, QStringLiteral("Blade profile"),
                QStringLiteral("Match a blade profile: the file holds the contour, x/c and y/c."));
  DescribeField(nacaBox_, QStringLiteral("NACA"),
                QStringLiteral("Blade profile targets: the file is in the NACA layout (header, "
                               "then each surface in percent of the chord)."));
  DescribeField(fileNameEdit_, QStringLiteral("Target file name"),
                QStringLiteral("The target data file in the case folder; at most 15 characters, "
                               "no spaces."));
  DescribeField(pointCountEdit_, QStringLiteral("Number of points"),
                QStringLiteral("The points found in the target file by Preview target."));
  DescribeField(previewButton_, QStringLiteral("Preview target"),
                QStringLiteral("Reads the target file and draws the target in the main window."));
  DescribeField(velocityEdit_, QStringLiteral("Inlet flow velocity"),
                QStringLiteral("Velocity of the flow entering the cascade, in the units of the "
                               "target (1 for pressure coefficients); above 0, at most 180."));
  DescribeField(inletAngleEdit_, QStringLiteral("Inlet flow angle"),
                QStringLiteral("Angle of the inlet flow to the cascade axis, degrees; -180 to "
                               "180."));
  DescribeField(outletAngleEdit_, QStringLiteral("Outlet flow angle"),
                QStringLiteral("Outlet flow angle the design has to reach, degrees; -180 to "
                               "180."));
  // Copied from the fields, so these lines must stay below the DescribeField calls to pick up the
  // tips those set.
  velocityLabel_->setToolTip(velocityEdit_->toolTip());
  inletAngleLabel_->setToolTip(inletAngleEdit_->toolTip());
  outletAngleLabel_->setToolTip(outletAngleEdit_->toolTip());

  // Each call places its second widget right after its first, so the chain is built from front to
  // back. A new control has to be linked in between its two neighbours.
  setTabOrder(pressureButton_, profileButton_);
  setTabOrder(profileButton_, nacaBox_);
  setTabOrder(nacaBox_, fileNameEdit_);
  setTabOrder(fileNameEdit_, pointCountEdit_);
  setTabOrder(pointCountEdit_, previewButton_);
  setTabOrder(previewButton_, velocityEdit_);
  setTabOrder(velocityEdit_, inletAngleEdit_);
  setTabOrder(inletAngleEdit_, outletAngleEdit_);
  setTabOrder(outletAngleEdit_, okButton_);
  setTabOrder(okButton_, cancelButton_);

  // The signal is clicked, not toggled: it follows a user's click but not setChecked().
  // UpdateData(false) can therefore select a button without changing the shell's target kind.
  connect(pressureButton_, &QRadioButton::clicked, this, [this] { OnPressureDistribution(); });
  connect(profileButton_, &QRadioButton::clicked, this, [this] { OnBladeProfile(); });
  connect(previewButton_, &QPushButton::clicked, this, [this] { OnPreviewTarget(); });
  connect(okButton_, &QPushButton::clicked, this, &CTargetDlg::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &CTargetDlg::reject);

  // Shows the default values until SetValues brings the real ones. It touches nearly every
  // control, so it can run only after all of them exist.
  UpdateData(false);
  FitToScreen(this);
}

// Neither the shell's target kind nor the flow group changes here. The first showEvent derives
// both from values_, which is why the values should be set before the dialog is shown.
void CTargetDlg::SetValues(const TargetOptions& values) {
  values_ = values;
  UpdateData(false);
}

void CTargetDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends further show events, for instance when a hidden dialog is shown again. Without this
  // guard they would put back the kind from values_ over the one the user has clicked since.
  if (initialized_) return;
  initialized_ = true;
  // The dialog opens with the rule of the kind it was given.
  if (values_.targetKind == 0) OnPressureDistribution();
  // With any kind other than 0 or 1 neither handler runs: the shell keeps its kind and the flow
  // group stays enabled, as it was built.
  if (values_.targetKind == 1) OnBladeProfile();
}

// For the rules this dialog checks itself; problems found by the field readers go to RefuseField
// directly.
void CTargetDlg::Refuse(QLineEdit* edit, const std::string& message) {
  RefuseField(services_, FieldProblem{edit, message});
}

// Reads one number within the given limits. On false the message has already been shown, so a
// caller only has to stop and must not report it again.
bool CTargetDlg::ExchangeDouble(QLineEdit* edit, double low, double high, double* value) {
  FieldProblem problem;
  if (ReadNumberField(edit, low, high, value, &problem)) return true;
  RefuseField(services_, problem);
  return false;
}

// The order when reading is file name, inlet angle, point count, outlet angle, velocity, kind,
// NACA. With an outlet angle of 200, for example, the name, the inlet angle and the count are
// already taken over, while the velocity, the kind and the NACA option keep their former values.
bool CTargetDlg::UpdateData(bool saveAndValidate) {
  if (!saveAndValidate) {
    fileNameEdit_->setText(QString::fromStdString(values_.fileName));
    inletAngleEdit_->setText(FormatEditNumber(values_.inletAngle));
    pointCountEdit_->setText(QString::number(values_.pointCount));
    outletAngleEdit_->setText(FormatEditNumber(values_.outletAngle));
    velocityEdit_->setText(FormatEditNumber(values_.inletVelocity));
    // Null for a kind without a button, such as the -1 that checkedId() gives when nothing is
    // selected.
    QAbstractButton* chosen = kindGroup_->button(values_.targetKind);
    if (chosen != nullptr) {
      chosen->setChecked(true);
    } else {
      // No kind: neither button is selected.
      kindGroup_->setExclusive(false);
      pressureButton_->setChecked(false);
      profileButton_->setChecked(false);
      kindGroup_->setExclusive(true);
    }
    nacaBox_->setChecked(values_.naca);
    return true;
  }

  const QString name = fileNameEdit_->text();
  if (name.size() > kTargetFileNameLength) {
    Refuse(fileNameEdit_,
           FieldMessage(fileNameEdit_, "a file name of at most " +
                                           std::to_string(kTargetFileNameLength) + " characters"));
    return false;
  }
  for (const QChar c : name) {
    if (c.isSpace()) {
      // The pointer file holds one word: a name with blanks could not be
      // read back.
      Refuse(fileNameEdit_, FieldMessage(fileNameEdit_, "a file name without spaces"));
      return false;
    }
  }
  // An empty name passes both checks above and is stored as it is.
  values_.fileName = name.toStdString();
  if (!ExchangeDouble(inletAngleEdit_, -kAngleLimit, kAngleLimit, &values_.inletAngle)) {
    return false;
  }
  FieldProblem problem;
  if (!ReadIntegerField(pointCountEdit_, kNoLowerCount, kNoUpperCount, &values_.pointCount,
                        &problem)) {
    RefuseField(services_, problem);
    return false;
  }
  if (!ExchangeDouble(outletAngleEdit_, -kAngleLimit, kAngleLimit, &values_.outletAngle)) {
    return false;
  }
  // Zero is let through here because the preview uses this exchange too and needs no velocity. OK
  // adds the stricter rule in CheckFlowQuantities.
  if (!ExchangeDouble(velocityEdit_, 0.0, kHighestVelocity, &values_.inletVelocity)) return false;
  values_.targetKind = kindGroup_->checkedId();  // -1 when neither is selected
  values_.naca = nacaBox_->isChecked();
  return true;
}

void CTargetDlg::EnableFlowGroup(bool enable) {
  flowGroup_->setEnabled(enable);
  // Qt leaves a child that was disabled by its own call disabled when its parent is enabled again,
  // so the loop has to run in both directions. The casts give the list a single element type.
  for (QWidget* control : {static_cast<QWidget*>(velocityLabel_),
                           static_cast<QWidget*>(inletAngleLabel_),
                           static_cast<QWidget*>(outletAngleLabel_),
                           static_cast<QWidget*>(velocityEdit_),
                           static_cast<QWidget*>(inletAngleEdit_),
                           static_cast<QWidget*>(outletAngleEdit_)}) {
    control->setEnabled(enable);
  }
}

// The shell learns the new kind at the click; values_ follows at the next UpdateData(true). The 0
// is the button id given in the constructor.
void CTargetDlg::OnPressureDistribution() {
  state_.shell.targetKind = 0;
  EnableFlowGroup(true);
}

// The flow fields are only greyed out: they keep their text, and UpdateData(true) still reads them
// and checks their ranges.
void CTargetDlg::OnBladeProfile() {
  state_.shell.targetKind = 1;
  EnableFlowGroup(false);
}

void CTargetDlg::OnPreviewTarget() {
  // The preview goes on with whatever the exchange took over; a refused
  // field has already been reported.
  UpdateData(true);
  // The count comes back from the shell's target after the file has been read, and replaces
  // whatever count was sent. Storing it in values_ and in the field makes a later OK read back the
  // same number.
  values_.pointCount = PreviewTarget(state_, values_, services_, console_);
  // Only the count changes; the other fields keep what the user typed.
  pointCountEdit_->setText(QString::number(values_.pointCount));
}

bool CTargetDlg::CheckFlowQuantities() {
  // The flow of a pressure-distribution target is solved with this
  // velocity: it must be above 0 (the field alone accepts 0). A profile
  // target does not use it.
  if (!velocityEdit_->isEnabled() || values_.inletVelocity > 0.0) return true;
  Refuse(velocityEdit_,
         FieldMessage(velocityEdit_, "a number greater than 0 and at most " +
                                         FormatFieldNumber(kHighestVelocity),
                      "The flow of a pressure-distribution target needs an inlet velocity."));
  return false;
}

void CTargetDlg::accept() {
  // The exchange must come first, since the velocity check looks at values_ and not at the field.
  // If either fails, the dialog stays open with the message already given.
  if (!UpdateData(true) || !CheckFlowQuantities()) return;
  QDialog::accept();
}

}  // namespace korvane
