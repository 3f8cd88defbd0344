// The file side of the aerodynamic target command: filling the target
// dialog's values from the option files, writing them after OK, and the
// dialog's Preview target. Nothing here touches a widget, so the command can
// be driven without a window.
#pragma once

#include <string>

#include "app/app_state.h"
#include "base/console.h"
#include "base/records.h"
#include "base/window_services.h"

namespace korvane {

// The target file name is stored as a pointer-file word.
inline constexpr int kTargetFileNameLength = kMaxWordLength;

// The dialog's values, in the order they are exchanged with its controls.
struct TargetDialogValues {
  std::string fileName;
  double inletAngle = 0.0;   // degrees, -180 to 180
  int pointCount = 0;        // changed only by Preview target
  double outletAngle = 0.0;  // degrees, -180 to 180
  double inletVelocity = 0.0;  // 0 to 180
  int targetKind = -1;  // 0 pressure distribution, 1 blade profile, -1 none
  bool naca = false;
};

// The word "TargType.r" holds for a target kind: "PD", "Profile",
// "LiftDrag"; nullptr for any other kind.
const char* TargetKindWord(int kind);

// Before the dialog opens: reads "TargType.r" into the shell's current target
// kind, and returns that kind, the NACA option, the file name of "Target.r"
// and the three values of the file "Design.r" names. Missing files leave
// their values at the defaults.
TargetDialogValues ReadTargetOptions(AppState& state, Console& console);

// After OK: stores the NACA option and the target kind in the shell, writes
// "TargType.r" (not for a kind without a word), "Target.r", loads the target,
// repaints the main window, and writes "Design.r" with "InterDes.r".
// Stops at the first file that cannot be written and returns its failure.
Status WriteTargetOptions(AppState& state, const TargetDialogValues& values,
                        WindowServices& services, Console& console);

// Preview target: writes "Target.r" with the dialog's file name and point
// count in a scratch copy of the case (the case itself is left as it is),
// reads the named target with the dialog's kind and NACA option into
// the shell's target (a message box tells when it cannot be read), marks the
// target loaded and repaints the main window. Returns the number of points
// now in the target.
int PreviewTarget(AppState& state, const TargetDialogValues& values, WindowServices& services,
                  Console& console);

}  // namespace korvane
