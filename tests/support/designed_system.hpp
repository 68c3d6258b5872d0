// A reflector system designed by the geometry cores as the geometry window
// leaves it before OK: the paraboloid row (focal length 1) and, for a dual
// system, the Cassegrain subreflector row and datart, ready to mesh.
#pragma once

#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/trian_surfaces.hpp"

namespace testsupport {

// `type` 1 is a single paraboloid, any other a Cassegrain system of
// eccentricity `e`; `record` is the geometry record the design starts from.
inline geometry::TrianSurfacesInput designedSystem(double type, int nrings, int nringssub, double offset = 0,
                                                   double sizex = 1, double sizey = 1,
                                                   double e = geometry::SetSubreflectorInput{}.e,
                                                   const platform::Value& record = {}) {
    geometry::TrianSurfacesInput in;
    in.focal = 1;
    in.offset = offset;
    in.sizex = sizex;
    in.sizey = sizey;
    in.nrings = nrings;
    in.nringssub = nringssub;
    in.popsubreflector = type;
    geometry::SetParabolicInput p;
    p.f = 1;
    p.hoff = offset;
    p.dx = sizex;
    p.dy = sizey;
    p.popreflector = type == 1 ? 2 : 3;
    p.surfacedata = record;
    in.surfacedata = geometry::set_parabolic_core(p).surfacedata;
    if (type != 1) {
        geometry::SetSubreflectorInput s;
        s.e = e;
        s.type = "cass";
        s.offset = offset;
        s.sizex = sizex;
        s.sizey = sizey;
        s.surfacedata = in.surfacedata;
        const auto r = geometry::set_subreflector_core(s);
        in.surfacedata = r.surfacedata;
        in.subreflector.datart = r.datart;
        in.subreflector.popsubreflector = r.popsubreflector;
    }
    return in;
}

} // namespace testsupport
