// ReadDsDataFile on a DS data file ("InterHDE.r") of arbitrary content, on
// top of runnable DE settings, so that the hybridization checks see what it
// read; and WriteDsDataFile, whose file reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "optim/de_report.h"
#include "optim/de_settings.h"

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
  fuzz::Check(!ReadDsDataFile(folder, "InterHDE.r", &settings).cannotOpen,
              "an existing file did not open");
  const std::string refusal = CheckDeSettings(settings);
  if (settings.hybridization == 0) fuzz::Check(refusal.empty(), "refused without hybridization", refusal);
  const DeSettingsView view = MakeSettingsView(settings);
  // A hybridization code without names cannot run.
  if (settings.hybridization != 0 &&
      (view.simplexChoiceName.empty() || view.replacementChoiceName.empty())) {
    fuzz::Check(!refusal.empty(), "an unnamed hybridization was accepted");
  }
  // What was read is written back in a layout that reads again the same.
  StringConsole console;
  fuzz::Check(WriteDsDataFile(folder, "Written.r", settings, console) == 1, "write failed",
              console.Text());
  DeSettings again;
  fuzz::Check(ReadDsDataFile(folder, "Written.r", &again), "the written file did not open");
  fuzz::Check(again.hybridization == settings.hybridization &&
                  again.frequency == settings.frequency &&
                  again.simplexIterations == settings.simplexIterations,
              "the items changed on the way through the file");
  return 0;
}
