#include "run/headless_services.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <system_error>
#include <string>
#include <tuple>

#include <termios.h>
#include <unistd.h>

namespace korvane {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// One key from a terminal, without echo and without waiting for a line end;
// 'n' when nothing can be read.
char ReadTerminalKey(int fd) {
  // Doubles as a check: it fails for a descriptor that is not a terminal, and nothing has been
  // changed by then.
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return 'n';
  termios raw = saved;
  // Without ICANON a key arrives before Enter is pressed. VMIN 1 with VTIME 0 makes the read wait
  // for one byte with no time limit.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  char key = 'n';
  // The saved settings go back right after the read, whether or not it worked; otherwise the
  // user's shell would be left without echo.
  if (::tcsetattr(fd, TCSANOW, &raw) == 0) {
    if (::read(fd, &key, 1) != 1) key = 'n';
    ::tcsetattr(fd, TCSANOW, &saved);
  }
  return key;
}

// One line of a stream without its line end; nothing at the end of the
// stream.
std::optional<std::string> ReadLine(std::FILE* in) {
  std::string line;
  char buffer[256];
  // A line longer than 255 characters comes in several pieces, which are joined until one ends in
  // a line feed.
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    line += buffer;
    if (line.back() == '\n') break;
  }
  // Tested before the line end is stripped, so a blank line gives an empty string and only the end
  // of the stream gives nothing.
  if (line.empty()) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The next character of a stream that is not white space; 'n' at its end.
char ReadStreamKey(std::FILE* in) {
  int c = std::fgetc(in);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = std::fgetc(in);
  return c == EOF ? 'n' : static_cast<char>(c);
}

}  // namespace

HeadlessServices::HeadlessServices(AnswerMode mode, std::FILE* err, std::FILE* in)
    : mode_(mode), err_(err), in_(in), errIsTerminal_(err != nullptr && ::isatty(::fileno(err))) {}

HeadlessServices::~HeadlessServices() {
  // Both kinds of thread must be joined before the members go, since destroying a joinable
  // std::thread terminates the program.
  StopProgress();
  JoinWorkers();
}

MessageAnswer HeadlessServices::MessageBox(std::string_view text, MessageButtons buttons) {
  // Held until the answer is in, so the progress thread cannot draw over a question that is
  // waiting.
  std::lock_guard lock(mutex_);
  ClearProgressLine();
  std::fwrite(text.data(), 1, text.size(), err_);
  if (text.empty() || text.back() != '\n') std::fputc('\n', err_);
  MessageAnswer answer = MessageAnswer::kOk;
  if (buttons == MessageButtons::kYesNo) {
    switch (mode_) {
      case AnswerMode::kYes:
        std::fputs("[y/n] y\n", err_);
        answer = MessageAnswer::kYes;
        break;
      case AnswerMode::kNo:
        std::fputs("[y/n] n\n", err_);
        answer = MessageAnswer::kNo;
        break;
      case AnswerMode::kAsk: {
        std::fputs("[y/n] ", err_);
        std::fflush(err_);
        char line[64];
        answer = MessageAnswer::kNo;  // a failed read counts as "no"
        if (in_ != nullptr && std::fgets(line, sizeof line, in_) != nullptr) {
          // Only the first character after the blanks counts: "  Yes" is a yes, while "ok" or an
          // empty line is a no.
          const char* p = line;
          while (*p == ' ' || *p == '\t') ++p;
          if (*p == 'y' || *p == 'Y') answer = MessageAnswer::kYes;
        } else {
          std::fputc('\n', err_);
        }
        break;
      }
    }
  }
  std::fflush(err_);
  if (progressRunning_) DrawProgressLine();
  return answer;
}

char HeadlessServices::AskKey(std::string_view prompt) {
  std::lock_guard lock(mutex_);
  ClearProgressLine();
  std::fwrite(prompt.data(), 1, prompt.size(), err_);
  if (prompt.empty() || prompt.back() != '\n') std::fputc('\n', err_);
  char key = 'n';
  switch (mode_) {
    case AnswerMode::kYes:
      key = 'y';
      std::fputs("[key] y\n", err_);
      break;
    case AnswerMode::kNo:
      std::fputs("[key] n\n", err_);
      break;
    case AnswerMode::kAsk:
      std::fputs("[key] ", err_);
      std::fflush(err_);
      if (in_ != nullptr) {
        // A terminal gives its key at once, whereas piped input is read past white space so that
        // line ends between answers are not taken as keys.
        key = ::isatty(::fileno(in_)) ? ReadTerminalKey(::fileno(in_)) : ReadStreamKey(in_);
      }
      std::fputc('\n', err_);  // the key itself is not echoed
      break;
  }
  std::fflush(err_);
  if (progressRunning_) DrawProgressLine();
  return key;
}

