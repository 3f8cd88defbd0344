// The log panel: it follows a run's console written from other threads,
// keeps lines whole, and marks the lines that report problems.
#include <QPlainTextEdit>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/log_panel.h"

namespace korvane {
namespace {

TEST(LogPanelTest, WarningLinesAreTheProblemsNotTheReports) {
  struct Case {
    const char* line;
    bool warning;
  };
  const Case cases[] = {
      {"DE warning: D=12, but the design has 17 variables", true},
      {"Error reading Target.r", true},
      {"Cannot write the console log stdout.out in the case folder: denied", true},
      {"No flow solution: the contour is degenerate or its system is singular.", true},
      {"File ConvHistory.prn does not exist", true},
      {"L2 error norm: 0.273509", false},
      {"74-point pressure distribution in file 'PresDist.prn'", false},
      {"Number of constraint failures:  1826", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWarningLine(c.line), c.warning) << c.line;
}

TEST(LogPanelTest, FollowsTheConsoleLineByLine) {
  LogConsole console;
  CLogPanel panel(console);
  // Written from other threads, in pieces that split lines.
  std::vector<std::thread> writers;
  writers.emplace_back([&] { console.Write("Optimizing using Differential Evolution.\n50\n"); });
  for (std::thread& writer : writers) writer.join();
  console.Write("DE warn");
  panel.Poll();
  EXPECT_EQ(panel.PlainText().toStdString(), "Optimizing using Differential Evolution.\n50");
  EXPECT_EQ(panel.WarningCount(), 0);
  console.Write("ing: D=3, but the design has 4 variables\nL2 error norm: 0.5\n");
  panel.Poll();
  EXPECT_EQ(panel.PlainText().toStdString(),
            "Optimizing using Differential Evolution.\n50\n"
            "DE warning: D=3, but the design has 4 variables\nL2 error norm: 0.5");
  EXPECT_EQ(panel.WarningCount(), 1);
  EXPECT_EQ(panel.windowTitle().toStdString(), "Log (1 warning)");

  // Messages and questions the window showed are kept; only messages warn.
  panel.AppendMessage(QStringLiteral("genmax=100 has been attained.\nDo you want to continue?"),
                      true);
  panel.AppendMessage(QStringLiteral("Error reading InterDE.r"), false);
  EXPECT_EQ(panel.WarningCount(), 2);
  EXPECT_NE(panel.PlainText().toStdString().find(
                "[question] genmax=100 has been attained. Do you want to continue?"),
            std::string::npos);

  // A new run starts with an empty log, and what the old one left unread
  // is dropped with it.
  console.Write("left over\n");
  panel.Clear();
  panel.Poll();
  EXPECT_TRUE(panel.PlainText().isEmpty());
  EXPECT_EQ(panel.WarningCount(), 0);
  EXPECT_EQ(panel.windowTitle().toStdString(), "Log");
}

}  // namespace
}  // namespace korvane
