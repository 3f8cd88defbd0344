/*
 * Turns one blade and a list of inlet angles into a table of cascade flow figures, and writes that
 * table as CSV text or an SVG plot. The blade comes from a case folder, from its finished run or
 * else from its initial design, and becomes a contour by way of the contour text parser. The sweep
 * checks its input, brings the contour to paired stations once, takes the metal angles from it,
 * then solves angle after angle with the same scratch storage. An angle that fails keeps its place
 * in the result with its flags unset, and the CSV and SVG writers read those flags to leave the
 * figure empty or out of the curve.
 */
#include "run/incidence_sweep.h"

#include "base/angle_limits.h"
#include "bl/viscous_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>

#include "base/case_file_names.h"
#include "base/case_folder.h"
#include "base/option_files.h"
#include "run/case_blade_text.h"
#include "run/case_view.h"
#include "run/initial_blade.h"

namespace korvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Multiplying by this turns radians into degrees; dividing by it turns degrees into radians, as
// the diffusion factor below does.
constexpr double kDegrees = 180.0 / kPi;

// The camber line's offset from the chord at chordwise fraction xi: the
// midpoint of the two surfaces there. u and v are the contour in its chord
// frame (0-based), the upper surface runs 0..te, the lower te..n-1.
bool CamberAt(const std::vector<double>& u, const std::vector<double>& v, int te, double xi,
              double* camber) {
  // Walks the segments from `from` towards `to` in either direction and interpolates v in the
  // first one whose ends enclose xi. Where a surface crosses xi more than once, the direction of
  // the walk therefore decides which crossing counts.
  auto surface = [&](int from, int to, double* out) {
    const int step = from < to ? 1 : -1;
    for (int i = from; i != to; i += step) {
      const double a = u[static_cast<size_t>(i)];
      const double b = u[static_cast<size_t>(i + step)];
      // The product is zero when xi falls exactly on a point, so stations on a contour point are
      // found too. A segment with equal ends is passed over, because the interpolation below
      // divides by b - a.
      if ((a - xi) * (b - xi) <= 0.0 && a != b) {
        const double t = (xi - a) / (b - a);
        *out = v[static_cast<size_t>(i)] + t * (v[static_cast<size_t>(i + step)] -
                                                v[static_cast<size_t>(i)]);
        return true;
      }
    }
    return false;
  };
  const int n = static_cast<int>(u.size());
  double upper = 0.0;
  double lower = 0.0;
  // Both surfaces are searched from the leading edge for stations near it
  // and from the trailing edge for stations near that.
  const bool nearLeadingEdge = xi < 0.5;
  // The contour starts and ends at the leading edge, so index 0 begins the upper surface and n-1
  // is the leading-edge end of the lower one. Both walks stop at te, which the two surfaces share.
  const bool foundUpper = nearLeadingEdge ? surface(0, te, &upper) : surface(te, 0, &upper);
  const bool foundLower = nearLeadingEdge ? surface(n - 1, te, &lower) : surface(te, n - 1, &lower);
  if (!foundUpper || !foundLower) return false;
  *camber = 0.5 * (upper + lower);
  return true;
}

// The slope at xi0 of the parabola through three camber points.
double ParabolaSlope(const double xs[3], const double ys[3], double xi0) {
  // Lagrange form, differentiated.
  double slope = 0.0;
  for (int i = 0; i < 3; ++i) {
    double denominator = 1.0;
    double derivative = 0.0;
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      denominator *= xs[i] - xs[j];
    }
    // The numerator of a Lagrange term is (x - xa)(x - xb), with derivative (x - xa) + (x - xb).
    // The indices 0, 1 and 2 add up to 3, so k is the one that is neither i nor j, and the loop
    // adds one bracket per pass. For stations 0.02, 0.04, 0.06 and xi0 = 0 the weights on ys come
    // out as -125, 200 and -75; they sum to zero, so a constant offset of the camber gives no
    // slope.
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      const int k = 3 - i - j;
      derivative += xi0 - xs[k];
    }
    slope += ys[i] * derivative / denominator;
  }
  return slope;
}

// Six significant digits, shared by the CSV fields, the plot's tick labels and the range messages,
// so they print a value alike.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// An unknown figure becomes an empty string, which keeps its CSV column in place without passing
// for a zero.
std::string Field(bool known, double value) { return known ? Number(value) : std::string(); }

