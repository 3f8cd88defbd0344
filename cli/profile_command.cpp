/*
 * Turns a section designation and its options into a blade contour and writes it in one of three
 * file layouts. The parser fills an options object; the run then checks the words, parses the name
 * into a definition, lays the options over it, checks the result, generates the points, turns them
 * by the stagger angle and writes them. Each step needs the one before it, and the first failure
 * ends the run with a message. Input errors are all found before the file is opened for writing.
 */
#include "cli/profile_command.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/angle_limits.h"
#include "geometry/blade_export.h"

namespace korvane::cli {
namespace {

constexpr int kExitWritten = 0;
// Returned just when WriteBladeFile fails; whatever goes wrong earlier counts as bad input.
constexpr int kExitNotWritten = 1;
constexpr int kExitBadInput = 2;

// Ties the word typed for --layout to the writer's format and to the phrase the summary prints.
struct Layout {
  const char* word;
  BladeFileFormat format;
  const char* description;
};
// A new row also needs its word in the --layout check of AddProfileCommand, or the parser rejects
// it before this table is searched.
constexpr Layout kLayouts[] = {
    {"selig", BladeFileFormat::kSelig, "Selig layout"},
    {"naca", BladeFileFormat::kNacaTarget, "NACA-layout profile target"},
    {"xy", BladeFileFormat::kTwoColumnTarget, "two-column profile target"},
};

// Short decimal text with six significant digits and no trailing zeros: 30.0 gives "30" and
// 12.3456789 gives "12.3457". The longest results, such as "-1.23457e-308", fit well within the
// buffer.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The families whose camber angle is set by an option and not by the designation.
bool IsArcFamily(ProfileFamily family) {
  return family == ProfileFamily::kC4 || family == ProfileFamily::kDoubleCircularArc;
}

// Puts the options into the section, refusing those its family does not
// have.
Status ApplyOptions(const ProfileCommandOptions& options, ProfileDefinition* section) {
  const std::string& name = section->name;
  // An empty optional means the flag was not given, so a camber of 0 given for a NACA section is
  // still refused.
  if (options.camberDeg) {
    if (!IsArcFamily(section->family)) {
      return Status::Error(name +
                           ": --camber applies to c4 and dca profiles; a NACA "
                           "designation carries its own camber");
    }
    section->camberAngleDeg = *options.camberDeg;
  }
  // This step has to come before --camber-position, which reads the camber line set here.
  if (options.camberLine) {
    if (section->family != ProfileFamily::kC4) {
      return Status::Error(name + ": --camber-line applies to c4 profiles");
    }
    // The parser already limits the words, but the function can also be called with options filled
    // by other code, so an unknown word is refused here too.
    if (*options.camberLine == "parabolic") {
      section->camberLine = CamberLineShape::kParabolicArc;
    } else if (*options.camberLine == "circular") {
      section->camberLine = CamberLineShape::kCircularArc;
    } else {
      return Status::Error(name + ": --camber-line is circular or parabolic, not '" +
                           *options.camberLine + "'");
    }
  }
  if (options.camberPosition) {
    if (section->family != ProfileFamily::kC4 ||
        section->camberLine != CamberLineShape::kParabolicArc) {
      return Status::Error(name +
                           ": --camber-position applies to c4 profiles on "
                           "--camber-line parabolic");
    }
    // A position out of range is named with its flag as well as by the
    // section check, which names the quantity and its range.
    const double position = *options.camberPosition;
    // Stored before the range test because CheckProfileDefinition reads it from the section.
    section->arcCamberPosition = position;
    // Written as a negated range so that NaN, which fails both comparisons, is also sent to the
    // check.
    if (!(position >= kMinParabolicCamberPosition && position <= kMaxParabolicCamberPosition)) {
      if (Status checked = CheckProfileDefinition(*section); !checked) {
        return Status::Error("--camber-position " + Number(position) + ": " + checked.message);
      }
    }
  }
  // One radius is enough to enter. Both are then copied, so the one not given is passed on as
  // empty and not as zero.
  if (options.leadingEdgeRadius || options.trailingEdgeRadius) {
    if (section->family != ProfileFamily::kDoubleCircularArc) {
      return Status::Error(name + ": --le-radius and --te-radius apply to dca profiles");
    }
    section->leadingEdgeRadius = options.leadingEdgeRadius;
    section->trailingEdgeRadius = options.trailingEdgeRadius;
  }
  if (options.openTrailingEdge) {
    if (section->family != ProfileFamily::kNaca4Digit) {
      return Status::Error(name + ": --open-te applies to NACA 4-digit sections");
    }
    // The flag and the field have opposite senses: --open-te sets closed to false, and without the
    // flag the parsed value stands.
    section->closedTrailingEdge = false;
  }
  return Status::Ok();
}

// The name the file carries: the designation, with the camber of an arc
// section ("c4-10/30") and the stagger when there is one.
std::string FileName(const ProfileDefinition& section, double staggerDeg, bool shortForm) {
  // For c4-10 with camber 30 and stagger 20 the long form is "c4-10/30 stagger 20 deg" and the
  // short form "c4-10/30". An arc section without camber still shows it, as "c4-10/0".
  std::string name = section.name;
  if (IsArcFamily(section.family)) name += "/" + Number(section.camberAngleDeg);
  if (!shortForm && staggerDeg != 0.0) name += " stagger " + Number(staggerDeg) + " deg";
  return name;
}

}  // namespace

// The lambdas keep a reference to options, so it must live until parsing is done. Range and word
// checks attached here fail during the parse, before RunProfileCommand is reached.
CLI::App* AddProfileCommand(CLI::App& app, ProfileCommandOptions& options) {
  CLI::App* profile = app.add_subcommand(
      "profile",
      "Write a standard blade section (NACA 4-digit, NACA 65-series, C4, DCA) as a file");
  profile
      ->add_option("NAME", options.name,
                   "naca0012, naca4412, naca65-010, naca65-(12)10, c4-10, dca-08, ...")
      ->required();
  profile->add_option("-o,--output", options.outputFile, "File to write")->required();
  profile
      ->add_option("--layout", options.layout,
                   "selig (airfoil file, default), naca (NACA-layout profile target) or xy "
                   "(two-column profile target)")
      ->check(CLI::IsMember({"selig", "naca", "xy"}));
  // The surfaces share one point, so 50 points on each make 2 x 50 - 1 = 99 in all.
  profile
      ->add_option("--points", options.points,
                   "Contour points, odd (2M - 1 for M per surface; default " +
                       std::to_string(kDefaultProfilePoints) + ")")
      ->check(CLI::Range(kMinProfilePoints, kMaxProfilePoints));
  profile
      ->add_option("--stagger", options.staggerDeg,
                   "Turn the section about its leading edge by this stagger angle, degrees")
      ->check(CLI::Range(-kMaxStaggerDeg, kMaxStaggerDeg));
  profile
      ->add_option("--spacing", options.spacing,
                   "Stations: cosine (gathered at the edges, default) or uniform")
      ->check(CLI::IsMember({"cosine", "uniform"}));
  // The callbacks from here on fill optionals, which lets ApplyOptions tell a flag that was not
  // given from one given with its default value.
  profile->add_option_function<double>(
      "--camber", [&options](const double& value) { options.camberDeg = value; },
      "Camber angle of c4 and dca profiles, degrees (default 0)");
  profile
      ->add_option_function<std::string>(
          "--camber-line", [&options](const std::string& value) { options.camberLine = value; },
          "Camber line of c4 profiles: circular (default) or parabolic")
      ->check(CLI::IsMember({"circular", "parabolic"}));
  profile->add_option_function<double>(
      "--camber-position", [&options](const double& value) { options.camberPosition = value; },
      "Position of maximum camber of a parabolic arc, fraction of the chord (default 0.4)");
  profile->add_option_function<double>(
      "--le-radius", [&options](const double& value) { options.leadingEdgeRadius = value; },
      "Leading-edge radius of dca profiles, fraction of the chord (default 0.06 t)");
  profile->add_option_function<double>(
      "--te-radius", [&options](const double& value) { options.trailingEdgeRadius = value; },
      "Trailing-edge radius of dca profiles, fraction of the chord (default 0.06 t)");
  profile->add_flag("--open-te", options.openTrailingEdge,
                    "NACA 4-digit: the published thickness with its blunt trailing edge (default: "
                    "closed)");
  return profile;
}

// Repeats the parser's word checks, since a caller may fill the options without parsing a command
// line.
int RunProfileCommand(const ProfileCommandOptions& options, Console& out, Console& err) {
  // Prints the message and yields the bad-input status, so a refusal is a single return statement.
  auto refuse = [&err](const std::string& message) {
    err.Print("korvane-cli profile: %s\n", message.c_str());
    return kExitBadInput;
  };
  // Stays null when no row matches; otherwise it points into the constant table and is valid for
  // the rest of the run.
  const Layout* layout = nullptr;
  for (const Layout& candidate : kLayouts) {
    if (options.layout == candidate.word) layout = &candidate;
  }
  if (layout == nullptr)
    return refuse("--layout is selig, naca or xy, not '" + options.layout + "'");
  if (options.outputFile.empty()) return refuse("no output file (-o FILE)");
  ProfileOptions generation;
  generation.points = options.points;
  // "cosine" sets nothing, because it stands for the spacing ProfileOptions starts with.
  if (options.spacing == "uniform") {
    generation.spacing = ProfileSpacing::kUniform;
  } else if (options.spacing != "cosine") {
    return refuse("--spacing is cosine or uniform, not '" + options.spacing + "'");
  }
  if (const Status checked = CheckStaggerAngle("--stagger", options.staggerDeg); !checked) {
    return refuse(checked.message);
  }

  ProfileDefinition section;
  if (Status parsed = ParseProfileName(options.name, &section); !parsed)
    return refuse(parsed.message);
  // The options go in before the definition is checked, so the check judges the name and the
  // options together.
  if (Status applied = ApplyOptions(options, &section); !applied) return refuse(applied.message);
  if (Status checked = CheckProfileDefinition(section); !checked) return refuse(checked.message);
  BladeProfile blade;
  if (Status built = GenerateProfile(section, generation, &blade); !built) {
    return refuse(built.message);
  }
  // Only the generated points are turned. The section keeps its own values, so the stagger has to
  // be handed separately to the file name and the summary.
  RotateAboutLeadingEdge(options.staggerDeg, &blade);

  // The NACA layout gets the name without the stagger, although its points are turned all the
  // same.
  const bool shortName = layout->format == BladeFileFormat::kNacaTarget;
  const Status written = WriteBladeFile(options.outputFile, layout->format, blade,
                                        FileName(section, options.staggerDeg, shortName));
  if (!written) {
    // Does not use refuse, which would return the bad-input status.
    err.Print("korvane-cli profile: %s\n", written.message.c_str());
    return kExitNotWritten;
  }
  // Stays empty at zero stagger, so the summary then closes its bracket right after the layout's
  // description.
  std::string turned;
  if (options.staggerDeg != 0.0) {
    turned = ", turned by " + Number(options.staggerDeg) + " degrees about the leading edge";
  }
  out.Print("%s: %s: %d points in %s (%s%s)\n", section.name.c_str(),
            DescribeProfile(section).c_str(), blade.count, options.outputFile.c_str(),
            layout->description, turned.c_str());
  return kExitWritten;
}

int RunProfileCommand(const ProfileCommandOptions& options) {
  StreamConsole out(stdout);
  StreamConsole err(stderr);
  return RunProfileCommand(options, out, err);
}

}  // namespace korvane::cli
