// The replay of a recorded design of the last run: the improvement chosen
// is read from "ConvHistory.prn" and "animPVbl.prn", rebuilt from the
// current option files and published in the monitor as the best design, so
// that every view draws it as it drew the run's. A Bezier run records no
// parameters: its improvements are shown from the blade and pressure frames
// the run recorded ("animGEOM.prn", "animPD.prn"). The convergence-history
// dialog and the working view's replay slider share it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "base/console.h"
#include "base/window_services.h"

namespace korvane {

// Receives the (flow calculations, deviation) pairs of the improvements up
// to the one shown, for the replay plot.
using ReplayPlotSink = std::function<void(std::vector<std::pair<int, double>> points)>;

// Shows improvement *improvement (1-based; 0 shows the start of the
// history). When the history ends before it, *improvement becomes the last
// one recorded, after the message "Last NFE is N". Returns the flow
// calculations of the record shown, or -1 after a message when nothing can
// be read (no history, no parameter record, no frame of a Bezier run). A recorded
// design that cannot be rebuilt is reported with a message; its record's
// count is still returned.
int ReplayRecordedDesign(AppState& state, WindowServices& services, Console& console,
                         int* improvement, const ReplayPlotSink& replayPlot);

}  // namespace korvane
