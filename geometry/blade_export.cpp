#include "geometry/blade_export.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/case_files.h"

namespace korvane {
namespace {

// Fewest points of a contour worth writing: a leading edge, a point on each
// surface, the trailing edge and the leading edge again.
constexpr int kMinExportPoints = 5;
// The NACA-layout header words are read into 15-character words.
constexpr size_t kMaxHeaderWord = static_cast<size_t>(kMaxWordLength);
constexpr double kFractionToPercent = 100.0;

void AppendPoint(std::string& text, const char* format, double x, double y) {
  char line[96];
  const int length = std::snprintf(line, sizeof line, format, x, y);
  text.append(line, static_cast<size_t>(length));
}

int TrailingEdge(const BladeProfile& blade) { return (blade.count - 1) / 2; }

// A name line that the Selig reader takes as a name: it must not begin like
// a number or a comment, and it is one line.
std::string NameLine(std::string_view name) {
  std::string line;
  for (const char c : name) line += (c == '\n' || c == '\r') ? ' ' : c;
  const bool readsAsName =
      !line.empty() && std::isalpha(static_cast<unsigned char>(line.front())) != 0;
  return readsAsName ? line : "blade " + line;
}

std::string HeaderWord(std::string_view name) {
  std::string word;
  for (const char c : name) {
    if (word.size() == kMaxHeaderWord) break;
    word += std::isspace(static_cast<unsigned char>(c)) != 0 ? '_' : c;
  }
  return word.empty() ? "blade" : word;
}

std::string SeligText(const BladeProfile& blade, std::string_view name) {
  std::string text = NameLine(name) + "\n";
  const int trailing = TrailingEdge(blade);
  for (int i = trailing; i >= 0; --i) AppendPoint(text, "% .15f % .15f\n", blade.x[i], blade.y[i]);
  for (int i = blade.count - 2; i >= trailing; --i) {
    AppendPoint(text, "% .15f % .15f\n", blade.x[i], blade.y[i]);
  }
  return text;
}

std::string CsvText(const BladeProfile& blade) {
  std::string text = "x,y\n";
  for (int i = 0; i < blade.count; ++i) AppendPoint(text, "%.15f,%.15f\n", blade.x[i], blade.y[i]);
  return text;
}

// One group: its code on a line, then its value on the next.
void Group(std::string& text, int code, std::string_view value) {
  text += std::to_string(code);
  text += '\n';
  text += value;
  text += '\n';
}

void Coordinate(std::string& text, int code, double value) {
  char number[40];
  std::snprintf(number, sizeof number, "%.10f", value);
  Group(text, code, number);
}

// ASCII DXF R12 (AC1009): a header naming the version, and the entities
// section with the polyline on layer 0. A POLYLINE's own point is the
// elevation, always 0; flag 66 says vertices follow, flag 70 = 1 closes it.
std::string DxfText(const BladeProfile& blade) {
  std::string text;
  Group(text, 0, "SECTION");
  Group(text, 2, "HEADER");
  Group(text, 9, "$ACADVER");
  Group(text, 1, "AC1009");
  Group(text, 0, "ENDSEC");
  Group(text, 0, "SECTION");
  Group(text, 2, "ENTITIES");
  Group(text, 0, "POLYLINE");
  Group(text, 8, "0");
  Group(text, 66, "1");
  Coordinate(text, 10, 0.0);
  Coordinate(text, 20, 0.0);
  Coordinate(text, 30, 0.0);
  Group(text, 70, "1");
  for (int i = 0; i + 1 < blade.count; ++i) {
    Group(text, 0, "VERTEX");
    Group(text, 8, "0");
    Coordinate(text, 10, blade.x[i]);
    Coordinate(text, 20, blade.y[i]);
    Coordinate(text, 30, 0.0);
  }
  Group(text, 0, "SEQEND");
  Group(text, 8, "0");
  Group(text, 0, "ENDSEC");
  Group(text, 0, "EOF");
  return text;
}

// Both surfaces from the leading to the trailing edge, each with both edge
// points; the reader stores the second one backwards without its trailing
// edge, which gives the contour again.
std::string NacaTargetText(const BladeProfile& blade, std::string_view name) {
  const int trailing = TrailingEdge(blade);
  const int surfacePoints = trailing + 1;
  std::string text = "NACA " + HeaderWord(name) + " profile\n";
  text += std::to_string(surfacePoints) + "\n";
  for (int i = 0; i <= trailing; ++i) {
    AppendPoint(text, "% .8f % .8f\n", kFractionToPercent * blade.x[i],
                kFractionToPercent * blade.y[i]);
  }
  text += std::to_string(blade.count - trailing) + "\n";
  for (int i = blade.count - 1; i >= trailing; --i) {
    AppendPoint(text, "% .8f % .8f\n", kFractionToPercent * blade.x[i],
                kFractionToPercent * blade.y[i]);
  }
  return text;
}

std::string TwoColumnText(const BladeProfile& blade) {
  std::string text;
  for (int i = 0; i < blade.count; ++i)
    AppendPoint(text, "% .10f % .10f\n", blade.x[i], blade.y[i]);
  return text;
}

}  // namespace

Status CheckExportContour(const BladeProfile& blade) {
  if (blade.count < kMinExportPoints || blade.count > kMaxContourPoints) {
    return Status::Error("the contour has " + std::to_string(blade.count) + " points; " +
                         std::to_string(kMinExportPoints) + " to " +
                         std::to_string(kMaxContourPoints) + " can be written");
  }
  if (blade.count % 2 == 0) {
    return Status::Error("the contour has an even number of points (" +
                         std::to_string(blade.count) +
                         "), so no point is its trailing edge at the middle");
  }
  for (int i = 0; i < blade.count; ++i) {
    if (!std::isfinite(blade.x[i]) || !std::isfinite(blade.y[i])) {
      return Status::Error("point " + std::to_string(i + 1) + " of the contour is not a number");
    }
  }
  const int last = blade.count - 1;
  if (blade.x[0] != blade.x[last] || blade.y[0] != blade.y[last]) {
    return Status::Error("the contour is not closed: its last point differs from its first");
  }
  return Status::Ok();
}

std::string BladeFileText(BladeFileFormat format, const BladeProfile& blade,
                          std::string_view name) {
  switch (format) {
    case BladeFileFormat::kSelig:
      return SeligText(blade, name);
    case BladeFileFormat::kCsv:
      return CsvText(blade);
    case BladeFileFormat::kDxf:
      return DxfText(blade);
    case BladeFileFormat::kNacaTarget:
      return NacaTargetText(blade, name);
    case BladeFileFormat::kTwoColumnTarget:
      return TwoColumnText(blade);
  }
  return {};
}

Status WriteBladeFile(const std::filesystem::path& path, BladeFileFormat format,
                      const BladeProfile& blade, std::string_view name) {
  if (Status checked = CheckExportContour(blade); !checked) {
    return Status::Error("cannot write " + path.string() + ": " + checked.message);
  }
  return WriteWholeFile(path, BladeFileText(format, blade, name));
}

}  // namespace korvane
