#include "base/task_pool.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace korvane {
namespace {

// How long an idle thread looks for work before it sleeps. A short spin
// catches the task that follows closely (the next round of a pipeline)
// without a wake-up; a long one burns a core that another job on a loaded
// machine, or another thread of this run, could use, so the pool spins for
// tens of microseconds only (about the cost of a wake-up) and then sleeps.
constexpr std::chrono::microseconds kSpinTime{50};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

template <class Ready>
bool SpinFor(Ready ready) {
  const auto end = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int round = 0; round < 64; ++round) {
      if (ready()) return true;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}

}  // namespace

TaskPool::TaskPool(int threads, const ThreadFactory& factory) {
  for (int slot = 1; slot < threads; ++slot) {
    try {
      std::function<void()> body = [this, slot] { WorkerLoop(slot); };
      workers_.push_back(factory ? factory(std::move(body)) : std::thread(std::move(body)));
    } catch (const std::system_error&) {
      // The threads started so far do the work; slot 0 helps as always.
      break;
    }
  }
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void TaskPool::LockQueues() {
  while (queueLock_.test_and_set(std::memory_order_acquire)) {
    while (queueLock_.test(std::memory_order_relaxed)) CpuRelax();
  }
}

void TaskPool::WakeSleepers(int count) {
  // A wake-up is a system call: only when somebody sleeps and the workers
  // that are awake and looking for work are too few to take the new tasks.
  if (sleepers_.load() == 0 || spinning_.load() >= count) return;
  std::lock_guard lock(mutex_);
  if (count == 1) {
    work_.notify_one();
  } else {
    work_.notify_all();
  }
}

void TaskPool::Submit(Group& group, bool urgent, Task task) {
  group.pending_.fetch_add(1);
  LockQueues();
  (urgent ? urgent_ : background_).push_back(Entry{&group, std::move(task)});
  UnlockQueues();
  (urgent ? urgentQueued_ : backgroundQueued_).fetch_add(1);
  WakeSleepers(1);
}

void TaskPool::SubmitAll(Group& group, bool urgent, int count, const IndexedTask& task) {
  if (count <= 0) return;
  group.pending_.fetch_add(count);
  LockQueues();
  std::deque<Entry>& queue = urgent ? urgent_ : background_;
  for (int i = 0; i < count; ++i) queue.push_back(Entry{&group, nullptr, &task, i});
  UnlockQueues();
  (urgent ? urgentQueued_ : backgroundQueued_).fetch_add(count);
  WakeSleepers(count);
}

bool TaskPool::Claim(std::atomic<int>& queued) {
  int count = queued.load(std::memory_order_acquire);
  while (count > 0) {
    if (queued.compare_exchange_weak(count, count - 1)) return true;
  }
  return false;
}

TaskPool::Entry TaskPool::Take(bool urgent) {
  LockQueues();
  std::deque<Entry>& queue = urgent ? urgent_ : background_;
  Entry entry = std::move(queue.front());
  queue.pop_front();
  UnlockQueues();
  return entry;
}

void TaskPool::Run(Entry entry, int slot) {
  try {
    if (entry.indexed != nullptr) {
      (*entry.indexed)(entry.index, slot);
    } else {
      entry.task(slot);
    }
  } catch (...) {
    LockQueues();
    if (!entry.group->error_) entry.group->error_ = std::current_exception();
    UnlockQueues();
  }
  entry.group->pending_.fetch_sub(1);
  finished_.fetch_add(1);
  if (waiting_.load()) {
    std::lock_guard lock(mutex_);
    done_.notify_all();
  }
}

void TaskPool::WorkerLoop(int slot) {
  const auto anything = [this] {
    return urgentQueued_.load() > 0 || backgroundQueued_.load() > 0 || stopping_.load();
  };
  for (;;) {
    if (Claim(urgentQueued_)) {
      Run(Take(true), slot);
      continue;
    }
    if (Claim(backgroundQueued_)) {
      Run(Take(false), slot);
      continue;
    }
    if (stopping_) return;
    spinning_.fetch_add(1);
    const bool found = SpinFor(anything);
    spinning_.fetch_sub(1);
    if (found) continue;
    std::unique_lock lock(mutex_);
    sleepers_.fetch_add(1);
    work_.wait(lock, anything);
    sleepers_.fetch_sub(1);
  }
}

void TaskPool::Wait(Group& group, bool urgentOnly) {
  // Without workers nobody else would ever run the background queue.
  const bool runBackground = !urgentOnly || workers_.empty();
  const auto runnable = [&] {
    return urgentQueued_.load() > 0 || (runBackground && backgroundQueued_.load() > 0);
  };
  while (group.pending_.load() > 0) {
    if (Claim(urgentQueued_)) {
      Run(Take(true), 0);
      continue;
    }
    if (runBackground && Claim(backgroundQueued_)) {
      Run(Take(false), 0);
      continue;
    }
    // The rest of the group runs on the workers.
    const int finished = finished_.load();
    if (SpinFor([&] { return finished_.load() != finished || runnable(); })) continue;
    std::unique_lock lock(mutex_);
    waiting_ = true;
    done_.wait(lock, [&] { return group.pending_.load() == 0 || runnable(); });
    waiting_ = false;
  }
  LockQueues();
  std::exception_ptr error = std::exchange(group.error_, nullptr);
  UnlockQueues();
  if (error) std::rethrow_exception(error);
}

}  // namespace korvane
