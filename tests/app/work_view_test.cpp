// The working view and the view stack on the offscreen platform: what each
// plot shows for an opened case, a run and a finished run; zoom and reset;
// the replay slider; the side panel's tool tips; the exports of pictures
// and data; `korvane --render --layout`.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSvgRenderer>
#include <QTest>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/korvane_doc.h"
#include "app/korvane_view.h"
#include "app/qt_window_services.h"
#include "app/view_model.h"
#include "app/view_render.h"
#include "app/view_stack.h"
#include "app/work_view.h"
#include "base/console.h"
#include "design/settings_file.h"
#include "run/case_view.h"
#include "run/initial_blade.h"
#include "run/run_driver.h"
#include "run/target_options.h"
#include "run/geometry_options.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// Five minutes, shared by the waits on child processes and on the worker thread. Those waits
// return as soon as the work is done, so the length costs nothing in a good run.
constexpr int kWaitMs = 300000;  // a safety net only; nothing is timed

using Pairs = std::vector<std::pair<double, double>>;

// "x y" pairs of a result file.
Pairs ReadPairs(const std::string& text) {
  // Extraction stops at the first token that is not a number or at the end of the text, and a last
  // x without its y is dropped. A file that opens with a heading would thus give an empty list,
  // not an error.
  Pairs pairs;
  std::istringstream in(text);
  double x = 0.0, y = 0.0;
  while (in >> x >> y) pairs.emplace_back(x, y);
  return pairs;
}

// One exported two-column table: the heading line is kept apart so that the tests can check the
// column names on their own.
struct Csv {
  std::string header;
  Pairs rows;
};

// Lines without a comma are skipped, so an empty last line adds no row. A cell that does not start
// with a number makes std::stod throw, which fails the calling test.
Csv ReadCsv(const TempCase& folder, const std::string& name) {
  Csv csv;
  std::istringstream in(folder.Read(name));
  std::getline(in, csv.header);
  for (std::string line; std::getline(in, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    csv.rows.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
  }
  return csv;
}

// The size check comes first because the loop indexes both lists. It leaves just this helper when
// it fails; the calling test goes on. EXPECT_DOUBLE_EQ allows a few units in the last place, so
// exported text must carry enough digits to read back as the same double.
void ExpectSamePairs(const Pairs& actual, const Pairs& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].first, expected[i].first) << what << " row " << i;
    EXPECT_DOUBLE_EQ(actual[i].second, expected[i].second) << what << " row " << i;
  }
}

// Works for graphs and curves alike, since the data points of both have a key and a value. The
// pairs come in the container's own order: by key for a QCPGraph, by the curve parameter for a
// QCPCurve, so a closed contour keeps its point order.
template <class Data>
Pairs PlotData(const Data* plottable) {
  Pairs pairs;
  for (auto it = plottable->data()->constBegin(); it != plottable->data()->constEnd(); ++it) {
    pairs.emplace_back(it->key, it->value);
  }
  return pairs;
}

// The blade arrays are counted from 1: index 0 is not a point and index count is the last one. The
// returned list is counted from 0, so point i lands at i - 1.
std::vector<FilePoint> ToPoints(const BladeProfile& blade) {
  std::vector<FilePoint> points;
  for (int i = 1; i <= blade.count; ++i) points.push_back({blade.x[size_t(i)], blade.y[size_t(i)]});
  return points;
}

// What the document does when a case is opened: the kinds and the target
// from the option files, the initial blade built for a look.
std::vector<FilePoint> OpenCase(AppState& state) {
  // The panel length used at the end comes from state.settings, so a caller that wants the case's
  // own settings must read them before this call. A contour that cannot be built gives an empty
  // list, which the caller has to check.
  NullConsole console;
  state.shell.targetKind = ReadTargetKind(state.folder, console);
  state.shell.geometryType = ReadGeometryType(state.folder, console);
  LoadTarget(state, console);
  state.shell.targetLoaded = state.shell.target.count > 0;
  auto blade = std::make_unique<BladeProfile>();
  if (!BuildInitialContour(state.folder, state.settings.maxPanelLength, blade.get())) return {};
  return ToPoints(*blade);
}

// Runs the command line program on the folder and waits for it, so the result files are there on
// return. The question a run may ask is answered in the arguments, as nobody can type here. The
// naca switch is passed only to turn it off.
void RunWithCli(const TempCase& folder, bool naca = true) {
  QProcess cli;
  QStringList arguments{QStringLiteral("run"), QStringLiteral("--answer"), QStringLiteral("no")};
  if (!naca) arguments << QStringLiteral("--naca") << QStringLiteral("off");
  arguments << QString::fromStdString(folder.Dir().string());
  cli.start(QStringLiteral(KORVANE_BINARY_DIR "/bin/korvane-cli"), arguments);
  // waitForFinished also gives false when the program could not be started, so a missing binary
  // fails here. These assertions leave just this helper; callers notice a failed run when they
  // read the results.
  ASSERT_TRUE(cli.waitForFinished(kWaitMs));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

// Puts a finished run, as read back from its folder, into the window's
// state, as if the window had just shown it.
void ShowFinishedRun(AppState& state, const ViewInputs& in) {
  // The monitor is changed through Update, the plain shell fields directly. A kind that the folder
  // does not tell becomes -1, which matches no enumerator used here.
  state.monitor.Update([&](MonitorState& m) { m = in.monitor; });
  state.shell.targetKind = in.targetKind ? static_cast<int>(*in.targetKind) : -1;
  state.shell.geometryType = in.geometryKind ? static_cast<int>(*in.geometryKind) : -1;
  state.shell.target = in.target;
  state.shell.targetLoaded = in.targetLoaded;
}

// A view stack in a window that is never put on a screen.
class StackWindow {
 public:
  // The attribute must be set before show(), or the window would be mapped on a screen. The window
  // is still shown, because Qt lays out and paints widgets only once they count as visible.
  explicit StackWindow(AppState& state, QSize size = QSize(1400, 900)) {
    window_.setAttribute(Qt::WA_DontShowOnScreen, true);
    window_.resize(size);
    // The window is the parent and deletes the stack in its destructor, so the pointer is never
    // deleted here and stays valid as long as this object lives.
    stack_ = new CViewStack(state, &window_);
    stack_->setGeometry(QRect(QPoint(0, 0), size));
    window_.show();
    // No event loop runs at this point, so waiting layout requests are delivered by hand. Without
    // this the plots could keep their first sizes, and every pixel position taken from them would
    // be wrong.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Replot();
  }
  CViewStack& Stack() { return *stack_; }
  CWorkView& Work() { return *stack_->WorkView(); }
  // Draws the queued replots at once, so that ranges and pixels are current.
  void Replot() {
    // An immediate refresh both recalculates the layout and paints before returning; a queued one
    // would leave the axis rectangles and ranges as they were until the event loop turns.
    for (QCustomPlot* plot : {Work().PressurePlot(), Work().BladePlot(), Work().HistoryPlot()}) {
      plot->replot(QCustomPlot::rpImmediateRefresh);
    }
  }

 private:
  QWidget window_;
  CViewStack* stack_ = nullptr;
};

std::vector<std::string> ListTexts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// Gives the first item whose text begins with the given start, or nullptr. Leading blanks count as
// part of the text, so "  CR = " does not match a line with another indent. The item stays the
// list's property and is valid until the list is refilled.
const QListWidgetItem* FindItem(const QListWidget* list, const std::string& start) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().toStdString().rfind(start, 0) == 0) return list->item(i);
  }
  return nullptr;
}

