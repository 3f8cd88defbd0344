#include "cli/contour_station_options.h"

#include <cstdlib>
#include <string>

namespace korvane {

void AddContourStationOptions(CLI::App& command, ContourStationOptions& stations) {
  CLI::Option* points =
      command
          .add_option("--points", stations.points,
                      "Points of the paired contour a file is re-sampled onto when its surfaces' "
                      "points do not face each other, odd (default " +
                          std::to_string(kDefaultProfilePoints) + ")")
          ->check(CLI::Range(kMinProfilePoints, kMaxProfilePoints))
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                return std::atoi(text.c_str()) % 2 == 1 ? std::string() : "takes an odd number, not " + text;
              },
              "ODD"));
  command
      .add_flag("--keep-points", stations.keepPoints,
                "Solve the contour on its own points even when its surfaces' points do not face "
                "each other (the result then depends on the sampling)")
      ->excludes(points);
}

}  // namespace korvane
