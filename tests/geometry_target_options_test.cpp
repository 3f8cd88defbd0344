#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/console.h"
#include "run/geometry_options.h"
#include "run/target_options.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

std::map<std::string, std::string> Files(const TempCase& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    if (!entry.is_regular_file()) continue;
    files[entry.path().filename().string()] = folder.Read(entry.path().filename().string());
  }
  return files;
}

// Makes a file of the case one that can be read but not replaced (for any
// user, root too): a link that leads out of the case folder.
void MakeUnwritable(const TempCase& folder, const TempCase& outside, const char* name) {
  outside.Write(name, folder.Read(name));
  std::filesystem::remove(folder.Path(name));
  std::filesystem::create_symlink(outside.Path(name), folder.Path(name));
}

// The geometry and target options write only the groups whose values
// changed: options read and written back unchanged leave a case whose
// keyword files cannot be replaced alone, and a change that fails there
// still writes the other changed groups, naming the file that failed.
TEST(GeometryTargetOptionsTest, WriteOnlyWhatChangedAndNameEveryFailure) {
  TempCase folder;
  TempCase outside;
  folder.CopyExample("pd-parsec4-de");
  MakeUnwritable(folder, outside, "GeomType.r");
  MakeUnwritable(folder, outside, "TargType.r");
  StringConsole console;

  GeometryOptions geometry = ReadGeometryOptions(folder.Folder(), 4, console);
  TargetOptions target = ReadTargetOptions(folder.Folder(), console);
  const auto before = Files(folder);
  EXPECT_TRUE(WriteGeometryOptions(folder.Folder(), geometry, console)) << console.Text();
  EXPECT_TRUE(WriteTargetOptions(folder.Folder(), target, console)) << console.Text();
  EXPECT_EQ(Files(folder), before);

  geometry.stagger += 1.0;
  geometry.geometryType = kBp3333Type;
  const Status geometryWritten = WriteGeometryOptions(folder.Folder(), geometry, console);
  EXPECT_FALSE(geometryWritten);
  EXPECT_NE(geometryWritten.message.find("GeomType.r"), std::string::npos)
      << geometryWritten.message;
  EXPECT_NE(folder.Read("InterInF.r"), before.at("InterInF.r"));

  target.inletAngle += 1.0;
  target.targetKind = kProfileTargetKind;
  const Status targetWritten = WriteTargetOptions(folder.Folder(), target, console);
  EXPECT_FALSE(targetWritten);
  EXPECT_NE(targetWritten.message.find("TargType.r"), std::string::npos) << targetWritten.message;
  EXPECT_NE(folder.Read("InterDes.r"), before.at("InterDes.r"));
  EXPECT_EQ(outside.Read("TargType.r"), before.at("TargType.r"));
  EXPECT_EQ(outside.Read("GeomType.r"), before.at("GeomType.r"));
}

// A type, kind or file name the options do not hold leaves its file as the
// case has it.
TEST(GeometryTargetOptionsTest, UnchosenTypesAndUnnamedFilesKeepTheirFiles) {
  TempCase folder;
  folder.CopyExample("pd-bezier-de");
  folder.Write("TargType.r", "LiftDrag\n0");
  folder.Write("GeomType.r", "bezier\n0");  // not a keyword the options know
  NullConsole console;
  GeometryOptions geometry = ReadGeometryOptions(folder.Folder(), 4, console);
  TargetOptions target = ReadTargetOptions(folder.Folder(), console);
  EXPECT_EQ(geometry.geometryType, kNoGeometryType);
  EXPECT_EQ(target.targetKind, kLiftDragTargetKind);
  target.targetKind = kNoTargetKind;
  target.fileName.clear();
  geometry.camberFile.clear();
  const auto before = Files(folder);
  EXPECT_TRUE(WriteGeometryOptions(folder.Folder(), geometry, console));
  EXPECT_TRUE(WriteTargetOptions(folder.Folder(), target, console));
  const auto after = Files(folder);
  for (const char* name : {"TargType.r", "Target.r", "GeomType.r", "InitCamb.r"}) {
    EXPECT_EQ(after.at(name), before.at(name)) << name;
  }
  // The Bezier case gains the shape-parameter files the options always hold.
  EXPECT_EQ(after.at("PARSInfo.r"), "InterPAR.r\n0");
}

}  // namespace
}  // namespace korvane
