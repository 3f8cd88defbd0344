#include "flow/contour_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "base/case_files.h"
#include "flow/cascade_solver.h"

namespace korvane {
namespace {

// Two points closer than this fraction of the contour's extent coincide.
constexpr double kCoincidenceTolerance = 1e-9;
// How near (a fraction of the chord) an airfoil file's middle point must lie
// to its foremost point to be taken as the leading edge the file lists.
constexpr double kListedNoseTolerance = 0.005;
// Room for the raw points of a file: one more than a contour may hold, so
// that an open trailing edge (which adds no point) and the count of an
// overlong file can still be told.
constexpr int kMaxRawPoints = kMaxContourPoints + 1;

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;

struct RawPoint {
  double x = 0.0;
  double y = 0.0;
  int line = 0;  // source line; 0 for a point inserted by the reader
};

std::string Format(const char* format, double a, double b) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

int ParseNumber(std::string_view token, double* value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  const char* first = token.data();
  const char* last = token.data() + token.size();
  const auto result = std::from_chars(first, last, *value);
  return result.ec == std::errc() && result.ptr == last && std::isfinite(*value) ? 1 : 0;
}

// Splits a line at blanks and tabs into at most `room` tokens; returns the
// number of tokens found (which may exceed room).
int SplitTokens(std::string_view line, std::string_view* tokens, int room) {
  int count = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (count < room) tokens[count] = line.substr(start, i - start);
    ++count;
  }
  return count;
}

double Distance(const RawPoint& a, const RawPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Splits the longest elements of a surface at their midpoints until it has
// `wanted` points; the shape stays the same.
void Refine(std::vector<RawPoint>& surface, size_t wanted) {
  while (surface.size() < wanted) {
    size_t longest = 0;
    for (size_t i = 1; i + 1 < surface.size(); ++i) {
      if (Distance(surface[i], surface[i + 1]) > Distance(surface[longest], surface[longest + 1])) {
        longest = i;
      }
    }
    const RawPoint mid{(surface[longest].x + surface[longest + 1].x) / 2.0,
                       (surface[longest].y + surface[longest + 1].y) / 2.0, 0};
    surface.insert(surface.begin() + static_cast<long>(longest) + 1, mid);
  }
}

// Splits a closed contour (first point = last point = leading edge) at its
// trailing edge and gives both surfaces the same number of elements, as the
// solver pairs element n of one surface with element E + 1 - n of the other
// and takes the middle point as the trailing edge. The trailing edge is the
// point farthest from the leading edge; a contour that already has it at the
// middle point stays as it is. Returns false with a message when the
// contour has no clear trailing edge; *note tells what was changed.
bool BalanceSurfaces(std::vector<RawPoint>& contour, std::string* message, std::string* note) {
  const size_t last = contour.size() - 1;
  const RawPoint& leading = contour.front();
  size_t trailing = 0;
  double farthest = 0.0;
  for (size_t i = 1; i < last; ++i) {
    const double d = Distance(leading, contour[i]);
    if (d > farthest) {
      farthest = d;
      trailing = i;
    }
  }
  // The middle point of a balanced contour counts as its trailing edge when
  // it is as far out as the farthest point but for rounding.
  constexpr double kSameDistance = 1e-9;
  const size_t middle = last / 2;
  if (last % 2 == 0 && Distance(leading, contour[middle]) >= farthest * (1.0 - kSameDistance)) {
    return true;
  }
  if (trailing < 2 || trailing + 2 > last) {
    *message = "no clear trailing edge: the point farthest from the leading edge is next to it";
    return false;
  }
  for (size_t i = 1; i < last; ++i) {
    const bool neighbour = i + 1 >= trailing && i <= trailing + 1;
    if (!neighbour && Distance(leading, contour[i]) >= farthest * (1.0 - kSameDistance)) {
      *message = "no clear trailing edge: points " + std::to_string(trailing + 1) + " and " +
                 std::to_string(i + 1) + " are equally far from the leading edge";
      return false;
    }
  }
  // Both surfaces from the leading edge to the trailing edge.
  std::vector<RawPoint> first(contour.begin(), contour.begin() + static_cast<long>(trailing) + 1);
  std::vector<RawPoint> second(contour.rbegin(),
                               contour.rbegin() + static_cast<long>(last - trailing) + 1);
  const size_t firstElements = first.size() - 1;
  const size_t secondElements = second.size() - 1;
  const size_t points = std::max(first.size(), second.size());
  Refine(first, points);
  Refine(second, points);
  contour = first;
  for (size_t i = second.size() - 1; i-- > 0;) contour.push_back(second[i]);
  *note = "the surfaces had " + std::to_string(firstElements) + " and " +
          std::to_string(secondElements) + " elements; the shorter one was re-sampled to " +
          std::to_string(points - 1) + " (points inserted on its longest elements)";
  return true;
}

Status Reject(ContourPoints* out, std::string message) {
  out->count = 0;
  out->layout.clear();
  return Status::Error(std::move(message));
}

// The byte-order mark that some editors put at the start of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Status ParseContourText(std::string_view text, ContourPoints* out) {
  // Left in place, the mark would make the first line a name line.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<RawPoint> raw;
  raw.reserve(kMaxRawPoints + 1);
  int total = 0;  // points in the file, also beyond the room kept
  bool named = false;
  std::string name;  // the name line, when there is one
  bool first = true;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view tokens[3];
    const int count = SplitTokens(line, tokens, 3);
    if (count == 0 || tokens[0].front() == '#') continue;

    double x = 0.0, y = 0.0;
    const bool leadingNumber = ParseNumber(tokens[0], &x) != 0;
    if (first) {
      first = false;
      // A first line that does not begin with a number names an airfoil.
      if (!leadingNumber) {
        named = true;
        name = std::string(line);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        name.erase(0, name.find_first_not_of(" \t"));
        continue;
      }
    }
    for (int t = 0; t < std::min(count, 2); ++t) {
      double value = 0.0;
      if (!ParseNumber(tokens[t], &value)) {
        return Reject(out,
                      "line " + std::to_string(lineNumber) + ": '" + std::string(tokens[t]) +
                          "' is not a number");
      }
    }
    if (count != 2) {
      return Reject(out,
                    "line " + std::to_string(lineNumber) + ": expected two numbers (x y), found " +
                        std::to_string(count));
    }
    ParseNumber(tokens[1], &y);
    ++total;
    if (static_cast<int>(raw.size()) < kMaxRawPoints + 1) raw.push_back({x, y, lineNumber});
  }

