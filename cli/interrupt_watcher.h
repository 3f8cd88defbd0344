// Turns Ctrl-C into a stop request for the runs of korvane-cli: the first
// one asks every watched run to stop at its next step (each still writes its
// files), a second one ends the program with status 130; SIGTERM ends it
// with status 143, or, for a batch and each rank of an MPI batch (mpirun
// passes Ctrl-C and SIGTERM on to the ranks as SIGTERM), asks for the stop
// as the first Ctrl-C does. The signals are blocked in every thread and
// taken by a thread of its own, so no signal handler touches a run. SIGUSR1
// wakes that thread when the program is done, so that nothing waits at exit.
//
// Build the watcher before any other thread starts, so that every thread
// inherits the blocked signals.
#pragma once

#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/run_monitor.h"

namespace korvane::cli {

inline constexpr int kExitInterrupted = 130;  // ended by a second Ctrl-C
inline constexpr int kExitTerminated = 143;   // ended by SIGTERM

// What SIGTERM does.
enum class TerminateSignal {
  kEndNow,       // ends the program with status 143 (run: its earlier files stay)
  kStopRequest,  // asks for the stop as a first Ctrl-C does; a SIGTERM that
                 // comes while the stop goes on is ignored (a second Ctrl-C
                 // still ends the program)
};

class InterruptWatcher {
 public:
  explicit InterruptWatcher(TerminateSignal terminate = TerminateSignal::kEndNow);
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  // The one run whose monitor gets the stop request (nullptr: none);
  // forgets an earlier request.
  void Watch(RunMonitor* monitor);
  // Adds a run to the watched ones, or removes it; a stop requested
  // already reaches an added run at once.
  void Add(RunMonitor* monitor);
  void Remove(RunMonitor* monitor);
  // Whether a stop was requested since the last Watch() (or since the start).
  bool StopRequested();

 private:
  [[noreturn]] static void EndNow(int status);
  void Loop();

  const TerminateSignal terminate_;
  sigset_t signals_;
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  std::vector<RunMonitor*> monitors_;
  bool requested_ = false;
  std::thread thread_;
};

}  // namespace korvane::cli
