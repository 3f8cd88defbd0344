// Speed of Differential Evolution in the order of designs a run must keep
// (each trial built after the evaluation of the one before, the flows
// solved on the evaluation threads): a generation of NP = 60 on the bundled
// Bezier example, whole runs of two examples, and a population of NP = 170,
// each on 1, 2, 4, 8 and all threads.
//
// The example folders are taken from KORVANE_EXAMPLES, else from
// ../../examples beside the executable (build/bin -> source tree).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "run/headless_services.h"
#include "run/run_driver.h"

namespace {

namespace fs = std::filesystem;

fs::path ExampleFolder(const std::string& name) {
  if (const char* env = std::getenv("KORVANE_EXAMPLES"); env != nullptr && *env != '\0') {
    return fs::path(env) / name;
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path() / ".." / ".." / "examples" / name;
}

// A copy of an example in a fresh temporary folder, removed at the end;
// with generations > 0 its DE data file is replaced (strategy 7, seed 3).
class BenchCase {
 public:
  BenchCase(const std::string& example, int generations, int population) {
    dir_ = fs::temp_directory_path() /
           ("korvane-de-bench-" + std::to_string(::getpid()) + "-" + example);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(ExampleFolder(example))) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    if (generations <= 0) return;
    std::FILE* de = std::fopen((dir_ / "InterDE.r").c_str(), "w");
    if (de != nullptr) {
      std::fprintf(de,
                   "7\n%d\n10\n17\n%d\n1.000000\n0.000000\n0.800000\n0.900000\n3\n0.000000\n"
                   "0 0.000000 0.000000 0.000000\n",
                   generations, population);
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

// Runs the case as korvane-cli does, every question answered No.
void RunCase(benchmark::State& state, const std::string& example, int generations,
             int population) {
  const int threads = static_cast<int>(state.range(0));
  if (!fs::exists(ExampleFolder(example))) {
    state.SkipWithError("example folder not found; set KORVANE_EXAMPLES");
    return;
  }
  BenchCase bench(example, generations, population);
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
  if (generations > 0) {
    // Seconds per generation; the initial population costs about one
    // generation more.
    state.counters["s/generation"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (generations + 1),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

void BM_DeGeneration(benchmark::State& state) { RunCase(state, "pd-bezier-de", 20, 60); }
void BM_DeLargePopulation(benchmark::State& state) { RunCase(state, "pd-bezier-de", 5, 170); }
void BM_ExampleBezierDe(benchmark::State& state) { RunCase(state, "pd-bezier-de", 0, 0); }
void BM_ExampleParsec4De(benchmark::State& state) { RunCase(state, "pd-parsec4-de", 0, 0); }

void Threads(benchmark::internal::Benchmark* b) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const int t : {1, 2, 4, 8}) {
    if (t < all) b->Arg(t);
  }
  b->Arg(all);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_DeGeneration)->Apply(Threads);
BENCHMARK(BM_DeLargePopulation)->Apply(Threads);
BENCHMARK(BM_ExampleBezierDe)->Apply(Threads);
BENCHMARK(BM_ExampleParsec4De)->Apply(Threads);

}  // namespace
