#include "base/task_pool.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Every task runs exactly once, on a slot of the pool, whatever the number
// of threads; the pool is used again after a wait.
TEST(TaskPool, EveryTaskRunsOnceOnASlotOfThePool) {
  for (const int threads : {1, 2, 8}) {
    TaskPool pool(threads);
    for (int round = 0; round < 50; ++round) {
      std::vector<std::atomic<int>> runs(37);
      std::vector<std::atomic<int>> slots(37);
      TaskPool::Group urgent;
      TaskPool::Group background;
      const TaskPool::IndexedTask task = [&](int i, int slot) {
        ++runs[static_cast<size_t>(i)];
        slots[static_cast<size_t>(i)] = slot;
      };
      pool.SubmitAll(urgent, true, 20, task);
      for (int i = 20; i < 37; ++i) {
        pool.Submit(background, false, [&, i](int slot) { task(i, slot); });
      }
      pool.Wait(urgent, true);
      for (int i = 0; i < 20; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)], 1);
      pool.Wait(background, false);
      for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << i;
        EXPECT_GE(slots[static_cast<size_t>(i)], 0);
        EXPECT_LT(slots[static_cast<size_t>(i)], pool.Threads());
      }
    }
  }
}

// One slot is never used by two tasks at once, so per-slot scratch space
// needs no lock.
TEST(TaskPool, ASlotRunsOneTaskAtATime) {
  TaskPool pool(6);
  std::vector<std::atomic<int>> busy(static_cast<size_t>(pool.Threads()));
  std::atomic<bool> overlap{false};
  TaskPool::Group group;
  const TaskPool::IndexedTask task = [&](int, int slot) {
    if (++busy[static_cast<size_t>(slot)] != 1) overlap = true;
    std::this_thread::yield();
    --busy[static_cast<size_t>(slot)];
  };
  pool.SubmitAll(group, true, 500, task);
  pool.Wait(group, false);
  EXPECT_FALSE(overlap);
}

TEST(TaskPool, WaitRethrowsWhatATaskThrew) {
  for (const int threads : {1, 4}) {
    TaskPool pool(threads);
    TaskPool::Group group;
    std::atomic<int> runs{0};
    const TaskPool::IndexedTask task = [&](int i, int) {
      ++runs;
      if (i == 3) throw std::runtime_error("task 3");
    };
    pool.SubmitAll(group, true, 8, task);
    EXPECT_THROW(pool.Wait(group, true), std::runtime_error);
    // The other tasks still ran, and the pool goes on working.
    EXPECT_EQ(runs, 8);
    TaskPool::Group next;
    pool.Submit(next, false, [&](int) { ++runs; });
    pool.Wait(next, false);
    EXPECT_EQ(runs, 9);
  }
}

// A system that gives fewer threads than asked (a process limit): the pool
// works with those it got, down to the calling thread alone, and runs every
// task once.
TEST(TaskPool, FewerThreadsThanAskedStillRunEveryTask) {
  for (const int given : {0, 1, 3}) {
    SCOPED_TRACE(given);
    int started = 0;
    const TaskPool::ThreadFactory factory = [&](std::function<void()> body) {
      if (started == given) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      ++started;
      return std::thread(std::move(body));
    };
    TaskPool pool(8, factory);
    EXPECT_EQ(pool.Threads(), given + 1);
    std::vector<std::atomic<int>> runs(50);
    TaskPool::Group urgent;
    TaskPool::Group background;
    const TaskPool::IndexedTask task = [&](int i, int) { ++runs[static_cast<size_t>(i)]; };
    // A submitted task lives until its group has been waited for.
    const TaskPool::IndexedTask later = [&](int i, int slot) { task(i + 25, slot); };
    pool.SubmitAll(background, false, 25, task);
    pool.SubmitAll(urgent, true, 25, later);
    pool.Wait(urgent, true);
    pool.Wait(background, false);
    for (const std::atomic<int>& count : runs) EXPECT_EQ(count, 1);
  }
}

}  // namespace
}  // namespace korvane
