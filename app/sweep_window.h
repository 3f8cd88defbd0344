// Analysis > Incidence Sweep: the case's blade (the best of its finished
// run, else its initial blade) solved over a range of inlet angles, with the
// outlet angle, the diffusion factor and, with boundary layers, the loss
// plotted against the inlet angle; the figures export as the CSV and SVG
// files korvane-cli sweep writes.
#pragma once

#include <QDialog>

#include <memory>

#include "base/case_folder.h"
#include "run/incidence_sweep.h"

class QCheckBox;
class QCustomPlot;
class QLabel;
class QLineEdit;

namespace korvane {

class WindowServices;

class CSweepWindow : public QDialog {
  Q_OBJECT

 public:
  CSweepWindow(const CaseFolder& folder, double maxPanelLength, WindowServices& services,
               QWidget* parent = nullptr);
  ~CSweepWindow() override;

  // Solves the angles the fields give and redraws; false after a message.
  bool Sweep();
  bool ExportCsv(const QString& path);
  bool ExportSvg(const QString& path);

  const SweepResult& Result() const { return *result_; }
  // The blade and spacing of the figures shown, as the summary and the
  // exported drawing's title name them.
  const QString& SweptBlade() const { return swept_; }
  QLabel* Summary() const { return summary_; }
  QLineEdit* RangeEdit() const { return range_; }
  QLineEdit* PitchChordEdit() const { return pitchChord_; }
  QLineEdit* StaggerEdit() const { return stagger_; }
  QCheckBox* LayersCheck() const { return layers_; }
  QLineEdit* ReynoldsEdit() const { return reynolds_; }
  QCustomPlot* Plot() const { return plot_; }

 private:
  void Draw();
  QString Title() const;

  CaseFolder folder_;
  WindowServices& services_;
  std::unique_ptr<SweepBlade> blade_;
  std::unique_ptr<SweepResult> result_;
  bool haveBlade_ = false;
  QString swept_;
  QLineEdit* range_ = nullptr;
  QLineEdit* pitchChord_ = nullptr;
  QLineEdit* stagger_ = nullptr;
  QCheckBox* layers_ = nullptr;
  QLineEdit* reynolds_ = nullptr;
  QLabel* summary_ = nullptr;
  QCustomPlot* plot_ = nullptr;
};

}  // namespace korvane
