// Rendering the view of a case's last finished run from its result files,
// without a window: `korvane --render OUT.png|OUT.svg|OUT.pdf [CASE_DIR]`.
#pragma once

#include <QString>

#include <filesystem>
#include <string>

#include "app/korvane_view.h"

namespace korvane {

// Builds what the view shows at the end of the case's last run from the
// files the run left: the final blade (the geometry data file that
// "GeomType.r" and the PARSEC header name), its camber and thickness curves
// (PARSEC and BP3333), its pressure distribution ("PresDist.prn"), the
// target ("Target.r"), the convergence history ("ConvHistory.prn"), the best
// shape parameters and measures ("animPVbl.prn", "PARxcel.prn"), the final
// Differential Evolution status ("DEout.txt") and the options (option
// files). Returns false with a message when the case holds no finished run.
bool LoadCaseView(const std::filesystem::path& caseDir, ViewInputs* inputs, ConvergencePlot* plot,
                  std::string* error);

// Renders that view into a PNG, SVG or PDF file, chosen by the extension of
// outPath. An empty caseDir is the current folder. Returns 0 on success, 1
// with *error set when the case has no finished run or the output cannot be
// written.
int RenderCaseView(const QString& outPath, const QString& caseDir, QString* error);

}  // namespace korvane
