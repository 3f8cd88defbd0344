// A fixed set of worker threads for the evaluations of a run.
//
// Tasks wait in two queues. Urgent tasks are the ones the ordered part of a
// run is waiting on (the geometry builds that decide which designs are
// rejected); background tasks are work nobody waits on yet (flow
// solutions). A free worker takes an urgent task first. An idle worker
// looks for new work for tens of microseconds (the rounds of a pipeline
// follow each other closely), then sleeps on a condition variable, so that
// an idle pool does not take cores from other work on a loaded machine.
//
// The thread that submits tasks (the run's worker thread) is slot 0 and
// helps while it waits; the pool's own threads are slots 1..Threads()-1, so
// a task can keep per-slot scratch space without locking. Only one thread
// submits and waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

class TaskPool {
 public:
  using Task = std::function<void(int slot)>;
  using IndexedTask = std::function<void(int index, int slot)>;

  // Tasks submitted together and waited for together.
  class Group {
   public:
    Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    friend class TaskPool;
    std::atomic<int> pending_{0};
    std::exception_ptr error_;  // under the pool's queue lock
  };

  // Starts a thread that runs `body`; throws std::system_error when the
  // system gives no more threads (as std::thread's constructor does).
  using ThreadFactory = std::function<std::thread(std::function<void()> body)>;

  // threads counts the calling thread: a pool of 1 starts no thread and runs
  // every task in Wait. When the system gives fewer threads, the pool works
  // with those it got (down to the calling thread alone): Threads() says how
  // many. The factory starts the pool's threads (default: std::thread).
  explicit TaskPool(int threads, const ThreadFactory& factory = {});
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  void Submit(Group& group, bool urgent, Task task);
  // Submits task(0, slot) .. task(count - 1, slot) at once (cheaper than
  // count submissions: one lock, one wake-up). The task must live until
  // the group has been waited for.
  void SubmitAll(Group& group, bool urgent, int count, const IndexedTask& task);

  // Returns once every task of the group has run, running queued tasks on
  // slot 0 meanwhile: only urgent ones when urgentOnly is set, so that the
  // caller does not sit in a long background task while the work it waits
  // for is short. Rethrows the first exception a task of the group threw.
  void Wait(Group& group, bool urgentOnly);

 private:
  struct Entry {
    Group* group;
    Task task;                             // or
    const IndexedTask* indexed = nullptr;  // with
    int index = 0;
  };

  // Takes one of the entries counted by `queued` (without the lock); true
  // when one was taken, which Take then hands out.
  static bool Claim(std::atomic<int>& queued);
  Entry Take(bool urgent);
  void WakeSleepers(int count);
  void Run(Entry entry, int slot);
  void WorkerLoop(int slot);
  // The queues' lock: held for a push or a pop only. A spin lock, since a
  // thread that sleeps on a contended lock takes long to wake.
  void LockQueues();
  void UnlockQueues() { queueLock_.clear(std::memory_order_release); }

  std::atomic_flag queueLock_;
  std::deque<Entry> urgent_;
  std::deque<Entry> background_;
  // For sleeping only: workers without work, the submitter without results.
  std::mutex mutex_;
  std::condition_variable work_;  // an entry was queued, or the pool stops
  std::condition_variable done_;  // a task finished while the submitter sleeps
  std::atomic<int> urgentQueued_{0};      // unclaimed urgent entries
  std::atomic<int> backgroundQueued_{0};  // unclaimed background entries
  std::atomic<int> finished_{0};          // tasks finished so far
  std::atomic<bool> waiting_{false};      // the submitter sleeps on done_
  std::atomic<bool> stopping_{false};
  std::atomic<int> sleepers_{0};  // workers asleep on work_
  std::atomic<int> spinning_{0};  // workers awake and looking for work
  std::vector<std::thread> workers_;
};

}  // namespace korvane
