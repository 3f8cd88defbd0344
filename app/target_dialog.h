// The aerodynamic target dialog: what the optimization has to match (a
// pressure distribution or a blade profile), the target data file, a preview
// of the target in the main window, and the flow quantities of the design
// point. The target command fills it from the option files and writes them
// after OK; the dialog itself writes only "Target.r", when the target is
// previewed.
#pragma once

#include <QDialog>

#include <string>

#include "app/app_state.h"
#include "app/target_command.h"
#include "base/console.h"
#include "base/window_services.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvane {

class CTargetDlg : public QDialog {
  Q_OBJECT

 public:
  // Control identifiers of the dialog template (also the object names,
  // e.g. "edit1000", "radio1036").
  static constexpr int kFileNameId = 1000;
  static constexpr int kPointCountId = 1001;
  static constexpr int kInletVelocityId = 1009;
  static constexpr int kInletAngleId = 1010;
  static constexpr int kOutletAngleId = 1011;
  static constexpr int kPreviewId = 1012;
  static constexpr int kPressureDistributionId = 1036;
  static constexpr int kBladeProfileId = 1037;
  static constexpr int kFlowGroupId = 1038;
  static constexpr int kNacaId = 1208;

  CTargetDlg(AppState& state, WindowServices& services, Console& console,
             QWidget* parent = nullptr);

  // The values shown when the dialog opens; they are put into the controls
  // at once.
  void SetValues(const TargetOptions& values);
  // The values as last exchanged (after OK: everything the user entered).
  const TargetOptions& Values() const { return values_; }

  // Exchanges the values with the controls. Towards the values, the fields
  // go in their fixed order and the first invalid one stops the exchange
  // with a message and the focus on it; the values before it keep their new
  // contents. Returns false when a field was refused.
  bool UpdateData(bool saveAndValidate);

  // The events of the dialog.
  void OnPressureDistribution();
  void OnBladeProfile();
  void OnPreviewTarget();

  // OK: closes only when every value is valid and, while the flow group is
  // enabled, the inlet velocity is above 0.
  void accept() override;

  QRadioButton* PressureDistributionButton() const { return pressureButton_; }
  QRadioButton* BladeProfileButton() const { return profileButton_; }
  QCheckBox* NacaBox() const { return nacaBox_; }
  QLineEdit* FileNameEdit() const { return fileNameEdit_; }
  QLineEdit* PointCountEdit() const { return pointCountEdit_; }
  QPushButton* PreviewButton() const { return previewButton_; }
  QGroupBox* FlowGroup() const { return flowGroup_; }
  QLineEdit* InletVelocityEdit() const { return velocityEdit_; }
  QLineEdit* InletAngleEdit() const { return inletAngleEdit_; }
  QLineEdit* OutletAngleEdit() const { return outletAngleEdit_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void EnableFlowGroup(bool enable);
  // Shows the message of a refused field and puts the focus on it.
  void Refuse(QLineEdit* edit, const std::string& message);
  bool ExchangeDouble(QLineEdit* edit, double low, double high, double* value);
  // OK's check between fields: a pressure-distribution target needs a
  // positive inlet velocity.
  bool CheckFlowQuantities();

  AppState& state_;
  WindowServices& services_;
  Console& console_;
  TargetOptions values_;
  bool initialized_ = false;

  QButtonGroup* kindGroup_ = nullptr;
  QRadioButton* pressureButton_ = nullptr;
  QRadioButton* profileButton_ = nullptr;
  QCheckBox* nacaBox_ = nullptr;
  QLineEdit* fileNameEdit_ = nullptr;
  QLineEdit* pointCountEdit_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QGroupBox* flowGroup_ = nullptr;
  QLabel* velocityLabel_ = nullptr;
  QLabel* inletAngleLabel_ = nullptr;
  QLabel* outletAngleLabel_ = nullptr;
  QLineEdit* velocityEdit_ = nullptr;
  QLineEdit* inletAngleEdit_ = nullptr;
  QLineEdit* outletAngleEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace korvane
