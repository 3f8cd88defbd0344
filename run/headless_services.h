// Windowing services for running without a window: messages go to the
// error stream, Yes/No, key and line questions are answered from a setting
// or asked on the terminal, and a live progress line shows how a run is
// going.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/run_monitor.h"
#include "base/window_services.h"

namespace korvane {

enum class AnswerMode { kYes, kNo, kAsk };

class HeadlessServices final : public WindowServices {
 public:
  // err receives every message; in is read for the answers in kAsk mode.
  HeadlessServices(AnswerMode mode, std::FILE* err, std::FILE* in);
  ~HeadlessServices() override;
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  MessageAnswer MessageBox(std::string_view text, MessageButtons buttons) override;
  // Shows the prompt on err. In kAsk mode reads one key without echo when
  // `in` is a terminal, else the next character that is not white space
  // from `in` ('n' when nothing can be read); in kYes and kNo mode answers
  // 'y' or 'n'.
  char AskKey(std::string_view prompt) override;
  // Shows the prompt on err followed by "[answer] ". In kYes and kNo mode
  // answers the question's yes or no answer and shows it; in kAsk mode reads
  // one line from `in` (nothing when `in` is null or at its end).
  std::optional<std::string> AskLine(const LineQuestion& question) override;
  void RepaintMainWindow() override;
  void StartWorker(std::function<void()> entry) override;
  void PumpWaitingMessages() override {}

  // Waits for every worker started so far.
  void JoinWorkers();

  // Shows one live progress line on err (when it is a terminal) while a run
  // works: evaluations, best error and, when known, the DE generation.
  void StartProgress(const RunMonitor& monitor);
  void StopProgress();

 private:
  void ClearProgressLine();  // caller holds mutex_
  void DrawProgressLine();   // caller holds mutex_

  AnswerMode mode_;
  std::FILE* err_;
  std::FILE* in_;
  bool errIsTerminal_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  const RunMonitor* monitor_ = nullptr;
  bool lineShown_ = false;
  std::atomic<bool> progressRunning_{false};
  std::condition_variable progressWake_;  // the run ended
  std::thread progressThread_;
};

// The services of work nobody watches (a preview, a fit inside new, a
// second look at a finished run): nothing is shown or repainted, every
// question is answered "no", a worker runs at once on the calling thread,
// and the messages are kept so that the caller can say why something
// failed.
class QuietServices final : public WindowServices {
 public:
  MessageAnswer MessageBox(std::string_view text, MessageButtons buttons) override {
    if (!messages_.empty()) messages_ += ' ';
    messages_ += text;
    return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
  }
  void RepaintMainWindow() override {}
  void StartWorker(std::function<void()> entry) override { entry(); }
  void PumpWaitingMessages() override {}
  const std::string& Messages() const { return messages_; }

 private:
  std::string messages_;
};

}  // namespace korvane
