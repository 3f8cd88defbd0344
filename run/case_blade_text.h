// How the outputs that take a case's blade (export, sweep, the window's
// export and sweep) name the blade and the spacing they used.
#pragma once

#include <string>

#include "run/case_view.h"

namespace korvane {

// "the best blade of the finished run (Bdata.prn)": the data file of the
// run's geometry that holds the blade.
std::string FinishedRunBladeName(const CaseView& view);

// " at pitch/chord 0.918, stagger 3.62 degrees".
std::string SpacingPhrase(double pitchChord, double staggerDeg);

}  // namespace korvane
