/*
 * Puts one recorded improvement into the monitor as the best design and has it shown.
 * ReplayRecordedDesign reads the geometry word first: a Bezier case goes to ReplayRecordedFrame,
 * which copies the recorded contour and pressure points, while PARSEC and BP3333 cases load the
 * recorded shape parameters and rebuild the design from them. Both paths set the shell's target
 * and geometry kinds, load the target if needed, and keep the monitor's replay flag up only while
 * the design is built or drawn. The improvement number goes in and out through a pointer, so a
 * request past the end comes back as the last one recorded.
 */
#include "app/history_replay.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/case_file_names.h"
#include "app/korvane_doc.h"
#include "base/option_files.h"
#include "design/run_state.h"
#include "run/design_preview.h"
#include "run/case_view.h"
#include "run/history_files.h"

namespace korvane {
namespace {

void Message(WindowServices& services, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, so a text longer than 255 characters is cut there.
void Message(WindowServices& services, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  services.ShowMessage(text);
}

// A Bezier run records no parameters per improvement, but the blade and
// the pressure distribution of each ("animGEOM.prn", "animPD.prn"): the
// replay shows those frames as they were recorded, without rebuilding.
int ReplayRecordedFrame(AppState& state, WindowServices& services, Console& console, bool profile,
                        int* improvement, const ReplayPlotSink& replayPlot) {
  const CaseFolder& folder = state.folder;
  std::vector<std::pair<int, double>> history;
  if (!ReadImprovements(folder, &history)) {
    Message(services, "File ConvHistory.prn does not exist");
    return -1;
  }
  if (history.empty()) {
    Message(services, "File ConvHistory.prn holds no improvement");
    return -1;
  }
  const int count = static_cast<int>(history.size());
  // With 9 improvements recorded and 12 asked for, the message names the count of the ninth, the
  // caller's number becomes 9, and history[8] is shown. A request of 0 shows the first frame but
  // leaves the caller's number at 0.
  if (*improvement > count) {
    Message(services, "Last NFE is %d", history.back().first);
    *improvement = count;
  }
  // The start of the history is its first recorded frame.
  const int shown = std::max(*improvement, 1);
  const auto [nfe, deviation] = history[static_cast<size_t>(shown - 1)];
  // A missing file ends the replay with -1 and its own message. That keeps it apart from the case
  // below, where both files exist but hold no frame for this improvement.
  for (const char* name : {kGeometryFramesFileName, kPressureFramesFileName}) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder.Resolve(name), error)) {
      Message(services, "File %s does not exist", name);
      return -1;
    }
  }
  RecordedFrame frame;
  // Nothing has been published yet at this point, so the monitor and the replay plot keep what
  // they showed. The caller still gets the flow-calculation count of the improvement.
  if (!ReadRecordedFrame(folder, shown, &frame)) {
    Message(services,
            "The blade of improvement %d is not recorded: animGEOM.prn and animPD.prn keep the "
            "first %d improvements of a run",
            shown, kMaxFrames);
    return nfe;
  }
  if (replayPlot) replayPlot(std::vector<std::pair<int, double>>(history.begin(), history.begin() + shown));
  // The target kind must be set before LoadTarget, which reads it from the shell to choose how the
  // target file is read.
  state.shell.SetTargetKind(profile ? TargetKind::kProfile : TargetKind::kPressureDistribution);
  state.shell.SetGeometryKind(GeometryKind::kBezier);
  if (!state.shell.targetLoaded) LoadTarget(state, console);
  state.shell.targetLoaded = true;
  state.monitor.Update([&](MonitorState& m) {
    m.nfe = nfe;
    m.replayNfe = nfe;
    m.bestDeviation = deviation;
    m.bestPenalty = 0.0;
    // The monitor's arrays count from 1: point 0 of the frame goes to element 1, and element 0 is
    // left alone. Points beyond kMonitorPoints are dropped, and the number copied becomes the
    // count the monitor holds.
    const auto copy = [](const std::vector<FramePoint>& points, auto& x, auto& y) {
      const int n = std::min(static_cast<int>(points.size()), kMonitorPoints);
      for (int i = 1; i <= n; ++i) {
        x[static_cast<size_t>(i)] = points[static_cast<size_t>(i - 1)].x;
        y[static_cast<size_t>(i)] = points[static_cast<size_t>(i - 1)].y;
      }
      return n;
    };
    m.bladeCount = copy(frame.blade, m.bladeX, m.bladeY);
    m.pressureCount = copy(frame.pressure, m.pressureX, m.pressureCp);
    m.camberLineCount = 0;  // a frame holds the contour only
    m.thicknessCount = 0;
    m.runStarted = true;
    m.replayShown = true;
    m.newBest = true;
  });
  // Drawn while the replay flag is up, so that the convergence plot shows
  // the replayed history, not one more point of the run's.
  services.RepaintMainWindow();
  // The flags come down only after RepaintMainWindow returns, so the drawing has to happen inside
  // that call; a paint put off until later would find them already lowered.
  state.monitor.Update([](MonitorState& m) {
    m.replayShown = false;
    m.newBest = false;
  });
  return nfe;
}

}  // namespace

