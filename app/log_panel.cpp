/*
 * Gathers console text written by other threads in a locked buffer and turns it into marked lines
 * of a read-only text box on the window thread. A timer drives Poll, which empties the buffer,
 * cuts the text at line ends, keeps an unfinished tail in partial_ and passes whole lines to
 * AppendLine. AppendLine colours a line and counts the warnings, and UpdateTitle then shows the
 * count. Messages of the window enter through AppendMessage, which polls first so that the log
 * keeps the order of arrival. The mutex guards the buffer alone, so the panel's own methods belong
 * on the window thread.
 */
#include "app/log_panel.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextCharFormat>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>

namespace korvane {
namespace {

// The panel keeps the newest lines of a long run; older ones are in the
// case folder's "stdout.out".
constexpr int kMaxLogLines = 20000;
// How often the panel takes the console's new text, in milliseconds.
constexpr int kPollInterval = 200;

// Only the characters of line are lowered before comparing, so word must be given in lower case.
// The match may lie inside a longer word.
bool ContainsWord(std::string_view line, std::string_view word) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::search(line.begin(), line.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(a) == b; }) != line.end();
}

}  // namespace

void LogConsole::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  pending_.append(text);
}

// Swapping with an empty string empties the buffer and keeps the lock short, so a writing run
// hardly waits.
std::string LogConsole::TakeNew() {
  std::lock_guard lock(mutex_);
  std::string taken;
  taken.swap(pending_);
  return taken;
}

// "Error: no file" matches through "error:", while "error norm 0.01" matches nothing.
bool IsWarningLine(std::string_view line) {
  // "error" alone would also mark the reports of the error norm.
  static constexpr std::array<std::string_view, 7> kWords = {
      "warning", "error reading", "error:", "cannot", "no flow solution", "does not exist",
      "fatal"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return ContainsWord(line, word); });
}

CLogPanel::CLogPanel(LogConsole& console, QWidget* parent)
    : QDockWidget(QStringLiteral("Log"), parent), console_(console) {
  setObjectName(QStringLiteral("logPanel"));
  setAllowedAreas(Qt::BottomDockWidgetArea | Qt::RightDockWidgetArea | Qt::LeftDockWidgetArea);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("logText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setMaximumBlockCount(kMaxLogLines);
  QFont font = text_->font();
  font.setFamily(QStringLiteral("monospace"));
  font.setStyleHint(QFont::TypeWriter);
  text_->setFont(font);
  setWidget(text_);

  timer_ = new QTimer(this);
  timer_->setInterval(kPollInterval);
  connect(timer_, &QTimer::timeout, this, &CLogPanel::Poll);
  timer_->start();
}

void CLogPanel::Poll() {
  const std::string fresh = console_.TakeNew();
  if (fresh.empty()) return;
  QString text = partial_ + QString::fromLocal8Bit(fresh.data(), static_cast<qsizetype>(fresh.size()));
  text.remove(QLatin1Char('\r'));
  // With partial_ "ab" and fresh text "c\nde", the joined text is "abc\nde": the line "abc" is
  // appended and "de" waits for its end.
  const qsizetype end = text.lastIndexOf(QLatin1Char('\n'));
  if (end < 0) {
    partial_ = text;
    return;
  }
  partial_ = text.mid(end + 1);
  text.truncate(end);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    AppendLine(line, IsWarningLine(line.toStdString()) ? Mark::kWarning : Mark::kPlain);
  }
  UpdateTitle();
}

void CLogPanel::Clear() {
  // Text still in the buffer belongs to what is being cleared, so it is taken and dropped.
  console_.TakeNew();
  partial_.clear();
  text_->clear();
  warnings_ = 0;
  UpdateTitle();
}

void CLogPanel::AppendMessage(const QString& text, bool question) {
  Poll();
  if (!partial_.isEmpty()) {
    AppendLine(partial_, IsWarningLine(partial_.toStdString()) ? Mark::kWarning : Mark::kPlain);
    partial_.clear();
  }
  QString flat = text.trimmed();
  flat.replace(QLatin1Char('\t'), QLatin1Char(' '));
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  AppendLine((question ? QStringLiteral("[question] ") : QStringLiteral("[message] ")) + flat,
             question ? Mark::kQuestion : Mark::kWarning);
  UpdateTitle();
}

QString CLogPanel::PlainText() const { return text_->toPlainText(); }

// warnings_ is not lowered when the block limit drops old lines, so it counts since the last
// Clear.
void CLogPanel::AppendLine(const QString& text, Mark mark) {
  QTextCharFormat format;
  if (mark == Mark::kWarning) {
    format.setForeground(QColor(176, 0, 0));
    format.setFontWeight(QFont::Bold);
    ++warnings_;
  } else if (mark == Mark::kQuestion) {
    format.setForeground(QColor(0, 70, 160));
  }
  // The view follows new lines unless the user has scrolled up to read.
  QScrollBar* bar = text_->verticalScrollBar();
  // Read before the insertion, because a new line raises the maximum.
  const bool follow = bar->value() == bar->maximum();
  QTextCursor cursor(text_->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block, which takes the first line; a new block there would
  // leave a blank line on top.
  if (!text_->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(text, format);
  if (follow) bar->setValue(bar->maximum());
}

void CLogPanel::UpdateTitle() {
  setWindowTitle(warnings_ == 0 ? QStringLiteral("Log")
                                : QStringLiteral("Log (%1 warning%2)")
                                      .arg(warnings_)
                                      .arg(warnings_ == 1 ? QString() : QStringLiteral("s")));
}

}  // namespace korvane
