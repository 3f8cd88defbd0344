// The aerodynamic target command in the window: the program's state the
// target dialog reads and changes besides the case's files (the shell's
// target kind and target, the NACA option), and the dialog's Preview
// target. The files themselves are read and written by run/target_options;
// nothing here touches a widget, so the command can be driven without a
// window.
#pragma once

#include "app/app_state.h"
#include "base/console.h"
#include "base/window_services.h"
#include "run/target_options.h"

namespace korvane {

// Before the dialog opens: reads "TargType.r" into the shell's current target
// kind, and returns that kind, the NACA option, the file name of "Target.r"
// and the three values of the file "Design.r" names. Missing files leave
// their values at the defaults.
TargetOptions OpenTargetOptions(AppState& state, Console& console);

// After OK: writes the target groups whose values changed ("TargType.r",
// "Target.r", "Design.r" with "InterDes.r"), stores the NACA option and the
// target kind in the shell, loads the target and repaints the main window.
// A file that cannot be written does not stop the others; the failures are
// returned.
Status AcceptTargetOptions(AppState& state, const TargetOptions& values,
                           WindowServices& services, Console& console);

// Preview target: writes "Target.r" with the dialog's file name and point
// count in a scratch copy of the case (the case itself is left as it is),
// reads the named target with the dialog's kind and NACA option into
// the shell's target (a message box tells when it cannot be read), marks the
// target loaded and repaints the main window. Returns the number of points
// now in the target.
int PreviewTarget(AppState& state, const TargetOptions& values, WindowServices& services,
                  Console& console);

}  // namespace korvane