  // A Lednicer file: after its name, a line with the point counts of the
  // two surfaces ("61. 61."), then each surface from the leading edge to
  // the trailing edge. The counts are whole numbers larger than any
  // coordinate of a section in chords; they must add up to the points that
  // follow.
  bool lednicer = false;
  size_t lednicerUpper = 0;
  if (!raw.empty()) {
    const RawPoint counts = raw.front();
    const bool whole = counts.x == std::floor(counts.x) && counts.y == std::floor(counts.y) &&
                       counts.x >= 2.0 && counts.y >= 2.0 && counts.x <= kMaxContourPoints &&
                       counts.y <= kMaxContourPoints;
    double extent = 0.0;
    for (size_t i = 1; i < raw.size(); ++i) {
      extent = std::max({extent, std::abs(raw[i].x), std::abs(raw[i].y)});
    }
    if (whole && raw.size() > 1 && counts.x > extent && counts.y > extent) {
      const int listed = static_cast<int>(counts.x + counts.y);
      if (listed != total - 1) {
        return Reject(out, "line " + std::to_string(counts.line) + " reads as the point counts of a "
                               "Lednicer file (" + Format("%g and %g", counts.x, counts.y) +
                               "), but " + std::to_string(total - 1) +
                               " points follow it, not " + std::to_string(listed));
      }
      lednicer = true;
      lednicerUpper = static_cast<size_t>(counts.x);
      raw.erase(raw.begin());
      --total;
    }
  }

