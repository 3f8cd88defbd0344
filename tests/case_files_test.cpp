#include "base/case_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optim/numerics.h"
#include "base/option_files.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::ReadWholeFile;
using testing::TempCase;

// Two generations of six members.
constexpr const char* kTinyDe =
    "7\n2\n1\n17\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
    "0 0.000000 0.000000 0.000000\n";


void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr) << path;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// Makes the temporary of `name` impossible to create: a folder stands where
// this thread's writer would put it.
void BlockTemporary(const TempCase& dir, const std::string& name) {
  std::filesystem::create_directory(TemporaryCaseFileName(dir.Path(name)));
}

// Names in the folder that look like left-over temporaries (the blocking
// folders of BlockTemporary are left out).
std::vector<std::string> TemporaryFiles(const TempCase& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos && !entry.is_directory()) names.push_back(name);
  }
  return names;
}

class ExampleRun {
 public:
  ExampleRun() {
    dir.CopyExample("pd-bezier-de");
    dir.Write("InterDE.r", kTinyDe);
  }

  RunOutcome Run(std::string* fatal = nullptr) {
    RunState state;
    RunMonitor monitor;
    const RunContext context{dir.Folder(), state,   monitor, services, settings,
                             generators,   console, nullptr, 1};
    return RunOptimization(context, fatal);
  }

  TempCase dir;
  ScriptedServices services;
  SessionSettings settings;
  SessionGenerators generators;
  StringConsole console;
};

TEST(CaseFileWriterTest, TheTargetAppearsOnlyWhenCommitted) {
  TempCase dir;
  dir.Write("PDInt.prn", "earlier\n");
  {
    CaseFileWriter writer(dir.Path("PDInt.prn"));
    ASSERT_TRUE(writer);
    std::fputs("new content\n", writer.get());
    std::fflush(writer.get());
    EXPECT_EQ(dir.Read("PDInt.prn"), "earlier\n");
    EXPECT_TRUE(writer.Commit());
  }
  EXPECT_EQ(dir.Read("PDInt.prn"), "new content\n");
  EXPECT_TRUE(TemporaryFiles(dir).empty());
}

TEST(CaseFileWriterTest, AWriterThatIsNotCommittedLeavesNothing) {
  TempCase dir;
  dir.Write("Vbles.prn", "earlier\n");
  {
    CaseFileWriter writer(dir.Path("Vbles.prn"));
    std::fputs("half a fi", writer.get());
  }
  EXPECT_EQ(dir.Read("Vbles.prn"), "earlier\n");
  EXPECT_TRUE(TemporaryFiles(dir).empty());
  {
    CaseFileWriter writer(dir.Path("new.prn"));
    std::fputs("half a fi", writer.get());
  }
  EXPECT_FALSE(dir.Exists("new.prn"));
}

TEST(CaseFileWriterTest, AFolderInTheWayCannotBeCreated) {
  TempCase dir;
  std::filesystem::create_directory(dir.Path("data.prn"));
  CaseFileWriter writer(dir.Path("data.prn"));
  EXPECT_FALSE(writer);
  EXPECT_FALSE(writer.Commit());
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("data.prn")));
  EXPECT_TRUE(TemporaryFiles(dir).empty());
}

// The console is where a reader and a writer report, under the name they
// were given; without one they stay silent.
TEST(CaseFileReaderTest, OpensCaseFilesAndReportsAMissingOne) {
  TempCase dir;
  dir.Write("Target.r", "target.dat\n0");
  StringConsole output;
  {
    CaseFileReader reader(dir.Folder(), "Target.r", &output);
    ASSERT_TRUE(reader);
    char word[16] = {};
    EXPECT_EQ(std::fscanf(reader.get(), "%15s", word), 1);
    EXPECT_STREQ(word, "target.dat");
  }
  CaseFileReader missing(dir.Folder(), "Design.r", &output);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.get(), nullptr);
  CaseFileReader quiet(dir.Folder(), "Design.r");
  EXPECT_FALSE(quiet);
  EXPECT_EQ(output.Text(), "\nError opening Design.r");
}

TEST(CaseFileWriterTest, ANamedWriterReportsEachFailureOnce) {
  TempCase dir;
  StringConsole output;
  {
    CaseFileWriter writer(dir.Folder(), "Vbles.prn", &output);
    ASSERT_TRUE(writer);
    std::fputs("1\n", writer.get());
    EXPECT_TRUE(writer.Finish());
  }
  EXPECT_EQ(dir.Read("Vbles.prn"), "1\n");

  // The temporary cannot be created: reported at once, not again.
  dir.Write("PDInt.prn", "earlier\n");
  BlockTemporary(dir, "PDInt.prn");
  {
    CaseFileWriter writer(dir.Folder(), "PDInt.prn", &output);
    EXPECT_FALSE(writer);
    EXPECT_FALSE(writer.Finish());
  }
  EXPECT_EQ(output.Text(), "\nError opening PDInt.prn");
  EXPECT_EQ(dir.Read("PDInt.prn"), "earlier\n");

  // The rename fails: a folder took the target's place meanwhile.
  output.Clear();
  {
    CaseFileWriter writer(dir.Folder(), "Bdata.prn", &output);
    ASSERT_TRUE(writer);
    std::fputs("0 0\n", writer.get());
    std::filesystem::create_directory(dir.Path("Bdata.prn"));
    dir.Write("Bdata.prn/inside", "x");
    EXPECT_FALSE(writer.Finish());
  }
  EXPECT_EQ(output.Text(), "\nError writing Bdata.prn");
  EXPECT_TRUE(TemporaryFiles(dir).empty());

  // Without a console nothing is printed.
  CaseFileWriter silent(dir.Folder(), "PDInt.prn", nullptr);
  EXPECT_FALSE(silent);
  EXPECT_EQ(output.Text(), "\nError writing Bdata.prn");
}

