#include "run/new_case.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include <stdlib.h>  // mkdtemp

#include "base/case_files.h"
#include "base/case_folder.h"
#include "base/option_files.h"
#include "design/evaluation.h"
#include "design/settings_file.h"
#include "flow/cascade_solver.h"
#include "base/angle_limits.h"
#include "flow/contour_file.h"
#include "flow/pressure_target_file.h"
#include "geometry/blade_export.h"
#include "geometry/profiles.h"
#include "geometry/shape_parameter_table.h"
#include "optim/de_settings.h"
#include "run/case_options.h"
#include "run/classic_drivers.h"
#include "run/initial_blade.h"
#include "run/section_fit.h"

namespace korvane {
namespace {

constexpr int kExitWritten = 0;
constexpr int kExitNotWritten = 1;
constexpr int kExitBadInput = 2;

// The convergence tolerance of the optimizers: ftol = 1 / N (for
// Differential Evolution the population's cost variance at which it stops).
// The example cases' 1 / 1000 stops a population spread over wide bounds
// before it has found the basin of its answer; a pressure case started
// from a real section runs until its population has come together.
constexpr int kToleranceInverse = 1000;
constexpr int kDesignToleranceInverse = 1000000;

// Differential Evolution's generation limit and population size: those of
// the example cases, and those of a pressure case started from a real
// section, whose first population spans wide bounds (a larger population
// finds the basin of the answer more often; a run stops at its tolerance
// long before the limit).
constexpr int kExampleGenerations = 100;
constexpr int kExamplePopulation = 60;
constexpr int kDesignGenerations = 1000;
constexpr int kDesignPopulation = 150;

// The weight of the outlet-angle term in a pressure case made by new: a
// tenth of a degree then weighs as a Cp difference of 0.017 at one target
// point. With the classic weight of 1 the NACA 65-(12)10 designed back with
// Bezier curves (whose nose differs from the section's by 0.0017 chord)
// ends 0.70 degrees off its outlet angle for an RMS Cp difference of
// 0.0140; with 10, 0.02 degrees off for 0.0141.
constexpr double kDesignOutletWeight = 10.0;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The optimizer choices: the keyword of "Optimizr.r" and what the DE
// variants change in the DE and DS data files.
struct OptimizerChoice {
  const char* word;
  const char* keyword;
  const char* description;
};
constexpr OptimizerChoice kOptimizers[] = {
    {"de", "DE", "Differential Evolution"},
    {"hde", "DE", "Differential Evolution hybridized with the Downhill Simplex"},
    {"vbde", "DE", "Differential Evolution with a variable birthrate"},
    {"iade", "DE", "Differential Evolution with immune-system acceleration"},
    {"simplex", "DownSimp", "Downhill Simplex"},
    {"powell", "Powell", "Powell's method"},
    {"annealing", "SimAnneal", "simulated annealing"},
    {"fit", "LeastSq", "a least-squares fit"},
};

// The parameterization choices: the keyword of "GeomType.r"; the shape
// parameters of PARSEC and BP3333 are those of their table.
struct ParameterizationChoice {
  const char* word;
  const char* geometryKeyword;
  // PARSEC and BP3333 (nullptr for Bezier): the table of the word.
  const ShapeParameterization* Shape() const { return ShapeParameterizationNamed(word); }
  bool Bezier() const { return Shape() == nullptr; }
};
constexpr ParameterizationChoice kParameterizations[] = {
    {"bezier", "BEZIER"},
    {"parsec3", "PARSEC"},
    {"parsec4", "PARSEC"},
    {"bp3333", "BP3333"},
};

// The initial Bezier camber (c0..c7) and thickness (t0..t6) values of the
// example cases, from the table of the Bezier variables.
template <size_t N>
std::array<double, N> ExampleValues(std::span<const BezierVariable> variables) {
  std::array<double, N> values{};
  for (size_t i = 0; i < N && i < variables.size(); ++i) values[i] = variables[i].example;
  return values;
}
std::array<double, kBezierCamberVariables> InitialCamber() {
  return ExampleValues<kBezierCamberVariables>(BezierCamberVariables());
}
std::array<double, kBezierThicknessVariables> InitialThickness() {
  return ExampleValues<kBezierThicknessVariables>(BezierThicknessVariables());
}

// The row (0-based) of a case made for a least-squares fit: every shape
// parameter the geometry uses is free between bounds wide enough for the
// standard sections (the fit rows of the parameter table).
const ParameterFileRow& FitRow(size_t row) { return QuantityOfRow(static_cast<int>(row) + 1).fit; }

// The least camber height a fit starts from: a camber line must rise to
// its crest and fall after it, so a symmetric section starts slightly
// cambered and the fit takes the camber down.
constexpr double kLeastCamber = 0.002;

// Where a section's camber and thickness crests are, for the initial
// design of a fit.
struct SectionCrests {
  double camberX = 0.5;
  double camber = 0.0;  // maximum camber height
  double thicknessX = 0.4;
  double halfThickness = 0.0;  // maximum half thickness
};

SectionCrests MeasureCrests(const ProfileDefinition& section) {
  SectionCrests crests;
  constexpr int kSamples = 400;
  for (int i = 1; i < kSamples; ++i) {
    const double x = static_cast<double>(i) / kSamples;
    const double y = ProfileCamberAt(section, x).y;
    if (y > crests.camber) {
      crests.camber = y;
      crests.camberX = x;
    }
    const double t = ProfileHalfThickness(section, x);
    if (t > crests.halfThickness) {
      crests.halfThickness = t;
      crests.thicknessX = x;
    }
  }
  // The double circular arc is thickest at mid-chord.
  if (crests.halfThickness == 0.0) crests.halfThickness = 0.5 * section.thickness;
  return crests;
}

// The initial Bezier values of a fit: the example's control polygons moved
// onto the section's crests and scaled to its camber and thickness.
struct BezierStart {
  std::array<double, 8> camber{};
  std::array<double, 7> thickness{};
};

BezierStart FitStartOfBezier(const SectionCrests& crests) {
  BezierStart start;
  const double xc = std::clamp(crests.camberX, 0.25, 0.75);
  const double yc = std::max(crests.camber, kLeastCamber);
  const auto camber = InitialCamber();
  const auto thickness = InitialThickness();
  const double cs = yc / camber[3];
  start.camber = {xc * 0.22,      camber[1] * cs, xc - 0.15, yc,
                  xc,             xc + 0.15,              xc + 0.64 * (1.0 - xc),
                  camber[7] * cs};
  const double xt = std::clamp(crests.thicknessX, 0.25, 0.6);
  const double yt = crests.halfThickness;
  const double ts = yt / thickness[2];
  start.thickness = {thickness[0] * ts, xt * 0.43, yt, xt,
                     xt + 0.385 * (1.0 - xt),   xt + 0.77 * (1.0 - xt), thickness[6] * ts};
  return start;
}

// Whether the geometry takes row (0-based) of the data file as a shape
// parameter.
bool UsesRow(const ParameterizationChoice& choice, size_t row) {
  return ParameterOnRow(*choice.Shape(), static_cast<int>(row) + 1) != nullptr;
}

ParameterFile InitialParameters(const ParameterizationChoice& choice, const SectionCrests* fit) {
  const ShapeParameterization& shape = *choice.Shape();
  ParameterFile file;
  file.leCamberPoints = shape.leCamberPoints;
  file.freeLeadingParameter = 0;
  file.rows = ExampleRows(shape);
  // As the example: with 4 leading-edge camber points the bi lie between
  // their bounds.
  if (&shape == &Parsec4Parameterization()) file.scaleFlag = 1;
  if (fit != nullptr) {
    for (size_t row = 0; row < file.rows.size(); ++row) {
      if (UsesRow(choice, row)) file.rows[row] = FitRow(row);
    }
    file.scaleFlag = 1;
    // The crests where the section has them.
    const auto place = [&](ShapeName name, double value) {
      ParameterFileRow& r = file.rows[static_cast<size_t>(QuantityOf(name).row - 1)];
      r.initial = std::clamp(value, r.lower, r.upper);
    };
    place(ShapeName::kXc, fit->camberX);
    place(ShapeName::kXt, fit->thicknessX);
    place(ShapeName::kYc, std::max(fit->camber, kLeastCamber));
    place(ShapeName::kYt, fit->halfThickness);
    // BP3333 solves its control points from the leading-edge radius and
    // the crest curvatures; the example's radius keeps those solvable.
    if (&shape == &Bp3333Parameterization()) {
      const ShapeParameter& rle = *ParameterNamed(shape, ShapeName::kRle);
      file.rows[static_cast<size_t>(rle.quantity.row - 1)].initial = rle.example.initial;
    }
  }
  return file;
}

// The example cases' DE settings: DE/best/1/bin, F 0.7, CR 0.9, seed 3.
DeSettings InitialDeSettings(const NewCaseRequest& options, std::string_view optimizer) {
  DeSettings de;
  de.strategy = 6;
  de.genmax = options.generations;
  de.refresh = 10;
  de.NP = options.population;
  de.inibound_h = 1.0;
  de.inibound_l = 0.0;
  de.F = 0.7;
  de.CR = 0.9;
  de.seed = 3;
  de.BR = optimizer == "vbde" ? 0.5 : 0.0;
  if (optimizer == "iade") {
    de.iade = 1;
    de.PBA = 0.1;
    de.PEA = 0.5;
    de.PGA = 0.2;
  }
  de.hybridization = optimizer == "hde" ? 14 : 0;
  de.frequency = optimizer == "hde" ? 5 : 10;
  de.simplexIterations = 20;
  return de;
}

// The half-width of Differential Evolution's first population around each
// fitted Bezier control value of a started case, in chords. The fits of the
// NACA 65-(CL0)10 from CL0 = 0.6 to 2.4 lie within 0.055 of the fit of the
// 65-(15)10 in every control value (the tests check it); the fits of CL0 =
// 0.3 and 0.4, and those of other families (C4, DCA), put control points
// elsewhere along the chord, up to 0.16 away. In the round trips of
// bench/round_trip.py a half-width of 0.06 found the answer's basin from
// another section in one Bezier case of four, 0.2 in three.
constexpr double kStartBezierRange = 0.2;
// The PARSEC and BP3333 bounds of a started case: the fitted value plus and
// minus this fraction of the fit's own range (the fit rows), clamped to that
// range. The trailing-edge angles and the camber height differ most across
// the family: from the 65-(12)10 to the 65-(24)10 by up to 0.34 of their
// range, to the 65-(6)10 by less; across families (a C4 or DCA section from
// a NACA 65 start) the trailing-edge angle of the answer may lie near the
// far end of the range. In the round trips of bench/round_trip.py half the
// range left two PARSEC cases from another family 0.006 to 0.009 RMS Cp
// from their target, the whole range made Differential Evolution miss two
// others; three quarters meets all six.
constexpr double kStartParameterFraction = 0.75;

// The fitted rows as the initial design of a pressure case: every row the
// fit freed keeps its flag and gets bounds centred on its fitted value.
ParameterFile StartParameters(const ParameterizationChoice& choice, const ParameterFile& fitted) {
  ParameterFile file = fitted;
  for (size_t row = 0; row < file.rows.size(); ++row) {
    if (!UsesRow(choice, row) || FitRow(row).flag == 0) continue;
    const ParameterFileRow& wide = FitRow(row);
    ParameterFileRow& r = file.rows[row];
    const double half = kStartParameterFraction * (wide.upper - wide.lower);
    r.flag = 1;
    r.initial = std::clamp(r.initial, wide.lower, wide.upper);
    r.upper = std::min(wide.upper, r.initial + half);
    r.lower = std::max(wide.lower, r.initial - half);
  }
  return file;
}

// The standard blade, and its flow in the case's cascade.
struct Section {
  ProfileDefinition definition;
  BladeProfile blade;
  CascadeSolution flow;
};

// Builds the named section; camberDeg goes to a C4 or DCA section (*used
// tells whether it did).
Status BuildSectionGeometry(const std::string& name, std::optional<double> camberDeg,
                            Section* section, bool* used) {
  ProfileDefinition& definition = section->definition;
  if (Status parsed = ParseProfileName(name, &definition); !parsed) return parsed;
  if (camberDeg && (definition.family == ProfileFamily::kC4 ||
                    definition.family == ProfileFamily::kDoubleCircularArc)) {
    definition.camberAngleDeg = *camberDeg;
    *used = true;
  }
  if (Status checked = CheckProfileDefinition(definition); !checked) return checked;
  return GenerateProfile(definition, ProfileOptions{}, &section->blade);
}

Status SolveSectionFlow(const NewCaseRequest& options, Section* section) {
  // The solver takes the unturned section, 1-based, and sets it at the stagger.
  ContourPoints contour;
  contour.count = section->blade.count;
  for (int i = 0; i < contour.count; ++i) {
    contour.x[static_cast<size_t>(i) + 1] = section->blade.x[static_cast<size_t>(i)];
    contour.y[static_cast<size_t>(i) + 1] = section->blade.y[static_cast<size_t>(i)];
  }
  FlowScratch scratch;
  if (!SolveCascadeFlow(&section->flow, contour.count, contour.x.data(), contour.y.data(),
                        options.pitchChord, options.staggerDeg, options.W1, options.beta1Deg,
                        nullptr, scratch)) {
    return Status::Error(section->definition.name + ": no flow solution at pitch/chord " +
                         Number(options.pitchChord) + ", stagger " + Number(options.staggerDeg) +
                         " deg, inlet angle " + Number(options.beta1Deg) + " deg");
  }
  return Status::Ok();
}

// The section sampled where the panels of a blade of nearly its shape lie:
// each surface of the blade (from the leading edge, its first point, to the
// trailing edge, its foremost-aft point) at the same fractions of its arc
// length on the section's matching surface. The panel solution depends on
// how a contour is sampled (the NACA 65-(12)10 at pitch/chord 0.8, stagger
// 25 degrees, inlet angle 40 degrees: outlet angle 11.76 degrees on the
// section's 161 points, 14.10 on the 79 points of its fitted Bezier blade's
// panels, 14.48 for that blade itself), so a target computed on the
// section's own points is one no design blade can reach; computed on a
// design blade's panels, the blade that matches the section matches it.
// False when a surface cannot be paired.
bool SampleLikeBlade(const BladeProfile& section, const BladeProfile& like, BladeProfile* out) {
  const auto trailingEdge = [](const BladeProfile& b) {
    int te = 0;
    for (int i = 1; i < b.count; ++i) {
      if (b.x[static_cast<size_t>(i)] > b.x[static_cast<size_t>(te)]) te = i;
    }
    return te;
  };
  const int sectionTe = trailingEdge(section);
  const int likeTe = trailingEdge(like);
  if (sectionTe < 1 || likeTe < 1 || sectionTe >= section.count - 1 || likeTe >= like.count - 1) {
    return false;
  }
  // Points of a surface run from first to last (either way along the
  // contour) and their fractions of its arc length.
  struct Surface {
    std::vector<double> x, y, s;
  };
  const auto surface = [](const BladeProfile& b, int first, int last) {
    Surface out;
    const int step = last >= first ? 1 : -1;
    for (int i = first;; i += step) {
      const double x = b.x[static_cast<size_t>(i)];
      const double y = b.y[static_cast<size_t>(i)];
      const double s = out.x.empty() ? 0.0 : out.s.back() + std::hypot(x - out.x.back(), y - out.y.back());
      out.x.push_back(x);
      out.y.push_back(y);
      out.s.push_back(s);
      if (i == last) break;
    }
    for (double& s : out.s) s /= out.s.back();
    return out;
  };
  const auto meanY = [](const Surface& f) {
    double sum = 0.0;
    for (double y : f.y) sum += y;
    return sum / static_cast<double>(f.y.size());
  };
  // The section's contour closes on its first point: its surfaces run from
  // there to its trailing edge and from its last point back to it.
  Surface sectionA = surface(section, 0, sectionTe);
  Surface sectionB = surface(section, section.count - 1, sectionTe);
  const Surface likeFirst = surface(like, 0, likeTe);
  const Surface likeSecond = surface(like, like.count - 1, likeTe);
  if ((meanY(sectionA) > meanY(sectionB)) != (meanY(likeFirst) > meanY(likeSecond))) {
    std::swap(sectionA, sectionB);
  }
  const auto at = [](const Surface& f, double s, double* x, double* y) {
    size_t j = 1;
    while (j + 1 < f.s.size() && f.s[j] < s) ++j;
    const double span = f.s[j] - f.s[j - 1];
    const double t = span > 0.0 ? (s - f.s[j - 1]) / span : 0.0;
    *x = f.x[j - 1] + t * (f.x[j] - f.x[j - 1]);
    *y = f.y[j - 1] + t * (f.y[j] - f.y[j - 1]);
  };
  out->count = like.count;
  for (int i = 0; i < like.count; ++i) {
    const bool first = i <= likeTe;
    const Surface& from = first ? sectionA : sectionB;
    const Surface& pattern = first ? likeFirst : likeSecond;
    const size_t k = static_cast<size_t>(first ? i : like.count - 1 - i);
    at(from, pattern.s[k], &out->x[static_cast<size_t>(i)], &out->y[static_cast<size_t>(i)]);
  }
  return true;
}

// The sections a target without --start may start from: the NACA 65-(CL0)10
// for CL0 = 0 to 2.7 in steps of 0.3, the range of the published cascade
// tests of the family.
constexpr int kScanFirstTenths = 0;
constexpr int kScanLastTenths = 27;
constexpr int kScanStepTenths = 3;

std::string Naca65Name(int tenths) {
  return tenths == 0 ? "naca65-010" : "naca65-(" + std::to_string(tenths) + ")10";
}

// The section of the family whose outlet angle in the case's cascade is
// nearest beta2; *note says which and why.
Status ChooseStartSection(const NewCaseRequest& options, double beta2, Section* chosen,
                          std::string* note) {
  double nearest = -1.0;
  for (int tenths = kScanFirstTenths; tenths <= kScanLastTenths; tenths += kScanStepTenths) {
    Section candidate;
    bool used = false;
    if (!BuildSectionGeometry(Naca65Name(tenths), std::nullopt, &candidate, &used)) continue;
    if (!SolveSectionFlow(options, &candidate)) continue;
    const double distance = std::abs(candidate.flow.beta2 - beta2);
    if (nearest < 0.0 || distance < nearest) {
      nearest = distance;
      *chosen = std::move(candidate);
    }
  }
  if (nearest < 0.0) {
    return Status::Error("no NACA 65-(CL0)10 section has a flow solution in this cascade to start "
                         "from; name one with --start");
  }
  *note = "Start: " + chosen->definition.name + ", whose outlet angle in this cascade (" +
          Number(chosen->flow.beta2) + " deg) is the nearest the target's " + Number(beta2) +
          " deg among the NACA 65-(CL0)10 for CL0 = 0 to 2.7";
  return Status::Ok();
}

// What a case holds beyond the request's own choices.
struct CaseContent {
  bool pressureTarget = true;
  const Section* section = nullptr;  // a profile target (and the crests of its fit)
  PressureTarget pressure;           // a pressure target, in the solver's order
  double beta2 = 0.0;                // the outlet angle to match
  const FittedDesign* start = nullptr;  // the fitted initial design of a pressure case
  CaseDesignSettings design;            // the design settings of a pressure case
};

// Writes every file of the case; stops at the first data file that fails,
// and the option files, written through the case record, report every
// failure.
Status WriteCase(const CaseFolder& folder, const NewCaseRequest& options,
                 const CaseContent& content, const ParameterizationChoice& geometry,
                 const OptimizerChoice& optimizer, Console& console) {
  const bool pressureTarget = content.pressureTarget;
  auto require = [](bool ok, const char* name) {
    return ok ? Status::Ok() : Status::Error(std::string("cannot write ") + name);
  };
  Status status;
  auto step = [&status](Status next) {
    if (status) status = std::move(next);
    return static_cast<bool>(status);
  };
  // The option files go through the case record: a new folder has none, so
  // every group set here is written. The data files the options name
  // (the target, the initial curves) are written first.
  CaseOptions record;
  // Target.
  if (pressureTarget) {
    step(require(ReplaceCaseFile(folder, "target.dat", PressureTargetText(content.pressure),
                                 console),
                 "target.dat"));
  } else {
    // The section's own coordinates, chord along x: the profile objective
    // compares shapes, the spacing stays where InterInF.r puts it.
    step(WriteBladeFile(folder.Resolve("target.dat"), BladeFileFormat::kTwoColumnTarget,
                        content.section->blade, content.section->definition.name));
  }
  record.targetKind = WordAndFlag{pressureTarget ? "PD" : "Profile", 0};
  record.targetFile = WordAndFlag{"target.dat", 0};
  record.flow = Pointed<FlowValues>{
      kFlowDataFile, 0, FlowValues{options.W1, options.beta1Deg, content.beta2}};
  // Geometry and its initial design.
  record.geometry = WordAndFlag{geometry.geometryKeyword, 0};
  record.camber = WordAndFlag{"camber.dat", 1};
  record.thickness = WordAndFlag{"thick.dat", 1};
  const bool fit = std::string_view(optimizer.word) == "fit";
  SectionCrests crests;
  if (content.section != nullptr) crests = MeasureCrests(content.section->definition);
  const BezierStart fitStart = FitStartOfBezier(crests);
  const auto exampleCamber = InitialCamber();
  const auto exampleThickness = InitialThickness();
  const double* camber = exampleCamber.data();
  const double* thickness = exampleThickness.data();
  if (content.start != nullptr) {
    camber = content.start->camber.data();
    thickness = content.start->thickness.data();
  } else if (fit) {
    camber = fitStart.camber.data();
    thickness = fitStart.thickness.data();
  }
  step(WriteValueColumn(folder, "camber.dat", camber, 8, console));
  step(WriteValueColumn(folder, "thick.dat", thickness, 7, console));
  record.spacing = Pointed<SpacingValues>{
      kSpacingDataFile, 0, SpacingValues{options.pitchChord, options.staggerDeg, 0.0}};
  if (!geometry.Bezier()) {
    record.parameters = Pointed<ParameterFile>{
        kParameterDataFile, 0,
        content.start != nullptr ? StartParameters(geometry, content.start->parameters)
                                 : InitialParameters(geometry, fit ? &crests : nullptr)};
  }
  // Constraints: the penalty function, no constraint switched on.
  ConstraintFile constraints;
  constraints.method = 1;
  record.constraints = Pointed<ConstraintFile>{kConstraintDataFile, 0, constraints};
  // Optimizer. The DE and DS files are written for every optimizer, as the
  // optimization dialog does.
  record.optimizer = WordAndFlag{optimizer.keyword,
                                 pressureTarget ? kDesignToleranceInverse : kToleranceInverse};
  const DeSettings de = InitialDeSettings(options, optimizer.word);
  record.de = Pointed<DeSettings>{kDeDataFile, 0, de};
  record.ds = Pointed<DeSettings>{kDsDataFile, 0, de};
  if (std::string_view(optimizer.word) == "annealing") {
    // The example schedule: 200 evaluations a stage, 10 % cooling, k = 1.
    record.annealing = Pointed<AnnealingSchedule>{"SAdata.r", 0, AnnealingSchedule{200, 0.1, 1.0}};
  }
  // A profile target in the two-column layout needs the NACA layout off; a
  // pressure case carries its design settings ("Settings.r" only when they
  // are not the defaults).
  record.settings.nacaTarget = pressureTarget;
  if (pressureTarget) record.settings.design = content.design;
  if (status) step(record.Write(folder, console));
  // A fit starts from the section's crests where the parameterization can
  // build a blade there, else from the example's values.
  BladeProfile blade;
  if (status && fit && !BuildInitialContour(folder, SessionSettings{}.maxPanelLength, &blade)) {
    step(WriteValueColumn(folder, "camber.dat", exampleCamber.data(), 8, console));
    step(WriteValueColumn(folder, "thick.dat", exampleThickness.data(), 7, console));
    if (!geometry.Bezier()) {
      ParameterFile& rows = record.parameters->values;
      rows = InitialParameters(geometry, &crests);
      const ParameterFile example = InitialParameters(geometry, nullptr);
      for (size_t row = 0; row < rows.rows.size(); ++row) {
        ParameterFileRow& r = rows.rows[row];
        if (UsesRow(geometry, row)) r.initial = std::clamp(example.rows[row].initial, r.lower, r.upper);
      }
      if (status) step(record.Write(folder, console, kParameterGroup));
    }
  }
  // The number of design variables the files describe goes into the DE file.
  if (status) {
    DeSettings& counted = record.de->values;
    counted.D = CountDesignVariables(folder, record.settings.design.spacing, console);
    // The hybrid's simplex needs D + 2 members.
    if (counted.hybridization != 0) counted.NP = std::max(counted.NP, counted.D + 2);
    step(record.Write(folder, console, kDeGroup));
  }
  return status;
}

// A scratch folder that is removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code code;
    std::string pattern =
        (std::filesystem::temp_directory_path(code) / "korvane-start-XXXXXX").string();
    if (!code && mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The least-squares fit of the parameterization to the start section: the
// profile case "new --target profile --optimizer fit" writes for it, fitted
// in a scratch folder.
Status FitStartSection(const NewCaseRequest& options, const Section& section,
                       const ParameterizationChoice& geometry, FittedDesign* fitted) {
  const ScratchFolder scratch;
  if (scratch.Path().empty()) return Status::Error("cannot create a scratch folder for the fit");
  const CaseFolder folder(scratch.Path());
  NewCaseRequest request = options;
  request.target = "profile";
  request.optimizer = "fit";
  CaseContent content;
  content.pressureTarget = false;
  content.section = &section;
  const OptimizerChoice* fit = nullptr;
  for (const OptimizerChoice& candidate : kOptimizers) {
    if (std::string_view(candidate.word) == "fit") fit = &candidate;
  }
  StringConsole messages;
  Status status = WriteCase(folder, request, content, geometry, *fit, messages);
  if (!status) return status;
  auto step = [&status](Status next) {
    if (status) status = std::move(next);
  };
  if (Status fitted_ = FitCaseDesign(folder, fitted); !fitted_) {
    return Status::Error(section.definition.name + ": " + fitted_.message);
  }
  // The files keep six decimals: a control abscissa the fit pressed against
  // the trailing edge would be written as 1, where no abscissa may lie.
  constexpr double kHighestAbscissa = 0.999999;
  for (double& value : fitted->camber) value = std::min(value, kHighestAbscissa);
  for (double& value : fitted->thickness) value = std::min(value, kHighestAbscissa);
  // The fitted design as the case will hold it must build a blade.
  if (geometry.Bezier()) {
    step(WriteValueColumn(folder, "camber.dat", fitted->camber.data(), 8, messages));
    step(WriteValueColumn(folder, "thick.dat", fitted->thickness.data(), 7, messages));
  } else {
    step(WriteParameterFile(folder, kParameterDataFile, StartParameters(geometry, fitted->parameters),
                            messages));
  }
  if (!status) return status;
  if (Status built = BuildInitialContour(folder, SessionSettings{}.maxPanelLength, &fitted->blade);
      !built)
    return Status::Error(section.definition.name + ": the fitted design does not build (" +
                         built.message + ")");
  return Status::Ok();
}

}  // namespace

int CreateNewCase(const NewCaseRequest& request, Console& out, Console& err) {
  auto refuse = [&err](const std::string& message) {
    err.Print("%s\n", message.c_str());
    return kExitBadInput;
  };
  if (request.generations < 0) return refuse("--generations must be at least 1");
  if (request.population < 0) return refuse("--population must be at least 5");
  NewCaseRequest options = request;
  if (options.generations == 0) {
    options.generations = options.target == "pd" ? kDesignGenerations : kExampleGenerations;
  }
  if (options.population == 0) {
    options.population = options.target == "pd" ? kDesignPopulation : kExamplePopulation;
  }
  if (options.target != "pd" && options.target != "profile")
    return refuse("--target is pd or profile, not '" + options.target + "'");
  const bool pressureTarget = options.target == "pd";
  const bool ownTarget = !options.targetCp.empty();
  if (ownTarget == !options.from.empty())
    return refuse("name the target: either --from SECTION or --target-cp FILE, not both");
  if (ownTarget && !pressureTarget)
    return refuse("--target-cp is a pressure distribution: it takes --target pd");
  if (ownTarget && !options.beta2Deg)
    return refuse("--target-cp needs --beta2, the outlet angle to match");
  if (!ownTarget && options.beta2Deg)
    return refuse("--beta2 goes with --target-cp; a --from target takes the section's own");
  if (!pressureTarget && !options.start.empty())
    return refuse("--start applies to a pressure-distribution target");
  if (!pressureTarget && !options.spacing.empty())
    return refuse("--spacing applies to a pressure-distribution target");
  SpacingMode spacing = SpacingMode::kFree;
  if (!options.spacing.empty() && !SpacingModeOfWord(options.spacing, &spacing))
    return refuse("--spacing is free, pitch-fixed, fixed or classic, not '" + options.spacing + "'");
  const ParameterizationChoice* geometry = nullptr;
  for (const ParameterizationChoice& candidate : kParameterizations) {
    if (options.parameterization == candidate.word) geometry = &candidate;
  }
  if (geometry == nullptr) {
    return refuse("--parameterization is bezier, parsec3, parsec4 or bp3333, not '" +
                  options.parameterization + "'");
  }
  const OptimizerChoice* optimizer = nullptr;
  for (const OptimizerChoice& candidate : kOptimizers) {
    if (options.optimizer == candidate.word) optimizer = &candidate;
  }
  if (optimizer == nullptr) {
    return refuse("--optimizer is de, hde, vbde, iade, simplex, powell, annealing or fit, not '" +
                  options.optimizer + "'");
  }
  if (std::string_view(optimizer->word) == "fit" && options.target != "profile") {
    return refuse("--optimizer fit fits a blade to a profile: it needs --target profile");
  }
  if (Status checked = CheckPitchChord(options.pitchChord); !checked) return refuse(checked.message);
  if (options.pitchChord > kMaxPitchChord) {
    return refuse("--pitch-chord " + Number(options.pitchChord) + " is above the largest a run takes, " +
                  Number(kMaxPitchChord));
  }
  if (Status checked = CheckInletVelocity(options.W1); !checked) return refuse(checked.message);
  if (Status checked = CheckStaggerAngle("--stagger", options.staggerDeg); !checked)
    return refuse(checked.message);
  if (Status checked = CheckFlowAngle("--beta1", options.beta1Deg); !checked)
    return refuse(checked.message);
  if (options.beta2Deg) {
    if (Status checked = CheckFlowAngle("--beta2", *options.beta2Deg); !checked)
      return refuse(checked.message);
  }
  {
    std::vector<double> angles = {options.staggerDeg, options.beta1Deg};
    if (options.beta2Deg) angles.push_back(*options.beta2Deg);
    if (const std::string radians = RadiansWarning(angles); !radians.empty()) {
      err.Print("warning: %s\n", radians.c_str());
    }
  }
  if (options.generations < 1) return refuse("--generations must be at least 1");
  if (options.population < 5) return refuse("--population must be at least 5");
  if (options.population > MAXPOP) {
    return refuse("--population " + std::to_string(options.population) +
                  " is above the largest a run takes, " + std::to_string(MAXPOP));
  }
  if (options.caseDir.empty()) return refuse("no case folder");

  const std::filesystem::path dir(options.caseDir);
  std::error_code ec;
  if (std::filesystem::exists(dir, ec)) {
    if (!std::filesystem::is_directory(dir, ec))
      return refuse(options.caseDir + " exists and is not a folder");
    if (!std::filesystem::is_empty(dir, ec))
      return refuse(options.caseDir + " is not empty: a new case needs a new or empty folder");
  }

  // The target, and the notes of what its reading changed.
  std::vector<std::string> notes;
  CaseContent content;
  content.pressureTarget = pressureTarget;
  Section section;
  bool camberUsed = false;
  if (ownTarget) {
    if (Status read = ReadPressureTargetFile(options.targetCp, &content.pressure); !read)
      return refuse(read.message);
    content.beta2 = *options.beta2Deg;
    OrderSurfacesByTurning(options.beta1Deg, content.beta2, &content.pressure);
    for (const std::string& note : content.pressure.notes) {
      notes.push_back("Note: " + options.targetCp + ": " + note + ".");
    }
  } else {
    if (Status built = BuildSectionGeometry(options.from, options.camberDeg, &section, &camberUsed);
        !built)
      return refuse(built.message);
    if (Status solved = SolveSectionFlow(options, &section); !solved) return refuse(solved.message);
    content.section = &section;
    content.pressure = PressureTargetOfSolution(section.flow.pd);
    content.beta2 = section.flow.beta2;
  }

  // The start of a pressure case: the fit to a real section.
  Section start;
  FittedDesign fitted;
  if (pressureTarget) {
    if (!options.start.empty()) {
      if (Status built = BuildSectionGeometry(options.start, options.camberDeg, &start, &camberUsed);
          !built)
        return refuse(built.message);
    } else if (!ownTarget) {
      start = section;
    } else {
      std::string note;
      if (Status chosen = ChooseStartSection(options, content.beta2, &start, &note); !chosen)
        return refuse(chosen.message);
      notes.push_back(note + ".");
    }
  }
  if (options.camberDeg && !camberUsed) {
    return refuse((ownTarget ? start : section).definition.name +
                  ": --camber applies to c4 and dca profiles; a NACA designation "
                  "carries its own camber");
  }
  if (pressureTarget) {
    // A start whose fit does not build a blade falls back on the example's
    // initial design, with the wide bounds all the same.
    if (Status fit = FitStartSection(options, start, *geometry, &fitted); fit) {
      content.start = &fitted;
      // A section's own target is computed on the panels of its fitted
      // blade, where a design can meet it.
      if (!ownTarget) {
        Section sampled = section;
        if (SampleLikeBlade(section.blade, fitted.blade, &sampled.blade) &&
            SolveSectionFlow(options, &sampled)) {
          notes.push_back("Note: the target is the section's flow on the " +
                          std::to_string(sampled.blade.count) +
                          " panel points of its fitted blade (outlet angle " +
                          Number(sampled.flow.beta2) + " deg; " + Number(section.flow.beta2) +
                          " deg on its own " + std::to_string(section.blade.count) + " points).");
          section.flow = sampled.flow;
          content.pressure = PressureTargetOfSolution(section.flow.pd);
          content.beta2 = section.flow.beta2;
        }
      }
    } else {
      notes.push_back("Note: " + fit.message + "; the case starts from the example design.");
    }
    content.design.spacing = spacing;
    content.design.bezierRange = geometry->Bezier() ? kStartBezierRange : 0.0;
    content.design.polish = true;
    content.design.outletWeight = kDesignOutletWeight;
    content.design.noseFold = true;
  }

  std::filesystem::create_directories(dir, ec);
  if (ec) {
    err.Print("cannot create %s: %s\n", options.caseDir.c_str(),
              ec.message().c_str());
    return kExitNotWritten;
  }
  const CaseFolder folder(dir);
  StringConsole messages;
  if (Status written = WriteCase(folder, options, content, *geometry, *optimizer, messages);
      !written) {
    err.Print("%s%s\n", messages.Text().c_str(), written.message.c_str());
    return kExitNotWritten;
  }
  for (const std::string& note : notes) out.Print("%s\n", note.c_str());
  const std::string what =
      ownTarget ? "the target in " + options.targetCp
                : section.definition.name + " (" + DescribeProfile(section.definition) + ")";
  if (pressureTarget) {
    out.Print("%s: pressure distribution case (beta2 = %s deg) for %s at pitch/chord %g, "
              "stagger %g deg, inlet angle %g deg; %s, %s; spacing %s\n",
              options.caseDir.c_str(), Number(content.beta2).c_str(), what.c_str(),
              options.pitchChord, options.staggerDeg, options.beta1Deg, geometry->word,
              optimizer->description, SpacingModeWord(spacing));
    if (content.start != nullptr) {
      out.Print("Initial design: the least-squares fit to %s (RMS %.6f chord, largest %.6f at "
                "x/c = %.4f)\n",
                start.definition.name.c_str(), fitted.fit.rms, fitted.fit.largest,
                fitted.fit.largestAt);
    }
  } else {
    out.Print("%s: profile case for %s at pitch/chord %g, stagger %g deg, inlet angle %g deg; "
              "%s, %s\n",
              options.caseDir.c_str(), what.c_str(), options.pitchChord, options.staggerDeg,
              options.beta1Deg, geometry->word, optimizer->description);
  }
  // In the classic set-up Differential Evolution spreads its first
  // population over the scaled stagger 0 to 1 (stagger angles -15 to 15
  // degrees) and pitch/chord ratios 0.1 to 2; a case beyond them starts its
  // search away from its own spacing. The other modes spread it around the
  // case's spacing.
  const bool differentialEvolution = std::string_view(optimizer->keyword) == "DE";
  if (pressureTarget && spacing == SpacingMode::kClassic && differentialEvolution &&
      (std::abs(options.staggerDeg) > kStaggerOffset || options.pitchChord < 0.1 ||
       options.pitchChord > 2.0)) {
    out.Print("Note: Differential Evolution spreads its first population over stagger angles "
              "-15 to 15 deg and pitch/chord ratios 0.1 to 2; this case's spacing lies outside "
              "them, so the run has to reach it from there.\n");
  }
  return kExitWritten;
}

}  // namespace korvane