  if (total < kMinFlowPoints) {
    return Reject(out,
                  "the contour has " + std::to_string(total) + " points; at least " +
                      std::to_string(kMinFlowPoints) + " are needed");
  }
  if (total > kMaxContourPoints) {
    return Reject(out,
                  "the contour has " + std::to_string(total) + " points; at most " +
                      std::to_string(kMaxContourPoints) + " are allowed");
  }

  double lowX = raw[0].x, highX = raw[0].x, lowY = raw[0].y, highY = raw[0].y;
  for (const RawPoint& p : raw) {
    lowX = std::min(lowX, p.x);
    highX = std::max(highX, p.x);
    lowY = std::min(lowY, p.y);
    highY = std::max(highY, p.y);
  }
  const double tolerance = kCoincidenceTolerance * std::max(highX - lowX, highY - lowY);
  if (lednicer) {
    // Into the Selig order: the upper surface from the trailing edge to the
    // leading edge, then the lower one on to its trailing edge; a leading
    // edge both surfaces list is kept once.
    std::vector<RawPoint> upper(raw.begin(), raw.begin() + static_cast<long>(lednicerUpper));
    std::vector<RawPoint> lower(raw.begin() + static_cast<long>(lednicerUpper), raw.end());
    if (Distance(upper.front(), lower.front()) > kListedNoseTolerance * (highX - lowX)) {
      return Reject(out, "the two surfaces of the Lednicer file start at different points, " +
                             Format("(%g, %g)", upper.front().x, upper.front().y) + " on line " +
                             std::to_string(upper.front().line) + " and " +
                             Format("(%g, %g)", lower.front().x, lower.front().y) + " on line " +
                             std::to_string(lower.front().line) +
                             ": each surface runs from the leading edge to the trailing edge");
    }
    raw.assign(upper.rbegin(), upper.rend());
    const bool sharedNose = Distance(upper.front(), lower.front()) <= tolerance;
    raw.insert(raw.end(), lower.begin() + (sharedNose ? 1 : 0), lower.end());
  }
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
    if (Distance(raw[i], raw[i + 1]) <= tolerance) {
      return Reject(out,
                    "line " + std::to_string(raw[i + 1].line) + " repeats the point of line " +
                        std::to_string(raw[i].line) + " (coincident consecutive points)");
    }
  }
  const bool closed = Distance(raw.front(), raw.back()) <= tolerance;
  // Every layout starts at an end of the section, the leading or the
  // trailing edge: the first point is (but for the round of a nose) as far
  // from some point as any two points are apart. A list that starts half-way
  // along a surface would otherwise be split at the wrong points and give a
  // wrong flow without a word.
  {
    double span = 0.0;
    double fromFirst = 0.0;
    for (size_t i = 0; i < raw.size(); ++i) {
      fromFirst = std::max(fromFirst, Distance(raw.front(), raw[i]));
      for (size_t k = i + 1; k < raw.size(); ++k) span = std::max(span, Distance(raw[i], raw[k]));
    }
    constexpr double kEndTolerance = 0.01;  // of the span
    if (fromFirst < span * (1.0 - kEndTolerance)) {
      return Reject(out, "the first point " + Format("(%g, %g)", raw.front().x, raw.front().y) +
                             " on line " + std::to_string(raw.front().line) +
                             " is neither the leading nor the trailing edge: a contour starts at "
                             "its leading edge, a Selig file at its trailing edge");
    }
  }

  // The leading edge of an airfoil file is its foremost point; a named file
  // whose points already start there is a plain contour with a title.
  size_t leading = 0;
  for (size_t i = 1; i < raw.size(); ++i) {
    if (raw[i].x < raw[leading].x) leading = i;
  }
  // A file with two equal halves lists its leading edge as its middle
  // point. A cambered section with a round nose reaches a little ahead of
  // that point, so the foremost point is a neighbour of it; the file's own
  // surfaces start at the listed point, and a blade written by this program
  // comes back point for point.
  // A file without a name line is told by its first point: one that starts
  // at the trailing edge (the aftmost point) and has its foremost point
  // inside is in the Selig order; any other lists a contour from its
  // leading edge.
  const double nearEdge = kListedNoseTolerance * (highX - lowX);
  const bool startsAtTrailingEdge = raw.front().x >= highX - nearEdge;
  const bool airfoilOrder = named || lednicer || startsAtTrailingEdge;
  const size_t middle = raw.size() / 2;
  if (airfoilOrder && raw.size() % 2 == 1 && middle != leading &&
      Distance(raw[middle], raw[leading]) <= nearEdge) {
    leading = middle;
  }
  if (lednicer) leading = lednicerUpper - 1;
  const bool selig = airfoilOrder && leading != 0 && leading + 1 != raw.size();

  std::vector<RawPoint> contour;
  contour.reserve(kMaxContourPoints + 2);
  if (selig) {
    // Upper surface from the leading edge to the trailing edge, and lower
    // surface from the trailing edge (the upper one when the edge is
    // closed) back to the leading edge.
    std::vector<RawPoint> upper(raw.rend() - static_cast<long>(leading) - 1, raw.rend());
    std::vector<RawPoint> lower(raw.begin() + static_cast<long>(leading), raw.end());
    // Both lists run from the leading edge to the trailing edge.
    if (closed) lower.back() = upper.back();
    const size_t points = std::max(upper.size(), lower.size());
    Refine(upper, points);
    Refine(lower, points);
    contour = upper;
    const size_t skip = closed ? 1 : 0;
    for (size_t i = lower.size() - 1 - skip; i + 1 > 0; --i) contour.push_back(lower[i]);
  } else {
    if (!closed) {
      return Reject(out,
                    "the contour is not closed: the last point " +
                        Format("(%g, %g)", raw.back().x, raw.back().y) + " differs from the first " +
                        Format("(%g, %g)", raw.front().x, raw.front().y));
    }
    contour = raw;
    contour.back() = contour.front();
  }
  if (static_cast<int>(contour.size()) > kMaxContourPoints) {
    return Reject(out,
                  "the contour has " + std::to_string(contour.size()) + " points once ordered; at most " +
                      std::to_string(kMaxContourPoints) + " are allowed");
  }

  // Upper surface first means clockwise: a positive enclosed area says the
  // contour runs the other way round.
  double area = 0.0;
  for (size_t i = 0; i + 1 < contour.size(); ++i) {
    area += contour[i].x * contour[i + 1].y - contour[i + 1].x * contour[i].y;
  }
  if (area > 0.0) std::reverse(contour.begin(), contour.end());

  out->note.clear();
  if (!selig) {
    std::string message;
    if (!BalanceSurfaces(contour, &message, &out->note)) return Reject(out, message);
    if (static_cast<int>(contour.size()) > kMaxContourPoints) {
      return Reject(out,
                    "the contour has " + std::to_string(contour.size()) +
                        " points once its surfaces are balanced; at most " +
                        std::to_string(kMaxContourPoints) + " are allowed");
    }
  }

  const std::string named_ = named ? " (name line '" + name + "')" : std::string(" (no name line)");
  if (lednicer) {
    out->layout = "Lednicer layout" + named_ + ", " + std::to_string(lednicerUpper) + " and " +
                  std::to_string(total - static_cast<int>(lednicerUpper)) + " points";
  } else if (selig) {
    out->layout = "Selig layout" + named_ + ", " + std::to_string(total) + " points";
  } else {
    out->layout = "contour from the leading edge" + named_ + ", " + std::to_string(total) + " points";
  }
  out->count = static_cast<int>(contour.size());
  out->inserted.fill(0);
  for (int j = 1; j <= out->count; ++j) {
    out->x[j] = contour[j - 1].x;
    out->y[j] = contour[j - 1].y;
    // The closing point repeats the first, which is the reader's own.
    out->inserted[j] = contour[j - 1].line == 0 && j != out->count ? 1 : 0;
  }
  return Status::Ok();
}