// Qt reports 120 units for one notch of a common mouse wheel, so steps = 2 sends 240. Positive
// steps turn the wheel away from the user, negative ones towards the user. sendEvent delivers the
// event before it returns.
void SendWheel(QWidget* widget, QPoint at, int steps) {
  QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

// The centre of the data area, not of the widget: the tick labels and the legend take room on the
// sides, and an event sent there would not meet the data.
QPoint PlotCentre(QCustomPlot* plot) { return plot->axisRect()->rect().center(); }

// Draws a plot until its layout no longer changes: new ranges change the
// tick labels, and with them the room the axes leave for the data.
void Settle(QCustomPlot* plot) {
  for (int i = 0; i < 3; ++i) plot->replot(QCustomPlot::rpImmediateRefresh);
}

// Free helpers ------------------------------------------------------------------------

TEST(ReadableNumberTest, LabelsStayReadableAtAnyMagnitude) {
  // The rows pin the switch between plain and exponent form, which lies between 0.01 and 0.001.
  // 9.996e-4 must round up into the next power and read "1e-3", not "10e-4", and the last row must
  // hide the rounding noise of a binary sum.
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},           {0.25, "0.25"},
      {1500.0, "1500"},     {0.01, "0.01"},
      {0.001, "1e-3"},      {0.00025, "2.5e-4"},
      {-0.0025, "-2.5e-3"}, {1.0e6, "1e6"},
      {9.996e-4, "1e-3"},   {0.30000000000000004, "0.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadableNumber(c.value).toStdString(), c.text) << c.value;
}

TEST(SplitPressureTest, SurfacesFollowTheContourOrder) {
  // A diamond contour of 5 points: 4 elements, the trailing edge at point 3.
  MonitorState m;
  // The contour starts at the leading edge, runs over y = 0.1 to the trailing edge and returns
  // under y = -0.05. The monitor's arrays are counted from 1, hence the shift by one when they are
  // filled.
  const double x[] = {0.0, 0.5, 1.0, 0.5, 0.0};
  const double y[] = {0.0, 0.1, 0.0, -0.05, 0.0};
  m.bladeCount = 5;
  for (int i = 1; i <= 5; ++i) {
    m.bladeX[size_t(i)] = x[i - 1];
    m.bladeY[size_t(i)] = y[i - 1];
  }
  m.pressureCount = 4;
  // One pressure value belongs to each element and sits at its middle: the first element runs from
  // x = 0 to 0.5, so its value is at 0.25. Elements 1 and 2 lie before the trailing edge, 3 and 4
  // after it.
  const double px[] = {0.25, 0.75, 0.75, 0.25};
  const double cp[] = {-1.0, -0.5, 0.2, 0.4};
  for (int i = 1; i <= 4; ++i) {
    m.pressureX[size_t(i)] = px[i - 1];
    m.pressureCp[size_t(i)] = cp[i - 1];
  }
  SurfaceSplit split = SplitPressureBySurface(m);
  ASSERT_EQ(split.upper.size(), 2u);
  ASSERT_EQ(split.lower.size(), 2u);
  EXPECT_DOUBLE_EQ(split.upper[0].y, -1.0);
  EXPECT_DOUBLE_EQ(split.lower[0].y, 0.2);

  // The same blade drawn lower surface first: the first list is then lower.
  for (int i = 1; i <= 5; ++i) m.bladeY[size_t(i)] = -y[i - 1];
  // With the signs of y turned, elements 1 and 2 lie at y = -0.1 and elements 3 and 4 at y = 0.05.
  // The upper list must now start with the third value, 0.2, so the split has to look at the shape
  // and not just at the order.
  split = SplitPressureBySurface(m);
  EXPECT_DOUBLE_EQ(split.upper[0].y, 0.2);
  EXPECT_DOUBLE_EQ(split.lower[0].y, -1.0);

  // Without a contour the list is split after its largest x.
  m.bladeCount = 0;
  // Until now values 2 and 3 shared the largest x, 0.75. Raising the second to 0.8 makes the
  // largest x unique, so the split after it gives two and two.
  m.pressureX[2] = 0.8;
  split = SplitPressureBySurface(m);
  EXPECT_EQ(split.upper.size(), 2u);
  EXPECT_EQ(split.lower.size(), 2u);
}

// An opened case ------------------------------------------------------------------------

TEST(WorkViewCaseTest, EachExampleShowsItsTargetAndInitialBladeBeforeAnyRun) {
  // The example folders are found by listing the directory, so a new example is tested without a
  // change here. The work is done on a copy in a temporary folder, which leaves the source tree
  // untouched.
  const std::filesystem::path examples = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples";
  int opened = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (!entry.is_directory()) continue;
    // Case folders only: examples/python holds scripts.
    if (!std::filesystem::exists(entry.path() / "Optimizr.r")) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    TempCase folder;
    folder.CopyExample(name);
    AppState state(folder.Folder());
    // A two-column profile target is read with the NACA layout its
    // "Settings.r" switches off, as the window does on opening the folder.
    NullConsole quiet;
    // The settings go into the state before OpenCase, which takes the panel length for the initial
    // blade from them and hands the same state to LoadTarget.
    bool found = false;
    ASSERT_TRUE(ReadCaseSettings(folder.Folder(), &state.settings, &found, quiet));
    const std::vector<FilePoint> initial = OpenCase(state);
    ASSERT_FALSE(initial.empty());
    ASSERT_GT(state.shell.target.count, 0);

    StackWindow window(state);
    window.Stack().SetInitialBlade(initial);
    // The checks below read the plottables right after this call, with no event loop between. So
    // update() has to fill them itself and may not leave that to a later paint.
    window.Stack().update();
    const WorkViewPlottables& items = window.Work().Plottables();
    // A case has either a profile or a pressure target. The target points must land in exactly one
    // of the two plottables and leave the other empty, and a profile target also hides the
    // pressure plot.
    const bool profile = state.shell.targetKind == static_cast<int>(TargetKind::kProfile);
    EXPECT_EQ(window.Work().PressurePlot()->isVisibleTo(&window.Work()), !profile);
    EXPECT_EQ(items.targetCp->data()->size(), profile ? 0 : state.shell.target.count);
    EXPECT_EQ(items.targetProfile->data()->size(), profile ? state.shell.target.count : 0);
    EXPECT_EQ(items.initialBlade->data()->size(), static_cast<int>(initial.size()));
    // Nothing of a run yet.
    EXPECT_TRUE(items.blade->data()->isEmpty());
    EXPECT_TRUE(items.bestError->data()->isEmpty());
    EXPECT_EQ(window.Work().StatusList()->count(), 0);
    EXPECT_FALSE(window.Work().ReplaySlider()->isEnabled());
    // Plots with nothing in their legends yet still give their axes the
    // plot's whole width.
    window.Replot();
    for (QCustomPlot* plot : {window.Work().PressurePlot(), window.Work().HistoryPlot()}) {
      if (!plot->isVisibleTo(&window.Work())) continue;
      EXPECT_GT(plot->axisRect()->width(), plot->width() * 3 / 4) << plot->objectName().toStdString();
    }
    ++opened;
  }
  // Guards against a loop that passes because it found nothing: if the examples directory moved or
  // the test for a case folder stopped matching, no check above would run.
  EXPECT_GE(opened, 13);
}

