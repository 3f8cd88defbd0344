// The ranges of the cascade angles that every command, the window's new
// case and the Python module take, and the check of angles that look as if
// they were given in radians.
//
// Angles are in degrees from the axial direction. A stagger may reach a
// right angle (the chord across the stream); a flow angle stops a degree
// short of it, where the axial velocity, and with it every loading
// figure, vanishes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"

namespace korvane {

inline constexpr double kMaxStaggerDeg = 90.0;
inline constexpr double kMaxFlowAngleDeg = 89.0;

// Ok, or "NAME 450 is outside -89 to 89 degrees" (NaN is outside too).
Status CheckStaggerAngle(std::string_view name, double degrees);
Status CheckFlowAngle(std::string_view name, double degrees);

// Below this magnitude (degrees) an angle may well be one in radians:
// every angle of a cascade that small, and not all zero (a cascade at zero
// stagger and incidence), is more often a unit slip than a design.
inline constexpr double kRadiansSuspicionDeg = 2.0;

// "" unless every angle is below kRadiansSuspicionDeg in magnitude and
// one is not zero; then the warning that says so, without a line end.
std::string RadiansWarning(const std::vector<double>& degrees);

}  // namespace korvane
