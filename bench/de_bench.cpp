// Speed of Differential Evolution generations on the bundled Bezier example
// (17 variables, NP = 60, 20 generations, strategy 7), in the specified
// sequence of designs, on 1, 4 and all threads; reports the wall time of one
// generation and evaluations per second.
//
// The example folder is taken from KORVANE_EXAMPLES, else from ../../examples
// beside the executable (build/bin -> source tree).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "run/headless_services.h"
#include "run/run_driver.h"
#include "design/run_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGenerations = 20;
constexpr int kPopulation = 60;

fs::path ExampleFolder() {
  if (const char* env = std::getenv("KORVANE_EXAMPLES"); env != nullptr && *env != '\0') {
    return fs::path(env) / "pd-bezier-de";
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path() / ".." / ".." / "examples" / "pd-bezier-de";
}

// A copy of the example in a fresh temporary folder, removed at the end.
class BenchCase {
 public:
  BenchCase() {
    dir_ = fs::temp_directory_path() / ("korvane-de-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(ExampleFolder())) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    std::FILE* de = std::fopen((dir_ / "InterDE.r").c_str(), "w");
    if (de != nullptr) {
      std::fprintf(de,
                   "7\n%d\n10\n17\n%d\n1.000000\n0.000000\n0.800000\n0.900000\n3\n0.000000\n"
                   "0 0.000000 0.000000 0.000000\n",
                   kGenerations, kPopulation);
      std::fclose(de);
    }
  }
  ~BenchCase() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

void BM_DeGeneration(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  if (!fs::exists(ExampleFolder())) {
    state.SkipWithError("example folder not found; set KORVANE_EXAMPLES");
    return;
  }
  BenchCase bench;
  // The questions (answered No) and messages are not of interest here.
  std::FILE* sink = std::fopen("/dev/null", "w");
  long evaluations = 0;
  for (auto _ : state) {
    korvane::RunState run;
    korvane::RunMonitor monitor;
    korvane::HeadlessServices services(korvane::AnswerMode::kNo, sink, nullptr);
    korvane::SessionSettings settings;
    settings.minimumValue = 0.0;  // no minimum prompt
    korvane::SessionGenerators generators;
    korvane::NullConsole console;
    const korvane::RunContext context{korvane::CaseFolder(bench.Dir()), run, monitor, services,
                                      settings, generators, console, nullptr, threads};
    korvane::RunOptimization(context);
    evaluations += run.flowCalculations + run.failures;
  }
  std::fclose(sink);
  state.counters["evaluations/s"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  // Seconds per generation; the initial population costs about one
  // generation more.
  state.counters["s/generation"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * (kGenerations + 1),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["threads"] = threads;
}

BENCHMARK(BM_DeGeneration)
    ->Arg(1)
    ->Arg(4)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
