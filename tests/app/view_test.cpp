// The optimization view: its convergence-plot rules, the listings and plots
// it draws (read back from a recording surface), the widget's handling of
// the monitor's flags, and the rendering of a finished case to files.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/korvane_view.h"
#include "app/view_render.h"
#include "app/view_surface.h"
#include "base/text_format.h"
#include "run/case_view.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using Lines = std::vector<std::string>;

// Fills a ViewInputs or a monitor state, draws it on a surface that records lines and texts, and
// looks the results up by window origin and pen. The convergence plot is tested first on its own,
// then the flags that decide when it takes a point, then the picture built from both. Later tests
// pass through the widget, which takes its inputs from the application state, and through
// RenderCaseView, which reads the folder of a finished run. The pens and origins below must equal
// those used by the drawing code, since a lookup with other values finds nothing.
constexpr SurfacePen kAxis{LineStyle::kSolid, 0, SurfaceColor{0, 0, 0}};
// Outlines the best blade and its pressure distribution. It differs from the axis pen in width
// alone, so width is what separates curves from axes in the lookups.
constexpr SurfacePen kHeavy{LineStyle::kSolid, 2, SurfaceColor{0, 0, 0}};
// Draws the camber line and the thickness distribution. They share this pen, so tests tell them
// apart by the order in which they were drawn.
constexpr SurfacePen kLight{LineStyle::kSolid, 1, SurfaceColor{0, 0, 0}};
// Used for the target on both the blade and the pressure plot; which of the two it landed on shows
// only in the origin.
constexpr SurfacePen kTarget{LineStyle::kDotted, 1, SurfaceColor{255, 0, 0}};
constexpr SurfacePen kHistory{LineStyle::kSolid, 2, SurfaceColor{255, 0, 0}};

// Window origins of the parts of the picture.
constexpr int kBladeX = -300, kBladeY = 400;
// Same x as the blade plot, so the y origin is what separates the two.
constexpr int kPressureX = -300, kPressureY = 200;
// The two text columns are the parts whose y origin is 0. The font test below uses that to
// recognise them.
constexpr int kStatusX = -580, kStatusY = 0;
constexpr int kOptionsX = -810, kOptionsY = 0;
constexpr int kPlotX = -35, kPlotY = 750;

std::unique_ptr<ViewInputs> Inputs() { return std::make_unique<ViewInputs>(); }

// Without a second argument the plot is empty, which suits tests that look only at the blade, the
// pressure plot or the columns.
RecordingSurface Draw(const ViewInputs& in, const ConvergencePlot& plot = ConvergencePlot()) {
  RecordingSurface surface;
  DrawKorvaneView(surface, in, plot);
  return surface;
}

// Shape parameters p[k] = k / 100, so each line shows which index it read.
void NumberParameters(MonitorState& m) {
  // Counting starts at 1, as the drawing code counts, and element 0 is not set. A listing line
  // ending in 0.070000 therefore read parameter 7.
  for (int k = 1; k <= kMonitorParameters; ++k) m.bestShapeParameters[static_cast<size_t>(k)] = k / 100.0;
}

// Just enough of a blade to make the view draw the parameter listing, which it omits when
// bladeCount is 0. The points use elements 1 to 3.
void SomeBlade(MonitorState& m) {
  m.bladeCount = 3;
  m.bladeX[1] = 0.0;
  m.bladeX[2] = 0.5;
  m.bladeX[3] = 1.0;
}

// Convergence plot rules ---------------------------------------------------------

TEST(ConvergencePlotTest, FirstPointSetsTheRanges) {
  ConvergencePlot plot;
  // The first error becomes the top of the axis and half of it the bottom: 2.0 gives the range 1.0
  // to 2.0.
  plot.Append(17, 2.0);
  EXPECT_EQ(plot.count, 1);
  EXPECT_DOUBLE_EQ(plot.yMax, 2.0);
  EXPECT_DOUBLE_EQ(plot.yMin, 1.0);
  EXPECT_EQ(plot.xMax, 500);
  EXPECT_EQ(plot.nfe[0], 17);
  EXPECT_DOUBLE_EQ(plot.error[0], 2.0);
}

// The axis grows in steps of 500 until it holds the point: a late
// improvement far past the end is drawn on the axis, not beyond it.
TEST(ConvergencePlotTest, FlowCalculationAxisGrowsBy500UntilItHoldsThePoint) {
  struct Case {
    std::vector<int> nfe;
    int xMax;
  };
  // The axis ends at the smallest multiple of 500 that holds the point, but never below 500. For
  // 21155 that takes 43 steps, since 42 * 500 = 21000 falls short and 43 * 500 = 21500 does not.
  const Case cases[] = {
      {{1, 500}, 500},             // at the end of the axis: no step
      {{1, 501}, 1000},            // just beyond
      {{1, 1200}, 1500},           // far beyond: as many steps as it takes
      {{1, 1200, 1300}, 1500},     // the next point is on the axis already
      {{1, 21155}, 21500},         // a sparse late improvement
      {{700}, 1000},               // a first point beyond 500
      {{1, 600, 900, 1000}, 1000}, // inside the widened axis
  };
  for (const Case& c : cases) {
    ConvergencePlot plot;
    // The error is the same for each point, so only the flow calculation axis can change.
    for (int n : c.nfe) plot.Append(n, 1.0);
    EXPECT_EQ(plot.xMax, c.xMax) << "last point " << c.nfe.back();
  }
}

TEST(ConvergencePlotTest, LowerErrorRescalesTheErrorAxis) {
  // Search forward from j0 = 0 to the first point at or beyond a fifth of
  // the flow calculations (nfe 100 >= 20): its error sets the top.
  ConvergencePlot plot;
  // Sets the range 5 to 10; an error has to fall below 5 before the axis is scaled again.
  plot.Append(1, 10.0);
  plot.Append(2, 8.0);  // not below yMin = 5: no change
  EXPECT_DOUBLE_EQ(plot.yMax, 10.0);
  EXPECT_DOUBLE_EQ(plot.yMin, 5.0);
  plot.Append(100, 4.0);
  // 4.0 - 0.25 * 5.0 = 2.75, which is positive and so is used as it stands.
  EXPECT_DOUBLE_EQ(plot.yMin, 4.0 - 0.25 * 5.0);
  // The point found is the new one, whose error is 4.0, so the top becomes 4.0 * 3.5 / 1.5, about
  // 9.33. It drops below the old 10, which means the first points now lie above the axis.
  EXPECT_DOUBLE_EQ(plot.yMax, 4.0 * 3.5 / 1.5);

  // A bottom that would be negative becomes half the error; the search
  // stays at point 0.
  ConvergencePlot low;
  low.Append(1, 10.0);
  low.Append(2, 1.0);
  // 1.0 - 0.25 * 5.0 would be -0.25, so the bottom falls back to half of 1.0.
  EXPECT_DOUBLE_EQ(low.yMin, 0.5);
  // A fifth of 2 flow calculations is less than 1, so point 0 already qualifies, and its error of
  // 10.0 puts the top at about 23.33.
  EXPECT_DOUBLE_EQ(low.yMax, 10.0 * 3.5 / 1.5);

  // Search backward: j0 = 2 holds nfe 300 > 200, so it steps back to the
  // point with nfe 150.
  ConvergencePlot back;
  // The first nine errors all stay above the bottom of 5, so only the last point, at 1.0, triggers
  // the new scale. A fifth of its 1000 flow calculations is the 200 that the search aims at.
  const std::vector<std::pair<int, double>> points = {
      {100, 10.0}, {150, 9.9}, {300, 9.8}, {400, 9.7}, {500, 9.6},
      {600, 9.5},  {700, 9.4}, {800, 9.3}, {900, 9.2}, {1000, 1.0}};
  for (const auto& [n, e] : points) back.Append(n, e);
  EXPECT_DOUBLE_EQ(back.yMin, 0.5);
  // Point 1, with error 9.9, sets the top: 9.9 * 3.5 / 1.5 = 23.1. Stopping at point 2 would have
  // used 9.8 instead.
  EXPECT_DOUBLE_EQ(back.yMax, 9.9 * 3.5 / 1.5);
  // The point at 600 widened the axis to 1000, and the last point lies exactly on its end.
  EXPECT_EQ(back.xMax, 1000);
}

