// The headless program as a user runs it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/folder_lock.h"
#include "run/run_driver.h"
#include "tests/support/cli_process.h"
#include "tests/support/json_line.h"
#include "tests/support/temp_case.h"

namespace {

using korvane::testing::CliResult;
using korvane::testing::RunCli;
using korvane::testing::TempCase;
using korvane::testing::kCli;

// The DE data file of the bundled example with another generation limit and
// publication interval.
std::string DeData(int genmax, int refresh) {
  return "6\n" + std::to_string(genmax) + "\n" + std::to_string(refresh) +
         "\n17\n60\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
         "0 0.000000 0.000000 0.000000\n";
}

// The files every run that gets through leaves, optimized or not.
const char* const kRunFiles[] = {"ConvHistory.prn", "animPD.prn", "animGEOM.prn", "NumAnim.prn"};

// A case folder that has its optimizer file but no optimizer data.
void WriteBareCase(TempCase& folder) { folder.Write("Optimizr.r", "DE\n1000\n"); }

// A folder that is not a case is named as such, and nothing (no lock, no
// log) is written into it; every folder is checked before the first runs,
// so a misspelt second folder leaves the first untouched too.
TEST(CliTest, AFolderThatIsNotACaseIsRefusedUntouched) {
  TempCase scratch;
  TempCase folder;
  TempCase good;
  good.CopyExample("pd-bezier-de");
  const std::string missing = scratch.Path("no-such-case").string();
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"run " + folder.Dir().string(), folder.Dir().string() + " is not a case folder: it has no Optimizr.r"},
      {"fit " + folder.Dir().string(), folder.Dir().string() + " is not a case folder: it has no Optimizr.r"},
      {"blade " + folder.Dir().string(), folder.Dir().string() + " is not a case folder: it has no Optimizr.r"},
      {"run --answer no " + good.Dir().string() + " " + missing, missing + " does not exist"},
      {"batch " + good.Dir().string() + " " + folder.Dir().string(),
       folder.Dir().string() + " is not a case folder: it has no Optimizr.r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(c.arguments, scratch);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "korvane-cli: " + c.message + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Dir()));
    EXPECT_FALSE(good.Exists("stdout.out"));
    EXPECT_FALSE(good.Exists(korvane::kFolderLockName));
  }
  // In the folder itself, the message says which folder it is.
  const std::string here = "cd " + folder.Dir().string() + " && " + kCli + " run 2>" +
                           scratch.Path("here.err").string();
  EXPECT_EQ(WEXITSTATUS(std::system(here.c_str())), 2);
  EXPECT_EQ(scratch.Read("here.err"), "korvane-cli: the current folder " + folder.Dir().string() +
                                          " is not a case folder: it has no Optimizr.r\n");
  EXPECT_TRUE(std::filesystem::is_empty(folder.Dir()));

  // A case folder whose optimizer has no data stops with the optimizer's message.
  WriteBareCase(folder);
  const CliResult result = RunCli("run " + folder.Dir().string(), scratch);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error opening DE data file DEin.r.\nRedefine Optimization options.\n");
  EXPECT_EQ(folder.Read("stdout.out"), "\nError opening DEin.r");
}

// A run or fit refused before its first design leaves the log of the
// previous run as it was (no verdict appended either); one that gets to
// work writes its own.
TEST(CliTest, ARefusedRunLeavesThePreviousLog) {
  TempCase scratch;
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  folder.Write("InterDE.r", DeData(2, 1));
  ASSERT_EQ(RunCli("run --answer no --threads 1 " + folder.Dir().string(), scratch).status, 0);
  const std::string previous = folder.Read("stdout.out");
  const std::string camber = folder.Read("camber.dat");
  folder.Write("camber.dat", "0.1\n0.05\nzero\n");
  for (const char* command : {"run", "fit"}) {
    SCOPED_TRACE(command);
    const CliResult result =
        RunCli(std::string(command) + " --answer no --threads 1 " + folder.Dir().string(), scratch);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("camber.dat, line 3: 'zero' is not a number"), std::string::npos)
        << result.err;
    EXPECT_EQ(folder.Read("stdout.out"), previous);
  }
  folder.Write("camber.dat", camber);
  ASSERT_EQ(RunCli("fit --answer no --threads 1 " + folder.Dir().string(), scratch).status, 0);
  EXPECT_NE(folder.Read("stdout.out").find("by least squares"), std::string::npos);
}

