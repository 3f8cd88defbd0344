/*
 * Turns a case's option files into the design a run starts from, by two routes.
 * SetUpDesignVariables fills the design vector of a run whose target and geometry kinds are
 * already known, while the blade route reads the files afresh into a GeometryRequest and hands
 * that to BuildGeometry. Both load PARSEC and BP3333 parameters through ReadShapeParameterTable.
 * CountDesignVariables needs no run state and counts straight from the files. On the blade route a
 * failure travels up as 0 with an error text and becomes a Status in ReadInitialDesign.
 */
#include "run/initial_blade.h"

#include <string>
#include <utility>

#include "run/case_options.h"

#include "base/option_files.h"

namespace korvane {
namespace {

// A keyword or pointer file read without a message.
bool ReadQuietly(const CaseFolder& folder, const char* file, std::string* word, int* flag) {
  NullConsole quiet;
  return ReadNameAndFlag(folder, file, word, flag, quiet) == 1;
}

// Stores the message when the caller gave a place for it and returns 0, so that a failing reader
// can report and leave in one statement.
int Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return 0;
}

// A pointer file and the values of the data file it names.
int ReadPointedValues(const CaseFolder& folder, const char* pointer, const char* what,
                      double* values, int count, Console& console, std::string* error) {
  std::string dataFile;
  int flag = 0;
  if (!ReadNameAndFlag(folder, pointer, &dataFile, &flag, console)) {
    return Fail(error, std::string("cannot read ") + pointer);
  }
  // Values go straight into the caller's array, so its contents should be used only after a return
  // of 1.
  if (const Status read = ReadValueColumn(folder, dataFile, values, count, console); !read) {
    // The reader's own words name the line ("Error reading thick.dat,
    // line 3: 'abc' is not a number"); the file is named here already.
    std::string why = read.message;
    const std::string lead = "Error reading " + dataFile + ", ";
    if (why.rfind(lead, 0) == 0) why.erase(0, lead.size());
    const bool reason = why.rfind("line ", 0) == 0;
    return Fail(error, "cannot read the " + std::to_string(count) + " " + what + " values of " +
                           dataFile + " (named in " + pointer + ")" + (reason ? ": " + why : ""));
  }
  return 1;
}

}  // namespace

int CountDesignVariables(const CaseFolder& folder, SpacingMode spacing, Console& console) {
  (void)console;  // unreadable files count as nothing, without a message
  int n = 0;
  std::string word;
  int flag = 0;
  // The word is compared only after a successful read, so a missing target file adds no spacing
  // variables.
  if (ReadQuietly(folder, kTargetTypeFile, &word, &flag) && word == "PD") {
    n += SpacingLayout{spacing}.Count();
  }

  std::string geometry;
  // Without a geometry keyword the spacing variables counted so far are still returned.
  if (!ReadQuietly(folder, kGeometryTypeFile, &geometry, &flag)) return n;

  if (geometry == "PARSEC" || geometry == "BP3333") {
    std::string dataFile;
    ParameterFile file;
    NullConsole quiet;
    // The pointer file has to be read first, because it supplies the name of the data file that
    // the second call opens.
    if (ReadQuietly(folder, kParameterPointerFile, &dataFile, &flag) &&
        ReadParameterFile(folder, dataFile, &file, quiet)) {
      n += CountParameterVariables(file, geometry == "BP3333");
    }
  } else if (geometry == "BEZIER") {
    std::string name;
    // Only the flag matters here. The curve's data file is not opened, so its values can be
    // missing or malformed without changing the count.
    if (ReadQuietly(folder, kCamberCurveFile, &name, &flag) && flag == 1) {
      n += kBezierCamberVariables;
    }
    if (ReadQuietly(folder, kThicknessCurveFile, &name, &flag) && flag == 1) {
      n += kBezierThicknessVariables;
    }
  }
  return n;
}

// Parses into a local ParameterFile first, so a file that cannot be read leaves the caller's table
// as it was.
bool ReadShapeParameterTable(const CaseFolder& folder, std::string_view dataFile, bool bp3333,
                            ShapeParameterTable* table, Console& console) {
  ParameterFile file;
  if (!ReadParameterFile(folder, dataFile, &file, console)) return 0;
  FillShapeParameterTable(file, bp3333, table);
  return 1;
}

