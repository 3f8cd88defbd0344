// The hand-over between a run's worker thread and the threads that show it:
// the monitor's updates and snapshots, a window thread that paints from a
// snapshot while the worker waits, and the headless progress line. These
// tests are meant to be run under ThreadSanitizer as well.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run/de_driver.h"
#include "run/headless_services.h"
#include "run/run_driver.h"
#include "base/run_monitor.h"
#include "design/run_state.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// ---------------------------------------------------------------------------
// RunMonitor
// ---------------------------------------------------------------------------

// What update k writes: every field tells k, so a snapshot taken in the
// middle of an update would show two different values.
void WriteUpdate(MonitorState& m, int k) {
  m.nfe = k;
  m.bestDeviation = k;
  m.bladeCount = k % kMonitorPoints + 1;
  for (int j = 1; j <= m.bladeCount; ++j) {
    m.bladeX[static_cast<size_t>(j)] = k;
    m.bladeY[static_cast<size_t>(j)] = -k;
  }
  m.optimizerName = "update " + std::to_string(k);
  m.generation = k;
}

// Empty when the snapshot is whole, else what does not fit its count.
std::string TornField(const MonitorState& s) {
  const int k = s.nfe;
  if (k == 0) return s.optimizerName.empty() ? "" : "name without an update";
  if (s.bestDeviation != k) return "bestDeviation";
  if (s.generation != k) return "generation";
  if (s.bladeCount != k % kMonitorPoints + 1) return "bladeCount";
  for (int j = 1; j <= s.bladeCount; ++j) {
    if (s.bladeX[static_cast<size_t>(j)] != k || s.bladeY[static_cast<size_t>(j)] != -k) {
      return "blade point " + std::to_string(j);
    }
  }
  if (s.optimizerName != "update " + std::to_string(k)) return "optimizerName";
  return "";
}

