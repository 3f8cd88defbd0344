#include "flow/flow_diagnostics.h"

#include <array>
#include <cstdio>
#include <numbers>
#include <string>

#include "run/case_files.h"

namespace korvane {
namespace {

// Steps of a streamline across the x range at the axial velocity.
constexpr double kStreamlineSteps = 50.0;

// Answers of the dialogue. A missing input, the end of the input and an
// answer that is not of the expected kind all fail, which the dialogue
// takes as "no".
int ReadInt(std::FILE* input, int* value) {
  return input != nullptr && std::fscanf(input, "%d", value) == 1 ? 1 : 0;
}

int ReadDouble(std::FILE* input, double* value) {
  return input != nullptr && std::fscanf(input, "%lf", value) == 1 ? 1 : 0;
}

// The first character that is not white space: the newline left behind by
// the previous answer is not the answer to this question.
int ReadAnswerChar(std::FILE* input, char* value) {
  return input != nullptr && std::fscanf(input, " %c", value) == 1 ? 1 : 0;
}

void WritePressureFile(const FlowReport& report, const CascadeSolution& solution, Console& console) {
  const PressureDistribution& pd = solution.pd;
  console.Print("\n%d-point pressure distribution in file '%s'", pd.count, kPressureFileName);
  if (report.folder == nullptr) return;
  const std::string path = report.folder->Resolve(kPressureFileName).string();
  CaseFileWriter file(path);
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

// Prompts for the settings; 0 when an answer could not be read.
int AskStreamlineSettings(const FlowField& field, std::FILE* input, Console& console,
                          StreamlineSettings* settings) {
  console.Print("\nFor forward difference enter 1.");
  console.Print("\n%s", "For central difference enter number of iterations");
  if (!ReadInt(input, &settings->iterations)) return 0;

  double leftmost = 0.0;
  double rightmost = 0.0;
  for (int i = 0; i < field.elements; ++i) {
    if (field.x[i] < leftmost) leftmost = field.x[i];
    if (field.x[i] > rightmost) rightmost = field.x[i];
  }
  console.Print("\nFurthest data point to left is at x = %10.6g", leftmost);
  console.Print("\n%s", "Enter x location on left to begin streamlines: ");
  if (!ReadDouble(input, &settings->xLeft)) return 0;
  console.Print("\nFurthest data point to right is at x = %10.6g", rightmost);
  console.Print("\n%s", "Enter x location on right to end streamlines: ");
  if (!ReadDouble(input, &settings->xRight)) return 0;

  for (;;) {
    console.Print("\n%s", "Number of streamlines to be plotted: ");
    if (!ReadInt(input, &settings->count)) return 0;
    if (settings->count >= 1 && settings->count <= kMaxStreamlines) break;
    console.Print("\nThe number of streamlines must be from 1 to %d.", kMaxStreamlines);
  }

  const double leadingEdgeY = (field.y[0] + field.y[field.elements - 1]) / 2.0;
  console.Print("\nLeading edge is roughly at y = %10.6g", leadingEdgeY);
  console.Print("\nEnter y positions for streamline starts:");
  for (int k = 0; k < settings->count; ++k) {
    console.Print("\nStreamline %d of %d ", k + 1, settings->count);
    if (!ReadDouble(input, &settings->yStart[k])) return 0;
  }
  return 1;
}

// Traces the streamlines into the streamline file; 0 when it cannot be
// written.
int WriteStreamlines(const FlowField& field, const StreamlineSettings& settings,
                     const std::string& path, Console& console) {
  CaseFileWriter writer(path);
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

  console.Print("\n%s", "Calculate streamlines? (1=y/0=n) ");
  int answer = 0;
  if (!ReadInt(report.input, &answer) || answer == 0) return;
  if (report.folder == nullptr) return;
  const std::string path = report.folder->Resolve(kStreamlineFileName).string();

  for (;;) {
    StreamlineSettings settings;
    if (!AskStreamlineSettings(field, report.input, console, &settings)) return;
    if (!WriteStreamlines(field, settings, path, console)) return;
    console.Print("The streamline data is now in file %s\n", kStreamlineFileName);
    console.Print("\n%s", "Re-calculate streamlines? (y/n) ");
    char again = 'n';
    if (!ReadAnswerChar(report.input, &again) || (again != 'y' && again != 'Y')) return;
  }
}

}  // namespace korvane