// The PARSEC and BP3333 path rebuilds in *state.run, which a working run also uses, so the caller
// must make sure that no run is active. CKorvaneDoc::OnConvergenceHistory checks this before it
// opens its dialog.
int ReplayRecordedDesign(AppState& state, WindowServices& services, Console& console,
                         int* improvement, const ReplayPlotSink& replayPlot) {
  const CaseFolder& folder = state.folder;
  {
    std::string word;
    int flag = 0;
    // An unreadable target type counts as a pressure target, since profile needs both a successful
    // read and the word itself.
    const bool profile = ReadNameAndFlag(folder, kTargetTypeFile, &word, &flag, console) && word == "Profile";
    if (!ReadNameAndFlag(folder, kGeometryTypeFile, &word, &flag, console)) word.clear();
    // The empty-word test keeps an unreadable geometry type off the Bezier path whatever kind
    // GeometryKindOfWord gives for it; such a case ends at the geometry message further down.
    if (GeometryKindOfWord(word) == GeometryKind::kBezier && !word.empty()) {
      return ReplayRecordedFrame(state, services, console, profile, improvement, replayPlot);
    }
  }
  ReplayHistoryFiles files;
  switch (files.Open(folder)) {
    case ReplayHistoryFiles::OpenResult::kOk:
      break;
    case ReplayHistoryFiles::OpenResult::kNoHistory:
      Message(services, "File ConvHistory.prn does not exist");
      return -1;
    case ReplayHistoryFiles::OpenResult::kNoParameters:
      Message(services, "File animPVbl.prn does not exist");
      return -1;
  }

  std::string word;
  int flag = 0;
  const bool profile = ReadNameAndFlag(folder, kTargetTypeFile, &word, &flag, console) && word == "Profile";
  // An unreadable geometry word leaves it empty: not BP3333.
  if (!ReadNameAndFlag(folder, kGeometryTypeFile, &word, &flag, console)) word.clear();
  const bool bp3333 = word == "BP3333";
  if (word != "PARSEC" && !bp3333) {
    Message(services, "This option is currently available only for PARSEC geometry");
    return -1;
  }

  // Values recorded per improvement: the shape parameters, and for a
  // pressure target the two spacing variables after them.
  int leCamberPoints = state.run->shapeTable.leCamberPoints;
  ReadParameterHeaderField(folder, console, &leCamberPoints);
  // PARSEC with 3 leading-edge camber points has 13 shape parameters, which makes 15 values for a
  // pressure target. A profile target records no spacing variables, so values stays 13 and
  // elements 14 and 15 of best are filled here with 0.0 and 1.0. The largest case, 15 + 2 = 17,
  // must still fit in kMonitorParameters, because best counts from 1.
  int values = bp3333 ? 12 : (leCamberPoints == 3 ? 13 : 15);
  MonitorState current = state.monitor.Snapshot();
  std::array<double, kMonitorParameters + 1> best = current.bestShapeParameters;
  if (profile) {
    best[static_cast<size_t>(values + 1)] = 0.0;
    best[static_cast<size_t>(values + 2)] = 1.0;
  } else {
    values += 2;
  }

  // Works on copies taken from the monitor's snapshot, so the monitor changes only in the update
  // further down, once the record has been read.
  const RecordedDesigns recorded =
      files.Read(*improvement, values, current.nfe, current.bestDeviation, &best);
  files.Close();
  if (recorded.endReached) {
    Message(services, "Last NFE is %d", recorded.nfe);
    *improvement = recorded.read;
  }
  const int nfe = recorded.nfe;
  const double deviation = recorded.deviation;
  const std::vector<std::pair<int, double>>& points = recorded.points;

  // Shown as if it were the best design of a run.
  if (replayPlot) replayPlot(points);
  // The view draws the replayed design as it drew the run's.
  state.shell.SetTargetKind(profile ? TargetKind::kProfile : TargetKind::kPressureDistribution);
  state.shell.SetGeometryKind(bp3333 ? GeometryKind::kBP3333 : GeometryKind::kParsec);
  if (!state.shell.targetLoaded) LoadTarget(state, console);
  state.shell.targetLoaded = true;
  // Comes before the build because BuildDesignFromFiles is not handed the parameters as an
  // argument; it gets the monitor through the context.
  state.monitor.Update([&](MonitorState& m) {
    m.nfe = nfe;
    m.replayNfe = nfe;
    m.bestDeviation = deviation;
    m.bestShapeParameters = best;
    m.runStarted = true;
    m.replayShown = true;
  });

  const RunContext context{folder,   *state.run, state.monitor, services, state.settings,
                           state.generators, console, nullptr, 1};
  DesignPreview preview;
  const int built = BuildDesignFromFiles(context, !profile, &preview);
  // Lowered whether or not the build succeeded, so a failed replay cannot leave the flag up. The
  // count, deviation and parameters published above stay in the monitor in either case.
  state.monitor.Update([](MonitorState& m) { m.replayShown = false; });
  if (!built) {
    // Shown directly instead of through Message, whose buffer could cut a long error text.
    const std::string text = "The design could not be rebuilt: " + preview.error + ".";
    services.ShowMessage(text);
  }
  return nfe;
}

}  // namespace korvane
