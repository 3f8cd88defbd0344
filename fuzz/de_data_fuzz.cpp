// ReadDeDataFile on a DE data file ("InterDE.r") of arbitrary content in
// both precisions, the checks and the options-panel view of what it read,
// and WriteDeDataFile: whatever was read is written back in a layout that
// reads again whole, with the same integers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "optim/de_report.h"
#include "optim/de_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("InterDE.r"), fuzz::AsText(data, size));

  for (const DeDataPrecision precision : {DeDataPrecision::kDouble, DeDataPrecision::kSingle}) {
    DeSettings settings;
    bool complete = false;
    // A NaN, an infinity or a wrapping integer is refused; the file opened.
    fuzz::Check(!ReadDeDataFile(folder, "InterDE.r", &settings, precision, &complete).cannotOpen,
                "an existing file did not open");
    const std::string refusal = CheckDeSettings(settings);
    const DeSettingsView view = MakeSettingsView(settings);
    // A strategy without a name cannot run.
    if (view.strategyName.empty()) fuzz::Check(!refusal.empty(), "an unnamed strategy was accepted");

    StringConsole console;
    fuzz::Check(WriteDeDataFile(folder, "Written.r", settings, console) == 1, "write failed",
                console.Text());
    DeSettings again;
    bool againComplete = false;
    const Status reread = ReadDeDataFile(folder, "Written.r", &again, precision, &againComplete);
    fuzz::Check(!reread.cannotOpen, "the written file did not open");
    // A double too large for a float is refused when read in single
    // precision; everything else reads whole.
    if (reread.ok) fuzz::Check(againComplete, "the written file does not read whole");
    fuzz::Check(again.strategy == settings.strategy && again.genmax == settings.genmax &&
                    again.refresh == settings.refresh && again.D == settings.D &&
                    again.NP == settings.NP && again.seed == settings.seed &&
                    again.iade == settings.iade,
                "the integers changed on the way through the file");
  }
  DeSettings settings;
  fuzz::Check(ReadDeDataFile(folder, "NoSuchFile.r", &settings).cannotOpen, "a missing file opened");
  return 0;
}
