// The windowing services of the Qt window program.
//
// A run works on a worker thread and reaches the window only through these
// services. Message boxes and repaints asked for by the worker are handed to
// the window thread, which serves them from its event loop while the worker
// waits for the answer. Once the window is closing, nothing is handed over
// any more: questions are answered "No", messages go to the error stream and
// repaints are skipped, so that a worker can always finish.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/window_services.h"

namespace korvane {

class QtWindowServices final : public QObject, public WindowServices {
  Q_OBJECT

 public:
  // Answers a message instead of a message box; called on the window thread.
  using Answerer = std::function<MessageAnswer(std::string_view text, MessageButtons buttons)>;

  explicit QtWindowServices(QWidget* mainWindow = nullptr);
  // Waits for every worker (see JoinWorkers).
  ~QtWindowServices() override;
  QtWindowServices(const QtWindowServices&) = delete;
  QtWindowServices& operator=(const QtWindowServices&) = delete;

  // The window that message boxes belong to and that RepaintMainWindow paints.
  void SetMainWindow(QWidget* mainWindow);
  // Replaces the message boxes, for scripted use; an empty function restores them.
  void SetAnswerer(Answerer answerer);
  // Paints the window at once; forWorker is true while a worker waits for
  // the paint. Without a painter the main window is repainted.
  void SetPainter(std::function<void(bool forWorker)> painter);

  MessageAnswer MessageBox(std::string_view text, MessageButtons buttons) override;
  void RepaintMainWindow() override;
  void StartWorker(std::function<void()> entry) override;
  void PumpWaitingMessages() override;
  // A key question in a window: a Yes/No message box; only Yes goes on.
  char AskKey(std::string_view prompt) override;

  // Shows a worker's message or question inside the main window without
  // blocking it (the question bar); called on the window thread with the
  // first message in line, which then waits for AnswerPresented. Without a
  // presenter (or with an answerer) a worker's message is a message box, as
  // a message from the window thread always is.
  using Presenter = std::function<void(const QString& text, MessageButtons buttons)>;
  void SetPresenter(Presenter presenter);
  // Answers the message the presenter shows; the next one waiting is then
  // presented. False when no presented message waits.
  bool AnswerPresented(MessageAnswer answer);
  // True while a worker waits for the answer to a presented message.
  bool MessageWaiting() const;
  // Unattended runs: every Yes/No question of a worker is answered No at
  // once (the question still reaches the log through messageShown).
  void SetAnswerQuestionsNo(bool on) { answerQuestionsNo_.store(on); }
  bool AnswersQuestionsNo() const { return answerQuestionsNo_.load(); }

  // True while a worker started here has not returned from its routine.
  bool WorkerActive() const { return activeWorkers_.load() > 0; }

  // Stops handing anything to the window thread, answers what is waiting,
  // and waits until every worker has ended. Call on the window thread.
  void JoinWorkers();

 signals:
  // A worker's routine has returned; emitted on the window thread.
  void workerEnded();
  // A message or a Yes/No question is about to be shown (or answered by
  // the answerer); emitted on the window thread, for the log.
  void messageShown(const QString& text, bool question);

 private:
  struct PendingCall {
    // Runs on the window thread; closing is true when the window is going
    // away and nothing may be shown.
    std::function<void(bool closing)> body;
    std::atomic<bool> done{false};
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  // A worker's message waiting for the window.
  struct WaitingMessage {
    std::string text;
    MessageButtons buttons = MessageButtons::kOk;
    MessageAnswer answer = MessageAnswer::kNo;
    bool presented = false;
    bool answered = false;
  };

  bool OnWindowThread() const;
  MessageAnswer AskFromWorker(const std::string& text, MessageButtons buttons);
  void ServeWaiting();
  MessageAnswer Present(const std::string& text, MessageButtons buttons);
  MessageAnswer AnswerWhileClosing(const std::string& text, MessageButtons buttons) const;
  void PaintNow(bool forWorker);
  // From a worker: hands body to the window thread and waits until it ran.
  void CallOnWindowThread(std::function<void(bool closing)> body);
  void ServePending();
  void ReapEndedWorkers();

  QPointer<QWidget> mainWindow_;
  Answerer answerer_;
  std::function<void(bool forWorker)> painter_;
  Presenter presenter_;
  std::atomic<bool> answerQuestionsNo_{false};

  mutable std::mutex mutex_;
  std::condition_variable served_;
  std::deque<std::shared_ptr<PendingCall>> pending_;
  std::deque<std::shared_ptr<WaitingMessage>> waiting_;
  bool closing_ = false;

  std::vector<Worker> workers_;  // window thread only
  std::atomic<int> activeWorkers_{0};
};

}  // namespace korvane
