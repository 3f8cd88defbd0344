/*
 * Shows an icon beside a fixed list of text lines, with an OK button that closes the box; the
 * constructor makes one label per string from Lines.
 */
#include "app/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace korvane {

// Static, so the text can be read without creating the dialog.
QStringList CAboutDlg::Lines() {
  return {
      QStringLiteral("Korvane Version 3.3"),
      QStringLiteral("Target: match PD or profile (linear interpolation)"),
      QStringLiteral("Geometry: Bezier; PARSEC including BP 3333."),
      QStringLiteral("Optimization: DE; HDE; VBDE; IADE."),
      QStringLiteral("Constraints: 1-1 by Penalty function; Immune system"),
      QStringLiteral("Optimization is viewed in real time."),
      QStringLiteral("Options are input using dialog windows."),
  };
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Korvane"));
  setObjectName(QStringLiteral("CAboutDlg"));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("aboutIcon"));
  // windowIcon falls back to the application's icon when the dialog has none of its own; if that
  // is missing too, the style's information icon keeps the label from being empty.
  const QIcon appIcon = windowIcon().isNull()
                            ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                            : windowIcon();
  icon->setPixmap(appIcon.pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);

  auto* lines = new QVBoxLayout;
  for (const QString& line : Lines()) {
    auto* label = new QLabel(line, this);
    // The labels share one object name, so a search by that name finds them as a group.
    label->setObjectName(QStringLiteral("aboutLine"));
    lines->addWidget(label);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* body = new QHBoxLayout;
  body->addWidget(icon);
  body->addLayout(lines, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons);
  setSizeGripEnabled(false);
}

}  // namespace korvane
