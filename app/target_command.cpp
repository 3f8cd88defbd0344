#include "app/target_command.h"

#include <cstdio>
#include <string>

#include "base/case_file_names.h"
#include "app/korvane_doc.h"
#include "base/option_files.h"
#include "run/scratch_case.h"

namespace korvane {

TargetOptions OpenTargetOptions(AppState& state, Console& console) {
  TargetOptions values = ReadTargetOptions(state.folder, console);
  state.shell.targetKind = values.targetKind;
  values.naca = state.settings.nacaTarget;
  return values;
}

Status AcceptTargetOptions(AppState& state, const TargetOptions& values,
                           WindowServices& services, Console& console) {
  state.settings.nacaTarget = values.naca;
  state.shell.targetLoaded = true;
  state.shell.targetKind = values.targetKind;

  const Status written = WriteTargetOptions(state.folder, values, console);

  std::string name;
  int count = 0;
  if (ReadNameAndFlag(state.folder, kTargetFile, &name, &count, console)) {
    state.shell.target.count = count;
  }
  LoadTarget(state, console);
  services.RepaintMainWindow();
  return written;
}

int PreviewTarget(AppState& state, const TargetOptions& values, WindowServices& services,
                  Console& console) {
  state.shell.targetLoaded = true;

  std::string name = values.fileName;
  int count = values.pointCount;
  // Read back what a pointer file holds, so that the preview shows what a
  // run will read. The pointer file is written in a scratch copy of the
  // case: only OK writes into the case. A name the pointer file cannot hold
  // is previewed as it stands (and reported as missing).
  ScratchCase scratch;
  std::string error;
  if (scratch.Make(state.folder.Dir(), &error) &&
      WriteNameAndFlag(scratch.Folder(), kTargetFile, values.fileName, values.pointCount, console) &&
      !ReadNameAndFlag(scratch.Folder(), kTargetFile, &name, &count, console)) {
    name.clear();
    count = 0;
  }
  state.shell.target.count = count;

  const bool naca = values.targetKind == kProfileTargetKind && values.naca;
  if (!ReadTargetPoints(state.folder, name, values.targetKind, values.naca, &state.shell.target,
                        console)) {
    const char* format = naca ? "%s does not exist, or is not a valid NACA datafile."
                              : "%s does not exist, or is not a valid non-NACA target datafile.";
    char text[256];
    std::snprintf(text, sizeof text, format, name.c_str());
    services.ShowMessage(text);
  }
  const int points = state.shell.target.count;
  services.RepaintMainWindow();
  return points;
}

}  // namespace korvane
