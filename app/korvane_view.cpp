/*
 * Turns the published state of a run, handed over as ViewInputs and a ConvergencePlot, into one
 * picture of fixed layout. DrawKorvaneView calls the drawing helpers in a fixed order between
 * saving and restoring the surface's selection; a helper moves the origin to its own corner before
 * it draws. The two text columns are first built as lists of strings, so the same lines can be had
 * without a surface. PaintViewPicture and the widget put a scaled PainterSurface between a
 * QPainter and this drawing. The widget brings a model of its own up to date before it reads the
 * inputs and the plot, while a shared model is normally refreshed from outside.
 */
#include "app/korvane_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/text_format.h"
#include "geometry/shape_parameter_table.h"

namespace korvane {

namespace {

// Pens of the picture.
constexpr SurfacePen kAxisPen{LineStyle::kSolid, 0, SurfaceColor{0, 0, 0}};
constexpr SurfacePen kHeavyPen{LineStyle::kSolid, 2, SurfaceColor{0, 0, 0}};
constexpr SurfacePen kLightPen{LineStyle::kSolid, 1, SurfaceColor{0, 0, 0}};
constexpr SurfacePen kTargetPen{LineStyle::kDotted, 1, SurfaceColor{255, 0, 0}};
constexpr SurfacePen kHistoryPen{LineStyle::kSolid, 2, SurfaceColor{255, 0, 0}};

// Font heights: plots and text columns.
constexpr int kSmallFont = 12;
constexpr int kTextFont = 18;
constexpr int kLineStep = 18;

// Scales: one chord and one unit of pressure coefficient in logical units.
constexpr double kChordUnits = 250.0;
constexpr double kCpUnits = 40.0;

// The convergence plot spans 1000 by 700 units; its axes carry a tick
// every 100 units.
constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 700;

// The stored stagger is scaled to [0, 1] over -15..15 degrees.
constexpr double kStaggerScale = 30.0;
constexpr double kStaggerOffset = 15.0;

// Coordinates are truncated toward zero; values that are not numbers or lie
// far outside the picture are held to a range that cannot overflow.
int Trunc(double value) {
  // The test comes before the clamp because clamp lets a NaN through, and converting a NaN or an
  // oversized double to int is undefined. In range, 249.9 becomes 249 and -0.9 becomes 0.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -1.0e8, 1.0e8));
}


void Line(ViewSurface& s, int x0, int y0, int x1, int y1) {
  s.MoveTo(x0, y0);
  s.LineTo(x1, y1);
}

// A polyline through points 1..count of 1-based lists.
template <class XFn, class YFn>
void Curve(ViewSurface& s, int count, XFn x, YFn y) {
  // The accessors are called with 1..count and no other index, so the caller's clamp on count is
  // what bounds the reads. A count of 0 draws nothing, and a single point moves the position
  // without drawing a line.
  for (int i = 1; i <= count; ++i) {
    if (i == 1) {
      s.MoveTo(x(i), y(i));
    } else {
      s.LineTo(x(i), y(i));
    }
  }
}

// A column of text lines as listed; a blank line is an empty string.
class TextColumn {
 public:
  void Line(const std::string& text) { lines_.push_back(text); }
  void Blank() { lines_.emplace_back(); }
  // Moves the lines out, so this is the last call on a column.
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// Draws a column of lines, each placed 18 units below the previous one; a
// blank line only moves the position down.
void DrawTextColumn(ViewSurface& s, const std::vector<std::string>& lines) {
  int position = 0;
  for (const std::string& line : lines) {
    // The step comes before the text, so the first line stands at -18 and not at 0. Logical y
    // counts upward; going down the column makes it more negative.
    position -= kLineStep;
    if (!line.empty()) s.TextOut(0, position, line);
  }
}

// A negative index would wrap to a huge one here, so i must already be in range.
size_t At(int i) { return static_cast<size_t>(i); }


void DrawXTicks(ViewSurface& s, double firstLabel) {
  // The bound is 1.01 because adding 0.1 repeatedly does not hit 1.0 exactly; with the margin the
  // last tick does not depend on rounding. The same holds for the label loop below.
  for (double u = 0.0; u < 1.01; u += 0.1) {
    Line(s, Trunc(kChordUnits * u), 3, Trunc(kChordUnits * u), -3);
  }
  // A label starts 0.04 chord, or 10 units, left of its tick. The pressure plot starts its labels
  // at 0.2, since its y axis runs on below zero, where a label at 0 would stand.
  for (double u = firstLabel; u < 1.01; u += 0.2) {
    s.TextOut(Trunc(kChordUnits * (u - 0.04)), -7, StringPrintf("%1.1f", u));
  }
}

void DrawBladePlot(ViewSurface& s, const ViewInputs& in) {
  const MonitorState& m = in.monitor;
  // A loaded profile target is enough to show the plot before any blade exists; the axes and the
  // target curve are then drawn alone.
  if (m.bladeCount == 0 && !(ProfileTarget(in) && in.targetLoaded)) return;
  // The origin names the logical point at the picture's top-left corner, so (-300, 400) puts this
  // plot's zero point 300 units to the right and 400 down.
  s.SetWindowOrigin(-300, 400);
  s.SelectPen(kAxisPen);
  Line(s, 0, 0, 250, 0);
  Line(s, 0, 0, 0, 75);
  for (double u = 0.0; u < 0.31; u += 0.1) {
    Line(s, 3, Trunc(kChordUnits * u), -3, Trunc(kChordUnits * u));
    s.TextOut(-30, Trunc(kChordUnits * (u + 0.035)), StringPrintf("%1.1f", u));
  }
  DrawXTicks(s, 0.0);

  const int n = std::clamp(m.bladeCount, 0, kMonitorPoints);
  if (n != 0) {
    s.SelectPen(kHeavyPen);
    Curve(
        s, n, [&](int i) { return Trunc(kChordUnits * m.bladeX[At(i)]); },
        [&](int i) { return Trunc(kChordUnits * m.bladeY[At(i)]); });
    // Half the blade's points, but never beyond what was published: a
    // shorter line would otherwise end in stale points.
    s.SelectPen(kLightPen);
    Curve(
        s, std::min(n / 2, m.camberLineCount),
        [&](int i) { return Trunc(kChordUnits * m.camberLineX[At(i)]); },
        [&](int i) { return Trunc(kChordUnits * m.camberLineY[At(i)]); });
    // The thickness curve is lifted by 0.3 chord, 75 units, to keep it clear of the blade: zero
    // thickness lies level with the top of the y axis.
    Curve(
        s, std::min(n / 2, m.thicknessCount),
        [&](int i) { return Trunc(kChordUnits * m.thicknessX[At(i)]); },
        [&](int i) { return Trunc(kChordUnits * (m.thicknessY[At(i)] + 0.3)); });
  }
  if (ProfileTarget(in)) {
    s.SelectPen(kTargetPen);
    Curve(
        s, std::clamp(in.target.count, 0, kMaxTargetPoints),
        [&](int i) { return Trunc(kChordUnits * in.target.x[At(i)]); },
        [&](int i) { return Trunc(kChordUnits * in.target.y[At(i)]); });
  }
}

void DrawPressurePlot(ViewSurface& s, const ViewInputs& in) {
  const MonitorState& m = in.monitor;
  // Without a pressure target there is no plot at all; with one, either a computed distribution or
  // a loaded target is enough to draw the axes.
  if (!PressureTarget(in) || (m.pressureCount == 0 && !in.targetLoaded)) return;
  s.SetWindowOrigin(-300, 200);
  s.SelectPen(kAxisPen);
  Line(s, 0, 0, 250, 0);
  Line(s, 0, -40, 0, 160);
  // Cp is plotted negative upward; the zero tick's label is the negation
  // of 0.0 and so reads "-0.0".
  for (double u = -1.0; u < 4.01; u += 1.0) {
    // Here u is the height and -u the value it stands for: u = 1 puts a tick at y = 40 with the
    // label "-1.0", whose text is placed at 40 * 1.22, truncated to 48.
    Line(s, 3, Trunc(kCpUnits * u), -3, Trunc(kCpUnits * u));
    s.TextOut(-30, Trunc(kCpUnits * (u + 0.22)), StringPrintf("%-1.1f", -u));
  }
  DrawXTicks(s, 0.2);

  const int count = std::clamp(m.pressureCount, 0, kMonitorPoints);
  if (count != 0) {
    s.SelectPen(kHeavyPen);
    // The negative factor must match the negated tick labels: a Cp of -1.5 comes out at y = 60,
    // above the axis.
    Curve(
        s, count, [&](int i) { return Trunc(kChordUnits * m.pressureX[At(i)]); },
        [&](int i) { return Trunc(-kCpUnits * m.pressureCp[At(i)]); });
  }
  // The target's y values are pressure coefficients here but chord fractions in the blade plot,
  // which is why each plot checks the kind of target before it draws them.
  if (in.targetLoaded) {
    s.SelectPen(kTargetPen);
    Curve(
        s, std::clamp(in.target.count, 0, kMaxTargetPoints),
        [&](int i) { return Trunc(kChordUnits * in.target.x[At(i)]); },
        [&](int i) { return Trunc(-kCpUnits * in.target.y[At(i)]); });
  }
}

void ErrorLines(TextColumn& column, const ViewInputs& in) {
  const MonitorState& m = in.monitor;
  column.Line(StringPrintf("  Dev. from target = %8.5f", m.bestDeviation));
  column.Line(StringPrintf("  Penalty = %8.5f", m.bestPenalty));
  if (PressureTarget(in)) column.Line(StringPrintf("  Beta_out = %8.5f", m.bestBetaOut));
}

void ReplayBlock(TextColumn& column, const ViewInputs& in) {
  column.Line(StringPrintf("Design at %d flow calculations,", in.monitor.nfe));
  ErrorLines(column, in);
  column.Blank();
}

void DeStatusBlock(TextColumn& column, const ViewInputs& in) {
  const MonitorState& m = in.monitor;
  if (m.optimizationComplete) {
    column.Line("Optimization Complete");
    column.Line("----------------------------");
  } else {
    column.Line("Current Optimization Status");
  }
  // The labels carry spaces of their own on top of those in the format, so generation 12 reads "
  // Generation  12". Changing either one shifts the text.
  column.Line(StringPrintf(" %s %d", " Generation ", m.generation));
  column.Line(StringPrintf(" %s %ld", " NFEs: ", m.deEvaluations));
  column.Line(StringPrintf(" %s %6.4g", " S deviation of cost: ", m.costDeviation));
  ErrorLines(column, in);
  column.Line("  Best variables:");
  // For other geometry kinds the heading above stays in place, and the parameter listing that
  // StatusLines may append follows it.
  if (in.geometryKind == GeometryKind::kBezier) {
    // The vector is read from entry 1 on, so j = 0 shows entry 1 as "best[1]". The limit keeps a
    // larger published count from running past the monitor's list.
    const int D = std::min(m.deVariableCount, kMonitorVector);
    for (int j = 0; j < D; ++j) {
      column.Line(StringPrintf(" %s%d%s%f", "  best[", j + 1, "] = ", m.bestVector[At(j + 1)]));
    }
  }
}

// The value lines of the parameter listings.
class ParameterLines {
 public:
  // Holds references to both arguments, so the column and the inputs must outlive this object.
  ParameterLines(TextColumn& column, const ViewInputs& in) : column_(column), in_(in) {}