// A typo of a subcommand names the nearest one instead of asking for one.
TEST(CliTest, ATypoOfASubcommandNamesTheNearestOne) {
  TempCase scratch;
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"rn", "'rn' is not a command; did you mean 'run'?"},
      {"analyse x.dat", "'analyse' is not a command; did you mean 'analyze'?"},
      {"sweeep", "'sweeep' is not a command; did you mean 'sweep'?"},
      {"plot", "'plot' is not a command; the commands are run, fit, blade, analyze, profile, "
               "export, sweep, new, batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = RunCli(c.arguments, scratch);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "korvane-cli: " + std::string(c.message) +
                              "\nRun with --help for more information.\n");
  }
}

// One run per case folder: while another process holds the folder, run and
// blade are refused at once and touch nothing; the lock of a process that
// has ended does not block.
TEST(CliTest, ABusyCaseFolderIsRefused) {
  TempCase scratch;
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  folder.Write("InterDE.r", DeData(2, 1));
  {
    std::string error;
    const korvane::FolderLock held = korvane::FolderLock::Take(folder.Dir(), &error);
    ASSERT_TRUE(held) << error;
    const std::string expected = "korvane-cli: Case folder " + folder.Dir().string() +
                                 " is in use by another run (pid " + std::to_string(::getpid()) +
                                 ").\n";
    for (const char* command : {"run --answer no ", "blade "}) {
      const CliResult result = RunCli(command + folder.Dir().string(), scratch);
      EXPECT_EQ(result.status, 1) << command;
      EXPECT_EQ(result.err, expected) << command;
    }
    EXPECT_FALSE(folder.Exists("stdout.out"));
    EXPECT_FALSE(folder.Exists("BCTRL.prn"));
  }
  // The lock file still names the process that held it, which has let go.
  EXPECT_NE(folder.Read(korvane::kFolderLockName), "");
  const CliResult result = RunCli("run --answer no " + folder.Dir().string(), scratch);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(folder.Exists("ConvHistory.prn"));
}

// analyze's default output is a run's result file: in a current folder
// that holds a finished run it is refused (naming -o), and -o writes
// elsewhere. Without a finished run the default is written as before.
TEST(CliTest, AnalyzeInAFinishedCaseNeedsAnOutputFile) {
  TempCase scratch;
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  const std::string contour = folder.Path("contour.dat").string();
  folder.Write("contour.dat",
               "1.0 0.0\n0.5 0.06\n0.0 0.0\n0.5 -0.02\n1.0 0.0\n");
  const std::string analyze =
      " analyze " + contour + " --pitch-chord 1 --stagger 20 --beta1 30";
  auto inFolder = [&](const std::string& arguments) {
    return "cd " + folder.Dir().string() + " && " + korvane::testing::kCli + arguments;
  };
  folder.Write("ConvHistory.prn", "1   2.637937\n");
  folder.Write("PresDist.prn", "earlier");
  EXPECT_EQ(WEXITSTATUS(std::system(inFolder(analyze + " >/dev/null 2>" +
                                             scratch.Path("err").string()).c_str())),
            2);
  EXPECT_NE(scratch.Read("err").find("-o FILE"), std::string::npos) << scratch.Read("err");
  EXPECT_EQ(folder.Read("PresDist.prn"), "earlier");
  EXPECT_EQ(WEXITSTATUS(std::system(inFolder(analyze + " -o mine.prn >/dev/null").c_str())), 0);
  EXPECT_TRUE(folder.Exists("mine.prn"));
  EXPECT_EQ(folder.Read("PresDist.prn"), "earlier");

  folder.Remove("ConvHistory.prn");
  EXPECT_EQ(WEXITSTATUS(std::system(inFolder(analyze + " >/dev/null").c_str())), 0);
  EXPECT_NE(folder.Read("PresDist.prn"), "earlier");
}