// One plot panel: a line of (beta1, value) over its own value axis.
struct Panel {
  // Not owned: the labels are string literals, which outlive the panel.
  const char* label;
  std::vector<std::pair<double, double>> line;
};

void NiceRange(double* low, double* high) {
  if (!(*high > *low)) {
    const double pad = std::max(1e-3, std::fabs(*low) * 0.1);
    *low -= pad;
    *high += pad;
  }
  const double pad = 0.05 * (*high - *low);
  *low -= pad;
  *high += pad;
}

// The plot's panels: beta2, the diffusion factor and, with boundary layers,
// the loss against beta1, for the angles that have them.
std::vector<Panel> SweepPanels(const SweepResult& result) {
  std::vector<Panel> panels = {{"beta2 (degrees)", {}}, {"diffusion factor DF", {}}};
  // The loss panel is at index 2 and exists only with layers, which is why the loop tests
  // result.layers before it touches that index.
  if (result.layers) panels.push_back({"loss coefficient", {}});
  for (const SweepPoint& p : result.points) {
    if (!p.solved) continue;
    panels[0].line.emplace_back(p.beta1, p.beta2);
    panels[1].line.emplace_back(p.beta1, p.diffusionFactor);
    if (result.layers && p.marched && p.loss) panels[2].line.emplace_back(p.beta1, *p.loss);
  }
  return panels;
}

}  // namespace

// Goes through text so that a built blade passes through the same parser as contour text.
// Seventeen significant digits bring a double back unchanged. The blade's arrays count from 0,
// while the contour's points are read from index 1 elsewhere in this code.
Status ContourFromBlade(const BladeProfile& blade, ContourPoints* out) {
  std::string text;
  char line[96];
  for (int i = 0; i < blade.count; ++i) {
    std::snprintf(line, sizeof line, "%.17g %.17g\n", blade.x[i], blade.y[i]);
    text += line;
  }
  return ParseContourText(text, out);
}

// The spacing of a case: "InitFan.r" names the file whose first two values
// are the pitch/chord ratio and the stagger.
void ReadCaseSpacing(const CaseFolder& folder, SweepBlade* blade) {
  // Messages of the two readers are swallowed: a case without readable spacing is no error here,
  // and the blade's spacing simply stays as it was. The values are stored only after both reads
  // succeed, so there is never a pitch without a stagger from this call.
  NullConsole quiet;
  std::string name;
  int flag = 0;
  double pitch = 0.0;
  double stagger = 0.0;
  double ignored = 0.0;
  if (!ReadNameAndFlag(folder, kSpacingPointerFile, &name, &flag, quiet) ||
      !ReadThreeValues(folder, name, &pitch, &stagger, &ignored, quiet)) {
    return;
  }
  blade->pitchChord = pitch;
  blade->staggerDeg = stagger;
}