TEST(ConvergencePlotTest, RebuildFollowsTheSameRulesFromScratch) {
  const std::vector<std::pair<int, double>> points = {{3, 6.0}, {40, 5.0}, {600, 2.0}, {900, 1.5}};
  ConvergencePlot appended;
  for (const auto& [n, e] : points) appended.Append(n, e);
  ConvergencePlot rebuilt;
  // Leaves an axis that reaches 5000 and a top of 99. If Rebuild kept any of it, the ranges below
  // would differ from those of the appended plot.
  rebuilt.Append(5000, 99.0);  // an earlier plot is replaced
  rebuilt.Rebuild(points);
  EXPECT_EQ(rebuilt.count, 4);
  EXPECT_EQ(rebuilt.xMax, appended.xMax);
  EXPECT_DOUBLE_EQ(rebuilt.yMax, appended.yMax);
  EXPECT_DOUBLE_EQ(rebuilt.yMin, appended.yMin);
  // The ranges alone could agree by chance, so the stored points are compared as well.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rebuilt.nfe[static_cast<size_t>(k)], points[static_cast<size_t>(k)].first);
}

TEST(ConvergencePlotTest, FullPlotKeepsEverySecondPoint) {
  ConvergencePlot plot;
  // Fills the plot exactly to its capacity with flow calculations 1, 2, 3 and so on; the last of
  // these still fits without any thinning.
  for (int k = 0; k < kConvergencePlotPoints; ++k) plot.Append(k + 1, 1.0);
  EXPECT_EQ(plot.count, kConvergencePlotPoints);
  plot.Append(kConvergencePlotPoints + 1, 1.0);
  // The point that no longer fits makes the plot drop every other one before it is added, which
  // leaves half the capacity plus the new point.
  EXPECT_EQ(plot.count, kConvergencePlotPoints / 2 + 1);
  EXPECT_EQ(plot.nfe[0], 1);
  // The entry that held 2 is gone: the points at indexes 0, 2, 4 and so on survive, with values 1,
  // 3, 5.
  EXPECT_EQ(plot.nfe[1], 3);
  // The new point is added after the thinning, so it is never among those dropped.
  EXPECT_EQ(plot.nfe[static_cast<size_t>(plot.count - 1)], kConvergencePlotPoints + 1);
}

// Flags consumed by a paint ----------------------------------------------------------

TEST(ViewFlagsTest, SnapshotConsumesOnlyWhatThePlotTakes) {
  struct Case {
    bool runStarted;
    bool replayShown;
    bool newBestLeft;
  };
  // The new-best flag is consumed only while a run is shown and no replay is. Without a run the
  // plot cannot take the point yet, and during a replay the plot is built from the replay's
  // points, so in both cases the flag stays for a later paint.
  const Case cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
  for (const Case& c : cases) {
    RunMonitor monitor;
    monitor.Update([&](MonitorState& m) {
      m.newRun = true;
      m.newBest = true;
      m.runStarted = c.runStarted;
      m.replayShown = c.replayShown;
    });
    // The returned copy still has both flags set, because the caller needs them to update its
    // plot; only the monitor's own flags are cleared.
    const MonitorState seen = TakeViewSnapshot(monitor);
    EXPECT_TRUE(seen.newRun);
    EXPECT_TRUE(seen.newBest);
    const MonitorState after = monitor.Snapshot();
    // The new-run flag is cleared in all three cases, unlike the new-best flag.
    EXPECT_FALSE(after.newRun);
    EXPECT_EQ(after.newBest, c.newBestLeft) << c.runStarted << c.replayShown;
  }
}

TEST(ViewFlagsTest, PlotUpdateFollowsTheFlags) {
  // Passed to each call below, yet it is used only once replayShown is set.
  const std::vector<std::pair<int, double>> replay = {{5, 3.0}, {50, 2.0}};
  ConvergencePlot plot;
  MonitorState seen;
  seen.newBest = true;
  seen.nfe = 10;
  seen.bestDeviation = 4.0;
  UpdateConvergencePlot(plot, seen, replay);  // no run shown: nothing
  EXPECT_EQ(plot.count, 0);

  // The same values that were ignored above are now taken, because a run is shown.
  seen.runStarted = true;
  UpdateConvergencePlot(plot, seen, replay);
  seen.nfe = 20;
  UpdateConvergencePlot(plot, seen, replay);
  EXPECT_EQ(plot.count, 2);

  // Another paint with the same state but no new best design must not add the point a second time.
  seen.newBest = false;
  UpdateConvergencePlot(plot, seen, replay);
  EXPECT_EQ(plot.count, 2);

  // A new run whose start the view missed: its first improvement lies
  // below the last point.
  seen.newBest = true;
  // The last plotted point is at 20. Flow calculations only rise within a run, so a 1 can only
  // belong to a new one, and the plot starts over with this single point.
  seen.nfe = 1;
  UpdateConvergencePlot(plot, seen, replay);
  EXPECT_EQ(plot.count, 1);

  // The flag empties the plot. No best design comes with it, so nothing is added afterwards.
  seen.newRun = true;
  seen.newBest = false;
  UpdateConvergencePlot(plot, seen, replay);
  EXPECT_EQ(plot.count, 0);

  seen.newRun = false;
  // The plot is replaced by the two replay points, although no new best design is flagged.
  seen.replayShown = true;
  UpdateConvergencePlot(plot, seen, replay);
  EXPECT_EQ(plot.count, 2);
  EXPECT_EQ(plot.nfe[1], 50);
}

// Plots -------------------------------------------------------------------------------

