// Blocking ellipses of cos-q feed elements: the ellipse a horn's aperture
// casts across the rays between two surfaces, and the dialog of the cos-q
// feed window that defines it.
//
// An element that blocks stores the flag 1 and a 3 x 3 ellipse in its
// blockage cell, {1, [], [c a b]}: columns the centre and the two semi-axis
// vectors, in the coordinates and length unit of the surface nodes. The
// current solver weakens every path from one surface to the next whose line
// passes within it.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

#include <optional>
#include <string>

namespace feed {

// The diameter of the uniformly lit circular aperture whose main lobe has
// the curvature of cos^q(theta) on the axis: 2 J1(u) / u = 1 - u^2 / 8 + ...
// with u = k a sin(theta), against cos^q(theta) = 1 - q theta^2 / 2 + ...,
// gives k a = 2 sqrt(q), so D = 2 sqrt(q) lambda / pi. An exponent that is
// not positive describes no aperture; the horn is then taken one wavelength
// wide.
double aperture_diameter(double q, double wavelength);

// The ellipse of an aperture of diameters dx (along x_f) and dy (along y_f)
// whose centre lies on the element's axis at `distance` in front of the feed
// point: columns feed + distance z_f, (dx / 2) x_f, (dy / 2) y_f.
Eigen::Matrix3d blocking_ellipse(const Eigen::Vector3d& feed, const Eigen::Matrix3d& frame, double distance,
                                 double dx, double dy);

// Why an ellipse cannot block anything, or nothing when it can: its centre
// must be finite, each semi-axis a vector of positive finite length, and
// the two axes not parallel (the ellipse must span a plane).
std::optional<std::string> ellipse_refusal(const Eigen::Matrix3d& ellipse);

// The blockage cell of a blocking element, {1, [], ellipse}.
platform::Value blockage_cell(const Eigen::Matrix3d& ellipse);

// The ellipse of a blockage cell whose flag is 1, when it holds one.
std::optional<Eigen::Matrix3d> stored_ellipse(const platform::Value& blockage);

// --- the dialog -----------------------------------------------------------------------
//
// `horn_blockage()` opens the dialog for the element selected in the cos-q
// feed window, filled from that element (distance 0, diameters for its
// exponents) and waits until OK, Cancel or the close box. `set_horn_blockage()`
// then stores what OK accepted in the window's element cell, or clears the
// blockage box when the dialog was left any other way, and closes the
// dialog. Only the feed window's OK publishes the element cell.
void horn_blockage();
void set_horn_blockage();

} // namespace feed