// Expects a fresh `out`: notes are appended to it, and a pitch/chord already set would keep the
// case's initial spacing from being read. Success doesn't promise a spacing; when none can be
// read, the optionals stay empty and the caller has to supply one.
Status CaseSweepBlade(const std::filesystem::path& dir, double maxPanelLength, SweepBlade* out) {
  const CaseFolder folder(dir);
  auto view = std::make_unique<CaseView>();
  std::string noRun;
  auto blade = std::make_unique<BladeProfile>();
  // On failure the reader leaves its reason in noRun, which the other branch uses. A run's blade
  // with more points than kMaxContourPoints is not copied, and the initial blade is used instead.
  if (ReadCaseView(dir, view.get(), &noRun) &&
      view->blade.size() <= static_cast<size_t>(kMaxContourPoints)) {
    blade->count = static_cast<int>(view->blade.size());
    for (size_t i = 0; i < view->blade.size(); ++i) {
      blade->x[i] = view->blade[i].x;
      blade->y[i] = view->blade[i].y;
    }
    out->origin = FinishedRunBladeName(*view);
    for (const std::string& file : view->unreadable) {
      out->note += (out->note.empty() ? "" : "; ") + file;
    }
    // A pressure-distribution run optimizes the spacing with the blade.
    if (view->finalSpacing) {
      out->pitchChord = view->finalSpacing->pitchChord;
      out->staggerDeg = view->finalSpacing->staggerDeg;
      out->spacingOrigin = "the run's final spacing";
    } else {
      // Without it the blade would be swept at a spacing it was not
      // optimized at: worth saying.
      out->note += std::string(out->note.empty() ? "" : "; ") +
                   "the run's final spacing cannot be recomputed, the case's initial spacing is used";
    }
  } else {
    const Status built = BuildInitialContour(folder, maxPanelLength, blade.get());
    if (!built) {
      return Status::Error("no blade to sweep. " + noRun +
                           " The initial blade cannot be built either: " + built.message);
    }
    out->origin = "the initial blade";
    // A run's file that is there but cannot be read is worth saying; a
    // case without a run is not.
    for (const char* unreadable : {" is not a regular file", " is a folder", " cannot be read"}) {
      // This matches the wording of the reason text, so a change to those phrases where they are
      // produced would silently lose the note.
      if (noRun.find(unreadable) != std::string::npos) out->note = noRun;
    }
  }
  // Reached with the spacing still empty for an initial blade, and for a run's blade whose final
  // spacing is not available.
  if (!out->pitchChord) {
    ReadCaseSpacing(folder, out);
    if (out->pitchChord) out->spacingOrigin = "the case's initial spacing, InitFan.r";
  }
  return ContourFromBlade(*blade, &out->contour);
}

std::string SweepBladeText(const SweepBlade& blade, double pitchChord, double staggerDeg) {
  std::string text = blade.origin + SpacingPhrase(pitchChord, staggerDeg);
  // An empty optional compares unequal to a number, so a blade without a spacing is never "own".
  // The comparison is exact: it holds when the caller passes on the blade's values unaltered, not
  // when they have been rounded on the way.
  const bool own = blade.pitchChord == pitchChord && blade.staggerDeg == staggerDeg;
  if (own && !blade.spacingOrigin.empty()) {
    text += " (" + blade.spacingOrigin + ")";
  } else if (!own && blade.pitchChord && blade.staggerDeg) {
    // SpacingPhrase begins with " at ".
    text += " (chosen for this sweep; the blade's own is" +
            SpacingPhrase(*blade.pitchChord, *blade.staggerDeg).substr(3) + ")";
  }
  return text;
}

Status ParseSweepRange(const std::string& text, std::vector<double>* angles) {
  // Cleared before the checks, so a refused range leaves no angles from an earlier call.
  angles->clear();
  const Status wrong = Status::Error("--beta1 is FROM:TO:STEP in degrees, not '" + text + "'");
  // With exactly two colons the two find calls below can't miss, and the third part runs to the
  // end of the text.
  if (std::count(text.begin(), text.end(), ':') != 2) return wrong;
  double values[3] = {0.0, 0.0, 0.0};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find(':', start) : text.size();
    const std::string part = text.substr(start, end - start);
    char* stop = nullptr;
    values[i] = std::strtod(part.c_str(), &stop);
    // strtod gives 0 for an empty part and stops at its end, so emptiness needs a test of its own.
    // A character left over after the number is refused, and so are "inf" and "nan", which strtod
    // accepts.
    if (part.empty() || *stop != '\0' || !std::isfinite(values[i])) return wrong;
    start = end + 1;
  }
  const double from = values[0];
  const double to = values[1];
  const double step = values[2];
  if (step == 0.0) return Status::Error("the --beta1 step is zero");
  // The distance and the step must have the same sign, so 10:0:-2 is accepted and 10:0:2 is not.
  // Equal ends give a product of zero and pass with a step of either sign.
  if ((to - from) * step < 0.0) {
    return Status::Error("the --beta1 step " + Number(step) + " runs away from " + Number(to) +
                         " (from " + Number(from) + ")");
  }
  // A small allowance lets a step that lands on TO include it.
  const double count = std::floor((to - from) / step + 1e-9) + 1.0;
  // Tested while still a double, because a tiny step can give a count too large for the int
  // conversion below.
  if (count > kMaxSweepPoints) {
    return Status::Error("--beta1 " + text + " gives " + Number(count) + " angles, more than " +
                         std::to_string(kMaxSweepPoints));
  }
  // Each angle is computed from FROM afresh, so rounding errors don't add up along the range.
  for (int i = 0; i < static_cast<int>(count); ++i) angles->push_back(from + i * step);
  return Status::Ok();
}

