// The incidence-sweep window: it sweeps the case's blade, plots what the
// CSV holds, and exports the files the command line writes.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <qcustomplot.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/qt_window_services.h"
#include "app/sweep_window.h"
#include "run/case_blade_text.h"
#include "run/case_view.h"
#include "tests/support/example_run.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

TEST(SweepWindowTest, SweepsTheCaseBladeAndExportsItsFigures) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  QtWindowServices services;
  std::vector<std::string> messages;
  services.SetAnswerer([&](std::string_view text, MessageButtons) {
    messages.emplace_back(text);
    return MessageAnswer::kOk;
  });
  CSweepWindow window(folder.Folder(), 0.04, services);
  // The case's own spacing is proposed.
  EXPECT_EQ(window.PitchChordEdit()->text().toStdString(), "0.8");
  window.RangeEdit()->setText(QStringLiteral("20:40:5"));
  window.LayersCheck()->setChecked(true);
  ASSERT_TRUE(window.Sweep()) << (messages.empty() ? "" : messages.back());
  ASSERT_EQ(window.Result().points.size(), 5u);
  EXPECT_EQ(window.Plot()->graph(0)->data()->size(), 5);
  EXPECT_TRUE(window.Result().layers);

  ASSERT_TRUE(window.ExportCsv(QString::fromStdString(folder.Path("sweep.csv").string())));
  ASSERT_TRUE(window.ExportSvg(QString::fromStdString(folder.Path("sweep.svg").string())));
  EXPECT_EQ(folder.Read("sweep.csv"), SweepCsv(window.Result()));
  EXPECT_EQ(folder.Read("sweep.svg").rfind("<svg", 0), 0u);

  // A reversed step is refused with the reason, and the figures stay.
  window.RangeEdit()->setText(QStringLiteral("40:20:5"));
  EXPECT_FALSE(window.Sweep());
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("runs away"), std::string::npos) << messages.back();
  EXPECT_EQ(window.Result().points.size(), 5u);
}

// A finished case whose run moved the blade and its spacing: the window
// proposes the run's final spacing, sweeps the best blade at it to the last
// digit, and the summary and the drawing's title say so; a spacing typed in
// is said to be chosen for the sweep.
TEST(SweepWindowTest, FinishedCaseSweepsTheBestBladeAtItsFinalSpacing) {
  testing::ExampleRun run("pd-bezier-de");
  ASSERT_EQ(run.Run(2), RunOutcome::kCompleted);
  CaseView view;
  std::string why;
  ASSERT_TRUE(ReadCaseView(run.folder.Dir(), &view, &why)) << why;
  ASSERT_TRUE(view.finalSpacing.has_value());
  ASSERT_GT(std::abs(view.finalSpacing->pitchChord - view.initialPitchChord), 1e-4);

  QtWindowServices services;
  std::vector<std::string> messages;
  services.SetAnswerer([&](std::string_view text, MessageButtons) {
    messages.emplace_back(text);
    return MessageAnswer::kOk;
  });
  CSweepWindow window(run.folder.Folder(), 0.04, services);
  EXPECT_EQ(window.PitchChordEdit()->text().toDouble(), view.finalSpacing->pitchChord);
  ASSERT_FALSE(window.SweptBlade().isEmpty()) << (messages.empty() ? "" : messages.back());
  const std::string used = "the best blade of the finished run (Bdata.prn)" +
                           SpacingPhrase(view.finalSpacing->pitchChord, view.finalSpacing->staggerDeg) +
                           " (the run's final spacing)";
  EXPECT_EQ(window.SweptBlade().toStdString(), used);
  EXPECT_EQ(window.Summary()->text().toStdString().rfind("Swept " + used + ";", 0), 0u);
  ASSERT_TRUE(window.ExportSvg(QString::fromStdString(run.folder.Path("sweep.svg").string())));
  EXPECT_NE(run.folder.Read("sweep.svg").find(">Off-design sweep of " + used + "</text>"),
            std::string::npos);

  window.PitchChordEdit()->setText(QStringLiteral("1.2"));
  ASSERT_TRUE(window.Sweep());
  EXPECT_NE(window.SweptBlade().toStdString().find("at pitch/chord 1.2, stagger"), std::string::npos);
  EXPECT_NE(window.SweptBlade().toStdString().find("(chosen for this sweep; the blade's own is pitch/chord"),
            std::string::npos)
      << window.SweptBlade().toStdString();
}

}  // namespace
}  // namespace korvane