// A run ------------------------------------------------------------------------------------

void PublishImprovement(AppState& state, int nfe, double error, double camberHeight) {
  // Stands in for the optimizer: one Update call publishes the counters, the contour and the
  // pressures together. The camber height is put into the first two Cp values, so a test can tell
  // which improvement is on show: 0.02 gives -1.02 and 0.04 gives -1.04.
  state.monitor.Update([&](MonitorState& m) {
    m.runStarted = true;
    // Marks the design as not yet taken over by the views. The repaint clears the flag again, and
    // this is what keeps later paints from recording the same improvement twice.
    m.newBest = true;
    m.nfe = nfe;
    m.bestDeviation = error;
    m.bladeCount = 5;
    const double x[] = {0.0, 0.5, 1.0, 0.5, 0.0};
    const double y[] = {0.0, camberHeight + 0.05, 0.0, camberHeight - 0.02, 0.0};
    for (int i = 1; i <= 5; ++i) {
      m.bladeX[size_t(i)] = x[i - 1];
      m.bladeY[size_t(i)] = y[i - 1];
    }
    m.pressureCount = 4;
    const double px[] = {0.25, 0.75, 0.75, 0.25};
    for (int i = 1; i <= 4; ++i) {
      m.pressureX[size_t(i)] = px[i - 1];
      m.pressureCp[size_t(i)] = i <= 2 ? -1.0 - camberHeight : 0.3;
    }
  });
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  // The counter sees paints from its creation on, so a test creates it after the window has been
  // shown and drawn once. Paints of child widgets go to the children and are not counted.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    // False lets the event go on to the widget, which must still paint itself; true would swallow
    // it and change what is being measured.
    return false;
  }

 private:
  int count_ = 0;
};

TEST(WorkViewRunTest, EachImprovementReachesBothViewsOnce) {
  TempCase folder;
  AppState state(folder.Folder());
  StackWindow window(state);
  CViewStack& stack = window.Stack();
  const WorkViewPlottables& items = window.Work().Plottables();
  PaintCounter paints(&stack);

  PublishImprovement(state, 40, 2.0, 0.02);
  stack.RepaintForWorker();
  // The worker's repaint paints the stack before it returns.
  EXPECT_EQ(paints.Count(), 1);
  EXPECT_EQ(stack.Model().Plot().count, 1);
  EXPECT_EQ(items.bestError->data()->size(), 1);
  // The five contour points go to the blade curve, and the four elements split at the trailing
  // edge into two upper and two lower pressures.
  EXPECT_EQ(items.blade->data()->size(), 5);
  EXPECT_EQ(items.upperCp->data()->size(), 2);
  EXPECT_EQ(items.lowerCp->data()->size(), 2);
  EXPECT_DOUBLE_EQ(items.upperCp->data()->at(0)->value, -1.02);

  // Further paints of either view without a new improvement add nothing.
  stack.SetLayout(ViewLayout::kClassic);
  // The first repaint has taken the new-best flag, so neither the repaints nor the update below
  // may append to the convergence curve. The count is checked again after all of them.
  stack.repaint();
  stack.update();
  stack.ClassicView()->repaint();
  EXPECT_EQ(stack.Model().Plot().count, 1);

  // The classic layout is the one on show now, so this second improvement proves that the hidden
  // working view is filled as well.
  PublishImprovement(state, 90, 0.5, 0.04);
  stack.RepaintForWorker();
  EXPECT_EQ(stack.Model().Plot().count, 2);
  EXPECT_EQ(items.bestError->data()->size(), 2);
  EXPECT_DOUBLE_EQ(items.upperCp->data()->at(0)->value, -1.04);
  // The flag has to be cleared in the shared monitor itself, not in a copy, or the next paint
  // would take the same design as new again.
  EXPECT_FALSE(state.monitor.Snapshot().newBest);
}

