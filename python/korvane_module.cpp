// The Python module `korvane`: the analysis of a contour, the blade of a
// case, the standard profiles, a case folder's options as attributes, runs
// and batches of case folders, and the incidence sweep, on top of the run
// library. The solves and runs give the interpreter lock back while they
// work; a run's progress callback takes it again for each call.
//
// The module keeps the runs and batches it is running, in every thread that
// called it (ActiveRuns): korvane.stop() asks each to stop at its next
// step. Python takes Ctrl-C in the main thread alone: a run or batch that
// waits there sees it and stops every run of the module; a script whose
// runs go in other threads calls korvane.stop() (at its KeyboardInterrupt,
// say) to stop them.
//
// Results are plain attribute records (types.SimpleNamespace) of numpy
// arrays and numbers. Errors raise korvane.Error with the program's own
// message.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "base/angle_limits.h"
#include "base/case_folder.h"
#include "base/case_file_names.h"
#include "base/console.h"
#include "base/option_files.h"
#include "base/text_format.h"
#include "base/usable_cores.h"
#include "bl/boundary_layer.h"
#include "bl/viscous_flow.h"
#include "design/settings_file.h"
#include "flow/contour_file.h"
#include "geometry/profiles.h"
#include "geometry/shape_parameter_table.h"
#include "optim/de_settings.h"
#include "run/case_batch.h"
#include "run/case_options.h"
#include "run/case_run.h"
#include "run/fit_driver.h"
#include "run/incidence_sweep.h"
#include "run/initial_blade.h"
#include "run/new_case.h"

namespace py = pybind11;

