// korvane-cli profile, through its handler: the files it writes read back
// by the program's own readers, and the bad input it refuses.
//
// The command-line program is not a library, so its handler is compiled
// into this test.
#include "cli/profile_command.cpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/option_files.h"
#include "flow/contour_file.h"
#include "tests/support/temp_case.h"

namespace korvane::cli {
namespace {

using korvane::testing::TempCase;

// Allowance for coordinates that went through decimal text and back.
constexpr double kPrinted = 1e-10;

// The status starts at -1, which matches none of the exit codes 0, 1 and 2 the tests expect.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the handler in this process and keeps the normal and error consoles apart, so a test can
// demand that one of them stayed empty.
Outcome RunProfile(const ProfileCommandOptions& options) {
  StringConsole out, err;
  Outcome outcome;
  outcome.status = RunProfileCommand(options, out, err);
  outcome.out = out.Text();
  outcome.err = err.Text();
  return outcome;
}

// Builds the reference section straight from the generator, without the command or a file. Its
// points count from 0, whereas the readers fill their arrays from 1, so point i here is compared
// with i + 1 there.
BladeProfile Expected(const char* name, int points, double camberDeg = 0.0) {
  ProfileDefinition section;
  EXPECT_TRUE(ParseProfileName(name, &section));
  // Set after parsing, because the name of an arc section such as c4-10 gives the thickness but
  // not the camber angle.
  section.camberAngleDeg = camberDeg;
  ProfileOptions generation;
  generation.points = points;
  BladeProfile blade;
  EXPECT_TRUE(GenerateProfile(section, generation, &blade));
  return blade;
}

TEST(ProfileCommandTest, EachLayoutReadsBackWithItsReader) {
  TempCase folder;
  NullConsole quiet;
  const BladeProfile expected = Expected("naca65-(12)10", 101);
  // One element more than the largest target, as index 0 stays unused.
  std::array<double, kMaxTargetPoints + 1> x{}, y{};
  for (const char* layout : {"naca", "xy"}) {
    SCOPED_TRACE(layout);
    ProfileCommandOptions options;
    options.name = "naca65-(12)10";
    options.points = 101;
    options.layout = layout;
    options.outputFile = folder.Path(std::string(layout) + ".dat").string();
    const Outcome outcome = RunProfile(options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("naca65-(12)10: NACA 65-series, a = 1.0 mean line, CL0 = 1.2, "
                               "t/c = 10 %: 101 points in "),
              std::string::npos)
        << outcome.out;
    int count = 0;
    const std::string file = std::string(layout) + ".dat";
    // The two layouts need different readers, but both fill the same arrays, so one comparison
    // serves for both.
    const Status read =
        std::string(layout) == "naca"
            ? ReadNacaTarget(folder.Folder(), file, x.data(), y.data(), &count, quiet)
            : ReadXYColumns(folder.Folder(), file, x.data(), y.data(), &count, quiet);
    ASSERT_TRUE(read) << read.message;
    // Must stop the test on a mismatch: the loop below indexes both sets by count.
    ASSERT_EQ(count, expected.count);
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(x[i + 1], expected.x[i], kPrinted) << i;
      EXPECT_NEAR(y[i + 1], expected.y[i], kPrinted) << i;
    }
  }

