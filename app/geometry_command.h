// The geometry command in the window: the program's state the geometry
// dialog reads and changes besides the case's files (the current geometry
// type, the leading-edge camber count, the maximum panel length) and the
// design OK shows after a preview. The files themselves are read and
// written by run/geometry_options; the dialog only moves the values
// between the record and its controls.
#pragma once

#include <string>

#include "app/app_state.h"
#include "base/console.h"
#include "base/window_services.h"
#include "run/geometry_options.h"
#include "run/geometry_preview.h"

namespace korvane {

// The leading-edge camber count of the program (3 or 4) changes at once;
// while a run works the run keeps the count it read.
void SetLeCamberPoints(AppState& state, int points);

// Before the dialog opens: the type named in "GeomType.r" becomes the
// current geometry type, the options are read, and a data-file header of 3
// or 4 sets the leading-edge camber count.
GeometryOptions OpenGeometryOptions(AppState& state, Console& console);

// OK: the geometry groups whose values changed are written (the design
// files and the spacing files), the dialog's type becomes current and the
// maximum panel length takes the dialog's value. When a file cannot be
// written the failures are returned and the session's settings stay
// unchanged. While a run works the panel length, which the run reads as it
// goes, is left alone and *panelLengthTaken is false (the caller says so).
Status AcceptGeometryOptions(AppState& state, const GeometryOptions& options, Console& console,
                             bool* panelLengthTaken = nullptr);

inline constexpr const char* kPanelLengthKeptMessage =
    "A run is working: it keeps its maximum panel length. The geometry options are saved; "
    "enter the panel length again when the run has ended.";

// OK after a preview: builds the initial design of the options in a scratch
// copy of the case (the flow too for a pressure preview, its streamline
// question answered "no"), shows it in the main window's view and repaints
// it. Nothing is written into the case folder. Nothing is built while a run
// works; returns 1 when the design was built, else 0 with the reason in
// *message ("" while a run of the window works, which the window reports
// already).
int BuildAcceptedDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                        bool pressure, std::string* message);

}  // namespace korvane
