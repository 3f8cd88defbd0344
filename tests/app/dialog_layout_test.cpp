// How the option dialogs fit a small or highly scaled screen: each opens no
// larger than the screen, its fields scroll while OK and Cancel stay in
// view, and Tab brings a field that lies outside the visible part into it.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/constraints_dialog.h"
#include "app/geometry_dialog.h"
#include "app/optimization_dialog.h"
#include "app/target_dialog.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

struct Made {
  std::unique_ptr<QDialog> dialog;
  QWidget* ok = nullptr;
  QWidget* cancel = nullptr;
};

class DialogLayoutTest : public ::testing::Test {
 protected:
  DialogLayoutTest() : state(folder.Folder()) {}

  // The four option dialogs, each with its OK and Cancel buttons, made
  // with the given font scale (the font is set before the dialog is made,
  // as a scaled desktop does).
  std::vector<std::pair<std::string, std::function<Made()>>> Dialogs() {
    return {
        {"geometry",
         [this] {
           auto d = std::make_unique<CGeometryDlg>(state, services);
           Made made{nullptr, d->OkButton(), d->CancelButton()};
           made.dialog = std::move(d);
           return made;
         }},
        {"optimization",
         [this] {
           auto d = std::make_unique<COptimizationDlg>(services);
           Made made{nullptr, d->OkButton(), d->CancelButton()};
           made.dialog = std::move(d);
           return made;
         }},
        {"target",
         [this] {
           auto d = std::make_unique<CTargetDlg>(state, services, console);
           Made made{nullptr, d->OkButton(), d->CancelButton()};
           made.dialog = std::move(d);
           return made;
         }},
        {"constraints",
         [this] {
           auto d = std::make_unique<CConstraintsDlg>(services);
           Made made{nullptr, d->Control(CConstraintsDlg::kOkId),
                     d->Control(CConstraintsDlg::kCancelId)};
           made.dialog = std::move(d);
           return made;
         }},
    };
  }

  TempCase folder;
  AppState state;
  ScriptedServices services;
  NullConsole console;
};

// The font of a desktop scaled by the given factor, for the dialogs made
// while it lives.
class ScaledFont {
 public:
  explicit ScaledFont(double scale) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSizeF(font.pointSizeF() * scale);
    QApplication::setFont(font);
  }
  ~ScaledFont() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

TEST_F(DialogLayoutTest, DialogsFitTheScreenAndScrollTheirFields) {
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  for (double scale : {1.0, 2.0}) {
    ScaledFont font(scale);
    for (auto& [name, make] : Dialogs()) {
      SCOPED_TRACE(name + " at " + std::to_string(scale));
      Made made = make();
      QDialog& dialog = *made.dialog;
      dialog.show();
      QApplication::processEvents();
      EXPECT_LE(dialog.width(), screen.width());
      EXPECT_LE(dialog.height(), screen.height());

      // OK and Cancel lie inside the dialog, outside the scrolled part.
      auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("contentScrollArea"));
      ASSERT_NE(area, nullptr);
      for (QWidget* button : {made.ok, made.cancel}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(area->isAncestorOf(button));
        const QRect inDialog(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog));
      }
      // The fields keep the room they need and scroll when it is not there.
      QWidget* content = area->widget();
      EXPECT_GE(content->width(), content->minimumSizeHint().width());
      EXPECT_GE(content->height(), content->minimumSizeHint().height());
      const bool cut = content->width() > area->viewport()->width() ||
                       content->height() > area->viewport()->height();
      EXPECT_EQ(cut, area->verticalScrollBar()->maximum() > 0 ||
                         area->horizontalScrollBar()->maximum() > 0);
      // The geometry fields at twice the size are more than the screen holds.
      if (name == "geometry" && scale > 1.0) {
        EXPECT_TRUE(cut);
      }
    }
  }
}

// Tab moves through the fields and scrolls the one it reaches into view.
TEST_F(DialogLayoutTest, TabBringsTheNextFieldIntoView) {
  ScaledFont font(2.0);
  CGeometryDlg dialog(state, services);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QApplication::processEvents();
  auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("contentScrollArea"));
  ASSERT_NE(area, nullptr);
  // The last row of the camber table, far below the visible part.
  const CGeometryDlg::RowSpec& alpha = CGeometryDlg::kRows[0];
  dialog.Edit(alpha.lowerId)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QWidget* reached = QApplication::focusWidget();
  ASSERT_EQ(reached, dialog.Edit(alpha.upperId));
  // The area scrolls the field's text cursor into view.
  const QRect cursor = reached->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QRect inViewport(reached->mapTo(area->viewport(), cursor.topLeft()), cursor.size());
  EXPECT_TRUE(area->viewport()->rect().contains(inViewport));
  EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace korvane
