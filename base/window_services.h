// The few windowing services that logic outside the window program uses.
//
// The Qt program, the headless program and the tests each provide one
// implementation; runs, optimizers and objectives only ever see this
// interface.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };

// A question answered with one line of text, as a console prompt reads it.
// Where nobody types, a program that says yes to every question answers
// yesAnswer and one that says no answers noAnswer; for a question that asks
// for a value rather than a decision both are the value proposed.
struct LineQuestion {
  std::string_view prompt;  // the question as shown, without leading line ends
  std::string_view yesAnswer;
  std::string_view noAnswer;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // A modal message: OK alone, or Yes and No with the answer. May be called
  // from the worker thread; the caller waits for the answer. The text is
  // shown exactly as the caller formatted it.
  virtual MessageAnswer MessageBox(std::string_view text, MessageButtons buttons) = 0;

  // Repaints the main window at once; returns only when the paint is done,
  // so that the caller may rewrite the published best design afterwards.
  virtual void RepaintMainWindow() = 0;

  // Starts one worker on the entry routine and returns at once.
  virtual void StartWorker(std::function<void()> entry) = 0;

  // Dispatches the calling thread's waiting messages and idle work.
  virtual void PumpWaitingMessages() = 0;

  // A question answered with one key, as a console prompt would read it
  // without echo. Returns the key; where no key can be read, the answer of
  // a Yes/No message box with the prompt: 'y' for Yes, 'n' for No.
  virtual char AskKey(std::string_view prompt) { return AskYesNo(prompt) ? 'y' : 'n'; }

  // A question answered with one line of text. Returns the line without its
  // line end, or nothing where no answer can be read, which the caller takes
  // as "no". A window has no console to type into: by default nothing is
  // read.
  virtual std::optional<std::string> AskLine(const LineQuestion& question) { return std::nullopt; }

  // Convenience for the common Yes/No question.
  bool AskYesNo(std::string_view text) {
    return MessageBox(text, MessageButtons::kYesNo) == MessageAnswer::kYes;
  }
  void ShowMessage(std::string_view text) { MessageBox(text, MessageButtons::kOk); }
};

}  // namespace korvane
