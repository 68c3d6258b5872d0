// The rule that completes a coordinate-system dialog's axis z_f to a
// right-handed frame, and the turn of a frame about its own axis. Frames are 3 x 3
// matrices whose columns are x_f, y_f, z_f in global axes.
#pragma once

#include <Eigen/Dense>

namespace geometry {

// The x-reference rule of surface rows is geometry/x_reference_frame.hpp.

// How far from zero, in units of the double's rounding (2.2e-16) times the
// size of what was computed, a component is still taken as zero where an
// angle or a frame's azimuth is derived from it: an aim point of -7e-18
// next to the z line is rounding, not an azimuth of 180 degrees.
inline constexpr double kRoundingUnits = 8.0;

// v with every component within rounding of zero (kRoundingUnits x 2.2e-16
// x `scale` x v's largest component) set to exactly zero.
Eigen::Vector3d withoutRounding(const Eigen::Vector3d& v, double scale = 1.0);
// A unit axis with its rounding noise taken as zero and made unit again;
// the axis itself, to the bit, where it has none.
Eigen::Vector3d withoutRoundingUnit(const Eigen::Vector3d& axis, double scale = 1.0);

// z-reference rule, the unturned frame of the coordinate-system dialogs:
// y_f = (0, 0, 1) x z_f / |...|, x_f = y_f x z_f / |...|. The two axes
// along global z, compared exactly, take y_f (0, 1, 0) for +z and
// (0, -1, 0) for -z, so +z gives the global axes. Off the z line y_f and x_f
// are the azimuthal and polar unit vectors of the axis direction. `zf` is
// taken as unit; components within rounding of zero are zero first, so an
// axis within rounding of the z line gets that line's frame (z_f then is
// exactly +-z). A non-finite axis gives a non-finite frame.
Eigen::Matrix3d zReferenceFrame(const Eigen::Vector3d& zf);

// The frame turned about its own z_f by `degrees`, right-handed: a
// positive turn moves x_f towards y_f. z_f is kept as it is, so the turn
// never moves the axis a user typed; an orthonormal frame stays
// orthonormal. Whole quarter turns use exact cosines and sines, so a turn
// by 90 degrees leaves no 6e-17 residue in the frame.
Eigen::Matrix3d turnAboutAxis(const Eigen::Matrix3d& frame, double degrees);

// The turn in degrees, in (-180, 180], that takes `base` to `frame` about
// their common axis by the sense of turnAboutAxis; only x_f of `frame` is
// looked at.
double turnBetween(const Eigen::Matrix3d& base, const Eigen::Matrix3d& frame);

// The length of v without underflow or overflow of its square: the plain
// norm, to the last bit, wherever that is exact to rounding, a scaled one
// elsewhere (a y_f of 1e-170, an axis of 1e300), so frames a hair off an
// axis are still unit.
double scaledNorm(const Eigen::Vector3d& v);
// v over its length, for any finite v other than zero (also where that
// length overflows); a zero or non-finite v gives a non-finite result.
Eigen::Vector3d unitVector(const Eigen::Vector3d& v);

// Cosine and sine of an angle in degrees, exact at whole quarter turns.
double cosDegrees(double degrees);
double sinDegrees(double degrees);

// Whether the frame is finite, its columns unit and mutually orthogonal and
// right-handed (x_f x y_f = z_f), each within `tolerance`.
bool isOrthonormalFrame(const Eigen::Matrix3d& frame, double tolerance);

} // namespace geometry
