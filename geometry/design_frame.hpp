// Pieces shared by the design equations.
#pragma once

#include <Eigen/Dense>

#include <initializer_list>

namespace geometry {

// Radians per degree, as the windows convert typed angles.
constexpr double kDeg = 0.017453292519943295;

// The feed frame of a designed system from its axis z_f (a unit vector in the
// offset plane): y_f = z_f x x / |z_f x x|, x_f = y_f x z_f, as columns
// [x_f y_f z_f]. An axis along x leaves y_f undefined; `fallbackY` is then
// used, the value the frame takes on the side of the ordinary designs, so the
// frame stays right-handed and finite.
Eigen::Matrix3d feedFrame(const Eigen::Vector3d& zfn, const Eigen::Vector3d& fallbackY);

// Raises a RuntimeError with `message` unless every value is finite.
void requireFinite(std::initializer_list<double> values, const char* message);

} // namespace geometry