TEST(RunMonitorHandOver, SnapshotsAndReadsNeverSeeHalfAnUpdate) {
  constexpr int kUpdates = 3000;
  RunMonitor monitor;
  std::thread worker([&] {
    for (int k = 1; k <= kUpdates; ++k) monitor.Update([k](MonitorState& m) { WriteUpdate(m, k); });
  });

  // A second reader takes single fields, as the progress line does.
  int readerBackwards = 0;
  int readerTorn = 0;
  std::thread reader([&] {
    int last = 0;
    while (last < kUpdates) {
      const auto [nfe, generation] =
          monitor.Read([](const MonitorState& m) { return std::pair(m.nfe, m.generation); });
      if (nfe < last) ++readerBackwards;
      if (nfe != generation) ++readerTorn;
      last = nfe;
    }
  });

  // The window's side: whole copies for painting.
  int snapshots = 0;
  int backwards = 0;
  std::vector<std::string> torn;
  int last = 0;
  while (last < kUpdates) {
    const MonitorState s = monitor.Snapshot();
    ++snapshots;
    if (s.nfe < last) ++backwards;
    const std::string field = TornField(s);
    if (!field.empty() && torn.size() < 5) torn.push_back(std::to_string(s.nfe) + ": " + field);
    last = s.nfe;
  }
  worker.join();
  reader.join();

  EXPECT_GT(snapshots, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_TRUE(torn.empty()) << torn.front();
  EXPECT_EQ(readerBackwards, 0);
  EXPECT_EQ(readerTorn, 0);
  EXPECT_EQ(monitor.Nfe(), kUpdates);
  EXPECT_TRUE(TornField(monitor.Snapshot()).empty());
}

TEST(RunMonitorHandOver, AStopRequestFromTheWindowReachesTheWorker) {
  RunMonitor monitor;
  int updates = 0;
  std::thread worker([&] {
    // The worker goes on until it sees the request, as an optimizer polls it
    // once per generation.
    while (!monitor.StopRequested()) {
      ++updates;
      monitor.Update([&](MonitorState& m) { WriteUpdate(m, updates); });
    }
  });
  while (monitor.Nfe() < 100) {
  }
  monitor.RequestStop();
  worker.join();
  EXPECT_GE(updates, 100);
  EXPECT_EQ(monitor.Nfe(), updates);
  monitor.ClearStopRequest();
  EXPECT_FALSE(monitor.StopRequested());
}

// ---------------------------------------------------------------------------
// A real run on a worker thread
// ---------------------------------------------------------------------------

// The bundled Bezier example with a shorter Differential Evolution run: 8
// generations of 60 members.
void CopyShortExample(const TempCase& dir) {
  dir.CopyExample("pd-bezier-de");
  dir.Write("InterDE.r",
            "6\n8\n10\n17\n60\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
            "0 0.000000 0.000000 0.000000\n");
}

// The monitor as a run starts, as both programs set it before a run.
void MarkRunStart(RunMonitor& monitor) {
  monitor.Update([](MonitorState& m) {
    m.nfe = 0;
    m.newRun = true;
    m.runStarted = true;
  });
}

// Windowing services that work like the window program's: the worker runs on
// a thread of its own, and each repaint it asks for is handed to the window
// thread, which paints from a snapshot while the worker waits. Messages are
// answered "No" on the worker's thread.
class WindowThreadServices final : public WindowServices {
 public:
  explicit WindowThreadServices(const RunMonitor& monitor) : monitor_(monitor) {}
  ~WindowThreadServices() override { JoinWorker(); }

  MessageAnswer MessageBox(std::string_view, MessageButtons buttons) override {
    return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
  }
  void RepaintMainWindow() override {
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(mutex_);
    pending_.push_back(done);
    changed_.notify_all();
    changed_.wait(lock, [&] { return *done; });
  }
  void StartWorker(std::function<void()> entry) override {
    worker_ = std::thread([this, entry = std::move(entry)] {
      entry();
      std::lock_guard lock(mutex_);
      workerEnded_ = true;
      changed_.notify_all();
    });
  }
  void PumpWaitingMessages() override {}

  // The window thread's event loop: serves the repaints until the worker
  // has ended. paint gets the snapshot of each repaint.
  void ServeUntilTheWorkerEnds(const std::function<void(const MonitorState&)>& paint) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return workerEnded_ || !pending_.empty(); });
      if (pending_.empty()) break;  // the worker has ended
      const std::shared_ptr<bool> done = pending_.front();
      pending_.pop_front();
      lock.unlock();
      paint(monitor_.Snapshot());
      lock.lock();
      *done = true;
      changed_.notify_all();
    }
    lock.unlock();
    JoinWorker();
  }

 private:
  void JoinWorker() {
    if (worker_.joinable()) worker_.join();
  }

  const RunMonitor& monitor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<bool>> pending_;
  bool workerEnded_ = false;
  std::thread worker_;
};

