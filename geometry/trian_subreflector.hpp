// Subreflector mesh of a dual system, mapped from a main-reflector mesh: node
// i of PS is where the line from node i of P through the main focus (the
// origin) meets the subreflector; triangle k of TS is triangle k of T with
// its last two nodes exchanged, so the rings, sextants and rim carry over and
// the winding reverses.
//
// `trian_subreflector(P, T)` reads the geometry window; it is split into the
// pure mapping and a core that takes what the window holds. Wiring, in the
// window's order: read `raypath` UserData -> input.datart, `popsubreflector`
// Value -> input.popsubreflector, and for the Values 6 and 7 only
// `interfocal` and `tiltfocal` (String, str2num) -> input.interfocal,
// input.tiltfocal (degrees).
#pragma once

#include "geometry/mesh.hpp"
#include "geometry/subreflector_type.hpp"

#include "platform/value.hpp"

namespace geometry {

struct SubreflectorMapping {
    SubreflectorType type = SubreflectorType::Cass; // Cass .. GregConf
    double raypath = 0;                             // path-length constant of the design
    Eigen::Vector3d feed = Eigen::Vector3d::Zero(); // conic types: the secondary focus F'
    // Paraboloidal types: the rays are mapped with F' placed again from the
    // interfocal distance and tilt (radians), and the axis F'/|F'|.
    double fs = 0, tilt = 0;
};

// Refuses (RuntimeError) the type None, a zero interfocal distance for the
// paraboloidal types, and a design whose rays miss the subreflector for some
// node (infinite or not-a-number points are never returned).
Mesh trian_subreflector(const Nodes& P, const Triangles& T, const SubreflectorMapping& m);

struct TrianSubreflectorInput {
    platform::Value datart;    // UserData of `raypath`
    double popsubreflector = 2; // Value of `popsubreflector`
    double interfocal = 0;     // types 6 and 7 only
    double tiltfocal = 0;      // types 6 and 7 only, degrees
};

// The mapping the window's state describes (refuses a missing `datart` or a
// Value outside 2..7).
SubreflectorMapping subreflectorMapping(const TrianSubreflectorInput& in);

Mesh trian_subreflector_core(const Nodes& P, const Triangles& T, const TrianSubreflectorInput& in);

} // namespace geometry
