// korvane-cli new, through its handler: every standard section with every
// parameterization gives a case that runs, and bad input writes nothing.
//
// The command-line program is not a library, so its handler is compiled
// into this test, with the internals of the case writer it calls.
#include "cli/new_command.cpp"
#include "run/new_case.cpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "run/case_batch.h"
#include "design/evaluation.h"
#include "tests/support/temp_case.h"

namespace korvane::cli {
namespace {

using korvane::testing::TempCase;

// Status starts at -1, which is neither the 0 of success nor the 2 of a refusal that the tests
// compare with, so an Outcome left unfilled matches no expected result.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Gives the handler two separate text consoles in place of the terminal, so that a test can tell a
// note on a successful run (out) from the reason for a refusal (err).
Outcome RunNew(const NewCommandOptions& options) {
  StringConsole out, err;
  Outcome outcome;
  outcome.status = RunNewCommand(options, out, err);
  outcome.out = out.Text();
  outcome.err = err.Text();
  return outcome;
}

// A tiny case: Differential Evolution with 10 members for 3 generations.
NewCommandOptions Tiny(const std::filesystem::path& dir, const char* name) {
  NewCommandOptions options;
  options.caseDir = dir.string();
  options.from = name;
  // These cascade values are repeated in AnalyzedPressureFile(). Change both together, or the
  // pressure targets made there belong to another cascade than the cases built from these options.
  options.pitchChord = 1.0;
  options.staggerDeg = 30.0;
  options.beta1Deg = 45.0;
  options.generations = 3;
  // The tests that expect a refusal start from these options and break one of them, so the set as
  // a whole has to stay valid; otherwise a refusal would no longer show which rule it came from.
  options.population = 10;
  return options;
}

// Runs the case as korvane-cli run does.
RunOutcome RunCase(const std::filesystem::path& dir) {
  CaseRunOptions options;
  options.threads = 2;
  const BatchCase run = RunBatchCase(dir.string(), options, AnswerMode::kNo);
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void. After a failure the outcome is still returned and the caller's own check runs too.
  EXPECT_EQ(run.summary.stage, CaseRunStage::kRan) << run.messages;
  return run.summary.outcome;
}

// One section as a user would ask for it. An empty camberDeg leaves the option unset, which the
// NACA names require: a camber given with one of them is refused, as BadInputWritesNothing checks.
struct SectionCase {
  const char* name;
  std::optional<double> camberDeg;
};
// These go into options.parameterization just as they stand, so they are the words a user types
// and not the names of an enumeration.
constexpr const char* kParameterizationWords[] = {"bezier", "parsec3", "parsec4", "bp3333"};

// Six sections, four parameterizations and two targets make 48 cases, each written, read back and
// run to its end. The trace names the combination, as the assertions alone would not tell which
// one failed.
TEST(NewCommandTest, EverySectionAndParameterizationRuns) {
  const SectionCase sections[] = {{"naca0012", {}},      {"naca4412", {}}, {"naca65-010", {}},
                                  {"naca65-(12)10", {}}, {"c4-10", 30.0},  {"dca-08", 20.0}};
  for (const SectionCase& section : sections) {
    for (const char* parameterization : kParameterizationWords) {
      for (const char* target : {"pd", "profile"}) {
        SCOPED_TRACE(std::string(section.name) + " " + parameterization + " " + target);
        // A new folder for each combination, because a folder that already holds files is refused.
        TempCase dir;
        NewCommandOptions options = Tiny(dir.Path("case"), section.name);
        options.camberDeg = section.camberDeg;
        options.parameterization = parameterization;
        options.target = target;
        const Outcome made = RunNew(options);
        // Fatal, since everything below reads files that exist only after a success. It ends the
        // whole test, so the combinations after the failing one are not tried.
        ASSERT_EQ(made.status, 0) << made.err;
        // The profile target is written in the two-column layout, which
        // needs the NACA layout off; a pressure case keeps the NACA layout
        // and carries its design settings.
        SessionSettings settings;
        // Checked besides the return value, so that the values compared below are known to come
        // from the case and not from the defaults of SessionSettings.
        bool found = false;
        NullConsole quiet;
        ASSERT_TRUE(ReadCaseSettings(CaseFolder(dir.Path("case")), &settings, &found, quiet));
        EXPECT_TRUE(found);
        const bool pressure = std::string(target) == "pd";
        EXPECT_EQ(settings.nacaTarget, pressure);
        // Tiny() leaves the spacing option alone, so this also fixes the default: free spacing for
        // a pressure target, the classic one for a profile target.
        EXPECT_EQ(settings.design.spacing, pressure ? SpacingMode::kFree : SpacingMode::kClassic);
        EXPECT_EQ(settings.design.polish, pressure);
        EXPECT_EQ(RunCase(dir.Path("case")), RunOutcome::kCompleted);
      }
    }
  }
}

// Checks that the case written for each optimizer word can be run. The optimizers are only asked
// to complete, not to reach a good design, so the settings may be made as coarse as the run
// accepts.
TEST(NewCommandTest, EveryOptimizerChoiceRuns) {
  for (const char* optimizer : {"hde", "vbde", "iade", "simplex", "powell", "annealing"}) {
    SCOPED_TRACE(optimizer);
    TempCase dir;
    NewCommandOptions options = Tiny(dir.Path("case"), "naca65-010");
    options.optimizer = optimizer;
    ASSERT_EQ(RunNew(options).status, 0);
    // A loose tolerance and a short schedule keep the classic optimizers' runs short.
    NullConsole quiet;
    std::string word;
    int n = 0;
    // Reads back the optimizer name that was written for this choice. The number beside it is
    // dropped: the file is written again with the same name and 10 in its place, so the choice
    // under test stays as it was made.
    ASSERT_TRUE(ReadNameAndFlag(CaseFolder(dir.Path("case")), "Optimizr.r", &word, &n, quiet));
    dir.Write("case/Optimizr.r", word + "\n10");
    // Replaced only where the case already has this file, so that no case gains one that the
    // command did not write for it.
    if (dir.Exists("case/SAdata.r")) dir.Write("case/SAdata.r", "20 0.5 1.0\n");
    EXPECT_EQ(RunCase(dir.Path("case")), RunOutcome::kCompleted);
  }
}

// The target of a section is the solver's flow of the section sampled on
// the panels of its fitted blade (the blade a design can be): the outlet
// angle and the points of the case are those of that flow, and a blade that
// matches the section meets it far closer than the section's flow on its
// own 161 points, whose outlet angle lies some 2.6 degrees off.
TEST(NewCommandTest, PressureTargetIsTheSolversFlowOfTheSectionOnADesignsPanels) {
  TempCase dir;
  const NewCommandOptions options = Tiny(dir.Path("case"), "naca65-(12)10");
  const auto made = RunNew(options);
  ASSERT_EQ(made.status, 0);
  EXPECT_NE(made.out.find("panel points of its fitted blade"), std::string::npos) << made.out;
  Section section;
  bool used = false;
  // Builds the same section a second time, outside the command, so that its flow on its own points
  // can serve as the contrast in the last check.
  ASSERT_TRUE(BuildSectionGeometry(options.from, std::nullopt, &section, &used));
  ASSERT_TRUE(SolveSectionFlow(options, &section));
  NullConsole quiet;
  const CaseFolder folder(dir.Path("case"));
  double w1 = 0, beta1 = 0, beta2 = 0;
  ASSERT_TRUE(ReadThreeValues(folder, "InterDes.r", &w1, &beta1, &beta2, quiet));
  // A cambered cascade turns the flow towards the axial direction.
  EXPECT_LT(beta2, 45.0);
  // One element more than the largest target, as these arrays count from 1. Only the number of
  // points is used afterwards; the values are read because the function delivers them together.
  std::array<double, kMaxTargetPoints + 1> x{}, y{};
  int count = 0;
  ASSERT_TRUE(ReadXYColumns(folder, "target.dat", x.data(), y.data(), &count, quiet));
  // The initial design (the fitted blade) has the target's panels.
  BladeProfile blade;
  // The panel length decides how many points the contour gets, so it must be the default that the
  // command worked with for the counts below to agree.
  ASSERT_TRUE(BuildInitialContour(folder, SessionSettings{}.maxPanelLength, &blade));
  // A contour of n points has n - 1 panels between them, and the target holds one pressure point
  // per panel.
  EXPECT_EQ(count, blade.count - 1);
  ContourPoints contour;
  contour.count = blade.count;
  for (int i = 0; i < blade.count; ++i) {
    // The blade counts its points from 0 and the solver from 1: blade point 0 goes to contour
    // element 1, and element 0 stays unused.
    contour.x[static_cast<size_t>(i) + 1] = blade.x[static_cast<size_t>(i)];
    contour.y[static_cast<size_t>(i) + 1] = blade.y[static_cast<size_t>(i)];
  }
  CascadeSolution fitted;
  FlowScratch scratch;
  // Solves the fitted blade at the cascade of the options, the same one the target was made for;
  // with another pitch, stagger or inlet angle the outlet angles could not be compared.
  ASSERT_TRUE(SolveCascadeFlow(&fitted, contour.count, contour.x.data(), contour.y.data(),
                               options.pitchChord, options.staggerDeg, options.W1,
                               options.beta1Deg, nullptr, scratch));
  EXPECT_LT(std::abs(fitted.beta2 - beta2), 0.5);
  // The two limits work as a pair. Had the command written the section's flow on its own points,
  // this difference would be 0 and the check would fail, even if the fitted blade happened to pass
  // the one above.
  EXPECT_GT(std::abs(section.flow.beta2 - beta2), 2.0);
}

// Each entry takes valid options and breaks them in one respect. Besides the status and the
// message prefix, the case folder itself must be absent, so the command has to finish its checks
// before it creates anything.
TEST(NewCommandTest, BadInputWritesNothing) {
  struct Bad {
    const char* what;
    // A plain function pointer, which a lambda converts to only if it captures nothing. A new
    // entry can therefore use constants, but no local variables of the test.
    void (*change)(NewCommandOptions&);
  };
  const Bad cases[] = {
      {"unknown name", [](NewCommandOptions& o) { o.from = "naca9"; }},
      {"camber on a NACA section", [](NewCommandOptions& o) { o.camberDeg = 10.0; }},
      {"thickness out of range", [](NewCommandOptions& o) { o.from = "naca0050"; }},
      {"target", [](NewCommandOptions& o) { o.target = "lift"; }},
      {"parameterization", [](NewCommandOptions& o) { o.parameterization = "spline"; }},
      {"optimizer", [](NewCommandOptions& o) { o.optimizer = "genetic"; }},
      {"fit of a pressure target", [](NewCommandOptions& o) { o.optimizer = "fit"; }},
      {"pitch/chord", [](NewCommandOptions& o) { o.pitchChord = 0.0; }},
      // The run's own limits: a case `new` wrote must not be one its run refuses.
      {"pitch/chord above what a run takes",
       [](NewCommandOptions& o) { o.pitchChord = kMaxPitchChord * 1.0e4; }},
      {"population above what a run takes", [](NewCommandOptions& o) { o.population = MAXPOP + 1; }},
      {"inlet velocity", [](NewCommandOptions& o) { o.W1 = -1.0; }},
      {"stagger", [](NewCommandOptions& o) { o.staggerDeg = 120.0; }},
      {"inlet angle", [](NewCommandOptions& o) { o.beta1Deg = 90.0; }},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    TempCase dir;
    // A NACA section without camber as the base: the camber entry relies on it, because the same
    // camber would be accepted with a section such as c4-10.
    NewCommandOptions options = Tiny(dir.Path("case"), "naca0012");
    bad.change(options);
    const Outcome outcome = RunNew(options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("korvane-cli new: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("case")));
  }
}

// The refusal must leave the folder as it was: the file in it unchanged and none of the case's
// files added. The second half shows that the rule is about the contents, since a folder that
// exists but is empty is accepted.
TEST(NewCommandTest, NeverWritesIntoAFolderThatHoldsFiles) {
  TempCase dir;
  dir.Write("keep.txt", "mine");
  const Outcome outcome = RunNew(Tiny(dir.Dir(), "naca0012"));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("is not empty"), std::string::npos);
  EXPECT_EQ(dir.Read("keep.txt"), "mine");
  EXPECT_FALSE(dir.Exists("TargType.r"));
  // An empty folder is taken.
  std::filesystem::create_directory(dir.Path("empty"));
  EXPECT_EQ(RunNew(Tiny(dir.Path("empty"), "naca0012")).status, 0);
}

// ---------------------------------------------------------------------------
// Pressure targets of the designer's own, and the fitted start
// ---------------------------------------------------------------------------

// The section's "PresDist.prn" as korvane-cli analyze writes it of the
// "korvane-cli profile" file of the section, at the cascade of Tiny().
std::string AnalyzedPressureFile(const TempCase& dir, const char* name, const char* file) {
  ProfileDefinition definition;
  EXPECT_TRUE(ParseProfileName(name, &definition));
  BladeProfile blade;
  EXPECT_TRUE(GenerateProfile(definition, ProfileOptions{}, &blade));
  // The profile goes through a file because the analysis takes its contour by file name. The
  // points therefore have the rounding of that format, as they would for a user who runs the two
  // commands in turn.
  EXPECT_TRUE(WriteBladeFile(dir.Path("section.dat"), BladeFileFormat::kSelig, blade, name));
  ContourAnalysisRequest request;
  request.contourFile = dir.Path("section.dat").string();
  // The same cascade as in Tiny(), so that a case made from this pressure file describes the flow
  // the file was computed for.
  request.pitchChord = 1.0;
  request.staggerDeg = 30.0;
  request.beta1Deg = 45.0;
  request.outputFile = dir.Path(file).string();
  StringConsole out, err;
  EXPECT_EQ(RunContourAnalysis(request, out, err), 0) << err.Text();
  return dir.Path(file).string();
}

NewCommandOptions OwnTarget(const std::filesystem::path& dir, const std::string& file,
                            double beta2) {
  NewCommandOptions options = Tiny(dir, "");
  // The name must be empty here, as a section and a pressure file together are refused.
  // BadTargetChoicesWriteNothing sets it again to provoke just that.
  options.from.clear();
  options.targetCp = file;
  options.beta2Deg = beta2;
  return options;
}

// A file that cannot be opened gives an empty string and no test failure, so callers first assert
// that the command which writes it succeeded.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file that already has the solver's layout must pass through without a note and without a
// change, while the outlet angle comes from the option, since the pressure points do not carry it.
TEST(NewCommandTest, AnAnalyzedPressureFileIsATargetAsItStands) {
  TempCase dir;
  const std::string file = AnalyzedPressureFile(dir, "naca65-(12)10", "PresDist.prn");
  const Outcome made = RunNew(OwnTarget(dir.Path("case"), file, 19.5));
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out.find("Note: " + file), std::string::npos) << made.out;
  // The same points, the given outlet angle.
  EXPECT_EQ(ReadText(dir.Path("case") / "target.dat"), ReadText(file));
  NullConsole quiet;
  double w1 = 0, beta1 = 0, beta2 = 0;
  ASSERT_TRUE(ReadThreeValues(CaseFolder(dir.Path("case")), "InterDes.r", &w1, &beta1, &beta2, quiet));
  EXPECT_DOUBLE_EQ(beta1, 45.0);
  EXPECT_NEAR(beta2, 19.5, 1e-6);
  EXPECT_EQ(RunCase(dir.Path("case")), RunOutcome::kCompleted);
}

TEST(NewCommandTest, TargetFilesAreReorderedWithANoteOrRefusedWithTheLine) {
  TempCase dir;
  const std::string file = AnalyzedPressureFile(dir, "naca65-(12)10", "PresDist.prn");
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const auto join = [](const std::vector<std::string>& part) {
    std::string text;
    for (const std::string& line : part) text += line + "\n";
    return text;
  };
  std::vector<std::string> fromNose(lines.begin(), lines.begin() + 80);
  fromNose.insert(fromNose.end(), lines.rbegin(), lines.rbegin() + 80);
  std::vector<std::string> misspelt = lines;
  misspelt[99] = "0.4 -O.3";
  struct File {
    const char* what;
    std::string text;
    int status;
    const char* message;  // in the notes on success, in the reason on failure
  };
  const File files[] = {
      {"a header line", "x/c Cp\n" + join(lines), 0, "line 1 (\"x/c Cp\") is a header: skipped"},
      {"both surfaces from the nose", join(fromNose), 0, "the second (lines 81-160) is reversed"},
      {"too few points", join(std::vector<std::string>(lines.begin(), lines.begin() + 15)), 2,
       "too few points (15"},
      {"a word that is not a number", join(misspelt), 2, "line 100: '-O.3' is not a number"},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.what);
    TempCase scratch;
    scratch.Write("mine.cp", f.text);
    const Outcome made =
        RunNew(OwnTarget(scratch.Path("case"), scratch.Path("mine.cp").string(), 19.0));
    // The expected status decides which stream is searched below, so a wrong one ends the test
    // before the wrong message is looked for.
    ASSERT_EQ(made.status, f.status) << made.err;
    if (f.status == 0) {
      EXPECT_NE(made.out.find("Note: " + scratch.Path("mine.cp").string() + ": "),
                std::string::npos);
      EXPECT_NE(made.out.find(f.message), std::string::npos) << made.out;
      // Whatever the layout, the target is the solver's file.
      EXPECT_EQ(ReadText(scratch.Path("case") / "target.dat"), ReadText(file));
    } else {
      EXPECT_NE(made.err.find(f.message), std::string::npos) << made.err;
      // The reason must name the user's file as well as the line, and the refusal must come before
      // the case folder is made.
      EXPECT_NE(made.err.find("korvane-cli new: " + scratch.Path("mine.cp").string()),
                std::string::npos)
          << made.err;
      EXPECT_FALSE(scratch.Exists("case"));
    }
  }
}

// The RMS distance of a blade from a section, over the section's points.
double RmsDistance(const BladeProfile& section, const BladeProfile& blade) {
  std::array<double, kMaxTargetPoints + 1> x{}, y{};
  for (int i = 0; i < section.count; ++i) {
    // ProfileDeviation() reads its target from element 1 on, while the section counts from 0,
    // hence the shift. The blade is passed as it is, because that side counts from 0.
    x[static_cast<size_t>(i) + 1] = section.x[static_cast<size_t>(i)];
    y[static_cast<size_t>(i) + 1] = section.y[static_cast<size_t>(i)];
  }
  // The result is the sum of the squared ordinate differences, so the mean and the root are still
  // to be taken. The null pointer means that the interpolated points are written to no file.
  const double sum = ProfileDeviation(x.data(), y.data(), section.count, blade.x.data(),
                                      blade.y.data(), blade.count, nullptr);
  return std::sqrt(sum / section.count);
}

// The target stays the same for all entries and only the start section changes, which shows that
// the initial blade follows the start and not the pressure file.
TEST(NewCommandTest, TheInitialBladeIsTheFitToTheStartSection) {
  TempCase dir;
  const std::string file = AnalyzedPressureFile(dir, "naca65-(12)10", "PresDist.prn");
  struct Start {
    const char* name;
    std::optional<double> camber;
    const char* parameterization;
  };
  const Start starts[] = {{"naca65-(18)10", {}, "bezier"},
                          {"naca65-(6)10", {}, "parsec4"},
                          {"c4-10", 25.0, "bezier"},
                          {"naca4412", {}, "parsec3"}};
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    TempCase scratch;
    NewCommandOptions options = OwnTarget(scratch.Path("case"), file, 19.0);
    options.start = start.name;
    // With a pressure file as the target, the camber belongs to the start section. Here c4-10
    // needs one, while the NACA names carry theirs.
    options.camberDeg = start.camber;
    options.parameterization = start.parameterization;
    const Outcome made = RunNew(options);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find(std::string("least-squares fit to ") + start.name), std::string::npos);
    Section section;
    bool used = false;
    ASSERT_TRUE(BuildSectionGeometry(start.name, start.camber, &section, &used));
    BladeProfile blade;
    ASSERT_TRUE(BuildInitialContour(CaseFolder(scratch.Path("case")), 0.04, &blade));
    // Compares the blade that a run would rebuild from the case's files with the section itself,
    // so it covers both the fit and the way its parameters are written and read back.
    EXPECT_LT(RmsDistance(section.blade, blade), 0.002);
    // Every shape parameter is free.
    NullConsole quiet;
    std::string word;
    int flag = 0;
    ASSERT_TRUE(ReadNameAndFlag(CaseFolder(scratch.Path("case")), "InitCamb.r", &word, &flag, quiet));
    EXPECT_EQ(flag, 1);
    ASSERT_TRUE(ReadNameAndFlag(CaseFolder(scratch.Path("case")), "InitThic.r", &word, &flag, quiet));
    EXPECT_EQ(flag, 1);
  }
}

