// The console output of one run.
//
// Everything a run prints (progress lines, reader diagnostics, reports) goes
// to the run's own Console rather than to the process's standard output, so
// that several runs can work at once, each with its own "stdout.out".
#pragma once

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "base/text_format.h"

namespace korvane {

class Console {
 public:
  virtual ~Console() = default;

  // Appends text as it stands.
  virtual void Write(std::string_view text) = 0;

  // printf-style formatting, then Write.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    PrintV(format, args);
    va_end(args);
  }

  void PrintV(const char* format, va_list args) {
    std::string text;
    StringAppendV(text, format, args);
    Write(text);
  }
};

// Discards everything (previews, benchmarks).
class NullConsole final : public Console {
 public:
  void Write(std::string_view) override {}
};

// Collects the output in memory (tests, the window program's log pane).
class StringConsole final : public Console {
 public:
  void Write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_.append(text);
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// Writes to a file that is created or emptied when the console opens it.
// Each write is flushed so that the log is complete even if the process ends
// abruptly (a fatal numeric error ends the whole process).
class FileConsole final : public Console {
 public:
  FileConsole() = default;
  FileConsole(const FileConsole&) = delete;
  FileConsole& operator=(const FileConsole&) = delete;
  ~FileConsole() override { Close(); }

  bool Open(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }
  bool IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
  }
  void Write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

// Writes to a stream the caller owns and keeps open (the command-line
// program's standard output and error).
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }

 private:
  std::FILE* stream_;
};

// Sends everything to two consoles (the log file and a live copy).
class TeeConsole final : public Console {
 public:
  TeeConsole(Console& first, Console& second) : first_(first), second_(second) {}
  void Write(std::string_view text) override {
    first_.Write(text);
    second_.Write(text);
  }

 private:
  Console& first_;
  Console& second_;
};

}  // namespace korvane