// A whole run on a worker thread, as the window's Run command starts it:
// every improvement reaches the working view's convergence curve.
// A run that computes boundary layers: transition and separation are marked
// on the Cp curve of their surface and summed up in the side panel; a run
// without them shows neither.
TEST(WorkViewRunTest, BoundaryLayersAreMarkedOnTheCpCurvesAndListed) {
  TempCase folder;
  AppState state(folder.Folder());
  StackWindow window(state);
  CViewStack& stack = window.Stack();
  const WorkViewPlottables& items = window.Work().Plottables();

  PublishImprovement(state, 40, 2.0, 0.02);
  stack.RepaintForWorker();
  EXPECT_TRUE(items.transitionMarks->data()->isEmpty());
  EXPECT_TRUE(items.separationMarks->data()->isEmpty());
  EXPECT_FALSE(window.Work().ViscousList()->isVisibleTo(&window.Work()));

  // The first entry of each pair belongs to the upper surface, the second to the lower. The lower
  // flags are false, so their 0.0 positions must be ignored: one mark of each sort is expected,
  // not a second one at x = 0.
  state.monitor.Update([](MonitorState& m) {
    ViscousView& v = m.viscous;
    v.present = true;
    v.reynolds = 5e5;
    v.marched = true;
    v.transition = {true, false};
    v.transitionXc = {0.5, 0.0};
    v.separated = {true, false};
    v.separationXc = {0.7, 0.0};
    v.lossAvailable = false;
    v.diffusionFactor = 0.45;
  });
  // No new improvement is published here, as the flag was cleared by the repaint before. The marks
  // and the list must still follow the monitor.
  stack.RepaintForWorker();
  // The upper curve runs from (0.25, -1.02) to (0.75, -1.02): the marks
  // sit on it.
  ASSERT_EQ(items.transitionMarks->data()->size(), 1);
  EXPECT_DOUBLE_EQ(items.transitionMarks->data()->begin()->key, 0.5);
  EXPECT_DOUBLE_EQ(items.transitionMarks->data()->begin()->value, -1.02);
  ASSERT_EQ(items.separationMarks->data()->size(), 1);
  EXPECT_DOUBLE_EQ(items.separationMarks->data()->begin()->key, 0.7);
  const std::vector<std::string> lines = ListTexts(window.Work().ViscousList());
  EXPECT_TRUE(window.Work().ViscousList()->isVisibleTo(&window.Work()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Upper: transition x/c = 0.500"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  separates at x/c = 0.700"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Loss: not known (separated)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Diffusion factor = 0.450"), lines.end());

  // A march that failed says why, with no numbers.
  state.monitor.Update([](MonitorState& m) {
    // The transition and separation flags keep their true values from before. So the views must
    // look at marched first, or they would draw marks from stale numbers.
    m.viscous.marched = false;
    m.viscous.failure = "no stagnation point";
  });
  stack.RepaintForWorker();
  EXPECT_TRUE(items.transitionMarks->data()->isEmpty());
  EXPECT_EQ(ListTexts(window.Work().ViscousList()),
            (std::vector<std::string>{"Re = 5e+05", "No boundary layers: no stagnation point"}));
}

TEST(WorkViewRunTest, ARealRunFillsTheWorkingView) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  {
    // A short run: genmax 6, status every generation.
    std::istringstream in(folder.Read("InterDE.r"));
    std::string line, text;
    for (int n = 1; std::getline(in, line); ++n) text += (n == 2 ? "6" : n == 3 ? "1" : line) + "\n";
    folder.Write("InterDE.r", text);
  }
  AppState state(folder.Folder());
  StackWindow window(state);
  CViewStack& stack = window.Stack();
  QtWindowServices services;
  // Questions are answered in code, because a dialog would wait for a click that never comes. A
  // box with just an OK button gets OK, any other gets No.
  services.SetAnswerer([](std::string_view, MessageButtons buttons) {
    return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
  });
  // The painter holds the stack by reference. The services are declared after the window and so
  // are destroyed first, which keeps the reference valid for as long as it can be called.
  services.SetPainter([&](bool forWorker) {
    if (forWorker) {
      stack.RepaintForWorker();
    } else {
      stack.repaint();
    }
  });
  NullConsole console;
  // The monitor flags and runActive are set before the worker starts, so the first repaint it asks
  // for already sees a run at work.
  state.monitor.Update([](MonitorState& m) {
    m.newRun = true;
    m.runStarted = true;
  });
  state.runActive = true;
  services.StartWorker([&] {
    // The context is built inside the worker's own function, but the state, the services and the
    // console belong to the test. They must outlive the run, so the test joins the worker before
    // it ends.
    const RunContext context{state.folder,     *state.run, state.monitor, services, state.settings,
                             state.generators, console,    nullptr,       1};
    RunOptimization(context);
  });
  // qWaitFor keeps this thread's event loop turning while it waits. Widgets may be painted only on
  // this thread, so a plain join here would hold up paint work queued for it. The join follows
  // once the worker has reported its end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services.WorkerActive(); }, kWaitMs));
  services.JoinWorkers();
  state.runActive = false;
  stack.update();

  const Pairs history = ReadPairs(folder.Read("ConvHistory.prn"));
  ASSERT_GE(history.size(), 2u);
  const Pairs shown = PlotData(window.Work().Plottables().bestError);
  // The curve steps as the recorded history does: at each point it shows
  // the error of the last improvement at or before that point, and it has
  // a point at every improvement (status publications may add points of
  // an unchanged error between them).
  ASSERT_GE(shown.size(), history.size());
  size_t next = 0;
  // Both lists are walked together in order of flow calculations. With a history of (20, 3.0) and
  // (150, 1.0), a shown point at 100 must carry 3.0 and one at 150 already 1.0. The start value
  // covers shown points that lie before the first recorded one.
  double inForce = history.front().second;
  for (const auto& [nfe, error] : shown) {
    while (next < history.size() && history[next].first <= nfe) inForce = history[next++].second;
    EXPECT_NEAR(error, inForce, 1e-6) << nfe;
  }
  // Shows that the walk used up the whole history: no recorded improvement lies beyond the last
  // shown point.
  EXPECT_EQ(next, history.size());
  for (const auto& [nfe, error] : history) {
    EXPECT_NE(std::find_if(shown.begin(), shown.end(), [&](const auto& p) { return p.first == nfe; }),
              shown.end())
        << nfe;
  }
  EXPECT_GT(window.Work().Plottables().blade->data()->size(), 10);
  EXPECT_NE(FindItem(window.Work().StatusList(), "Optimization Complete"), nullptr);
}

// Zoom, scales and ranges ----------------------------------------------------------------

TEST(WorkViewZoomTest, ZoomThenResetRestoresTheDefaultRanges) {
  TempCase folder;
  AppState state(folder.Folder());
  StackWindow window(state);
  PublishImprovement(state, 40, 2.0, 0.02);
  window.Stack().RepaintForWorker();
  window.Replot();
  CWorkView& work = window.Work();

  for (QCustomPlot* plot : {work.PressurePlot(), work.BladePlot(), work.HistoryPlot()}) {
    SCOPED_TRACE(plot->objectName().toStdString());
    const QCPRange x = plot->xAxis->range();
    // Two notches away from the user narrow the range. The pointer is at the middle of the data
    // area, so the wheel acts on the plot and not on a label.
    SendWheel(plot, PlotCentre(plot), 2);
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_LT(plot->xAxis->range().size(), x.size());
    // A zoomed plot keeps its ranges when new data arrive.
    const QCPRange zoomed = plot->xAxis->range();
    PublishImprovement(state, 90, 1.0, 0.03);
    window.Stack().RepaintForWorker();
    // Compared exactly: new data must leave a zoomed range untouched, not set it again to nearly
    // the same numbers.
    EXPECT_EQ(plot->xAxis->range(), zoomed);

    // Double-click resets this plot; the button resets them all.
    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, PlotCentre(plot));
    Settle(plot);
    // The default ranges are taken after the layout has settled and are compared with ranges
    // settled in the same way. The blade plot's equal scales depend on the size of its data area,
    // so one draw alone could leave a small difference.
    const QCPRange xDefault = plot->xAxis->range();
    const QCPRange yDefault = plot->yAxis->range();
    SendWheel(plot, PlotCentre(plot), -3);
    EXPECT_GT(plot->xAxis->range().size(), xDefault.size());
    work.ResetButton()->click();
    Settle(plot);
    EXPECT_NEAR(plot->xAxis->range().lower, xDefault.lower, 1e-12);
    EXPECT_NEAR(plot->xAxis->range().upper, xDefault.upper, 1e-12);
    // The tolerance grows with the span of the axis, because these plots show values of different
    // sizes: a span of 5 allows 5e-9. The small constant keeps it above zero for a very short
    // span.
    EXPECT_NEAR(plot->yAxis->range().lower, yDefault.lower, 1e-9 * std::abs(yDefault.size()) + 1e-12);
    EXPECT_NEAR(plot->yAxis->range().upper, yDefault.upper, 1e-9 * std::abs(yDefault.size()) + 1e-12);
  }
}

