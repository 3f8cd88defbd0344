/*
 * Runs a list of case folders on several threads and turns the results into a CSV report. The jobs
 * of RunBatch share an atomic counter and take the next folder index from it; each result goes
 * into the slot of its folder, so the order of the results does not depend on which job ends
 * first. RunBatchCase gives a run its own services, settings, generators and message buffer.
 * RunBatch makes neither the check for repeated folders nor the one for the report's place, so a
 * caller makes them first.
 */
#include "run/case_batch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/case_files.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// A text stream in memory for the messages of one run.
class MessageBuffer {
 public:
  MessageBuffer() : file_(::open_memstream(&data_, &size_)) {}
  ~MessageBuffer() {
    // Close before freeing: fclose can still flush into the buffer and move it.
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  MessageBuffer(const MessageBuffer&) = delete;
  MessageBuffer& operator=(const MessageBuffer&) = delete;

  std::FILE* get() const { return file_; }
  // Everything written so far.
  std::string Text() {
    if (file_ == nullptr) return {};
    // The stream brings data_ and size_ up to date on a flush or close, so without this the text
    // could lack its latest part.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  // Declared last so that data_ and size_ are initialised before open_memstream gets their
  // addresses; otherwise their initialisers would overwrite what it stored.
  std::FILE* file_ = nullptr;
};

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // Quotes inside are doubled: a"b,c becomes "a""b,c".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

Status CheckDistinctFolders(const std::vector<std::string>& folders) {
  std::vector<std::filesystem::path> seen;
  for (size_t i = 0; i < folders.size(); ++i) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(folders[i], ec);
    // When links cannot be resolved, the textual form still catches plain repeats such as a and
    // ./a.
    if (ec) path = std::filesystem::absolute(folders[i], ec).lexically_normal();
    for (size_t j = 0; j < seen.size(); ++j) {
      if (seen[j] != path) continue;
      return Status::Error(StringPrintf(
          "case folder %s is listed twice (folders %zu and %zu); each folder runs once",
          folders[i].c_str(), j + 1, i + 1));
    }
    seen.push_back(std::move(path));
  }
  return Status::Ok();
}

// 8 threads for 3 jobs give 2 each; 2 threads for 4 jobs give 1 each, so the total can then exceed
// threads.
int ThreadsPerJob(int threads, int jobs) { return std::max(1, threads / std::max(1, jobs)); }

BatchCase RunBatchCase(const std::string& folder, const CaseRunOptions& options, AnswerMode answer,
                       const CaseMonitorHook& hook) {
  BatchCase result;
  result.folder = folder;
  // Outlives the block below, so the services that write into it are gone before its text is
  // taken.
  MessageBuffer messages;
  {
    // Without a buffer the messages go to stderr and the result's text holds at most the refusal.
    HeadlessServices services(answer == AnswerMode::kAsk ? AnswerMode::kNo : answer,
                              messages.get() != nullptr ? messages.get() : stderr, nullptr);
    SessionSettings settings;
    SessionGenerators generators;
    CaseRunOptions own = options;
    own.progressLine = false;
    result.summary = RunCase(folder, own, services, settings, generators, hook);
  }
  result.messages = messages.Text();
  if (result.summary.stage == CaseRunStage::kNotStarted) result.messages += result.summary.refusal + "\n";
  result.status = result.summary.ExitStatus();
  return result;
}

std::vector<BatchCase> RunBatch(const std::vector<std::string>& folders, int jobs,
                                const CaseRunOptions& options, AnswerMode answer,
                                const BatchHooks& hooks) {
  // Sized before the threads start: jobs write to separate elements and the vector never moves, so
  // no lock is needed.
  std::vector<BatchCase> results(folders.size());
  std::atomic<size_t> next{0};
  auto job = [&] {
    // next++ hands out each index once; a job ends when it draws one past the list.
    for (size_t i = next++; i < folders.size(); i = next++) {
      const int index = static_cast<int>(i);
      if (hooks.stopRequested && hooks.stopRequested()) {
        results[i].folder = folders[i];
        results[i].skipped = true;
        results[i].messages = "not run: the batch was stopped\n";
      } else {
        CaseMonitorHook hook;
        if (hooks.monitor) hook = [&hooks, index](RunMonitor* monitor) { hooks.monitor(index, monitor); };
        try {
          results[i] = RunBatchCase(folders[i], options, answer, hook);
        } catch (const std::exception& e) {
          // Nothing leaves a job's thread: the case counts as stopped, the
          // others go on.
          results[i] = BatchCase{};
          results[i].folder = folders[i];
          results[i].status = kCaseStopped;
          results[i].messages = std::string("the run failed: ") + e.what() + "\n";
        }
      }
      // Jobs can call this at the same time, so the hook has to do its own locking.
      if (hooks.finished) hooks.finished(index, results[i]);
    }
  };
  // The calling thread is one of these: 3 folders and 8 jobs give 3, hence two extra threads. An
  // empty list gives 0 and job() returns at once.
  const size_t threads = std::min(folders.size(), static_cast<size_t>(std::max(1, jobs)));
  std::vector<std::thread> workers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(job);
    } catch (const std::system_error&) {
      // Fewer jobs than asked take the folders (the calling thread at least).
      if (hooks.note) {
        // t - 1 threads have started here; with the calling thread that makes t jobs.
        hooks.note(StringPrintf("Note: %zu job%s run%s at once instead of %zu: the system gives "
                                "no more threads.",
                                t, t == 1 ? "" : "s", t == 1 ? "s" : "", threads));
      }
      break;
    }
  }
  job();
  // The jobs hold references to results, next and hooks, so they must end before this function
  // returns.
  for (std::thread& worker : workers) worker.join();
  return results;
}