TEST(CliTest, UsageErrorsExitWithTwo) {
  TempCase scratch;
  const char* cases[] = {"", "bogus", "run --answer maybe", "run --threads 0",
                         "run /no/such/folder/anywhere"};
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCli(arguments, scratch).status, 2);
  }
}

TEST(CliTest, RunsEveryFolderAndReportsTheWorstOutcome) {
  TempCase scratch;
  TempCase first;
  TempCase second;
  WriteBareCase(first);
  WriteBareCase(second);
  const CliResult result =
      RunCli("run --answer no " + first.Dir().string() + " " + second.Dir().string(), scratch);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(first.Exists("stdout.out"));
  EXPECT_TRUE(second.Exists("stdout.out"));
}

// An optimizer that does not run leaves the case unoptimized: exit 1, with
// its message, and the result files of the previous run as they were.
TEST(CliTest, AnOptimizerThatDidNotRunExitsWithOne) {
  struct Case {
    const char* name;
    std::string deData;
    bool logFolder;     // "DEout.txt" is a folder, which the engine cannot create
    int status;
    const char* shown;  // on the error stream
    const char* log;    // in "stdout.out"
    const char* viscous = nullptr;  // "Viscous.r", when the case has one
  };
  const Case cases[] = {
      {"genmax 0", DeData(0, 1), false, 1, "DE Error! genmax=0, should be > 0\n",
       "\nDifferential Evolution did not run: DE Error! genmax=0, should be > 0\n"},
      {"unwritable log", DeData(2, 1), true, 1, "\nCannot open output file\n",
       "\nCannot open output file\n"},
      {"optimized", DeData(2, 1), false, 0, "", "\n\nL2 error norm: "},
      // A loss weight no design can meet: the optimizer ran, but every
      // design it computed scored at the rejection level.
      {"every design at the rejection level", DeData(2, 1), false, 1, korvane::kNothingUsableMessage,
       korvane::kNothingUsableMessage,
       "500000.0 9.0\n1 0.0 1000000.0\n0 0.0 10.0\n0 0.45 1.0\n"},
  };
  TempCase scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCase folder;
    folder.CopyExample("pd-bezier-de");
    folder.Write("InterDE.r", c.deData);
    if (c.logFolder) std::filesystem::create_directory(folder.Path("DEout.txt"));
    if (c.viscous != nullptr) folder.Write("Viscous.r", c.viscous);
    for (const char* file : kRunFiles) folder.Write(file, "earlier");
    const CliResult result = RunCli("run --answer no --threads 2 " + folder.Dir().string(), scratch);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
    const std::string log = folder.Read("stdout.out");
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    // The optimizer that ran reports its best design, however bad.
    EXPECT_EQ(log.find("L2 error norm") != std::string::npos,
              c.status == 0 || c.viscous != nullptr)
        << log;
    for (const char* file : kRunFiles) {
      EXPECT_EQ(folder.Read(file) == "earlier", c.status != 0) << file;
    }
  }
}

// What korvane-cli showed on its terminal, without the carriage returns of
// the terminal's line ends, and how it ended.
struct TerminalRun {
  bool ended = false;  // false: still working when the time was up
  int status = -1;
  std::string shown;
};

// Runs korvane-cli with a pseudo-terminal as its standard input, output
// and error (standard output goes to stdoutFile instead when given). Nothing
// is ever typed, except one Ctrl-C once the terminal shows interruptAt (when
// given).
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::string& stdoutFile,
                          const char* interruptAt) {
  std::vector<std::string> words{kCli};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  TerminalRun run;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  if (pid == 0) {
    // The program takes Ctrl-C itself; it must not inherit an ignored or
    // blocked interrupt.
    ::signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!stdoutFile.empty()) {
      const int out = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
      ::close(out);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool interrupted = interruptAt == nullptr;
  bool open = true;
  int raw = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (open) {
      pollfd wait{terminal, POLLIN, 0};
      if (::poll(&wait, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) {
          for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') run.shown += buffer[i];
          }
        } else {
          open = false;  // every end of the terminal's program side is closed
        }
      }
      if (!interrupted && run.shown.find(interruptAt) != std::string::npos) {
        interrupted = ::write(terminal, "\x03", 1) == 1;
      }
    } else {
      ::usleep(20'000);
    }
    if (::waitpid(pid, &raw, WNOHANG) == pid) {
      run.ended = true;
      break;
    }
  }
  if (!run.ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
  }
  // Whatever the program showed before it ended.
  for (char buffer[4096]; open;) {
    pollfd wait{terminal, POLLIN, 0};
    if (::poll(&wait, 1, 0) <= 0) break;
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\r') run.shown += buffer[i];
    }
  }
  ::close(terminal);
  run.status = run.ended && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// On a terminal, --answer no and --answer yes answer the questions of the
