// A whole case folder from one input: the sections between "%%" lines are
// the option files in the order of kCaseFiles (a missing section leaves its
// file out). RunOptimization then reads them as a run does, up to the
// optimizer; "Optimizr.r" never names an optimizer, so a run that gets
// through its reading writes the run files and ends. A corrupted or
// truncated file must stop the run with a message, and nothing may be
// written outside the case folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "run/drivers.h"
#include "base/option_files.h"
#include "run/run_driver.h"
#include "design/run_state.h"

namespace {

using namespace korvane;

constexpr const char* kCaseFiles[] = {
    "TargType.r", "Target.r",   "target.dat", "Design.r",   "InterDes.r", "InitFan.r",
    "InterInF.r", "GeomType.r", "InitCamb.r", "camber.dat", "InitThic.r", "thick.dat",
    "PARSInfo.r", "InterPAR.r", "Optimizr.r", "Cnstrain.r", "InterCon.r", "DEin.r",
    "InterDE.r",  "DSin.r",     "InterHDE.r"};
constexpr size_t kCaseFileCount = sizeof kCaseFiles / sizeof kCaseFiles[0];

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
  const std::set<std::string> scratchBefore = fuzz::ListFolder(scratch);
  const std::filesystem::path workDir = std::filesystem::current_path();
  const std::set<std::string> workBefore = fuzz::ListFolder(workDir);

  const CaseFolder folder(caseDir);
  const auto sections = fuzz::SplitSections(fuzz::AsText(data, size), kCaseFileCount);
  for (size_t s = 0; s < sections.size(); ++s) {
    fuzz::WriteFile(folder.Resolve(kCaseFiles[s]), sections[s]);
  }
  KeepOptimizerOut(folder);

  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  RecordingServices services;
  SessionSettings settings;
  SessionGenerators generators;
  NullConsole console;
  const RunContext context{folder, *state, monitor, services, settings, generators, console, nullptr, 1};
  std::string fatal;
  const RunOutcome outcome = RunOptimization(context, &fatal);

  fuzz::Check(outcome != RunOutcome::kFatal, "a run without an optimizer ended fatally", fatal);
  if (outcome == RunOutcome::kStopped) {
    fuzz::Check(!services.messages.empty(), "the run stopped without a message");
  } else {
    fuzz::Check(std::filesystem::exists(caseDir / "ConvHistory.prn"),
                "a completed run wrote no history");
  }
  fuzz::Check(std::filesystem::exists(caseDir / "stdout.out"), "no console log in the case folder");

  fuzz::Check(fuzz::ListFolder(scratch) == scratchBefore, "a file was written next to the case folder");
  fuzz::Check(fuzz::ListFolder(workDir) == workBefore, "a file was written in the working folder");
  RemoveCase(caseDir);
  return 0;
}
