// The constraints dialog: states the absolute constraints, chooses the
// constraint method with the immune system's three percentages, and edits
// the user-defined constraints on the shape parameters and shape measures.
// It moves a ConstraintFile record to and from its controls; the
// constraints command reads and writes the files.
#pragma once

#include <QDialog>

#include <array>
#include <map>
#include <string>

#include "base/option_files.h"
#include "base/window_services.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace korvane {

class CConstraintsDlg : public QDialog {
  Q_OBJECT

 public:
  // Control identifiers of the dialog template.
  static constexpr int kImmuneId = 1131;
  static constexpr int kPenaltyId = 1132;
  static constexpr int kChooseLabelId = 1196;
  static constexpr int kPgLabelId = 1200;
  static constexpr int kPbLabelId = 1201;
  static constexpr int kPeLabelId = 1202;
  static constexpr int kPgId = 1197;
  static constexpr int kPbId = 1198;
  static constexpr int kPeId = 1199;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;

  // The percentage group, enabled only with the immune system.
  static constexpr std::array<int, 7> kPercentageGroup = {
      kChooseLabelId, kPgLabelId, kPbLabelId, kPeLabelId, kPgId, kPbId, kPeId};

  // One user-defined constraint row, top to bottom, thickness side first.
  // The shape-parameter rows are generated from the parameter table.
  struct RowSpec {
    bool thickness;  // on the thickness side, else the camber side
    std::string label;
    int checkId;
    int lowerId;
    int upperId;
    int weightId;
    double boundLowest;
    double boundHighest;
    bool integerBounds;  // whole numbers (the inflection-point counts)
    int fileRow;         // row of the data file, 2..22
    std::string meaning;  // what is constrained, with its unit
  };
  static const std::array<RowSpec, kConstraintFileRows> kRows;

  explicit CConstraintsDlg(WindowServices& services, QWidget* parent = nullptr);

  // Puts the record into the controls; the percentage group is disabled
  // unless the immune system is chosen.
  void SetOptions(const ConstraintFile& options);
  const ConstraintFile& Options() const { return options_; }

  // Reads and checks the controls: the method, PG, PB, PE, then every row
  // (check, lower, upper, weight) from top to bottom; then, for every
  // constrained row, that its lower bound does not lie above its upper
  // bound. The first value refused is reported, gets the focus, and false
  // is returned; the values before it keep their new contents.
  bool ExchangeFromControls();

  void OnImmuneSystem();
  void OnPenaltyFunction();

  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QAbstractButton* Button(int id) const;

 public slots:
  void accept() override;

 private:
  void BuildControls();
  void Register(int id, QWidget* control);
  void EnablePercentages(bool enabled);
  bool ReadNumber(int id, double lowest, double highest, double* value);
  bool ReadInteger(int id, int lowest, int highest, double* value);

  WindowServices& services_;
  ConstraintFile options_;
  std::map<int, QWidget*> controls_;
  QButtonGroup* methodGroup_ = nullptr;
};

}  // namespace korvane
