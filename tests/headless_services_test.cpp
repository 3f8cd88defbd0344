/*
 * Runs HeadlessServices against temporary files in place of a terminal: one takes the error text
 * and another, where a case has input, holds what was typed. Each test makes its call first and
 * then compares the answer with the text that arrived on the error stream. The worker test joins
 * before it looks at the result.
 */
#include "run/headless_services.h"

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A temporary stream whose whole content can be read back.
class MemoryFile {
 public:
  MemoryFile() : file_(std::tmpfile()) {}
  ~MemoryFile() { std::fclose(file_); }
  std::FILE* get() { return file_; }
  std::string Text() {
    // C requires a flush or a reposition between writing and reading one stream; rewinding also
    // makes the text start at its first byte.
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(HeadlessServicesTest, MessageTextGoesToTheErrorStreamAsFormatted) {
  // Declared before the services, so it is destroyed after them and the stream they were given
  // outlives them.
  MemoryFile err;
  HeadlessServices services(AnswerMode::kNo, err.get(), nullptr);
  EXPECT_EQ(services.MessageBox("Error opening DE data file DEin.r.\nRedefine Optimization options.",
                                MessageButtons::kOk),
            MessageAnswer::kOk);
  // The line break inside the message is kept and one more is added at its end.
  EXPECT_EQ(err.Text(), "Error opening DE data file DEin.r.\nRedefine Optimization options.\n");
}

TEST(HeadlessServicesTest, AnswersQuestionsFromTheSetting) {
  struct Case {
    AnswerMode mode;
    const char* typed;  // what the terminal holds, nullptr for no terminal
    MessageAnswer expected;
  };
  const Case cases[] = {
      {AnswerMode::kYes, nullptr, MessageAnswer::kYes},
      {AnswerMode::kNo, nullptr, MessageAnswer::kNo},
      {AnswerMode::kAsk, "y\n", MessageAnswer::kYes},
      {AnswerMode::kAsk, "  Yes please\n", MessageAnswer::kYes},
      {AnswerMode::kAsk, "n\n", MessageAnswer::kNo},
      {AnswerMode::kAsk, "", MessageAnswer::kNo},  // end of input counts as no
      {AnswerMode::kAsk, nullptr, MessageAnswer::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(no terminal)");
    MemoryFile err;
    MemoryFile in;
    if (c.typed != nullptr) {
      std::fputs(c.typed, in.get());
      // Without this the read would begin behind the typed text, and "y" would look like the end
      // of input.
      std::rewind(in.get());
    }
    HeadlessServices services(c.mode, err.get(), c.typed ? in.get() : nullptr);
    EXPECT_EQ(services.MessageBox("Continue?", MessageButtons::kYesNo), c.expected);
    // Searching backwards from position 0 can match only there, so this checks the beginning and
    // leaves open what follows the question.
    EXPECT_EQ(err.Text().rfind("Continue?\n", 0), 0u);
  }
}

// A line question shows its prompt and, on a line of its own, the answer:
// the one the setting gives, or the line read from the input.
TEST(HeadlessServicesTest, AnswersLineQuestionsFromTheSettingOrTheInput) {
  struct Case {
    AnswerMode mode;
    const char* typed;  // what the input holds, nullptr for no input
    std::optional<std::string> expected;
    const char* shown;
  };
  // In the " 2.5 " case the carriage return and line feed are dropped, the blanks stay, and the
  // second line is not part of the answer.
  const Case cases[] = {
      {AnswerMode::kYes, nullptr, "1", "Calculate? (1=y/0=n)\n[answer] 1\n"},
      {AnswerMode::kNo, nullptr, "0", "Calculate? (1=y/0=n)\n[answer] 0\n"},
      {AnswerMode::kAsk, " 2.5 \r\nleft over\n", " 2.5 ", "Calculate? (1=y/0=n)\n[answer]  2.5 \n"},
      {AnswerMode::kAsk, "", std::nullopt, "Calculate? (1=y/0=n)\n[answer] \n"},
      {AnswerMode::kAsk, nullptr, std::nullopt, "Calculate? (1=y/0=n)\n[answer] \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    MemoryFile err;
    MemoryFile in;
    if (c.typed != nullptr) {
      std::fputs(c.typed, in.get());
      std::rewind(in.get());
    }
    HeadlessServices services(c.mode, err.get(), c.typed ? in.get() : nullptr);
    // "1" and "0" are the answers for kYes and kNo. The blank that ends the prompt is not in the
    // expected text, where a line break follows the bracket.
    EXPECT_EQ(services.AskLine({"Calculate? (1=y/0=n) ", "1", "0"}), c.expected);
    EXPECT_EQ(err.Text(), c.shown);
  }
}

TEST(HeadlessServicesTest, WorkersRunAndAreJoined) {
  MemoryFile err;
  HeadlessServices services(AnswerMode::kNo, err.get(), nullptr);
  // A plain int is enough, because the join puts the worker's increment before the read below.
  int calls = 0;
  services.StartWorker([&] { ++calls; });
  services.JoinWorkers();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace korvane
