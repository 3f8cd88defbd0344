#include "flow/pressure_target_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/case_files.h"
#include "base/text_format.h"

namespace korvane {
namespace {

constexpr double kLowestX = -0.05;
constexpr double kHighestX = 1.05;
constexpr double kHighestCp = 1.05;
// The least spread of Cp over a blade's surfaces.
constexpr double kLeastCpSpread = 0.25;
// A jump in x/c between neighbours larger than this is the step from one
// surface's end to the other's start: both surfaces run the same way.
constexpr double kSurfaceJump = 0.5;
// Each surface reaches from the nose region to the trailing-edge region.
constexpr double kNoseRegion = 0.2;
constexpr double kTailRegion = 0.8;
// The second surface may step back this far (chords) without harm: the
// deviation's walk extrapolates such a point from its nearest segment.
constexpr double kSecondSurfaceSlack = 0.002;
// Less turning than this (degrees) says nothing about which surface is which.
constexpr double kLeastTurningDeg = 0.1;

std::string Format(double value) { return StringPrintf("%g", value); }

// One pair of the file with the line it stands on.
struct Point {
  double x;
  double cp;
  int line;
};

// Splits a line into words at white space, commas and semicolons.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// 0: a number; 1: not a number; 2: a number that is not finite.
int ParseNumber(const std::string& word, double* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0') return 1;
  if (!std::isfinite(*value) || (errno == ERANGE && std::abs(*value) > 1.0)) return 2;
  return 0;
}

std::string Lines(const std::vector<Point>& points) {
  const int a = points.front().line;
  const int b = points.back().line;
  return "lines " + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
}

double Direction(const std::vector<Point>& surface) {
  return surface.back().x - surface.front().x;
}

// The first point at which a surface that runs the given way turns back,
// or -1. The first surface may not turn back at all aft of x/c = 0 (the
// deviation would switch surfaces there); the second may, by a little.
int TurningPoint(const std::vector<Point>& surface, bool first) {
  for (size_t i = 1; i < surface.size(); ++i) {
    const double from = surface[i - 1].x;
    const double to = surface[i].x;
    if (first ? (from > 0.0 && to < from) : (to > from + kSecondSurfaceSlack)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The integral of Cp over x/c along one surface, taken from the leading
// edge aft whichever way the surface runs.
double CpIntegral(const std::vector<double>& x, const std::vector<double>& cp, size_t begin,
                  size_t end) {
  double sum = 0.0;
  for (size_t i = begin + 1; i < end; ++i) sum += 0.5 * (cp[i] + cp[i - 1]) * (x[i] - x[i - 1]);
  return x[end - 1] < x[begin] ? -sum : sum;
}

}  // namespace

Status ParsePressureTarget(std::string_view text, std::string_view name, PressureTarget* out) {
  const std::string file(name);
  auto refuse = [&file](int line, const std::string& why) {
    return Status::Error(file + (line > 0 ? " line " + std::to_string(line) : "") + ": " + why);
  };
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  PressureTarget target;
  std::vector<Point> points;
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words.front()[0] == '#') continue;
    std::vector<double> values;
    for (const std::string& word : words) {
      double value = 0.0;
      const int parsed = ParseNumber(word, &value);
      if (parsed == 2) return refuse(lineNumber, "'" + word + "' is not a finite number");
      if (parsed == 1) {
        // Text before the first pair is a header (column names).
        if (points.empty() && target.notes.empty()) {
          std::string shown(line.substr(0, std::min<size_t>(line.size(), 40)));
          if (!shown.empty() && shown.back() == '\r') shown.pop_back();
          target.notes.push_back("line " + std::to_string(lineNumber) + " (\"" + shown +
                                 "\") is a header: skipped");
          values.clear();
          break;
        }
        return refuse(lineNumber, "'" + word + "' is not a number");
      }
      values.push_back(value);
    }
    if (values.empty()) continue;
    if (values.size() != 2) {
      return refuse(lineNumber, "holds " + std::to_string(values.size()) +
                                    " numbers; each line holds x/c and Cp");
    }
    if (values[0] < kLowestX || values[0] > kHighestX) {
      return refuse(lineNumber, "x/c = " + Format(values[0]) +
                                    " is outside -0.05 to 1.05 (x/c is a fraction of the chord)");
    }
    if (values[1] > kHighestCp) {
      return refuse(lineNumber, "Cp = " + Format(values[1]) +
                                    " is above 1 (the inlet stagnation pressure), Cp = 1 - (W/W1)^2");
    }
    points.push_back({values[0], values[1], lineNumber});
  }
  const int total = static_cast<int>(points.size());
  if (total < 2 * kMinSurfacePoints) {
    return refuse(0, "too few points (" + std::to_string(total) + "; at least " +
                         std::to_string(kMinSurfacePoints) + " a surface)");
  }
  if (total > kMaxTargetPoints) {
    return refuse(0, "too many points (" + std::to_string(total) + ", at most " +
                         std::to_string(kMaxTargetPoints) + ")");
  }

  // A blade loads its surfaces and stops the flow at its nose: Cp values
  // that all lie within a narrow band are no pressure distribution (the
  // ordinates of a profile file, say).
  double lowCp = points.front().cp;
  double highCp = lowCp;
  for (const Point& p : points) {
    lowCp = std::min(lowCp, p.cp);
    highCp = std::max(highCp, p.cp);
  }
  if (highCp - lowCp < kLeastCpSpread) {
    return refuse(0, "the second column spans only " + Format(lowCp) + " to " + Format(highCp) +
                         ", too little for a pressure distribution (a profile's coordinates?)");
  }

  // The split: a jump across the chord between neighbours (both surfaces
  // run the same way), else the far end of the turn (at the trailing edge
  // when the file starts at the nose, at the nose when it starts at the
  // trailing edge).
  size_t split = 0;
  double jump = 0.0;
  for (size_t i = 1; i < points.size(); ++i) {
    const double step = std::abs(points[i].x - points[i - 1].x);
    if (step > jump) {
      jump = step;
      split = i;
    }
  }
  const bool sameWay = jump > kSurfaceJump;
  if (!sameWay) {
    const bool fromNose = points.front().x < 0.5;
    split = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      if (fromNose ? points[i].x > points[split].x : points[i].x < points[split].x) split = i;
    }
    ++split;  // the extreme point ends the first surface
    // Element midpoints ahead of the chord-line nose (x/c < 0) lie round
    // the nose of the surface that reached it: the solver's first surface
    // starts with them.
    while (!fromNose && split < points.size() && points[split].x <= 0.0) ++split;
  }
  std::vector<Point> a(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(split));
  std::vector<Point> b(points.begin() + static_cast<std::ptrdiff_t>(split), points.end());
  const char* ordinal[] = {"first", "second"};
  for (int s = 0; s < 2; ++s) {
    const std::vector<Point>& surface = s == 0 ? a : b;
    if (static_cast<int>(surface.size()) < kMinSurfacePoints) {
      return refuse(surface.empty() ? points.back().line : surface.front().line,
                    std::string("the ") + ordinal[s] + " surface has " +
                        std::to_string(surface.size()) + " points; at least " +
                        std::to_string(kMinSurfacePoints) + " a surface");
    }
    double low = surface.front().x;
    double high = low;
    for (const Point& p : surface) {
      low = std::min(low, p.x);
      high = std::max(high, p.x);
    }
    if (low > kNoseRegion || high < kTailRegion) {
      return refuse(surface.front().line,
                    std::string("the ") + ordinal[s] + " surface (" + Lines(surface) +
                        ") spans x/c " + Format(low) + " to " + Format(high) +
                        "; each surface runs from the leading edge to the trailing edge");
    }
  }

