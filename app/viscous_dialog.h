// The boundary-layer options of a case ("Viscous.r"): whether its runs march
// boundary layers at all, at which Reynolds number and critical
// amplification, and which figures enter the objective with their limits
// and weights. Without the file a run is the inviscid one.
#pragma once

#include <QDialog>

#include <array>

#include "base/console.h"
#include "design/viscous_options.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace korvane {

class WindowServices;

class CViscousDlg : public QDialog {
  Q_OBJECT

 public:
  CViscousDlg(WindowServices& services, QWidget* parent = nullptr);

  // enabled: the case has the file (its runs march boundary layers).
  void SetOptions(bool enabled, const ViscousOptions& options);
  bool Enabled() const;
  const ViscousOptions& Options() const { return options_; }

  QGroupBox* MarchGroup() const { return march_; }
  QLineEdit* ReynoldsEdit() const { return reynolds_; }
  QLineEdit* NcritEdit() const { return ncrit_; }
  QCheckBox* TermCheck(ViscousTerm term) const { return rows_[static_cast<size_t>(term)].check; }
  QLineEdit* LimitEdit(ViscousTerm term) const { return rows_[static_cast<size_t>(term)].limit; }
  QLineEdit* WeightEdit(ViscousTerm term) const { return rows_[static_cast<size_t>(term)].weight; }

  void accept() override;

 private:
  struct Row {
    QCheckBox* check = nullptr;
    QLineEdit* limit = nullptr;
    QLineEdit* weight = nullptr;
  };
  void UpdateEnabled();

  WindowServices& services_;
  ViscousOptions options_;
  QGroupBox* march_ = nullptr;
  QLineEdit* reynolds_ = nullptr;
  QLineEdit* ncrit_ = nullptr;
  std::array<Row, kViscousTerms> rows_{};
};

// Options > Boundary layers: reads the case's file (the defaults without
// one), shows the dialog, and on OK writes the file or, when the marches
// are switched off, removes it. A file that cannot be read is reported and
// its values replaced by the defaults in the dialog.
// A file that cannot be written or removed is reported in a message and on
// `log` (when given), and the dialog opens again with its entries.
void EditViscousOptions(const CaseFolder& folder, WindowServices& services, QWidget* parent,
                        Console* log = nullptr);

}  // namespace korvane