// run without reading the keyboard, and show each streamline question with
// its answer there as well as in the console log. One Ctrl-C ends an
// endless run at its next generation, which still writes its files and
// exits with the status of a run stopped by request, 3.
TEST(CliTest, AnswerModesOnATerminalNeverWaitForTheKeyboard) {
  struct Case {
    const char* name;
    const char* answer;
    int genmax;          // 100000: the run goes on until it is interrupted
    bool interrupt;      // one Ctrl-C once a generation is shown
    bool stdoutToFile;   // standard output is not the terminal (a pipe, a file)
    const char* streamlineAnswer;
  };
  const Case cases[] = {
      {"no", "no", 3, false, false, "0"},
      {"no, interrupted", "no", 100000, true, false, "0"},
      {"yes, interrupted", "yes", 100000, true, false, "1"},
      {"no, output redirected", "no", 3, false, true, "0"},
  };
  TempCase scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCase folder;
    folder.CopyExample("pd-bezier-de");
    folder.Write("InterDE.r", DeData(c.genmax, 1));
    const std::string out = c.stdoutToFile ? scratch.Path("cli.out").string() : std::string();
    const TerminalRun run =
        RunOnTerminal({"run", "--answer", c.answer, "--threads", "2", folder.Dir().string()}, out,
                      c.interrupt ? "generation" : nullptr);
    ASSERT_TRUE(run.ended) << run.shown;
    EXPECT_EQ(run.status, c.interrupt ? 3 : 0) << run.shown;
    if (c.interrupt) {
      EXPECT_NE(run.shown.find("Stop requested"), std::string::npos) << run.shown;
    }
    EXPECT_NE(run.shown.find(std::string("Calculate streamlines? (1=y/0=n)\n[answer] ") +
                             c.streamlineAnswer + "\n"),
              std::string::npos)
        << run.shown;
    EXPECT_NE(folder.Read("stdout.out").find("\nCalculate streamlines? (1=y/0=n) "), std::string::npos);
    for (const char* file : kRunFiles) EXPECT_TRUE(folder.Exists(file)) << file;
    EXPECT_TRUE(folder.Exists("PresDist.prn"));
    // A yes traces one round of streamlines and is not asked again.
    EXPECT_EQ(folder.Exists("stream.prn"), std::string(c.answer) == "yes");
    if (std::string(c.answer) == "yes") {
      EXPECT_NE(run.shown.find("Re-calculate streamlines? (y/n)\n[answer] n\n"), std::string::npos)
          << run.shown;
    }
  }
}