// Leaves both outputs untouched when the contour is too short, has no chord or can't be sampled.
// They are already written when the final check for finite values fails, so use them only when the
// result is true.
bool ContourMetalAngles(const ContourPoints& contour, double* inletDeg, double* outletDeg) {
  const int n = contour.count;
  if (n < 7) return false;
  // For 161 points this is 80, the middle one. The contour's own arrays count from 1, hence the +
  // 1 in the reads below.
  const int te = (n - 1) / 2;  // 0-based index of the trailing edge
  const double x0 = contour.x[1];
  const double y0 = contour.y[1];
  const double dx = contour.x[static_cast<size_t>(te + 1)] - x0;
  const double dy = contour.y[static_cast<size_t>(te + 1)] - y0;
  const double chord = std::hypot(dx, dy);
  // Written as a negation so that a chord that is not a number is refused along with a zero one.
  if (!(chord > 0.0)) return false;
  const double c = dx / chord;
  const double s = dy / chord;
  std::vector<double> u(static_cast<size_t>(n));
  std::vector<double> v(static_cast<size_t>(n));
  // Moves the leading edge to the origin, turns the chord onto the u axis and scales by its
  // length: the trailing edge lands on (1, 0), and u is the chordwise fraction CamberAt searches
  // for.
  for (int i = 0; i < n; ++i) {
    const double px = contour.x[static_cast<size_t>(i + 1)] - x0;
    const double py = contour.y[static_cast<size_t>(i + 1)] - y0;
    u[static_cast<size_t>(i)] = (px * c + py * s) / chord;
    v[static_cast<size_t>(i)] = (-px * s + py * c) / chord;
  }
  const double leading[3] = {0.02, 0.04, 0.06};
  const double trailing[3] = {0.98, 0.96, 0.94};
  double camberLe[3];
  double camberTe[3];
  for (int i = 0; i < 3; ++i) {
    if (!CamberAt(u, v, te, leading[i], &camberLe[i])) return false;
    if (!CamberAt(u, v, te, trailing[i], &camberTe[i])) return false;
  }
  // The camber slopes are relative to the chord, so the chord's own tilt is added back to return
  // to the contour's frame. The parabola is evaluated beyond its samples, at 0 for the inlet and
  // at 1 for the outlet.
  const double chordAngle = std::atan2(dy, dx) * kDegrees;
  *inletDeg = chordAngle + std::atan(ParabolaSlope(leading, camberLe, 0.0)) * kDegrees;
  *outletDeg = chordAngle + std::atan(ParabolaSlope(trailing, camberTe, 1.0)) * kDegrees;
  return std::isfinite(*inletDeg) && std::isfinite(*outletDeg);
}

std::string SweepCsv(const SweepResult& result) {
  const std::vector<SweepPoint>& points = result.points;
  const bool layers = result.layers;
  const double inletMetal = result.inletMetalDeg;
  const double outletMetal = result.outletMetalDeg;
  std::string text =
      "beta1_deg,incidence_deg,beta2_deg,deviation_deg,CL,circulation,cp_min,cp_min_xc,DF";
  if (layers) {
    text += ",transition_upper_xc,transition_lower_xc,separation_upper_xc,separation_lower_xc,loss";
  }
  text += "\n";
  // An angle without a solution still gets its row. Its beta1 and incidence are filled in, as they
  // need no flow, and the other fields stay empty so the column count holds.
  for (const SweepPoint& p : points) {
    const bool ok = p.solved;
    text += Number(p.beta1) + "," + Number(p.beta1 - inletMetal) + "," + Field(ok, p.beta2) + "," +
            Field(ok, p.beta2 - outletMetal) + "," + Field(ok, p.CL) + "," +
            Field(ok, p.circulation) + "," + Field(ok, p.cpMin) + "," + Field(ok, p.cpMinXc) + "," +
            Field(ok, p.diffusionFactor);
    if (layers) {
      const bool marched = ok && p.marched;
      // Both transition points come before both separation points, in the order of the header
      // line; changing one means changing the other.
      for (int surface = 0; surface < kSurfaces; ++surface) {
        text += "," + Field(marched, p.transitionXc[surface]);
      }
      for (int surface = 0; surface < kSurfaces; ++surface) {
        // An attached surface has no separation point: the field stays empty.
        text += "," + Field(marched && p.separationXc[surface].has_value(),
                            p.separationXc[surface].value_or(0.0));
      }
      // The argument is evaluated even when the field stays empty, so value_or is needed here
      // rather than a plain dereference.
      text += "," + Field(marched && p.loss.has_value(), p.loss.value_or(0.0));
    }
    text += "\n";
  }
  return text;
}

