#include "cli/interrupt_watcher.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/case_files.h"

namespace korvane::cli {

InterruptWatcher::InterruptWatcher(TerminateSignal terminate) : terminate_(terminate) {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  // A reader that went away (a pipe closed early) makes writes fail
  // instead of ending the program half-way through its files.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    // No thread to take the signals: they keep their usual effect (Ctrl-C
    // and SIGTERM end the program at once) rather than go unanswered.
    pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
    std::fputs("korvane-cli: note: the system gives no thread to watch for Ctrl-C; Ctrl-C ends "
               "the program at once\n",
               stderr);
  }
}

InterruptWatcher::~InterruptWatcher() {
  if (!thread_.joinable()) return;
  running_ = false;
  pthread_kill(thread_.native_handle(), SIGUSR1);
  thread_.join();
}

void InterruptWatcher::Watch(RunMonitor* monitor) {
  std::lock_guard lock(mutex_);
  monitors_.clear();
  if (monitor != nullptr) monitors_.push_back(monitor);
  requested_ = false;
}

void InterruptWatcher::Add(RunMonitor* monitor) {
  std::lock_guard lock(mutex_);
  monitors_.push_back(monitor);
  if (requested_) monitor->RequestStop();
}

void InterruptWatcher::Remove(RunMonitor* monitor) {
  std::lock_guard lock(mutex_);
  monitors_.erase(std::remove(monitors_.begin(), monitors_.end(), monitor), monitors_.end());
}

bool InterruptWatcher::StopRequested() {
  std::lock_guard lock(mutex_);
  return requested_;
}

// Ends the program at once, without the half-written temporary files of
// the active runs: the files they were to replace stay as they were.
void InterruptWatcher::EndNow(int status) {
  RemoveLiveTemporaries();
  std::_Exit(status);
}

void InterruptWatcher::Loop() {
  int interrupts = 0;
  while (running_) {
    int signal = 0;
    if (sigwait(&signals_, &signal) != 0) continue;
    if (signal == SIGTERM) {
      if (terminate_ == TerminateSignal::kEndNow) {
        std::fputs("\nTerminated: ending now.\n", stderr);
        EndNow(kExitTerminated);
      }
      if (interrupts > 0) continue;  // the stop goes on already
      ++interrupts;
      std::fputs("\nTerminated: the runs end at their next step and write their files.\n",
                 stderr);
    } else if (signal == SIGINT) {
      if (++interrupts >= 2) {
        std::fputs("\nInterrupted again: ending now.\n", stderr);
        EndNow(kExitInterrupted);
      }
      std::fputs("\nStop requested: the run ends at its next step "
                 "(Ctrl-C again ends the program).\n", stderr);
    } else {
      continue;
    }
    std::lock_guard lock(mutex_);
    requested_ = true;
    for (RunMonitor* monitor : monitors_) monitor->RequestStop();
  }
}

}  // namespace korvane::cli