TEST(RunHandOver, AWorkerRunPaintedFromTheWindowThreadWritesWhatARunInPlaceWrites) {
  constexpr int kThreads = 2;
  // The run in place, on this thread.
  TempCase inPlace;
  CopyShortExample(inPlace);
  {
    RunState state;
    RunMonitor monitor;
    ScriptedServices services;
    SessionSettings settings;
    SessionGenerators generators;
    NullConsole console;
    MarkRunStart(monitor);
    const RunContext context{inPlace.Folder(), state,   monitor, services, settings,
                             generators,       console, nullptr, kThreads};
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);
  }

  // The same run on a worker, painted by this thread, while one more thread
  // keeps taking snapshots.
  TempCase worked;
  CopyShortExample(worked);
  RunState state;
  RunMonitor monitor;
  WindowThreadServices services(monitor);
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole console;
  MarkRunStart(monitor);
  const RunContext context{worked.Folder(), state,   monitor, services, settings,
                           generators,      console, nullptr, kThreads};
  std::atomic<bool> running{true};
  RunOutcome outcome = RunOutcome::kStopped;
  services.StartWorker([&] {
    outcome = RunOptimization(context);
    running = false;
  });

  int snapshotsBackwards = 0;
  std::thread watcher([&] {
    int last = 0;
    while (running) {
      const MonitorState s = monitor.Snapshot();
      if (s.nfe < last) ++snapshotsBackwards;
      last = s.nfe;
    }
  });

  int paints = 0;
  int paintsBackwards = 0;
  int lastPainted = 0;
  MonitorState shown;  // the view's copy
  services.ServeUntilTheWorkerEnds([&](const MonitorState& s) {
    ++paints;
    if (s.nfe < lastPainted) ++paintsBackwards;
    lastPainted = s.nfe;
    shown = s;
  });
  watcher.join();

  ASSERT_EQ(outcome, RunOutcome::kCompleted);
  EXPECT_GT(paints, 0);
  EXPECT_EQ(paintsBackwards, 0);
  EXPECT_EQ(snapshotsBackwards, 0);
  // The last paint comes after the final report; only the final evaluation
  // of the best design may follow it.
  EXPECT_TRUE(shown.optimizationComplete);
  EXPECT_GT(shown.nfe, 0);
  EXPECT_LE(shown.nfe, monitor.Nfe());
  EXPECT_GT(shown.bladeCount, 0);
  for (const char* name : {kDeOutputFile, "ConvHistory.prn", "Bdata.prn", "PresDist.prn"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(worked.Read(name).empty());
    EXPECT_EQ(worked.Read(name), inPlace.Read(name));
  }
}

// The headless program's progress line reads the monitor from a thread of
// its own while the worker updates it; in the end it shows the run's final
// counts.
TEST(RunHandOver, TheProgressLineFollowsAWorkerRunToItsEnd) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  std::FILE* err = ::fdopen(slave, "w");
  ASSERT_NE(err, nullptr);

  TempCase dir;
  CopyShortExample(dir);
  RunState state;
  RunMonitor monitor;
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole console;
  MarkRunStart(monitor);

  // The terminal's side: everything shown on it, until the line with the
  // final counts has appeared.
  std::atomic<int> finalNfe{-1};
  std::atomic<int> finalGeneration{-1};
  std::string shown;
  std::thread terminal([&] {
    char buffer[512];
    for (;;) {
      const int nfe = finalNfe.load();
      if (nfe >= 0) {
        const std::string line = "evaluations " + std::to_string(nfe) + "   best error ";
        const std::string generation = "   generation " + std::to_string(finalGeneration.load());
        const size_t at = shown.rfind(line);
        if (at != std::string::npos && shown.find(generation, at) != std::string::npos) break;
      }
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<size_t>(n));
    }
  });

  RunOutcome outcome = RunOutcome::kStopped;
  {
    HeadlessServices services(AnswerMode::kNo, err, nullptr);
    const RunContext context{dir.Folder(), state,   monitor, services, settings,
                             generators,   console, nullptr, 2};
    services.StartProgress(monitor);
    services.StartWorker([&] {
      outcome = RunOptimization(context);
      const auto [nfe, generation] =
          monitor.Read([](const MonitorState& m) { return std::pair(m.nfe, m.generation); });
      finalGeneration = generation;
      finalNfe = nfe;
    });
    // The progress line goes on while the run has ended, until the terminal
    // has shown the final counts.
    terminal.join();
    services.JoinWorkers();
    services.StopProgress();
  }
  std::fclose(err);
  ::close(master);

  ASSERT_EQ(outcome, RunOutcome::kCompleted);
  EXPECT_GT(finalNfe.load(), 0);
  EXPECT_GT(finalGeneration.load(), 0);
  EXPECT_NE(shown.find("evaluations " + std::to_string(finalNfe.load())), std::string::npos)
      << shown.substr(0, 400);
}

}  // namespace
}  // namespace korvane