TEST(WorkViewZoomTest, BladeAtEqualScalesCpReversedAndTargetsOnTop) {
  TempCase folder;
  folder.CopyExample("pd-parsec4-de");
  RunWithCli(folder);
  CaseView view;
  std::string error;
  ASSERT_TRUE(ReadCaseView(folder.Dir(), &view, &error)) << error;
  auto inputs = std::make_unique<ViewInputs>();
  auto plot = std::make_unique<ConvergencePlot>();
  CaseViewInputs(view, inputs.get(), plot.get());
  AppState state(folder.Folder());
  ShowFinishedRun(state, *inputs);
  // A wide and a tall window, so that equal scales are tested once with spare width and once with
  // spare height.
  for (QSize size : {QSize(1400, 900), QSize(900, 1200)}) {
    StackWindow window(state, size);
    window.Stack().update();
    window.Replot();
    CWorkView& work = window.Work();

    // One chord fraction is as long on both axes of the blade plot.
    QCustomPlot* blade = work.BladePlot();
    const QRect area = blade->axisRect()->rect();
    // Compares the length of one pixel in chord fractions on both axes: a range of 1.4 over 700
    // pixels is 0.002, and the y axis must give the same. The tolerance is relative to that value.
    EXPECT_NEAR(blade->xAxis->range().size() / area.width(), blade->yAxis->range().size() / area.height(),
                1e-6 * blade->xAxis->range().size() / area.width());
    // The whole blade is in view.
    for (const auto& [x, y] : PlotData(work.Plottables().blade)) {
      EXPECT_TRUE(blade->xAxis->range().contains(x) && blade->yAxis->range().contains(y));
    }

    // Cp: the classic range with negative Cp up; autoscale takes in the
    // suction peak below -4.
    QCustomPlot* pressure = work.PressurePlot();
    EXPECT_TRUE(pressure->yAxis->rangeReversed());
    // Reversing an axis in QCustomPlot turns the drawing and not the numbers: lower stays the
    // smaller value. So lower is what is drawn at the top, which is why it is compared with
    // kClassicCpTop.
    EXPECT_DOUBLE_EQ(pressure->yAxis->range().lower, kClassicCpTop);
    EXPECT_DOUBLE_EQ(pressure->yAxis->range().upper, kClassicCpBottom);
    double lowest = 0.0;
    for (const auto& p : view.pressure) lowest = std::min(lowest, p.y);
    // A condition on the example: without a suction peak beyond the fixed range, the autoscale
    // check and the picture check further down would prove nothing.
    ASSERT_LT(lowest, kClassicCpTop);
    // The range is read with no replot in between, so the box has to change it at once.
    work.CpAutoscaleBox()->setChecked(true);
    EXPECT_LT(pressure->yAxis->range().lower, lowest);
    work.CpAutoscaleBox()->setChecked(false);
    EXPECT_DOUBLE_EQ(pressure->yAxis->range().lower, kClassicCpTop);

    // The target markers lie on a layer above the computed curves.
    const WorkViewPlottables& items = work.Plottables();
    // Layers are painted in the order of their index, so the larger index is the one on top.
    EXPECT_GT(items.targetCp->layer()->index(), items.upperCp->layer()->index());
    EXPECT_GT(items.targetCp->layer()->index(), items.lowerCp->layer()->index());
    EXPECT_GT(items.targetProfile->layer()->index(), items.blade->layer()->index());
    // The legend sits outside the axes, where it hides nothing.
    EXPECT_FALSE(pressure->axisRect()->rect().intersects(pressure->legend->outerRect()));

    // In an SVG file (whose generator cannot clip) the suction peak beyond
    // the Cp range is cut at the axes: nothing red or blue of the data lies
    // above them, and the curves hold all their points again afterwards.
    const int upperPoints = items.upperCp->data()->size();
    const int targetPoints = items.targetCp->data()->size();
    TempCase out;
    const QString svg = QString::fromStdString(out.Path("view.svg").string());
    QString why;
    ASSERT_TRUE(work.SavePicture(svg, &why)) << why.toStdString();
    EXPECT_EQ(items.upperCp->data()->size(), upperPoints);
    EXPECT_EQ(items.targetCp->data()->size(), targetPoints);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    // The picture has the size of the view, so one pixel of it is one pixel of the view and
    // positions from the widgets can be used as they are.
    QImage picture(work.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn over
    // it.
    picture.fill(Qt::white);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter painter(&picture);
      renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(work.size())));
    }
    // The axis rectangle is counted from the corner of its plot, the picture from the corner of
    // the whole view, so the plot's place in the view is added.
    const QRect axes = pressure->axisRect()->rect().translated(pressure->mapTo(&work, QPoint(0, 0)));
    int coloured = 0;
    // Stops three pixels short of the axes, which leaves room for the thickness and the soft edges
    // of lines drawn along the border.
    for (int y = 0; y < axes.top() - 3; ++y) {
      for (int x = axes.left(); x <= axes.right(); ++x) {
        // Grey and black have three equal channels and do not count, so labels may stand above the
        // axes. A red of (200, 40, 40) differs by 160 and counts.
        const QColor c = picture.pixelColor(x, y);
        coloured += std::abs(c.red() - c.blue()) > 80 || std::abs(c.red() - c.green()) > 80;
      }
    }
    EXPECT_EQ(coloured, 0);
  }
}

TEST(WorkViewZoomTest, ErrorAxisLabelsAreReadableAndLogCanBeSwitchedOff) {
  TempCase folder;
  AppState state(folder.Folder());
  StackWindow window(state);
  CWorkView& work = window.Work();
  QCPAxis* axis = work.HistoryPlot()->yAxis;
  struct Case {
    HistoryPoints history;
    const char* expectedLabel;  // one label that must appear
  };
  // The first curve covers far less than a decade, where ticks at powers of ten would leave one
  // label or none. The second spans five decades, and the third stays within one but crosses 0.01.
  const std::vector<Case> cases = {
      {{{10, 0.0003}, {200, 0.00027}, {900, 0.00026}}, nullptr},
      {{{10, 120.0}, {500, 2.0}, {3000, 0.001}}, "1e-3"},
      {{{10, 0.012}, {800, 0.0021}}, nullptr},
  };
  for (const Case& c : cases) {
    window.Stack().SetRecordedHistory(c.history);
    window.Replot();
    EXPECT_EQ(axis->scaleType(), QCPAxis::stLogarithmic);
    QVector<QString> labels = axis->tickVectorLabels();
    std::vector<QString> shown;
    for (int i = 0; i < labels.size(); ++i) {
      // The tick vector may hold ticks just outside the range, which are not drawn. Labels and
      // ticks share their index, so a label is kept only when its tick can be seen.
      if (axis->range().contains(axis->tickVector()[i])) shown.push_back(labels[i]);
    }
    EXPECT_GE(shown.size(), 2u) << c.history.front().second;
    std::vector<QString> distinct = shown;
    // std::unique finds only neighbours that are equal, so the copy is sorted first. A repeat
    // means that two ticks were rounded to the same text, as 0.00026 and 0.00027 would be with one
    // digit.
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "labels repeat";
    for (const QString& label : shown) {
      EXPECT_NE(label, QStringLiteral("0"));
      EXPECT_NE(label, QStringLiteral("0.00"));
    }
    if (c.expectedLabel != nullptr) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), QString::fromLatin1(c.expectedLabel)), shown.end());
    }
    // Every point of the curve is inside the default range.
    for (const auto& [nfe, error] : c.history) EXPECT_TRUE(axis->range().contains(error)) << error;
  }
  // The last history of the loop is still shown, so the linear axis is tested on errors between
  // 0.0021 and 0.012.
  work.LogScaleBox()->setChecked(false);
  window.Replot();
  EXPECT_EQ(axis->scaleType(), QCPAxis::stLinear);
  EXPECT_GE(axis->tickVectorLabels().size(), 3);
}