namespace korvane::python {
namespace {

// Raised as korvane.Error (a RuntimeError) with the program's message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strips newlines and spaces from the end but only newlines from the front, so an indented first
// line keeps its indent: "\n  NMAX exceeded\n" becomes "  NMAX exceeded". A text of newlines alone
// is emptied by the first loop, and substr(0) of an empty string is valid.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == '\n') ++start;
  return text.substr(start);
}

// Turns a failed Status into the C++ exception that pybind11 raises as korvane.Error, so a caller
// stops at its first failing step. Code that works without the interpreter lock keeps its Status
// and checks it once the lock is back.
void Check(const Status& status) {
  if (!status) throw Error(status.message);
}

// The dict's entries go in as keyword arguments, so each key must be a string and becomes the
// attribute name a script reads. Needs the interpreter lock, like every helper here that builds
// Python objects.
py::object Record(const py::dict& fields) {
  return py::module_::import("types").attr("SimpleNamespace")(**fields);
}

// Copies the values, so the numpy array owns its data and outlives the C++ result it came from. An
// empty vector gives an array of length 0.
py::array_t<double> Array(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// The same copy for counts and codes, kept as integers so that a script can index or compare with
// them directly.
py::array_t<int> IntArray(const std::vector<int>& values) {
  py::array_t<int> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// The entries first..last of a list.
std::vector<double> Slice(const double* values, int first, int last) {
  // Both ends are included: 1 and 3 give three values. A last below first gives an empty list, so
  // a count of zero needs no special case at the callers.
  std::vector<double> out;
  for (int i = first; i <= last; ++i) out.push_back(values[i]);
  return out;
}

// Both branches are wrapped as py::object because the conditional operator needs one common type
// for a float and None.
py::object Optional(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// The match is exact, so "Exact" and an empty string are refused too. Analyze, Sweep and
// RunOptionsOf all come through here and so accept the same two words.
FlowArithmetic ArithmeticOf(const std::string& solver) {
  if (solver == "exact") return FlowArithmetic::kExact;
  if (solver == "vector") return FlowArithmetic::kVector;
  throw Error("solver must be \"exact\" or \"vector\", not \"" + solver + "\"");
}

AnswerMode AnswerOf(const std::string& answer) {
  if (answer == "yes") return AnswerMode::kYes;
  if (answer == "no") return AnswerMode::kNo;
  throw Error("answer must be \"yes\" or \"no\", not \"" + answer + "\"");
}

// A contour from point lists, through the contour reader (which orders the
// surfaces and balances them as it does for a file): the same contour as
// the file of these points gives `korvane-cli analyze`.
ContourPoints ContourOf(const std::vector<double>& x, const std::vector<double>& y) {
  // Must come before the loop, which runs over the length of x and reads y at the same index.
  if (x.size() != y.size()) throw Error("x and y must have the same length");
  std::string text;
  // Seventeen significant digits bring a double back unchanged from its text, so the detour
  // through the reader does not round the coordinates.
  for (size_t i = 0; i < x.size(); ++i) StringAppendF(text, "%.17g %.17g\n", x[i], y[i]);
  ContourPoints contour;
  Check(ParseContourText(text, &contour));
  return contour;
}

// pointsAsked tells a count the caller gave from the default one, even when the two numbers are
// equal. Without a count the options keep their own default.
ContourStationOptions StationOptions(std::optional<int> points, bool keepPoints) {
  ContourStationOptions options;
  if (points) {
    options.points = *points;
    options.pointsAsked = true;
  }
  options.keepPoints = keepPoints;
  return options;
}

// Collects the layer inputs and checks them together, so a bad one raises before any flow is
// solved. An absent forced transition is handed on as an empty optional, separately for each
// surface.
BoundaryLayerOptions LayerOptions(double reynolds, double ncrit, std::optional<double> upper,
                                  std::optional<double> lower) {
  // The settings of korvane-cli analyze --re: the e^N envelope method.
  BoundaryLayerOptions options;
  options.reynolds = reynolds;
  options.criterion = TransitionCriterion::kEnvelope;
  options.ncrit = ncrit;
  options.forcedTransition[kUpperSurface] = upper;
  options.forcedTransition[kLowerSurface] = lower;
  Check(CheckBoundaryLayerOptions(options));
  return options;
}

// Turns the list of stations into one array per quantity; entry i of every array belongs to the
// same station. Returns the dict rather than a finished record because the callers for the two
// surfaces still add their own keys.
py::dict StationsRecord(const std::vector<LayerStation>& stations) {
  std::vector<double> xc, s, ue, theta, deltaStar, H, cf;
  std::vector<int> state;
  for (const LayerStation& station : stations) {
    xc.push_back(station.xc);
    s.push_back(station.s);
    ue.push_back(station.ue);
    theta.push_back(station.theta);
    deltaStar.push_back(station.deltaStar);
    H.push_back(station.H);
    cf.push_back(station.cf);
    // The enum's numeric value is what scripts receive, so reordering the enumerators would change
    // the meaning of this column.
    state.push_back(static_cast<int>(station.state));
  }
  py::dict d;
  d["xc"] = Array(xc);
  d["s"] = Array(s);
  d["ue"] = Array(ue);
  d["theta"] = Array(theta);
  d["delta_star"] = Array(deltaStar);
  d["H"] = Array(H);
  d["cf"] = Array(cf);
  d["state"] = IntArray(state);  // 0 laminar, 1 turbulent, 2 separated
  return d;
}

// The coupled viscous-inviscid solution: converged or not (then the
// message says why and where, and the flow figures are the inviscid ones).
py::object ViscousRecord(const ViscousFlowResult& flow) {
  py::dict d;
  // A coupled solution that did not converge is reported in the record and raises nothing, so a
  // script has to look at converged before it uses the figures.
  d["converged"] = static_cast<bool>(flow.status.ok);
  d["message"] = flow.status.message;
  d["where"] = flow.where;
  d["iterations"] = flow.iterations;
  d["beta2"] = flow.beta2Deg;
  d["cl"] = flow.CL;
  d["isolated"] = flow.isolated;
  d["drag_coefficient"] = flow.dragCoefficient;
  d["loss_coefficient"] = flow.lossCoefficient;
  d["trailing_edge_separated"] = flow.trailingEdgeSeparated;
  // Each surface gets its own record, stored under the name SurfaceName gives; that name is
  // therefore an attribute scripts depend on.
  for (int surface = 0; surface < kSurfaces; ++surface) {
    const ViscousSurface& layer = flow.surfaces[static_cast<size_t>(surface)];
    py::dict s = StationsRecord(layer.stations);
    s["transition_xc"] = layer.transitionXc;
    py::list regions;
    for (const SeparatedRegion& region : layer.separations) {
      // Scripts unpack these tuples by position: start, end, laminar, reattached. Changing the
      // order or the length breaks them.
      regions.append(py::make_tuple(region.startXc, region.endXc, region.laminar, region.reattached));
    }
    s["separations"] = regions;
    d[SurfaceName(surface)] = Record(s);
  }
  // The wake has the station columns alone, without transition_xc or separations.
  d["wake"] = Record(StationsRecord(flow.wake));
  return Record(d);
}

// Transition and separation positions appear as None when the layer has none, so that the number
// left in the field is never taken for a position.
py::object SurfaceRecord(const SurfaceLayer& layer) {
  py::dict d = StationsRecord(layer.stations);
  d["transition_xc"] =
      layer.transition == TransitionKind::kNone ? py::object(py::none()) : py::float_(layer.transitionXc);
  d["separation_xc"] = layer.separated ? py::object(py::float_(layer.separationXc)) : py::none();
  return Record(d);
}

// The loss figure is copied whatever lossAvailable says, so loss_available has to be read before
// loss_coefficient.
py::object LayersRecord(const BoundaryLayerResult& layers) {
  py::dict d;
  d["upper"] = SurfaceRecord(layers.surfaces[kUpperSurface]);
  d["lower"] = SurfaceRecord(layers.surfaces[kLowerSurface]);
  d["stagnation_xc"] = layers.stagnationXc;
  d["isolated"] = layers.isolated;
  d["loss_available"] = layers.lossAvailable;
  d["loss_coefficient"] = layers.lossCoefficient;
  d["drag_coefficient"] = layers.dragCoefficient;
  d["wake_theta"] = layers.wakeTheta;
  d["wake_shape"] = layers.wakeShape;
  d["diffusion_factor"] = layers.loading.diffusionFactor;
  d["equivalent_diffusion"] = layers.loading.equivalentDiffusion;
  d["de_haller"] = layers.loading.deHaller;
  d["peak_velocity"] = layers.loading.peakVelocity;
  d["peak_suction_xc"] = layers.loading.peakSuctionXc;
  return Record(d);
}

// analyze -------------------------------------------------------------------------

py::object Analyze(const std::vector<double>& x, const std::vector<double>& y, double pitchChord,
                   double stagger, double beta1, double w1, std::optional<double> re, double ncrit,
                   std::optional<double> transitionUpper, std::optional<double> transitionLower,
                   const std::string& solver, std::optional<int> points, bool keepPoints) {
  // The flow inputs before the contour, each named: a bad one would
  // otherwise show as a contour whose system cannot be solved.
  const struct {
    // The text names the Python argument first and then its meaning, since it opens the error
    // message the script's user sees.
    const char* name;
    double value;
    double low;
    double high;
  } inputs[] = {{"pitch_chord (the pitch/chord ratio)", pitchChord, kMinPitchChord, kMaxPitchChord},
                {"stagger (degrees)", stagger, -kMaxStaggerDeg, kMaxStaggerDeg},
                {"beta1 (the inlet flow angle, degrees)", beta1, -kMaxFlowAngleDeg, kMaxFlowAngleDeg}};
  for (const auto& input : inputs) {
    // Written as a negated "inside" test so that NaN is refused as well: every comparison with NaN
    // is false, and the negation makes it an error. Testing for below low or above high would let
    // NaN through. Both limits themselves are accepted.
    if (!(input.value >= input.low && input.value <= input.high)) {
      throw Error(StringPrintf("%s %g is outside %g to %g", input.name, input.value, input.low,
                               input.high));
    }
  }
  Check(CheckInletVelocity(w1));
  // Angles that look like radians only bring a warning and the analysis goes on. If the script's
  // warning filter turns warnings into errors, the exception leaves here, before anything is
  // solved.
  if (const std::string radians = RadiansWarning({stagger, beta1}); !radians.empty()) {
    py::module_::import("warnings").attr("warn")(radians);
  }
  // Being filled is also the sign that layers were asked for. Without re the values of ncrit and
  // the two transitions are not looked at.
  std::optional<BoundaryLayerOptions> layerOptions;
  if (re) layerOptions = LayerOptions(*re, ncrit, transitionUpper, transitionLower);
  auto analysis = std::make_unique<ContourAnalysis>();
  // Onto paired stations unless the points face each other (as analyze).
  auto prepared = std::make_unique<PreparedContour>();
  {
    PairedStationScratch pairing;
    Check(PrepareContourStations(ContourOf(x, y), StationOptions(points, keepPoints), prepared.get(),
                                 pairing));
  }
  // Issued before the interpreter lock is given back below, since a Python warning needs it.
  if (!prepared->warning.empty()) py::module_::import("warnings").attr("warn")(prepared->warning);
  // From here on the prepared contour is the one in use. It may have other points than x and y,
  // which is why the result returns its own x and y.
  analysis->contour = prepared->contour;
  analysis->sampling = prepared->sampling;
  analysis->scratch.arithmetic = ArithmeticOf(solver);
  bool solved = false;
  BoundaryLayerResult layers;
  ViscousFlowResult viscous;
  {
    // Up to the end of this block no Python object may be touched. The inputs are C++ copies by
    // now, so other Python threads can run and even change the lists they came from.
    py::gil_scoped_release release;
    const ContourPoints& c = analysis->contour;
    // A nonzero return means solved. The solution and the work data in scratch are both read by
    // the layer steps that follow, so this call has to come first and its scratch must not be
    // reused in between.
    solved = SolveCascadeFlow(&analysis->solution, c.count, c.x.data(), c.y.data(), pitchChord,
                              stagger, w1, beta1, nullptr, analysis->scratch) != 0;
    // Skipped when the flow has no solution, because the view and the viscous input below are
    // built from that solution.
    if (solved && layerOptions) {
      const double chord = ContourChord(c.count, c.x.data(), c.y.data());
      const SurfaceFlowView view =
          ViewFlowSolution(analysis->scratch, analysis->solution, chord, w1, beta1, pitchChord);
      BoundaryLayerScratch scratch;
      SolveBoundaryLayers(view, *layerOptions, &layers, scratch);
      const ViscousFlowInput input = ContourViscousInput(c, pitchChord, stagger, w1, beta1,
                                                         analysis->scratch, analysis->solution);
      ViscousFlowScratch viscousScratch;
      // Runs whether or not the marching above succeeded. A marching failure is raised after the
      // block, and the viscous result is then dropped with it.
      SolveViscousFlow(input, *layerOptions, &viscous, viscousScratch);
    }
  }
  // Failures inside the block are only recorded and are raised here, in order: an unsolved flow
  // first, then layers that could not be marched.
  if (!solved) throw Error("no flow solution (the contour is degenerate or its system is singular)");
  if (layerOptions && !layers.status.ok) {
    throw Error("the boundary layers cannot be marched: " + layers.status.message);
  }
  const CascadeSolution& s = analysis->solution;
  const int elements = s.pd.count;
  // With 160 elements the first surface is 1 to 80 and the second 81 to 160. The split by half
  // relies on both surfaces having equally many elements, and the arrays are 1-based, so the
  // slices start at 1.
  const int upper = elements / 2;  // the contour's first surface comes first
  py::dict d;
  d["xc"] = Array(Slice(s.pd.xc.data(), 1, elements));
  d["cp"] = Array(Slice(s.pd.cp.data(), 1, elements));
  d["upper_xc"] = Array(Slice(s.pd.xc.data(), 1, upper));
  d["upper_cp"] = Array(Slice(s.pd.cp.data(), 1, upper));
  d["lower_xc"] = Array(Slice(s.pd.xc.data(), upper + 1, elements));
  d["lower_cp"] = Array(Slice(s.pd.cp.data(), upper + 1, elements));
  d["beta2"] = s.beta2;
  d["cl"] = s.CL;
  d["circulation"] = s.circulation;
  d["note"] = analysis->contour.note;
  d["contour"] = prepared->said;
  // Sized by the contour's own point count, which is not the element count used for xc and cp
  // above.
  d["x"] = Array(Slice(analysis->contour.x.data(), 1, analysis->contour.count));
  d["y"] = Array(Slice(analysis->contour.y.data(), 1, analysis->contour.count));
  // None tells a script that no re was given; with re both records are present, and the viscous
  // one carries its own converged flag.
  d["layers"] = layerOptions ? LayersRecord(layers) : py::object(py::none());
  d["viscous"] = layerOptions ? ViscousRecord(viscous) : py::object(py::none());
  return Record(d);
}

// blade and profile ----------------------------------------------------------------

py::dict BladeRecord(const BladeProfile& blade) {
  // Returned as a dict so that Profile can add its name, camber and description before the record
  // is made.
  py::dict d;
  // 0-based, closed: the last point is the leading edge again.
  d["x"] = Array(Slice(blade.x.data(), 0, blade.count - 1));
  d["y"] = Array(Slice(blade.y.data(), 0, blade.count - 1));
  return d;
}

py::object Blade(const std::filesystem::path& caseDir) {
  // Checked first so that a mistyped path gives this plain message instead of a complaint about
  // some missing case file.
  if (!std::filesystem::is_directory(caseDir)) throw Error(caseDir.string() + " is not a case folder");
  SessionSettings settings;
  std::string error;
  // Default run options are used, so the blade shown is the one the case's own settings describe.
  if (!CaseRunSettings(CaseFolder(caseDir), CaseRunOptions{}, &settings, &error)) throw Error(error);
  BladeProfile blade;
  // Declared outside the block so that the outcome survives until the interpreter lock is held
  // again and Check can raise.
  Status built;
  {
    py::gil_scoped_release release;
    built = BuildInitialContour(CaseFolder(caseDir), settings.maxPanelLength, &blade);
  }
  Check(built);
  py::dict d = BladeRecord(blade);
  return Record(d);
}

py::object Profile(const std::string& name, int points, double stagger, std::optional<double> camber,
                   const std::string& spacing) {
  ProfileDefinition section;
  // The name is parsed into a section first because the camber given as an argument has to
  // overwrite the one the name implies, not the other way round.
  Check(ParseProfileName(name, &section));
  if (camber) section.camberAngleDeg = *camber;
  ProfileOptions options;
  options.points = points;
  // "cosine" changes nothing because it stands for the default of ProfileOptions; every other word
  // is an error. A different default there would change what "cosine" means here.
  if (spacing == "uniform") options.spacing = ProfileSpacing::kUniform;
  else if (spacing != "cosine") throw Error("spacing must be \"cosine\" or \"uniform\"");
  BladeProfile blade;
  Check(GenerateProfile(section, options, &blade));
  // A stagger of exactly zero skips the rotation, so the generated coordinates stay as they are to
  // the last digit.
  if (stagger != 0.0) RotateAboutLeadingEdge(stagger, &blade);
  py::dict d = BladeRecord(blade);
  d["name"] = name;
  // Holds only a camber that was given, otherwise None. CaseObject::Create reads this attribute to
  // carry the override into a new case; the stagger is not recorded and has to be given there
  // again.
  d["camber"] = Optional(camber);
  d["description"] = DescribeProfile(section);
  return Record(d);
}

// Case ------------------------------------------------------------------------------

// The options of a case folder as attributes: the case record
// (run/case_options.h), its scalar fields generated from the record's field
// table. A field whose file the case does not have is None.
class CaseObject {
 public:
  // Loads at once, so no object exists without a record that was read in full: a missing folder or
  // an unreadable file raises instead.
  explicit CaseObject(std::filesystem::path dir) : dir_(std::move(dir)) { Load(); }

  // Accepts the profile as None, a name, or the record that profile() returned, fills one request
  // from it and the other arguments, and has CreateNewCase write the folder. The object returned
  // is then read from those files.
  static CaseObject Create(const std::filesystem::path& dir, const py::object& profile,
                            double pitchChord, double stagger, double beta1, double w1,
                            std::optional<double> camber, const std::string& target,
                            const std::string& parameterization, const std::string& optimizer,
                            int generations, int population, const std::string& targetCp,
                            std::optional<double> beta2, const std::string& start,
                            const std::string& spacing) {
    NewCaseRequest request;
    request.caseDir = dir.string();
    request.targetCp = targetCp;
    request.beta2Deg = beta2;
    request.start = start;
    request.spacing = spacing;
    if (profile.is_none()) {
      // A target of one's own (target_cp).
    } else if (py::isinstance<py::str>(profile)) {
      request.from = profile.cast<std::string>();
    } else {
      // Anything that is neither None nor a string must have a name attribute; Python's own
      // AttributeError is raised otherwise.
      request.from = profile.attr("name").cast<std::string>();
      // A camber passed to create wins over the one in the profile record. A record made with
      // camber 12 gives 12 when create gets none, and 15 when create is given 15.
      if (!camber && py::hasattr(profile, "camber") && !profile.attr("camber").is_none()) {
        camber = profile.attr("camber").cast<double>();
      }
    }
    request.pitchChord = pitchChord;
    request.staggerDeg = stagger;
    request.beta1Deg = beta1;
    request.W1 = w1;
    request.camberDeg = camber;
    request.target = target;
    request.parameterization = parameterization;
    request.optimizer = optimizer;
    request.generations = generations;
    request.population = population;
    // The normal output is collected only to keep it off the screen; the error output becomes the
    // text of the exception.
    StringConsole out;
    StringConsole err;
    int status = 0;
    {
      // The request holds plain C++ values by now, so the files can be written without the
      // interpreter lock.
      py::gil_scoped_release release;
      status = CreateNewCase(request, out, err);
    }
    if (status != 0) throw Error(Trimmed(err.Text()));
    // Reads the folder back, so the attributes show what the files hold, with defaults filled in,
    // rather than what was requested.
    return CaseObject(dir);
  }

  // Reads every group again from the files.
  void Load() {
    if (!std::filesystem::is_directory(dir_)) throw Error(dir_.string() + " is not a case folder");
    NullConsole quiet;
    // Read into a local record and moved over only on success: a failing load leaves the current
    // options untouched, while a successful one discards every unsaved change.
    CaseOptions record;
    Check(record.Read(CaseFolder(dir_), quiet));
    record_ = std::move(record);
  }

  // Checks every field and writes the files whose values changed; a bad
  // field leaves the files as they were.
  void Save() {
    // The whole record is checked before the first file is written, which is what keeps one bad
    // field from leaving a half-updated folder.
    Check(record_.Check());
    StringConsole messages;
    const Status written = record_.Write(CaseFolder(dir_), messages);
    // When the status has no text of its own, what was printed during the write serves as the
    // message.
    if (!written) throw Error(written.message.empty() ? Trimmed(messages.Text()) : written.message);
  }

  const std::filesystem::path& Dir() const { return dir_; }

  // A keyword file's word; None when the case has no such file.
  py::object Word(std::optional<WordAndFlag> CaseOptionValues::* group) const {
    // The pointer to member selects which keyword group is meant, so one function serves target,
    // geometry and optimizer.
    const std::optional<WordAndFlag>& value = record_.*group;
    return value ? py::cast(value->word) : py::none();
  }
  void SetWord(std::optional<WordAndFlag> CaseOptionValues::* group, const char* file,
               const std::string& word) {
    std::optional<WordAndFlag>& value = record_.*group;
    // A missing group is created here, so assigning a word can give the case a keyword it did not
    // have. Set differs: it refuses a field whose group is missing. The word itself is not checked
    // until Save.
    if (!value) value = WordAndFlag{};
    value->word = word;
    static_cast<void>(file);
  }

  // A field of the table; None when the case lacks its group.
  py::object Get(const CaseField& field) const {
    // The field table handles every scalar as a double; the field's type decides whether Python
    // sees an int, a bool or a float.
    const std::optional<double> value = field.get(record_);
    if (!value) return py::none();
    switch (field.type) {
      case CaseFieldType::kCount:
        return py::cast(static_cast<int>(*value));
      case CaseFieldType::kSwitch:
        return py::cast(*value != 0.0);
      case CaseFieldType::kReal:
        break;
    }
    return py::cast(*value);
  }
  // Converts the value by the field's type and stores it as a double. A value that does not
  // convert raises before the record is touched, so a failed assignment changes nothing.
  void Set(const CaseField& field, const py::object& value) {
    double number = 0.0;
    if (field.type == CaseFieldType::kReal) {
      number = value.cast<double>();
    } else if (field.type == CaseFieldType::kSwitch) {
      number = value.cast<bool>() ? 1.0 : 0.0;
    } else {
      // Taken as an integer and not as a double, because pybind11's integer conversion refuses
      // floats: 150 is accepted while 150.5 raises instead of being cut to 150.
      const long long whole = value.cast<long long>();
      number = static_cast<double>(whole);
      // The record holds counts as int: one beyond int is refused here,
      // with the field's range.
      if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) {
        Check(CheckCaseField(field, number));
      }
    }
    // A false return means the case has no such group, and the message names the file that would
    // hold it. Apart from counts beyond int, the range is not looked at here; Save checks it.
    if (!field.set(record_, number)) {
      throw Error(dir_.string() + " has no " + field.file + " (the file of " + field.key + ")");
    }
  }

  // The spacing mode as its word: classic, free, pitch-fixed or fixed.
  std::string Spacing() const { return SpacingModeWord(record_.settings.design.spacing); }
  void SetSpacing(const std::string& word) {
    // Writes straight into the loaded record and, like the other attributes, reaches the file only
    // at Save.
    if (!SpacingModeOfWord(word, &record_.settings.design.spacing))
      throw Error("spacing must be \"classic\", \"free\", \"pitch-fixed\" or \"fixed\"");
  }

 private:
  // Kept as given, so Load looks up a relative path from the working directory of that moment.
  std::filesystem::path dir_;
  // The only place where assigned but unsaved values exist.
  korvane::CaseOptions record_;
};

// run, batch --------------------------------------------------------------------------

// The calls of run, fit and batch that go on, in any thread, and the
// monitors of their running cases. One object for the module, held by the
// functions that use it.
class ActiveRuns {
 public:
  // One call while it goes on (it enters the module's calls on
  // construction and leaves them on destruction).
  class Call {
   public:
    // Registers its own address, which is why a call cannot be copied and has to stay where it was
    // built. A call that enters after a StopAll is not stopped by it, as its stop_ starts out
    // false.
    explicit Call(ActiveRuns& runs) : runs_(runs) { runs_.Enter(this); }
    // Leaving waits for the outer mutex. A StopAll in progress therefore finishes with this call
    // before its members are destroyed, and a later one no longer finds it.
    ~Call() { runs_.Leave(this); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // A case of the call starts or has ended; a case that starts after a
    // stop was asked of the call stops at once.
    void Add(RunMonitor* monitor) {
      // The list and the flag are handled under one lock, so no stop is lost: either RequestStop
      // finds the new monitor in the list, or this function finds the flag already set.
      std::lock_guard lock(mutex_);
      monitors_.push_back(monitor);
      if (stop_) monitor->RequestStop();
    }
    void Remove(RunMonitor* monitor) {
      // Has to happen while the monitor still exists. RequestStop works under the same mutex, so
      // once this returns it can no longer reach the pointer. A monitor that is not in the list is
      // ignored.
      std::lock_guard lock(mutex_);
      monitors_.erase(std::remove(monitors_.begin(), monitors_.end(), monitor), monitors_.end());
    }
    // Asks the running cases to stop at their next step, and a batch to
    // start no more.
    void RequestStop() {
      std::lock_guard lock(mutex_);
      // Stays set for the rest of the call; Add and StopRequested rely on that to stop cases that
      // have not started yet.
      stop_ = true;
      for (RunMonitor* monitor : monitors_) monitor->RequestStop();
    }
    bool StopRequested() {
      std::lock_guard lock(mutex_);
      return stop_;
    }

   private:
    ActiveRuns& runs_;
    std::mutex mutex_;
    // Borrowed pointers: each monitor belongs to its run and is valid from Add until Remove.
    std::vector<RunMonitor*> monitors_;
    bool stop_ = false;
  };

  // Asks every call that goes on to stop; how many there were.
  int StopAll() {
    // Locks run from this mutex to each call's own, while Add and Remove take only the inner one,
    // so the two cannot block each other. The count is of calls, not cases: a batch of twenty
    // folders counts as one, and a call already asked counts again.
    std::lock_guard lock(mutex_);
    for (Call* call : calls_) call->RequestStop();
    return static_cast<int>(calls_.size());
  }

 private:
  void Enter(Call* call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  void Leave(Call* call) {
    std::lock_guard lock(mutex_);
    calls_.erase(std::remove(calls_.begin(), calls_.end(), call), calls_.end());
  }

  std::mutex mutex_;  // taken before a call's own
  // Points at Call objects on the stacks of Run and Batch; each removes itself in its destructor,
  // also when an exception unwinds it.
  std::vector<Call*> calls_;
};

py::object CaseRecord(const BatchCase& c) {
  const CaseRunSummary& s = c.summary;
  py::dict d;
  d["case"] = c.folder;
  d["status"] = c.status;
  // A shortcut for scripts; status keeps the full code, which also tells the ways of not
  // completing apart.
  d["completed"] = c.status == kCaseCompleted;
  d["final_error"] = Optional(s.finalError);
  d["beta2"] = Optional(s.beta2);
  // How close the best design came to its target (run/target_figures.h).
  const TargetFigures& f = s.figures;
  d["cp_rms"] = Optional(f.cpRms);
  d["cp_max"] = Optional(f.cpMax);
  d["beta2_target"] = Optional(f.beta2Target);
  d["profile_rms"] = Optional(f.profileRms);
  d["profile_max"] = Optional(f.profileMax);
  d["target_points"] = f.points;
  // A case without a verdict gives None rather than a word, so a script can test for it directly.
  if (f.verdict == TargetVerdict::kNone) {
    d["verdict"] = py::none();
  } else {
    d["verdict"] = std::string(VerdictWord(f.verdict));
  }
  d["verdict_text"] = VerdictSentence(f);
  d["flow_calculations"] = s.flowCalculations;
  d["wall_time"] = s.wallSeconds;
  d["history_nfe"] = IntArray(s.historyNfe);
  d["history_error"] = Array(s.historyError);
  d["messages"] = c.messages;
  // Present only when the run left fit figures; every other run has None here, so the attribute
  // itself always exists.
  if (s.fit) {
    py::dict fit;
    fit["rms"] = s.fit->rms;
    fit["largest"] = s.fit->largest;
    fit["largest_at"] = s.fit->largestAt;
    fit["points"] = s.fit->points;
    fit["iterations"] = s.fit->iterations;
    fit["evaluations"] = s.fit->evaluations;
    d["fit"] = Record(fit);
  } else {
    d["fit"] = py::none();
  }
  return Record(d);
}

CaseRunOptions RunOptionsOf(int threads, const std::string& solver) {
  CaseRunOptions options;
  // Zero and negative thread counts become one thread instead of an error.
  options.threads = std::max(1, threads);
  options.solver = ArithmeticOf(solver);
  return options;
}

int Cores() { return DefaultThreadCount(); }

// Runs the case (with `optimizer` in place of its own when not empty).
py::object Run(ActiveRuns& runs, const std::filesystem::path& caseDir, const std::string& answer,
               std::optional<int> threads, const py::object& progress, const std::string& solver,
               double interval, const std::string& optimizer) {
  if (!std::filesystem::is_directory(caseDir)) throw Error(caseDir.string() + " is not a case folder");
  // Checked before the run starts. Otherwise a wrong argument would show only at the first
  // progress call, with the optimization already under way.
  if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0) {
    throw py::type_error("progress must be a callable (nfe, best_error, generation) or None, not " +
                         std::string(py::str(py::type::of(progress).attr("__name__"))));
  }
  // A misspelt solver raises here and a misspelt answer just below, both before the run is
  // registered or a thread exists.
  CaseRunOptions options = RunOptionsOf(threads.value_or(Cores()), solver);
  options.optimizer = optimizer;
  const AnswerMode mode = AnswerOf(answer);

  // Guards done and monitor, which both threads use. The worker refers to these locals, so this
  // function must not leave before the worker is joined. The result and the exception need no
  // lock, being read only after the join.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  RunMonitor* monitor = nullptr;  // the active run's, under mutex
  BatchCase result;
  std::optional<py::error_already_set> failure;

  ActiveRuns::Call call(runs);
  std::exception_ptr thrown;  // what the run threw, rethrown here
  const auto work = [&] {
    try {
      // The hook gets a monitor when the run starts and null when it ends. It locks this mutex and
      // then the call's own. StopAll is called without this mutex held, so the order is never
      // reversed.
      result = RunBatchCase(caseDir.string(), options, mode, [&](RunMonitor* m) {
        std::lock_guard lock(mutex);
        if (m != nullptr) call.Add(m);
        else if (monitor != nullptr) call.Remove(monitor);
        // Comes last, because removing an ended run still needs the old pointer.
        monitor = m;
      });
    } catch (...) {
      // An exception that left the thread's function would end the whole process, so it is carried
      // over to the calling thread.
      thrown = std::current_exception();
    }
    // Set under the mutex so that the waiting thread cannot check done, miss the notification and
    // then sleep for a full interval.
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  };
  // Stays in force to the end of the function; the loop takes the lock back for each round. The
  // worker itself never asks for the interpreter lock.
  py::gil_scoped_release release;
  std::thread worker;
  try {
    worker = std::thread(work);
  } catch (const std::system_error&) {
    // No thread for the run: it works here, without progress calls (nor a
    // stop by Ctrl-C, which is seen only once it has ended; korvane.stop()
    // from another thread still reaches it).
    work();
  }
  // An interval of zero, a negative one or NaN becomes 0.01 s, which keeps the loop from spinning.
  // The same interval paces the look for Ctrl-C, so 0.25 means about four looks a second.
  const auto wait = std::chrono::duration<double>(std::max(0.01, interval));
  // Each round waits, reads the monitor, then deals with signals and progress under the
  // interpreter lock. When the work was done on this thread, done is already true and the first
  // wait leaves the loop at once.
  for (;;) {
    int nfe = 0, generation = 0;
    double best = 0.0;
    bool running = false;
    {
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, wait, [&] { return done; })) break;
      // Read under the mutex because the hook clears the pointer under it when the run ends. A
      // null pointer means the run has not started or is already over, and there is no progress to
      // report.
      if (monitor != nullptr) {
        running = true;
        // The figures are copied out so that the callback runs without the mutex; a slow callback
        // would otherwise hold up the worker in its hook. The error reported is deviation plus
        // penalty: 0.012 and 0.003 give 0.015.
        std::tie(nfe, best, generation) = monitor->Read([](const MonitorState& m) {
          return std::tuple(m.nfe, m.bestDeviation + m.bestPenalty, m.currentGeneration);
        });
      }
    }
    // Taken only after the mutex has been let go, so this thread never waits for Python while it
    // blocks the worker. It is given back at the end of each round.
    py::gil_scoped_acquire acquire;
    bool abandon = false;
    // Python runs its signal handlers in the main thread alone; elsewhere this returns 0. When it
    // is nonzero the exception is pending, and the default-constructed error below takes it over
    // so that it can be raised later.
    if (PyErr_CheckSignals() != 0) {
      // KeyboardInterrupt: this run and every other run of the module (in
      // other threads too) stop at their next step.
      failure.emplace();
      // Reaches this run too, since its call is registered. The loop then goes on waiting until
      // the worker has ended.
      runs.StopAll();
    } else if (running && !progress.is_none() && !failure) {
      try {
        // Not called again once a failure is held, while the look for Ctrl-C goes on in every
        // round.
        progress(nfe, best, generation);
      } catch (py::error_already_set& e) {
        // Kept and not thrown on the spot: the worker still uses this function's locals, and
        // destroying a joinable thread ends the process.
        failure.emplace(std::move(e));
        // A run whose own callback failed keeps nothing of what it found:
        // the earlier result files stay.
        abandon = true;
      }
    }
    // The mutex is taken here with the interpreter lock held. That cannot deadlock, because the
    // worker holds the mutex only briefly and never waits for Python.
    if (abandon) {
      std::lock_guard lock(mutex);
      // The run may have ended between the callback and this point; then there is nothing left to
      // abandon.
      if (monitor != nullptr) monitor->RequestAbandon();
    }
  }
  // There is no thread to join when the work was done on this one. The interpreter lock is free
  // during the join, so other Python threads keep running.
  if (worker.joinable()) worker.join();
  // Needed for the Python error and for the record built below. Declared after the release, so it
  // is undone first and the two nest properly.
  py::gil_scoped_acquire acquire;
  // The order settles what the caller sees: an exception from the run, then Ctrl-C or the
  // callback's error, then a stopped case as korvane.Error. Only when none of these applies is the
  // summary returned.
  if (thrown) std::rethrow_exception(thrown);
  if (failure) throw *failure;
  if (result.status == kCaseStopped) throw Error(Trimmed(result.messages));
  return CaseRecord(result);
}

py::list Batch(ActiveRuns& runs, const std::vector<std::string>& folders, std::optional<int> jobs,
               std::optional<int> threads, std::optional<std::string> report,
               const std::string& answer, const std::string& solver) {
  // Every folder before the first case runs, as the command line checks them.
  for (const std::string& folder : folders) {
    // A refusal raises before any case has started, so one bad folder in the list leaves all the
    // others untouched.
    if (const std::string refusal = CaseFolderRefusal(folder); !refusal.empty()) throw Error(refusal);
  }
  Check(CheckDistinctFolders(folders));
  // The report's place before the cases run, as the command line checks it.
  if (report) Check(CheckBatchReportPlace(*report));
  const int jobCount = std::max(1, jobs.value_or(Cores()));
  // No more cases can run at once than there are folders: 16 jobs for 4 folders count as 4 when
  // the threads are shared out. The inner maximum keeps the divisor at 1 for an empty list.
  const int shared = std::min(jobCount, std::max(1, static_cast<int>(folders.size())));
  const CaseRunOptions options = RunOptionsOf(ThreadsPerJob(threads.value_or(Cores()), shared), solver);
  const AnswerMode mode = AnswerOf(answer);
  std::vector<BatchCase> cases;
  std::vector<std::string> notes;
  std::optional<py::error_already_set> failure;
  {
    // The block ends the registration and takes the interpreter lock back before the warnings, the
    // report and the records are made.
    ActiveRuns::Call call(runs);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr thrown;  // what the batch threw, rethrown here
    std::vector<RunMonitor*> monitors(folders.size(), nullptr);  // each index by its one job
    BatchHooks hooks;
    // Jobs work without the interpreter lock and cannot issue Python warnings, so their notes are
    // collected under the mutex and issued after the join.
    hooks.note = [&](const std::string& text) {
      std::lock_guard lock(mutex);
      notes.push_back(text);
    };
    // Works like the hook in Run, with one slot per folder. The slots need no lock because each is
    // used by one job and the vector is not resized; the list inside call has its own mutex.
    hooks.monitor = [&](int index, RunMonitor* monitor) {
      RunMonitor*& held = monitors[static_cast<size_t>(index)];
      if (monitor != nullptr) call.Add(monitor);
      else if (held != nullptr) call.Remove(held);
      held = monitor;
    };
    // Lets the batch see a stop that arrives between two cases, when there may be no monitor to
    // carry it.
    hooks.stopRequested = [&call] { return call.StopRequested(); };
    const auto work = [&] {
      try {
        // Filled only when the batch returns normally. If it throws, the list stays empty and the
        // exception is raised after the join.
        cases = RunBatch(folders, jobCount, options, mode, hooks);
      } catch (...) {
        thrown = std::current_exception();
      }
      std::lock_guard lock(mutex);
      done = true;
      ended.notify_all();
    };
    py::gil_scoped_release release;
    std::thread worker;
    try {
      worker = std::thread(work);
    } catch (const std::system_error&) {
      work();  // no thread for the batch: it works here, and Ctrl-C is seen once it has ended
    }
    // The batch works on its thread; this one waits for it and takes
    // Ctrl-C, which stops every run of the module.
    for (;;) {
      {
        std::unique_lock lock(mutex);
        // There is no progress callback here, so the wait only sets how soon Ctrl-C is noticed, at
        // most about a tenth of a second. The end of the batch wakes it at once.
        if (ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
      }
      py::gil_scoped_acquire acquire;
      // The first interrupt is kept and stops every run; after that, signals are no longer looked
      // at in this loop. The exception is raised at the end, once the running cases have come to
      // their next step.
      if (!failure && PyErr_CheckSignals() != 0) {
        failure.emplace();
        runs.StopAll();
      }
    }
    if (worker.joinable()) worker.join();
    if (thrown) {
      py::gil_scoped_acquire acquire;
      std::rethrow_exception(thrown);
    }
  }
  // Read without the mutex, since the batch's thread has been joined.
  for (const std::string& note : notes) py::module_::import("warnings").attr("warn")(note);
  // Written before a held interrupt is raised, so the report of the cases that did run is kept
  // after Ctrl-C.
  if (report) Check(WriteBatchReport(*report, cases));
  if (failure) throw *failure;
  py::list out;
  for (const BatchCase& c : cases) out.append(CaseRecord(c));
  return out;
}

// sweep --------------------------------------------------------------------------------

py::object Sweep(const py::object& source, const py::object& beta1, std::optional<double> pitchChord,
                 std::optional<double> stagger, double w1, std::optional<double> re, double ncrit,
                 double maxPanelLength, const std::string& solver, std::optional<int> points,
                 bool keepPoints) {
  SweepBlade blade;
  // Strings and path objects name a folder or a file; everything else has to be a pair of
  // coordinate lists.
  if (py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__")) {
    const std::filesystem::path path = py::module_::import("os").attr("fspath")(source).cast<std::string>();
    // The kind of path decides: a directory is a case with its own spacing and angles, and
    // everything else is read as a contour file.
    if (std::filesystem::is_directory(path)) {
      Check(CaseSweepBlade(path, maxPanelLength, &blade));
      if (!blade.note.empty()) {
        py::module_::import("warnings").attr("warn")(path.string() + ": " + blade.note);
      }
    } else {
      const Status read = ReadContourFile(path.string(), &blade.contour);
      if (!read) throw Error(path.string() + ": " + read.message);
      blade.origin = path.string();
    }
  } else {
    // This local hides the parameter of the same name inside the branch only; the station options
    // further down use the parameter, the number of points asked for.
    const auto points = source.cast<std::pair<std::vector<double>, std::vector<double>>>();
    blade.contour = ContourOf(points.first, points.second);
    blade.origin = "the contour given";
  }
  // A spacing given replaces the blade's own, which the origin still names.
  if (!pitchChord) pitchChord = blade.pitchChord;
  // An argument wins over the blade's own value, each on its own: a case folder can be swept at
  // another pitch with its stagger unchanged. A contour from a file or from lists has neither, so
  // both must be given.
  if (!stagger) stagger = blade.staggerDeg;
  if (!pitchChord || !stagger) {
    throw Error("a contour needs pitch_chord and stagger (a case folder has them in InitFan.r)");
  }
  SweepInput input;
  // Only a pointer: blade has to outlive the sweep and its contour must not change while the sweep
  // runs.
  input.contour = &blade.contour;
  input.pitchChord = *pitchChord;
  input.staggerDeg = *stagger;
  input.W1 = w1;
  input.arithmetic = ArithmeticOf(solver);
  input.stations = StationOptions(points, keepPoints);
  // A string is read as a range; everything else has to convert to a list of numbers, so a single
  // bare number is refused.
  if (py::isinstance<py::str>(beta1)) {
    Check(ParseSweepRange(beta1.cast<std::string>(), &input.angles));
  } else {
    input.angles = beta1.cast<std::vector<double>>();
  }
  // The sweep offers no forced transition, so both places are left empty, unlike in Analyze.
  if (re) input.layers = LayerOptions(*re, ncrit, std::nullopt, std::nullopt);
  SweepResult result;
  Status swept;
  {
    py::gil_scoped_release release;
    // The status is kept outside the block and checked once the interpreter lock is back, before
    // any part of the result is read.
    swept = SweepInletAngles(input, &result);
  }
  Check(swept);
  if (!result.anglesWarning.empty()) py::module_::import("warnings").attr("warn")(result.anglesWarning);
  if (!result.contourWarning.empty()) py::module_::import("warnings").attr("warn")(result.contourWarning);
  // NaN fills the places of angles without a solution. All columns therefore keep the length of
  // beta1 and can be plotted against it, with gaps where nothing was solved.
  const double nan = std::nan("");
  std::vector<double> b1, incidence, b2, deviation, cl, circulation, cpMin, cpMinXc, df, loss;
  for (const SweepPoint& p : result.points) {
    b1.push_back(p.beta1);
    // Depends on the inlet angle alone, so it is there for unsolved angles too: 50 degrees on a
    // blade with an inlet metal angle of 45 gives 5.
    incidence.push_back(p.beta1 - result.inletMetalDeg);
    b2.push_back(p.solved ? p.beta2 : nan);
    // The outlet counterpart needs the computed beta2: a flow leaving at 32 degrees from a metal
    // angle of 25 gives 7.
    deviation.push_back(p.solved ? p.beta2 - result.outletMetalDeg : nan);
    cl.push_back(p.solved ? p.CL : nan);
    circulation.push_back(p.solved ? p.circulation : nan);
    cpMin.push_back(p.solved ? p.cpMin : nan);
    cpMinXc.push_back(p.solved ? p.cpMinXc : nan);
    df.push_back(p.solved ? p.diffusionFactor : nan);
    // Needs all three: a solved flow, layers marched to the end and a loss that could be formed.
    // The last test also guards the dereference of the optional.
    loss.push_back(p.solved && p.marched && p.loss ? *p.loss : nan);
  }
  py::dict d;
  d["beta1"] = Array(b1);
  d["incidence"] = Array(incidence);
  d["beta2"] = Array(b2);
  d["deviation"] = Array(deviation);
  d["cl"] = Array(cl);
  d["circulation"] = Array(circulation);
  d["cp_min"] = Array(cpMin);
  d["cp_min_xc"] = Array(cpMinXc);
  d["diffusion_factor"] = Array(df);
  // None for the whole column means no layers were asked for, while NaN inside it means that a
  // single angle has no loss.
  d["loss"] = result.layers ? py::object(Array(loss)) : py::none();
  d["inlet_metal"] = result.inletMetalDeg;
  d["outlet_metal"] = result.outletMetalDeg;
  d["unsolved"] = result.unsolved;
  d["contour"] = result.contourSaid;
  d["csv"] = SweepCsv(result);
  // Described with the pitch and stagger actually used, which may be the arguments and not the
  // blade's own.
  d["origin"] = SweepBladeText(blade, input.pitchChord, input.staggerDeg);
  d["pitch_chord"] = input.pitchChord;
  d["stagger"] = input.staggerDeg;
  return Record(d);
}

// Shape parameters -----------------------------------------------------------
// The description of each parameterization's parameters, from the parameter
// table: what a script needs to read or write a case's parameter file or
// Bezier value columns by name.

std::string CurveWord(korvane::ShapeCurve curve) {
  // Every curve other than thickness is called camber, so a third curve would need a word of its
  // own here.
  return curve == korvane::ShapeCurve::kThickness ? "thickness" : "camber";
}

py::dict ExampleRow(const korvane::ParameterFileRow& row) {
  py::dict d;
  d["flag"] = row.flag;
  d["initial"] = row.initial;
  d["upper"] = row.upper;
  d["lower"] = row.lower;
  return d;
}

// Shared by a parameter and its alternate, so both show the same keys. An empty scaled range
// becomes None, to spare scripts a test for an empty string.
py::dict QuantityDict(const korvane::ShapeQuantity& q) {
  py::dict d;
  d["name"] = std::string(q.name);
  d["curve"] = CurveWord(q.curve);
  d["row"] = q.row;
  d["unit"] = std::string(q.unit);
  d["description"] = std::string(q.description);
  d["scaled_range"] = q.scaledRange.empty() ? py::object(py::none()) : py::str(std::string(q.scaledRange));
  return d;
}

py::list ShapeParameters(const std::string& geometry) {
  py::list list;
  // Handled apart because the Bezier variables come from two lists of their own and not from the
  // table searched below.
  if (geometry == "bezier") {
    // The design vector with both curves optimized: c0..c7, then t0..t6;
    // row is the line of the value in its curve's column file.
    int index = 0;
    // Camber comes first, and index runs on over both curves while row starts again: c7 is row 8
    // and index 8, t0 is row 1 and index 9, and t6 is row 7 and index 15.
    for (const auto variables : {korvane::BezierCamberVariables(), korvane::BezierThicknessVariables()}) {
      for (const korvane::BezierVariable& v : variables) {
        py::dict d;
        d["name"] = std::string(v.name);
        d["curve"] = CurveWord(v.curve);
        d["row"] = v.index + 1;
        d["index"] = ++index;
        d["unit"] = std::string(v.unit);
        d["description"] = std::string(v.description);
        d["example"] = v.example;
        list.append(d);
      }
    }
    return list;
  }
  const korvane::ShapeParameterization* table = korvane::ShapeParameterizationNamed(geometry);
  // Null means the name is not in the table. The spelling wanted is the lower-case one of this
  // function, not the upper-case words of the Case attribute geometry.
  if (table == nullptr) {
    throw Error("geometry is bezier, parsec3, parsec4 or bp3333, not '" + geometry + "'");
  }
  for (const korvane::ShapeParameter& parameter : table->parameters) {
    py::dict d = QuantityDict(parameter.quantity);
    // Taken from the table and not counted in the loop, since the display order need not be the
    // order in the design vector.
    d["index"] = parameter.index;
    d["example"] = ExampleRow(parameter.example);
    d["alternate"] = parameter.HasAlternate() ? py::object(QuantityDict(parameter.alternate))
                                              : py::object(py::none());
    list.append(d);
  }
  return list;
}

void BindShapeParameters(py::module_& m) {
  m.def("shape_parameters", &ShapeParameters, py::arg("geometry"),
        "The shape parameters of a parameterization (bezier, parsec3, parsec4 or bp3333, as new "
        "spells it) in display order: per parameter a dict of name, curve, row (of the parameter "
        "file, or the line of a Bezier value column), index (in the design vector), unit, "
        "description and the example a new case starts from; PARSEC and BP3333 add scaled_range "
        "and alternate (b1 for the b0 row).");
}

}  // namespace
}  // namespace korvane::python

PYBIND11_MODULE(korvane, m) {
  using namespace korvane::python;
  using korvane::CaseField;
  using korvane::CaseFieldRange;
  using korvane::CaseFields;
  using korvane::CaseOptionValues;
  using korvane::DeSettings;
  m.doc() = "Korvane: inverse design of 2-D compressor cascade blades";
  // Makes the C++ Error arrive as korvane.Error. As it derives from RuntimeError, a script that
  // catches RuntimeError catches it too.
  py::register_exception<Error>(m, "Error", PyExc_RuntimeError);
  BindShapeParameters(m);

  m.def("analyze", &Analyze, py::arg("x"), py::arg("y"), py::arg("pitch_chord"), py::arg("stagger"),
        py::arg("beta1"), py::arg("w1") = 1.0, py::arg("re") = py::none(),
        py::arg("ncrit") = korvane::kDefaultNcrit, py::arg("transition_upper") = py::none(),
        py::arg("transition_lower") = py::none(), py::arg("solver") = "exact",
        py::arg("points") = py::none(), py::arg("keep_points") = false,
        "The cascade flow about a closed contour (as korvane-cli analyze): x/c and Cp per element and "
        "per surface, beta2, cl, circulation; with re the boundary layers marched on the inviscid flow in "
        ".layers and the coupled viscous-inviscid solution in .viscous. A contour whose surfaces' points "
        "do not face each other is re-sampled onto 161 paired stations first (points=N: any contour onto "
        "N; keep_points: solved on its own points, with a warning); .contour says which, .x and .y are "
        "the contour solved.");
  m.def("blade", &Blade, py::arg("case_dir"),
        "The initial blade of a case folder (x, y), built without writing anything.");
  m.def("profile", &Profile, py::arg("name"), py::arg("points") = korvane::kDefaultProfilePoints,
        py::arg("stagger") = 0.0, py::arg("camber") = py::none(), py::arg("spacing") = "cosine",
        "A standard blade section (naca0012, naca65-(12)10, c4-10, dca-08...) as x, y.");
  // The runs and batches the module is running (korvane.stop()).
  const auto runs = std::make_shared<ActiveRuns>();
  // Each function holds its own shared pointer to the one ActiveRuns object. It therefore lives as
  // long as any of them can be called, and stop sees the calls of all three.
  m.def(
      "run",
      [runs](const std::filesystem::path& caseDir, const std::string& answer, std::optional<int> threads,
         const py::object& progress, const std::string& solver, double interval) {
        return Run(*runs, caseDir, answer, threads, progress, solver, interval, "");
      },
      py::arg("case_dir"), py::arg("answer") = "no", py::arg("threads") = py::none(),
      py::arg("progress") = py::none(), py::arg("solver") = "exact", py::arg("interval") = 0.25,
      "Runs the optimization of a case folder as korvane-cli run does. progress(nfe, best_error, "
      "generation) is called every `interval` seconds while it works. Returns the summary with "
      "the convergence history and how close the best design came to its target (cp_rms, "
      "cp_max, beta2 against beta2_target, or profile_rms, profile_max in chords; verdict "
      "'reached', 'close' or 'far', and verdict_text); a run that stops raises korvane.Error "
      "with its message.");
  m.def(
      "fit",
      [runs](const std::filesystem::path& caseDir, const py::object& progress, double interval) {
        // A fit is a run with fixed choices: answer "no", one thread, exact arithmetic and the
        // least-squares keyword in place of the case's optimizer. Progress, Ctrl-C and stop work
        // as they do for run.
        return Run(*runs, caseDir, "no", 1, progress, "exact", interval, korvane::kLeastSquaresFitKeyword);
      },
      py::arg("case_dir"), py::arg("progress") = py::none(), py::arg("interval") = 0.25,
      "Fits the blade of a case folder to its target by least squares, as korvane-cli fit does: "
      "the profile of a profile target, the pressure distribution and outlet angle of a pressure "
      "target. For a profile target the summary's .fit holds the remaining distance in chords "
      "(rms, largest, largest_at, points, iterations, evaluations).");
  m.def(
      "batch",
      [runs](const std::vector<std::string>& folders, std::optional<int> jobs,
             std::optional<int> threads, std::optional<std::string> report,
             const std::string& answer, const std::string& solver) {
        return Batch(*runs, folders, jobs, threads, report, answer, solver);
      },
      py::arg("case_dirs"), py::arg("jobs") = py::none(),
        py::arg("threads") = py::none(), py::arg("report") = py::none(), py::arg("answer") = "no",
        py::arg("solver") = "exact",
        "Runs many case folders at once as korvane-cli batch does; one summary per case, in order.");
  m.def(
      "stop", [runs] { return runs->StopAll(); },
      "Asks every run and batch of the module that goes on, in any thread, to stop at its next "
      "step (each returns its summary with status 3; a batch starts no more cases). Returns how "
      "many calls were asked (0 when none goes on). Ctrl-C reaches a run or batch that waits in "
      "the main thread (and then every run of the module); for runs in other threads, call "
      "stop() when the main thread gets KeyboardInterrupt.");
  // max_panel_length matters only for a case folder, whose blade is built here; a contour given as
  // a file or as lists keeps its points up to the station step.
  m.def("sweep", &Sweep, py::arg("source"), py::arg("beta1"), py::arg("pitch_chord") = py::none(),
        py::arg("stagger") = py::none(), py::arg("w1") = 1.0, py::arg("re") = py::none(),
        py::arg("ncrit") = korvane::kDefaultNcrit, py::arg("max_panel_length") = 0.04,
        py::arg("solver") = "exact", py::arg("points") = py::none(), py::arg("keep_points") = false,
        "The blade (a case folder, a contour file or (x, y)) over inlet angles \"FROM:TO:STEP\" or a "
        "list, as korvane-cli sweep computes it.");

  // The class is kept in a variable because the loop further down adds one property per entry of
  // the field table.
  auto caseClass = py::class_<CaseObject>(m, "Case",
                          "The options of a case folder as attributes; save() writes them back.")
      .def(py::init<std::filesystem::path>(), py::arg("path"))
      .def_static("create", &CaseObject::Create, py::arg("path"), py::arg("profile") = py::none(),
                  py::arg("pitch_chord"), py::arg("stagger"), py::arg("beta1"), py::arg("w1") = 1.0,
                  py::arg("camber") = py::none(), py::arg("target") = "pd",
                  py::arg("parameterization") = "bezier", py::arg("optimizer") = "de",
                  py::arg("generations") = 0, py::arg("population") = 0,
                  py::arg("target_cp") = "", py::arg("beta2") = py::none(), py::arg("start") = "",
                  py::arg("spacing") = "",
                  "A new case folder, as korvane-cli new writes it: the target is the standard "
                  "profile's (profile) or the pressure distribution of the file target_cp with "
                  "the outlet angle beta2; start names the section the initial design is fitted "
                  "to; spacing is free (default), pitch-fixed, fixed or classic; generations and "
                  "population 0 take the case's defaults (1000 and 150 for a pressure target, "
                  "100 and 60 for a profile).")
      .def_property_readonly("path", [](const CaseObject& c) { return c.Dir(); })
      .def("load", &CaseObject::Load, "Reads the options again from the files.")
      .def("save", &CaseObject::Save,
           "Checks every field and writes the files whose values changed; raises korvane.Error "
           "naming the bad field and its range, or every file that could not be written.")
      .def_property(
          "target", [](const CaseObject& c) { return c.Word(&CaseOptionValues::targetKind); },
          [](CaseObject& c, const std::string& w) {
            c.SetWord(&CaseOptionValues::targetKind, korvane::kTargetTypeFile, w);
          },
          "Target kind (TargType.r): PD, Profile or LiftDrag")
      .def_property(
          "geometry", [](const CaseObject& c) { return c.Word(&CaseOptionValues::geometry); },
          [](CaseObject& c, std::string w) {
            // Taken in upper case, as the program writes it.
            for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // The conversion to unsigned char above matters because toupper is undefined for
            // negative values, which a plain char can have. "parsec" is stored as "PARSEC".
            c.SetWord(&CaseOptionValues::geometry, korvane::kGeometryTypeFile, w);
          },
          "Geometry type (GeomType.r): BEZIER, PARSEC or BP3333")
      .def_property(
          "optimizer", [](const CaseObject& c) { return c.Word(&CaseOptionValues::optimizer); },
          [](CaseObject& c, const std::string& w) {
            // Stored exactly as typed, like the target word; only geometry is brought to upper
            // case.
            c.SetWord(&CaseOptionValues::optimizer, korvane::kOptimizerFile, w);
          },
          "Optimizer keyword (Optimizr.r): DE, DownSimp, Powell or SimAnneal")
      .def_property("spacing", &CaseObject::Spacing, &CaseObject::SetSpacing,
                    "Spacing variables: classic, free, pitch-fixed or fixed");
  // The scalar fields, from the record's field table.
  for (const CaseField& field : CaseFields()) {
    // The help text joins the description, the file and the permitted range from the table, so a
    // new table entry gets its property and its documentation without a change here.
    const std::string doc = std::string(field.description) + " (" + field.file + "; " +
                            CaseFieldRange(field) + ")";
    // The property functions keep a reference to the table entry, not a copy, so the table behind
    // CaseFields() must last as long as the module. The text in doc may end with this round
    // because pybind11 copies it.
    caseClass.def_property(
        field.key, [&field](const CaseObject& c) { return c.Get(field); },
        [&field](CaseObject& c, const py::object& v) { c.Set(field, v); }, doc.c_str());
  }
  caseClass
      .def("__repr__", [](const CaseObject& c) { return "korvane.Case('" + c.Dir().string() + "')"; });
}