Status PrepareContourStations(const ContourPoints& read, const ContourStationOptions& options,
                              PreparedContour* out, PairedStationScratch& scratch) {
  if (options.points < kMinProfilePoints || options.points > kMaxProfilePoints ||
      options.points % 2 == 0) {
    return Status::Error("the paired contour has an odd number of points from " +
                         std::to_string(kMinProfilePoints) + " to " +
                         std::to_string(kMaxProfilePoints) + ", not " +
                         std::to_string(options.points));
  }
  if (options.keepPoints && options.pointsAsked) {
    return Status::Error("a count of paired stations and the contour's own points exclude each other");
  }
  const bool face = !options.pointsAsked && ContourSurfacesFace(read.count, read.x.data(), read.y.data());
  out->warning.clear();
  out->pairing = StationPairing{};
  // A blunt trailing edge (the even layout, its base the middle element) is
  // closed at the middle of the base, where the Kutta condition then acts
  // as on a sharp edge; the two halves of the base face each other.
  if (face && !options.keepPoints && read.count % 2 == 0) {
    if (read.count + 1 > kMaxContourPoints) {
      return Status::Error("the contour has " + std::to_string(read.count) +
                           " points; closing its blunt trailing edge needs one more, and at most " +
                           std::to_string(kMaxContourPoints) + " are allowed");
    }
    ContourPoints& closed = out->contour;
    const int upperEnd = read.count / 2;
    closed = read;
    closed.count = read.count + 1;
    for (int k = read.count; k > upperEnd; --k) {
      closed.x[k + 1] = read.x[k];
      closed.y[k + 1] = read.y[k];
      closed.inserted[k + 1] = read.inserted[k];
    }
    closed.x[upperEnd + 1] = 0.5 * (read.x[upperEnd] + read.x[upperEnd + 1]);
    closed.y[upperEnd + 1] = 0.5 * (read.y[upperEnd] + read.y[upperEnd + 1]);
    closed.inserted[upperEnd + 1] = 0;
    out->sampling = ContourSampling::kOwnPaired;
    const double chord = std::hypot(closed.x[upperEnd + 1] - read.x[1], closed.y[upperEnd + 1] - read.y[1]);
    const double base = std::hypot(read.x[upperEnd + 1] - read.x[upperEnd],
                                   read.y[upperEnd + 1] - read.y[upperEnd]) /
                        chord;
    char text[200];
    std::snprintf(text, sizeof text,
                  "contour: solved on its own %d points (paired stations), its blunt trailing edge, "
                  "%.3g %% of the chord, closed at the middle of the base",
                  read.count, base * 100.0);
    out->said = text;
    return Status::Ok();
  }
  if (face || options.keepPoints) {
    out->contour = read;
    out->sampling = face ? ContourSampling::kOwnPaired : ContourSampling::kOwnUnpaired;
    out->said = "contour: solved on its own " + std::to_string(read.count) + " points" +
                (face ? " (paired stations)" : " (--keep-points)");
    if (!face) {
      out->warning =
          "the surfaces' points do not face each other: the result depends on how the contour "
          "is sampled (without --keep-points it is re-sampled onto paired stations)";
    }
    return Status::Ok();
  }
  ContourPoints& paired = out->contour;
  paired.note.clear();
  paired.inserted.fill(0);
  const Status done =
      PairContourStations(read.count, read.x.data(), read.y.data(), read.inserted.data(),
                          options.points, paired.x.data(), paired.y.data(), &out->pairing, scratch);
  if (!done) {
    paired.count = 0;
    return Status::Error("cannot re-sample the contour onto paired stations: " + done.message);
  }
  paired.count = out->pairing.count;
  out->sampling = ContourSampling::kResampled;
  out->said = "contour: re-sampled onto " + std::to_string(paired.count) + " paired stations (" +
              (options.pointsAsked ? std::string("as asked")
                                   : std::string("the surfaces' points did not face each other"));
  if (out->pairing.bluntTrailingEdge) {
    char base[96];
    std::snprintf(base, sizeof base,
                  "; its blunt trailing edge, %.3g %% of the chord, closed at the middle of the base",
                  out->pairing.baseLength * 100.0);
    out->said += base;
  }
  out->said += ")";
  return Status::Ok();
}

