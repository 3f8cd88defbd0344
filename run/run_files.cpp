#include "run/run_files.h"

#include <cstdarg>
#include <cstdio>

#include "base/case_files.h"
#include "base/text_format.h"
#include "design/run_state.h"

namespace korvane {
namespace {

// "ConvHistory.prn": evaluation count and error of every improvement.
std::string ConvergenceText(const ConvergenceHistory& history) {
  std::string text;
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
  text.reserve(static_cast<size_t>(kFrameRows) * (static_cast<size_t>(frames) * 14 + 1));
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
    const int shown = count < kMaxInflectionPoints ? count : kMaxInflectionPoints;
    for (int i = 0; i < shown; ++i) StringAppendF(text, "%8.6f, ", x[static_cast<size_t>(i)]);
  }
  text += '\n';
}

// Table indices of the named parameters of one parameterization; 0 = the
// parameterization has no such parameter.
struct ParameterIndices {
  int alphaTe, leadingB, b15, b17, b2, b8, betaTe, dzte, gammaLe, rle, xc, xt, yc, yt, zte, kc, kt;
};

constexpr ParameterIndices kParsec3Indices{1, 0, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0};
constexpr ParameterIndices kParsec4Indices{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0};
constexpr ParameterIndices kBP3333Indices{1, 0, 0, 0, 0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// "PARxcel.prn": the final best design as one column.
std::string ParameterSummaryText(const MonitorState& best, GeometryKind geometry, int leCamberPoints) {
  const bool bp3333 = geometry == GeometryKind::kBP3333;
  const bool parsec3 = !bp3333 && leCamberPoints == 3;
  const ParameterIndices& at = bp3333 ? kBP3333Indices : parsec3 ? kParsec3Indices : kParsec4Indices;
  const ShapeMeasures& measures = best.shapeMeasures;
  std::string text;
  const auto value = [&](int index) {
    StringAppendF(text, "%8.6f\n", best.bestShapeParameters[static_cast<size_t>(index)]);
  };

  StringAppendF(text, "%d\n", best.nfe);
  StringAppendF(text, "%d\n", best.refreshedGeneration);
  StringAppendF(text, "%ld\n", best.refreshedEvaluations);
  StringAppendF(text, "%8.6f\n", best.refreshedCostDeviation);
  StringAppendF(text, "%8.6f\n", best.bestDeviation);
  text += "\n\n";

  if (!bp3333) StringAppendF(text, "%8.6f\n", measures.thicknessCurvature);
  AppendInflections(text, measures.thicknessInflections, measures.thicknessInflectionX);
  StringAppendF(text, "-%8.6f\n", best.bestShapeParameters[static_cast<size_t>(at.rle)]);
  if (bp3333) {
    for (int index : {at.xt, at.yt, at.kt, at.dzte, at.betaTe}) value(index);
  } else {
    for (int index : {at.b8, at.xt, at.yt, at.b15, at.dzte, at.betaTe}) value(index);
  }
  text += '\n';

  if (!bp3333) StringAppendF(text, "%8.6f\n", measures.camberCurvature);
  AppendInflections(text, measures.camberInflections, measures.camberInflectionX);
  if (bp3333) {
    for (int index : {at.gammaLe, at.xc, at.yc, at.kc, at.zte, at.alphaTe}) value(index);
  } else if (parsec3) {
    for (int index : {at.gammaLe, at.xc, at.yc, at.b17, at.zte, at.alphaTe}) value(index);
  } else {
    for (int index : {at.gammaLe, at.leadingB, at.b2, at.xc, at.yc, at.b17, at.zte, at.alphaTe}) {
      value(index);
    }
  }
  return text;
}

// One run file, written whole through the case folder: into the run's
// result set when the folder has one, else in place at once.
void WriteRunFile(const CaseFolder& folder, const char* name, const std::string& text,
                  Console& console) {
  CaseFileWriter out(folder, name, &console);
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
  StringAppendF(counts, "%d %d", frames, history.count);
  WriteRunFile(folder, "NumAnim.prn", counts, console);
}

}  // namespace korvane