TEST(WorkViewZoomTest, CursorReadOutShowsTheValueUnderTheMouse) {
  TempCase folder;
  AppState state(folder.Folder());
  StackWindow window(state);
  CWorkView& work = window.Work();
  QCustomPlot* pressure = work.PressurePlot();
  // The position is worked out from the wanted values and cut to whole pixels, so the label may
  // differ from them by a pixel's worth.
  const QPoint at(static_cast<int>(pressure->xAxis->coordToPixel(0.5)),
                  static_cast<int>(pressure->yAxis->coordToPixel(-1.0)));
  // No button is held, so the plot sees a plain hover and not the start of a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(pressure->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pressure, &move);
  // "x/c = X   Cp = Y", to within a few pixels.
  const QStringList words = work.CursorLabel()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // The six words are the name, the equals sign and the number, twice. Empty parts are dropped, so
  // the wider gap between the two halves does not add words.
  ASSERT_EQ(words.size(), 6) << work.CursorLabel()->text().toStdString();
  EXPECT_EQ(words[0], QStringLiteral("x/c"));
  EXPECT_NEAR(words[2].toDouble(), 0.5, 0.01);
  EXPECT_EQ(words[3], QStringLiteral("Cp"));
  EXPECT_NEAR(words[5].toDouble(), -1.0, 0.03);
}

// Replay ---------------------------------------------------------------------------------

TEST(WorkViewReplayTest, SliderAndCurveChooseARecordedImprovement) {
  TempCase folder;
  AppState state(folder.Folder());
  StackWindow window(state);
  CViewStack& stack = window.Stack();
  CWorkView& work = window.Work();
  QSignalSpy requests(&stack, &CViewStack::replayRequested);
  EXPECT_FALSE(work.ReplaySlider()->isEnabled());

  const HistoryPoints history = {{20, 3.0}, {150, 1.0}, {400, 0.4}, {900, 0.2}, {1500, 0.1}};
  stack.SetRecordedHistory(history);
  QSlider* slider = work.ReplaySlider();
  ASSERT_TRUE(slider->isEnabled());
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 5);
  slider->setValue(3);
  // takeFirst empties the spy again, so a count of one at a later step belongs to that step alone.
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.takeFirst().at(0).toInt(), 3);
  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.takeFirst().at(0).toInt(), 4);
  // Pressing and releasing the handle where it stands chooses that design
  // once; a drag to another design chooses only that one.
  slider->setSliderDown(true);
  // The value does not change here, so valueChanged is not emitted and the request has to come
  // from the release. That lets the user call up the design on which the handle already stands.
  slider->setSliderDown(false);
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.takeFirst().at(0).toInt(), 4);
  slider->setSliderDown(true);
  // While the handle is held down, a move may not send its own request; the one that counts
  // follows on release and names design 5.
  slider->setSliderPosition(5);
  slider->setSliderDown(false);
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.takeFirst().at(0).toInt(), 5);

  // The design the replay then shows moves the slider without a new request.
  stack.SetReplayPlot({history.begin(), history.begin() + 2});
  // The slider stands at the length of the replayed part: two points mean design 2. If this move
  // sent a request, the replay would answer it by moving the slider again, and the two would feed
  // each other.
  EXPECT_EQ(slider->value(), 2);
  EXPECT_EQ(requests.count(), 0);
  EXPECT_TRUE(work.ReplayLabel()->text().startsWith(QStringLiteral("2 of 5")));
  EXPECT_EQ(work.Plottables().shownDesign->data()->size(), 1);

  // A flow-calculation count selects the improvement in force there.
  struct Case {
    double nfe;
    int improvement;
  };
  // With improvements at 20, 150, 400, 900 and 1500: a count of 5 lies before the first and still
  // gives 1, 150 is met exactly and gives 2, 899 falls just short of the fourth and gives 3, and
  // 5000 is past the end and gives the last.
  for (const Case& c : {Case{5, 1}, Case{150, 2}, Case{899, 3}, Case{5000, 5}}) {
    work.SelectDesignAt(c.nfe);
    ASSERT_EQ(requests.count(), 1) << c.nfe;
    EXPECT_EQ(requests.takeFirst().at(0).toInt(), c.improvement) << c.nfe;
  }

  // A click on the curve: the improvement at the clicked flow calculations.
  window.Replot();
  QCustomPlot* plot = work.HistoryPlot();
  // 600 lies between the improvements at 400 and 900, so the third is in force. The replot just
  // before makes the ranges current; otherwise the pixel would stand for another count.
  const QPoint at(static_cast<int>(plot->xAxis->coordToPixel(600.0)),
                  static_cast<int>(plot->yAxis->coordToPixel(0.4)));
  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.takeFirst().at(0).toInt(), 3);

  // No replay while a run works.
  state.runActive = true;
  // The run flag is looked at when the view updates. SelectDesignAt is tried as well, since it
  // does not pass through the disabled slider and needs its own check.
  stack.update();
  EXPECT_FALSE(slider->isEnabled());
  work.SelectDesignAt(600.0);
  EXPECT_EQ(requests.count(), 0);
  state.runActive = false;
}

// Side panel ------------------------------------------------------------------------------

TEST(WorkViewPanelTest, PanelListsThePictureColumnsWithMeaningsOfTheSymbols) {
  TempCase folder;
  AppState state(folder.Folder());
  // The state is filled by hand, with no run, so that the columns hold the lines looked up below.
  // The kind of geometry matters here, because the names and meanings of the parameters depend on
  // it.
  state.shell.SetGeometryKind(GeometryKind::kParsec);
  state.run->shapeTable.leCamberPoints = 3;
  state.run->shapeTable.scaleFlag = 1;
  state.monitor.Update([](MonitorState& m) {
    m.runStarted = true;
    m.deVariableCount = 2;
    m.bladeCount = 3;
    m.bladeX[3] = 1.0;
    m.optimizerName = "Differential Evolution";
    m.shapeMeasures.thicknessInflections = 1;
    m.shapeMeasures.thicknessInflectionX[0] = 0.5;
  });
  StackWindow window(state);
  window.Stack().update();
  CWorkView& work = window.Work();

  // The same lines as the classic picture's columns.
  EXPECT_EQ(ListTexts(work.StatusList()), StatusColumnLines(window.Stack().Model().Inputs()));
  EXPECT_EQ(ListTexts(work.OptionsList()), OptionsColumnLines(window.Stack().Model().Inputs()));

  struct Case {
    QListWidget* list;
    const char* line;
    const char* meaning;  // part of the tool tip
  };
  // The blanks in front belong to the line and take part in the match. The b8 line is looked up
  // twice, because its tool tip must give both the place of the point and its unit.
  const Case cases[] = {
      {work.StatusList(), "     b8 = ", "thickness curve's second control point"},
      {work.StatusList(), "     b8 = ", "percentage"},
      {work.StatusList(), "     b15 = ", "thickness curve's trailing-edge part"},
      {work.StatusList(), "     b17 = ", "camber line's trailing-edge part"},
      {work.StatusList(), "     rle = ", "leading-edge radius"},
      {work.StatusList(), "  Beta_out = ", "Outlet flow angle"},
      {work.StatusList(), "  NFEs: ", "Evaluations"},
      {work.OptionsList(), "  CR = ", "crossover"},
      {work.OptionsList(), "  NP = ", "population size"},
  };
  for (const Case& c : cases) {
    const QListWidgetItem* item = FindItem(c.list, c.line);
    ASSERT_NE(item, nullptr) << c.line;
    EXPECT_TRUE(item->toolTip().contains(QString::fromLatin1(c.meaning), Qt::CaseInsensitive))
        << c.line << ": " << item->toolTip().toStdString();
  }
  // The inflection lines are told apart by their listing.
  std::vector<QString> inflections;
  for (int i = 0; i < work.StatusList()->count(); ++i) {
    if (work.StatusList()->item(i)->text().contains(QStringLiteral("inflection"))) {
      inflections.push_back(work.StatusList()->item(i)->toolTip());
    }
  }
  // One thickness inflection was published and the camber count was left alone, yet both curves
  // have a line. They are collected in list order, so the thickness line comes first.
  ASSERT_EQ(inflections.size(), 2u);
  EXPECT_TRUE(inflections[0].contains(QStringLiteral("thickness")));
  EXPECT_TRUE(inflections[1].contains(QStringLiteral("camber")));
}

