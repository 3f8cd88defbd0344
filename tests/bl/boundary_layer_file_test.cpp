// "BLayer.prn": written from a march, read back, and refused when it is
// not one of its kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bl/boundary_layer.h"
#include "tests/support/sections.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// Solves the inviscid cascade flow first, then marches both surfaces on its view. The checks are
// EXPECT rather than ASSERT because ASSERT returns without a value, which a function with a result
// cannot do. After a failure the result is therefore still returned to the caller.
BoundaryLayerResult MarchedCascade() {
  testing::SolvedFlow flow;
  testing::Solve(testing::NacaSection(61, 0.04, 0.4, 0.10), testing::Cascade{0.9, 25.0, 45.0},
                 &flow);
  EXPECT_TRUE(flow.ok);
  BoundaryLayerOptions options;
  options.reynolds = 5e5;
  BoundaryLayerScratch scratch;
  BoundaryLayerResult result;
  EXPECT_TRUE(SolveBoundaryLayers(flow.view, options, &result, scratch)) << result.status.message;
  return result;
}

TEST(BoundaryLayerFile, RoundTripsEveryStationOfBothSurfaces) {
  const BoundaryLayerResult result = MarchedCascade();
  // A case with all three states, so that each is written and read.
  bool states[3] = {false, false, false};
  for (const SurfaceLayer& layer : result.surfaces) {
    // The state's integer value is the index, so the enumerators must stay within 0..2. A fourth
    // state needs a longer array here and in the check below.
    for (const LayerStation& st : layer.stations) states[static_cast<int>(st.state)] = true;
  }
  // Stops the test if the section, angles or Reynolds number no longer produce one of the states,
  // since its code in the file would then go untested.
  ASSERT_TRUE(states[0] && states[1] && states[2]);

  korvane::testing::TempCase folder;
  const Status written = WriteBoundaryLayerFile(folder.Folder(), result);
  ASSERT_TRUE(written.ok) << written.message;
  SurfaceStations read;
  const Status status = ReadBoundaryLayerFile(folder.Folder(), &read);
  ASSERT_TRUE(status.ok) << status.message;
  for (int surface = 0; surface < kSurfaces; ++surface) {
    const std::vector<LayerStation>& original =
        result.surfaces[static_cast<size_t>(surface)].stations;
    const std::vector<LayerStation>& back = read[static_cast<size_t>(surface)];
    // Must be fatal: the loop below runs to the size read back and indexes the original with it.
    ASSERT_EQ(back.size(), original.size());
    for (size_t k = 0; k < back.size(); ++k) {
      SCOPED_TRACE(k);
      // Every column keeps six significant digits: half a unit of the
      // sixth is 5e-6 of the value at most.
      auto near = [](double read, double value) {
        // The bound is relative, so a stored zero, such as the friction of a separated station,
        // must come back as exactly zero. The comparison is <= because both sides are then 0.
        return std::fabs(read - value) <= 5e-6 * std::fabs(value);
      };
      EXPECT_PRED2(near, back[k].xc, original[k].xc);
      EXPECT_PRED2(near, back[k].s, original[k].s);
      EXPECT_PRED2(near, back[k].ue, original[k].ue);
      EXPECT_PRED2(near, back[k].theta, original[k].theta);
      EXPECT_PRED2(near, back[k].deltaStar, original[k].deltaStar);
      EXPECT_PRED2(near, back[k].H, original[k].H);
      EXPECT_PRED2(near, back[k].cf, original[k].cf);
      EXPECT_EQ(back[k].state, original[k].state);
    }
  }
  // The layout: a header per surface, fixed-width station lines.
  const std::string text = folder.Read(kBoundaryLayerFileName);
  // The header holds the station count and the surface number counted from 1, so index 0 is
  // written as 1. With its newline included, the header's size is also the offset of the first
  // station line.
  const std::string header = std::to_string(result.surfaces[0].stations.size()) + " 1\n";
  EXPECT_EQ(text.substr(0, header.size()), header);
  const size_t lineEnd = text.find('\n', header.size());
  // Eight columns with seven single separators: 78 + 7 = 85 characters, the newline not counted.
  EXPECT_EQ(lineEnd - header.size(),
            10u + 1 + 10 + 1 + 10 + 1 + 12 + 1 + 12 + 1 + 10 + 1 + 12 + 1 + 2);
}

TEST(BoundaryLayerFile, AFailedMarchWritesNothing) {
  BoundaryLayerResult result;
  result.status = Status::Error("reversed flow everywhere");
  korvane::testing::TempCase folder;
  const Status status = WriteBoundaryLayerFile(folder.Folder(), result);
  EXPECT_FALSE(status.ok);
  // The writer's message has to carry the march's own reason.
  EXPECT_NE(status.message.find("reversed flow everywhere"), std::string::npos);
  EXPECT_FALSE(folder.Exists(kBoundaryLayerFileName));
}

TEST(BoundaryLayerFile, RefusesFilesThatAreNotItsOwnAndSaysWhere) {
  // Eight fields, the state code last, with the newline included so that cases can be joined by
  // plain concatenation.
  const std::string station = "0.1 0.12 1.1 1.0e-04 2.6e-04 2.6 3.0e-03 0\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // "" = valid
  };
  // Line numbers count from 1 and include blank lines. When the file ends too early, the message
  // gives the last line present: 0 for an empty file, 2 for a header and one station. A surface
  // with 0 stations is valid.
  const Case cases[] = {
      {"two surfaces", "1 1\n" + station + "2 2\n" + station + station, ""},
      {"blank lines around", "\n1 1\n" + station + "\n0 2\n\n", ""},
      {"empty", "", "line 0: the file ends before the upper surface"},
      {"no lower surface", "1 1\n" + station, "line 2: the file ends before the lower surface"},
      {"surfaces swapped", "1 2\n" + station, "line 1: \"1 2\" is not the header \"<stations> 1\""},
      {"short surface", "2 1\n" + station,
       "line 2: the upper surface ends after 1 of its 2 stations"},
      {"short line", "1 1\n0.1 0.12 1.1\n0 2\n", "line 2: \"0.1 0.12 1.1\" is not a station"},
      {"unknown state", "1 1\n0.1 0.12 1.1 1e-4 2.6e-4 2.6 3e-3 5\n0 2\n", "line 2:"},
      {"text after", "0 1\n0 2\nmore\n", "line 3: text after the lower surface's stations"},
      {"extra field", "1 1\n0.1 0.12 1.1 1e-4 2.6e-4 2.6 3e-3 0 9\n0 2\n", "line 2:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no file carries over from the one before.
    korvane::testing::TempCase folder;
    folder.Write(kBoundaryLayerFileName, c.text);
    SurfaceStations read;
    const Status status = ReadBoundaryLayerFile(folder.Folder(), &read);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(status.ok) << status.message;
      continue;
    }
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    // Holds even where the upper surface was complete before the error, as in "no lower surface":
    // a refused file hands over no partial result.
    EXPECT_TRUE(read[0].empty() && read[1].empty());
  }
  korvane::testing::TempCase empty;
  SurfaceStations read;
  const Status missing = ReadBoundaryLayerFile(empty.Folder(), &read);
  EXPECT_FALSE(missing.ok);
  // A missing file sets this flag, so callers can tell it from other failures without parsing the
  // message.
  EXPECT_TRUE(missing.cannotOpen);
  EXPECT_NE(missing.message.find("Error opening"), std::string::npos);
}

}  // namespace
}  // namespace korvane
