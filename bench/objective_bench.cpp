#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "run/run_objective.h"
#include "run/run_driver.h"
#include "design/run_state.h"
#include "run/headless_services.h"

namespace korvane {
namespace {

// A bundled example (by default the Bezier pressure-distribution case),
// read into a run state as a run does, in a scratch copy of its folder.
class ExampleRun {
 public:
  explicit ExampleRun(int threads, const char* name = "pd-bezier-de") : threads_(threads) {
    namespace fs = std::filesystem;
    const fs::path example = fs::path(__FILE__).parent_path().parent_path() / "examples" / name;
    dir_ = fs::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(threads) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(example)) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    // No optimizer: the run reads its options and sets up the design only.
    std::FILE* file = std::fopen((dir_ / "Optimizr.r").c_str(), "w");
    if (file != nullptr) {
      std::fputs("None\n1000", file);
      std::fclose(file);
    }
    // Such a run optimizes nothing, which is what it reports.
    loaded_ = RunOptimization(Context()) == RunOutcome::kNotOptimized &&
              state.optimizerKeyword == "None";
  }
  ~ExampleRun() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  RunContext Context() {
    return RunContext{CaseFolder(dir_), state,    monitor, services_, settings_,
                      generators_,      console_, nullptr, threads_};
  }
  bool Loaded() const { return loaded_; }

  RunState state;
  RunMonitor monitor;

 private:
  int threads_;
  std::filesystem::path dir_;
  QuietServices services_;
  SessionSettings settings_;
  SessionGenerators generators_;
  NullConsole console_;
  bool loaded_ = false;
};

// One evaluation of the example design: geometry, flow solution,
// interpolation and books.
void BM_ObjectiveFunction(benchmark::State& bench) {
  auto run = std::make_unique<ExampleRun>(1);
  if (!run->Loaded()) {
    bench.SkipWithError("the example case could not be set up");
    return;
  }
  RunObjective objective(run->Context());
  const DesignVector design = run->state.design;
  for (auto _ : bench) benchmark::DoNotOptimize(ObjectiveFunction(objective, design));
  bench.counters["points"] = run->monitor.Snapshot().bladeCount;
}
BENCHMARK(BM_ObjectiveFunction)->Unit(benchmark::kMicrosecond);

// One evaluation of a profile target's design (the PARSEC example read in
// the NACA layout): geometry, interpolation of the target and books.
void BM_ProfileObjective(benchmark::State& bench) {
  auto run = std::make_unique<ExampleRun>(1, "profile-naca-de");
  if (!run->Loaded()) {
    bench.SkipWithError("the example case could not be set up");
    return;
  }
  RunObjective objective(run->Context());
  const DesignVector design = run->state.design;
  for (auto _ : bench) benchmark::DoNotOptimize(ObjectiveFunction(objective, design));
  bench.counters["target points"] = run->state.target.count;
}
BENCHMARK(BM_ProfileObjective)->Unit(benchmark::kMicrosecond);

// A batch of 50 designs around the example, on the given number of threads.
void BM_EvaluateBatch(benchmark::State& bench) {
  const int threads = static_cast<int>(bench.range(0));
  auto run = std::make_unique<ExampleRun>(threads);
  if (!run->Loaded()) {
    bench.SkipWithError("the example case could not be set up");
    return;
  }
  constexpr int kBatch = 50;
  std::vector<DesignVector> designs;
  for (int i = 0; i < kBatch; ++i) {
    DesignVector d = run->state.design;
    for (int k = 1; k <= d.n; ++k) d[k] *= 1.0 + 0.004 * std::sin(1.7 * i + 0.9 * k);
    designs.push_back(d);
  }
  std::vector<double> errors(kBatch);
  RunObjective objective(run->Context());
  for (auto _ : bench) {
    objective.EvaluateBatch(designs, errors);
    benchmark::DoNotOptimize(errors.data());
  }
  bench.SetItemsProcessed(bench.iterations() * kBatch);
}
BENCHMARK(BM_EvaluateBatch)
    ->Arg(1)
    ->Arg(std::max(1, static_cast<int>(std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvane
