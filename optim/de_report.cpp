/*
 * Carries a Differential Evolution run's progress to a run monitor, a window, a console and a log
 * file. The settings come first, because the refresh interval and the closing summary are taken
 * from the copy kept then. The log must have opened successfully before a generation or the end of
 * the run is reported, since both write to it unchecked. Each generation updates the monitor
 * before the window repaints, and the questions return the user's answer for the caller to act on.
 */
#include "optim/de_report.h"

#include <cmath>
#include <utility>

#include "base/case_files.h"
#include "base/text_format.h"

namespace korvane {

DeSettingsView MakeSettingsView(const DeSettings& s) {
  DeSettingsView view;
  view.D = s.D;
  view.NP = s.NP;
  view.F = s.F;
  view.CR = s.CR;
  view.seed = s.seed;
  view.BR = s.BR;
  view.hybridization = s.hybridization != 0;
  view.frequency = s.frequency;
  view.simplexIterations = s.simplexIterations;
  view.iade = s.iade;
  view.iadeFractions = {s.PBA, s.PEA, s.PGA};
  view.strategyName = StrategyName(s.strategy);
  // The code splits into decimal digits: 23 gives simplex choice 2, "1 best, D random", and
  // replacement choice 3, "D+1 random". Code 0 gives two empty names.
  view.simplexChoiceName = SimplexChoiceName(s.SimplexChoice());
  view.replacementChoiceName = ReplacementChoiceName(s.ReplacementChoice());
  return view;
}
namespace {

// The console shows how far a long run has come every this many
// generations.
constexpr int kGenerationsPerProgressLine = 50;

}  // namespace

DeWindowReporter::DeWindowReporter(WindowServices& services, RunMonitor& monitor,
                                   Console& console, std::filesystem::path logFile)
    : services_(services), monitor_(monitor), console_(console), logFile_(std::move(logFile)) {}

void DeWindowReporter::SettingsRead(const DeSettings& settings) {
  // Kept by value, because GenerationDone needs refresh and Finished prints strategy,
  // hybridization, NP, F and CR from it.
  settings_ = settings;
  monitor_.Update([&](MonitorState& m) {
    m.deSettings = MakeSettingsView(settings);
    m.generationLimit = settings.genmax;
  });
}

void DeWindowReporter::Refused(const std::string& message) { services_.ShowMessage(message); }

void DeWindowReporter::DesignSizeDiffers(int D, int n) {
  console_.Print("DE warning: D=%d, but the design has %d variables\n", D, n);
}

bool DeWindowReporter::OpenLog() {
  // The log is written in place as the run goes, inside the case folder
  // that holds it: a link that leads outside is refused.
  std::string reason;
  // The append flag is read only here, so AppendToLog has to be called before the log is opened to
  // have an effect on it.
  log_.reset(OpenCaseLog(CaseFolder(logFile_.parent_path()), logFile_.filename().string(), &reason,
                         appendLog_));
  if (log_ == nullptr) {
    console_.Print("\nError opening %s (%s)", logFile_.filename().c_str(), reason.c_str());
  }
  return log_ != nullptr;
}

// Answers true once per request: clearing the flag makes the next call return false unless a stop
// has been requested again.
bool DeWindowReporter::TakeStopRequest() {
  if (!monitor_.StopRequested()) return false;
  monitor_.ClearStopRequest();
  return true;
}

bool DeWindowReporter::RecalculateNegativeError(double e) {
  const std::string text =
      StringPrintf("Error=%f < 0!\nThis may be a result of other programs running.", e) +
      "Do you want to recalculate the error?";
  return services_.AskYesNo(text);
}

void DeWindowReporter::GenerationDone(const DeProgress& p) {
  if (p.gen % kGenerationsPerProgressLine == 0) console_.Print("%d\n", p.gen);

  const int refresh = settings_.refresh;
  // The separate test for 1 is needed because gen % 1 is 0 and would never match. With refresh 10,
  // generations 1, 11 and 21 publish. The interval is a divisor here, so it must not be 0.
  const bool publish = refresh == 1 || p.gen % refresh == 1;
  const double deviation = std::sqrt(p.cvar);
  const int D = static_cast<int>(p.best.size());
  monitor_.Update([&](MonitorState& m) {
    m.newBest = true;
    m.currentGeneration = p.gen;
    // Skipped generations still mark a new point and advance currentGeneration; only the detailed
    // figures stay at the last published generation.
    if (!publish) return;
    m.deVariableCount = D;
    m.generation = p.gen;
    m.deEvaluations = p.nfeval;
    // bestVector is 1-based.
    for (int j = 0; j < D && j + 1 < static_cast<int>(m.bestVector.size()); ++j) {
      // Shifts the 0-based best vector up by one, so best[0] lands in slot 1 and slot 0 is left
      // alone. The loop bound drops elements that the monitor's vector has no room for.
      m.bestVector[static_cast<size_t>(j + 1)] = p.best[static_cast<size_t>(j)];
    }
    m.costDeviation = deviation;
    m.refreshedGeneration = p.gen;
    m.refreshedEvaluations = p.nfeval;
    m.refreshedCostDeviation = deviation;
  });
  services_.RepaintMainWindow();
  // Runs after the monitor update, so that handlers see the current generation.
  services_.PumpWaitingMessages();

  std::fprintf(log_.get(), "%ld   %-15.10g\n", p.nfeval, p.cmin);
  std::fflush(log_.get());
}

bool DeWindowReporter::ContinueBelowTolerance(double cvar, double tol) {
  return services_.AskYesNo(StringPrintf(
      "Error variance in the population (cvar = %f)\nis less than the requested tolerance, "
      "tol = %f.\nDo you want to continue optimization?",
      cvar, tol));
}

bool DeWindowReporter::ContinueAtGenerationLimit(int genmax) {
  const bool more = services_.AskYesNo(
      StringPrintf("genmax=%d has been attained.\nDo you want to continue optimization?", genmax));
  // Only the displayed limit changes here: a limit of 100 becomes 200 on Yes and stays 100 on No.
  if (more) monitor_.Update([&](MonitorState& m) { m.generationLimit = 2 * genmax; });
  return more;
}

bool DeWindowReporter::ContinueBelowMinimum(double cmin, double minimum) {
  return services_.AskYesNo(StringPrintf(
      "Error = %f is less than the requested minimum = %f.\nDo you want to continue "
      "optimization?",
      cmin, minimum));
}

void DeWindowReporter::Finished(const DeProgress& p) {
  const DeSettings& s = settings_;
  std::FILE* out = log_.get();
  std::fprintf(out, "\n\n\n Best-so-far obj. funct. value = %-15.10g\n", p.cmin);
  for (size_t j = 0; j < p.best.size(); ++j) {
    std::fprintf(out, "\n best[%d]=%-15.10g", static_cast<int>(j), p.best[j]);
  }
  std::fprintf(out, "\n\n Generation=%d  NFEs=%ld   DE Strategy: %d   DS Strategy %d", p.gen,
               p.nfeval, s.strategy, s.hybridization);
  std::fprintf(out, "\n NP=%d    F=%-4.2g    CR=%-4.2g    cost-variance=%-10.5g\n", s.NP, s.F,
               s.CR, p.cvar);
  // The stream's error flag is sticky, so ferror also reports a write that failed in an earlier
  // generation, even when this last flush succeeds.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    console_.Print("\nError writing %s", logFile_.filename().c_str());
  }

  // The last generation is published whatever the refresh interval skipped,
  // so that the final status says what the log above says; the generation
  // limit becomes the generation reached, so that progress reads complete
  // however the run ended (generation limit, tolerance, minimum or stop).
  const double deviation = std::sqrt(p.cvar);
  const int D = static_cast<int>(p.best.size());
  monitor_.Update([&](MonitorState& m) {
    m.deVariableCount = D;
    m.generation = p.gen;
    m.currentGeneration = p.gen;
    m.generationLimit = p.gen;
    m.deEvaluations = p.nfeval;
    for (int j = 0; j < D && j + 1 < static_cast<int>(m.bestVector.size()); ++j) {
      m.bestVector[static_cast<size_t>(j + 1)] = p.best[static_cast<size_t>(j)];
    }
    m.costDeviation = deviation;
    m.optimizationComplete = true;
  });
  services_.RepaintMainWindow();
  // Closes the file and leaves log_ null, so a further round must call OpenLog again before it
  // reports a generation.
  log_.reset();
}

}  // namespace korvane