// The pressure file and its outlet angle both come from one member of the family, so the choice
// has a known answer: the command must name that same member as its start.
TEST(NewCommandTest, WithoutAStartTheSectionOfTheTargetsOutletAngleIsChosen) {
  for (const char* name : {"naca65-(6)10", "naca65-(18)10"}) {
    SCOPED_TRACE(name);
    TempCase dir;
    const std::string file = AnalyzedPressureFile(dir, name, "PresDist.prn");
    Section section;
    bool used = false;
    ASSERT_TRUE(BuildSectionGeometry(name, std::nullopt, &section, &used));
    // Only the cascade in these options matters here. It must be that of the case made below, or
    // the outlet angle handed over would belong to another flow.
    ASSERT_TRUE(SolveSectionFlow(Tiny(dir.Path("x"), name), &section));
    const Outcome made = RunNew(OwnTarget(dir.Path("case"), file, section.flow.beta2));
    ASSERT_EQ(made.status, 0) << made.err;
    // The comma after the name belongs to the search, so a longer name that merely begins with
    // this one does not match.
    EXPECT_NE(made.out.find(std::string("Start: ") + name + ","), std::string::npos) << made.out;
  }
}

// Differential Evolution's first population about the fit of a section in
// the middle of the NACA 65 family reaches the fits of its neighbours.
TEST(NewCommandTest, TheStartBoundsReachTheNeighboursOfTheFamily) {
  // Returns the design that the command would start from for a section. Its checks are EXPECT
  // because the lambda returns a value, so after a failure the design still goes to the
  // comparisons.
  const auto fit = [](const char* name, const ParameterizationChoice& geometry) {
    TempCase dir;
    Section section;
    bool used = false;
    EXPECT_TRUE(BuildSectionGeometry(name, std::nullopt, &section, &used));
    FittedDesign fitted;
    EXPECT_TRUE(FitStartSection(Tiny(dir.Path("c"), name), section, geometry, &fitted));
    return fitted;
  };
  // The first parameterization has to be the Bezier one, as the loops below compare its 8 camber
  // and 7 thickness values.
  const FittedDesign middle = fit("naca65-(15)10", kParameterizations[0]);
  for (const char* name : {"naca65-(6)10", "naca65-(12)10", "naca65-(18)10", "naca65-(24)10"}) {
    SCOPED_TRACE(name);
    const FittedDesign other = fit(name, kParameterizations[0]);
    for (size_t i = 0; i < 8; ++i) {
      // The start range reaches kStartBezierRange to either side of the middle design's values, so
      // a neighbour lies inside it when no value differs by more than that.
      EXPECT_LE(std::abs(other.camber[i] - middle.camber[i]), kStartBezierRange) << "c" << i;
    }
    for (size_t i = 0; i < 7; ++i) {
      EXPECT_LE(std::abs(other.thickness[i] - middle.thickness[i]), kStartBezierRange) << "t" << i;
    }
  }
  for (const ParameterizationChoice& geometry : kParameterizations) {
    if (geometry.Bezier()) continue;
    // The other parameterizations have a lower and an upper bound for each row instead of one
    // common range. The bounds are set about the (12) section and must take in the fits of (6) and
    // (24).
    const ParameterFile bounds =
        StartParameters(geometry, fit("naca65-(12)10", geometry).parameters);
    for (const char* name : {"naca65-(6)10", "naca65-(24)10"}) {
      SCOPED_TRACE(std::string(geometry.word) + " " + name);
      const ParameterFile other = fit(name, geometry).parameters;
      for (size_t row = 0; row < bounds.rows.size(); ++row) {
        // Rows that are held fixed, or that this parameterization does not use, have no search
        // range to lie in. Comparing them would fail without saying anything about the bounds.
        if (bounds.rows[row].flag == 0 || !UsesRow(geometry, row)) continue;
        EXPECT_GE(other.rows[row].initial, bounds.rows[row].lower) << "row " << row + 1;
        EXPECT_LE(other.rows[row].initial, bounds.rows[row].upper) << "row " << row + 1;
      }
    }
  }
}

