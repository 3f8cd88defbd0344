#include "cli/batch_command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#ifdef KORVANE_HAVE_MPI
#include <mpi.h>
#endif

#include "base/case_folder.h"
#include "base/usable_cores.h"
#include "cli/analyze_command.h"
#include "cli/interrupt_watcher.h"
#include "run/case_batch.h"

namespace korvane::cli {
namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Returned only when no case failed and the report was written, as FinishBatch decides.
constexpr int kExitStopRequested = 3;

// Redrawing at this interval keeps the elapsed time moving while no case starts or ends.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

int Cores() { return DefaultThreadCount(); }

// Fractions are dropped and minutes do not roll over into hours: 59.9 s gives 0:59 and 3725 s
// gives 62:05.
std::string Elapsed(double seconds) {
  const long whole = std::lround(std::floor(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// What the batch shows while it works, on the error stream: on a terminal
// one line that is redrawn (cases done, running and failed, the elapsed
// time), elsewhere one plain line per finished case. The messages of a case
// are shown when it ends, each line headed by its folder, so that the
// messages of concurrent runs never mix; its summary (text, or a JSON line
// with json) goes to standard output then.
class BatchProgress {
 public:
  BatchProgress(int cases, bool json)
      : cases_(cases), json_(json), terminal_(::isatty(::fileno(stderr))), start_(Clock::now()) {
    if (!terminal_) return;
    try {
      ticker_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!done_) {
          Draw();
          wake_.wait_for(lock, kProgressInterval, [this] { return done_; });
        }
      });
    } catch (const std::system_error&) {
      // No thread to redraw the line: it is drawn as cases start and end.
    }
  }
  ~BatchProgress() { Stop(); }
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  void Started() {
    std::lock_guard lock(mutex_);
    ++running_;
    if (terminal_) Draw();
  }

  void Finished(const BatchCase& result, bool wasRunning) {
    std::lock_guard lock(mutex_);
    if (wasRunning) --running_;
    ++done_cases_;
    if (result.status != kCaseCompleted) ++failed_;
    Clear();
    std::string text;
    size_t from = 0;
    while (from < result.messages.size()) {
      size_t end = result.messages.find('\n', from);
      if (end == std::string::npos) end = result.messages.size();
      text += result.folder + ": " + result.messages.substr(from, end - from) + "\n";
      from = end + 1;
    }
    if (!terminal_) {
      char line[160];
      std::snprintf(line, sizeof line, "[%d/%d] %s: exit status %d, %.1f s\n", done_cases_, cases_,
                    result.folder.c_str(), result.status, result.summary.wallSeconds);
      text += line;
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    const std::string summary = json_ ? CaseSummaryJson(result.folder, result.summary) + "\n"
                                      : CaseSummaryText(result.folder, result.summary);
    std::fputs(summary.c_str(), stdout);
    std::fflush(stdout);
    if (terminal_) Draw();
    std::fflush(stderr);
  }

  // A line of its own on the error stream.
  void Note(const std::string& text) {
    std::lock_guard lock(mutex_);
    Clear();
    std::fprintf(stderr, "batch: %s\n", text.c_str());
    if (terminal_) Draw();
    std::fflush(stderr);
  }

  // Ends the live line; the closing summary follows on a line of its own.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      // Both the batch functions and the destructor call Stop; the second call finds done_ set and
      // leaves.
      if (done_) return;
      done_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex released, because the ticker needs it to wake from its wait and see
    // done_.
    if (ticker_.joinable()) ticker_.join();
    std::lock_guard lock(mutex_);
    Clear();
    std::fflush(stderr);
  }

  // Needs no lock, since start_ is constant; Draw can therefore call it while the mutex is held.
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Clear() {  // caller holds mutex_
    if (!lineShown_) return;
    std::fputs("\r\033[K", stderr);
    lineShown_ = false;
  }
  void Draw() {  // caller holds mutex_
    std::fprintf(stderr, "\r\033[Kbatch: %d of %d done   %d running   %d failed   %s", done_cases_,
                 cases_, running_, failed_, Elapsed(Seconds()).c_str());
    std::fflush(stderr);
    lineShown_ = true;
  }

  const int cases_;
  const bool json_;
  const bool terminal_;
  const Clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool lineShown_ = false;
  int done_cases_ = 0;
  int running_ = 0;
  int failed_ = 0;
  std::thread ticker_;
};

// Passes on only what the command line gave. An empty naca or an option not given leaves the field
// unset, so that the case's own setting can apply. The thread count is left to the callers, which
// know how many cases run side by side.
CaseRunOptions CaseOptionsOf(const BatchCommandOptions& options) {
  CaseRunOptions caseOptions;
  if (!options.naca.empty()) caseOptions.nacaTarget = options.naca == "on";
  if (options.maxPanelLengthGiven) caseOptions.maxPanelLength = options.maxPanelLength;
  if (options.minValueGiven) caseOptions.minimumValue = options.minValue;
  caseOptions.solver = options.solver;
  return caseOptions;
}

AnswerMode AnswerOf(const BatchCommandOptions& options) {
  return options.answer == "yes" ? AnswerMode::kYes : AnswerMode::kNo;
}

// The report and the closing line; the exit status of the batch.
int FinishBatch(const BatchCommandOptions& options, const std::vector<BatchCase>& cases,
                double seconds) {
  int failed = 0;
  bool stopped = false;
  for (const BatchCase& c : cases) {
    // A stopped case is not counted as failed, so a batch can be stopped and still have no
    // failures.
    if (c.status == kCaseStopRequested) stopped = true;
    else if (c.status != kCaseCompleted) ++failed;
  }
  const Status written = WriteBatchReport(options.report, cases);
  if (!written) std::fprintf(stderr, "korvane-cli batch: %s\n", written.message.c_str());
  std::fprintf(stderr, "batch: %zu cases, %d failed, %s%s%s\n", cases.size(), failed,
               Elapsed(seconds).c_str(), written ? "; report in " : "",
               written ? options.report.c_str() : "");
  // A failure or an unwritten report outranks a stop: one failed case and one stopped case give 1,
  // not 3.
  if (failed > 0 || !written) return kExitFailed;
  return stopped ? kExitStopRequested : kExitCompleted;
}

int RunLocalBatch(const BatchCommandOptions& options, InterruptWatcher& interrupts) {
  const int jobs = options.jobs > 0 ? options.jobs : Cores();
  CaseRunOptions caseOptions = CaseOptionsOf(options);
  caseOptions.threads = ThreadsPerJob(options.threads > 0 ? options.threads : Cores(),
                                      std::min(jobs, static_cast<int>(options.folders.size())));
  BatchProgress progress(static_cast<int>(options.folders.size()), options.json);
  std::vector<char> running(options.folders.size(), 0);
  BatchHooks hooks;
  // Each index is touched by the one job that runs it.
  std::vector<RunMonitor*> monitors(options.folders.size(), nullptr);
  hooks.monitor = [&](int index, RunMonitor* monitor) {
    const size_t i = static_cast<size_t>(index);
    if (monitor != nullptr) {
      monitors[i] = monitor;
      running[i] = 1;
      interrupts.Add(monitor);
      progress.Started();
    } else {
      interrupts.Remove(monitors[i]);
      monitors[i] = nullptr;
    }
  };
  hooks.finished = [&](int index, const BatchCase& result) {
    progress.Finished(result, running[static_cast<size_t>(index)] != 0);
  };
  hooks.stopRequested = [&] { return interrupts.StopRequested(); };
  hooks.note = [&](const std::string& text) { progress.Note(text); };
  const std::vector<BatchCase> cases =
      RunBatch(options.folders, jobs, caseOptions, AnswerOf(options), hooks);
  progress.Stop();
  return FinishBatch(options, cases, progress.Seconds());
}

#ifdef KORVANE_HAVE_MPI

// Messages between the dealer (rank 0) and the ranks that run the cases.
constexpr int kTagReady = 1;     // a rank is free (no payload)
constexpr int kTagCase = 2;      // the dealer hands out a case: its index
constexpr int kTagStop = 3;      // no more cases
constexpr int kTagResult = 4;    // a rank reports a case: the figures below
constexpr int kTagMessages = 5;  // and the case's messages

// A case's figures as they travel: index, status, stage, final error,
// beta2 (NaN: none), flow calculations, wall time, then how close it came
// (target points, Cp RMS and largest, beta2 of the figures and its target,
// profile RMS and largest, the verdict), whether a stop was requested, and
// the outcome. A figure that is NaN is none.
constexpr int kResultFields = 17;

double Packed(const std::optional<double>& value) { return value.value_or(std::nan("")); }
std::optional<double> Unpacked(double value) {
  return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

std::array<double, kResultFields> PackResult(int index, const BatchCase& c) {
  const CaseRunSummary& s = c.summary;
  const TargetFigures& f = s.figures;
  return {static_cast<double>(index),
          static_cast<double>(c.status),
          s.stage == CaseRunStage::kRan ? 1.0 : 0.0,
          Packed(s.finalError),
          Packed(s.beta2),
          static_cast<double>(s.flowCalculations),
          s.wallSeconds,
          static_cast<double>(f.points),
          Packed(f.cpRms),
          Packed(f.cpMax),
          Packed(f.beta2),
          Packed(f.beta2Target),
          Packed(f.profileRms),
          Packed(f.profileMax),
          static_cast<double>(f.verdict),
          s.stopRequested ? 1.0 : 0.0,
          static_cast<double>(s.outcome)};
}

void UnpackResult(const std::array<double, kResultFields>& fields, BatchCase* c) {
  c->status = static_cast<int>(fields[1]);
  c->skipped = false;
  CaseRunSummary& s = c->summary;
  s.stage = fields[2] != 0.0 ? CaseRunStage::kRan : CaseRunStage::kNotStarted;
  s.finalError = Unpacked(fields[3]);
  s.beta2 = Unpacked(fields[4]);
  s.flowCalculations = static_cast<int>(fields[5]);
  s.wallSeconds = fields[6];
  TargetFigures& f = s.figures;
  f.points = static_cast<int>(fields[7]);
  f.cpRms = Unpacked(fields[8]);
  f.cpMax = Unpacked(fields[9]);
  f.beta2 = Unpacked(fields[10]);
  f.beta2Target = Unpacked(fields[11]);
  f.profileRms = Unpacked(fields[12]);
  f.profileMax = Unpacked(fields[13]);
  f.verdict = static_cast<TargetVerdict>(static_cast<int>(fields[14]));
  s.stopRequested = fields[15] != 0.0;
  s.outcome = static_cast<RunOutcome>(static_cast<int>(fields[16]));
}

int DealCases(const BatchCommandOptions& options, InterruptWatcher& interrupts, int ranks) {
  const int count = static_cast<int>(options.folders.size());
  std::vector<BatchCase> cases(options.folders.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].folder = options.folders[i];
    cases[i].skipped = true;
    cases[i].messages = "not run: the batch was stopped\n";
  }
  BatchProgress progress(count, options.json);
  int next = 0;
  int active = ranks - 1;  // ranks that have not been told to stop
  while (active > 0) {
    MPI_Status status;
    MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
    const int rank = status.MPI_SOURCE;
    if (status.MPI_TAG == kTagResult) {
      std::array<double, kResultFields> fields{};
      MPI_Recv(fields.data(), kResultFields, MPI_DOUBLE, rank, kTagResult, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      MPI_Status textStatus;
      MPI_Probe(rank, kTagMessages, MPI_COMM_WORLD, &textStatus);
      int length = 0;
      MPI_Get_count(&textStatus, MPI_CHAR, &length);
      std::string text(static_cast<size_t>(length), '\0');
      MPI_Recv(text.data(), length, MPI_CHAR, rank, kTagMessages, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      BatchCase& c = cases[static_cast<size_t>(fields[0])];
      UnpackResult(fields, &c);
      c.messages = text;
      progress.Finished(c, true);
    } else {
      MPI_Recv(nullptr, 0, MPI_INT, rank, kTagReady, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    // The rank is free: its next case, or the end.
    if (next < count && !interrupts.StopRequested()) {
      MPI_Send(&next, 1, MPI_INT, rank, kTagCase, MPI_COMM_WORLD);
      ++next;
      progress.Started();
    } else {
      MPI_Send(nullptr, 0, MPI_INT, rank, kTagStop, MPI_COMM_WORLD);
      --active;
    }
  }
  for (BatchCase& c : cases) {
    if (c.skipped) progress.Finished(c, false);
  }
  progress.Stop();
  return FinishBatch(options, cases, progress.Seconds());
}

void RunDealtCases(const BatchCommandOptions& options, InterruptWatcher& interrupts,
                   const CaseRunOptions& caseOptions) {
  MPI_Send(nullptr, 0, MPI_INT, 0, kTagReady, MPI_COMM_WORLD);
  for (;;) {
    MPI_Status status;
    int index = 0;
    MPI_Recv(&index, 1, MPI_INT, 0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
    if (status.MPI_TAG != kTagCase) return;
    BatchCase result;
    if (interrupts.StopRequested()) {
      // Dealt before the dealer saw the stop: the case does not start.
      result.folder = options.folders[static_cast<size_t>(index)];
      result.skipped = true;
      result.messages = "not run: the batch was stopped\n";
    } else {
      RunMonitor* watched = nullptr;
      result = RunBatchCase(
          options.folders[static_cast<size_t>(index)], caseOptions, AnswerOf(options),
          [&](RunMonitor* monitor) {
            if (monitor != nullptr) interrupts.Add(monitor);
            else interrupts.Remove(watched);
            watched = monitor;
          });
    }
    const std::array<double, kResultFields> fields = PackResult(index, result);
    MPI_Send(fields.data(), kResultFields, MPI_DOUBLE, 0, kTagResult, MPI_COMM_WORLD);
    MPI_Send(result.messages.data(), static_cast<int>(result.messages.size()), MPI_CHAR, 0,
             kTagMessages, MPI_COMM_WORLD);
  }
}

int RunMpiBatch(const BatchCommandOptions& options, int argc, char** argv) {
  // Before MPI starts its own threads, so that they inherit the blocked
  // signals. mpirun passes Ctrl-C and SIGTERM on to every rank as SIGTERM
  // (and ends a rank with SIGKILL soon after): each rank takes it as the stop
  // request, so that the cases stop at their next step, write their files
  // and reach the dealer, which writes the report and ends with status 3.
  InterruptWatcher interrupts(TerminateSignal::kStopRequest);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0;
  int ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  // The ranks on this machine share its threads.
  MPI_Comm local;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &local);
  int localRanks = 1;
  MPI_Comm_size(local, &localRanks);
  MPI_Comm_free(&local);
  int status = kExitCompleted;
  if (ranks == 1) {
    // No one to deal to: the one rank runs the batch itself, one case at a time.
    BatchCommandOptions alone = options;
    alone.jobs = 1;
    status = RunLocalBatch(alone, interrupts);
  } else if (rank == 0) {
    status = DealCases(options, interrupts, ranks);
  } else {
    CaseRunOptions caseOptions = CaseOptionsOf(options);
    const int workersHere = std::max(1, localRanks - (localRanks == ranks ? 1 : 0));
    caseOptions.threads = ThreadsPerJob(options.threads > 0 ? options.threads : Cores(), workersHere);
    RunDealtCases(options, interrupts, caseOptions);
  }
  MPI_Finalize();
  return status;
}

#endif  // KORVANE_HAVE_MPI

}  // namespace

CLI::App* AddBatchCommand(CLI::App& app, BatchCommandOptions& options) {
  CLI::App* batch = app.add_subcommand("batch", "Run many case folders, each as `run` runs it");
  batch->add_option("CASE_DIR", options.folders, "Case folders holding the option files")->required();
  batch->add_option("--jobs", options.jobs, "Runs at once (default: one per core)")
      ->check(CLI::Range(1, 1024));
  batch->add_option("--threads", options.threads,
                    "Threads of the machine, shared among the runs (default: all cores)")
      ->check(CLI::Range(1, 1024));
  batch->add_option("--report", options.report, "CSV report, one line per case (default batch-report.csv)");
  batch->add_option("--answer", options.answer, "Answer to every Yes/No question and key prompt (default no)")
      ->check(CLI::IsMember({"yes", "no"}));
  batch->add_option("--naca", options.naca,
                    "Read profile targets in the NACA layout (default: each case's Settings.r, else on)")
      ->check(CLI::IsMember({"on", "off"}));
  CLI::Option* maxPanelLength =
      batch->add_option("--max-panel-length", options.maxPanelLength,
                        "Longest blade surface panel (chords; default: each case's Settings.r, else 0.04)")
          ->check(CLI::PositiveNumber);
  CLI::Option* minValue =
      batch->add_option("--min-value", options.minValue,
                        "Stop value of Differential Evolution (default: each case's Settings.r, else 0.01)")
          ->check(AtLeastZero());
  batch->callback([&options, maxPanelLength, minValue] {
    options.maxPanelLengthGiven = maxPanelLength->count() > 0;
    options.minValueGiven = minValue->count() > 0;
  });
  AddSolverOption(*batch, options.solver);
  batch->add_flag("--json", options.json,
                  "Print the summary of each case as one JSON object per line instead of text");
  batch->add_flag("--mpi", options.mpi,
                  "Deal the folders to the ranks of mpirun (rank 0 deals and writes the report)");
  return batch;
}

int RunBatchCommand(const BatchCommandOptions& options, int argc, char** argv) {
  // Every folder and the report's place are checked before the first case
  // runs: a mistake there must not show after hours of work.
  for (const std::string& folder : options.folders) {
    if (const std::string refusal = CaseFolderRefusal(folder); !refusal.empty()) {
      std::fprintf(stderr, "korvane-cli: %s\n", refusal.c_str());
      return kExitUsage;
    }
  }
  if (const Status place = CheckBatchReportPlace(options.report); !place) {
    std::fprintf(stderr, "korvane-cli batch: %s\n", place.message.c_str());
    return kExitUsage;
  }
  if (const Status distinct = CheckDistinctFolders(options.folders); !distinct) {
    std::fprintf(stderr, "korvane-cli batch: %s\n", distinct.message.c_str());
    return kExitUsage;
  }
  if (!options.mpi) {
    // SIGTERM (a batch system, timeout) stops the batch as Ctrl-C does, so
    // that the report is written.
    InterruptWatcher interrupts(TerminateSignal::kStopRequest);
    return RunLocalBatch(options, interrupts);
  }
#ifdef KORVANE_HAVE_MPI
  return RunMpiBatch(options, argc, argv);
#elif defined(KORVANE_MPI_LAUNCHER)
  // MPI lives in a sibling program built from the same sources, so that
  // every other command starts without loading it. The rank becomes that
  // program (same process, same arguments, same environment from mpirun).
  (void)argc;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path launcher =
      (error ? std::filesystem::path(argv[0]).parent_path() : self.parent_path()) /
      KORVANE_MPI_LAUNCHER;
  ::execv(launcher.c_str(), argv);
  std::fprintf(stderr, "korvane-cli batch: --mpi needs %s beside korvane-cli: %s\n",
               launcher.c_str(), std::generic_category().message(errno).c_str());
  return kExitFailed;
#else
  std::fputs("korvane-cli batch: this korvane-cli was built without MPI; --mpi is not available\n",
             stderr);
  return kExitUsage;
#endif
}

}  // namespace korvane::cli
