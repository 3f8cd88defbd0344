#include "app/view_surface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace korvane {

PainterSurface::PainterSurface(QPainter& painter, QPointF topLeft, double scale)
    : painter_(painter), topLeft_(topLeft), scale_(scale > 0.0 ? scale : 1.0) {
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

PainterSurface::~PainterSurface() { Flush(); }

QPointF PainterSurface::Device(int x, int y) const {
  return topLeft_ + QPointF((x - originX_) * scale_, (originY_ - y) * scale_);
}

void PainterSurface::Flush() {
  if (pending_.size() >= 2) painter_.drawPolyline(pending_);
  pending_.clear();
}

void PainterSurface::SetWindowOrigin(int x, int y) {
  Flush();
  originX_ = x;
  originY_ = y;
}

void PainterSurface::MoveTo(int x, int y) {
  Flush();
  current_ = Device(x, y);
}

void PainterSurface::LineTo(int x, int y) {
  const QPointF next = Device(x, y);
  if (pending_.isEmpty()) pending_.append(current_);
  pending_.append(next);
  current_ = next;
}

void PainterSurface::TextOut(int x, int y, const std::string& text) {
  Flush();
  const QPointF corner = Device(x, y);
  const QFontMetricsF metrics(painter_.font(), painter_.device());
  // Text has its own colour, black, whatever pen draws the lines.
  const QPen linePen = painter_.pen();
  painter_.setPen(QPen(Qt::black));
  painter_.drawText(corner + QPointF(0.0, metrics.ascent()), QString::fromStdString(text));
  painter_.setPen(linePen);
}

void PainterSurface::SelectPen(const SurfacePen& pen) {
  Flush();
  QPen qpen(QColor(pen.color.red, pen.color.green, pen.color.blue));
  // The thinnest pen is one logical unit wide rather than one device dot:
  // a single dot vanishes on a high-density screen or a printer.
  qpen.setWidthF(std::max(pen.width, 1) * scale_);
  qpen.setStyle(pen.style == LineStyle::kDotted ? Qt::DotLine : Qt::SolidLine);
  qpen.setCapStyle(pen.style == LineStyle::kDotted ? Qt::FlatCap : Qt::RoundCap);
  qpen.setJoinStyle(Qt::RoundJoin);
  painter_.setPen(qpen);
}

void PainterSurface::SelectFont(int height) {
  Flush();
  // The height is the cell height (ascent plus descent) of the font, as
  // the picture's line spacing assumes; the pixel size is fitted to it.
  const double cell = std::max(1.0, height * scale_);
  QFont font;
  // The columns of the picture are laid out for a narrow face; a condensed
  // form of the default face keeps the long lines of one column clear of
  // the next.
  font.setStretch(QFont::Condensed);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell))));
  const QFontMetricsF metrics(font, painter_.device());
  if (metrics.height() > 0.0) {
    const double fitted = cell * cell / metrics.height();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fitted))));
  }
  painter_.setFont(font);
}

void PainterSurface::SaveSelection() {
  Flush();
  savedPen_ = painter_.pen();
  savedFont_ = painter_.font();
  saved_ = true;
}

void PainterSurface::RestoreSelection() {
  Flush();
  if (!saved_) return;
  painter_.setPen(savedPen_);
  painter_.setFont(savedFont_);
}

// Recording ------------------------------------------------------------------

void RecordingSurface::SetWindowOrigin(int x, int y) {
  originX_ = x;
  originY_ = y;
}

void RecordingSurface::MoveTo(int x, int y) {
  currentX_ = x;
  currentY_ = y;
}

void RecordingSurface::LineTo(int x, int y) {
  lines.push_back(RecordedLine{currentX_, currentY_, x, y, pen, originX_, originY_});
  currentX_ = x;
  currentY_ = y;
}

void RecordingSurface::TextOut(int x, int y, const std::string& text) {
  texts.push_back(RecordedText{x, y, text, fontHeight, pen, originX_, originY_});
}

void RecordingSurface::SelectPen(const SurfacePen& selected) { pen = selected; }

void RecordingSurface::SelectFont(int height) { fontHeight = height; }

void RecordingSurface::SaveSelection() {
  savedPen_ = pen;
  savedFontHeight_ = fontHeight;
  restored = false;
}

void RecordingSurface::RestoreSelection() {
  pen = savedPen_;
  fontHeight = savedFontHeight_;
  restored = true;
}

std::vector<std::string> RecordingSurface::TextsAt(int originX, int originY) const {
  std::vector<std::string> result;
  for (const RecordedText& t : texts) {
    if (t.originX == originX && t.originY == originY) result.push_back(t.text);
  }
  return result;
}

std::vector<RecordedLine> RecordingSurface::LinesAt(int originX, int originY,
                                                    const SurfacePen& selected) const {
  std::vector<RecordedLine> result;
  for (const RecordedLine& l : lines) {
    if (l.originX == originX && l.originY == originY && l.pen == selected) result.push_back(l);
  }
  return result;
}

const RecordedText* RecordingSurface::FindText(const std::string& text) const {
  for (const RecordedText& t : texts) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

}  // namespace korvane