  // A symmetric section in the Selig layout comes back point for point
  // through the reader of the analysis.
  ProfileCommandOptions selig;
  // Layout and number of points are left at their defaults, so this also covers the plain call
  // with just a name and a file.
  selig.name = "naca0012";
  selig.outputFile = folder.Path("naca0012.dat").string();
  const Outcome outcome = RunProfile(selig);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The section name and its line break are the nine characters compared.
  EXPECT_EQ(folder.Read("naca0012.dat").substr(0, 9), "naca0012\n");
  ContourPoints contour;
  ASSERT_TRUE(ReadContourFile(selig.outputFile, &contour));
  const BladeProfile naca0012 = Expected("naca0012", kDefaultProfilePoints);
  ASSERT_EQ(contour.count, naca0012.count);
  for (int i = 0; i < contour.count; ++i) {
    EXPECT_NEAR(contour.x[i + 1], naca0012.x[i], kPrinted) << i;
    EXPECT_NEAR(contour.y[i + 1], naca0012.y[i], kPrinted) << i;
  }
}

TEST(ProfileCommandTest, FamilyOptionsShapeTheSection) {
  TempCase folder;
  NullConsole quiet;
  std::array<double, kMaxTargetPoints + 1> x{}, y{};
  int count = 0;

  // The camber angle of an arc section, and its name in the NACA header.
  ProfileCommandOptions c4;
  // Given in capitals on purpose: the header checked below carries the name in lower case, with
  // the camber angle after a slash.
  c4.name = "C4-10";
  c4.camberDeg = 30.0;
  c4.points = 61;
  c4.layout = "naca";
  c4.outputFile = folder.Path("c4.dat").string();
  ASSERT_EQ(RunProfile(c4).status, 0);
  EXPECT_EQ(folder.Read("c4.dat").substr(0, 22), "NACA c4-10/30 profile\n");
  ASSERT_TRUE(ReadNacaTarget(folder.Folder(), "c4.dat", x.data(), y.data(), &count, quiet));
  const BladeProfile expected = Expected("c4-10", 61, 30.0);
  ASSERT_EQ(count, expected.count);
  // One point away from the edges is enough to show that the 30 degrees reached the generator;
  // index 16 of the reader is index 15 of the generator.
  EXPECT_NEAR(y[16], expected.y[15], kPrinted);

  // The stagger turns the section about its leading edge.
  ProfileCommandOptions turned;
  // A section with a camber angle, two edge radii and a stagger, so that several options have to
  // pass through together.
  turned.name = "dca-08";
  turned.camberDeg = 20.0;
  turned.leadingEdgeRadius = 0.004;
  turned.trailingEdgeRadius = 0.002;
  turned.staggerDeg = 30.0;
  turned.points = 61;
  turned.layout = "xy";
  turned.outputFile = folder.Path("turned.dat").string();
  const Outcome outcome = RunProfile(turned);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("turned by 30 degrees about the leading edge"), std::string::npos);
  EXPECT_NE(outcome.out.find("edge radii 0.004 and 0.002"), std::string::npos) << outcome.out;
  ASSERT_TRUE(ReadXYColumns(folder.Folder(), "turned.dat", x.data(), y.data(), &count, quiet));
  ASSERT_EQ(count, 61);
  // The leading edge is the first point and the centre of the turn, so it stays at the origin.
  EXPECT_NEAR(x[1], 0.0, kPrinted);
  EXPECT_NEAR(y[1], 0.0, kPrinted);
  // Of 61 points the middle one, number 31, is the trailing edge. Turned by 30 degrees at chord 1
  // it moves from (1, 0) to (cos 30, sin 30) = (0.866, 0.5).
  EXPECT_NEAR(x[31], std::sqrt(3.0) / 2.0, kPrinted);
  EXPECT_NEAR(y[31], 0.5, kPrinted);

  // The published NACA 4-digit thickness keeps its blunt base.
  ProfileCommandOptions open;
  open.name = "naca0012";
  open.openTrailingEdge = true;
  open.points = 41;
  open.layout = "xy";
  open.outputFile = folder.Path("open.dat").string();
  ASSERT_EQ(RunProfile(open).status, 0);
  ASSERT_TRUE(ReadXYColumns(folder.Folder(), "open.dat", x.data(), y.data(), &count, quiet));
  // The open thickness polynomial leaves 5 * 0.12 * (0.2969 - 0.1260 - 0.3516 + 0.2843 - 0.1015) =
  // 0.00126 at the end of the chord. Point 20 is the last on its surface before the middle point
  // 21, which lies on the chord line.
  EXPECT_NEAR(y[20], 0.00126, 1e-9);
  EXPECT_NEAR(y[21], 0.0, kPrinted);
}