// The terminal's progress line counts every generation, not only those the
// refresh interval publishes, and its last state, at the generation limit,
// stays on the terminal after the run.
TEST(CliTest, TheProgressLineReachesTheGenerationLimit) {
  TempCase scratch;
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  folder.Write("InterDE.r", DeData(7, 5));  // published at generations 1 and 6
  const TerminalRun run = RunOnTerminal({"run", "--answer", "no", folder.Dir().string()},
                                        scratch.Path("cli.out").string(), nullptr);
  ASSERT_TRUE(run.ended) << run.shown;
  EXPECT_EQ(run.status, 0) << run.shown;
  const size_t last = run.shown.rfind("evaluations ");
  ASSERT_NE(last, std::string::npos) << run.shown;
  const std::string line = run.shown.substr(last, run.shown.find('\n', last) - last);
  EXPECT_NE(line.find("   generation 7 of 7"), std::string::npos) << line;
}

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// After each case run prints how close it came: a heading with the folder,
// aligned figures, and the verdict that also ends its console log; --json
// prints one object per case instead, with every key (null where a figure
// does not exist), the same figures, and a case that stopped before any
// design as one too. A poor result is still exit status 0.
TEST(CliSummary, TextAndJsonSummariesOfEachCase) {
  TempCase scratch;
  TempCase text;
  TempCase json;
  for (TempCase* folder : {&text, &json}) {
    folder->CopyExample("pd-bezier-de");
    folder->Write("InterDE.r", DeData(3, 1));
  }
  const CliResult shown = RunCli("run --answer no --threads 1 " + text.Dir().string(), scratch);
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::vector<std::string> lines = OutputLines(shown.out);
  const std::vector<std::string> labels = {"  final error ", "  RMS Cp difference ",
                                           "  outlet angle ", "  flow calculations ",
                                           "  wall time "};
  ASSERT_EQ(lines.size(), labels.size() + 2) << shown.out;
  EXPECT_EQ(lines[0], text.Dir().string() + ": completed");
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(lines[i + 1].rfind(labels[i], 0), 0u) << lines[i + 1];
    // The figures line up, in the column after the longest label.
    ASSERT_GT(lines[i + 1].size(), 22u);
    EXPECT_EQ(lines[i + 1].substr(20, 2), "  ") << lines[i + 1];
    EXPECT_NE(lines[i + 1][22], ' ') << lines[i + 1];
  }
  EXPECT_NE(lines[2].find(" at 72 target points, largest "), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(" degrees, target -6.82 ("), std::string::npos) << lines[3];
  const std::string verdict = lines.back().substr(2);
  EXPECT_NE(verdict.find(" target: RMS Cp difference "), std::string::npos) << verdict;
  const std::string log = text.Read("stdout.out");
  EXPECT_EQ(log.substr(log.size() - verdict.size() - 2), "\n" + verdict + "\n");
  EXPECT_NE(log.find("\n\nL2 error norm: "), std::string::npos);

  TempCase empty;  // stops at its first option file
  WriteBareCase(empty);
  const CliResult printed = RunCli(
      "run --json --answer no --threads 1 " + json.Dir().string() + " " + empty.Dir().string(), scratch);
  EXPECT_EQ(printed.status, 1);
  const std::vector<std::string> objects = OutputLines(printed.out);
  ASSERT_EQ(objects.size(), 2u) << printed.out;
  const std::vector<std::string> keys = {
      "case",         "status",  "final_error",       "cp_rms",    "cp_max",      "beta2",
      "beta2_target", "flow_calculations", "wall_time", "verdict", "profile_rms", "profile_max"};
  using korvane::testing::JsonValue;
  std::vector<korvane::testing::JsonObject> read;
  for (const std::string& line : objects) {
    const auto object = korvane::testing::ReadJsonLine(line);
    ASSERT_TRUE(object.has_value()) << line;
    std::vector<std::string> names;
    for (const auto& field : *object) names.push_back(field.first);
    EXPECT_EQ(names, keys) << line;
    read.push_back(*object);
  }
  const auto field = [&](size_t object, const char* key) {
    return *korvane::testing::JsonField(read[object], key);
  };
  EXPECT_EQ(field(0, "case").text, json.Dir().string());
  EXPECT_EQ(field(0, "status").text, "completed");
  for (const char* key : {"final_error", "cp_rms", "cp_max", "beta2", "beta2_target",
                          "flow_calculations", "wall_time"}) {
    EXPECT_EQ(field(0, key).kind, JsonValue::Kind::kNumber) << key;
  }
  EXPECT_EQ(field(0, "beta2_target").number, -6.81635);
  EXPECT_GE(field(0, "cp_max").number, field(0, "cp_rms").number);
  EXPECT_EQ(field(0, "profile_rms").kind, JsonValue::Kind::kNull);
  // The same run as the text summary's: the same figures and verdict.
  const std::string rms = lines[2].substr(22, lines[2].find(' ', 22) - 22);
  EXPECT_NEAR(field(0, "cp_rms").number, std::stod(rms), 5e-5);
  EXPECT_EQ(lines[4], "  flow calculations   " +
                          std::to_string(static_cast<int>(field(0, "flow_calculations").number)));
  // The count the log printed (the closing evaluation of the best design is
  // not one of the optimization's).
  const std::string jsonLog = json.Read("stdout.out");
  const std::string counted = "Number of flow calculations:    ";
  const size_t at = jsonLog.find(counted);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stoi(jsonLog.substr(at + counted.size())),
            static_cast<int>(field(0, "flow_calculations").number));
  const size_t textAt = log.find(counted);
  ASSERT_NE(textAt, std::string::npos);
  EXPECT_EQ("  flow calculations   " + std::to_string(std::stoi(log.substr(textAt + counted.size()))),
            lines[4]);
  const std::string word = field(0, "verdict").text;
  EXPECT_NE(verdict.find(word == "reached" ? "The target is reached"
                         : word == "close" ? "close to its target"
                                           : "far from its target"),
            std::string::npos)
      << word << ": " << verdict;

  EXPECT_EQ(field(1, "status").text, "stopped");
  for (const char* key : {"final_error", "cp_rms", "cp_max", "beta2", "beta2_target", "verdict"}) {
    EXPECT_EQ(field(1, key).kind, JsonValue::Kind::kNull) << key;
  }
  EXPECT_EQ(field(1, "flow_calculations").number, 0.0);
  // No design, no verdict: the log ends with the run's own message.
  EXPECT_EQ(empty.Read("stdout.out"), "\nError opening DEin.r");
}