std::optional<std::string> HeadlessServices::AskLine(const LineQuestion& question) {
  std::lock_guard lock(mutex_);
  ClearProgressLine();
  // Console prompts end in a blank that waits for the answer; here the
  // answer follows on a line of its own.
  std::string_view prompt = question.prompt;
  while (!prompt.empty() && (prompt.back() == ' ' || prompt.back() == '\n')) prompt.remove_suffix(1);
  std::fwrite(prompt.data(), 1, prompt.size(), err_);
  std::fputs("\n[answer] ", err_);
  std::optional<std::string> answer;
  bool echoed = false;  // the terminal has shown the typed answer and its line end
  switch (mode_) {
    case AnswerMode::kYes:
      answer.emplace(question.yesAnswer);
      break;
    case AnswerMode::kNo:
      answer.emplace(question.noAnswer);
      break;
    case AnswerMode::kAsk:
      std::fflush(err_);
      if (in_ != nullptr) {
        answer = ReadLine(in_);
        // Piped input shows nothing on the screen, so its answer is written out below, like the
        // fixed ones.
        echoed = answer.has_value() && ::isatty(::fileno(in_));
      }
      break;
  }
  if (!echoed) {
    if (answer) std::fwrite(answer->data(), 1, answer->size(), err_);
    std::fputc('\n', err_);
  }
  std::fflush(err_);
  if (progressRunning_) DrawProgressLine();
  return answer;
}

void HeadlessServices::RepaintMainWindow() {
  std::lock_guard lock(mutex_);
  if (progressRunning_) DrawProgressLine();
}

void HeadlessServices::StartWorker(std::function<void()> entry) {
  {
    std::lock_guard lock(mutex_);
    try {
      // std::thread copies the entry before it starts the thread: on
      // failure `entry` is still there to run here.
      workers_.emplace_back(entry);
      return;
    } catch (const std::system_error&) {
      std::fputs("Note: the run works on the calling thread: the system gives no thread for it.\n",
                 err_);
      std::fflush(err_);
    }
  }
  entry();
}

void HeadlessServices::JoinWorkers() {
  // The threads are moved out under the lock but joined without it. A worker that asks a question
  // needs the same mutex and could never finish if it were held here. Workers started during the
  // join land in the emptied list and wait for the next call.
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
}

void HeadlessServices::StartProgress(const RunMonitor& monitor) {
  StopProgress();
  if (!errIsTerminal_) return;
  {
    std::lock_guard lock(mutex_);
    monitor_ = &monitor;
  }
  progressRunning_ = true;
  try {
    progressThread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (progressRunning_) {
        DrawProgressLine();
        // Woken at once when the run ends, so that the program does not wait.
        progressWake_.wait_for(lock, kProgressInterval, [this] { return !progressRunning_; });
      }
    });
  } catch (const std::system_error&) {
    // No thread for the progress line: the run goes on without it.
    std::lock_guard lock(mutex_);
    progressRunning_ = false;
    monitor_ = nullptr;
  }
}

void HeadlessServices::StopProgress() {
  if (!progressThread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    progressRunning_ = false;
  }
  progressWake_.notify_all();
  progressThread_.join();
  std::lock_guard lock(mutex_);
  // The run's last state stays on the terminal (the generation it ended at,
  // which the redraws between two ticks may not have shown), unless the
  // line was cleared for a question or message and not drawn since.
  if (lineShown_) {
    DrawProgressLine();
    std::fputs("\n", err_);
    std::fflush(err_);
    lineShown_ = false;
  }
  monitor_ = nullptr;
}

// Callers hold the mutex, here and in DrawProgressLine. The sequence returns to the first column
// and erases to the end of the line.
void HeadlessServices::ClearProgressLine() {
  if (!lineShown_) return;
  std::fputs("\r\033[K", err_);
  lineShown_ = false;
}

void HeadlessServices::DrawProgressLine() {
  if (monitor_ == nullptr || !errIsTerminal_) return;
  const auto [nfe, best, generation, limit, deKnown] = monitor_->Read([](const MonitorState& m) {
    return std::tuple(m.nfe, m.bestDeviation + m.bestPenalty, m.currentGeneration,
                      m.generationLimit, m.deVariableCount > 0);
  });
  char line[160];
  if (deKnown && limit > 0) {
    std::snprintf(line, sizeof line,
                  "\r\033[Kevaluations %d   best error %.6g   generation %d of %d", nfe, best,
                  generation, limit);
  } else if (deKnown) {
    std::snprintf(line, sizeof line, "\r\033[Kevaluations %d   best error %.6g   generation %d", nfe,
                  best, generation);
  } else if (nfe > 0) {
    std::snprintf(line, sizeof line, "\r\033[Kevaluations %d   best error %.6g", nfe, best);
  } else {
    std::snprintf(line, sizeof line, "\r\033[Kevaluations %d", nfe);
  }
  std::fputs(line, err_);
  std::fflush(err_);
  lineShown_ = true;
}

}  // namespace korvane
