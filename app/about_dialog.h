// The about box.
#pragma once

#include <QDialog>
#include <QStringList>

namespace korvane {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // The text lines, top to bottom.
  static QStringList Lines();
};

}  // namespace korvane
