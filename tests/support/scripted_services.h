// Windowing services for tests: records every message and repaint, answers
// Yes/No, key and line questions from a script, and runs a worker to its
// end at once.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/window_services.h"

namespace korvane::testing {

class ScriptedServices final : public WindowServices {
 public:
  explicit ScriptedServices(std::vector<MessageAnswer> answers = {},
                            MessageAnswer whenExhausted = MessageAnswer::kNo)
      : answers_(answers.begin(), answers.end()), whenExhausted_(whenExhausted) {}

  MessageAnswer MessageBox(std::string_view text, MessageButtons buttons) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(text);
    if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
    questions_.emplace_back(text);
    if (answers_.empty()) return whenExhausted_;
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // Answers from the scripted keys while there are any, then from the
  // Yes/No answers ('y' for Yes, 'n' otherwise).
  char AskKey(std::string_view prompt) override {
    std::lock_guard lock(mutex_);
    keyPrompts_.emplace_back(prompt);
    if (!keys_.empty()) {
      const char key = keys_.front();
      keys_.pop_front();
      return key;
    }
    MessageAnswer answer = whenExhausted_;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    return answer == MessageAnswer::kYes ? 'y' : 'n';
  }
  // Answers from the scripted lines while there are any, then nothing.
  std::optional<std::string> AskLine(const LineQuestion& question) override {
    std::lock_guard lock(mutex_);
    lineQuestions_.push_back(
        {std::string(question.prompt), std::string(question.yesAnswer), std::string(question.noAnswer)});
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }
  void RepaintMainWindow() override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      ++repaints_;
      hook = onRepaint_;
    }
    if (hook) hook();
  }
  void StartWorker(std::function<void()> entry) override { entry(); }
  void PumpWaitingMessages() override {
    std::lock_guard lock(mutex_);
    ++pumps_;
  }

  // Keys that AskKey returns first, in order.
  void ScriptKeys(std::string_view keys) {
    std::lock_guard lock(mutex_);
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  std::vector<std::string> KeyPrompts() const {
    std::lock_guard lock(mutex_);
    return keyPrompts_;
  }

  // Lines that AskLine returns, one per line of the text, in order.
  void ScriptLines(std::string_view text) {
    std::lock_guard lock(mutex_);
    while (!text.empty()) {
      const size_t end = text.find('\n');
      lines_.emplace_back(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  }
  // Every line question asked: the prompt, the yes answer and the no answer.
  struct AskedLine {
    std::string prompt;
    std::string yesAnswer;
    std::string noAnswer;
  };
  std::vector<AskedLine> LineQuestions() const {
    std::lock_guard lock(mutex_);
    return lineQuestions_;
  }

  // Called on every repaint, as the window's paint would be.
  void OnRepaint(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    onRepaint_ = std::move(hook);
  }

  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> Questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
  }
  int Repaints() const {
    std::lock_guard lock(mutex_);
    return repaints_;
  }
  int Pumps() const {
    std::lock_guard lock(mutex_);
    return pumps_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<MessageAnswer> answers_;
  MessageAnswer whenExhausted_;
  std::vector<std::string> messages_;
  std::vector<std::string> questions_;
  std::deque<char> keys_;
  std::vector<std::string> keyPrompts_;
  std::deque<std::string> lines_;
  std::vector<AskedLine> lineQuestions_;
  int repaints_ = 0;
  int pumps_ = 0;
  std::function<void()> onRepaint_;
};

}  // namespace korvane::testing