// korvane-cli fit: a profile case is fitted and its remaining distance
// reported on standard output; a pressure-distribution case is matched by
// least squares on its Cp and outlet-angle differences, from its initial
// design (the example's, 2.43 from its target) to close to its target.
TEST(CliFit, FitsAProfileCaseAndMatchesAPressureCase) {
  TempCase scratch;
  TempCase profile;
  profile.CopyExample("naca65-fit-bezier");
  const CliResult fitted = RunCli("fit " + profile.Dir().string(), scratch);
  EXPECT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_NE(fitted.out.find("  RMS distance        0.000"), std::string::npos) << fitted.out;
  EXPECT_NE(fitted.out.find("\n  The target is reached: RMS distance 0.000"), std::string::npos)
      << fitted.out;
  EXPECT_TRUE(profile.Exists("Bintr.prn"));

  // With the designer's walk, which keeps the fold of the nose apart (the
  // classic walk scores some of the target's nose points on the wrong
  // branch: the same design then scores 0.14).
  TempCase pressure;
  pressure.CopyExample("pd-bezier-de");
  pressure.Write("Settings.r", "1\n0.04\n0.01\nnose-fold 1\n");
  const CliResult matched = RunCli("fit --answer no " + pressure.Dir().string(), scratch);
  EXPECT_EQ(matched.status, 0) << matched.err;
  const std::string log = pressure.Read("stdout.out");
  EXPECT_NE(log.find("Matching the target pressure distribution by least squares."),
            std::string::npos);
  double error = 1.0;
  const size_t at = log.find("L2 error norm: ");
  ASSERT_NE(at, std::string::npos) << log;
  std::sscanf(log.c_str() + at, "L2 error norm: %lf", &error);
  EXPECT_LT(error, 0.05);
  EXPECT_TRUE(pressure.Exists("PresDist.prn"));
}

}  // namespace

