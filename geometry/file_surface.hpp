// The numbers of a file-defined surface row: the central-strip extremes of
// its nodes, the default aim point, the half-angles the surface subtends
// from its feed with its blockage ellipse, and its aperture box. Pure
// functions; the file-surface window stores what they return.
#pragma once

#include "geometry/mesh.hpp"
#include "geometry/surface_record.hpp"

#include <Eigen/Dense>

namespace geometry {

// The extreme nodes of the central strips of a node table:
//   strip across x: -|xm - 0.1 ymax| <= x <= |xm + 0.1 ymax|, xm = (xmin + xmax) / 2
//   strip across y: -|ym - 0.1 xmax| <= y <= |ym + 0.1 xmax|, ym = (ymin + ymax) / 2
// ymax / ymin are the nodes of the strip across x with the largest and
// smallest y, xmax / xmin those of the strip across y with the largest and
// smallest x; a tie goes to the first node in file order. A strip that holds
// no node (a surface far off the axes) takes the extremes over all nodes, so
// every surface gets an answer. A table without nodes is refused.
struct StripExtremes {
    Eigen::Vector3d xmax, xmin, ymax, ymin;
};
StripExtremes centralStripExtremes(const Nodes& P);

// The midpoint of the y extremes: ymin + (ymax - ymin) / 2.
Eigen::Vector3d defaultAimPoint(const Nodes& P);

// Half-angles seen from `feed` about `axis`: for each pair of extremes the
// smaller angle between the axis and the direction to the node (a node on
// the feed point has no direction and is passed over; NaN only when both
// are). The cosine is clamped to [-1, 1]. The ellipse: centre midway between
// the x extremes, Sa to the x maximum, Sb to the y maximum.
struct Subtend {
    double x = 0.0;
    double y = 0.0;
    RimEllipse ellipse;
};
Subtend subtendedHalfAngles(const Nodes& P, const Eigen::Vector3d& feed, const Eigen::Vector3d& axis);

// [xmin xmax ymin ymax] of the nodes in global x and y.
Eigen::RowVector4d apertureBox(const Nodes& P);

} // namespace geometry