std::string BatchReportCsv(const std::vector<BatchCase>& cases) {
  // The columns after wall_time came later; readers of the first six keep
  // working.
  std::string text =
      "case,status,final_error,beta2,flow_calculations,wall_time,cp_rms,cp_max,beta2_target\n";
  for (const BatchCase& c : cases) {
    const CaseRunSummary& s = c.summary;
    text += CsvField(c.folder);
    StringAppendF(text, ",%d,", c.status);
    if (s.finalError) StringAppendF(text, "%.9g", *s.finalError);
    text += ',';
    if (s.beta2) StringAppendF(text, "%.9g", *s.beta2);
    text += ',';
    // A case that did not run gets an empty field here, not a 0 that would read as a measured
    // count.
    if (s.stage == CaseRunStage::kRan) StringAppendF(text, "%d", s.flowCalculations);
    text += ',';
    if (s.stage == CaseRunStage::kRan) StringAppendF(text, "%.3f", s.wallSeconds);
    for (const std::optional<double>& figure : {s.figures.cpRms, s.figures.cpMax, s.figures.beta2Target}) {
      text += ',';
      if (figure) StringAppendF(text, "%.9g", *figure);
    }
    text += '\n';
  }
  return text;
}

Status WriteBatchReport(const std::string& path, const std::vector<BatchCase>& cases) {
  const std::filesystem::path file(path);
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  // The failure is told through the returned Status, so the console text is dropped.
  NullConsole quiet;
  if (!ReplaceCaseFile(CaseFolder(dir), file.filename().string(), BatchReportCsv(cases), quiet)) {
    return Status::Error("cannot write the report " + path);
  }
  return Status::Ok();
}

Status CheckBatchReportPlace(const std::string& path) {
  if (path.empty()) return Status::Error("no report file named");
  const std::filesystem::path file(path);
  // The same split as in WriteBatchReport, so the folder checked is the one written to; a bare
  // file name means the current folder.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    return Status::Error("cannot write the report " + path + ": its folder " + dir.string() +
                         " does not exist");
  }
  if (std::filesystem::is_directory(file, ec)) {
    return Status::Error("cannot write the report " + path + ": it is a folder");
  }
  if (::access(dir.c_str(), W_OK) != 0) {
    return Status::Error("cannot write the report " + path + ": its folder " + dir.string() +
                         " is not writable");
  }
  return Status::Ok();
}

}  // namespace korvane