TEST(ViewPlotsTest, ProfileTargetBeforeAnyRunShowsOnlyTheBladeAxesAndTarget) {
  auto in = Inputs();
  in->targetKind = TargetKind::kProfile;
  in->targetLoaded = true;
  // Target points count from 1, like the blade arrays, so element 0 stays unused.
  in->target.count = 3;
  in->target.x[1] = 0.0;
  in->target.y[1] = 0.0;
  in->target.x[2] = 0.5;
  in->target.y[2] = 0.1;
  in->target.x[3] = 1.0;
  in->target.y[3] = 0.0;
  const RecordingSurface s = Draw(*in);

  const std::vector<RecordedLine> target = s.LinesAt(kBladeX, kBladeY, kTarget);
  // Three points give two segments, drawn as an open line from the first point to the last.
  ASSERT_EQ(target.size(), 2u);
  // The blade plot has 250 units to the chord: 0.5 becomes 125 and a height of 0.1 becomes 25.
  EXPECT_EQ(target[0].x1, 125);
  EXPECT_EQ(target[0].y1, 25);
  EXPECT_EQ(target[1].x1, 250);
  EXPECT_TRUE(s.LinesAt(kBladeX, kBladeY, kHeavy).empty());
  // Axes, 4 y ticks and 11 x ticks.
  EXPECT_EQ(s.LinesAt(kBladeX, kBladeY, kAxis).size(), 2u + 4u + 11u);
  EXPECT_EQ(s.TextsAt(kBladeX, kBladeY),
            (Lines{"0.0", "0.1", "0.2", "0.3", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
  // Compares with everything on the surface, so this also proves that no pressure plot, history or
  // other part was drawn.
  EXPECT_EQ(s.lines.size(), target.size() + 17u);
  EXPECT_EQ(s.texts.size(), 10u);
}

TEST(ViewPlotsTest, PressureTargetBeforeAnyRunShowsThePressurePlotWithNegativeZero) {
  auto in = Inputs();
  in->targetKind = TargetKind::kPressureDistribution;
  in->targetLoaded = true;
  in->target.count = 2;
  in->target.x[1] = 0.1;
  // Chosen because -40 * -1.23 = 49.2 is not a whole number, so the cut to an integer shows. The
  // other point gives exactly -20.
  in->target.y[1] = -1.23;
  in->target.x[2] = 0.9;
  in->target.y[2] = 0.5;
  const RecordingSurface s = Draw(*in);

  // A target is drawn on one plot only, so for a pressure target the blade plot has not even its
  // axis labels.
  EXPECT_TRUE(s.TextsAt(kBladeX, kBladeY).empty());
  EXPECT_EQ(s.TextsAt(kPressureX, kPressureY),
            (Lines{"1.0", "-0.0", "-1.0", "-2.0", "-3.0", "-4.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
  // The label at the axis reads "-0.0", and the picture keeps it that way. Searching for "0.0" as
  // a whole label would find nothing here.
  const RecordedText* zero = s.FindText("-0.0");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->x, -30);
  EXPECT_EQ(zero->y, 8);  // 40 * 0.22, truncated
  EXPECT_EQ(zero->fontHeight, 12);
  const std::vector<RecordedLine> target = s.LinesAt(kPressureX, kPressureY, kTarget);
  ASSERT_EQ(target.size(), 1u);
  // The chord is 250 units wide, as on the blade plot, so 0.1 becomes 25 and 0.9 becomes 225.
  // Pressure is drawn upside down at 40 units to 1.0, with negative values upward.
  EXPECT_EQ(target[0].x0, 25);
  EXPECT_EQ(target[0].y0, 49);  // -40 * -1.23 = 49.2
  EXPECT_EQ(target[0].x1, 225);
  EXPECT_EQ(target[0].y1, -20);
  // Neither a blade nor a run exists yet, so the status column and the convergence plot stay
  // empty.
  EXPECT_TRUE(s.TextsAt(kStatusX, kStatusY).empty());
  EXPECT_TRUE(s.TextsAt(kPlotX, kPlotY).empty());
}

TEST(ViewPlotsTest, BestDesignCurvesUseTheirPensAndTruncateTowardZero) {
  auto in = Inputs();
  MonitorState& m = in->monitor;
  m.bladeCount = 4;
  // The leading 0.0 fills index 0, so that bx[i] and by[i] line up with the view's arrays, which
  // count from 1.
  const double bx[] = {0.0, 0.0, 0.5, 1.0, 0.5};
  const double by[] = {0.0, 0.0, -0.0102, 0.0, 0.0399};
  for (int i = 1; i <= 4; ++i) {
    m.bladeX[static_cast<size_t>(i)] = bx[i];
    m.bladeY[static_cast<size_t>(i)] = by[i];
  }
  // More camber points published than half the blade: only two are drawn;
  // fewer thickness points: only those.
  m.camberLineCount = 5;
  // A single point makes no segment, so nothing of the thickness appears until a second point is
  // added near the end of this test.
  m.thicknessCount = 1;
  for (int i = 1; i <= 5; ++i) {
    m.camberLineX[static_cast<size_t>(i)] = 0.2 * i;
    m.camberLineY[static_cast<size_t>(i)] = 0.01 * i;
  }
  m.thicknessX[1] = 0.4;
  m.thicknessY[1] = 0.02;
  m.pressureCount = 2;
  m.pressureX[1] = 0.3;
  m.pressureCp[1] = -2.01;
  m.pressureX[2] = 0.7;
  m.pressureCp[2] = 0.3;
  const RecordingSurface s = Draw(*in);

  const std::vector<RecordedLine> blade = s.LinesAt(kBladeX, kBladeY, kHeavy);
  // Four points, three segments: the outline is not closed back to its start by the drawing code.
  ASSERT_EQ(blade.size(), 3u);
  EXPECT_EQ(blade[0].x1, 125);
  // Cutting toward zero gives -2, where rounding or flooring would give -3. The 9 below likewise
  // comes from 9.975, which rounding would make 10.
  EXPECT_EQ(blade[0].y1, -2);  // 250 * -0.0102 = -2.55
  EXPECT_EQ(blade[2].y1, 9);   // 250 * 0.0399 = 9.975
  const std::vector<RecordedLine> light = s.LinesAt(kBladeX, kBladeY, kLight);
  // The four blade points allow two camber points, so of the five published ones only 0.2 and 0.4
  // are used, at 50 and 100 units.
  ASSERT_EQ(light.size(), 1u);  // camber points 1..2; a single thickness point draws nothing
  EXPECT_EQ(light[0].x0, 50);
  EXPECT_EQ(light[0].x1, 100);
  EXPECT_EQ(light[0].y1, 5);
  const std::vector<RecordedLine> pd = s.LinesAt(kPressureX, kPressureY, kHeavy);
  ASSERT_EQ(pd.size(), 1u);
  EXPECT_EQ(pd[0].x0, 75);
  EXPECT_EQ(pd[0].y0, 80);  // -40 * -2.01 = 80.4
  // -40 * 0.3 = -12: a positive pressure coefficient lies below the axis.
  EXPECT_EQ(pd[0].y1, -12);
  // Not loaded: no target on either plot.
  EXPECT_TRUE(s.LinesAt(kPressureX, kPressureY, kTarget).empty());

  // The thickness distribution is drawn 0.3 chord above the blade.
  m.thicknessCount = 2;
  m.thicknessX[2] = 0.6;
  m.thicknessY[2] = 0.01;
  // The first recording is finished, so the changed inputs need a fresh surface; reusing the old
  // one would mix both pictures.
  const RecordingSurface t = Draw(*in);
  const std::vector<RecordedLine> withThickness = t.LinesAt(kBladeX, kBladeY, kLight);
  ASSERT_EQ(withThickness.size(), 2u);
  // The camber segment is recorded first and the thickness second, hence index 1. The height is
  // (0.3 + 0.02) * 250 = 80.
  EXPECT_EQ(withThickness[1].y0, 80);  // 250 * 0.32
  EXPECT_EQ(withThickness[1].y1, 77);  // 250 * 0.31 = 77.5
}

TEST(ViewPlotsTest, ConvergencePlotAxesLabelsAndCurve) {
  auto in = Inputs();
  ConvergencePlot plot;
  // Not shown before a run.
  EXPECT_TRUE(Draw(*in, plot).TextsAt(kPlotX, kPlotY).empty());

  // This flag alone brings up the plot, even while it has no points.
  in->monitor.runStarted = true;
  // Before the first point: axes and labels, no curve.
  const RecordingSurface empty = Draw(*in, plot);
  EXPECT_TRUE(empty.LinesAt(kPlotX, kPlotY, kHistory).empty());
  EXPECT_NE(empty.FindText("Flow Calculations"), nullptr);

  plot.Append(100, 2.0);
  // 1.75 is not below the bottom of 1.0, so the range set by the first point, 1.0 to 2.0, stays.
  plot.Append(300, 1.75);
  const RecordingSurface s = Draw(*in, plot);
  const Lines texts = s.TextsAt(kPlotX, kPlotY);
  // Eight error labels divide the range into seven steps of 1/7: 1.00, 1.14, 1.29 and so on up to
  // 2.00. The eleven labels of the other axis are 50 apart and end at xMax.
  const Lines expected = {" 1.00", " 1.14", " 1.29", " 1.43", " 1.57", " 1.71", " 1.86", " 2.00",
                          "Flow Calculations", "Error", "0", "50", "100", "150", "200", "250",
                          "300", "350", "400", "450", "500"};
  EXPECT_EQ(texts, expected);
  const RecordedText* label = s.FindText("Flow Calculations");
  EXPECT_EQ(label->x, 470);
  EXPECT_EQ(label->y, -17);
  EXPECT_EQ(s.FindText("Error")->y, 350);
  // The error axis is 700 units high and each label sits 5 units above its tick, which puts the
  // top one at 705.
  EXPECT_EQ(s.FindText(" 2.00")->y, 705);
  // The axis is 1000 units long and this label starts 5 units left of its tick.
  EXPECT_EQ(s.FindText("500")->x, 995);
  EXPECT_EQ(s.LinesAt(kPlotX, kPlotY, kAxis).size(), 2u + 8u + 11u);

  const std::vector<RecordedLine> curve = s.LinesAt(kPlotX, kPlotY, kHistory);
  // Two points would normally give one segment. Here the first segment starts and ends at point 0,
  // so even a plot with a single point records something.
  ASSERT_EQ(curve.size(), 2u);  // from the first point, through points 0 and 1
  // 100 of 500 flow calculations on 1000 units is 200, and the error at the top of the range is at
  // 700. The second point lies at 600 and at 0.75 * 700 = 525.
  EXPECT_EQ(curve[0].x0, 200);
  EXPECT_EQ(curve[0].y0, 700);
  EXPECT_EQ(curve[1].x1, 600);
  EXPECT_EQ(curve[1].y1, 525);

  // An error axis of no height draws the curve on the axis.
  ConvergencePlot flat;
  // An error of 0 sets both the top and the bottom to 0. Scaling by that range would divide by
  // zero, so the curve is put at height 0 instead.
  flat.Append(10, 0.0);
  const std::vector<RecordedLine> onAxis = Draw(*in, flat).LinesAt(kPlotX, kPlotY, kHistory);
  ASSERT_EQ(onAxis.size(), 1u);
  EXPECT_EQ(onAxis[0].y1, 0);
}

TEST(ViewPlotsTest, PenAndFontSelectedBeforeThePaintAreRestored) {
  auto in = Inputs();
  in->monitor.runStarted = true;
  SomeBlade(in->monitor);
  // Drawn directly and not through Draw(), because the pen and font have to be noted before
  // painting starts.
  RecordingSurface s;
  const SurfacePen before = s.pen;
  const int fontBefore = s.fontHeight;
  DrawKorvaneView(s, *in, ConvergencePlot());
  // Set by the surface when its saved state is put back; the two comparisons after it check that
  // the restored values are the earlier ones.
  EXPECT_TRUE(s.restored);
  EXPECT_EQ(s.pen, before);
  EXPECT_EQ(s.fontHeight, fontBefore);
  // Texts of the columns use the text font.
  for (const RecordedText& t : s.texts) {
    // The plots have y origins of 200, 400 and 750, so 0 singles out the two text columns. Those
    // use height 18, and the labels of the plots use 12.
    const bool column = t.originY == 0;
    EXPECT_EQ(t.fontHeight, column ? 18 : 12) << t.text;
  }
}

// Status column ----------------------------------------------------------------------

TEST(ViewStatusTest, ParameterListingOfEachGeometry) {
  struct Case {
    const char* name;
    GeometryKind geometryKind;
    int leCamberPoints;
    // When set, the leading and trailing thickness and camber heights of the PARSEC kinds are
    // listed as percentages: parameter 4 prints as 4.000000% and not as 0.040000.
    int scaleFlag;
    // Chooses the second camber line of the four-point PARSEC kind: 0 lists it as b0 and 1 as b1,
    // both read from parameter 2.
    int freeLeadingParameter;
    std::optional<TargetKind> targetKind;  // empty: a lift-drag target
    Lines expected;
  };
  // Each value is the parameter's index over 100, except for the stagger, whose numbers fit 30 * p
  // - 15: parameter 13 gives 3.9 - 15 = -11.1. For BP3333 the leading-edge radius is listed
  // negated. A profile target has no spacing section, while pressure and lift-drag targets do.
  // Curvature lines belong to the PARSEC kinds, and inflection points are left out when PARSEC
  // uses four leading camber points.
  const Case cases[] = {
      {"BP3333", GeometryKind::kBP3333, 4, 0, 0, TargetKind::kPressureDistribution,
       {"   Thickness:", "   inflection pts: none", "     rle = -0.050000", "     xt = 0.070000",
        "     yt = 0.090000", "     kt = 0.120000", "     dzte = 0.030000",
        "     beta_te = 0.020000", "   Camber:", "   inflection pts: x = 0.61, 0.75",
        "     gamma_le = 0.040000", "     xc = 0.060000", "     yc = 0.080000",
        "     kc = 0.110000", "     zte = 0.100000", "     alpha_te = 0.010000", "   Spacing:",
        "     stagger = -11.100000", "     p/c = 0.140000"}},
      {"BP3333 profile", GeometryKind::kBP3333, 4, 0, 0, TargetKind::kProfile,
       {"   Thickness:", "   inflection pts: none", "     rle = -0.050000", "     xt = 0.070000",
        "     yt = 0.090000", "     kt = 0.120000", "     dzte = 0.030000",
        "     beta_te = 0.020000", "   Camber:", "   inflection pts: x = 0.61, 0.75",
        "     gamma_le = 0.040000", "     xc = 0.060000", "     yc = 0.080000",
        "     kc = 0.110000", "     zte = 0.100000", "     alpha_te = 0.010000"}},
      {"PARSEC 3", GeometryKind::kParsec, 3, 0, 0, TargetKind::kPressureDistribution,
       {"   Thickness:", "   curvature at xt = 1.250", "   inflection pts: none",
        "     rle = 0.080000", "     b8 = 0.040000", "     xt = 0.100000", "     yt = 0.120000",
        "     b15 = 0.020000", "     dzte = 0.060000", "     beta_te = 0.050000", "   Camber:",
        "   curvature at xc = -0.500", "   inflection pts: x = 0.61, 0.75",
        "     gamma_le = 0.070000", "     xc = 0.090000", "     yc = 0.110000",
        "     b17 = 0.030000", "     zte = 0.130000", "     alpha_te = 0.010000", "   Spacing:",
        "     stagger = -10.800000", "     p/c = 0.150000"}},
      {"PARSEC 3 percent", GeometryKind::kParsec, 3, 1, 0, TargetKind::kProfile,
       {"   Thickness:", "   curvature at xt = 1.250", "   inflection pts: none",
        "     rle = 0.080000", "     b8 = 4.000000%", "     xt = 0.100000", "     yt = 0.120000",
        "     b15 = 2.000000%", "     dzte = 0.060000", "     beta_te = 0.050000", "   Camber:",
        "   curvature at xc = -0.500", "   inflection pts: x = 0.61, 0.75",
        "     gamma_le = 0.070000", "     xc = 0.090000", "     yc = 0.110000",
        "     b17 = 3.000000%", "     zte = 0.130000", "     alpha_te = 0.010000"}},
      {"PARSEC 4 percent b1 profile", GeometryKind::kParsec, 4, 1, 1, TargetKind::kProfile,
       {"   Thickness:", "   curvature at xt = 1.250", "     rle = 0.100000",
        "     b8 = 6.000000%", "     xt = 0.120000", "     yt = 0.140000", "     b15 = 3.000000%",
        "     dzte = 0.080000", "     beta_te = 0.070000", "   Camber:",
        "   curvature at xc = -0.500", "     gamma_le = 0.090000", "     b1 = 2.000000%",
        "     b2 = 5.000000%", "     xc = 0.110000", "     yc = 0.130000", "     b17 = 4.000000%",
        "     zte = 0.150000", "     alpha_te = 0.010000"}},
      {"PARSEC 4 b0 lift-drag", GeometryKind::kParsec, 4, 0, 0, std::nullopt,
       {"   Thickness:", "   curvature at xt = 1.250", "     rle = 0.100000", "     b8 = 0.060000",
        "     xt = 0.120000", "     yt = 0.140000", "     b15 = 0.030000", "     dzte = 0.080000",
        "     beta_te = 0.070000", "   Camber:", "   curvature at xc = -0.500",
        "     gamma_le = 0.090000", "     b0 = 0.020000", "     b2 = 0.050000", "     xc = 0.110000",
        "     yc = 0.130000", "     b17 = 0.040000", "     zte = 0.150000",
        "     alpha_te = 0.010000", "   Spacing:", "     stagger = -10.200000",
        "     p/c = 0.170000"}},
      {"Bezier", GeometryKind::kBezier, 4, 0, 0, TargetKind::kPressureDistribution, {}},
  };
  for (const Case& c : cases) {
    auto in = Inputs();
    in->geometryKind = c.geometryKind;
    in->targetKind = c.targetKind;
    in->options.leCamberPoints = c.leCamberPoints;
    in->options.scaleFlag = c.scaleFlag;
    in->options.freeLeadingParameter = c.freeLeadingParameter;
    MonitorState& m = in->monitor;
    // Needed for the listing to appear at all; the shape itself plays no part in the texts.
    SomeBlade(m);
    NumberParameters(m);
    // Both curvatures are given although BP3333 lists neither, so a curvature line appearing there
    // would fail the comparison.
    m.shapeMeasures.thicknessCurvature = 1.25;
    m.shapeMeasures.camberCurvature = -0.5;
    // Two camber inflections and none for the thickness, so one table covers both forms of the
    // inflection line.
    m.shapeMeasures.camberInflections = 2;
    m.shapeMeasures.camberInflectionX = {0.61, 0.75};
    const RecordingSurface s = Draw(*in);
    EXPECT_EQ(s.TextsAt(kStatusX, kStatusY), c.expected) << c.name;
    // One line every 18 units, from 18 below the top.
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const RecordedText* t = s.FindText(c.expected[i]);
      // FindText looks a line up by its text alone. One that occurs twice could return the other
      // place, so only unique lines have their position checked.
      if (t != nullptr && std::count(c.expected.begin(), c.expected.end(), c.expected[i]) == 1) {
        // The first line has i = 0 and sits at -18, the second at -36.
        EXPECT_EQ(t->y, -18 * static_cast<int>(i + 1)) << c.name << ": " << c.expected[i];
        EXPECT_EQ(t->x, 0);
      }
    }
  }
}

TEST(ViewStatusTest, NoBladeNoListing) {
  auto in = Inputs();
  in->geometryKind = GeometryKind::kBP3333;
  // Valid parameters are present, so the empty column can only be due to the missing blade.
  NumberParameters(in->monitor);
  EXPECT_TRUE(Draw(*in).TextsAt(kStatusX, kStatusY).empty());
}

TEST(ViewStatusTest, DifferentialEvolutionStatusBlock) {
  struct Case {
    const char* name;
    bool complete;
    GeometryKind geometryKind;
    TargetKind targetKind;
    Lines expected;
  };
  // The outlet angle is listed for a pressure target and left out for a profile. The numbered
  // variables follow only for the Bezier geometry; for BP3333 the heading stands alone, because
  // its values would come from the parameter listing and that needs a blade. A finished run
  // changes the heading and adds a rule beneath it.
  const Case cases[] = {
      {"running, Bezier", false, GeometryKind::kBezier, TargetKind::kPressureDistribution,
       {"Current Optimization Status", "  Generation  12", "  NFEs:  780",
        "  S deviation of cost:  0.0125", "  Dev. from target =  0.12346", "  Penalty =  0.00000",
        "  Beta_out = -7.50000", "  Best variables:", "   best[1] = 0.100000",
        "   best[2] = 0.200000", "   best[3] = 0.300000"}},
      {"complete, profile Bezier", true, GeometryKind::kBezier, TargetKind::kProfile,
       {"Optimization Complete", "----------------------------", "  Generation  12",
        "  NFEs:  780", "  S deviation of cost:  0.0125", "  Dev. from target =  0.12346",
        "  Penalty =  0.00000", "  Best variables:", "   best[1] = 0.100000",
        "   best[2] = 0.200000", "   best[3] = 0.300000"}},
      {"running, BP3333 without blade", false, GeometryKind::kBP3333, TargetKind::kPressureDistribution,
       {"Current Optimization Status", "  Generation  12", "  NFEs:  780",
        "  S deviation of cost:  0.0125", "  Dev. from target =  0.12346", "  Penalty =  0.00000",
        "  Beta_out = -7.50000", "  Best variables:"}},
  };
  for (const Case& c : cases) {
    auto in = Inputs();
    in->geometryKind = c.geometryKind;
    in->targetKind = c.targetKind;
    MonitorState& m = in->monitor;
    // A variable count above 0 brings up the block; runStarted is not set in this test. The best
    // vector counts from 1, so the three variables are elements 1 to 3.
    m.deVariableCount = 3;
    m.generation = 12;
    m.deEvaluations = 780;
    m.costDeviation = 0.0125;
    // Printed with five decimals, so it is rounded to 0.12346. The penalty is left unset and
    // prints as 0.00000.
    m.bestDeviation = 0.123456;
    m.bestBetaOut = -7.5;
    m.optimizationComplete = c.complete;
    m.bestVector[1] = 0.1;
    m.bestVector[2] = 0.2;
    m.bestVector[3] = 0.3;
    EXPECT_EQ(Draw(*in).TextsAt(kStatusX, kStatusY), c.expected) << c.name;
  }
}

TEST(ViewStatusTest, ReplayBlockHeadsTheListingAndReplacesTheDeStatus) {
  auto in = Inputs();
  in->geometryKind = GeometryKind::kBP3333;
  in->targetKind = TargetKind::kPressureDistribution;
  MonitorState& m = in->monitor;
  m.replayShown = true;
  // On its own this would bring up the optimizer's status block. It is set here to show that the
  // replay block takes its place.
  m.deVariableCount = 3;
  m.nfe = 345;
  m.bestDeviation = 0.5;
  m.bestPenalty = 0.25;
  m.bestBetaOut = 1.0;
  SomeBlade(m);
  NumberParameters(m);
  const RecordingSurface s = Draw(*in);
  const Lines texts = s.TextsAt(kStatusX, kStatusY);
  // Guards the range taken below, which needs at least five lines.
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(Lines(texts.begin(), texts.begin() + 5),
            (Lines{"Design at 345 flow calculations,", "  Dev. from target =  0.50000",
                   "  Penalty =  0.25000", "  Beta_out =  1.00000", "   Thickness:"}));
  // The blank line after the block.
  EXPECT_EQ(s.FindText("   Thickness:")->y, -18 * 6);
  EXPECT_EQ(s.FindText("Current Optimization Status"), nullptr);

  in->targetKind = TargetKind::kProfile;
  const Lines profile = Draw(*in).TextsAt(kStatusX, kStatusY);
  // A profile target drops the outlet angle, so the block is one line shorter and the listing
  // starts at index 3.
  EXPECT_EQ(profile[3], "   Thickness:");
}

// Options column --------------------------------------------------------------------

TEST(ViewOptionsTest, OptionsColumnOfARun) {
  auto in = Inputs();
  in->geometryKind = GeometryKind::kParsec;
  in->targetKind = TargetKind::kPressureDistribution;
  // The column shows the degree of the curve, which is one less than its number of points: 3
  // points are listed as degree 2.
  in->options.leCamberPoints = 3;
  MonitorState& m = in->monitor;
  m.targetFile = "target.dat";
  m.initialPitchChord = 0.8;
  m.initialStagger = 0.0;
  m.optimizerName = "Differential Evolution";
  m.deSettings.strategyName = "DE/best/1/bin";
  m.deSettings.D = 15;
  m.deSettings.NP = 60;
  m.deSettings.F = 0.7;
  m.deSettings.CR = 0.9;
  m.deSettings.seed = 3;

  // The inputs are already complete at this point, so only the missing run keeps the column empty.
  EXPECT_TRUE(Draw(*in).TextsAt(kOptionsX, kOptionsY).empty()) << "shown only in a run";
  m.runStarted = true;
  const RecordingSurface s = Draw(*in);
  EXPECT_EQ(s.TextsAt(kOptionsX, kOptionsY),
            (Lines{"Aerodynamic Target:", " Match p.d. target.dat", "Geometry options",
                   " PARSEC parameters.", " Degree of Bezier curves:", "  l.e. thick.: 3",
                   "  t.e. thick.: 4", "  l.e. camber: 2", "  t.e. camber: 4",
                   " Init. pitch/chord: 0.800000", " Init. stagger angle: 0.000000",
                   "Optimization options", " Optimizer: Differential Evolution",
                   "  Strategy: DE/best/1/bin", "  D = 15", "  NP = 60", "  F = 0.7", "  CR = 0.9",
                   "  BR = 0", "  Random seed: 3", " Hybridization with DS:", "  none",
                   " Immune System Acceleration:", "  none", " Constraint handling:",
                   "  Penalty function"}));
  // Blank lines after the target and after the geometry options.
  EXPECT_EQ(s.FindText("Geometry options")->y, -72);
  EXPECT_EQ(s.FindText("Optimization options")->y, -18 * 14);
}

TEST(ViewOptionsTest, BezierProfileRunWithHybridAccelerationAndImmuneSystem) {
  auto in = Inputs();
  in->geometryKind = GeometryKind::kBezier;
  in->targetKind = TargetKind::kProfile;
  // Camber optimized and thickness not gives "Thickness curve fixed."; the table in the next test
  // covers the opposite choice and both together.
  in->options.optimizeCamber = 1;
  in->options.optimizeThickness = 0;
  // 0 selects the immune system for the constraints and so lists PG, PB and PE. The run in the
  // previous test left the default and got the penalty function.
  in->options.constraintMethod = 0;
  in->options.PG = 0.3;
  in->options.PB = 0.2;
  in->options.PE = 0.125;
  MonitorState& m = in->monitor;
  m.runStarted = true;
  m.targetFile = "naca.dat";
  m.camberFile = "camber.dat";
  m.thicknessFile = "thick.dat";
  // With another optimizer the strategy, D, NP, F, CR, BR and seed lines are left out. The
  // hybridization and immune acceleration sections are still listed.
  m.optimizerName = "Powell";
  m.deSettings.hybridization = true;
  m.deSettings.simplexChoiceName = "D+1 best";
  m.deSettings.replacementChoiceName = "1 of best";
  m.deSettings.frequency = 10;
  m.deSettings.simplexIterations = 20;
  m.deSettings.iade = 1;
  // Stored as PBA, PEA, PGA but listed as PGA, PBA, PEA. The three values differ, so a mix-up of
  // the order would show in the percentages.
  m.deSettings.iadeFractions = {0.2, 0.1, 0.5};  // PBA, PEA, PGA
  EXPECT_EQ(Draw(*in).TextsAt(kOptionsX, kOptionsY),
            (Lines{"Aerodynamic Target:", " Match blade naca.dat", "Geometry options",
                   " Bezier parameters.", " Init. Camber: camber.dat",
                   " Init. Thickness: thick.dat", " Thickness curve fixed.",
                   "Optimization options", " Optimizer: Powell", " Hybridization with DS:",
                   "  Simplex: D+1 best", "  Replacement: 1 of best", "  Frequency: 10",
                   "  Iterations: 20", " Immune System Acceleration:", "  PGA =     50%",
                   "  PBA =     20%", "  PEA =     10%", " Constraint handling:",
                   "  Immune system", "  PG =     30%", "  PB =     20%", "  PE =   12.5%"}));
}

TEST(ViewOptionsTest, GeometryLinesOfEachKind) {
  struct Case {
    GeometryKind geometryKind;
    int optimizeCamber;
    int optimizeThickness;
    Lines expected;  // the lines after "Geometry options"
  };
  // BP3333 lists degree 3 for all four curves. PARSEC has degree 4 at the trailing edge, and its
  // leading camber degree follows the number of points, here 4 - 1 = 3. The Bezier kind names its
  // two start files and says which curve, if any, stays fixed.
  const Case cases[] = {
      {GeometryKind::kBP3333, 0, 0,
       {" PARSEC parameters.", " Degree of Bezier curves:", "  l.e. thick.: 3", "  t.e. thick.: 3",
        "  l.e. camber: 3", "  t.e. camber: 3"}},
      {GeometryKind::kParsec, 0, 0,
       {" PARSEC parameters.", " Degree of Bezier curves:", "  l.e. thick.: 3", "  t.e. thick.: 4",
        "  l.e. camber: 3", "  t.e. camber: 4"}},
      {GeometryKind::kBezier, 1, 1, {" Bezier parameters.", " Init. Camber: c", " Init. Thickness: t", " Both curves optimized."}},
      {GeometryKind::kBezier, 0, 1, {" Bezier parameters.", " Init. Camber: c", " Init. Thickness: t", " Camber curve fixed."}},
  };
  for (const Case& c : cases) {
    auto in = Inputs();
    in->geometryKind = c.geometryKind;
    in->targetKind = TargetKind::kProfile;
    in->options.leCamberPoints = 4;
    in->options.optimizeCamber = c.optimizeCamber;
    in->options.optimizeThickness = c.optimizeThickness;
    in->monitor.runStarted = true;
    in->monitor.camberFile = "c";
    in->monitor.thicknessFile = "t";
    const Lines texts = Draw(*in).TextsAt(kOptionsX, kOptionsY);
    // The first three lines are the target heading, the target itself and "Geometry options".
    // Checking the size first keeps the iterators below inside the list.
    ASSERT_GT(texts.size(), 3 + c.expected.size());
    EXPECT_EQ(Lines(texts.begin() + 3, texts.begin() + 3 + static_cast<long>(c.expected.size())),
              c.expected)
        << static_cast<int>(c.geometryKind);
  }
}

// The widget ------------------------------------------------------------------------

// The design search of the case: only what differs from the classic set-up.
TEST(ViewOptionsTest, DesignSearchListsItsNonClassicChoices) {
  // The spacing stays classic here, and a classic spacing makes no use of these ranges. They must
  // not count as a difference, so no line is expected.
  CaseDesignSettings classicRanges;
  classicRanges.staggerRange = 4.0;  // ranges a classic spacing does not use
  classicRanges.pitchRange = 0.1;
  // The stagger and pitch ranges are not set, so the 10 degrees and 30 % in the expected line are
  // the defaults of the settings.
  CaseDesignSettings designed;
  designed.spacing = SpacingMode::kFree;
  designed.bezierRange = 0.2;
  designed.polish = true;
  designed.outletWeight = 10.0;
  // With the pitch fixed only the stagger range is shown. The outlet weight keeps its default here
  // and therefore has no line.
  CaseDesignSettings pitchFixed;
  pitchFixed.spacing = SpacingMode::kPitchFixed;
  pitchFixed.staggerRange = 7.5;
  pitchFixed.restarts = 4;
  // With both spacings fixed there is no range to show, so the line ends after the word.
  CaseDesignSettings fixed;
  fixed.spacing = SpacingMode::kFixed;
  fixed.outletWeight = 0.5;
  const struct {
    const char* name;
    CaseDesignSettings design;
    Lines lines;
  } cases[] = {
      {"classic", {}, {}},
      {"classic ranges", classicRanges, {}},
      {"designed",
       designed,
       {" Design search:", "  Spacing: free (stagger \u00b110\u00b0, pitch/chord \u00b130 %)",
        "  Bezier range: \u00b10.2 chords", "  Polish: on", "  Outlet-angle weight: 10"}},
      {"pitch-fixed",
       pitchFixed,
       {" Design search:", "  Spacing: pitch-fixed (stagger \u00b17.5\u00b0)",
        "  Further rounds: 4"}},
      {"fixed", fixed, {" Design search:", "  Spacing: fixed", "  Outlet-angle weight: 0.5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DesignSearchLines(c.design), c.lines) << c.name;

  // In the options column, after the optimizer's accelerations.
  auto in = Inputs();
  in->monitor.runStarted = true;
  in->monitor.optimizerName = "Differential Evolution";
  in->design = pitchFixed;
  const Lines column = OptionsColumnLines(*in);
  const auto heading = std::find(column.begin(), column.end(), " Design search:");
  // An ASSERT, because the checks below step back and forward from this iterator.
  ASSERT_NE(heading, column.end());
  EXPECT_EQ(*(heading - 1), "  none");  // the immune acceleration
  // The heading is followed by two lines for this design, so the next section begins three lines
  // further on.
  EXPECT_EQ(*(heading + 3), " Constraint handling:");
  in->design = classicRanges;
  const Lines classicColumn = OptionsColumnLines(*in);
  // Without any difference from the classic set-up even the heading is left out.
  EXPECT_EQ(std::count(classicColumn.begin(), classicColumn.end(), " Design search:"), 0);
}

TEST(KorvaneViewTest, PaintsConsumeTheFlagsAndFeedThePlot) {
  testing::TempCase tc;
  AppState state(tc.Folder());
  CKorvaneView view(state);
  // Acts as the run would: it publishes a best design and leaves the flags for the next paint to
  // find.
  state.monitor.Update([](MonitorState& m) {
    m.runStarted = true;
    m.newBest = true;
    m.nfe = 40;
    m.bestDeviation = 3.0;
  });
  QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The painter lives in its own block, so it has finished with the image before a second
    // painter is opened on it. Qt allows only one active painter on an image.
    QPainter painter(&image);
    view.PaintOn(painter, image.rect());
  }
  EXPECT_EQ(view.Plot().count, 1);
  // The paint cleared the flag in the shared monitor, which is what keeps the second paint from
  // adding the same point again.
  EXPECT_FALSE(state.monitor.Snapshot().newBest);
  // A second paint without a new best design adds nothing.
  {
    QPainter painter(&image);
    view.PaintOn(painter, image.rect());
  }
  EXPECT_EQ(view.Plot().count, 1);

  // Hands over the replay points only; the plot takes them at the next paint that finds
  // replayShown set.
  view.SetReplayPlot({{5, 2.0}, {60, 1.0}, {700, 0.5}});
  state.monitor.Update([](MonitorState& m) { m.replayShown = true; });
  view.resize(view.sizeHint());
  // grab() renders the widget to a pixmap without showing it on a screen, which runs the widget's
  // real paint code.
  const QPixmap shot = view.grab();
  EXPECT_FALSE(shot.isNull());
  EXPECT_EQ(view.Plot().count, 3);
  // The replay's last point, at 700, needs one step beyond 500.
  EXPECT_EQ(view.Plot().xMax, 1000);

  // Something was drawn: the picture is not all white.
  const QImage painted = shot.toImage();
  // Samples every second pixel in both directions, about a quarter of the picture, and counts
  // those darker than mid-grey.
  int dark = 0;
  for (int y = 0; y < painted.height(); y += 2) {
    for (int x = 0; x < painted.width(); x += 2) dark += qGray(painted.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 100);

  view.ResetPlots();
  EXPECT_EQ(view.Plot().count, 0);
  // After a reset the axis length is 0 and not 500; 500 is set only once a first point arrives.
  EXPECT_EQ(view.Plot().xMax, 0);
}

TEST(KorvaneViewTest, RunOptionsComeFromWhatTheRunPublishedWhileItWorks) {
  testing::TempCase tc;
  AppState state(tc.Folder());
  state.shell.SetGeometryKind(GeometryKind::kParsec);
  // Three points are listed as degree 2. The worker's value is changed to four points later, which
  // would be listed as degree 3, so the column shows which source was read.
  state.run->shapeTable.leCamberPoints = 3;
  state.run->constraints.method = 0;
  state.run->constraints.PG = 0.4;
  state.monitor.Update([](MonitorState& m) { m.runStarted = true; });
  CKorvaneView view(state);
  // Paints afresh on each call, so each check sees the state as it is at that moment.
  auto options = [&] {
    RecordingSurface s;
    view.PaintOn(s);
    return s.TextsAt(kOptionsX, kOptionsY);
  };
  auto has = [](const Lines& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  Lines idle = options();
  EXPECT_TRUE(has(idle, "  l.e. camber: 2"));
  EXPECT_TRUE(has(idle, "  PG =     40%"));

  // While a run is active the worker owns the run state; the view lists the
  // options the run published.
  state.runActive = true;
  // Deliberately different from the options published below: listing degree 3 while the run is
  // active would mean that the view had read the worker's state.
  state.run->shapeTable.leCamberPoints = 4;
  state.monitor.Update([](MonitorState& m) {
    m.runOptions.leCamberPoints = 3;
    m.runOptions.constraintMethod = 0;
    m.runOptions.PG = 0.25;
  });
  EXPECT_TRUE(has(options(), "  l.e. camber: 2"));
  EXPECT_TRUE(has(options(), "  PG =     25%"));
  state.runActive = false;
  // Once the run has ended the view goes back to the run state, where the leading camber count is
  // now 4.
  EXPECT_TRUE(has(options(), "  l.e. camber: 3"));
}

TEST(KorvaneViewTest, ShellKindsThatNoRunKnowsDrawNeitherKind) {
  // The shell keeps the kinds as the dialogs number them: besides the kinds
  // of a run, -1 for none chosen and, for targets, 2 for lift-drag.
  struct Case {
    int targetKind;
    int geometryType;
    bool pressureTarget;  // the target is drawn on the pressure plot
    bool profileTarget;   // the target is drawn on the blade plot
    bool listing;         // a shape-parameter listing is drawn
  };
  // The target kind decides only which plot shows the target, and the geometry type only whether
  // there is a listing. A lift-drag target, 2, is drawn on neither plot but still leaves the
  // listing in place, and -1 on either side switches off just its own part.
  const Case cases[] = {
      {0, 0, true, false, true},   {1, 2, false, true, true},  {2, 0, false, false, true},
      {-1, 1, false, false, false}, {0, -1, true, false, false},
  };
  for (const Case& c : cases) {
    testing::TempCase tc;
    AppState state(tc.Folder());
    state.shell.targetKind = c.targetKind;
    state.shell.geometryType = c.geometryType;
    state.shell.targetLoaded = true;
    // Two points suffice for one segment. The first is left at the origin and the second lies at
    // the trailing edge, so a drawn target always leaves a line to find.
    state.shell.target.count = 2;
    state.shell.target.x[2] = 1.0;
    state.monitor.Update([](MonitorState& m) { SomeBlade(m); });
    CKorvaneView view(state);
    RecordingSurface s;
    view.PaintOn(s);
    const std::string name = std::to_string(c.targetKind) + "/" + std::to_string(c.geometryType);
    // An empty result means the target was not drawn, hence the negation before comparing with the
    // flag.
    EXPECT_EQ(!s.LinesAt(kPressureX, kPressureY, kTarget).empty(), c.pressureTarget) << name;
    EXPECT_EQ(!s.LinesAt(kBladeX, kBladeY, kTarget).empty(), c.profileTarget) << name;
    EXPECT_EQ(s.FindText("   Thickness:") != nullptr, c.listing) << name;
  }
}

// Rendering a finished case ------------------------------------------------------

std::string ExampleDir(const char* name) { return std::string(KORVANE_SOURCE_DIR) + "/examples/" + name; }

// Copies an example into the folder and runs the command-line program on it, so that program must
// have been built before these tests start. The optimization is a real one and its output files
// stay in the folder for the caller.
void RunExample(const testing::TempCase& tc, const char* name) {
  for (const auto& entry : std::filesystem::directory_iterator(ExampleDir(name))) {
    std::filesystem::copy_file(entry.path(), tc.Dir() / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // "--answer no" answers the program's questions in advance, so it does not wait for input. The
  // folder is quoted because its path may contain spaces.
  const std::string command = std::string(KORVANE_BINARY_DIR) + "/bin/korvane-cli run --answer no \"" +
                              tc.Dir().string() + "\" > /dev/null 2>&1";
  // Zero means that the shell could start the program and the program succeeded. On failure ASSERT
  // leaves this helper only; the calling test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(tc.Exists("ConvHistory.prn"));
}

// The history file has one line for each improvement, so this is the number of points expected in
// the convergence plot.
int ConvHistoryLines(const testing::TempCase& tc) {
  const std::string text = tc.Read("ConvHistory.prn");
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RenderCaseViewTest, RendersAFinishedRunToPngSvgAndPdf) {
  testing::TempCase tc;
  RunExample(tc, "pd-bezier-de");
  struct Output {
    const char* name;
    qint64 minimumSize;
  };
  // The extension of the name selects the output format. The minimum sizes are far below a full
  // picture but well above an empty one, so a file holding only a header fails.
  const Output outputs[] = {{"view.png", 20000}, {"view.svg", 20000}, {"view.pdf", 10000}};
  for (const Output& o : outputs) {
    const QString path = QString::fromStdString(tc.Path(o.name).string());
    QString error;
    EXPECT_EQ(RenderCaseView(path, QString::fromStdString(tc.Dir().string()), &error), 0)
        << o.name << ": " << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.exists()) << o.name;
    EXPECT_GT(file.size(), o.minimumSize) << o.name;
  }
  const QImage image(QString::fromStdString(tc.Path("view.png").string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 1650);
  const std::string svg = tc.Read("view.svg");
  // Texts are stored as text in the SVG, so headings can be searched for without rendering the
  // picture.
  EXPECT_NE(svg.find("Optimization Complete"), std::string::npos);
  EXPECT_NE(svg.find("Flow Calculations"), std::string::npos);
  // rfind with position 0 can match only at the very start, where a PDF keeps its signature.
  EXPECT_EQ(tc.Read("view.pdf").rfind("%PDF", 0), 0u);
}

// The outlet angle the run's closing flow report printed last.
std::string ReportedBetaOut(const testing::TempCase& tc) {
  const std::string log = tc.Read("stdout.out");
  // Searches from the end, because the log may hold several flow reports and only the closing one
  // belongs to the final design.
  const size_t at = log.rfind("beta2=");
  // An empty result tells the caller that nothing was found, and the caller asserts on that.
  if (at == std::string::npos) return {};
  // The 6 is the length of "beta2=". For a report reading "beta2=-6.8;" the result is "-6.8".
  return log.substr(at + 6, log.find(';', at) - at - 6);
}

TEST(RenderCaseViewTest, FinishedRunIsShownAsItsBestDesign) {
  struct Case {
    const char* example;
    GeometryKind geometry;
    bool listing;  // a parameter listing follows the DE status
  };
  // One geometry without a parameter listing and one with it, so both forms of the status column
  // are checked on real runs.
  const Case cases[] = {{"pd-bezier-de", GeometryKind::kBezier, false},
                        {"pd-parsec3-de", GeometryKind::kParsec, true}};
  for (const Case& c : cases) {
    testing::TempCase tc;
    RunExample(tc, c.example);
    CaseView view;
    std::string error;
    ASSERT_TRUE(ReadCaseView(tc.Dir(), &view, &error)) << error;
    auto in = Inputs();
    ConvergencePlot plot;
    // Turns what was read from the folder into the same inputs that a live run gives the view, so
    // one drawing routine serves both.
    CaseViewInputs(view, in.get(), &plot);
    const MonitorState& m = in->monitor;
    EXPECT_EQ(in->geometryKind, c.geometry) << c.example;
    EXPECT_EQ(in->targetKind, TargetKind::kPressureDistribution);
    EXPECT_TRUE(in->targetLoaded);
    // The counts are compared with the view that was read, which shows that the conversion neither
    // drops nor adds points.
    EXPECT_EQ(in->target.count, view.target.count);
    EXPECT_EQ(m.bladeCount, static_cast<int>(view.blade.size()));
    EXPECT_EQ(m.pressureCount, static_cast<int>(view.pressure.size()));
    EXPECT_EQ(m.camberLineCount, static_cast<int>(view.camberLine.size()));
    EXPECT_TRUE(m.runStarted);
    EXPECT_TRUE(m.optimizationComplete);
    EXPECT_EQ(m.deVariableCount, static_cast<int>(view.deSummary->best.size()));
    EXPECT_EQ(m.nfe, view.history.back().first);
    // Holds as long as the history fits the plot; a longer one would be thinned to every second
    // point.
    EXPECT_EQ(plot.count, ConvHistoryLines(tc));
    EXPECT_EQ(m.optimizerName, "Differential Evolution");
    // The picture states the outlet angle as the run's flow report did.
    const std::string reported = ReportedBetaOut(tc);
    ASSERT_FALSE(reported.empty());
    // Both sides are compared as text. %g keeps six significant digits, so a difference beyond
    // those does not matter.
    EXPECT_EQ(StringPrintf("%g", m.bestBetaOut), reported) << c.example;

    RecordingSurface s;
    DrawKorvaneView(s, *in, plot);
    const Lines status = s.TextsAt(kStatusX, kStatusY);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.front(), "Optimization Complete");
    const std::string betaLine =
        StringPrintf("  Beta_out = %8.5f", std::strtod(reported.c_str(), nullptr));
    EXPECT_NE(std::find(status.begin(), status.end(), betaLine), status.end()) << betaLine;
    const bool thickness = std::find(status.begin(), status.end(), "   Thickness:") != status.end();
    EXPECT_EQ(thickness, c.listing) << c.example;
    const Lines options = s.TextsAt(kOptionsX, kOptionsY);
    // Index 0 is the heading "Aerodynamic Target:", so the target's own line is at 1.
    EXPECT_EQ(options.at(1), " Match p.d. target.dat");
    EXPECT_FALSE(s.LinesAt(kPlotX, kPlotY, kHistory).empty());
    if (c.listing) {
      // A parameter left at 0 would mean that the listing was drawn without the values of the run.
      EXPECT_NE(m.bestShapeParameters[1], 0.0);
      EXPECT_NE(std::find(status.begin(), status.end(), "   Spacing:"), status.end());
    }
  }
}

TEST(RenderCaseViewTest, FolderWithoutAFinishedRunOrUnwritableOutputFails) {
  // One folder is built up step by step: first empty, then with a history, then with the blade as
  // well. Each stage gets past the error of the one before.
  testing::TempCase empty;
  QString error;
  EXPECT_EQ(RenderCaseView(QString::fromStdString(empty.Path("view.png").string()),
                           QString::fromStdString(empty.Dir().string()), &error),
            1);
  EXPECT_TRUE(error.contains("No finished run")) << error.toStdString();
  EXPECT_TRUE(error.contains("ConvHistory.prn")) << error.toStdString();
  // The failure is found before the output is opened, so no empty picture is left behind.
  EXPECT_FALSE(empty.Exists("view.png"));

  // A history without the blade data of its geometry.
  empty.Write("ConvHistory.prn", "1   0.500000\n");
  empty.Write("GeomType.r", "BEZIER\n0");
  // Cleared before each call, so a message left from the previous one cannot satisfy the next
  // check.
  error.clear();
  EXPECT_EQ(RenderCaseView(QString::fromStdString(empty.Path("view.png").string()),
                           QString::fromStdString(empty.Dir().string()), &error),
            1);
  EXPECT_TRUE(error.contains("Bdata.prn")) << error.toStdString();

  // A closed outline of five points from leading edge to trailing edge and back, enough for the
  // Bezier case to be read.
  empty.Write("Bdata.prn", "0 0\n0.5 0.05\n1 0\n0.5 -0.01\n0 0\n");
  // Two ways for the output to fail: a folder that does not exist, and an extension that is none
  // of the supported formats.
  for (const char* bad : {"/nonexistent-folder/view.pdf", "view.bmp"}) {
    error.clear();
    // The name starting with a slash is already a full path. The other one is placed in the case
    // folder, which can be written, so its failure must come from the extension.
    const std::string out = bad[0] == '/' ? std::string(bad) : empty.Path(bad).string();
    EXPECT_EQ(RenderCaseView(QString::fromStdString(out), QString::fromStdString(empty.Dir().string()),
                             &error),
              1)
        << bad;
    EXPECT_TRUE(error.contains("Cannot write")) << error.toStdString();
  }
  // With the blade in place the minimal case renders.
  error.clear();
  // The same folder and the same call as in the first check, now returning 0. This shows that the
  // two failures just above came from the output names and not from the case.
  EXPECT_EQ(RenderCaseView(QString::fromStdString(empty.Path("view.png").string()),
                           QString::fromStdString(empty.Dir().string()), &error),
            0)
      << error.toStdString();
}

}  // namespace
}  // namespace korvane
