// A whole case folder from one input: the sections between "%%" lines are
// the option files in the order of kCaseFiles (a missing section leaves its
// file out), then a control section. RunOptimization then runs the case.
//
// Without a control section (the older inputs) "Optimizr.r" never names an
// optimizer, so a run that gets through its reading ends there. With one, its first byte picks the optimizer that "Optimizr.r"
// names (none, Differential Evolution, Downhill Simplex, Powell or
// annealing; its N stays), and the real optimizer runs on a small budget:
// the DE, DS and annealing data files the pointer files name are cut down
// to a few generations of a small population, short simplex searches and
// short annealing stages when they read, and a watcher asks the run to stop
// (as Quit does) after a few dozen flow calculations or a fraction of a
// second, whichever comes first. Each input takes well under a second.
//
// A corrupted or truncated file must stop the run with a message (or, for
// the optimizer files that end a run, with a fatal text); and nothing may be
// written outside the case folder: neither next to it, nor in a sentinel
// folder beside it, nor in the working folder, nor in the temporary folder.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "run/drivers.h"
#include "base/option_files.h"
#include "run/run_driver.h"
#include "design/run_state.h"
#include "optim/de_settings.h"
#include "run/classic_drivers.h"

namespace {

using namespace korvane;

constexpr const char* kCaseFiles[] = {
    "TargType.r", "Target.r",   "target.dat", "Design.r",   "InterDes.r", "InitFan.r",
    "InterInF.r", "GeomType.r", "InitCamb.r", "camber.dat", "InitThic.r", "thick.dat",
    "PARSInfo.r", "InterPAR.r", "Optimizr.r", "Cnstrain.r", "InterCon.r", "DEin.r",
    "InterDE.r",  "DSin.r",     "InterHDE.r", "SimAnnIn.r", "SAdata.r"};
constexpr size_t kCaseFileCount = sizeof kCaseFiles / sizeof kCaseFiles[0];
// The control section follows the files.
constexpr size_t kSectionCount = kCaseFileCount + 1;

// The optimizers the control byte picks from; nullptr: none.
constexpr const char* kOptimizerKeywords[] = {nullptr, "DE", "DownSimp", "Powell", "SimAnneal"};
constexpr size_t kOptimizerChoices = sizeof kOptimizerKeywords / sizeof kOptimizerKeywords[0];

// The budget of one run.
constexpr int kMaxGenerations = 3;
constexpr int kMaxPopulation = 12;
constexpr int kMaxSimplexIterations = 20;
constexpr int kMaxStageEvaluations = 30;
constexpr int kStopAfterFlows = 40;
constexpr auto kStopAfterTime = std::chrono::milliseconds(300);

// Records every message; Yes/No questions are answered No.
class RecordingServices final : public WindowServices {
 public:
  MessageAnswer MessageBox(std::string_view text, MessageButtons buttons) override {
    messages.emplace_back(text);
    return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
  }
  char AskKey(std::string_view prompt) override {
    messages.emplace_back(prompt);
    return 'n';
  }
  void RepaintMainWindow() override {}
  void StartWorker(std::function<void()> entry) override { entry(); }
  void PumpWaitingMessages() override {}

  std::vector<std::string> messages;
};

// An optimizer keyword would start a real optimization: replace it.
void KeepOptimizerOut(const CaseFolder& folder) {
  NullConsole quiet;
  std::string keyword;
  int points = 0;
  if (!ReadNameAndFlag(folder, "Optimizr.r", &keyword, &points, quiet)) return;
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (keyword == entry.keyword) {
      fuzz::WriteFile(folder.Resolve("Optimizr.r"), "NoOptimizer\n" + std::to_string(points));
      return;
    }
  }
}

// The word of a pointer file, "" when it does not read.
std::string PointedFile(const CaseFolder& folder, const char* pointer) {
  NullConsole quiet;
  std::string name;
  int ignored = 0;
  if (!ReadNameAndFlag(folder, pointer, &name, &ignored, quiet)) return {};
  return name;
}