TEST(WorkViewPanelTest, BestVariablesAreNamedByTheDesignVectorLayout) {
  struct Case {
    int optimizeCamber;
    int optimizeThickness;
    int index;
    const char* name;
  };
  // With both curves optimized, the variables 1 to 8 belong to the camber line, 9 to 15 to the
  // thickness, then come stagger at 16 and pitch at 17. Leaving a curve out moves the rest up:
  // without camber t0 is variable 1, and without thickness the stagger is variable 9.
  const Case cases[] = {
      {1, 1, 1, "c0:"},
      {1, 1, 4, "maximum camber"},
      {1, 1, 9, "t0:"},
      {1, 1, 16, "scaled stagger"},
      {1, 1, 17, "pitch-to-chord"},
      {0, 1, 1, "t0:"},
      {0, 1, 3, "maximum half-thickness"},
      {1, 0, 9, "scaled stagger"},
  };
  for (const Case& c : cases) {
    ViewInputs in;
    in.geometryKind = GeometryKind::kBezier;
    in.options.optimizeCamber = c.optimizeCamber;
    in.options.optimizeThickness = c.optimizeThickness;
    // The function gets the whole column and the index of one line, because the heading above a
    // line helps to decide what it means. Index 1 is the second entry, the one built from the
    // case.
    const std::vector<std::string> lines = {"Current Optimization Status",
                                            "   best[" + std::to_string(c.index) + "] = 0.500000"};
    const QString meaning = ColumnLineMeaning(lines, 1, in);
    EXPECT_TRUE(meaning.contains(QString::fromLatin1(c.name))) << c.index << ": " << meaning.toStdString();
  }
}

// A line of the design search means the case's choice, not the spacing of
// the best design that the status column lists under the same word.
TEST(WorkViewMeaningTest, DesignSearchLinesMeanTheCasesChoices) {
  ViewInputs in;
  const std::vector<std::string> lines = {
      "Optimization options", " Design search:", "  Spacing: free (stagger \u00b110\u00b0)",
      "  Polish: on", "  Outlet-angle weight: 10"};
  EXPECT_TRUE(ColumnLineMeaning(lines, 1, in).contains(QStringLiteral("Settings.r")));
  EXPECT_TRUE(ColumnLineMeaning(lines, 2, in).contains(QStringLiteral("first population")));
  EXPECT_TRUE(ColumnLineMeaning(lines, 3, in).contains(QStringLiteral("least squares")));
  EXPECT_TRUE(ColumnLineMeaning(lines, 4, in).contains(QStringLiteral("outlet-angle")));
  // The same word under the status heading has to give another meaning, so a lookup by the text of
  // the line alone would not do.
  const std::vector<std::string> status = {"Current Optimization Status", "Spacing:"};
  EXPECT_TRUE(ColumnLineMeaning(status, 1, in).contains(QStringLiteral("best design")));
}

// Exports -----------------------------------------------------------------------------------

class FinishedRunTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so each has its own folder and its own run and
  // may write into it. A fatal failure in here, also inside RunWithCli, keeps the test body from
  // running.
  void SetUp() override {
    folder.CopyExample("pd-bezier-de");
    RunWithCli(folder);
    std::string error;
    ASSERT_TRUE(ReadCaseView(folder.Dir(), &view, &error)) << error;
    inputs = std::make_unique<ViewInputs>();
    plot = std::make_unique<ConvergencePlot>();
    CaseViewInputs(view, inputs.get(), plot.get());
  }

  TempCase folder;
  CaseView view;
  std::unique_ptr<ViewInputs> inputs;
  std::unique_ptr<ConvergencePlot> plot;
};

TEST_F(FinishedRunTest, DataExportHoldsTheNumbersOfTheResultFiles) {
  // The export works on a model alone, so no window is needed for it.
  ViewModel model(*inputs, *plot);
  auto initial = std::make_unique<BladeProfile>();
  ASSERT_TRUE(BuildInitialContour(folder.Folder(), 0.04, initial.get()));
  model.SetInitialBlade(ToPoints(*initial));
  TempCase out;
  QString error;
  QStringList written;
  ASSERT_TRUE(WriteViewData(model, QString::fromStdString(out.Dir().string()), &error, &written))
      << error.toStdString();
  // Compares names and order at once: a missing, extra or reordered file fails.
  EXPECT_EQ(written, QStringList({"cp-upper.csv", "cp-lower.csv", "target.csv", "blade.csv",
                                  "initial-blade.csv", "convergence.csv"}));

  const Csv upper = ReadCsv(out, "cp-upper.csv");
  const Csv lower = ReadCsv(out, "cp-lower.csv");
  EXPECT_EQ(upper.header, "x/c,Cp");
  EXPECT_EQ(lower.header, "x/c,Cp");
  // The first surface of the contour is the upper one: together the two
  // files are "PresDist.prn" in its order.
  Pairs both = upper.rows;
  both.insert(both.end(), lower.rows.begin(), lower.rows.end());
  ExpectSamePairs(both, ReadPairs(folder.Read("PresDist.prn")), "PresDist.prn");
  const Pairs blade = ReadPairs(folder.Read("Bdata.prn"));
  // A contour of n points has n - 1 elements with one pressure each, so the two surfaces together
  // are one short of the blade's points: 5 points give 4 pressures.
  EXPECT_EQ(upper.rows.size() + lower.rows.size() + 1, blade.size());

  const Csv target = ReadCsv(out, "target.csv");
  EXPECT_EQ(target.header, "x/c,Cp");
  ExpectSamePairs(target.rows, ReadPairs(folder.Read("target.dat")), "target.dat");
  const Csv shape = ReadCsv(out, "blade.csv");
  EXPECT_EQ(shape.header, "x/c,y/c");
  ExpectSamePairs(shape.rows, blade, "Bdata.prn");
  const Csv start = ReadCsv(out, "initial-blade.csv");
  EXPECT_EQ(start.rows.size(), static_cast<size_t>(initial->count));
  const Csv convergence = ReadCsv(out, "convergence.csv");
  EXPECT_EQ(convergence.header, "flow calculations,error");
  ExpectSamePairs(convergence.rows, ReadPairs(folder.Read("ConvHistory.prn")), "ConvHistory.prn");

  // The export must not create a missing folder but fail, and its message has to name the path.
  // The list of written files is left out here, as it is optional.
  EXPECT_FALSE(WriteViewData(model, QString::fromStdString(out.Path("absent").string()), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("absent"))) << error.toStdString();
}

