// Reflector systems designed and meshed by the geometry cores, lengths in
// wavelengths, as the geometry window's OK leaves them: a centred single
// paraboloid and a centred Cassegrain. Shared by the physics tests and the
// driver benchmark.
#pragma once

#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/trian_surfaces.hpp"

#include "platform/value.hpp"

namespace solver_test {

namespace detail {
inline geometry::TrianSurfacesInput centredMesh(double f, double D, int rings, double popreflector) {
    geometry::SetParabolicInput p;
    p.f = f;
    p.hoff = 0;
    p.dx = p.dy = D;
    p.popreflector = popreflector;
    geometry::TrianSurfacesInput m;
    m.focal = f;
    m.offset = 0;
    m.sizex = m.sizey = D;
    m.nrings = rings;
    m.popsubreflector = 1;
    m.surfacedata = geometry::set_parabolic_core(p).surfacedata;
    return m;
}
} // namespace detail

// Focal length f, aperture diameter D, `rings` rings of triangles.
inline platform::Value centredParaboloid(double f, double D, int rings) {
    return geometry::trian_surfaces_core(detail::centredMesh(f, D, rings, 2)).surfacedata;
}

// The paraboloid above with a hyperboloidal subreflector of interfocal
// distance fs and eccentricity e; `ringsSub` rings of the mesh mapped onto
// the subreflector.
inline platform::Value centredCassegrain(double f, double D, int rings, int ringsSub, double fs = 9, double e = 2) {
    geometry::TrianSurfacesInput m = detail::centredMesh(f, D, rings, 3);
    m.nringssub = ringsSub;
    geometry::SetSubreflectorInput s;
    s.fs = fs;
    s.e = e;
    s.type = "cass";
    s.focal = f;
    s.offset = 0;
    s.sizex = s.sizey = D;
    s.surfacedata = m.surfacedata;
    const geometry::SetSubreflectorResult sub = geometry::set_subreflector_core(s);
    m.surfacedata = sub.surfacedata;
    m.subreflector.datart = sub.datart;
    m.popsubreflector = m.subreflector.popsubreflector = sub.popsubreflector;
    return geometry::trian_surfaces_core(m).surfacedata;
}

} // namespace solver_test