TEST(ReplaceCaseFileTest, AFailedWriteLeavesThePreviousFile) {
  TempCase dir;
  StringConsole output;
  dir.Write("ConvHistory.prn", "earlier\n");
  BlockTemporary(dir, "ConvHistory.prn");
  EXPECT_EQ(ReplaceCaseFile(dir.Folder(), "ConvHistory.prn", "1 0.5\n", output), 0);
  EXPECT_EQ(output.Text(), "\nError opening ConvHistory.prn");
  EXPECT_EQ(dir.Read("ConvHistory.prn"), "earlier\n");
}

TEST(CaseFilesTest, OnlyRelativeNamesWithoutParentStepsStayInTheFolder) {
  const struct {
    const char* name;
    bool inside;
  } cases[] = {
      {"InterDE.r", true},     {"./InterDE.r", true},       {"de/InterDE.r", true},
      {"../InterDE.r", false}, {"de/../../x.r", false},     {"de/../InterDE.r", false},
      {"/tmp/InterDE.r", false}, {"..", false},             {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(StaysInCaseFolder(c.name), c.inside) << c.name;
}

// The option-file writers replace their file whole, or leave it alone.
TEST(OptionFileWritersTest, AFailedWriteLeavesThePreviousFile) {
  TempCase dir;
  StringConsole output;
  const CaseFolder folder = dir.Folder();
  const ParameterFile parameters;
  const ConstraintFile constraints;
  const double values[3] = {1.0, 2.0, 3.0};
  const struct {
    const char* name;
    std::function<int()> write;
  } cases[] = {
      {"Optimizr.r", [&] { return WriteNameAndFlag(folder, "Optimizr.r", "DE", 100, output); }},
      {"InterDes.r", [&] { return WriteThreeValues(folder, "InterDes.r", 1, 2, 3, output); }},
      {"camber.dat", [&] { return WriteValueColumn(folder, "camber.dat", values, 3, output); }},
      {"InterPAR.r", [&] { return WriteParameterFile(folder, "InterPAR.r", parameters, output); }},
      {"InterCon.r", [&] { return WriteConstraintFile(folder, "InterCon.r", constraints, output); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    output.Clear();
    dir.Write(c.name, "the user's values\n");
    BlockTemporary(dir, c.name);
    EXPECT_EQ(c.write(), 0);
    EXPECT_EQ(output.Text(), std::string("\nError opening ") + c.name);
    EXPECT_EQ(dir.Read(c.name), "the user's values\n");
  }
  EXPECT_TRUE(TemporaryFiles(dir).empty());
}

// Every single-design file of the closing evaluation: a file whose
// temporary cannot be created keeps its earlier content, and so does every
// other result file, since the run's results are put in place together or
// not at all. The run names each file it could not write.
TEST(SingleDesignFilesTest, AFailedWriteLeavesThePreviousFile) {
  ExampleRun first;
  ASSERT_EQ(first.Run(), RunOutcome::kCompleted);
  const std::vector<std::string> outputs = {"PresDist.prn", "PDInt.prn", "Vbles.prn",
                                            "Bcctl.prn",    "Btctl.prn", "BCTRL.prn",
                                            "Bcamb.prn",    "Bthic.prn", "Bdata.prn"};
  for (const std::string& name : outputs) {
    EXPECT_TRUE(first.dir.Exists(name)) << name;
  }

  ExampleRun run;
  for (const std::string& name : outputs) {
    run.dir.Write(name, "earlier " + name + "\n");
    BlockTemporary(run.dir, name);
  }
  run.dir.Write("ConvHistory.prn", "earlier history\n");
  ASSERT_EQ(run.Run(), RunOutcome::kStopped);
  const std::string log = run.dir.Read("stdout.out");
  for (const std::string& name : outputs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run.dir.Read(name), "earlier " + name + "\n");
    // The flow solver names its file by its path.
    const std::string shown = name == "PresDist.prn" ? run.dir.Path(name).string() : name;
    EXPECT_NE(log.find("\nError opening " + shown), std::string::npos);
    EXPECT_NE(log.find("Cannot write " + name + ": "), std::string::npos);
  }
  // The log is a log: it is written as the run goes.
  EXPECT_EQ(run.dir.Read("DEout.txt"), first.dir.Read("DEout.txt"));
  EXPECT_EQ(run.dir.Read("ConvHistory.prn"), "earlier history\n");
  EXPECT_FALSE(run.dir.Exists("NumAnim.prn"));
  ASSERT_FALSE(run.services.Messages().empty());
  EXPECT_NE(run.services.Messages().back().find("the earlier result files are kept"),
            std::string::npos);
  EXPECT_TRUE(TemporaryFiles(run.dir).empty());
}

// "DEout.txt" is a log: a line per generation, written as the run goes,
// so that a run that ends half-way leaves the lines it wrote.
TEST(DeOutputTest, AnInterruptedRunLeavesTheLinesItWrote) {
  ExampleRun run;
  run.dir.Write("DEout.txt", "the earlier log\n");
  // Ended at the first repaint after a generation's line was written.
  std::string seen;
  run.services.OnRepaint([&] {
    seen = run.dir.Read("DEout.txt");
    if (!seen.empty() && seen != "the earlier log\n") throw FatalNumericAbort("ended half-way");
  });
  std::string fatal;
  EXPECT_EQ(run.Run(&fatal), RunOutcome::kFatal);
  EXPECT_EQ(fatal, "ended half-way");
  const std::string log = run.dir.Read("DEout.txt");
  // What a reader saw during the run is what stays.
  EXPECT_EQ(log, seen);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.find("the earlier log"), std::string::npos);
  EXPECT_EQ(log.find("Best-so-far"), std::string::npos);
  std::istringstream lines(log);
  std::string line;
  long previous = 0;
  while (std::getline(lines, line)) {
    long evaluations = 0;
    double cost = 0.0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld %lf", &evaluations, &cost), 2) << line;
    EXPECT_GT(evaluations, previous);
    previous = evaluations;
  }
}

TEST(DeOutputTest, ALogThatCannotBeCreatedRunsNothing) {
  ExampleRun run;
  std::filesystem::create_directory(run.dir.Path("DEout.txt"));
  ASSERT_EQ(run.Run(), RunOutcome::kNotOptimized);
  EXPECT_NE(run.dir.Read("stdout.out").find("\nCannot open output file\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(run.dir.Path("DEout.txt")));
  EXPECT_EQ(run.dir.Read("stdout.out").find("L2 error norm"), std::string::npos);
}

// The DE data file rewrite: a failed write leaves the file as it was, and
// a data file outside the case folder is read but never written.
TEST(DeDataRewriteTest, AFailedWriteLeavesTheDataFile) {
  ExampleRun run;
  const std::string wrongCount = "7\n2\n1\n5\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n"
                                 "0.000000\n0 0.000000 0.000000 0.000000\n";
  run.dir.Write("InterDE.r", wrongCount);
  BlockTemporary(run.dir, "InterDE.r");
  run.Run();
  EXPECT_EQ(run.dir.Read("InterDE.r"), wrongCount);
  EXPECT_NE(run.dir.Read("stdout.out").find("\nError opening InterDE.r"), std::string::npos);
}

TEST(DeDataRewriteTest, ADataFileOutsideTheCaseFolderIsNotRewritten) {
  const std::string wrongCount = "7\n2\n1\n5\n6\n1.000000\n0.000000\n0.700000\n0.900000\n3\n"
                                 "0.000000\n0 0.000000 0.000000 0.000000\n";
  // A pointer word holds at most 15 characters: a short absolute name.
  const std::filesystem::path absolute = "/tmp/kv" + std::to_string(::getpid() % 100000) + ".r";
  ASSERT_LE(absolute.string().size(), static_cast<size_t>(kMaxWordLength));
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"parent folder", "../InterDE.r"},
      {"through a subfolder", "de/../../DE.r"},
      {"absolute path", absolute.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case folder is a subfolder, so that ".." leads to a folder the
    // test owns.
    TempCase outer;
    const std::filesystem::path caseDir = outer.Path("case");
    std::filesystem::create_directories(caseDir / "de");
    const std::filesystem::path example =
        std::filesystem::path(KORVANE_SOURCE_DIR) / "examples" / "pd-bezier-de";
    for (const auto& entry : std::filesystem::directory_iterator(example)) {
      std::filesystem::copy_file(entry.path(), caseDir / entry.path().filename());
    }
    const std::filesystem::path outside =
        c.name == absolute.string() ? absolute : (caseDir / c.name).lexically_normal();
    WriteFile(outside, wrongCount);
    WriteFile(caseDir / "DEin.r", c.name + "\n0");

    RunState state;
    RunMonitor monitor;
    ScriptedServices services;
    SessionSettings settings;
    SessionGenerators generators;
    StringConsole console;
    const RunContext context{CaseFolder(caseDir), state,   monitor, services, settings,
                             generators,          console, nullptr, 1};
    RunOptimization(context);
    EXPECT_EQ(ReadWholeFile(outside), wrongCount);
    const std::string log = ReadWholeFile(caseDir / "stdout.out");
    EXPECT_NE(log.find("\nError opening " + c.name), std::string::npos) << log;
    // The run goes on, and the engine reads the file as it stands.
    EXPECT_NE(log.find("DE warning: D=5, but the design has 17 variables"), std::string::npos) << log;
    std::filesystem::remove(absolute);
  }
}

}  // namespace
}  // namespace korvane
