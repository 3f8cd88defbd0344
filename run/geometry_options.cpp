#include "run/geometry_options.h"

#include "base/case_file_names.h"

namespace korvane {
namespace {

bool IsLeCamberCount(int points) { return points == 3 || points == 4; }

}  // namespace

const char* GeometryKeyword(int geometryType) {
  switch (geometryType) {
    case kParsecType:
      return "PARSEC";
    case kBezierType:
      return "BEZIER";
    case kBp3333Type:
      return "BP3333";
    default:
      return nullptr;
  }
}

int GeometryTypeOfWord(const std::string& word) {
  for (int type : {kParsecType, kBezierType, kBp3333Type}) {
    if (word == GeometryKeyword(type)) return type;
  }
  return kNoGeometryType;
}

int ReadGeometryType(const CaseFolder& folder, Console& console) {
  std::string word;
  int flag = 0;
  if (!ReadNameAndFlag(folder, kGeometryTypeFile, &word, &flag, console)) return kNoGeometryType;
  return GeometryTypeOfWord(word);
}

GeometryOptions GeometryOptionsOf(const CaseOptions& record, int defaultLeCamberPoints) {
  GeometryOptions options;
  if (record.geometry) options.geometryType = GeometryTypeOfWord(record.geometry->word);
  if (record.camber) {
    options.camberFile = record.camber->word;
    options.optimizeCamber = record.camber->flag == 1;
  }
  if (record.thickness) {
    options.thicknessFile = record.thickness->word;
    options.optimizeThickness = record.thickness->flag == 1;
  }
  if (record.spacing) {
    options.pitchChord = record.spacing->values.pitchChord;
    options.stagger = record.spacing->values.stagger;
  }
  // The radio groups always show a choice: the program's count and b0
  // unless the data file gives a valid one.
  ParameterFile& parameters = options.parameters;
  if (record.parameters) parameters = record.parameters->values;
  if (!IsLeCamberCount(parameters.leCamberPoints)) {
    parameters.leCamberPoints = IsLeCamberCount(defaultLeCamberPoints) ? defaultLeCamberPoints : 4;
  }
  if (parameters.freeLeadingParameter != 1) parameters.freeLeadingParameter = 0;
  parameters.scaleFlag = parameters.scaleFlag != 0 ? 1 : 0;
  return options;
}

void PutGeometryOptions(const GeometryOptions& options, CaseOptions* record) {
  // A type not chosen, or a curve file not named yet (a case started from
  // nothing), leaves its file as it is.
  if (const char* keyword = GeometryKeyword(options.geometryType)) {
    record->geometry = WordAndFlag{keyword, 0};
  }
  if (!options.camberFile.empty()) {
    record->camber = WordAndFlag{options.camberFile, options.optimizeCamber ? 1 : 0};
  }
  if (!options.thicknessFile.empty()) {
    record->thickness = WordAndFlag{options.thicknessFile, options.optimizeThickness ? 1 : 0};
  }
  record->parameters = Pointed<ParameterFile>{kParameterDataFile, 0, options.parameters};
  record->spacing = Pointed<SpacingValues>{
      kSpacingDataFile, 0, SpacingValues{options.pitchChord, options.stagger, 0.0}};
}

GeometryOptions ReadGeometryOptions(const CaseFolder& folder, int defaultLeCamberPoints,
                                    Console& console, int* headerLeCamberPoints) {
  // Missing keyword and pointer files are no error here: the dialog keeps
  // its defaults. Data files that cannot be read are reported.
  CaseOptions record;
  static_cast<void>(record.Read(folder, console, kGeometryOptionGroups));
  if (headerLeCamberPoints != nullptr) {
    *headerLeCamberPoints = record.parameters ? record.parameters->values.leCamberPoints : 0;
  }
  return GeometryOptionsOf(record, defaultLeCamberPoints);
}

Status WriteGeometryOptions(const CaseFolder& folder, const GeometryOptions& options,
                            Console& console, unsigned groups) {
  // What is on file decides what changed.
  NullConsole quiet;
  CaseOptions record;
  static_cast<void>(record.Read(folder, quiet, groups));
  PutGeometryOptions(options, &record);
  return record.Write(folder, console, groups);
}

}  // namespace korvane
