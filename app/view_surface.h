// The drawing surface the optimization view paints on.
//
// Coordinates are logical units of 0.01 inch, x growing to the right and y
// growing upward. Each part of the picture moves the window origin first:
// SetWindowOrigin(x, y) makes the logical point (x, y) land in the top-left
// corner of the picture. Lines are drawn from the current point, texts are
// placed by their top-left corner.
//
// Two implementations exist: one that paints through a QPainter (window,
// printer, image, SVG and PDF files) and one that records what is drawn, so
// that tests can read the listings and the plotted lines without looking at
// pixels.
#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QPen>
#include <QFont>

#include <string>
#include <vector>

class QPainter;

namespace korvane {

enum class LineStyle { kSolid, kDotted };

struct SurfaceColor {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const SurfaceColor&) const = default;
};

// Width in logical units; 0 is the thinnest line the device draws.
struct SurfacePen {
  LineStyle style = LineStyle::kSolid;
  int width = 0;
  SurfaceColor color;
  bool operator==(const SurfacePen&) const = default;
};

class ViewSurface {
 public:
  virtual ~ViewSurface() = default;

  virtual void SetWindowOrigin(int x, int y) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual void SelectPen(const SurfacePen& pen) = 0;
  // Fonts are chosen by their height (cell height, logical units); the face
  // is the platform's default.
  virtual void SelectFont(int height) = 0;

  // Remembers the pen and font that were in use before the view started to
  // draw, and puts them back when it is done.
  virtual void SaveSelection() = 0;
  virtual void RestoreSelection() = 0;
};

// Paints through a QPainter. topLeft is the device point of the picture's
// top-left corner, scale the device units per logical unit (the device's
// dots per inch divided by 100 for true size). The painter draws with
// antialiasing; consecutive lines with one pen are joined into one polyline
// so that dotted curves keep their pattern.
class PainterSurface : public ViewSurface {
 public:
  PainterSurface(QPainter& painter, QPointF topLeft, double scale);
  ~PainterSurface() override;
  PainterSurface(const PainterSurface&) = delete;
  PainterSurface& operator=(const PainterSurface&) = delete;

  void SetWindowOrigin(int x, int y) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const std::string& text) override;
  void SelectPen(const SurfacePen& pen) override;
  void SelectFont(int height) override;
  void SaveSelection() override;
  void RestoreSelection() override;

 private:
  QPointF Device(int x, int y) const;
  void Flush();

  QPainter& painter_;
  QPointF topLeft_;
  double scale_;
  int originX_ = 0;
  int originY_ = 0;
  QPointF current_;
  QPolygonF pending_;
  QPen savedPen_;
  QFont savedFont_;
  bool saved_ = false;
};

// One line segment as drawn, in the logical coordinates of its part of the
// picture (the window origin in force when it was drawn).
struct RecordedLine {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  SurfacePen pen;
  int originX = 0;
  int originY = 0;
};

struct RecordedText {
  int x = 0;
  int y = 0;
  std::string text;
  int fontHeight = 0;
  SurfacePen pen;
  int originX = 0;
  int originY = 0;
};

// Records every line and text with the pen, font and origin in force.
class RecordingSurface : public ViewSurface {
 public:
  void SetWindowOrigin(int x, int y) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const std::string& text) override;
  void SelectPen(const SurfacePen& pen) override;
  void SelectFont(int height) override;
  void SaveSelection() override;
  void RestoreSelection() override;

  // The texts drawn with the given window origin, in the order drawn.
  std::vector<std::string> TextsAt(int originX, int originY) const;
  // The lines drawn with the given window origin and pen.
  std::vector<RecordedLine> LinesAt(int originX, int originY, const SurfacePen& pen) const;
  const RecordedText* FindText(const std::string& text) const;

  std::vector<RecordedLine> lines;
  std::vector<RecordedText> texts;
  // The pen and font selected when the recording started; a surface whose
  // view restored its selection ends with them selected again.
  SurfacePen pen{LineStyle::kSolid, 7, SurfaceColor{1, 2, 3}};
  int fontHeight = 99;
  bool restored = false;

 private:
  int originX_ = 0;
  int originY_ = 0;
  int currentX_ = 0;
  int currentY_ = 0;
  SurfacePen savedPen_;
  int savedFontHeight_ = 0;
};

}  // namespace korvane
