// ReadDeDataFile on a DE data file ("InterDE.r") of arbitrary content, and
// the checks and the options-panel view of what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "run/de_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("InterDE.r"), fuzz::AsText(data, size));

  DeSettings settings;
  fuzz::Check(ReadDeDataFile(folder, "InterDE.r", &settings), "an existing file did not open");
  const std::string refusal = CheckDeSettings(settings);
  const DeSettingsView view = MakeSettingsView(settings);
  // A strategy without a name cannot run.
  if (view.strategyName.empty()) fuzz::Check(!refusal.empty(), "an unnamed strategy was accepted");
  fuzz::Check(!ReadDeDataFile(folder, "NoSuchFile.r", &settings), "a missing file opened");
  return 0;
}
