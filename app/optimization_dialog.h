// The optimization options dialog: the optimizer and its tolerance, the
// Differential Evolution parameters with the hybridization (HDE), the
// variable birthrate (VBDE) and the immune acceleration (IADE), the
// simulated-annealing schedule and the minimum function value, and the
// case's design search (the spacing and its ranges, the Bezier range, the
// polish, further rounds and the outlet-angle weight). It holds values
// only: the optimization command fills it from the option files and the
// session settings and writes them after OK.
//
// Only the fields of the chosen options are enabled: the DE groups and the
// minimum function value with Differential Evolution, the annealing
// schedule with Simulated Annealing, the simplex fields with the
// hybridization box and the three percentages with the immune acceleration
// box, the stagger and pitch/chord ranges with the spacing modes that use
// them, the Bezier range and the further rounds with Differential
// Evolution. OK checks the chosen options against each other as a run would
// (the population against the strategy, the bounds, the simplex choices)
// and keeps the dialog open on the field at fault.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "app/optimization_command.h"
#include "base/window_services.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvane {

struct FieldProblem;

class COptimizationDlg : public QDialog {
  Q_OBJECT

 public:
  // Control identifiers of the dialog template (also the object names,
  // e.g. "combo1013", "edit1015", "check1025").
  static constexpr int kOptimizerId = 1013;
  static constexpr int kToleranceId = 1015;
  static constexpr int kStrategyId = 1016;
  static constexpr int kDId = 1018;
  static constexpr int kNPId = 1019;
  static constexpr int kUpperBoundId = 1020;
  static constexpr int kLowerBoundId = 1021;
  static constexpr int kFId = 1022;
  static constexpr int kCRId = 1023;
  static constexpr int kSeedId = 1024;
  static constexpr int kHybridizeId = 1025;
  static constexpr int kFrequencyId = 1026;
  static constexpr int kSimplexIterationsId = 1029;
  static constexpr int kSimplexChoiceId = 1030;
  static constexpr int kReplacementChoiceId = 1031;
  static constexpr int kGenmaxId = 1032;
  static constexpr int kRefreshId = 1033;
  static constexpr int kBRId = 1129;
  static constexpr int kIadeId = 1203;
  static constexpr int kPGAId = 1204;
  static constexpr int kPBAId = 1205;
  static constexpr int kPEAId = 1206;
  static constexpr int kMinimumValueId = 1207;
  // The annealing schedule fields.
  static constexpr int kAnnealingMId = 1301;
  static constexpr int kAnnealingEpsilonId = 1302;
  static constexpr int kAnnealingKId = 1303;
  // The design search.
  static constexpr int kSpacingId = 1401;
  static constexpr int kStaggerRangeId = 1402;
  static constexpr int kPitchRangeId = 1403;
  static constexpr int kBezierRangeId = 1404;
  static constexpr int kPolishId = 1405;
  static constexpr int kFurtherRoundsId = 1406;  // "spin1406"
  static constexpr int kOutletWeightId = 1407;

  explicit COptimizationDlg(WindowServices& services, QWidget* parent = nullptr);

  // The values shown; they are put into the controls at once.
  void SetValues(const OptimizationDialogValues& values);
  const OptimizationDialogValues& Values() const { return values_; }

  // Exchanges the values with the controls. Towards the values, the fields
  // go in their fixed order and the first invalid one stops the exchange
  // with a message and the focus on it; the values before it keep their new
  // contents. Returns false when a field was refused.
  bool UpdateData(bool saveAndValidate);

  // What OK does with valid values before the dialog closes (writing
  // them); a failure is shown and keeps the dialog open, so that nothing is
  // lost. Without it OK only closes.
  using Commit = std::function<Status(const OptimizationDialogValues&)>;
  void SetCommit(Commit commit) { commit_ = std::move(commit); }

  // OK: closes only when every value is valid, the chosen options can run
  // together and the commit, if any, succeeded.
  void accept() override;

  // Enables the fields of the chosen options and disables the others.
  void ApplyEnabling();

  // The controls by identifier (nullptr for another kind or an unknown id).
  QComboBox* Combo(int id) const;
  QLineEdit* Edit(int id) const;
  QCheckBox* Check(int id) const;
  QSpinBox* Spin(int id) const;
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

 private:
  bool ExchangeInt(int id, int* value);
  bool ExchangeInt(int id, int low, int high, int* value);
  bool ExchangeDouble(int id, double* value);
  bool ExchangeDouble(int id, double low, double high, double* value);
  // A number above 0 and at most high (no limit: kNoUpperLimit).
  bool ExchangePositive(int id, double high, double* value);
  bool ExchangeDesign();
  // The checks between the exchanged values; the first that fails names
  // its field in *problem.
  bool CheckChoices(FieldProblem* problem) const;
  bool CheckDifferentialEvolution(FieldProblem* problem) const;

  WindowServices& services_;
  OptimizationDialogValues values_;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QGroupBox* deGroup_ = nullptr;
  QGroupBox* annealingGroup_ = nullptr;
  QGroupBox* hdeGroup_ = nullptr;
  QGroupBox* vbdeGroup_ = nullptr;
  QGroupBox* iadeGroup_ = nullptr;
  std::vector<QWidget*> deOnly_;         // outside the DE groups: the minimum function value
  std::vector<QWidget*> simplexFields_;  // enabled with the hybridization box
  std::vector<QWidget*> immuneFields_;   // enabled with the immune acceleration box
  QGroupBox* designGroup_ = nullptr;
  std::vector<QWidget*> staggerFields_;     // spacing free and pitch-fixed
  std::vector<QWidget*> pitchFields_;       // spacing free
  std::vector<QWidget*> deSearchFields_;    // the Bezier range and the further rounds
  Commit commit_;
};

// The Optimization options command of the window: fills the dialog from
// the case's files and the session settings, and on OK writes them,
// "Settings.r" among them; a file that cannot be written keeps the dialog
// open with the reason. Returns true when the dialog closed with OK.
bool EditOptimizationOptions(AppState& state, WindowServices& services, QWidget* parent);

}  // namespace korvane