  double P(int k) const { return in_.monitor.bestShapeParameters[At(k)]; }

  void Text(const char* text) { column_.Line(text); }
  void Value(const char* label, int k) { column_.Line(StringPrintf(" %s%f", label, P(k))); }
  // With the scale flag set, a stored 0.5 reads "50.000000%"; with the flag at 0 it reads
  // "0.500000".
  void Percent(const char* label, int k) {
    if (in_.options.scaleFlag != 0) {
      column_.Line(StringPrintf(" %s%f%%", label, 100.0 * P(k)));
    } else {
      column_.Line(StringPrintf(" %s%f", label, P(k)));
    }
  }
  void Stagger(int k) {
    // Turns the stored fraction back into degrees: 0.5 gives 0 and 0.75 gives 30 * 0.75 - 15 =
    // 7.5.
    column_.Line(StringPrintf(" %s%f", "    stagger = ", kStaggerScale * P(k) - kStaggerOffset));
  }
  void Curvature(const char* label, double value) {
    column_.Line(StringPrintf(" %s%5.3f", label, value));
  }
  void Inflections(int count, const std::array<double, kMaxInflectionPoints>& x) {
    // This list starts at index 0, unlike the point lists of the plots. The clamp keeps the loop
    // inside the array and sends a negative count to the "none" line.
    const int n = std::clamp(count, 0, kMaxInflectionPoints);
    if (n == 0) {
      column_.Line(StringPrintf(" %s", "  inflection pts: none"));
      return;
    }
    // The first position is written with the label and the others are joined with commas: 0.25 and
    // 0.5 give "x = 0.25, 0.50".
    std::string line = StringPrintf(" %s%4.2f", "  inflection pts: x = ", x[0]);
    for (int i = 1; i < n; ++i) line += StringPrintf("%s%4.2f", ", ", x[At(i)]);
    column_.Line(line);
  }

