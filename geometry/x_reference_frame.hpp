// The x-reference frame: the feed frame every aim point gets, file-defined
// surfaces and feed frames alike (one rule, one implementation).
//
//   z_f = axis / |axis|
//   w   = z_f x (1, 0, 0), or z_f x (1, 0, 1) when that is the zero vector
//         (an axis along x)
//   y_f = w / |w|,  x_f = y_f x z_f
//
// returned as the columns [x_f y_f z_f]: right-handed and orthonormal; away
// from the fallback, x_f is the global x projected on the plane normal to
// z_f.
#pragma once

#include <Eigen/Dense>

namespace geometry {

// Raises a RuntimeError when the axis is zero or not finite.
Eigen::Matrix3d xReferenceFrame(const Eigen::Vector3d& axis);

// The frame of a feed at `feed` aimed at `target`; an aim point on the feed
// point is refused with a message saying so.
Eigen::Matrix3d aimFrame(const Eigen::Vector3d& feed, const Eigen::Vector3d& target);

} // namespace geometry
