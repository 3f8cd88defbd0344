/*
 * Rebuilds one design from a case's option files and shows it in the run monitor.
 * BuildDesignFromFiles reads the files into the run state, lets SetUpDesignVariables form the
 * design vector from that state, builds the blade or also solves its flow, and then calls Publish.
 * In a replay the monitor is also an input: the shape parameters it holds replace the file values
 * before the build. Every failure leaves through Fail, ahead of Publish, so the monitor keeps its
 * earlier design.
 */
#include "run/design_preview.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/case_file_names.h"
#include "design/design_variables.h"
#include "design/evaluation.h"
#include "run/initial_blade.h"
#include "base/option_files.h"
#include "design/run_state.h"

namespace korvane {
namespace {

// The 0 returned becomes false in BuildDesignFromFiles, so a failing step can store its reason and
// leave in one statement.
int Fail(DesignPreview& preview, std::string message) {
  preview.error = std::move(message);
  return 0;
}

// A pointer file and the three values of the data file it names.
bool ReadPointedThree(const RunContext& context, const char* pointer, double* a, double* b,
                      double* c, Console& console, std::string* error) {
  // Two steps, with a reason for each: the first failure names the pointer file alone, the second
  // names the data file and the pointer that led to it. The flag beside the name is read but not
  // used, and error is written only on failure.
  std::string dataFile;
  int flag = 0;
  if (!ReadNameAndFlag(context.folder, pointer, &dataFile, &flag, console)) {
    *error = std::string("cannot read ") + pointer;
    return false;
  }
  if (!ReadThreeValues(context.folder, dataFile, a, b, c, console)) {
    *error = "cannot read the three values of " + dataFile + " (named in " + pointer + ")";
    return false;
  }
  return true;
}

std::string RejectionText(GeometryFailure failure) {
  const char* text = GeometryFailureText(failure);
  if (IsAbsoluteConstraint(failure)) {
    return std::string("the blade violates the absolute constraint ") + text;
  }
  return std::string("the design is rejected: ") + text;
}

// Publishes the rebuilt design as the best design of the monitor.
void Publish(const RunContext& context, const DesignEvaluation& evaluation, bool pressure,
             int parameterLimit) {
  const BladeProfile& blade = evaluation.blade;
  const GeometryResult& shape = evaluation.shape;
  const PressureDistribution& pd = evaluation.flow.solution.pd;
  // A scattered evaluation carries its own parameter table, and that one is published; otherwise
  // the run's table is.
  const ShapeParameterTable& table = evaluation.scattered ? evaluation.table : context.state.shapeTable;
  const bool parameterized = context.state.geometryKind != GeometryKind::kBezier;

  context.monitor.Update([&](MonitorState& m) {
    // The blade counts its points from 0 and the monitor from 1, so blade.x[0] lands in bladeX[1].
    // Points beyond kMonitorPoints are dropped.
    const int points = std::min(blade.count, kMonitorPoints);
    m.bladeCount = points;
    for (int j = 1; j <= points; ++j) {
      m.bladeX[static_cast<size_t>(j)] = blade.x[static_cast<size_t>(j - 1)];
      m.bladeY[static_cast<size_t>(j)] = blade.y[static_cast<size_t>(j - 1)];
    }

    // Camber and thickness lines get at most half as many points as the blade outline: with 161
    // blade points and a camberCount of 90, 80 are copied, provided kMonitorPoints allows as many.
    // The clamp also turns a negative count into 0.
    const int half = blade.count / 2;
    const int camber = std::clamp(std::min(half, shape.camberCount), 0, kMonitorPoints);
    m.camberLineCount = camber;
    for (int j = 1; j <= camber; ++j) {
      m.camberLineX[static_cast<size_t>(j)] = shape.camberX[static_cast<size_t>(j)];
      m.camberLineY[static_cast<size_t>(j)] = shape.camberY[static_cast<size_t>(j)];
    }
    const int thickness = std::clamp(std::min(half, shape.thicknessCount), 0, kMonitorPoints);
    m.thicknessCount = thickness;
    for (int j = 1; j <= thickness; ++j) {
      m.thicknessX[static_cast<size_t>(j)] = shape.thicknessX[static_cast<size_t>(j)];
      m.thicknessY[static_cast<size_t>(j)] = shape.thicknessY[static_cast<size_t>(j)];
    }

    if (parameterized) {
      // The smallest of the three limits keeps the index inside both arrays. Slot numbers stay the
      // same on both sides, because a replay copies them back slot by slot; Bezier designs leave
      // these slots untouched.
      const int limit = std::min({parameterLimit, kMonitorParameters, kParameterRows});
      for (int i = 1; i <= limit; ++i) {
        m.bestShapeParameters[static_cast<size_t>(i)] = table.value[static_cast<size_t>(i)];
      }
    }
    m.shapeMeasures = shape.measures;

    if (pressure) {
      // The outlet angle shown is the rebuilt design's, not that of the
      // last design a run published.
      m.bestBetaOut = evaluation.flow.solution.beta2;
      // Unlike the blade, the pressure distribution already counts from 1, so both sides use the
      // same index.
      const int count = std::min(pd.count, kMonitorPoints);
      m.pressureCount = count;
      for (int j = 1; j <= count; ++j) {
        m.pressureX[static_cast<size_t>(j)] = pd.xc[static_cast<size_t>(j)];
        m.pressureCp[static_cast<size_t>(j)] = pd.cp[static_cast<size_t>(j)];
      }
    }
  });
}

}  // namespace

// Works directly on the context's run state: the target kind, geometry, flow and spacing set here
// stay in place after the return, on failure too. A null report is allowed; the results then go to
// a local that is dropped.
bool BuildDesignFromFiles(const RunContext& context, bool pressurePreview, DesignPreview* report) {
  DesignPreview local;
  DesignPreview& preview = report != nullptr ? *report : local;
  preview = DesignPreview{};
  RunState& state = context.state;
  Console& console = context.console;
  const bool replay = context.monitor.Read([](const MonitorState& m) { return m.replayShown; });

  // The target kind: a pressure preview is one by definition; otherwise as
  // "TargType.r" says.
  state.targetKind = TargetKind::kPressureDistribution;
  if (!pressurePreview) {
    std::string word;
    int flag = 0;
    NullConsole quiet;
    // A failed read is no error here: the target simply stays a pressure distribution, as it does
    // for any word other than "Profile".
    if (ReadNameAndFlag(context.folder, kTargetTypeFile, &word, &flag, quiet) && word == "Profile") {
      state.targetKind = TargetKind::kProfile;
    }
  }
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;

  // The geometry kind and its initial values.
  GeometryRequest initial;
  std::string error;
  if (const Status read = ReadInitialDesign(context.folder, console, &initial); !read) {
    return Fail(preview, read.message);
  }
  state.geometryKind = initial.kind;
  preview.kind = initial.kind;
  preview.leCamberPoints = initial.leCamberPoints;
  if (initial.kind == GeometryKind::kBezier) {
    BezierDesignData& bezier = state.bezier;
    bezier.camber = initial.camber;
    bezier.thickness = initial.thickness;
    // The optimize flags decide which curves the design vector carries.
    if (!ReadNameAndFlag(context.folder, kCamberCurveFile, &bezier.camberFile, &bezier.optimizeCamber,
                         console) ||
        !ReadNameAndFlag(context.folder, kThicknessCurveFile, &bezier.thicknessFile,
                         &bezier.optimizeThickness, console)) {
      return Fail(preview, "cannot read InitCamb.r or InitThic.r");
    }
  }

  // Flow conditions and spacing matter only when the flow is solved.
  if (pressurePreview) {
    if (!ReadPointedThree(context, kFlowPointerFile, &state.flow.inletVelocity, &state.flow.inletAngle,
                          &state.flow.outletAngle, console, &error)) {
      return Fail(preview, error);
    }
    // A replay keeps the spacing already in the run state instead of reading the file's. The third
    // value of the spacing data is read only to satisfy the reader.
    if (!replay) {
      double ignored = 0.0;
      if (!ReadPointedThree(context, kSpacingPointerFile, &state.spacing.pitchChord,
                            &state.spacing.stagger, &ignored, console, &error)) {
        return Fail(preview, error);
      }
    }
  }

  // Has to follow the reads above, since the context is its only argument and the curves, flags
  // and spacing reach it through the run state.
  if (!SetUpDesignVariables(context)) {
    return Fail(preview, "the design options give no design variables");
  }
  ShapeParameterTable& table = state.shapeTable;
  const int parameterLimit = LastVariableSlot(table, state.targetKind);
  if (replay && initial.kind != GeometryKind::kBezier) {
    // The recorded design: its parameters replace the initial values, and
    // the vector is collected again from the flagged slots.
    const MonitorState best = context.monitor.Snapshot();
    for (int i = 0; i <= kParameterRows; ++i) {
      table.value[static_cast<size_t>(i)] = best.bestShapeParameters[static_cast<size_t>(i)];
    }
    DesignVector& design = state.design;
    // Refilled from empty in slot order: with flags set at slots 2, 5 and 7 the vector becomes
    // value[2], value[5], value[7] and n ends at 3.
    design.n = 0;
    for (int i = 1; i <= parameterLimit; ++i) {
      if (table.flag[static_cast<size_t>(i)] != 0) design[++design.n] = table.value[static_cast<size_t>(i)];
    }
  }

  const DesignVector& design = state.design;
  if (pressure && design.n >= state.spacingLayout.Count()) {
    const CascadeSpacing spacing = SpacingOfDesign(design, state.spacingLayout, state.spacing);
    preview.stagger = spacing.stagger;
    preview.pitchChord = spacing.pitchChord;
  }

  auto scratch = std::make_unique<EvaluationScratch>();
  auto evaluation = std::make_unique<DesignEvaluation>();
  // The field is copied into the preview when the build fails, so it must start as kNone for a
  // cause outside the geometry checks to be told apart.
  evaluation->shape.failure = GeometryFailure::kNone;
  // Final output is on for this one build only and is cleared again before either outcome is
  // handled.
  state.finalOutput = 1;
  int built = 0;
  if (pressurePreview) {
    int count = 0;
    built = EvaluateDesign(context, design, *evaluation, &count, *scratch, console);
  } else {
    built = BuildDesignBlade(context, design, *evaluation, *scratch, console);
  }
  state.finalOutput = 0;

  if (!built) {
    preview.failure = evaluation->shape.failure;
    // Tested before the geometry failure, so a too small ratio is the reason given even when both
    // apply. The negated comparison also catches a NaN ratio, which a plain "less than" would let
    // through.
    if (pressurePreview && !(preview.pitchChord >= kMinPitchChord)) {
      return Fail(preview, "the pitch/chord ratio " + std::to_string(preview.pitchChord) +
                               " is below the smallest one, 0.01");
    }
    if (preview.failure != GeometryFailure::kNone) return Fail(preview, RejectionText(preview.failure));
    if (pressurePreview) return Fail(preview, "the cascade flow of the design has no solution");
    return Fail(preview, "the design is rejected");
  }

  preview.bladePoints = evaluation->blade.count;
  if (pressurePreview) {
    preview.pressurePoints = evaluation->flow.solution.pd.count;
    preview.beta2 = evaluation->flow.solution.beta2;
  }
  // Passes pressurePreview, not the target kind: a blade-only build may have a pressure target but
  // has solved no flow to publish. The repaint comes after the update so that the window draws the
  // new design.
  Publish(context, *evaluation, pressurePreview, parameterLimit);
  context.services.RepaintMainWindow();
  return built;
}

}  // namespace korvane