std::string SweepSvg(const SweepResult& result, const std::string& title) {
  const std::vector<Panel> panels = SweepPanels(result);
  double xLow = result.points.empty() ? 0.0 : result.points.front().beta1;
  double xHigh = result.points.empty() ? 1.0 : result.points.back().beta1;
  const double width = 640.0;
  const double panelHeight = 180.0;
  const double left = 70.0;
  const double right = 20.0;
  const double top = 40.0;
  const double gap = 30.0;
  const double plotWidth = width - left - right;
  // Each panel takes 210 units with its gap, so two panels give a height of 490 and three give
  // 700.
  const double height = top + panels.size() * (panelHeight + gap) + 30.0;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // The title names the blade and its spacing: a long one is set smaller
  // (a sans-serif letter is about 0.55 of the font size wide) to stay inside.
  std::string escaped;
  // These three characters would otherwise be read as markup, and a title may carry them, for
  // example in a file name.
  for (char c : title) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  // Measured on the title before escaping, as an entity shows as one letter. Up to 80 characters
  // keep size 14, 100 give 620 / 55 = 11.27, set as 11.2, and from 141 on the size stays at 8. An
  // empty title counts as one character to avoid dividing by zero.
  const double titleSize =
      std::clamp((width - 20.0) / (0.55 * std::max<size_t>(title.size(), 1)), 8.0, 14.0);
  svg << "<text x=\"" << width / 2 << "\" y=\"22\" text-anchor=\"middle\" font-size=\""
      << std::floor(titleSize * 10.0) / 10.0 << "\">" << escaped << "</text>\n";
  NiceRange(&xLow, &xHigh);
  // One mapping serves the stacked panels, so the same inlet angle lies on the same vertical line
  // in each.
  auto px = [&](double x) { return left + (x - xLow) / (xHigh - xLow) * plotWidth; };
  for (size_t p = 0; p < panels.size(); ++p) {
    const Panel& panel = panels[p];
    const double y0 = top + p * (panelHeight + gap);
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const auto& [x, y] : panel.line) {
      low = std::min(low, y);
      high = std::max(high, y);
    }
    // Without values the search leaves infinities, which would turn the tick positions into NaN;
    // the empty panel is drawn with an axis around 0 to 1 instead.
    if (panel.line.empty()) {
      low = 0.0;
      high = 1.0;
    }
    NiceRange(&low, &high);
    // SVG's y grows downwards, so the value is subtracted from the panel's bottom edge. In the
    // first panel, y0 = 40, `low` lands at 220 and `high` at 40.
    auto py = [&](double y) { return y0 + panelHeight - (y - low) / (high - low) * panelHeight; };
    svg << "<rect x=\"" << left << "\" y=\"" << y0 << "\" width=\"" << plotWidth << "\" height=\""
        << panelHeight << "\" fill=\"none\" stroke=\"black\"/>\n";
    // Five ticks at quarters of the widened range, so the labels need not be round numbers: 0 to
    // 10 is widened to -0.5 to 10.5 and labelled -0.5, 2.25, 5, 7.75 and 10.5.
    for (int t = 0; t <= 4; ++t) {
      const double value = low + (high - low) * t / 4.0;
      const double y = py(value);
      svg << "<line x1=\"" << left - 4 << "\" y1=\"" << y << "\" x2=\"" << left + plotWidth
          << "\" y2=\"" << y << "\" stroke=\"#ddd\"/>\n";
      svg << "<text x=\"" << left - 6 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
          << Number(value) << "</text>\n";
      const double xValue = xLow + (xHigh - xLow) * t / 4.0;
      const double x = px(xValue);
      svg << "<line x1=\"" << x << "\" y1=\"" << y0 << "\" x2=\"" << x << "\" y2=\""
          << y0 + panelHeight + 4 << "\" stroke=\"#ddd\"/>\n";
      svg << "<text x=\"" << x << "\" y=\"" << y0 + panelHeight + 15
          << "\" text-anchor=\"middle\">" << Number(xValue) << "</text>\n";
    }
    svg << "<text transform=\"translate(14," << y0 + panelHeight / 2
        << ") rotate(-90)\" text-anchor=\"middle\">" << panel.label << "</text>\n";
    if (!panel.line.empty()) {
      svg << "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\" points=\"";
      for (const auto& [x, y] : panel.line) svg << px(x) << ',' << py(y) << ' ';
      svg << "\"/>\n";
      // The line runs straight across angles that have no value; the dots show which ones do. They
      // also make a lone point visible, for which a polyline draws nothing.
      for (const auto& [x, y] : panel.line) {
        svg << "<circle cx=\"" << px(x) << "\" cy=\"" << py(y) << "\" r=\"2\" fill=\"#1f5fa8\"/>\n";
      }
    }
  }
  svg << "<text x=\"" << left + plotWidth / 2 << "\" y=\"" << height - 6
      << "\" text-anchor=\"middle\">inlet angle beta1 (degrees)</text>\n";
  svg << "</svg>\n";
  return svg.str();
}

