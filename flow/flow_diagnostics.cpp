#include "flow/flow_diagnostics.h"

#include <array>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "base/case_files.h"

namespace korvane {
namespace {

// Steps of a streamline across the x range at the axial velocity.
constexpr double kStreamlineSteps = 50.0;

// Each round of an unattended "yes" traces this many streamlines with one
// corrector pass, from half a chord ahead of the blade to half a chord
// behind it, their starts spread over one pitch around the leading edge.
constexpr int kProposedIterations = 2;
constexpr int kProposedStreamlines = kMaxStreamlines;
constexpr double kProposedMargin = 0.5;

std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The question and answer exchange of the dialogue, as a console of its
// own. Everything printed on it goes to the run's console as it always has;
// the text printed since the last answer is the prompt of the next
// question, so that whoever answers sees what the console shows.
class Dialogue final : public Console {
 public:
  Dialogue(WindowServices* input, Console& console) : input_(input), console_(console) {}

  void Write(std::string_view text) override {
    console_.Write(text);
    shown_ += text;
  }

  // One answer line; nothing when no answer can be read, which the
  // dialogue takes as "no".
  std::optional<std::string> Ask(std::string_view yesAnswer, std::string_view noAnswer) {
    std::string_view prompt = shown_;
    while (!prompt.empty() && prompt.front() == '\n') prompt.remove_prefix(1);
    std::optional<std::string> answer;
    if (input_ != nullptr) answer = input_->AskLine(LineQuestion{prompt, yesAnswer, noAnswer});
    shown_.clear();
    return answer;
  }

  // Answers of the kinds the prompts ask for; an answer that does not
  // begin with one fails like a missing answer. A value question proposes
  // the same value to a yes and a no.
  int AskInt(std::string_view yesAnswer, std::string_view noAnswer, int* value) {
    const auto line = Ask(yesAnswer, noAnswer);
    return line && std::sscanf(line->c_str(), "%d", value) == 1 ? 1 : 0;
  }
  int AskInt(int proposal, int* value) {
    const std::string text = std::to_string(proposal);
    return AskInt(text, text, value);
  }
  int AskDouble(double proposal, double* value) {
    const std::string text = FormatNumber(proposal);
    const auto line = Ask(text, text);
    return line && std::sscanf(line->c_str(), "%lf", value) == 1 ? 1 : 0;
  }
  // The first character that is not white space.
  int AskChar(std::string_view yesAnswer, std::string_view noAnswer, char* value) {
    const auto line = Ask(yesAnswer, noAnswer);
    return line && std::sscanf(line->c_str(), " %c", value) == 1 ? 1 : 0;
  }

