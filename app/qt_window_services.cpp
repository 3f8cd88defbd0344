/*
 * Carries messages, questions and repaints from worker threads to the window thread and brings the
 * answers back. A worker queues a shared record under mutex_, posts a queued call to this object
 * and sleeps on served_; the window thread takes the record from the queue, acts on it and wakes
 * the sleepers. Messages go through waiting_ and other calls through pending_. Once JoinWorkers
 * has set closing_, which is never cleared, workers get closing answers instead of waiting for the
 * window.
 */
#include "app/qt_window_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <cstdio>
#include <utility>

namespace korvane {

QtWindowServices::QtWindowServices(QWidget* mainWindow) : mainWindow_(mainWindow) {}

// The workers use this object's mutex, queues and condition variable, so they must have ended
// before the members are destroyed.
QtWindowServices::~QtWindowServices() { JoinWorkers(); }

void QtWindowServices::SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

void QtWindowServices::SetAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }

void QtWindowServices::SetPainter(std::function<void(bool forWorker)> painter) {
  painter_ = std::move(painter);
}

// The window thread is the one this object lives in, which is also where its queued calls run.
bool QtWindowServices::OnWindowThread() const { return QThread::currentThread() == thread(); }

MessageAnswer QtWindowServices::Present(const std::string& text, MessageButtons buttons) {
  const QString shown = QString::fromStdString(text);
  // Emitted before the answer is sought, so the log has the text while a box is still open.
  emit messageShown(shown, buttons == MessageButtons::kYesNo);
  if (answerer_) return answerer_(text, buttons);
  if (buttons == MessageButtons::kYesNo) {
    const QMessageBox::StandardButton answer =
        QMessageBox::question(mainWindow_, QStringLiteral("Korvane"), shown,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Only Yes goes on; closing the box counts as No.
    return answer == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
  QMessageBox::information(mainWindow_, QStringLiteral("Korvane"), shown, QMessageBox::Ok);
  return MessageAnswer::kOk;
}

MessageAnswer QtWindowServices::AnswerWhileClosing(const std::string& text,
                                                   MessageButtons buttons) const {
  std::fprintf(stderr, "%s\n", text.c_str());
  return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
}

void QtWindowServices::PaintNow(bool forWorker) {
  if (painter_) {
    painter_(forWorker);
    return;
  }
  // mainWindow_ is a QPointer and turns null when the window is destroyed, so a late repaint does
  // nothing.
  if (mainWindow_ == nullptr) return;
  // The whole window, background included, painted before returning.
  mainWindow_->repaint();
}

MessageAnswer QtWindowServices::MessageBox(std::string_view text, MessageButtons buttons) {
  std::string copy(text);
  if (OnWindowThread()) {
    bool closing = false;
    {
      // The lock is released before Present: a message box runs an event loop that may enter
      // ServeWaiting, which takes the same non-recursive mutex.
      std::lock_guard lock(mutex_);
      closing = closing_;
    }
    return closing ? AnswerWhileClosing(copy, buttons) : Present(copy, buttons);
  }
  return AskFromWorker(copy, buttons);
}

void QtWindowServices::SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

MessageAnswer QtWindowServices::AskFromWorker(const std::string& text, MessageButtons buttons) {
  if (buttons == MessageButtons::kYesNo && answerQuestionsNo_.load()) {
    const QString logged = QStringLiteral("%1\n(answered No: unattended run)")
                               .arg(QString::fromStdString(text));
    // Queued so that the signal is emitted on the window thread. The text is captured by value
    // because this function returns without waiting.
    QMetaObject::invokeMethod(this, [this, logged] { emit messageShown(logged, true); },
                              Qt::QueuedConnection);
    return MessageAnswer::kNo;
  }
  // Shared by the worker and the window thread, so the record stays alive for whichever of them
  // uses it last.
  auto message = std::make_shared<WaitingMessage>();
  message->text = text;
  message->buttons = buttons;
  {
    // Testing closing_ and queueing under one lock means that no message can slip in after
    // JoinWorkers has emptied the queue.
    std::lock_guard lock(mutex_);
    if (closing_) return AnswerWhileClosing(text, buttons);
    waiting_.push_back(message);
  }
  QMetaObject::invokeMethod(this, [this] { ServeWaiting(); }, Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  served_.wait(lock, [&] { return message->answered || closing_; });
  // An answer given before the closing still counts; only an unanswered message takes the closing
  // answer.
  if (message->answered) return message->answer;
  lock.unlock();
  return AnswerWhileClosing(text, buttons);
}

void QtWindowServices::ServeWaiting() {
  for (;;) {
    std::shared_ptr<WaitingMessage> message;
    {
      std::lock_guard lock(mutex_);
      // A first message that is already presented has a box or the presenter busy with it, so a
      // nested or later call leaves it alone and the rest keep their order.
      if (closing_ || waiting_.empty() || waiting_.front()->presented) return;
      message = waiting_.front();
      // Presented without a box: the answer comes through AnswerPresented.
      if (presenter_ && !answerer_) message->presented = true;
    }
    if (message->presented) {
      const QString shown = QString::fromStdString(message->text);
      emit messageShown(shown, message->buttons == MessageButtons::kYesNo);
      // Called without the lock, since the presenter may call MessageWaiting or AnswerPresented,
      // which take it. The message stays first in line until it is answered.
      presenter_(shown, message->buttons);
      return;
    }
    // A message box (or the answerer) answers at once; while a box is up
    // its nested event loop may serve other calls, never a second box.
    message->presented = true;
    const MessageAnswer answer = Present(message->text, message->buttons);
    {
      std::lock_guard lock(mutex_);
      message->answer = answer;
      message->answered = true;
      // The queue may have changed while the box was open, for example through JoinWorkers, so
      // only this very message is removed.
      if (!waiting_.empty() && waiting_.front() == message) waiting_.pop_front();
    }
    served_.notify_all();
  }
}

bool QtWindowServices::AnswerPresented(MessageAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty() || !waiting_.front()->presented) return false;
    const std::shared_ptr<WaitingMessage> message = waiting_.front();
    waiting_.pop_front();
    message->answer = answer;
    message->answered = true;
  }
  // Workers with different conditions share served_, so all are woken and each tests its own
  // record.
  served_.notify_all();
  ServeWaiting();
  return true;
}

bool QtWindowServices::MessageWaiting() const {
  std::lock_guard lock(mutex_);
  return !waiting_.empty() && waiting_.front()->presented;
}

void QtWindowServices::RepaintMainWindow() {
  if (OnWindowThread()) {
    PaintNow(false);
    return;
  }
  CallOnWindowThread([this](bool closing) {
    if (!closing) PaintNow(true);
  });
}

void QtWindowServices::CallOnWindowThread(std::function<void(bool closing)> body) {
  auto call = std::make_shared<PendingCall>();
  call->body = std::move(body);
  {
    std::unique_lock lock(mutex_);
    if (closing_) {
      // Once closing, the body runs on the calling thread. The mutex is released first, so that
      // the body is free to use it.
      lock.unlock();
      call->body(true);
      return;
    }
    pending_.push_back(call);
  }
  QMetaObject::invokeMethod(this, [this] { ServePending(); }, Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  // This wait ignores closing_: the call is always marked done, either by ServePending or by
  // JoinWorkers, and only after its body has run.
  served_.wait(lock, [&] { return call->done.load(); });
}

void QtWindowServices::ServePending() {
  for (;;) {
    std::shared_ptr<PendingCall> call;
    bool closing = false;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      // Taken off the queue before it runs, so a nested ServePending goes on to the next call
      // instead of running this one twice.
      call = pending_.front();
      pending_.pop_front();
      closing = closing_;
    }
    // A message box runs a nested event loop here; calls of other
    // evaluation threads are served from it.
    call->body(closing);
    {
      // Setting done under the mutex keeps the wake-up from falling between the worker's test and
      // its sleep, where it would be lost.
      std::lock_guard lock(mutex_);
      call->done.store(true);
    }
    served_.notify_all();
  }
}

void QtWindowServices::PumpWaitingMessages() {
  if (OnWindowThread()) QCoreApplication::processEvents();
  // A worker has no message queue of its own: nothing to do.
}

char QtWindowServices::AskKey(std::string_view prompt) { return AskYesNo(prompt) ? 'y' : 'n'; }

void QtWindowServices::StartWorker(std::function<void()> entry) {
  ReapEndedWorkers();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  // Counted before the thread starts, so WorkerActive is already true when StartWorker returns.
  ++activeWorkers_;
  std::thread thread([this, ended, entry = std::move(entry)] {
    entry();
    // The count falls and ended is set before the call is posted, so ReapEndedWorkers finds this
    // worker, and a receiver of workerEnded no longer sees it as active.
    --activeWorkers_;
    ended->store(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
          ReapEndedWorkers();
          emit workerEnded();
        },
        Qt::QueuedConnection);
  });
  workers_.push_back(Worker{std::move(thread), std::move(ended)});
}

void QtWindowServices::ReapEndedWorkers() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->ended->load()) {
      // The routine has already returned, so the join waits only for the thread's last few steps.
      if (it->thread.joinable()) it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void QtWindowServices::JoinWorkers() {
  // The order matters: closing_ stops new entries, the calls already queued run with closing set,
  // the sleepers are woken, and only then are the threads joined. Joining earlier would wait for
  // workers that wait for this thread. A second call finds the queues and workers_ empty and
  // returns.
  std::deque<std::shared_ptr<PendingCall>> waiting;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    waiting.swap(pending_);
    // Workers waiting for an answer take the closing answer.
    waiting_.clear();
  }
  for (const auto& call : waiting) {
    call->body(true);
    {
      std::lock_guard lock(mutex_);
      call->done.store(true);
    }
  }
  served_.notify_all();
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
  workers_.clear();
}

}  // namespace korvane
