// The incidence-sweep window: it sweeps the case's blade, plots what the
// CSV holds, and exports the files the command line writes.
#include <QCheckBox>
#include <QLineEdit>

#include <qcustomplot.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/qt_window_services.h"
#include "app/sweep_window.h"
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

}  // namespace
}  // namespace korvane
