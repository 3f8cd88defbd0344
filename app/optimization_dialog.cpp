#include "app/optimization_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// The largest evaluation budget of one annealing stage the dialog accepts.
constexpr int kMaxStageEvaluations = 1000000;

QString Name(const char* kind, int id) {
  return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id);
}

// Numbers are shown with enough digits to give back the value they came
// from when they are read again.
QString FormatNumber(double value) { return QString::number(value, 'g', 15); }

std::string FormatBound(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

QString ItemText(const char* item) { return QString::fromUtf8(item); }
QString ItemText(const std::string& item) { return QString::fromStdString(item); }

template <class Items>
QComboBox* MakeList(QWidget* parent, int id, const Items& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(Name("combo", id));
  combo->setEditable(false);  // only the items of the list can be chosen
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const auto& item : items) combo->addItem(ItemText(item));
  combo->setCurrentIndex(-1);
  return combo;
}

QLineEdit* MakeEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(Name("edit", id));
  // Room for a number such as "-0.000123456" at any display scaling.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.0001234567")) +
                        edit->fontMetrics().averageCharWidth() * 2);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* text) {
  return new QLabel(QString::fromUtf8(text), parent);
}

void ShowName(QComboBox* combo, const std::string& name) {
  combo->setCurrentIndex(combo->findText(QString::fromStdString(name), Qt::MatchExactly));
}

std::string ChosenName(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString();
}

}  // namespace