bool SetUpDesignVariables(const RunContext& context) {
  RunState& state = context.state;
  DesignVector& design = state.design;
  const CaseDesignSettings& choices = context.settings.design;
  // The layout has to be in the run state before the spacing variables are appended at the end,
  // since that step takes it as input.
  state.spacingLayout = SpacingLayout{choices.spacing, choices.staggerRange, choices.pitchRange};
  state.noseFold = choices.noseFold;

  // For pressure-distribution targets the run has read these files just
  // before; a failure here leaves the spacing as it was.
  if (SpacingValues spacing; ReadSpacingFiles(context.folder, &spacing, context.console)) {
    state.spacing.pitchChord = spacing.pitchChord;
    state.spacing.stagger = spacing.stagger;
    context.monitor.Update([&](MonitorState& m) {
      m.initialPitchChord = state.spacing.pitchChord;
      m.initialStagger = state.spacing.stagger;
    });
  }

  if (state.geometryKind == GeometryKind::kBezier) {
    CollectBezierVariables(state.bezier, &design);
    // This test runs before any spacing variables are appended, so a Bezier case needs at least
    // one free curve even when its target is a pressure distribution.
    if (design.n == 0) {
      context.services.ShowMessage(
          "Camber and Thickness Bezier curves are both fixed.\nYou have to optimize something.");
      context.console.Print("\nYou have to optimize something!\n");
      // The vector is left with a single variable of value 0 in design[1], not with a size of
      // zero.
      design.n = 1;
      design[1] = 0.0;
      return 0;
    }
  } else {
    std::string dataFile;
    int flag = 0;
    if (!ReadNameAndFlag(context.folder, kParameterPointerFile, &dataFile, &flag,
                         context.console)) {
      context.services.ShowMessage("Error opening file PARSInfo.r");
      return 0;
    }
    if (!ReadShapeParameterTable(context.folder, dataFile,
                                 state.geometryKind == GeometryKind::kBP3333, &state.shapeTable,
                                 context.console)) {
      context.services.ShowMessage("Error opening PARSEC data file " + dataFile + ".");
      return 0;
    }
    CollectParameterVariables(state.shapeTable, &design);
  }

  // Comes after the shape variables have been collected because it extends the same design vector.
  // Profile targets skip it and keep their spacing out of the vector.
  if (state.targetKind == TargetKind::kPressureDistribution) {
    AppendSpacingVariables(state.spacing, state.spacingLayout, &state.shapeTable, &design);
  }
  return 1;
}

namespace {

int ReadDesignFiles(const CaseFolder& folder, Console& console, GeometryRequest* request,
                    std::string* error) {
  std::string word;
  int flag = 0;
  if (!ReadNameAndFlag(folder, kGeometryTypeFile, &word, &flag, console)) {
    return Fail(error, std::string("cannot read ") + kGeometryTypeFile);
  }
  // As in a run: anything but the two parameter keywords means Bezier.
  if (word == "PARSEC") {
    request->kind = GeometryKind::kParsec;
  } else if (word == "BP3333") {
    request->kind = GeometryKind::kBP3333;
  } else {
    request->kind = GeometryKind::kBezier;
  }

  if (request->kind == GeometryKind::kBezier) {
    // The && stops at the first failure, so the error text describes the camber file when both are
    // bad. Camber values already read stay in the request if the thickness file then fails.
    return ReadPointedValues(folder, kCamberCurveFile, "camber", request->camber.data(),
                             kBezierCamberVariables, console, error) &&
           ReadPointedValues(folder, kThicknessCurveFile, "thickness", request->thickness.data(),
                             kBezierThicknessVariables, console, error);
  }

  std::string dataFile;
  if (!ReadNameAndFlag(folder, kParameterPointerFile, &dataFile, &flag, console)) {
    return Fail(error, std::string("cannot read ") + kParameterPointerFile);
  }
  ShapeParameterTable table;
  const bool bp3333 = request->kind == GeometryKind::kBP3333;
  if (!ReadShapeParameterTable(folder, dataFile, bp3333, &table, console)) {
    return Fail(error, "cannot read the shape parameters of " + dataFile + " (named in " +
                           kParameterPointerFile + ")");
  }
  // Checked before anything is copied, so a rejected table leaves only the kind set in the
  // request. GeometryFilePrefix relies on this range, as it takes every PARSEC count other than 3
  // for 4.
  if (!bp3333 && table.leCamberPoints != 3 && table.leCamberPoints != 4) {
    return Fail(error, dataFile + " gives " + std::to_string(table.leCamberPoints) +
                           " leading-edge camber points; PARSEC needs 3 or 4");
  }
  request->shape = table.value;
  request->upper = table.upper;
  request->lower = table.lower;
  request->leCamberPoints = table.leCamberPoints;
  request->freeLeadingParameter = table.freeLeadingParameter;
  request->scaleFlag = table.scaleFlag;
  return 1;
}

}  // namespace

