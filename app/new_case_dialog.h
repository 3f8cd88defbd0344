// File > New Case from a Standard Profile: a new case folder whose target is
// a standard blade section in cascade (its pressure distribution, computed
// by the solver, or its profile), written as korvane-cli new writes it; a
// pressure case starts from the fit to a section of the designer's choice
// and frees its spacing as the spacing field says.
#pragma once

#include <QDialog>
#include <QString>

#include "run/new_case.h"

class QComboBox;
class QLineEdit;

namespace korvane {

class WindowServices;

class CNewCaseDlg : public QDialog {
  Q_OBJECT

 public:
  CNewCaseDlg(WindowServices& services, const QString& startFolder, QWidget* parent = nullptr);

  // The request the fields describe, after OK.
  const NewCaseRequest& Request() const { return request_; }

  QLineEdit* FolderEdit() const { return folder_; }
  QComboBox* ProfileList() const { return profile_; }
  QLineEdit* CamberEdit() const { return camber_; }
  QLineEdit* PitchChordEdit() const { return pitchChord_; }
  QLineEdit* StaggerEdit() const { return stagger_; }
  QLineEdit* InletAngleEdit() const { return beta1_; }
  QComboBox* TargetList() const { return target_; }
  QComboBox* ParameterizationList() const { return parameterization_; }
  QComboBox* OptimizerList() const { return optimizer_; }
  QLineEdit* StartEdit() const { return start_; }
  QComboBox* SpacingList() const { return spacing_; }

  // Reads and checks the fields, then writes the case; the dialog closes
  // only when the case is written, else it says why and stays.
  void accept() override;

 private:
  void UpdateCamber();

  WindowServices& services_;
  NewCaseRequest request_;
  QLineEdit* folder_ = nullptr;
  QComboBox* profile_ = nullptr;
  QLineEdit* camber_ = nullptr;
  QLineEdit* pitchChord_ = nullptr;
  QLineEdit* stagger_ = nullptr;
  QLineEdit* beta1_ = nullptr;
  QLineEdit* w1_ = nullptr;
  QComboBox* target_ = nullptr;
  QComboBox* parameterization_ = nullptr;
  QComboBox* optimizer_ = nullptr;
  QLineEdit* start_ = nullptr;
  QComboBox* spacing_ = nullptr;
};

}  // namespace korvane
