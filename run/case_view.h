// A finished run read back from its case folder: the options it ran with
// and what it left of its last design, as one record, so that the run can
// be shown again without having been watched (`korvane --render`).
//
// The options are read in the order a run reads them, with the readers a
// run uses; the result files are those the run and its closing evaluation
// wrote. Nothing in the folder is written.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/records.h"
#include "base/run_monitor.h"

namespace korvane {

// How a run reads the words of "TargType.r" and "GeomType.r": a profile
// target only for "Profile"; PARSEC and BP3333 by their names, any other
// word is a Bezier geometry.
TargetKind TargetKindOfWord(std::string_view word);
GeometryKind GeometryKindOfWord(std::string_view word);

// One line "x y" of a two-column result file.
struct FilePoint {
  double x = 0.0;
  double y = 0.0;
};

// The closing summary of the Differential Evolution log ("DEout.txt").
struct DeSummary {
  int generation = 0;
  long evaluations = 0;
  double costDeviation = 0.0;  // of the final population: the root of its cost variance
  std::vector<double> best;    // the best vector, best[0..D-1]
};

struct CascadeSpacingView {
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
};

struct CaseView {
  TargetKind targetKind = TargetKind::kPressureDistribution;
  GeometryKind geometryKind = GeometryKind::kBezier;

  // The options of the run.
  TargetSpec target;          // fileName from "Target.r", the points when its file could be read
  bool targetLoaded = false;  // the target file could be read
  std::string camberFile;     // "InitCamb.r" and "InitThic.r"
  std::string thicknessFile;
  double initialPitchChord = 0.0;  // "InitFan.r", pressure targets only
  double initialStagger = 0.0;     // degrees
  std::string optimizerName;       // as the user knows the optimizer "Optimizr.r" names
  // Curve flags, the header of the shape-parameter data (PARSEC, BP3333)
  // and the constraint method with its shares (fractions).
  RunOptionsView options;
  DeSettingsView deSettings;  // a DE run's data files; zero for other optimizers

  // What the run left.
  std::vector<std::pair<int, double>> history;  // "ConvHistory.prn": count, error with penalty
  std::vector<FilePoint> blade;                 // the blade data file of the final design
  std::vector<FilePoint> camberLine;            // PARSEC and BP3333: its camber line
  std::vector<FilePoint> thicknessDistribution; // and thickness distribution
  std::vector<FilePoint> pressure;              // pressure targets: "PresDist.prn", x/c and Cp
  // PARSEC and BP3333: the parameters of the last improvement
  // ("animPVbl.prn"), 1-based, and the shape measures of "PARxcel.prn".
  std::array<double, kMonitorParameters + 1> shapeParameters{};
  ShapeMeasures shapeMeasures;
  // The error of the final design: the last of the history unless
  // "PARxcel.prn" gives the deviation without the penalty; the penalty is
  // then the difference (pressure targets, penalty method).
  double deviation = 0.0;
  double penalty = 0.0;
  // Pressure targets: the outlet angle (degrees) of the final design, solved
  // again from its design variables. Empty when the design cannot be
  // rebuilt as the blade the run left.
  std::optional<double> outletAngle;
  // And, with it, the final design's spacing: its pitch/chord ratio and
  // stagger (degrees), the last two design variables.
  std::optional<CascadeSpacingView> finalSpacing;
  // A DE run that finished: the summary its log ends with.
  std::optional<DeSummary> deSummary;
  // Result files that are there but could not be read (a FIFO, a folder,
  // a file without read permission), each "NAME is not a regular file";
  // what they hold is left out of the view.
  std::vector<std::string> unreadable;
};

// Reads the last finished run of the case folder (the current folder when
// caseDir is empty). Returns false with *error set to "No finished run in
// DIR: ..." and the reason when the folder holds no history of
// improvements, no geometry type, no readable shape parameters (PARSEC,
// BP3333) or no blade data of its geometry. Option files that are missing
// otherwise leave their fields at the defaults.
bool ReadCaseView(const std::filesystem::path& caseDir, CaseView* view, std::string* error);

}  // namespace korvane