namespace korvane {
namespace {

// A bad value is named where it stands (its flag, or its file and line),
// with the range it must lie in, and not reported as a failure further on.
TEST(CliTest, MessagesNameTheBadValueAndItsRange) {
  TempCase scratch;
  TempCase work;
  const std::string dir = work.Dir().string();
  // Run in the work folder, with the folders named as a user names them.
  const auto cli = [&](const std::string& arguments) { return RunCli(arguments, scratch, dir); };
  ASSERT_EQ(cli("profile naca0012 -o contour.dat").status, 0);
  ASSERT_EQ(cli("new A --from naca65-010 --pitch-chord 1 --stagger 20 --beta1 40").status, 0);
  ASSERT_EQ(cli("new P --from naca65-010 --pitch-chord 1 --stagger 20 --beta1 40 --target profile")
                .status,
            0);
  std::filesystem::copy(work.Path("A"), work.Path("S"), std::filesystem::copy_options::recursive);
  std::filesystem::copy(work.Path("A"), work.Path("R"), std::filesystem::copy_options::recursive);
  std::filesystem::copy(work.Path("A"), work.Path("T"), std::filesystem::copy_options::recursive);
  work.Write("T/thick.dat", "0.1\nabc\n");
  work.Write("S/Settings.r", "1e400\n0.04\n0.01\n");
  work.Write("R/Settings.r", "1\n1e400\n0.01\n");
  std::string target = work.Read("P/target.dat");
  const size_t third = target.find('\n', target.find('\n') + 1) + 1;
  target.replace(third, target.find('\n', third) - third, " 1e300  0.0044");
  work.Write("P/target.dat", target);

  struct Case {
    const char* arguments;
    std::vector<std::string> words;  // the message holds each
  };
  const Case cases[] = {
      {"analyze contour.dat --pitch-chord 1 --stagger 20 --beta1 nan",
       {"--beta1 nan", "-89 to 89 degrees"}},
      {"analyze contour.dat --pitch-chord 1 --stagger nan --beta1 30",
       {"--stagger nan", "-90 to 90 degrees"}},
      {"analyze contour.dat --pitch-chord inf --stagger 20 --beta1 30",
       {"--pitch-chord inf", "0.01 to 100"}},
      {"batch A A", {"A is listed twice", "folders 1 and 2"}},
      {"batch A ./A", {"./A is listed twice"}},
      {"run S --answer no", {"Settings.r", "line 1", "1e400 is out of range", "1 (on) or 0 (off)"}},
      {"run R --answer no", {"Settings.r", "line 2", "'1e400' is out of range", "1.79769e+308"}},
      {"fit P --answer no", {"target.dat, line 3", "'1e300' is out of range", "-1e+06 to 1e+06"}},
      {"run A --min-value -1", {"--min-value", "at least 0, not '-1'"}},
      {"blade T", {"thick.dat", "line 2: 'abc' is not a number"}},
      {"run T --answer no", {"thick.dat, line 2: 'abc' is not a number"}},
      {"batch A --min-value -1", {"--min-value", "at least 0, not '-1'"}},
      {"profile c4-10 --camber-line parabolic --camber-position nan -o x.dat",
       {"--camber-position nan", "position of maximum camber nan", "0.3 to 0.7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = cli(c.arguments);
    EXPECT_NE(result.status, 0);
    for (const std::string& word : c.words) {
      EXPECT_NE(result.err.find(word), std::string::npos) << word << "\n" << result.err;
    }
    for (const char* misleading : {"degenerate", "pid 0", "is not a number", "cannot be built",
                                   "could not be computed", "fail their checks"}) {
      // Unless the case's own message says it.
      const bool meant = std::any_of(c.words.begin(), c.words.end(), [&](const std::string& word) {
        return word.find(misleading) != std::string::npos;
      });
      if (!meant) {
        EXPECT_EQ(result.err.find(misleading), std::string::npos) << result.err;
      }
    }
  }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Every command takes the same angles: a flow angle within 89 degrees of
// the axial direction, a stagger within 90, with the same message. Angles
// that all look like radians are taken, with a warning.
TEST(CliTest, EveryCommandTakesTheSameAngles) {
  TempCase scratch;
  TempCase work;
  const std::string dir = work.Dir().string();
  const auto cli = [&](const std::string& arguments) { return RunCli(arguments, scratch, dir); };
  ASSERT_EQ(cli("profile naca4412 -o contour.dat").status, 0);
  const std::string flow = "--from naca65-010 --pitch-chord 1 ";
  const struct {
    std::string arguments;
    const char* message;  // the error stream holds it
  } refused[] = {
      {"analyze contour.dat --pitch-chord 1 --stagger 20 --beta1 450",
       "--beta1 450 is outside -89 to 89 degrees"},
      {"new N " + flow + "--stagger 20 --beta1 450", "--beta1 450 is outside -89 to 89 degrees"},
      {"analyze contour.dat --pitch-chord 1 --stagger 91 --beta1 40",
       "--stagger 91 is outside -90 to 90 degrees"},
      {"new N " + flow + "--stagger 91 --beta1 40", "--stagger 91 is outside -90 to 90 degrees"},
      {"sweep contour.dat --pitch-chord 1 --stagger 20 --beta1 80:95:5",
       "the inlet angle 90 is outside -89 to 89 degrees"},
      {"sweep contour.dat --pitch-chord 1 --stagger 95 --beta1 30:40:5",
       "the stagger 95 is outside -90 to 90 degrees"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = cli(c.arguments);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(work.Exists("N"));
  }
  const std::string radians =
      "warning: every angle is below 2 degrees: angles are in degrees (0.5 radians is 28.6 degrees)";
  const struct {
    std::string arguments;
    bool warned;
  } taken[] = {
      {"analyze contour.dat --pitch-chord 1 --stagger 0.35 --beta1 0.7 -o pd.prn", true},
      {"analyze contour.dat --pitch-chord 1 --stagger 0 --beta1 0 -o pd.prn", false},
      {"analyze contour.dat --pitch-chord 1 --stagger 1.5 --beta1 2 -o pd.prn", false},
      {"sweep contour.dat --pitch-chord 1 --stagger 0.35 --beta1 0.6:0.8:0.1 -o s.csv", true},
      {"new R " + flow + "--stagger 0.35 --beta1 0.7", true},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(c.arguments);
    const CliResult result = cli(c.arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find(radians) != std::string::npos, c.warned) << result.err;
  }
}

// Under a process limit that leaves fewer threads than asked, run and batch
// go on with those they get (down to the calling thread alone), say so, and
// end normally. The limit holds for a user other than root only: as root
// the child drops to nobody first.
TEST(CliTest, FewerThreadsThanAskedStillRunEveryCase) {
  TempCase work;
  for (const char* name : {"c1", "c2", "c3"}) {
    work.CopyExample("profile-naca-de");
    std::filesystem::create_directory(work.Path(name));
  }
  for (const char* name : {"c1", "c2", "c3"}) {
    for (const auto& entry : std::filesystem::directory_iterator(work.Dir())) {
      if (entry.is_regular_file()) std::filesystem::copy(entry.path(), work.Path(name) / entry.path().filename());
    }
    // Five generations keep the runs short.
    const std::string file = std::string(name) + "/InterDE.r";
    std::string text = work.Read(file);
    const size_t second = text.find('\n') + 1;
    text.replace(second, text.find('\n', second) - second, "5");
    work.Write(file, text);
  }
  std::system(("chmod -R a+rwX " + work.Dir().string()).c_str());
  const std::string drop = ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  if (!drop.empty() && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
  for (const int limit : {2, 3, 5}) {
    for (const std::string arguments : {"run c1 --answer no --threads 4", "batch --jobs 3 --threads 6 c1 c2 c3"}) {
      SCOPED_TRACE(std::to_string(limit) + ": " + arguments);
      // LeakSanitizer needs a thread of its own at the program's end, which
      // the limit denies it: in a sanitizer build it stays out of this run.
      const std::string command = "cd " + work.Dir().string() + " && " + drop +
                                  "env ASAN_OPTIONS=detect_leaks=0 bash -c 'ulimit -u " +
                                  std::to_string(limit) + "; exec " + kCli + " " + arguments +
                                  "' </dev/null >/dev/null 2>" + work.Path("err").string();
      const int raw = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(raw)) << work.Read("err");
      EXPECT_EQ(WEXITSTATUS(raw), 0) << work.Read("err");
      EXPECT_NE(work.Read("err").find("Note:"), std::string::npos) << work.Read("err");
    }
  }
}

}  // namespace
}  // namespace korvane