  // The first surface runs aft, the second forward.
  const bool aAft = Direction(a) > 0.0;
  const bool bAft = Direction(b) > 0.0;
  const std::string aLines = Lines(a);
  const std::string bLines = Lines(b);
  if (!aAft) std::reverse(a.begin(), a.end());
  if (bAft) std::reverse(b.begin(), b.end());
  if (!aAft || bAft) {
    std::string layout = sameWay ? (aAft ? "both surfaces run from the leading edge to the "
                                           "trailing edge"
                                         : "both surfaces run from the trailing edge to the "
                                           "leading edge")
                                 : "the file starts at the trailing edge";
    std::string change = !aAft && bAft    ? "both are reversed"
                         : !aAft          ? "the first (" + aLines + ") is reversed"
                                          : "the second (" + bLines + ") is reversed";
    target.notes.push_back(layout + ": " + change +
                           " into the solver's order (first surface leading edge to trailing "
                           "edge, second trailing edge to leading edge)");
  }
  for (int s = 0; s < 2; ++s) {
    const std::vector<Point>& surface = s == 0 ? a : b;
    const int turn = TurningPoint(surface, s == 0);
    if (turn >= 0) {
      const Point& p = surface[static_cast<size_t>(turn)];
      return refuse(p.line, "x/c = " + Format(p.x) + " turns back on the " + ordinal[s] +
                                " surface (" + Lines(surface) +
                                "); x/c runs one way along each surface");
    }
  }
  for (const std::vector<Point>* surface : {&a, &b}) {
    for (const Point& p : *surface) {
      target.x.push_back(p.x);
      target.cp.push_back(p.cp);
    }
  }
  target.firstSurface = static_cast<int>(a.size());
  *out = std::move(target);
  return Status::Ok();
}

Status ReadPressureTargetFile(const std::filesystem::path& path, PressureTarget* out) {
  // Only a regular file: a FIFO would hold the reader waiting for a writer.
  std::string text;
  int error = 0;
  if (!ReadRegularFile(path, &text, &error)) {
    return Status::Error("cannot open " + path.string() + ": it " + UnreadableFile(error));
  }
  return ParsePressureTarget(text, path.string(), out);
}

double SurfaceLoading(const PressureTarget& target) {
  const size_t first = static_cast<size_t>(target.firstSurface);
  return CpIntegral(target.x, target.cp, first, target.x.size()) -
         CpIntegral(target.x, target.cp, 0, first);
}

void OrderSurfacesByTurning(double beta1Deg, double beta2Deg, PressureTarget* target) {
  const double turning = beta1Deg - beta2Deg;
  if (std::abs(turning) < kLeastTurningDeg || target->firstSurface <= 0) return;
  const double loading = SurfaceLoading(*target);
  if (loading == 0.0 || (loading > 0.0) == (turning > 0.0)) return;
  // Swap: the second surface, reversed, runs aft and comes first.
  const size_t first = static_cast<size_t>(target->firstSurface);
  std::vector<double> x(target->x.rbegin(), target->x.rend());
  std::vector<double> cp(target->cp.rbegin(), target->cp.rend());
  target->x = std::move(x);
  target->cp = std::move(cp);
  target->firstSurface = static_cast<int>(target->x.size() - first);
  target->notes.push_back(
      std::string("the first surface carries the ") + (turning > 0.0 ? "higher" : "lower") +
      " pressure, yet beta2 " + (turning > 0.0 ? "<" : ">") +
      " beta1 makes it the " + (turning > 0.0 ? "suction" : "pressure") +
      " side: the surfaces are swapped (the solver's first surface is the upper one)");
}

PressureTarget PressureTargetOfSolution(const PressureDistribution& pd) {
  PressureTarget target;
  // The first surface ends at the element farthest aft.
  int last = 1;
  for (int i = 1; i <= pd.count; ++i) {
    const size_t k = static_cast<size_t>(i);
    target.x.push_back(pd.xc[k]);
    target.cp.push_back(pd.cp[k]);
    if (pd.xc[k] > pd.xc[static_cast<size_t>(last)]) last = i;
  }
  target.firstSurface = pd.count > 0 ? last : 0;
  return target;
}

std::string PressureTargetText(const PressureTarget& target) {
  std::string text;
  char line[64];
  for (size_t i = 0; i < target.x.size(); ++i) {
    std::snprintf(line, sizeof line, "%10.6g %10.6g\n", target.x[i], target.cp[i]);
    text += line;
  }
  return text;
}

}  // namespace korvane
