// The geometry dialog: the blade parameterization with its initial values,
// bounds and optimize flags, the initial cascade spacing and the maximum
// panel length. It moves a GeometryOptions record to and from its
// controls; the geometry command reads and writes the option files. The
// type and degree buttons take effect at once.
//
// A preview pane beside the fields shows the initial design of the
// entries. It follows the entries a short pause after the last edit, and
// the two preview buttons draw it at once, the second one with the flow
// solved (the pane keeps solving it from then on). The previews are built
// in a scratch copy of the case, so Cancel leaves the case folder as it
// was; OK after a preview button builds the design once more in the case
// folder, leaving there the geometry files a preview is known for.
#pragma once

#include <QDialog>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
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
class QTimer;

namespace korvane {

class CPreviewPane;
struct FieldProblem;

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

  // The pause after the last edit before the pane follows the entries.
  static constexpr int kPreviewPauseMs = 400;

  // One shape-parameter row, in the order of the data file, with the
  // accepted ranges of its value and of its two bounds.
  // The label and meaning come from the parameter table.
  struct RowSpec {
    std::string label;
    int initialId;
    int optimizeId;
    int lowerId;
    int upperId;
    double valueLowest;
    double valueHighest;
    double boundLowest;
    double boundHighest;
    std::string meaning;  // what the parameter is, with its unit
  };
  static const std::array<RowSpec, kParameterFileRows> kRows;

  CGeometryDlg(AppState& state, WindowServices& services, QWidget* parent = nullptr);
  ~CGeometryDlg() override;

  // Puts the record into the controls and applies the enabling rules of
  // the current geometry type and degree.
  void SetOptions(const GeometryOptions& options);
  // The record as last exchanged.
  const GeometryOptions& Options() const { return options_; }

  // Reads and checks the controls in the order of the record. The first
  // value out of range is reported, gets the focus, and false is returned;
  // the values before it keep their new contents. OK adds the checks
  // between fields: the lower bound of an optimized parameter may not lie
  // above its upper bound.
  bool ExchangeFromControls();

  // The radio buttons and the preview buttons.
  void OnParsec();
  void OnBezier();
  void OnBp3333();
  void OnDegree2();
  void OnDegree3();
  void OnPreviewBlade();
  void OnPreviewPressure();

  // The pane follows the entries: RefreshPreview builds the preview of the
  // current entries now (the pause timer calls it); an entry that cannot be
  // read leaves the picture greyed with the field's message.
  void RefreshPreview();
  void SetPreviewPause(int milliseconds);
  QTimer* PreviewTimer() const { return previewTimer_; }
  CPreviewPane* Pane() const { return pane_; }
  // The scratch folder the previews are built in (empty before the first).
  const std::filesystem::path& PreviewFolder() const;

  // The control with a template identifier (nullptr for none).
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QAbstractButton* Button(int id) const;
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

 public slots:
  void accept() override;
  void done(int result) override;

 private:
  // What the preview buttons asked for; OK builds the most of it.
  enum class Requested { kNothing, kBlade, kPressure };

  void BuildControls();
  void Register(int id, QWidget* control);
  QLineEdit* MakeNumberEdit(int id, QWidget* parent);
  void ApplyEnabling();
  void Preview(bool pressure);
  void SchedulePreview();
  // Reads the controls into *options in the order of the record; with
  // crossChecks also the checks between fields. Stops at the first value
  // refused, with *problem naming it.
  bool ReadControls(GeometryOptions* options, bool crossChecks, FieldProblem* problem);
  bool Exchange(bool crossChecks);

  AppState& state_;
  WindowServices& services_;
  GeometryOptions options_;
  std::map<int, QWidget*> controls_;
  QButtonGroup* typeGroup_ = nullptr;
  QButtonGroup* degreeGroup_ = nullptr;
  QButtonGroup* leadingGroup_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  CPreviewPane* pane_ = nullptr;
  QTimer* previewTimer_ = nullptr;
  std::unique_ptr<GeometryPreview> preview_;
  bool pressurePreview_ = false;  // the pane solves the flow
  Requested requested_ = Requested::kNothing;
};

}  // namespace korvane