 private:
  WindowServices* input_;
  Console& console_;
  std::string shown_;
};

void WritePressureFile(const FlowReport& report, const CascadeSolution& solution, Console& console) {
  const PressureDistribution& pd = solution.pd;
  console.Print("\n%d-point pressure distribution in file '%s'", pd.count, kPressureFileName);
  if (report.folder == nullptr) return;
  // The messages name the file by its path; the run's result set, if any,
  // receives it.
  const std::string path = report.folder->Resolve(kPressureFileName).string();
  CaseFileWriter file(*report.folder, kPressureFileName, nullptr);
  if (!file) {
    console.Print("\nError opening %s", path.c_str());
    return;
  }
  for (int i = 1; i <= pd.count; ++i) std::fprintf(file.get(), "%10.6g %10.6g\n", pd.xc[i], pd.cp[i]);
  if (!file.Commit()) console.Print("\nError writing %s", path.c_str());
}

// The settings of one round of the streamline dialogue.
struct StreamlineSettings {
  int iterations = 1;
  double xLeft = 0.0;
  double xRight = 0.0;
  int count = 0;
  std::array<double, kMaxStreamlines> yStart{};
};

// Prompts for the settings; 0 when an answer could not be read. pitch is
// the pitch in chords, for the proposed starts.
int AskStreamlineSettings(const FlowField& field, double pitch, Dialogue& dialogue,
                          StreamlineSettings* settings) {
  dialogue.Print("\nFor forward difference enter 1.");
  dialogue.Print("\n%s", "For central difference enter number of iterations");
  if (!dialogue.AskInt(kProposedIterations, &settings->iterations)) return 0;

  double leftmost = 0.0;
  double rightmost = 0.0;
  for (int i = 0; i < field.elements; ++i) {
    if (field.x[i] < leftmost) leftmost = field.x[i];
    if (field.x[i] > rightmost) rightmost = field.x[i];
  }
  dialogue.Print("\nFurthest data point to left is at x = %10.6g", leftmost);
  dialogue.Print("\n%s", "Enter x location on left to begin streamlines: ");
  if (!dialogue.AskDouble(leftmost - kProposedMargin, &settings->xLeft)) return 0;
  dialogue.Print("\nFurthest data point to right is at x = %10.6g", rightmost);
  dialogue.Print("\n%s", "Enter x location on right to end streamlines: ");
  if (!dialogue.AskDouble(rightmost + kProposedMargin, &settings->xRight)) return 0;

  for (;;) {
    dialogue.Print("\n%s", "Number of streamlines to be plotted: ");
    if (!dialogue.AskInt(kProposedStreamlines, &settings->count)) return 0;
    if (settings->count >= 1 && settings->count <= kMaxStreamlines) break;
    dialogue.Print("\nThe number of streamlines must be from 1 to %d.", kMaxStreamlines);
  }

  const double leadingEdgeY = (field.y[0] + field.y[field.elements - 1]) / 2.0;
  dialogue.Print("\nLeading edge is roughly at y = %10.6g", leadingEdgeY);
  dialogue.Print("\nEnter y positions for streamline starts:");
  for (int k = 0; k < settings->count; ++k) {
    dialogue.Print("\nStreamline %d of %d ", k + 1, settings->count);
    const double share = settings->count > 1 ? static_cast<double>(k) / (settings->count - 1) : 0.5;
    if (!dialogue.AskDouble(leadingEdgeY + pitch * (share - 0.5), &settings->yStart[k])) return 0;
  }
  return 1;
}

// Traces the streamlines into the streamline file; 0 when it cannot be
// written.
int WriteStreamlines(const FlowField& field, const StreamlineSettings& settings,
                     const CaseFolder& folder, const std::string& path, Console& console) {
  CaseFileWriter writer(folder, kStreamlineFileName, nullptr);
  std::FILE* file = writer.get();
  if (file == nullptr) {
    console.Print("\nError opening %s", path.c_str());
    return 0;
  }
  std::array<double, kMaxStreamlinePoints> xs{};
  std::array<double, kMaxStreamlinePoints> ys{};
  for (int k = 0; k < settings.count; ++k) {
    const int points = TraceStreamline(field, settings.xLeft, settings.xRight, settings.yStart[k],
                                       settings.iterations, xs.data(), ys.data());
    std::fprintf(file, "%d %d\n", points, settings.count);
    for (int j = 0; j < points; ++j) std::fprintf(file, "%10.6g %10.6g\n", xs[j], ys[j]);
  }
  if (!writer.Commit()) {
    console.Print("\nError writing %s", path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

void FlowVelocity(const FlowField& field, double a, double b, double* u, double* v) {
  double su = 0.0;
  double sv = 0.0;
  for (int i = 0; i < field.elements; ++i) {
    const double dx = a - field.x[i];
    const double dy = b - field.y[i];
    const double strength = field.v[i] * field.ds[i] / (dx * dx + dy * dy);
    su += strength * dy;
    sv += strength * dx;
  }
  const double factor = 1.0 / (2.0 * std::numbers::pi);
  *u = field.U + factor * su;
  *v = field.V - factor * sv;
}

int TraceStreamline(const FlowField& field, double xLeft, double xRight, double yStart,
                    int iterations, double* xs, double* ys) {
  const double dt = (xRight - xLeft) / kStreamlineSteps / field.U;
  xs[0] = xLeft;
  ys[0] = yStart;
  int k = 0;
  while (k + 1 < kMaxStreamlinePoints && xs[k] < xRight) {
    double u = 0.0, v = 0.0;
    FlowVelocity(field, xs[k], ys[k], &u, &v);
    xs[k + 1] = xs[k] + dt * u;
    ys[k + 1] = ys[k] + dt * v;
    for (int pass = 1; pass < iterations; ++pass) {
      double un = 0.0, vn = 0.0;
      FlowVelocity(field, xs[k + 1], ys[k + 1], &un, &vn);
      xs[k + 1] = xs[k] + dt * (u + un) / 2.0;
      ys[k + 1] = ys[k] + dt * (v + vn) / 2.0;
    }
    ++k;
  }
  return k;
}

void ReportFlow(const FlowReport& report, const FlowField& field, const CascadeSolution& solution,
                const FlowSummary& summary) {
  NullConsole silent;
  Console& console = report.console != nullptr ? *report.console : silent;

  WritePressureFile(report, solution, console);
  console.Print("\nbeta1=%g; beta2=%g; stagger=%g; p/c=%g; CL=%g", summary.beta1Deg, solution.beta2,
                summary.staggerDeg, summary.pitchChord, solution.CL);

  Dialogue dialogue(report.input, console);
  dialogue.Print("\n%s", "Calculate streamlines? (1=y/0=n) ");
  int answer = 0;
  if (!dialogue.AskInt("1", "0", &answer) || answer == 0) return;
  if (report.folder == nullptr) return;
  const std::string path = report.folder->Resolve(kStreamlineFileName).string();

  for (;;) {
    StreamlineSettings settings;
    if (!AskStreamlineSettings(field, summary.pitchChord, dialogue, &settings)) return;
    if (!WriteStreamlines(field, settings, *report.folder, path, console)) return;
    dialogue.Print("The streamline data is now in file %s\n", kStreamlineFileName);
    dialogue.Print("\n%s", "Re-calculate streamlines? (y/n) ");
    // Unattended, one round is traced whatever the answers: another round
    // with the same proposals would repeat this one for ever.
    char again = 'n';
    if (!dialogue.AskChar("n", "n", &again) || (again != 'y' && again != 'Y')) return;
  }
}

}  // namespace korvane
