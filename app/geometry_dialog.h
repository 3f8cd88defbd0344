// The geometry dialog: the blade parameterization with its initial values,
// bounds and optimize flags, the initial cascade spacing and the maximum
// panel length. It moves a GeometryOptions record to and from its
// controls; the geometry command reads and writes the option files. The
// type and degree buttons take effect at once, and the two preview buttons
// build the initial design from the current entries.
#pragma once

#include <QDialog>

#include <array>
#include <map>
#include <string>

#include "app/app_state.h"
#include "app/geometry_command.h"
#include "base/window_services.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvane {

class CGeometryDlg : public QDialog {
  Q_OBJECT

 public:
  // Control identifiers of the dialog template.
  static constexpr int kParsecId = 1043;
  static constexpr int kBezierId = 1042;
  static constexpr int kBp3333Id = 1209;
  static constexpr int kDegree2Id = 1049;  // 3 leading-edge camber points
  static constexpr int kDegree3Id = 1050;  // 4 points
  static constexpr int kB0Id = 1104;
  static constexpr int kB1Id = 1101;
  static constexpr int kScaleId = 1103;
  static constexpr int kCamberFileId = 1005;
  static constexpr int kThicknessFileId = 1006;
  static constexpr int kOptimizeCamberId = 1003;
  static constexpr int kOptimizeThicknessId = 1004;
  static constexpr int kPitchChordId = 1007;
  static constexpr int kStaggerId = 1008;
  static constexpr int kPanelLengthId = 1123;
  static constexpr int kPreviewBladeId = 1002;
  static constexpr int kPreviewPressureId = 1124;

  // One shape-parameter row, in the order of the data file, with the
  // accepted ranges of its value and of its two bounds.
  struct RowSpec {
    const char* label;
    int initialId;
    int optimizeId;
    int lowerId;
    int upperId;
    double valueLowest;
    double valueHighest;
    double boundLowest;
    double boundHighest;
  };
  static const std::array<RowSpec, kParameterFileRows> kRows;

  CGeometryDlg(AppState& state, WindowServices& services, QWidget* parent = nullptr);

  // Puts the record into the controls and applies the enabling rules of
  // the current geometry type and degree.
  void SetOptions(const GeometryOptions& options);
  // The record as last exchanged.
  const GeometryOptions& Options() const { return options_; }

  // Reads and checks the controls in the order of the record. The first
  // value out of range is reported, gets the focus, and false is returned;
  // the values before it keep their new contents.
  bool ExchangeFromControls();

  // The radio buttons and the preview buttons.
  void OnParsec();
  void OnBezier();
  void OnBp3333();
  void OnDegree2();
  void OnDegree3();
  void OnPreviewBlade();
  void OnPreviewPressure();

  // The control with a template identifier (nullptr for none).
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QAbstractButton* Button(int id) const;
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

 public slots:
  void accept() override;

 private:
  void BuildControls();
  void Register(int id, QWidget* control);
  QLineEdit* MakeNumberEdit(int id, QWidget* parent);
  void ApplyEnabling();
  void Preview(bool pressure);
  bool ReadNumber(int id, double lowest, double highest, double* value);
  void Refuse(QWidget* control, const std::string& message);

  AppState& state_;
  WindowServices& services_;
  GeometryOptions options_;
  std::map<int, QWidget*> controls_;
  QButtonGroup* typeGroup_ = nullptr;
  QButtonGroup* degreeGroup_ = nullptr;
  QButtonGroup* leadingGroup_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace korvane