Status ReadInitialDesign(const CaseFolder& folder, Console& console, GeometryRequest* request) {
  std::string error;
  if (!ReadDesignFiles(folder, console, request, &error)) return Status::Error(error);
  return Status::Ok();
}

namespace {

// The initial design's blade; with output the geometry files are written
// into the folder and the builder's diagnostics go to console.
Status BuildInitialDesign(const CaseFolder& folder, double maxPanelLength, Console& console,
                          bool output, BladeProfile* blade, GeometryResult* result,
                          GeometryRequest* design) {
  // Cleared before reading, so that after a read failure the caller finds an empty blade and
  // kNone, not the results of an earlier build.
  blade->count = 0;
  result->failure = GeometryFailure::kNone;
  GeometryRequest request;
  const Status read = ReadInitialDesign(folder, console, &request);
  if (!read) {
    // On a read failure the caller gets the request as far as it was filled, without panel length
    // or output settings.
    if (design != nullptr) *design = request;
    return read;
  }
  request.maxPanelLength = maxPanelLength;
  // The request keeps the addresses of the caller's folder and console, and so does the copy in
  // design. Both objects must outlive any later use of those pointers.
  request.finalOutput = output ? &folder : nullptr;
  request.console = output ? &console : nullptr;
  // Copied before the build, so the caller can also inspect a design that BuildGeometry rejects.
  if (design != nullptr) *design = request;

  GeometryScratch scratch;
  if (BuildGeometry(request, scratch, *blade, result)) return Status::Ok();
  const char* text = GeometryFailureText(result->failure);
  if (IsAbsoluteConstraint(result->failure)) {
    return Status::Error(std::string("the initial blade violates the absolute constraint ") + text);
  }
  return Status::Error(std::string("the initial design is rejected: ") + text);
}

}  // namespace

Status BuildInitialBlade(const CaseFolder& folder, double maxPanelLength, Console& console,
                         BladeProfile* blade, GeometryResult* result, GeometryRequest* design) {
  return BuildInitialDesign(folder, maxPanelLength, console, true, blade, result, design);
}

// The quiet console serves only the file readers, since the builder gets no console when output is
// off. The GeometryResult is dropped, which leaves the status text as the only account of a
// failure.
Status BuildInitialContour(const CaseFolder& folder, double maxPanelLength, BladeProfile* blade) {
  NullConsole quiet;
  GeometryResult result;
  return BuildInitialDesign(folder, maxPanelLength, quiet, false, blade, &result, nullptr);
}

std::string_view GeometryFilePrefix(const GeometryRequest& request) {
  // The Bezier case breaks out to the final return, which also gives a kind outside the
  // enumerators a defined prefix.
  switch (request.kind) {
    case GeometryKind::kParsec:
      return request.leCamberPoints == 3 ? kParsec3FilePrefix : kParsec4FilePrefix;
    case GeometryKind::kBP3333:
      return kBP3333FilePrefix;
    case GeometryKind::kBezier:
      break;
  }
  return kBezierFilePrefix;
}

// BuildInitialDesign uses this to choose its wording: these failures are reported as a violated
// absolute constraint, other ones as a rejected design.
bool IsAbsoluteConstraint(GeometryFailure failure) {
  return failure == GeometryFailure::kCurveNotOneToOne ||
         failure == GeometryFailure::kSurfacesNotFunctions ||
         failure == GeometryFailure::kB8OutOfRange || failure == GeometryFailure::kTooManyPoints;
}

}  // namespace korvane
