// Direct radiation of the aperture feed.
#pragma once

#include "solver/kernel_types.hpp"

#include "platform/value.hpp"

#include <string>

namespace solver {

// The electric field of the aperture's equivalent currents (aperture record,
// element 5 of the feed record): at the points Pcobs when cut is "near" (the
// complete field of each triangle's current element, absolute phase), else
// in the directions Pcobs (far zone, exp(-j k R) / R left out, phase referred
// to the origin); a single current kind is radiated doubled. Zero where the
// aperture does not face: where the unit vector from the feed point (row 1 of
// the surfaces) to the point, or the direction itself, has no positive
// component along the feed axis. cut must have four characters (one is
// accepted and means far).
Eigen::MatrixXcd apertureradiation(RealIn Pcobs, const std::string& cut, const platform::Value& surfacedata,
                                   const platform::Value& feeddata);

} // namespace solver