Status ReadContourFile(const std::string& path, ContourPoints* out) {
  // Only a regular file: a FIFO or a device would block or never end.
  std::FILE* file = OpenRegularFile(path);
  if (file == nullptr) return Reject(out, "cannot open contour file " + path);
  std::string text;
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
  const bool bad = std::ferror(file) != 0;
  std::fclose(file);
  if (bad) return Reject(out, "cannot read contour file " + path);
  return ParseContourText(text, out);
}

Status CheckPitchChord(double pitchChord) {
  if (pitchChord >= kMinPitchChord) return Status::Ok();
  return Status::Error(Format("pitch/chord ratio %g is below the smallest allowed, %g", pitchChord,
                              kMinPitchChord));
}

Status CheckInletVelocity(double inletVelocity) {
  if (inletVelocity > 0.0 && std::isfinite(inletVelocity)) return Status::Ok();
  return Status::Error(Format("inlet velocity %g must be a positive number", inletVelocity, 0.0));
}

int RunContourAnalysis(const ContourAnalysisRequest& request, Console& out, Console& err,
                       ContourAnalysis* kept) {
  for (const Status& check : {CheckPitchChord(request.pitchChord), CheckInletVelocity(request.W1)}) {
    if (!check) {
      err.Print("%s\n", check.message.c_str());
      return kExitBadInput;
    }
  }
  ContourAnalysis local;
  if (kept == nullptr) kept = &local;
  ContourPoints& contour = kept->contour;
  const Status read = ReadContourFile(request.contourFile, &contour);
  if (!read) {
    err.Print("%s: %s\n", request.contourFile.c_str(), read.message.c_str());
    return kExitBadInput;
  }
  {
    // Onto paired stations unless its own points face each other.
    auto prepared = std::make_unique<PreparedContour>();
    PairedStationScratch pairing;
    if (const Status done = PrepareContourStations(contour, request.stations, prepared.get(), pairing);
        !done) {
      err.Print("%s: %s\n", request.contourFile.c_str(), done.message.c_str());
      return kExitBadInput;
    }
    const std::string layout = contour.layout;
    contour = prepared->contour;
    kept->sampling = prepared->sampling;
    out.Print("%s\n", prepared->said.c_str());
    out.Print("contour file: %s\n", layout.c_str());
    if (!prepared->warning.empty()) {
      err.Print("%s: warning: %s\n", request.contourFile.c_str(), prepared->warning.c_str());
    }
  }
  if (!contour.note.empty()) err.Print("%s: %s\n", request.contourFile.c_str(), contour.note.c_str());
  FlowScratch& scratch = kept->scratch;
  scratch.arithmetic = request.arithmetic;
  CascadeSolution& solution = kept->solution;
  if (!SolveCascadeFlow(&solution, contour.count, contour.x.data(), contour.y.data(),
                        request.pitchChord, request.staggerDeg, request.W1, request.beta1Deg, nullptr,
                        scratch)) {
    err.Print("%s: no flow solution (the contour is degenerate or its system is singular)\n",
              request.contourFile.c_str());
    return kExitBadInput;
  }
  std::FILE* file = std::fopen(request.outputFile.c_str(), "w");
  if (file == nullptr) {
    err.Print("cannot write %s\n", request.outputFile.c_str());
    return kExitBadInput;
  }
  for (int i = 1; i <= solution.pd.count; ++i) {
    std::fprintf(file, "%10.6g %10.6g\n", solution.pd.xc[i], solution.pd.cp[i]);
  }
  if (std::fclose(file) != 0) {
    err.Print("cannot write %s\n", request.outputFile.c_str());
    return kExitBadInput;
  }
  out.Print("%d-point pressure distribution in file '%s'\n", solution.pd.count,
            request.outputFile.c_str());
  out.Print("beta2 = %g deg\nCL = %g\ncirculation = %g\n", solution.beta2, solution.CL,
            solution.circulation);
  return kExitOk;
}

}  // namespace korvane
