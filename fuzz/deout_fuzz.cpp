// The closing summary of the Differential Evolution log ("DEout.txt") as
// the case view reads it (ReadCaseView), in a finished case of an example:
// a profile target, whose view solves nothing, or a pressure target, whose
// view takes the log's ten-digit best vector for the final design when it
// is the design "Vbles.prn" records with six.
//
// The first byte chooses: bit 0 the case (0 profile-naca-de, 1
// pd-bezier-de); bit 1 what the rest of the input is:
// - 0: the log itself, as text. The summary, when there is one, must fit
//   the published vector, its cost deviation must be a number of 0 or
//   more, and nothing else of the view may change; a pressure target's
//   final design must keep its outlet angle (within what six digits of the
//   design variables move it).
// - 1: a run's progress (the best vector, its generation and evaluation
//   count, the cost variance and the settings), written by the DE window
//   reporter as a run writes the log; the view must read back what was
//   written, to the digits the log keeps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/console.h"
#include "base/window_services.h"
#include "fuzz/support/fuzz_support.h"
#include "optim/de_report.h"
#include "run/case_view.h"
#include "run/de_driver.h"

namespace {

using namespace korvane;

constexpr const char* kCases[] = {"profile-naca-de", "pd-bezier-de"};
// Six digits of the design variables move the outlet angle in its fifth
// decimal (degrees).
constexpr double kOutletAngleAgreement = 1.0e-2;

std::unique_ptr<CaseView> Read(const std::filesystem::path& dir) {
  auto view = std::make_unique<CaseView>();
  std::string error;
  fuzz::Check(ReadCaseView(dir, view.get(), &error), "the finished case does not read", error);
  return view;
}

// The view of the finished case as its run left it.
const CaseView& BaseView(const std::string& name) {
  static std::map<std::string, std::unique_ptr<CaseView>> views;
  std::unique_ptr<CaseView>& view = views[name];
  if (view == nullptr) view = Read(fuzz::FinishedExample(name));
  return *view;
}

// a and b agree to `digits` significant digits, or are both NaN; the
// precision of subnormal numbers is what their bits give.
bool Agree(double a, double b, double relative) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  return std::abs(a - b) <= relative * std::abs(b) || std::abs(a - b) <= 1.0e-300;
}

// A double from the input: any bit pattern (NaN, infinities and subnormal
// numbers included) or a moderate value.
double ConsumeDouble(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  return in.ConsumeFloatingPointInRange(-100.0, 100.0);
}

void CheckSameView(const CaseView& view, const CaseView& base) {
  fuzz::Check(view.history == base.history, "the log changed the history");
  fuzz::Check(view.blade.size() == base.blade.size(), "the log changed the blade");
  fuzz::Check(view.deviation == base.deviation && view.penalty == base.penalty,
              "the log changed the error of the final design");
  fuzz::Check(view.optimizerName == base.optimizerName, "the log changed the optimizer");
  fuzz::Check(view.outletAngle.has_value() == base.outletAngle.has_value(),
              "the log decided whether the final design is solved");
  if (view.outletAngle) {
    fuzz::Check(std::abs(*view.outletAngle - *base.outletAngle) <= kOutletAngleAgreement,
                "the log moved the outlet angle of the final design",
                std::to_string(*view.outletAngle) + " instead of " + std::to_string(*base.outletAngle));
  }
}

void CheckSummary(const CaseView& view) {
  if (!view.deSummary) return;
  const DeSummary& summary = *view.deSummary;
  fuzz::Check(!summary.best.empty() && summary.best.size() <= static_cast<size_t>(kMonitorVector),
              "the best vector does not fit the published one");
  fuzz::Check(summary.costDeviation >= 0.0, "the cost deviation is negative or not a number");
}

void WriteLog(FuzzedDataProvider& in, const std::filesystem::path& log) {
  DeSettings settings;
  settings.strategy = in.ConsumeIntegral<int>();
  settings.hybridization = in.ConsumeIntegral<int>();
  settings.NP = in.ConsumeIntegral<int>();
  settings.F = ConsumeDouble(in);
  settings.CR = ConsumeDouble(in);
  // The engine refuses a refresh below 1 before it reports anything.
  settings.refresh = in.ConsumeIntegralInRange(1, 3);
  const int generations = in.ConsumeIntegralInRange(0, 3);

  std::vector<double> best(in.ConsumeIntegralInRange(0, kMaxDesignVariables));
  DeProgress progress;
  progress.gen = in.ConsumeIntegral<int>();
  progress.nfeval = in.ConsumeIntegral<long>();
  progress.cmin = ConsumeDouble(in);
  progress.cvar = ConsumeDouble(in);
  for (double& value : best) value = ConsumeDouble(in);
  progress.best = best;

  fuzz::SilentServices services;
  RunMonitor monitor;
  NullConsole console;
  DeWindowReporter reporter(services, monitor, console, log);
  reporter.SettingsRead(settings);
  fuzz::Check(reporter.OpenLog(), "the log does not open", log.string());
  DeProgress generation = progress;
  for (int g = 1; g <= generations; ++g) {
    generation.gen = g;
    generation.nfeval = g * 10L;
    reporter.GenerationDone(generation);
  }
  reporter.Finished(progress);

  const std::unique_ptr<CaseView> view = Read(log.parent_path());
  CheckSummary(*view);
  fuzz::Check(view->deSummary.has_value() == !best.empty(), "the summary was not read back");
  if (best.empty()) return;
  const DeSummary& summary = *view->deSummary;
  fuzz::Check(summary.generation == progress.gen && summary.evaluations == progress.nfeval,
              "the generation or the evaluation count changed in the log");
  fuzz::Check(summary.best.size() == best.size(), "the best vector changed its length in the log");
  for (size_t j = 0; j < best.size(); ++j) {
    // "%-15.10g": ten significant digits.
    fuzz::Check(Agree(summary.best[j], best[j], 1.0e-9), "a best element changed in the log",
                std::to_string(j));
  }
  // "%-10.5g" of the variance: five digits, half of them in its root.
  const double deviation = progress.cvar > 0.0 ? std::sqrt(progress.cvar) : 0.0;
  fuzz::Check(Agree(summary.costDeviation, deviation, 1.0e-4) ||
                  (std::isnan(progress.cvar) && summary.costDeviation == 0.0),
              "the cost deviation changed in the log");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = kCases[data[0] & 1];
  const bool writeLog = (data[0] & 2) != 0;
  const CaseView& base = BaseView(name);

  const std::filesystem::path scratch = fuzz::ScratchFolder();
  const std::filesystem::path caseDir = scratch / "case";
  fuzz::CopyCase(fuzz::FinishedExample(name), caseDir);
  const std::filesystem::path log = caseDir / kDeOutputFile;

  if (writeLog) {
    FuzzedDataProvider in(data + 1, size - 1);
    WriteLog(in, log);
    return 0;
  }
  fuzz::WriteFile(log, fuzz::AsText(data + 1, size - 1));
  const fuzz::FolderSnapshot before = fuzz::SnapshotFolder(caseDir, true);
  const std::unique_ptr<CaseView> view = Read(caseDir);
  const std::string changes = fuzz::DescribeChanges(before, fuzz::SnapshotFolder(caseDir, true));
  fuzz::Check(changes.empty(), "reading the case view changed the case", changes);
  CheckSummary(*view);
  CheckSameView(*view, base);
  return 0;
}
