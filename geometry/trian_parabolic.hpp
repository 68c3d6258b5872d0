// Ring mesh of an offset paraboloid z = (x^2 + y^2)/(4F) - F whose rim
// projects onto the ellipse with centre (Ho, 0) and semi-axes Ra (x), Rb (y).
//
// Layout (what the solver, the rim finder and the subreflector mapping rely
// on):
// - node 1 is the centre (Ho, 0); ring r = 1..Nr holds 6r nodes, rows
//   3r(r-1)+2 .. 3r(r+1)+1, node m at parametric angle m pi/(3r):
//   x = Ho + (r/Nr) Ra cos, y = (r/Nr) Rb sin, starting on +x and running
//   counter-clockwise seen from +z; ring Nr is the rim;
// - ring r owns triangles 6(r-1)^2+1 .. 6r^2, sextant by sextant from +x;
//   within a sextant the r triangles with an edge on ring r come first, then
//   the r-1 with an edge on ring r-1;
// - every triangle is wound counter-clockwise seen from +z.
// Np = 1 + 3 Nr (Nr + 1) nodes, Nt = 6 Nr^2 triangles.
#pragma once

#include "geometry/mesh.hpp"

namespace geometry {

// Refuses (RuntimeError) Nr < 1 or a mesh too large to index, F = 0,
// non-positive semi-axes and non-finite arguments.
Mesh trian_parabolic(double Ra, double Rb, double F, double Ho, int Nr);

} // namespace geometry