COptimizationDlg::COptimizationDlg(WindowServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setWindowTitle(QStringLiteral("Optimization options"));
  setObjectName(QStringLiteral("COptimizationDlg"));

  // Choose optimizer -------------------------------------------------------
  auto* optimizerGroup = new QGroupBox(QStringLiteral("Choose optimizer"), this);
  QComboBox* optimizer = MakeList(optimizerGroup, kOptimizerId, kOptimizerNames);
  QLineEdit* tolerance = MakeEdit(optimizerGroup, kToleranceId);
  QLineEdit* minimum = MakeEdit(optimizerGroup, kMinimumValueId);
  auto* optimizerLayout = new QGridLayout(optimizerGroup);
  optimizerLayout->addWidget(MakeLabel(optimizerGroup, "Optimizer:"), 0, 0);
  optimizerLayout->addWidget(optimizer, 1, 0);
  optimizerLayout->addWidget(MakeLabel(optimizerGroup, "N = 1/Tol:"), 0, 1);
  optimizerLayout->addWidget(tolerance, 1, 1);
  optimizerLayout->addWidget(MakeLabel(optimizerGroup, "Minimum function value"), 0, 2);
  optimizerLayout->addWidget(minimum, 1, 2);

  // DE: Differential Evolution parameters ----------------------------------
  auto* deGroup = new QGroupBox(QStringLiteral("DE: Differential Evolution parameters"), this);
  QComboBox* strategy = MakeList(deGroup, kStrategyId, StrategyListNames());
  QLineEdit* d = MakeEdit(deGroup, kDId);
  d->setEnabled(false);  // the case's design-variable count
  QLineEdit* np = MakeEdit(deGroup, kNPId);
  QLineEdit* upper = MakeEdit(deGroup, kUpperBoundId);
  QLineEdit* lower = MakeEdit(deGroup, kLowerBoundId);
  QLineEdit* f = MakeEdit(deGroup, kFId);
  QLineEdit* cr = MakeEdit(deGroup, kCRId);
  QLineEdit* seed = MakeEdit(deGroup, kSeedId);
  QLineEdit* genmax = MakeEdit(deGroup, kGenmaxId);
  QLineEdit* refresh = MakeEdit(deGroup, kRefreshId);
  auto* deLayout = new QGridLayout(deGroup);
  deLayout->addWidget(MakeLabel(deGroup, "Strategy: DE/perturbed/# difference/crossover"), 0, 0,
                      1, 3);
  deLayout->addWidget(strategy, 1, 0, 1, 3);
  const std::pair<const char*, QLineEdit*> deRows[] = {
      {"Number of parameters D:", d},      {"Population size NP (~=10D):", np},
      {"Parameter upper bound:", upper},   {"Parameter lower bound:", lower},
      {"weighting factor F:", f},          {"Crossover factor CR:", cr},
      {"Random number seed:", seed},       {"Max # of generations:", genmax}};
  int row = 2;
  for (const auto& [text, edit] : deRows) {
    deLayout->addWidget(MakeLabel(deGroup, text), row, 0);
    deLayout->addWidget(edit, row, 1);
    ++row;
  }
  deLayout->addWidget(MakeLabel(deGroup, "Refresh output every"), row, 0);
  deLayout->addWidget(refresh, row, 1);
  deLayout->addWidget(MakeLabel(deGroup, "generations."), row, 2);
  deLayout->setRowStretch(row + 1, 1);

  // SA: the annealing schedule ---------------------------------------------
  auto* saGroup = new QGroupBox(QStringLiteral("SA: Simulated Annealing schedule"), this);
  QLineEdit* saM = MakeEdit(saGroup, kAnnealingMId);
  QLineEdit* saEpsilon = MakeEdit(saGroup, kAnnealingEpsilonId);
  QLineEdit* saK = MakeEdit(saGroup, kAnnealingKId);
  auto* saLayout = new QGridLayout(saGroup);
  saLayout->addWidget(MakeLabel(saGroup, "Evaluations per temperature, m:"), 0, 0);
  saLayout->addWidget(saM, 0, 1);
  saLayout->addWidget(MakeLabel(saGroup, "Cooling rate, epsilon:"), 1, 0);
  saLayout->addWidget(saEpsilon, 1, 1);
  saLayout->addWidget(MakeLabel(saGroup, "Start temperature factor, k:"), 2, 0);
  saLayout->addWidget(saK, 2, 1);

  // HDE: Hybridized Differential Evolution ---------------------------------
  auto* hdeGroup = new QGroupBox(QStringLiteral("HDE: Hybridized Differential Evolution"), this);
  auto* hybridize = new QCheckBox(QStringLiteral("&Hybridize DE with Downhill Simplex"), hdeGroup);
  hybridize->setObjectName(Name("check", kHybridizeId));
  QComboBox* simplex = MakeList(hdeGroup, kSimplexChoiceId, kSimplexChoiceNames);
  QComboBox* replacement = MakeList(hdeGroup, kReplacementChoiceId, kReplacementListNames);
  QLineEdit* frequency = MakeEdit(hdeGroup, kFrequencyId);
  QLineEdit* iterations = MakeEdit(hdeGroup, kSimplexIterationsId);
  auto* hdeLayout = new QGridLayout(hdeGroup);
  hdeLayout->addWidget(hybridize, 0, 0, 1, 3);
  hdeLayout->addWidget(MakeLabel(hdeGroup, "Simplex choice:"), 1, 0);
  hdeLayout->addWidget(simplex, 1, 1, 1, 2);
  hdeLayout->addWidget(MakeLabel(hdeGroup, "Replacement choice:"), 2, 0);
  hdeLayout->addWidget(replacement, 2, 1, 1, 2);
  hdeLayout->addWidget(MakeLabel(hdeGroup, "Frequency:      Every"), 3, 0);
  hdeLayout->addWidget(frequency, 3, 1);
  hdeLayout->addWidget(MakeLabel(hdeGroup, "generations."), 3, 2);
  hdeLayout->addWidget(MakeLabel(hdeGroup, "# simplex iterations:"), 4, 0);
  hdeLayout->addWidget(iterations, 4, 1);

  // VBDE: Variable Birthrate Differential Evolution ------------------------
  auto* vbdeGroup =
      new QGroupBox(QStringLiteral("VBDE: Variable Birthrate Differential Evolution"), this);
  QLineEdit* br = MakeEdit(vbdeGroup, kBRId);
  auto* vbdeLayout = new QGridLayout(vbdeGroup);
  vbdeLayout->addWidget(MakeLabel(vbdeGroup, "(NB: for fixed birthrate, set BR = 0)"), 0, 0, 1, 2);
  vbdeLayout->addWidget(MakeLabel(vbdeGroup, "Birthrate, BR:"), 1, 0);
  vbdeLayout->addWidget(br, 1, 1);

  // IADE: Immune Accelerated Differential Evolution ------------------------
  auto* iadeGroup =
      new QGroupBox(QStringLiteral("IADE: Immune Accelerated Differential Evolution"), this);
  auto* iade =
      new QCheckBox(QStringLiteral("&Accelerate DE with simulated immune system"), iadeGroup);
  iade->setObjectName(Name("check", kIadeId));
  QLineEdit* pga = MakeEdit(iadeGroup, kPGAId);
  QLineEdit* pba = MakeEdit(iadeGroup, kPBAId);
  QLineEdit* pea = MakeEdit(iadeGroup, kPEAId);
  auto* iadeLayout = new QGridLayout(iadeGroup);
  iadeLayout->addWidget(iade, 0, 0, 1, 2);
  iadeLayout->addWidget(MakeLabel(iadeGroup, "Percent antiGen for Accel, PGA:"), 1, 0);
  iadeLayout->addWidget(pga, 1, 1);
  iadeLayout->addWidget(MakeLabel(iadeGroup, "Percent antiBody for Accel, PBA:"), 2, 0);
  iadeLayout->addWidget(pba, 2, 1);
  iadeLayout->addWidget(MakeLabel(iadeGroup, "Percent Exposure for Accel, PEA:"), 3, 0);
  iadeLayout->addWidget(pea, 3, 1);

  // OK and Cancel at the top right ------------------------------------------
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("button1"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("button2"));
  cancelButton_->setAutoDefault(false);

  auto* leftColumn = new QVBoxLayout;
  leftColumn->addWidget(deGroup, 1);
  leftColumn->addWidget(saGroup);
  auto* rightColumn = new QVBoxLayout;
  rightColumn->addWidget(hdeGroup);
  rightColumn->addWidget(vbdeGroup);
  rightColumn->addWidget(iadeGroup);
  rightColumn->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(leftColumn, 1);
  columns->addLayout(rightColumn, 1);
  auto* content = new QVBoxLayout;
  content->addWidget(optimizerGroup);
  content->addLayout(columns, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(content, 1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetMinimumSize);

  // Tab order: the groups from top to bottom, the left column before the
  // right one, then OK and Cancel.
  const std::vector<QWidget*> order = {
      optimizer, tolerance, minimum,  strategy,    d,         np,    upper,      lower,
      f,         cr,        seed,     genmax,      refresh,   saM,   saEpsilon,  saK,
      hybridize, simplex,   replacement, frequency, iterations, br,  iade,       pga,
      pba,       pea,       okButton_, cancelButton_};
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  connect(okButton_, &QPushButton::clicked, this, &COptimizationDlg::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &COptimizationDlg::reject);

  UpdateData(false);
}

QComboBox* COptimizationDlg::Combo(int id) const {
  return findChild<QComboBox*>(Name("combo", id));
}
QLineEdit* COptimizationDlg::Edit(int id) const {
  return findChild<QLineEdit*>(Name("edit", id));
}
QCheckBox* COptimizationDlg::Check(int id) const {
  return findChild<QCheckBox*>(Name("check", id));
}

void COptimizationDlg::SetValues(const OptimizationDialogValues& values) {
  values_ = values;
  UpdateData(false);
}

void COptimizationDlg::Refuse(QLineEdit* edit, const std::string& text) {
  services_.ShowMessage(text);
  edit->setFocus();
  edit->selectAll();
}

bool COptimizationDlg::ExchangeInt(int id, int* value) {
  QLineEdit* edit = Edit(id);
  bool ok = false;
  const int parsed = edit->text().trimmed().toInt(&ok);
  if (!ok) {
    Refuse(edit, "Please enter an integer.");
    return false;
  }
  *value = parsed;
  return true;
}

bool COptimizationDlg::ExchangeDouble(int id, double* value) {
  QLineEdit* edit = Edit(id);
  bool ok = false;
  const double parsed = edit->text().trimmed().toDouble(&ok);
  if (!ok) {
    Refuse(edit, "Please enter a number.");
    return false;
  }
  *value = parsed;
  return true;
}

bool COptimizationDlg::ExchangeDouble(int id, double low, double high, double* value) {
  double parsed = 0.0;
  if (!ExchangeDouble(id, &parsed)) return false;
  if (parsed < low || parsed > high) {
    Refuse(Edit(id),
           "Please enter a number between " + FormatBound(low) + " and " + FormatBound(high) + ".");
    return false;
  }
  *value = parsed;
  return true;
}

bool COptimizationDlg::UpdateData(bool saveAndValidate) {
  OptimizationDialogValues& v = values_;
  if (!saveAndValidate) {
    ShowName(Combo(kStrategyId), v.strategyName);
    Check(kHybridizeId)->setChecked(v.hybridize);
    Edit(kFrequencyId)->setText(QString::number(v.frequency));
    Edit(kSimplexIterationsId)->setText(QString::number(v.simplexIterations));
    ShowName(Combo(kReplacementChoiceId), v.replacementName);
    ShowName(Combo(kSimplexChoiceId), v.simplexName);
    ShowName(Combo(kOptimizerId), v.optimizerName);
    Edit(kToleranceId)->setText(QString::number(v.toleranceInverse));
    Edit(kCRId)->setText(FormatNumber(v.CR));
    Edit(kBRId)->setText(FormatNumber(v.BR));
    Edit(kDId)->setText(QString::number(v.D));
    Edit(kFId)->setText(FormatNumber(v.F));
    Edit(kGenmaxId)->setText(QString::number(v.genmax));
    Edit(kUpperBoundId)->setText(FormatNumber(v.upperBound));
    Edit(kLowerBoundId)->setText(FormatNumber(v.lowerBound));
    Edit(kNPId)->setText(QString::number(v.NP));
    Edit(kRefreshId)->setText(QString::number(v.refresh));
    Edit(kSeedId)->setText(QString::number(v.seed));
    Edit(kPBAId)->setText(FormatNumber(v.PBA));
    Edit(kPEAId)->setText(FormatNumber(v.PEA));
    Edit(kPGAId)->setText(FormatNumber(v.PGA));
    Check(kIadeId)->setChecked(v.iade);
    Edit(kMinimumValueId)->setText(FormatNumber(v.minimumValue));
    Edit(kAnnealingMId)->setText(QString::number(v.annealingStageEvaluations));
    Edit(kAnnealingEpsilonId)->setText(FormatNumber(v.annealingCooling));
    Edit(kAnnealingKId)->setText(FormatNumber(v.annealingStartFactor));
    return true;
  }

  v.strategyName = ChosenName(Combo(kStrategyId));
  v.hybridize = Check(kHybridizeId)->isChecked();
  if (!ExchangeInt(kFrequencyId, &v.frequency)) return false;
  if (!ExchangeInt(kSimplexIterationsId, &v.simplexIterations)) return false;
  v.replacementName = ChosenName(Combo(kReplacementChoiceId));
  v.simplexName = ChosenName(Combo(kSimplexChoiceId));
  v.optimizerName = ChosenName(Combo(kOptimizerId));
  if (!ExchangeInt(kToleranceId, &v.toleranceInverse)) return false;
  if (!ExchangeDouble(kCRId, &v.CR)) return false;
  if (!ExchangeDouble(kBRId, 0.0, 1.0, &v.BR)) return false;
  if (!ExchangeInt(kDId, &v.D)) return false;
  if (!ExchangeDouble(kFId, &v.F)) return false;
  if (!ExchangeInt(kGenmaxId, &v.genmax)) return false;
  if (!ExchangeDouble(kUpperBoundId, &v.upperBound)) return false;
  if (!ExchangeDouble(kLowerBoundId, &v.lowerBound)) return false;
  if (!ExchangeInt(kNPId, &v.NP)) return false;
  if (!ExchangeInt(kRefreshId, &v.refresh)) return false;
  if (!ExchangeInt(kSeedId, &v.seed)) return false;
  if (!ExchangeDouble(kPBAId, 0.0, 100.0, &v.PBA)) return false;
  if (!ExchangeDouble(kPEAId, 0.0, 100.0, &v.PEA)) return false;
  if (!ExchangeDouble(kPGAId, 0.0, 100.0, &v.PGA)) return false;
  v.iade = Check(kIadeId)->isChecked();
  if (!ExchangeDouble(kMinimumValueId, &v.minimumValue)) return false;

  int m = 0;
  if (!ExchangeInt(kAnnealingMId, &m)) return false;
  if (m < 0 || m > kMaxStageEvaluations) {
    Refuse(Edit(kAnnealingMId), "Please enter an integer between 0 and " +
                                    std::to_string(kMaxStageEvaluations) + ".");
    return false;
  }
  v.annealingStageEvaluations = m;
  if (!ExchangeDouble(kAnnealingEpsilonId, 0.0, 1.0, &v.annealingCooling)) return false;
  if (!ExchangeDouble(kAnnealingKId, &v.annealingStartFactor)) return false;
  return true;
}

void COptimizationDlg::accept() {
  if (!UpdateData(true)) return;
  QDialog::accept();
}

}  // namespace korvane
