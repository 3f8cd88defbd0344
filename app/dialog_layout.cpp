#include "app/dialog_layout.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace korvane {
namespace {

// A scroll area that asks for all of its content instead of the platform's
// bounded default (some 36 by 24 lines), so that a dialog on a large screen
// shows everything without scroll bars.
class ContentScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    QSize size(frame, frame);
    if (widget() != nullptr) size += widget()->sizeHint();
    return size;
  }
};

// The room a window's frame and title take around its contents, as far as
// a platform without a window manager can tell.
constexpr int kWindowFrameAllowance = 48;

}  // namespace

QScrollArea* ScrollingContent(QWidget* content, QWidget* parent) {
  auto* area = new ContentScrollArea(parent);
  area->setObjectName(QStringLiteral("contentScrollArea"));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setFocusPolicy(Qt::NoFocus);
  area->setWidget(content);
  return area;
}

void FitToScreen(QDialog* dialog) {
  const QScreen* screen = dialog->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // Styles and fonts reach the widgets when they are polished; the size
  // hints before that are too small.
  dialog->ensurePolished();
  QSize wanted = dialog->sizeHint();
  if (screen == nullptr || !wanted.isValid()) return;
  const QSize room = screen->availableGeometry().size() -
                     QSize(kWindowFrameAllowance / 2, kWindowFrameAllowance);
  if (wanted.height() > room.height()) {
    wanted.rwidth() += dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog);
  }
  dialog->resize(wanted.boundedTo(room).expandedTo(dialog->minimumSizeHint()));
}

}  // namespace korvane