 private:
  TextColumn& column_;
  const ViewInputs& in_;
};

// The listing of a parameterization: per curve its heading, the crest
// curvature (PARSEC), the inflection points (PARSEC with 3 leading-edge
// camber points, BP3333), and its parameters in the table's display order;
// then the spacing of pressure-distribution designs, which PARSEC with 4
// points shows for every target that is not a profile.
void ShapeListing(ParameterLines& p, const ViewInputs& in, const ShapeParameterization& table) {
  const ShapeMeasures& shape = in.monitor.shapeMeasures;
  const bool parsec = table.kind == GeometryKind::kParsec;
  const bool inflections = !parsec || table.leCamberPoints == 3;
  const auto parameters = [&](ShapeCurve curve) {
    for (const ShapeParameter& parameter : table.parameters) {
      // The curve is taken from the parameter's own quantity, not from the one shown, so a
      // parameter stays under its heading whichever quantity the option selects for display.
      if (parameter.quantity.curve != curve) continue;
      const ShapeQuantity& shown = parameter.Shown(in.options.freeLeadingParameter);
      // The minus sign is part of the label: a stored 0.1 reads " = -0.100000" while the value
      // itself stays positive.
      const std::string label =
          "    " + std::string(shown.name) + (parameter.minusInListing ? " = -" : " = ");
      if (shown.scaledRange.empty()) {
        p.Value(label.c_str(), parameter.index);
      } else {
        p.Percent(label.c_str(), parameter.index);
      }
    }
  };
  p.Text("   Thickness:");
  if (parsec) p.Curvature("  curvature at xt = ", shape.thicknessCurvature);
  if (inflections) p.Inflections(shape.thicknessInflections, shape.thicknessInflectionX);
  parameters(ShapeCurve::kThickness);
  p.Text("   Camber:");
  if (parsec) p.Curvature("  curvature at xc = ", shape.camberCurvature);
  if (inflections) p.Inflections(shape.camberInflections, shape.camberInflectionX);
  parameters(ShapeCurve::kCamber);
  // The && binds tighter than the ?:, so both conditions together choose the test. The two tests
  // differ for a target that is neither a profile nor a pressure distribution: the first shows the
  // spacing, the second does not.
  const bool spacing = parsec && table.leCamberPoints == 4 ? !ProfileTarget(in) : PressureTarget(in);
  if (spacing) {
    p.Text("   Spacing:");
    // The spacing values sit directly behind the table's parameters: with a table size of 10, the
    // stagger is entry 11 and the pitch/chord ratio entry 12.
    p.Stagger(table.size + 1);
    p.Value("    p/c = ", table.size + 2);
  }
}

std::vector<std::string> StatusLines(const ViewInputs& in) {
  const MonitorState& m = in.monitor;
  TextColumn column;
  // A shown replay takes precedence over the optimizer's status, so the two blocks never appear
  // together.
  if (m.replayShown) {
    ReplayBlock(column, in);
  } else if (m.deVariableCount != 0) {
    DeStatusBlock(column, in);
  }
  // The shape lines describe a blade, so without one the column ends after the status block.
  if (m.bladeCount == 0) return column.Take();
  ParameterLines lines(column, in);
  // The kind is optional and is tested before it is dereferenced. A kind without a table simply
  // gets no listing.
  const ShapeParameterization* table =
      in.geometryKind ? ShapeParameterizationOf(*in.geometryKind, in.options.leCamberPoints) : nullptr;
  if (table != nullptr) ShapeListing(lines, in, *table);
  return column.Take();
}

void DrawStatusColumn(ViewSurface& s, const ViewInputs& in) {
  s.SetWindowOrigin(-580, 0);
  s.SelectFont(kTextFont);
  DrawTextColumn(s, StatusLines(in));
}

std::vector<std::string> OptionsLines(const ViewInputs& in) {
  const MonitorState& m = in.monitor;
  // Returning no lines here gives callers of OptionsColumnLines the same empty column that the
  // picture shows before a run.
  if (!m.runStarted) return {};
  const ViewRunOptions& o = in.options;
  const DeSettingsView& de = m.deSettings;
  TextColumn c;
  c.Line("Aerodynamic Target:");
  c.Line(PressureTarget(in) ? StringPrintf(" Match p.d. %s", m.targetFile.c_str())
                            : StringPrintf(" Match blade %s", m.targetFile.c_str()));
  c.Blank();
  c.Line("Geometry options");
  // Both kinds share the PARSEC heading and differ in the degrees below it. Any other kind, and
  // also a kind that is not set, takes the Bezier branch.
  if (in.geometryKind == GeometryKind::kParsec || in.geometryKind == GeometryKind::kBP3333) {
    const bool parsec = in.geometryKind == GeometryKind::kParsec;
    c.Line(" PARSEC parameters.");
    c.Line(" Degree of Bezier curves:");
    c.Line(StringPrintf("  l.e. thick.: %d", 3));
    c.Line(StringPrintf("  t.e. thick.: %d", parsec ? 4 : 3));
    // A Bezier curve has one degree less than it has control points: 3 leading-edge camber points
    // give degree 2, and 4 give degree 3.
    c.Line(StringPrintf("  l.e. camber: %d", parsec ? o.leCamberPoints - 1 : 3));
    c.Line(StringPrintf("  t.e. camber: %d", parsec ? 4 : 3));
  } else {
    c.Line(" Bezier parameters.");
    c.Line(StringPrintf(" Init. Camber: %s", m.camberFile.c_str()));
    c.Line(StringPrintf(" Init. Thickness: %s", m.thicknessFile.c_str()));
    if (o.optimizeCamber != 0 && o.optimizeThickness != 0) {
      c.Line(" Both curves optimized.");
    } else if (o.optimizeCamber != 0) {
      c.Line(" Thickness curve fixed.");
    } else {
      c.Line(" Camber curve fixed.");
    }
  }
  if (PressureTarget(in)) {
    c.Line(StringPrintf(" Init. pitch/chord: %f", m.initialPitchChord));
    c.Line(StringPrintf(" Init. stagger angle: %f", m.initialStagger));
  }
  c.Blank();
  c.Line("Optimization options");
  c.Line(StringPrintf(" Optimizer: %s", m.optimizerName.c_str()));
  // The comparison is with the displayed name, so rewording that name where it is published would
  // drop these settings from the column.
  if (m.optimizerName == "Differential Evolution") {
    c.Line(StringPrintf("  Strategy: %s", de.strategyName.c_str()));
    c.Line(StringPrintf("  D = %d", de.D));
    c.Line(StringPrintf("  NP = %d", de.NP));
    c.Line(StringPrintf("  F = %g", de.F));
    c.Line(StringPrintf("  CR = %g", de.CR));
    c.Line(StringPrintf("  BR = %g", de.BR));
    c.Line(StringPrintf("  Random seed: %d", de.seed));
  }
  c.Line(" Hybridization with DS:");
  if (de.hybridization) {
    c.Line(StringPrintf("  Simplex: %s", de.simplexChoiceName.c_str()));
    c.Line(StringPrintf("  Replacement: %s", de.replacementChoiceName.c_str()));
    c.Line(StringPrintf("  Frequency: %d", de.frequency));
    c.Line(StringPrintf("  Iterations: %d", de.simplexIterations));
  } else {
    c.Line("  none");
  }
  c.Line(" Immune System Acceleration:");
  if (de.iade != 0) {
    // The fractions are published in the order of the data file: PBA,
    // PEA, PGA.
    c.Line(StringPrintf("  PGA = %6.3g%%", 100.0 * de.iadeFractions[2]));
    c.Line(StringPrintf("  PBA = %6.3g%%", 100.0 * de.iadeFractions[0]));
    c.Line(StringPrintf("  PEA = %6.3g%%", 100.0 * de.iadeFractions[1]));
  } else {
    c.Line("  none");
  }
  // The heading comes with these lines, so a classic set-up adds nothing at all to the column.
  for (const std::string& line : DesignSearchLines(in.design)) c.Line(line);
  c.Line(" Constraint handling:");
  if (o.constraintMethod == 0) {
    c.Line("  Immune system");
    c.Line(StringPrintf("  PG = %6.3g%%", 100.0 * o.PG));
    c.Line(StringPrintf("  PB = %6.3g%%", 100.0 * o.PB));
    c.Line(StringPrintf("  PE = %6.3g%%", 100.0 * o.PE));
  } else {
    c.Line("  Penalty function");
  }
  return c.Take();
}

void DrawOptionsColumn(ViewSurface& s, const ViewInputs& in) {
  if (!in.monitor.runStarted) return;
  s.SetWindowOrigin(-810, 0);
  s.SelectFont(kTextFont);
  DrawTextColumn(s, OptionsLines(in));
}

void DrawConvergencePlot(ViewSurface& s, const ViewInputs& in, const ConvergencePlot& plot) {
  if (!in.monitor.runStarted) return;
  s.SetWindowOrigin(-35, 750);
  s.SelectPen(kAxisPen);
  // The text columns are drawn before this plot and leave the larger font selected, so the small
  // one must be selected again.
  s.SelectFont(kSmallFont);
  Line(s, 0, 0, kPlotWidth, 0);
  Line(s, 0, 0, 0, kPlotHeight);
  const int errorIntervals = Trunc(kPlotHeight * 0.01);
  for (int i = 0; i <= errorIntervals; ++i) {
    // The division runs first, in whole numbers: 700 / 7 is exactly 100, so the ticks fall on 0,
    // 100, up to 700. A height that is not a multiple of 100 would leave the last tick short of
    // the axis end.
    const int y = kPlotHeight / errorIntervals * i;
    Line(s, 3, y, -3, y);
    const double label = plot.yMin + i * (plot.yMax - plot.yMin) / errorIntervals;
    s.TextOut(-30, y + 5, StringPrintf("%5.2f", label));
  }
  s.TextOut(470, -17, "Flow Calculations");
  s.TextOut(-30, 350, "Error");
  const int nfeIntervals = Trunc(kPlotWidth * 0.01);
  for (int i = 0; i <= nfeIntervals; ++i) {
    const int x = kPlotWidth / nfeIntervals * i;
    Line(s, x, 3, x, -3);
    // The labels are whole numbers with the fraction dropped: an xMax of 25 gives 0, 2, 5, 7 and
    // so on, while the ticks stay evenly spaced.
    s.TextOut(x - 5, -7, StringPrintf("%d", i * plot.xMax / nfeIntervals));
  }
  // The axes are already drawn, so a run without points shows an empty plot. The return also
  // protects the division by xMax and the read of point 0 below.
  if (plot.xMax == 0 || plot.count == 0) return;

  s.SelectPen(kHistoryPen);
  const double range = plot.yMax - plot.yMin;
  auto x = [&](int k) {
    // The product is formed in 64 bits because 3,000,000 calculations times 1000 units no longer
    // fit a 32-bit int. The clamp then makes the conversion back to int safe from overflow.
    const long long scaled = static_cast<long long>(plot.nfe[At(k)]) * kPlotWidth / plot.xMax;
    return static_cast<int>(std::clamp<long long>(scaled, -100000000LL, 100000000LL));
  };
  // An error axis of no height (a first error of exactly 0) puts the curve
  // on the axis instead of dividing by zero.
  auto y = [&](int k) {
    return range == 0.0 ? 0 : Trunc((plot.error[At(k)] - plot.yMin) * kPlotHeight / range);
  };
  const int count = std::min(plot.count, kConvergencePlotPoints);
  // These points are counted from 0, unlike those of the other curves. The loop begins at the
  // start point again, so a single point still issues a line, one of zero length.
  s.MoveTo(x(0), y(0));
  for (int k = 0; k < count; ++k) s.LineTo(x(k), y(k));
}

}  // namespace

// Paint ------------------------------------------------------------------------

std::vector<std::string> StatusColumnLines(const ViewInputs& inputs) { return StatusLines(inputs); }

std::vector<std::string> OptionsColumnLines(const ViewInputs& inputs) { return OptionsLines(inputs); }

std::vector<std::string> DesignSearchLines(const CaseDesignSettings& design) {
  // Default-constructed settings serve as the classic reference, so a changed default weight
  // changes what is listed below without an edit here.
  const CaseDesignSettings classic;
  std::vector<std::string> lines = {" Design search:"};
  switch (design.spacing) {
    case SpacingMode::kClassic:
      break;
    case SpacingMode::kFree:
      // The stagger range is printed as it is stored, but the pitch range is a fraction: 0.3 reads
      // as 30 %.
      lines.push_back(StringPrintf("  Spacing: free (stagger \u00b1%g\u00b0, pitch/chord \u00b1%g %%)",
                                   design.staggerRange, 100.0 * design.pitchRange));
      break;
    case SpacingMode::kPitchFixed:
      lines.push_back(
          StringPrintf("  Spacing: pitch-fixed (stagger \u00b1%g\u00b0)", design.staggerRange));
      break;
    case SpacingMode::kFixed:
      lines.push_back("  Spacing: fixed");
      break;
  }
  if (design.bezierRange > 0.0) {
    lines.push_back(StringPrintf("  Bezier range: \u00b1%g chords", design.bezierRange));
  }
  if (design.polish) lines.push_back("  Polish: on");
  if (design.restarts > 0) lines.push_back(StringPrintf("  Further rounds: %d", design.restarts));
  // The comparison is exact on purpose of the listing: a weight left at its default equals it bit
  // for bit, and any other value counts as a choice.
  if (design.outletWeight != classic.outletWeight) {
    lines.push_back(StringPrintf("  Outlet-angle weight: %g", design.outletWeight));
  }
  // Ranges a classic spacing does not use are no choice of their own.
  if (lines.size() == 1) lines.clear();
  return lines;
}

void DrawKorvaneView(ViewSurface& surface, const ViewInputs& inputs, const ConvergencePlot& plot) {
  // Saved first and restored last, so the caller gets its pen and font back. The small font
  // selected in between serves the blade and pressure plots, which select none themselves.
  surface.SaveSelection();
  surface.SelectPen(kAxisPen);
  surface.SelectFont(kSmallFont);
  DrawBladePlot(surface, inputs);
  DrawPressurePlot(surface, inputs);
  DrawStatusColumn(surface, inputs);
  DrawOptionsColumn(surface, inputs);
  DrawConvergencePlot(surface, inputs, plot);
  surface.RestoreSelection();
}

namespace {

// Gives device pixels per logical unit of 0.01 inch: 96 dpi gives 0.96 and 300 dpi gives 3. The
// fallback to 96 keeps the result above zero, so callers can divide by it.
double TrueScale(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  const int dpi = device != nullptr ? device->logicalDpiX() : 96;
  return (dpi > 0 ? dpi : 96) / 100.0;
}

}  // namespace

void PaintViewPicture(QPainter& painter, const QRect& target, const ViewInputs& inputs,
                      const ConvergencePlot& plot) {
  double scale = TrueScale(painter);
  if (target.width() > 0 && target.height() > 0) {
    // At 300 dpi the picture needs 3300 by 2400 pixels. A target of 1650 by 2400 gives a fit of
    // 0.5 and a scale of 1.5; a larger target leaves the true size alone, as does an empty one.
    const double fit = std::min(target.width() / (kViewPictureWidth * scale),
                                target.height() / (kViewPictureHeight * scale));
    if (fit < 1.0) scale *= fit;
  }
  PainterSurface surface(painter, QPointF(target.topLeft()), scale);
  DrawKorvaneView(surface, inputs, plot);
}

// The widget --------------------------------------------------------------------

CKorvaneView::CKorvaneView(AppState& state, QWidget* parent)
    : QWidget(parent), ownModel_(std::make_unique<ViewModel>(state)), model_(ownModel_.get()) {
  // Tells Qt not to clear the background before a paint, which makes paintEvent responsible for
  // filling every exposed pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

CKorvaneView::CKorvaneView(ViewModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // A shared model is not refreshed by an ordinary paint, so its signal is what brings new state
  // to the screen. The view with its own model needs no such connection.
  connect(model_, &ViewModel::changed, this, qOverload<>(&QWidget::update));
}

CKorvaneView::~CKorvaneView() = default;

void CKorvaneView::SetReplayPlot(std::vector<std::pair<int, double>> points) {
  model_->SetReplayPlot(std::move(points));
}

void CKorvaneView::ClearReplayPlot() { model_->ClearReplayPlot(); }

void CKorvaneView::ResetPlots() { model_->ResetPlots(); }

void CKorvaneView::RefreshIfOwned(bool workerWaiting) {
  if (ownModel_ != nullptr) ownModel_->Refresh(workerWaiting);
}

void CKorvaneView::RepaintForWorker() {
  workerWaiting_ = true;
  // A shared model is refreshed here too: the worker waits for this paint.
  if (ownModel_ == nullptr) model_->Refresh(true);
  // repaint() paints before it returns, whereas update() would queue the paint until after the
  // flag is cleared. With its own model, the view refreshes inside that paint and passes the flag
  // on.
  repaint();
  workerWaiting_ = false;
}

void CKorvaneView::SetZoom(double factor) {
  // Negative factors and NaN fail the comparison and become 0, which selects fitting to the
  // widget.
  zoom_ = factor > 0.0 ? factor : 0.0;
  updateGeometry();
  update();
}

double CKorvaneView::ShownScale() const {
  if (zoom_ > 0.0) return zoom_;
  const double trueScale = std::max(logicalDpiX(), 1) / 100.0;
  // Unlike PaintViewPicture, this fit may also enlarge. At 96 dpi the true size is 1056 by 768
  // pixels, so a widget of 528 by 768 gives 0.5 and one of 2112 by 1536 gives 2.
  const double fit = std::min(width() / (kViewPictureWidth * trueScale),
                              height() / (kViewPictureHeight * trueScale));
  return fit > 0.0 ? fit : 1.0;
}

QSize CKorvaneView::sizeHint() const {
  // A fitted view has no size of its own, so it asks for the true size.
  const double scale = std::max(logicalDpiX(), 1) / 100.0 * (zoom_ > 0.0 ? zoom_ : 1.0);
  return QSize(static_cast<int>(kViewPictureWidth * scale),
               static_cast<int>(kViewPictureHeight * scale));
}

void CKorvaneView::PaintOn(QPainter& painter, const QRect& target) {
  // The refresh must come before Inputs() and Plot() are read; otherwise a view with its own model
  // would draw its previous snapshot.
  RefreshIfOwned();
  PaintViewPicture(painter, target, model_->Inputs(), model_->Plot());
}

void CKorvaneView::PaintOn(ViewSurface& surface) {
  RefreshIfOwned();
  DrawKorvaneView(surface, model_->Inputs(), model_->Plot());
}

void CKorvaneView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::white);
  RefreshIfOwned(workerWaiting_);
  // At a zoom factor the picture starts at the top-left corner; fitted to
  // the widget it is centred across it.
  const double scale = TrueScale(painter) * ShownScale();
  QPointF topLeft(0.0, 0.0);
  // At 96 dpi, a fitted widget of 2112 by 768 pixels shows the picture 1056 wide, starting at x =
  // 528. The lower bound of 0 keeps rounding from pushing it past the left edge.
  if (zoom_ <= 0.0) topLeft.setX(std::max(0.0, (width() - kViewPictureWidth * scale) / 2.0));
  PainterSurface surface(painter, topLeft, scale);
  DrawKorvaneView(surface, model_->Inputs(), model_->Plot());
}

}  // namespace korvane
