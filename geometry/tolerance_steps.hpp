// The steps of the tolerance editor as pure functions on the `surface` cell
// matrix of a geometry record (geometry/surface_record.hpp): each takes the
// matrix and returns the changed copy, or raises RuntimeError with the
// message the window shows and changes nothing.
//
// Every move rebuilds the frame of the moved row from its feed point and
// target by the x-reference rule (geometry/x_reference_frame.hpp); the feed
// turn is the only step that keeps a frame that rule would not give.
#pragma once

#include "geometry/mesh.hpp"

#include "platform/value.hpp"

#include <Eigen/Dense>

#include <cstddef>

namespace geometry {

// The rim ellipse of a mesh from its nodes: the extreme nodes in the band
// about the line x = xm (y extremes) and about y = ym (x extremes), xm, ym the
// middles of the node extents, each band 0.1 times the other axis's largest
// coordinate wide on either side. A band that holds no node (a largest
// coordinate that is negative or 0) takes 0.1 times the largest magnitude
// instead, and failing that the nodes nearest the line, so the lengths are
// always defined. Nodes with a coordinate that is not finite take no part; a
// mesh with no other node is refused.
struct EllipseFit {
    double a = 0.0;                                     // half the x-extreme chord
    double b = 0.0;                                     // half the y-extreme chord
    Eigen::RowVector3d A = Eigen::RowVector3d::Zero();  // centre to the +x extreme
    Eigen::RowVector3d Pc = Eigen::RowVector3d::Zero(); // midpoint of the y extremes
};
EllipseFit find_ellipse(const Nodes& P);

// The turn by `degrees` about the global axis 'x', 'y' or 'z' through the
// origin, right-handed (v' = A v); whole quarter turns are exact.
Eigen::Matrix3d axisTurn(char axis, double degrees);

// Row n (1-based) moved rigidly by `step`: feed point, target, nodes and the
// rim ellipse's centre; the frame rebuilt.
platform::Value translateSurfaceRow(const platform::Value& surface, std::size_t n, const Eigen::Vector3d& step);

// Row n turned about a global axis through the origin: feed point, target,
// nodes and all three columns of the rim ellipse; the frame rebuilt.
platform::Value rotateSurfaceRow(const platform::Value& surface, std::size_t n, char axis, double degrees);

// The feed point, or the target, of row 1 moved by `step`; the frame
// rebuilt (which drops a turn of the feed about its axis).
platform::Value moveFeedPoint(const platform::Value& surface, const Eigen::Vector3d& step);
platform::Value moveTarget(const platform::Value& surface, const Eigen::Vector3d& step);

// The frame of row 1 turned about its own z_f by `degrees` (right-handed,
// x_f towards y_f), from the frame the row holds now.
platform::Value turnFeed(const platform::Value& surface, double degrees);

} // namespace geometry
