#include "run/case_run.h"

#include <cmath>
#include <memory>

#include "base/case_folder.h"
#include "base/folder_lock.h"
#include "base/text_format.h"
#include "design/settings_file.h"

namespace korvane {

int CaseRunSummary::ExitStatus() const {
  if (stage != CaseRunStage::kRan || outcome != RunOutcome::kCompleted) return kCaseStopped;
  return stopRequested ? kCaseStopRequested : kCaseCompleted;
}

const char* CaseRunSummary::StatusWord() const {
  if (stage != CaseRunStage::kRan) return "not-started";
  switch (ExitStatus()) {
    case kCaseCompleted:
      return "completed";
    case kCaseStopRequested:
      return "stop-requested";
    default:
      return "stopped";
  }
}

bool CaseRunSettings(const CaseFolder& folder, const CaseRunOptions& options,
                     SessionSettings* settings, std::string* error) {
  *settings = SessionSettings{};
  NullConsole quiet;
  bool found = false;
  if (const Status read = ReadCaseSettings(folder, settings, &found, quiet); !read) {
    *error = folder.Dir().string() + ": " + read.message;
    return false;
  }
  if (options.nacaTarget) settings->nacaTarget = *options.nacaTarget;
  if (options.maxPanelLength) settings->maxPanelLength = *options.maxPanelLength;
  if (options.minimumValue) settings->minimumValue = *options.minimumValue;
  return true;
}

CaseRunSummary RunCase(const std::filesystem::path& folder, const CaseRunOptions& options,
                       HeadlessServices& services, SessionSettings& settings,
                       SessionGenerators& generators, const CaseMonitorHook& hook) {
  CaseRunSummary summary;
  // A folder that is not a case gets nothing written into it: no lock, no log.
  summary.refusal = CaseFolderRefusal(folder);
  if (!summary.refusal.empty()) return summary;
  // One run per folder: a second run (another korvane-cli, the window
  // program, another job of a batch) is refused at once.
  const FolderLock lock = FolderLock::Take(folder, &summary.refusal);
  if (!lock) return summary;
  summary.refusal.clear();
  if (!CaseRunSettings(CaseFolder(folder), options, &settings, &summary.refusal)) return summary;

  // Each case gets a fresh run state: results of one case never leak into
  // the files of the next.
  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  monitor.Update([](MonitorState& m) {
    m.nfe = 0;
    m.newRun = true;
    m.runStarted = true;
  });
  NullConsole copy;
  // The services answer the console questions too: they show each one with
  // its answer, which the answer mode gives or the terminal reads.
  const RunContext context{CaseFolder(folder), *state,   monitor,         services,
                           settings,           generators, copy,          &services,
                           options.threads,    options.solver};
  if (hook) hook(&monitor);
  if (options.progressLine) services.StartProgress(monitor);
  const auto start = std::chrono::steady_clock::now();
  RunOutcome outcome = RunOutcome::kStopped;
  services.StartWorker([&] { outcome = RunOptimization(context, nullptr, options.optimizer); });
  services.JoinWorkers();
  summary.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (options.progressLine) services.StopProgress();
  summary.stopRequested = monitor.StopWasRequested();
  if (hook) hook(nullptr);

  summary.stage = CaseRunStage::kRan;
  summary.outcome = outcome;
  // The count the log printed: the closing evaluation of the best design
  // is not one of the optimization's.
  summary.flowCalculations = state->reportedFlowCalculations >= 0 ? state->reportedFlowCalculations
                                                                  : state->flowCalculations;
  summary.fit = state->fit;
  const ConvergenceHistory& history = state->history;
  summary.historyNfe.reserve(static_cast<size_t>(history.count));
  summary.historyError.reserve(static_cast<size_t>(history.count));
  for (int h = 0; h < history.count; ++h) {
    summary.historyNfe.push_back(history.Nfe(h));
    summary.historyError.push_back(history.Error(h));
  }
  if (state->bestError >= 0.0) summary.finalError = state->bestError;
  if (state->targetKind == TargetKind::kPressureDistribution && history.count > 0) {
    summary.beta2 = monitor.Read([](const MonitorState& m) { return m.bestBetaOut; });
  }
  // A fatal error ended the run where it happened: its log says so last.
  // A refused run left the previous run's log, which keeps its own verdict.
  if (outcome != RunOutcome::kFatal) {
    summary.figures =
        monitor.Read([&](const MonitorState& m) { return MeasureBestDesign(*state, m); });
    if (!RunWasRefused(outcome, *state)) AppendVerdictToLog(CaseFolder(folder), summary.figures);
  }
  return summary;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i], 0 when the
// bytes there are not one.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  size_t length = 0;
  unsigned int lowest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  unsigned int code = lead & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (at(i + k) & 0x3f);
  }
  // Overlong forms, UTF-16 surrogates and code points beyond Unicode.
  if (code < lowest || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return length;
}