TEST_F(FinishedRunTest, PicturesOfBothLayoutsAreValidFiles) {
  AppState state(folder.Folder());
  ShowFinishedRun(state, *inputs);
  StackWindow window(state);
  CViewStack& stack = window.Stack();
  stack.SetRecordedHistory(view.history);
  stack.update();
  const QSize workSize = stack.WorkView()->size();
  TempCase out;
  // Both layouts are exported while each is on show, four combinations in all, because a hidden
  // widget may have no current layout of its own.
  for (ViewLayout shown : {ViewLayout::kWorkspace, ViewLayout::kClassic}) {
    stack.SetLayout(shown);
    for (ViewLayout which : {ViewLayout::kWorkspace, ViewLayout::kClassic}) {
      const std::string base = std::string(which == ViewLayout::kWorkspace ? "work" : "classic") +
                               (shown == which ? "-shown" : "-hidden");
      SCOPED_TRACE(base);
      QString error;
      const QString png = QString::fromStdString(out.Path(base + ".png").string());
      ASSERT_TRUE(stack.ExportPicture(png, which, &error)) << error.toStdString();
      const QImage image(png);
      ASSERT_FALSE(image.isNull());
      if (which == ViewLayout::kClassic) {
        EXPECT_EQ(image.size(), QSize(1650, 1200));
      } else {
        // Shown or not, the working view is drawn at the size it has in the window.
        EXPECT_EQ(image.size(), workSize);
      }
      // Something is drawn: a fair share of the pixels is not white.
      int drawn = 0;
      // Looks at every fourth pixel in both directions, one in sixteen. The classic picture gives
      // 413 by 300 samples, about 124000, of which more than 500 must not be white.
      for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
      }
      EXPECT_GT(drawn, 500);

      const QString svg = QString::fromStdString(out.Path(base + ".svg").string());
      ASSERT_TRUE(stack.ExportPicture(svg, which, &error)) << error.toStdString();
      EXPECT_TRUE(QSvgRenderer(svg).isValid());
      const std::string text = out.Read(base + ".svg");
      // The axis title is spelt with a small c in one layout and a capital C in the other, so it
      // tells which view was really drawn. It also shows that text stays text in the SVG and is
      // not turned into outlines.
      EXPECT_NE(text.find(which == ViewLayout::kWorkspace ? "Flow calculations" : "Flow Calculations"),
                std::string::npos);
    }
  }
  QString error;
  const QString pdf = QString::fromStdString(out.Path("work.pdf").string());
  ASSERT_TRUE(stack.ExportPicture(pdf, ViewLayout::kWorkspace, &error)) << error.toStdString();
  // A PDF file begins with this mark, so finding it at position 0 shows the format without a PDF
  // reader.
  EXPECT_EQ(out.Read("work.pdf").rfind("%PDF", 0), 0u);
  // The format follows from the end of the file name, and one outside the supported set must be
  // refused with a message.
  EXPECT_FALSE(stack.ExportPicture(QString::fromStdString(out.Path("work.bmp").string()),
                                   ViewLayout::kWorkspace, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("Cannot write")));

  // The clipboard receives the shown view.
  QApplication::clipboard()->clear();
  stack.SetLayout(ViewLayout::kWorkspace);
  stack.CopyToClipboard();
  // The clipboard was emptied before, so an image of the right size can only come from this copy.
  EXPECT_EQ(QApplication::clipboard()->image().size(), stack.WorkView()->size());
}

TEST_F(FinishedRunTest, ClassicPictureFitsTheWindowAndScrollsWhenZoomed) {
  AppState state(folder.Folder());
  ShowFinishedRun(state, *inputs);
  StackWindow window(state, QSize(900, 600));
  CViewStack& stack = window.Stack();
  stack.SetLayout(ViewLayout::kClassic);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // A zoom of 0 stands for fitting the picture to the window; it is no scale itself. The scale
  // then used is asked from the view and lies below 1, since the window is smaller than the
  // picture.
  EXPECT_EQ(stack.ClassicZoom(), 0.0);
  QScrollArea* area = stack.ClassicArea();
  EXPECT_TRUE(area->widgetResizable());
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  EXPECT_LT(stack.ClassicView()->ShownScale(), 1.0);

  stack.SetClassicZoom(2.0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_FALSE(area->widgetResizable());
  // With a fixed zoom the scroll area no longer sets the size of the view, so the view has to take
  // its own size hint, and the bars get a range to scroll over.
  EXPECT_EQ(stack.ClassicView()->size(), stack.ClassicView()->sizeHint());
  EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  stack.SetClassicZoom(0.0);
  EXPECT_TRUE(area->widgetResizable());
}

// korvane --render --layout --------------------------------------------------------------

TEST_F(FinishedRunTest, RenderCommandDrawsEitherLayoutAndRefusesAnUnknownOne) {
  // A default QSize is invalid and marks the rows whose output has no pixel size to compare: the
  // vector files and the refused layout.
  struct Case {
    QStringList layout;
    const char* output;
    int status;
    QSize size;  // of a PNG
  };
  // With no layout given the command must draw the classic picture, so existing calls keep their
  // output. An unknown layout has to end with status 2, apart from the 0 of success.
  const Case cases[] = {
      {{}, "classic.png", 0, QSize(1650, 1200)},
      {{"--layout", "classic"}, "classic2.png", 0, QSize(1650, 1200)},
      {{"--layout", "workspace"}, "work.png", 0, QSize(kWorkViewRenderWidth, kWorkViewRenderHeight)},
      {{"--layout", "workspace"}, "work.svg", 0, QSize()},
      {{"--layout", "workspace"}, "work.pdf", 0, QSize()},
      {{"--layout", "dashboard"}, "bad.png", 2, QSize()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    QProcess korvane;
    // The environment of the test is copied and one variable taken out. If it were passed on, the
    // command could lean on the platform chosen for the test and the check would miss that it
    // needs a screen.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the program chooses offscreen
    korvane.setProcessEnvironment(environment);
    const QString output = QString::fromStdString(folder.Path(c.output).string());
    korvane.start(QStringLiteral(KORVANE_BINARY_DIR "/bin/korvane"),
                  QStringList{QStringLiteral("--render"), output} + c.layout +
                      QStringList{QString::fromStdString(folder.Dir().string())});
    ASSERT_TRUE(korvane.waitForFinished(kWaitMs));
    EXPECT_EQ(korvane.exitCode(), c.status);
    const std::string errors = korvane.readAllStandardError().toStdString();
    if (c.status != 0) {
      // A refusal has to name the word it did not know and leave no file behind. The remaining
      // checks read the output, so they are skipped for this row.
      EXPECT_NE(errors.find("dashboard"), std::string::npos) << errors;
      EXPECT_FALSE(folder.Exists(c.output));
      continue;
    }
    EXPECT_FALSE(folder.Read(c.output).empty()) << errors;
    if (c.size.isValid()) {
      EXPECT_EQ(QImage(output).size(), c.size);
    }
  }
  // Done after the loop, when both vector files exist, because their contents need checks of their
  // own.
  EXPECT_TRUE(QSvgRenderer(QString::fromStdString(folder.Path("work.svg").string())).isValid());
  EXPECT_EQ(folder.Read("work.pdf").rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace korvane
