// Many case folders run on one machine: a number of jobs take the folders
// one after another, each run on its own thread with its own services,
// settings and generators, so that a case gives the files it gives when it
// runs alone (korvane-cli run CASE_DIR). korvane-cli batch (also its MPI
// ranks) and the Python module share it, and the report of the batch.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/records.h"
#include "run/case_run.h"
#include "run/headless_services.h"

namespace korvane {

// The threads of each of `jobs` concurrent runs when `threads` are there
// for the whole batch: an equal share, at least one.
int ThreadsPerJob(int threads, int jobs);

// One case of a batch and how it ended.
struct BatchCase {
  std::string folder;
  bool skipped = false;  // not started: the batch was stopped before its turn
  // Exit status of the case (kCaseCompleted, kCaseStopped, kCaseStopRequested;
  // a skipped case counts as kCaseStopRequested).
  int status = kCaseStopRequested;
  CaseRunSummary summary;
  // What the run showed: its messages and answered questions, and the
  // reason it did not start.
  std::string messages;
};

// Runs one case with services of its own: every message and question goes
// into the case's messages, every question gets the answer of `answer`
// (kAsk counts as kNo: no one can be asked).
BatchCase RunBatchCase(const std::string& folder, const CaseRunOptions& options, AnswerMode answer,
                       const CaseMonitorHook& hook = {});

struct BatchHooks {
  // A case starts (its monitor) and has ended (nullptr), from its job's thread.
  std::function<void(int index, RunMonitor* monitor)> monitor;
  // A case has ended (or was skipped), from its job's thread.
  std::function<void(int index, const BatchCase& result)> finished;
  // Polled before each case: true skips the cases that have not started.
  std::function<bool()> stopRequested;
  // A note for the user (fewer jobs than asked could start), from the
  // calling thread.
  std::function<void(const std::string& text)> note;
};

// Refuses a folder that the list names twice (also through another path to
// it): its two runs would contend for the one folder. The message names the
// folder and the places in the list.
Status CheckDistinctFolders(const std::vector<std::string>& folders);

// Runs the folders on `jobs` threads (at most one per folder), in the
// order given; each run evaluates on options.threads threads. The results
// are in the order of folders.
std::vector<BatchCase> RunBatch(const std::vector<std::string>& folders, int jobs,
                                const CaseRunOptions& options, AnswerMode answer,
                                const BatchHooks& hooks = {});

// The report: a header line, then one line per case in the order given
// with the case folder, its exit status, the final error, the outlet angle
// beta2 (degrees), the flow calculations and the wall time (seconds), then
// the RMS and largest Cp differences at the target points and the target
// outlet angle (degrees); a figure the case does not have is left empty.
std::string BatchReportCsv(const std::vector<BatchCase>& cases);
// Writes the report file (replaced whole, or left as it was on failure).
Status WriteBatchReport(const std::string& path, const std::vector<BatchCase>& cases);
// Whether the report can be written there, checked before the batch runs:
// its folder exists and is writable, and the name is not a folder.
Status CheckBatchReportPlace(const std::string& path);

}  // namespace korvane
