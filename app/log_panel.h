// The log panel: the run's console as it is written, beside the view.
//
// A run writes its console ("stdout.out" and a live copy) from its worker
// thread; the live copy is a LogConsole, which only collects the text. The
// panel takes what is new on the window thread at its own pace, so a run
// never waits for the window to draw its log.
#pragma once

#include <QDockWidget>
#include <QString>

#include <mutex>
#include <string>
#include <string_view>

#include "base/console.h"

class QPlainTextEdit;
class QTimer;

namespace korvane {

// Collects console text for the panel; safe to write from any thread.
class LogConsole final : public Console {
 public:
  void Write(std::string_view text) override;
  // The text written since the last call.
  std::string TakeNew();

 private:
  std::mutex mutex_;
  std::string pending_;
};

// True for a log line that reports a problem: a warning, an error, a file
// that cannot be read or written, a design that has no flow solution (not
// the reports of the error norm).
bool IsWarningLine(std::string_view line);

class CLogPanel : public QDockWidget {
  Q_OBJECT

 public:
  // The panel follows console while it is shown (and catches up when it is
  // shown again).
  CLogPanel(LogConsole& console, QWidget* parent = nullptr);

  // Takes the console's new text into the panel now.
  void Poll();
  // A new run: the panel starts empty, as "stdout.out" does.
  void Clear();
  // A message or question the window showed, kept in the log so that it
  // can still be read after it is gone; a message counts as a warning.
  void AppendMessage(const QString& text, bool question);

  QPlainTextEdit* Text() const { return text_; }
  int WarningCount() const { return warnings_; }
  // The whole log as plain text.
  QString PlainText() const;

 private:
  enum class Mark { kPlain, kWarning, kQuestion };
  void AppendLine(const QString& text, Mark mark);
  void UpdateTitle();

  LogConsole& console_;
  QPlainTextEdit* text_ = nullptr;
  QTimer* timer_ = nullptr;
  // A line the console has begun but not ended yet.
  QString partial_;
  int warnings_ = 0;
};

}  // namespace korvane
