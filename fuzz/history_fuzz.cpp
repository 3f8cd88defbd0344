// The history replay's reading of "ConvHistory.prn" and "animPVbl.prn", as
// the convergence-history dialog does it: count the improvements up to a
// chosen count, then read them with their shape parameters, and step past
// the end as Next does.
//
// Sections ("%%" lines): 0 "chosen extra values" (three integers: the
// chosen count, the improvements Next adds, the values per record),
// 1 "ConvHistory.prn", 2 "animPVbl.prn", 3 "PARSInfo.r", 4 its data file.
// A missing section leaves its file out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "run/history_files.h"

namespace {

constexpr const char* kFiles[] = {nullptr, korvane::kHistoryFileName,
                                  korvane::kParameterHistoryFileName, "PARSInfo.r", "InterPAR.r"};
constexpr size_t kSections = sizeof kFiles / sizeof kFiles[0];
constexpr double kUntouched = -777.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  const auto sections = fuzz::SplitSections(fuzz::AsText(data, size), kSections);
  for (size_t s = 1; s < kSections; ++s) {
    if (s < sections.size()) {
      fuzz::WriteFile(folder.Resolve(kFiles[s]), sections[s]);
    } else {
      fuzz::RemoveFile(folder.Resolve(kFiles[s]));
    }
  }
  int chosen = 1;
  int extra = 0;
  int values = 15;
  const std::string control(sections[0].substr(0, 64));
  std::sscanf(control.c_str(), "%d %d %d", &chosen, &extra, &values);
  // The dialog asks for at most 17 values; more test the reader's bound.
  values = values < -1 ? -1 : values > 40 ? 40 : values;
  extra = extra < 0 ? 0 : extra > 50 ? 50 : extra;

  NullConsole quiet;
  int leCamberPoints = -5;
  ReadParameterHeaderField(folder, quiet, &leCamberPoints);

  ImprovementCount found;
  const bool counted = CountImprovements(folder, chosen, &found);
  fuzz::Check(counted == (sections.size() > 1), "the history file did not open as expected");
  if (!counted) return 0;
  fuzz::Check(found.improvements >= 0 && found.improvements <= static_cast<int>(size),
              "improvement count");
  if (found.improvements > 0) fuzz::Check(found.lastNfe <= chosen, "counted beyond the chosen count");

  ReplayHistoryFiles files;
  const ReplayHistoryFiles::OpenResult opened = files.Open(folder);
  fuzz::Check(opened == (sections.size() > 2 ? ReplayHistoryFiles::OpenResult::kOk
                                              : ReplayHistoryFiles::OpenResult::kNoParameters),
              "the history files did not open as expected");
  if (opened != ReplayHistoryFiles::OpenResult::kOk) return 0;

  ReplayParameters parameters;
  parameters.fill(kUntouched);
  const int wanted = found.improvements + extra;
  const RecordedDesigns designs = files.Read(wanted, values, -1, -1.0, &parameters);
  files.Close();
  fuzz::Check(designs.read >= 0 && designs.read <= wanted, "records read");
  fuzz::Check(designs.points.size() == static_cast<size_t>(designs.read), "points per record");
  fuzz::Check(designs.read >= found.improvements || designs.endReached,
              "fewer records than counted without reaching the end");
  fuzz::Check(parameters[0] == kUntouched, "parameter 0 written");
  for (int k = values + 1; k <= kMonitorParameters; ++k) {
    if (k >= 1) fuzz::Check(parameters[static_cast<size_t>(k)] == kUntouched, "parameter beyond the values");
  }
  return 0;
}