// Files a pointer names are written only when they lie in the case folder:
// one that leads elsewhere is left for the run to refuse.
bool InsideCase(const std::string& name) {
  const std::filesystem::path path(name);
  if (name.empty() || path.is_absolute()) return false;
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

// Names the chosen optimizer in "Optimizr.r" and cuts its data files down
// to the budget. False when a data file could not be cut down (its name
// leads to a folder, say): the run would not keep to the budget.
bool ChooseOptimizer(const CaseFolder& folder, const char* keyword) {
  NullConsole quiet;
  std::string word;
  int points = 0;
  if (!ReadNameAndFlag(folder, "Optimizr.r", &word, &points, quiet)) return true;
  fuzz::WriteFile(folder.Resolve("Optimizr.r"), std::string(keyword) + "\n" + std::to_string(points));

  const std::string deFile = PointedFile(folder, "DEin.r");
  DeSettings de;
  if (InsideCase(deFile) && ReadDeDataFile(folder, deFile, &de) &&
      (de.genmax > kMaxGenerations || de.NP > kMaxPopulation)) {
    de.genmax = std::min(de.genmax, kMaxGenerations);
    de.NP = std::min(de.NP, kMaxPopulation);
    if (!WriteDeDataFile(folder, deFile, de, quiet)) return false;
  }
  const std::string dsFile = PointedFile(folder, "DSin.r");
  DeSettings ds;
  if (InsideCase(dsFile) && ReadDsDataFile(folder, dsFile, &ds) &&
      ds.simplexIterations > kMaxSimplexIterations) {
    ds.simplexIterations = kMaxSimplexIterations;
    if (!WriteDsDataFile(folder, dsFile, ds, quiet)) return false;
  }
  const std::string saFile = PointedFile(folder, "SimAnnIn.r");
  AnnealingSchedule schedule;
  bool complete = false;
  if (InsideCase(saFile) && ReadAnnealingDataFile(folder, saFile, &schedule, &complete) &&
      complete && schedule.m > kMaxStageEvaluations) {
    schedule.m = kMaxStageEvaluations;
    if (!WriteAnnealingDataFile(folder, saFile, schedule, quiet)) return false;
  }
  return true;
}

// Asks the run to stop, as Quit does, once it has made its flow
// calculations or had its time; the optimizers end at their next step.
class BudgetWatcher {
 public:
  explicit BudgetWatcher(RunMonitor& monitor)
      : monitor_(monitor), thread_([this] { Watch(); }) {}
  ~BudgetWatcher() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void Watch() {
    const auto deadline = std::chrono::steady_clock::now() + kStopAfterTime;
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (monitor_.Nfe() >= kStopAfterFlows || std::chrono::steady_clock::now() >= deadline) {
        monitor_.RequestStop();
      }
      wake_.wait_for(lock, std::chrono::microseconds(200));
    }
  }

  RunMonitor& monitor_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

void RemoveCase(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  fuzz::Check(!ec, "cannot remove the case folder", dir.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path scratch = fuzz::ScratchFolder();
  const std::filesystem::path caseDir = scratch / "case";
  RemoveCase(caseDir);
  std::filesystem::create_directory(caseDir);
  static fuzz::OutsideWatch outside(scratch / "sentinel");
  const std::set<std::string> scratchBefore = fuzz::ListFolder(scratch);
  const std::filesystem::path workDir = std::filesystem::current_path();
  const fuzz::FolderSnapshot workBefore = fuzz::SnapshotFolder(workDir, true);

  const CaseFolder folder(caseDir);
  const auto sections = fuzz::SplitSections(fuzz::AsText(data, size), kSectionCount);
  for (size_t s = 0; s < sections.size() && s < kCaseFileCount; ++s) {
    fuzz::WriteFile(folder.Resolve(kCaseFiles[s]), sections[s]);
  }
  const char* keyword = nullptr;
  if (sections.size() == kSectionCount && !sections.back().empty()) {
    // Offset so that the digits '0' to '4' name the choices in order.
    const unsigned byte = static_cast<unsigned char>(sections.back()[0]);
    keyword = kOptimizerKeywords[(byte + 2) % kOptimizerChoices];
  }
  if (keyword != nullptr) {
    // An input whose run cannot be held to the budget is not run; the next
    // input starts from a new case folder.
    if (!ChooseOptimizer(folder, keyword)) return 0;
  } else {
    KeepOptimizerOut(folder);
  }
  outside.Watch();

  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  monitor.Update([](MonitorState& m) { m.newRun = true; });
  RecordingServices services;
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole console;
  const RunContext context{folder, *state, monitor, services, settings, generators, console, nullptr, 1};
  std::string fatal;
  RunOutcome outcome;
  {
    BudgetWatcher budget(monitor);
    outcome = RunOptimization(context, &fatal);
  }

  if (keyword == nullptr) {
    fuzz::Check(outcome != RunOutcome::kFatal, "a run without an optimizer ended fatally", fatal);
  } else if (outcome == RunOutcome::kFatal) {
    fuzz::Check(!fatal.empty(), "a run ended fatally without a text");
  }
  if (outcome == RunOutcome::kStopped) {
    fuzz::Check(!services.messages.empty(), "the run stopped without a message");
  } else if (outcome == RunOutcome::kCompleted) {
    fuzz::Check(std::filesystem::exists(caseDir / "ConvHistory.prn"),
                "a completed run wrote no history");
  }
  fuzz::Check(std::filesystem::exists(caseDir / "stdout.out"), "no console log in the case folder");

  fuzz::Check(fuzz::ListFolder(scratch) == scratchBefore, "a file was written next to the case folder");
  const std::string workChanges = fuzz::DescribeChanges(workBefore, fuzz::SnapshotFolder(workDir, true));
  fuzz::Check(workChanges.empty(), "the working folder changed", workChanges);
  outside.Check();
  RemoveCase(caseDir);
  return 0;
}