// The settings are compared as text, line end included, so that a number with more digits, or a
// further value on the line, does not pass for the expected one.
TEST(NewCommandTest, SettingsHoldTheSpacingAndThePolish) {
  struct Spacing {
    const char* word;
    const char* line;
  };
  // The empty word stands for an option that was not given and must lead to the same line as
  // "free".
  const Spacing modes[] = {{"", "spacing free 10 0.3\n"},
                           {"free", "spacing free 10 0.3\n"},
                           {"pitch-fixed", "spacing pitch-fixed 10\n"},
                           {"fixed", "spacing fixed\n"}};
  for (const Spacing& mode : modes) {
    SCOPED_TRACE(mode.word);
    TempCase dir;
    NewCommandOptions options = Tiny(dir.Path("case"), "naca65-(12)10");
    options.spacing = mode.word;
    const Outcome made = RunNew(options);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string settings = dir.Read("case/Settings.r");
    EXPECT_NE(settings.find(mode.line), std::string::npos) << settings;
    EXPECT_NE(settings.find("bezier-range 0.2\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("polish 1\n"), std::string::npos) << settings;
    // The classic note on DE's first population does not apply.
    EXPECT_EQ(made.out.find("first population"), std::string::npos);
  }
  // The classic set-up keeps the note for a stagger beyond 15 degrees.
  TempCase dir;
  NewCommandOptions options = Tiny(dir.Path("case"), "naca65-(12)10");
  // Tiny() has a stagger of 30 degrees, beyond the 15 at which the note appears, so the classic
  // spacing must print it. The settings then hold no spacing line at all, not one that says
  // "classic".
  options.spacing = "classic";
  const Outcome made = RunNew(options);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("first population"), std::string::npos);
  EXPECT_EQ(dir.Read("case/Settings.r").find("spacing"), std::string::npos);
}

TEST(NewCommandTest, BadTargetChoicesWriteNothing) {
  TempCase files;
  const std::string file = AnalyzedPressureFile(files, "naca65-(12)10", "PresDist.prn");
  struct Bad {
    const char* what;
    void (*change)(NewCommandOptions&);
    // A piece of the reason expected on the error console. Every refusal has status 2, so without
    // it an entry could pass because some other rule refused it.
    const char* message;
  };
  const Bad cases[] = {
      {"both targets", [](NewCommandOptions& o) { o.from = "naca0012"; }, "not both"},
      {"no target", [](NewCommandOptions& o) { o.targetCp.clear(); }, "either --from"},
      {"no beta2", [](NewCommandOptions& o) { o.beta2Deg.reset(); }, "needs --beta2"},
      {"beta2 out of range", [](NewCommandOptions& o) { o.beta2Deg = 95.0; }, "--beta2 95"},
      {"a profile target", [](NewCommandOptions& o) { o.target = "profile"; }, "--target pd"},
      {"spacing", [](NewCommandOptions& o) { o.spacing = "loose"; }, "not 'loose'"},
      {"unknown start", [](NewCommandOptions& o) { o.start = "naca9"; }, "naca9"},
      {"camber on a NACA start", [](NewCommandOptions& o) { o.start = "naca4412"; o.camberDeg = 10.0; },
       "--camber applies"},
      {"missing file", [](NewCommandOptions& o) { o.targetCp += ".missing"; }, "cannot open"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    TempCase dir;
    // The pressure file lies in a folder of its own and serves all entries, while each entry gets
    // an unused place for its case. The options are complete before the change, so the broken one
    // is the only reason to refuse.
    NewCommandOptions options = OwnTarget(dir.Path("case"), file, 19.0);
    bad.change(options);
    const Outcome outcome = RunNew(options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(bad.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("case")));
  }
  // --beta2, --start and --spacing go with pressure targets of their own kind.
  for (auto change : {+[](NewCommandOptions& o) { o.beta2Deg = 20.0; },
                      +[](NewCommandOptions& o) { o.target = "profile"; o.start = "naca0012"; },
                      +[](NewCommandOptions& o) { o.target = "profile"; o.spacing = "free"; }}) {
    // These start from a section target, unlike the entries above: an outlet angle is refused
    // beside a named section, and a start or a spacing beside a profile target. The plus signs
    // turn the lambdas into function pointers of one type, without which the list could not hold
    // all three.
    TempCase dir;
    NewCommandOptions options = Tiny(dir.Path("case"), "naca65-(12)10");
    change(options);
    EXPECT_EQ(RunNew(options).status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("case")));
  }
}

}  // namespace
}  // namespace korvane::cli