// A JSON string: quoted, with the quote, the backslash and the control
// characters escaped. UTF-8 text (a folder name) goes as it is; a byte
// that is not part of well-formed UTF-8 becomes U+FFFD, so that the line
// stays valid JSON.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += "\\ufffd";
      } else {
        out.append(text, i, length);
        i += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          StringAppendF(out, "\\u%04x", byte);
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A JSON number, or null when there is none (or it is not finite, which
// JSON cannot hold).
std::string JsonNumber(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return "null";
  return StringPrintf("%.9g", *value);
}

}  // namespace

std::string CaseSummaryText(const std::string& folder, const CaseRunSummary& summary) {
  std::string text = folder + ": " + summary.StatusWord() + "\n";
  if (summary.stage != CaseRunStage::kRan) return text;
  // Each figure on a line of its own, its label in a column of one width.
  const auto line = [&text](const char* label, const std::string& value) {
    StringAppendF(text, "  %-19s %s\n", label, value.c_str());
  };
  const TargetFigures& f = summary.figures;
  if (summary.finalError) line("final error", StringPrintf("%.6g", *summary.finalError));
  if (f.cpRms && f.cpMax) {
    line("RMS Cp difference",
         StringPrintf("%.4f at %d target points, largest %.4f", *f.cpRms, f.points, *f.cpMax));
  }
  if (f.profileRms && f.profileMax) {
    std::string value = StringPrintf("%.6f chord at %d target points, largest %.6f", *f.profileRms,
                                     f.points, *f.profileMax);
    if (summary.fit) StringAppendF(value, " at x/c = %.4f", summary.fit->largestAt);
    line("RMS distance", value);
  }
  if (f.beta2 && f.beta2Target) {
    line("outlet angle", StringPrintf("%.2f degrees, target %.2f (%.2f off)", *f.beta2,
                                      *f.beta2Target, std::fabs(*f.beta2 - *f.beta2Target)));
  }
  const bool profile = f.profileRms.has_value() || summary.fit.has_value();
  line(profile ? "evaluations" : "flow calculations", StringPrintf("%d", summary.flowCalculations));
  if (summary.fit) {
    line("fit", StringPrintf("%d iterations, %d evaluations", summary.fit->iterations,
                             summary.fit->evaluations));
  }
  line("wall time", StringPrintf("%.2f s", summary.wallSeconds));
  const std::string verdict = VerdictSentence(f);
  if (!verdict.empty()) text += "  " + verdict + "\n";
  return text;
}

std::string CaseSummaryJson(const std::string& folder, const CaseRunSummary& summary) {
  const TargetFigures& f = summary.figures;
  const bool ran = summary.stage == CaseRunStage::kRan;
  const char* verdict = VerdictWord(f.verdict);
  std::string text = "{\"case\": " + JsonString(folder);
  text += ", \"status\": " + JsonString(summary.StatusWord());
  text += ", \"final_error\": " + JsonNumber(summary.finalError);
  text += ", \"cp_rms\": " + JsonNumber(f.cpRms);
  text += ", \"cp_max\": " + JsonNumber(f.cpMax);
  text += ", \"beta2\": " + JsonNumber(f.beta2 ? f.beta2 : summary.beta2);
  text += ", \"beta2_target\": " + JsonNumber(f.beta2Target);
  text += ", \"flow_calculations\": " +
          (ran ? StringPrintf("%d", summary.flowCalculations) : std::string("null"));
  text += ", \"wall_time\": " +
          (ran ? StringPrintf("%.3f", summary.wallSeconds) : std::string("null"));
  text += ", \"verdict\": " + (*verdict != '\0' ? JsonString(verdict) : std::string("null"));
  text += ", \"profile_rms\": " + JsonNumber(f.profileRms);
  text += ", \"profile_max\": " + JsonNumber(f.profileMax);
  return text + "}";
}

}  // namespace korvane