Status SweepInletAngles(const SweepInput& input, SweepResult* result) {
  *result = SweepResult{};
  result->layers = input.layers.has_value();
  if (input.contour == nullptr) return Status::Error("no blade to sweep");
  if (const Status checked = CheckPitchChord(input.pitchChord); !checked) return checked;
  if (const Status checked = CheckInletVelocity(input.W1); !checked) return checked;
  if (const Status checked = CheckStaggerAngle("the stagger", input.staggerDeg); !checked) {
    return checked;
  }
  // Checked before anything is solved, so one angle out of range refuses the whole sweep instead
  // of leaving it half done.
  for (const double angle : input.angles) {
    if (const Status checked = CheckFlowAngle("the inlet angle", angle); !checked) return checked;
  }
  {
    // The stagger joins a copy of the angles because the warning judges them together.
    std::vector<double> angles = input.angles;
    angles.push_back(input.staggerDeg);
    result->anglesWarning = RadiansWarning(angles);
  }
  auto prepared = std::make_unique<PreparedContour>();
  {
    // The pairing scratch is needed for this step alone, and the block releases it before the flow
    // storage is allocated.
    PairedStationScratch pairing;
    if (const Status done = PrepareContourStations(*input.contour, input.stations, prepared.get(), pairing);
        !done) {
      return done;
    }
  }
  result->sampling = prepared->sampling;
  result->contourSaid = prepared->said;
  result->contourWarning = prepared->warning;
  // From here on the prepared contour is used, not the caller's, so the metal angles and the flow
  // belong to the same points.
  const ContourPoints& contour = prepared->contour;
  if (!ContourMetalAngles(contour, &result->inletMetalDeg, &result->outletMetalDeg)) {
    return Status::Error("the camber line of the blade cannot be sampled");
  }
  // ContourMetalAngles works in the contour's own frame; with the stagger added, the angles can be
  // subtracted from beta1 and beta2.
  result->inletMetalDeg += input.staggerDeg;
  result->outletMetalDeg += input.staggerDeg;

  // Allocated once and reused for each angle. The flow scratch also carries results: the
  // boundary-layer view and the coupled input are built from it, so both must follow the solve of
  // the same angle and come before the next one.
  auto scratch = std::make_unique<FlowScratch>();
  scratch->arithmetic = input.arithmetic;
  auto solution = std::make_unique<CascadeSolution>();
  auto layerScratch = std::make_unique<BoundaryLayerScratch>();
  auto layerResult = std::make_unique<BoundaryLayerResult>();
  auto viscousScratch = std::make_unique<ViscousFlowScratch>();
  auto viscous = std::make_unique<ViscousFlowResult>();
  const double chord = ContourChord(contour.count, contour.x.data(), contour.y.data());
  std::vector<SweepPoint>& points = result->points;
  int& unsolved = result->unsolved;
  int& unmarched = result->unmarched;
  for (const double beta1 : input.angles) {
    // The point is added before solving, so points stay in step with input.angles even on failure.
    // The reference holds only until the next emplace_back.
    SweepPoint& p = points.emplace_back();
    p.beta1 = beta1;
    if (!SolveCascadeFlow(solution.get(), contour.count, contour.x.data(), contour.y.data(),
                          input.pitchChord, input.staggerDeg, input.W1, beta1, nullptr, *scratch)) {
      ++unsolved;
      continue;
    }
    p.solved = true;
    p.beta2 = solution->beta2;
    p.CL = solution->CL;
    p.circulation = solution->circulation;
    p.cpMin = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= solution->pd.count; ++i) {
      // The flow's pressure points count from 1. With the strict comparison, the first of equal
      // minima gives the position.
      if (solution->pd.cp[static_cast<size_t>(i)] < p.cpMin) {
        p.cpMin = solution->pd.cp[static_cast<size_t>(i)];
        p.cpMinXc = solution->pd.xc[static_cast<size_t>(i)];
      }
    }
    // Lieblein's diffusion factor from the flow angles (the axial velocity
    // is the same at inlet and outlet), as the boundary-layer report gives it.
    const double b1 = beta1 / kDegrees;
    const double b2 = p.beta2 / kDegrees;
    // With equal axial velocity, cos(b1) / cos(b2) is the outlet to inlet velocity ratio, and the
    // second term is the change of swirl over twice the solidity. For 45 degrees turned to 0 at
    // pitch/chord 1 this is 1 - 0.707 + 0.354 = 0.646.
    p.diffusionFactor = 1.0 - std::cos(b1) / std::cos(b2) +
                        std::fabs(std::cos(b1) * (std::tan(b1) - std::tan(b2))) * input.pitchChord / 2.0;
    if (!input.layers) continue;
    const SurfaceFlowView view =
        ViewFlowSolution(*scratch, *solution, chord, input.W1, beta1, input.pitchChord);
    if (!SolveBoundaryLayers(view, *input.layers, layerResult.get(), *layerScratch)) {
      // The inviscid figures stay valid and p.solved stays true; the coupled solution is not tried
      // for this angle.
      ++unmarched;
      continue;
    }
    p.marched = true;
    for (int surface = 0; surface < kSurfaces; ++surface) {
      const SurfaceLayer& layer = layerResult->surfaces[static_cast<size_t>(surface)];
      p.transitionXc[surface] = layer.transitionXc;
      if (layer.separated) p.separationXc[surface] = layer.separationXc;
    }
    if (layerResult->lossAvailable) {
      // An isolated blade reports its drag coefficient in the loss field. When no loss is
      // available the field stays empty.
      p.loss = layerResult->isolated ? layerResult->dragCoefficient : layerResult->lossCoefficient;
    }
    // The coupled solution, when it converges, in place of the march on
    // the inviscid flow: its transition, the separation that reaches the
    // trailing edge, and the loss of its outlet state.
    const ViscousFlowInput coupledInput = ContourViscousInput(
        contour, input.pitchChord, input.staggerDeg, input.W1, beta1, *scratch, *solution);
    // The march's figures are already stored, so a failed coupled solution needs no handling: they
    // stay, and p.coupled remains false.
    if (SolveViscousFlow(coupledInput, *input.layers, viscous.get(), *viscousScratch)) {
      p.coupled = true;
      for (int surface = 0; surface < kSurfaces; ++surface) {
        const ViscousSurface& layer = viscous->surfaces[static_cast<size_t>(surface)];
        p.transitionXc[surface] = layer.transitionXc;
        // The march may have set a separation that the coupled flow doesn't have, so it is cleared
        // first. Regions that reattach are skipped; with several open ones, the last in the list
        // stands.
        p.separationXc[surface].reset();
        for (const SeparatedRegion& region : layer.separations) {
          if (!region.reattached) p.separationXc[surface] = region.startXc;
        }
      }
      p.loss = viscous->isolated ? viscous->dragCoefficient : viscous->lossCoefficient;
    }
  }
  // Single failures are only counted. An empty list of angles ends here as well, since zero equals
  // its size.
  if (unsolved == static_cast<int>(input.angles.size())) {
    return Status::Error("no inlet angle has a flow solution");
  }
  return Status::Ok();
}

}  // namespace korvane