// Each case has one thing wrong and names a fragment of the message it must cause. Since the
// output file would be writable, its absence afterwards shows that the input was refused before
// anything was written.
TEST(ProfileCommandTest, BadInputExitsWithTwoAndWritesNothing) {
  TempCase folder;
  struct Case {
    const char* what;
    ProfileCommandOptions options;
    const char* message;
  };
  // Makes default options for a name and lets change alter them, so each row shows only what
  // differs from a valid call.
  auto with = [](const char* name, auto change) {
    ProfileCommandOptions options;
    options.name = name;
    change(options);
    return options;
  };
  // For rows where the name alone is the fault.
  auto same = [](ProfileCommandOptions&) {};
  const Case cases[] = {
      {"five digits", with("naca23012", same), "naca23012: a NACA 4-digit name has four digits"},
      {"unknown family", with("clarky", same),
       "unknown profile 'clarky'; known profiles: naca0012, naca4412"},
      {"thickness", with("naca0035", same), "thickness 35 % is outside 1 to 30 %"},
      {"design lift", with("naca65-(29)10", same), "design lift coefficient 2.9 is outside"},
      {"camber angle", with("dca-08", [](auto& o) { o.camberDeg = 95.0; }),
       "camber angle 95 degrees is outside 0 to 80 degrees for DCA sections"},
      {"camber on a NACA name", with("naca4412", [](auto& o) { o.camberDeg = 10.0; }),
       "--camber applies to c4 and dca profiles"},
      {"camber line of a DCA", with("dca-08", [](auto& o) { o.camberLine = "parabolic"; }),
       "--camber-line applies to c4 profiles"},
      {"camber position on a circle", with("c4-10", [](auto& o) { o.camberPosition = 0.4; }),
       "--camber-position applies to c4 profiles on --camber-line parabolic"},
      {"camber position out of range",
       with("c4-10",
            [](auto& o) {
              // The camber line has to be parabolic here. On the default line the position would
              // be refused as not applicable, as in the row before, and the range would not be
              // tested.
              o.camberLine = "parabolic";
              o.camberPosition = 0.2;
            }),
       "position of maximum camber 0.2 of the chord is outside 0.3 to 0.7"},
      {"edge radius of a C4", with("c4-10", [](auto& o) { o.leadingEdgeRadius = 0.01; }),
       "--le-radius and --te-radius apply to dca profiles"},
      {"edge radius too large", with("dca-04", [](auto& o) { o.trailingEdgeRadius = 0.02; }),
       "trailing-edge radius 0.02 is outside 0 to 0.01"},
      {"open edge of a 65", with("naca65-010", [](auto& o) { o.openTrailingEdge = true; }),
       "--open-te applies to NACA 4-digit sections"},
      {"even points", with("naca0012", [](auto& o) { o.points = 100; }), "so the count is odd"},
      {"stagger", with("naca0012", [](auto& o) { o.staggerDeg = 120.0; }),
       "--stagger 120 is outside -90 to 90 degrees"},
      {"layout", with("naca0012", [](auto& o) { o.layout = "iges"; }),
       "--layout is selig, naca or xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy, as the table is const and the output path is known only once the folder
    // exists.
    ProfileCommandOptions options = c.options;
    options.outputFile = folder.Path("profile.dat").string();
    const Outcome outcome = RunProfile(options);
    EXPECT_EQ(outcome.status, 2);
    // Looks for a fragment, so the rest of the message may change without breaking the test.
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // The message must begin with the name of the command, not just contain it.
    EXPECT_EQ(outcome.err.rfind("korvane-cli profile: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(folder.Exists("profile.dat"));
  }
}

// The options are valid but the folder "missing" is not there, so the failure comes from opening
// the file. Status 1 keeps this apart from the 2 given for bad input.
TEST(ProfileCommandTest, UnwritableFileExitsWithOne) {
  TempCase folder;
  ProfileCommandOptions options;
  options.name = "naca0012";
  options.outputFile = folder.Path("missing/profile.dat").string();
  const Outcome outcome = RunProfile(options);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("cannot write " + options.outputFile), std::string::npos)
      << outcome.err;
}

// The options as the command line gives them, and the values the parser
// itself refuses (the program exits with status 2 for them).
TEST(ProfileCommandTest, CommandLineOptions) {
  // Registers the command on a new CLI::App each time, so no parsed state carries over between
  // calls. The options object is bound to the app and must live until parse returns. The arguments
  // are taken by value because the lambda extends and reverses them.
  auto parse = [](std::vector<std::string> arguments, ProfileCommandOptions* options) {
    CLI::App app;
    AddProfileCommand(app, *options);
    // The subcommand name goes in front before the reversal, so it ends up last, where CLI11
    // starts reading.
    arguments.insert(arguments.begin(), "profile");
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    app.parse(arguments);
  };
  ProfileCommandOptions options;
  parse({"c4-10", "--camber", "25", "--camber-line", "parabolic", "--camber-position", "0.45",
         "--points", "99", "--stagger", "-20", "--spacing", "uniform", "-o", "out.dat", "--layout",
         "naca"},
        &options);
  EXPECT_EQ(options.name, "c4-10");
  EXPECT_EQ(options.camberDeg, 25.0);
  EXPECT_EQ(options.camberLine, "parabolic");
  EXPECT_EQ(options.camberPosition, 0.45);
  EXPECT_EQ(options.points, 99);
  EXPECT_EQ(options.staggerDeg, -20.0);
  EXPECT_EQ(options.spacing, "uniform");
  EXPECT_EQ(options.outputFile, "out.dat");
  EXPECT_EQ(options.layout, "naca");
  // An option that was not given has to stay empty rather than become 0, since the handler refuses
  // edge radii on a C4 section.
  EXPECT_FALSE(options.leadingEdgeRadius.has_value());

  // Gives only a few options, so the checks below show the defaults left in place next to the
  // values that were set.
  ProfileCommandOptions defaults;
  parse({"dca-08", "-o", "x.dat", "--le-radius", "0.003", "--open-te"}, &defaults);
  EXPECT_EQ(defaults.layout, "selig");
  EXPECT_EQ(defaults.points, kDefaultProfilePoints);
  EXPECT_FALSE(defaults.camberDeg.has_value());
  // Comparing an optional with a number is false when it is empty, so this checks both that the
  // radius was set and its value.
  EXPECT_EQ(defaults.leadingEdgeRadius, 0.003);
  EXPECT_TRUE(defaults.openTrailingEdge);

  // Complete command lines with one fault each. The 401 points are an odd number, so the rule of
  // an odd count is not what refuses them, and 91 is just past the 90 degree limit of the stagger.
  const std::vector<std::vector<std::string>> refused = {
      {"naca0012"},     // no -o
      {"-o", "x.dat"},  // no name
      {"naca0012", "-o", "x.dat", "--layout", "iges"},
      {"naca0012", "-o", "x.dat", "--points", "401"},
      {"naca0012", "-o", "x.dat", "--stagger", "91"},
      {"c4-10", "-o", "x.dat", "--camber-line", "elliptic"},
      {"naca0012", "-o", "x.dat", "--spacing", "random"},
  };
  for (const std::vector<std::string>& arguments : refused) {
    ProfileCommandOptions ignored;
    // ParseError is the common base of CLI11's parsing errors, so a missing argument and a value
    // out of range both satisfy it. The last argument is printed to tell the rows apart.
    EXPECT_THROW(parse(arguments, &ignored), CLI::ParseError) << arguments.back();
  }
}

}  // namespace
}  // namespace korvane::cli
