// Placement of one cos-q element relative to the surface the feed illuminates.
//
// From the element's feed point and aim point the placement builds its frame,
// measures the half-angles under which the rim of the first surface is seen in
// the element's offset and transverse planes, turns the element's edge tapers
// into exponents (so that each plane stays the stored number of dB down at the
// nearer rim edge) and computes the gain constant. The edge taper is what an
// element keeps; its exponents follow the geometry.
//
// Window wiring (the named functions `set_position` and `set_new_position`
// take no arguments): they fill PositionInput from
//   nodes    <- `surfacedata`{1}{1, 6}, the nodes of surface row 1
//   element  <- str2num of the String of `array_nelements` (set_position only;
//               set_new_position uses 1)
//   elements <- the UserData of the figure `array` (set_position) or
//               element 11 of the window's working feed record, the UserData
//               of `array_feeddata` (set_new_position)
//   feed, target <- the selected element's feed and aim points in that cell
// then run the set-up core of set_cosq_feed.hpp with the half-angles and
// exponents the placement found. Both cores run before anything is written;
// the writes (element cell, working feed record, texts, preview) go into the
// feed window only. The main window's records change only at the window's OK.
#pragma once

#include "feed/f_cosq.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <complex>

namespace feed {

struct PositionInput {
    Nodes nodes;                                    // N x 3, global x, y, z
    int element = 1;                                // 1-based element number
    platform::Value elements;                       // the element cell being edited
    Eigen::Vector3d feed = Eigen::Vector3d::Zero();   // feed point
    Eigen::Vector3d target = Eigen::Vector3d::Zero(); // aim point
};

struct PositionOutput {
    // The element cell with slots 1 to 6 and 8 of the element written.
    platform::Value elements;
    // The arguments of set_cosq_feed, in its order.
    double thoff = 0.0; // rim half-angle, offset plane (x_f-z_f), radians
    double thtra = 0.0; // rim half-angle, transverse plane (y_f-z_f), radians
    double qoff = 0.0;
    double qtra = 0.0;
    Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
    std::complex<double> gcons;
};

// Places element `in.element` with the edge tapers of its slot 10k+8.
PositionOutput set_position_core(const PositionInput& in);
// Places element 1 of a new feed with 12 dB tapers in both planes (written
// into slot 18).
PositionOutput set_new_position_core(const PositionInput& in);

// The element frame [x_f y_f z_f] for an element at `feed` aimed at `target`:
// the x-reference rule (geometry/x_reference_frame.hpp). An aim point equal to the
// feed point, or a non-finite one, is refused.
Eigen::Matrix3d aim_frame(const Eigen::Vector3d& feed, const Eigen::Vector3d& target);

struct RimAngles {
    double thoff = 0.0;
    double thtra = 0.0;
};
// The rim half-angles seen from `feed` about the axis z_f. Rim nodes are
// chosen by global coordinates: the offset pair are the first nodes of
// largest and smallest x within the band -|ym - 0.1 xmax| <= y <= |ym + 0.1 xmax|,
// the transverse pair the first nodes of largest and smallest y within
// -|xm - 0.1 ymax| <= x <= |xm + 0.1 ymax|; each half-angle is the smaller of
// its pair's angles from the axis.
RimAngles rim_half_angles(const Nodes& nodes, const Eigen::Vector3d& feed, const Eigen::Vector3d& zf);

} // namespace feed
