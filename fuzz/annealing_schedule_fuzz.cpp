// ReadAnnealingSchedule: "SimAnnIn.r" and the annealing data file it names.
// An input with a "%%" line gives both files (pointer first); without one
// the input is the data file and the pointer names it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "run/classic_drivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  const auto sections = fuzz::SplitSections(fuzz::AsText(data, size), 2);
  if (sections.size() == 1) {
    fuzz::WriteFile(folder.Resolve("SimAnnIn.r"), "SAdata.r\n0");
    fuzz::WriteFile(folder.Resolve("SAdata.r"), sections[0]);
  } else {
    fuzz::WriteFile(folder.Resolve("SimAnnIn.r"), sections[0]);
    fuzz::WriteFile(folder.Resolve("SAdata.r"), sections[1]);
  }

  StringConsole console;
  AnnealingSchedule schedule;
  std::string dataFile;
  const bool read = ReadAnnealingSchedule(folder, console, &schedule, &dataFile);
  if (read) {
    fuzz::Check(!dataFile.empty() && dataFile.size() <= static_cast<size_t>(kMaxWordLength),
                "data file name", dataFile);
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
  }
  return 0;
}
