// Design equations of the single offset paraboloid: the only reflector of a
// single system and the main reflector of every dual system.
//
// Design frame: the focus is the origin, the axis z, the vertex (0, 0, -f);
// a point (x, 0, z) of the offset plane lies on the surface when
// z = -f + x^2/(4f). Angles at the focus run from -z towards +x; the point
// seen at angle theta lies at 2f/(1 + cos theta) and has x = 2f tan(theta/2).
//
// `set_parabolic(f, hoff, dx, dy)` of the geometry window is split in two:
// this pure core, and the window function that reads the controls, calls it
// and writes its results. Wiring, in the window's order:
//   1. write `focal`, `offset`, `sizex`, `sizey` (String) <- result.focal,
//      .offset, .sizex, .sizey (num2str), before anything is computed;
//   2. write `angleoff`, `anglesub`, `anglesubt`, `sizedish`, `target`
//      (String) <- result.angleoff, .anglesub, .anglesubt, .sizedish, .target;
//   3. read the window's working geometry record (`parabolic_surfacedata`
//      UserData), then `c_blockage_sub` Value, then the working geometry kind
//      (`parabolic_kind` Value) -> input.surfacedata, .c_blockage_sub,
//      .popreflector;
//   4. write the working geometry record <- result.surfacedata.
// The main window's `surfacedata` and `popreflector` change only at OK.
// The core runs before step 1, so a refused design (it raises a RuntimeError
// whose message the window shows) changes no field and no record.
#pragma once

#include "geometry/surface_record.hpp"

#include "platform/value.hpp"

namespace geometry {

// Every derived quantity of the design, in the order it is computed.
struct ParabolicDesign {
    Eigen::Vector3d upperRim = Eigen::Vector3d::Zero(); // (xu, yu, zu)
    Eigen::Vector3d lowerRim = Eigen::Vector3d::Zero(); // (xd, yd, zd)
    double thup = 0, thdo = 0;   // angles of the rim points at the focus
    double thoff = 0;            // offset angle: direction of the feed axis
    double thsub = 0;            // angle subtended in the offset plane
    double thsubt = 0;           // angle subtended in the transverse plane
    double r1 = 0, r2 = 0;       // focus to the lower and the upper rim point
    double dishsize = 0;         // chord between the rim points
    double target = 0;           // x of the aim point, 2f tan(thoff/2)
    // Surface row: feed [0;0;0], frame, aim point, thsub/2, thsubt/2, ellipse.
    DesignRow row;
};

// The numbers alone. Refuses (RuntimeError) a zero focal length and
// non-finite arguments; any other geometry is computed as given.
ParabolicDesign parabolic_design(double f, double hoff, double dx, double dy);

struct SetParabolicInput {
    // Arguments.
    double f = 1, hoff = 0, dx = 1, dy = 1;
    // Read after the fields are written (wiring step 3), in this order.
    platform::Value surfacedata;   // UserData of `surfacedata`
    double c_blockage_sub = 0;     // Value of `c_blockage_sub`: 0 writes the rim ellipse
    double popreflector = 2;       // Value of `popreflector`: 2 single (row 1), else row 2
};

struct SetParabolicResult {
    // Field texts, in the order written (num2str of each).
    double focal = 0, offset = 0, sizex = 0, sizey = 0;
    double angleoff = 0, anglesub = 0, anglesubt = 0; // degrees
    double sizedish = 0;
    double target = 0;
    // The whole record for the UserData of `surfacedata`.
    platform::Value surfacedata;
    // Row written: 1 for a single system, 2 for a dual one.
    std::size_t surfaceRow = 1;
    ParabolicDesign design;
};

SetParabolicResult set_parabolic_core(const SetParabolicInput& in);

} // namespace geometry
