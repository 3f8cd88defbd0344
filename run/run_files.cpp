/*
 * Turns the history and best design of a finished run into plain text files in the case folder.
 * WriteRunFiles takes its inputs from the run state and a monitor snapshot, the text helpers
 * format each file completely in memory, and WriteRunFile hands the finished text to the case
 * folder. The helpers touch no files, so a layout can be changed without affecting how files are
 * put in place.
 */
#include "run/run_files.h"

#include <cstdarg>
#include <cstdio>

#include "base/case_files.h"
#include "base/text_format.h"
#include "design/run_state.h"
#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// "ConvHistory.prn": evaluation count and error of every improvement.
std::string ConvergenceText(const ConvergenceHistory& history) {
  std::string text;
  // Improvements count from 0 here. RecordImprovement stops adding at kMaxImprovements, so later
  // ones have no line. Evaluation 12 with error 0.0345 gives "12   0.034500".
  for (int h = 0; h < history.count; ++h) StringAppendF(text, "%d %10.6f\n", history.Nfe(h), history.Error(h));
  return text;
}

// "animPVbl.prn": the recorded shape parameters 1..values of every
// improvement.
std::string ParameterHistoryText(const ConvergenceHistory& history, int values) {
  std::string text;
  for (int h = 0; h < history.count; ++h) {
    for (int i = 1; i <= values; ++i) StringAppendF(text, "%6.4f ", history.Parameter(h, i));
    text += '\n';
  }
  return text;
}

// "animGEOM.prn" and "animPD.prn": row r holds point r+1 of every frame.
template <class FrameAt>
std::string FrameText(int frames, FrameAt at) {
  std::string text;
  // A point normally takes 14 characters, two numbers of 6 and two spaces, plus one newline per
  // row: 2 frames need 29 per row. Wider numbers just make the string grow.
  text.reserve(static_cast<size_t>(kFrameRows) * (static_cast<size_t>(frames) * 14 + 1));
  // Every row has a pair for every frame, because RecordImprovement fills the rows past a shorter
  // outline with default points. This keeps the columns of a frame aligned.
  for (int r = 0; r < kFrameRows; ++r) {
    for (int f = 0; f < frames; ++f) {
      const FramePoint& p = at(f, r);
      StringAppendF(text, "%6.3f %6.3f ", p.x, p.y);
    }
    text += '\n';
  }
  return text;
}

void AppendInflections(std::string& text, int count, const std::array<double, kMaxInflectionPoints>& x) {
  if (count <= 0) {
    text += "none";
  } else {
    // The count is held to the array size, so a larger count cannot read past its end. Two points
    // at 0.25 and 0.5 give "0.250000, 0.500000, " with the last comma kept.
    const int shown = count < kMaxInflectionPoints ? count : kMaxInflectionPoints;
    for (int i = 0; i < shown; ++i) StringAppendF(text, "%8.6f, ", x[static_cast<size_t>(i)]);
  }
  text += '\n';
}

// "PARxcel.prn": the final best design as one column. Each curve's block
// lists its parameters in the display order of the parameter table, the
// leading-edge radius after a minus sign.
std::string ParameterSummaryText(const MonitorState& best, GeometryKind geometry, int leCamberPoints) {
  // The result is dereferenced unchecked, so the geometry must have a parameter table;
  // WriteRunFiles calls this only for kinds other than Bezier.
  const ShapeParameterization& table = *ShapeParameterizationOf(geometry, leCamberPoints);
  const bool bp3333 = geometry == GeometryKind::kBP3333;
  const ShapeMeasures& measures = best.shapeMeasures;
  std::string text;
  const auto values = [&](ShapeCurve curve) {
    for (const ShapeParameter& parameter : table.parameters) {
      if (parameter.quantity.curve != curve) continue;
      const double value = best.bestShapeParameters[static_cast<size_t>(parameter.index)];
      // The sign is text placed before the number, and the stored value is unchanged: 0.015 prints
      // as "-0.015000".
      if (parameter.quantity.id == ShapeName::kRle) text += '-';
      StringAppendF(text, "%8.6f\n", value);
    }
  };

  StringAppendF(text, "%d\n", best.nfe);
  StringAppendF(text, "%d\n", best.refreshedGeneration);
  StringAppendF(text, "%ld\n", best.refreshedEvaluations);
  StringAppendF(text, "%8.6f\n", best.refreshedCostDeviation);
  StringAppendF(text, "%8.6f\n", best.bestDeviation);
  text += "\n\n";

  // BP3333 gets no curvature line, here or in the camber block, so the positions of later lines
  // depend on the geometry kind.
  if (!bp3333) StringAppendF(text, "%8.6f\n", measures.thicknessCurvature);
  AppendInflections(text, measures.thicknessInflections, measures.thicknessInflectionX);
  values(ShapeCurve::kThickness);
  text += '\n';

  if (!bp3333) StringAppendF(text, "%8.6f\n", measures.camberCurvature);
  AppendInflections(text, measures.camberInflections, measures.camberInflectionX);
  values(ShapeCurve::kCamber);
  return text;
}

// One run file, written whole through the case folder: into the run's
// result set when the folder has one, else in place at once.
void WriteRunFile(const CaseFolder& folder, const char* name, const std::string& text,
                  Console& console) {
  CaseFileWriter out(folder, name, &console);
  // Returning here skips just this file; the caller continues with the next.
  if (!out) return;
  std::fwrite(text.data(), 1, text.size(), out.get());
  out.Finish();
}

}  // namespace

void WriteRunFiles(const RunContext& context) {
  const RunState& state = context.state;
  const ConvergenceHistory& history = state.history;
  const MonitorState best = context.monitor.Snapshot();
  const CaseFolder& folder = context.folder;
  Console& console = context.console;

  WriteRunFile(folder, "ConvHistory.prn", ConvergenceText(history), console);

  if (state.geometryKind != GeometryKind::kBezier) {
    const ShapeParameterTable& table = state.shapeTable;
    int values = table.size;
    // RecordImprovement stores two slots beyond the table size, and only pressure runs print them:
    // a table of 11 gives 13 columns. The cap below matches the one used when recording.
    if (state.targetKind == TargetKind::kPressureDistribution) values += 2;
    if (values > kHistoryParameters) values = kHistoryParameters;
    WriteRunFile(folder, "animPVbl.prn", ParameterHistoryText(history, values), console);
    WriteRunFile(folder, "PARxcel.prn",
                    ParameterSummaryText(best, state.geometryKind, table.leCamberPoints), console);
  }

  const int frames = history.FrameCount();
  WriteRunFile(folder, "animPD.prn",
                  FrameText(frames, [&](int f, int r) -> const FramePoint& { return history.Pressure(f, r); }),
                  console);
  WriteRunFile(folder, "animGEOM.prn",
                  FrameText(frames, [&](int f, int r) -> const FramePoint& { return history.Geometry(f, r); }),
                  console);

  std::string counts;
  // Frames come first, then improvements. The two can differ because RecordImprovement stores
  // frames only for the first kMaxFrames improvements.
  StringAppendF(counts, "%d %d", frames, history.count);
  WriteRunFile(folder, "NumAnim.prn", counts, console);
}

}  // namespace korvane
