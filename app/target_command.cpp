#include "app/target_command.h"

#include <cstdio>
#include <string>

#include "app/korvane_doc.h"
#include "base/option_files.h"
#include "run/scratch_case.h"

namespace korvane {
namespace {

// Reads the target file `name` into the shell's target: as a NACA file for
// a profile target with the NACA option, else as two columns. Returns the
// reader's result; a failing reader leaves the count as it was.
int ReadTargetFile(AppState& state, const std::string& name, int kind, bool naca,
                   Console& console) {
  TargetSpec& target = state.shell.target;
  target.fileName = name;
  target.kind = kind == 1 ? TargetKind::kProfile : TargetKind::kPressureDistribution;
  if (kind == 1 && naca) {
    return ReadNacaTarget(state.folder, name, target.x.data(), target.y.data(), &target.count,
                          console);
  }
  return ReadXYColumns(state.folder, name, target.x.data(), target.y.data(), &target.count,
                       console);
}

// Keyword and pointer files that are missing leave the dialog's defaults
// without a message.
bool ReadPointer(const CaseFolder& folder, std::string_view fileName, std::string* word,
                 int* flag) {
  NullConsole quiet;
  return ReadNameAndFlag(folder, fileName, word, flag, quiet) == 1;
}

}  // namespace

const char* TargetKindWord(int kind) {
  switch (kind) {
    case 0:
      return "PD";
    case 1:
      return "Profile";
    case 2:
      return "LiftDrag";
    default:
      return nullptr;
  }
}

TargetDialogValues ReadTargetOptions(AppState& state, Console& console) {
  NullConsole quiet;
  state.shell.targetKind = ReadTargetKind(state.folder, quiet);

  TargetDialogValues values;
  values.targetKind = state.shell.targetKind;
  values.naca = state.settings.nacaTarget;

  std::string name;
  int count = 0;
  // The count in "Target.r" is recounted by every reader; the dialog starts
  // from 0 until a preview counts the points.
  if (ReadPointer(state.folder, "Target.r", &name, &count)) values.fileName = name;

  std::string designFile;
  int flag = 0;
  double velocity = 0.0;
  double inlet = 0.0;
  double outlet = 0.0;
  if (ReadPointer(state.folder, "Design.r", &designFile, &flag) &&
      ReadThreeValues(state.folder, designFile, &velocity, &inlet, &outlet, console)) {
    values.inletVelocity = velocity;
    values.inletAngle = inlet;
    values.outletAngle = outlet;
  }
  return values;
}

Status WriteTargetOptions(AppState& state, const TargetDialogValues& values,
                          WindowServices& services, Console& console) {
  state.settings.nacaTarget = values.naca;
  state.shell.targetLoaded = true;
  state.shell.targetKind = values.targetKind;

  if (const char* word = TargetKindWord(values.targetKind)) {
    if (Status written = WriteNameAndFlag(state.folder, "TargType.r", word, 0, console); !written) {
      return written;
    }
  }
  // A target file not named yet has no pointer file to write.
  if (Status written = values.fileName.empty() ? Status::Ok()
                                               : WriteNameAndFlag(state.folder, "Target.r",
                                                                  values.fileName,
                                                                  values.pointCount, console);
      !written) {
    return written;
  }

  std::string name;
  int count = 0;
  if (ReadNameAndFlag(state.folder, "Target.r", &name, &count, console)) {
    state.shell.target.count = count;
  }
  LoadTarget(state, console);
  services.RepaintMainWindow();

  if (Status written = WriteNameAndFlag(state.folder, "Design.r", "InterDes.r", 0, console);
      !written) {
    return written;
  }
  // The writer reports a file it cannot create with "\nError opening %s".
  return WriteThreeValues(state.folder, "InterDes.r", values.inletVelocity, values.inletAngle,
                          values.outletAngle, console);
}

int PreviewTarget(AppState& state, const TargetDialogValues& values, WindowServices& services,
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
      WriteNameAndFlag(scratch.Folder(), "Target.r", values.fileName, values.pointCount, console) &&
      !ReadNameAndFlag(scratch.Folder(), "Target.r", &name, &count, console)) {
    name.clear();
    count = 0;
  }
  state.shell.target.count = count;

  const bool naca = values.targetKind == 1 && values.naca;
  if (!ReadTargetFile(state, name, values.targetKind, values.naca, console)) {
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
