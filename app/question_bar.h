// The question bar: a run's message or Yes/No question shown inside the
// main window, above the view, instead of a modal box. The run waits for
// the answer; the rest of the window stays usable meanwhile.
#pragma once

#include <QFrame>
#include <QString>

#include "base/window_services.h"

class QLabel;
class QPushButton;

namespace korvane {

class CQuestionBar : public QFrame {
  Q_OBJECT

 public:
  explicit CQuestionBar(QWidget* parent = nullptr);

  // Shows text with Yes and No, or with OK alone.
  void Ask(const QString& text, MessageButtons buttons);
  // Hides the bar (the question was answered or the window closes).
  void Dismiss();

  QString Text() const;
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }
  QPushButton* OkButton() const { return ok_; }

 signals:
  void answered(MessageAnswer answer);

 private:
  void Answer(MessageAnswer answer);

  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace korvane
