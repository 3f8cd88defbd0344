#include "run/initial_blade.h"

#include <string>
#include <utility>

#include "design/design_variables.h"
#include "base/option_files.h"

namespace korvane {
namespace {

constexpr const char* kGeometryTypeFile = "GeomType.r";
constexpr const char* kCamberPointerFile = "InitCamb.r";
constexpr const char* kThicknessPointerFile = "InitThic.r";
constexpr const char* kParameterPointerFile = "PARSInfo.r";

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
  if (!ReadValueColumn(folder, dataFile, values, count, console)) {
    return Fail(error, "cannot read the " + std::to_string(count) + " " + what + " values of " +
                           dataFile + " (named in " + pointer + ")");
  }
  return 1;
}

}  // namespace

int ReadInitialDesign(const CaseFolder& folder, Console& console, GeometryRequest* request,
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
    return ReadPointedValues(folder, kCamberPointerFile, "camber", request->camber.data(),
                             kBezierCamberVariables, console, error) &&
           ReadPointedValues(folder, kThicknessPointerFile, "thickness", request->thickness.data(),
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

int BuildInitialBlade(const CaseFolder& folder, double maxPanelLength, Console& console,
                      BladeProfile* blade, GeometryResult* result, std::string* error,
                      GeometryRequest* design) {
  blade->count = 0;
  result->failure = GeometryFailure::kNone;
  GeometryRequest request;
  if (!ReadInitialDesign(folder, console, &request, error)) {
    if (design != nullptr) *design = request;
    return 0;
  }
  request.maxPanelLength = maxPanelLength;
  request.finalOutput = &folder;
  request.console = &console;
  if (design != nullptr) *design = request;

  GeometryScratch scratch;
  if (BuildGeometry(request, scratch, *blade, result)) return 1;
  const char* text = GeometryFailureText(result->failure);
  if (IsAbsoluteConstraint(result->failure)) {
    return Fail(error, std::string("the initial blade violates the absolute constraint ") + text);
  }
  return Fail(error, std::string("the initial design is rejected: ") + text);
}

std::string_view GeometryFilePrefix(const GeometryRequest& request) {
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

bool IsAbsoluteConstraint(GeometryFailure failure) {
  return failure == GeometryFailure::kCurveNotOneToOne ||
         failure == GeometryFailure::kSurfacesNotFunctions ||
         failure == GeometryFailure::kB8OutOfRange || failure == GeometryFailure::kTooManyPoints;
}

}  // namespace korvane
