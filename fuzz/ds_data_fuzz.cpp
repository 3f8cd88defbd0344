// ReadDsDataFile on a DS data file ("InterHDE.r") of arbitrary content, on
// top of runnable DE settings, so that the hybridization checks see what it
// read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "run/de_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("InterHDE.r"), fuzz::AsText(data, size));

  DeSettings settings;
  settings.strategy = 7;
  settings.genmax = 10;
  settings.refresh = 1;
  settings.D = 4;
  settings.NP = 20;
  settings.inibound_h = 1.0;
  settings.F = 0.8;
  settings.CR = 0.5;
  settings.seed = 3;
  fuzz::Check(CheckDeSettings(settings).empty(), "the base settings do not run");
  fuzz::Check(ReadDsDataFile(folder, "InterHDE.r", &settings), "an existing file did not open");
  const std::string refusal = CheckDeSettings(settings);
  if (settings.hybridization == 0) fuzz::Check(refusal.empty(), "refused without hybridization", refusal);
  const DeSettingsView view = MakeSettingsView(settings);
  // A hybridization code without names cannot run.
  if (settings.hybridization != 0 &&
      (view.simplexChoiceName.empty() || view.replacementChoiceName.empty())) {
    fuzz::Check(!refusal.empty(), "an unnamed hybridization was accepted");
  }
  return 0;
}
