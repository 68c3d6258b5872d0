// PTD fields of all rim edges of one surface lit by one source.
#pragma once

#include "solver/kernel_types.hpp"

namespace solver {

// ind_Te: K rim triangles (1-based rows of Trad, p_i and Hi); Aristas: K x 2
// rim edges (1-based node rows), row k the edge of triangle ind_Te(k) as end
// node then start node in the triangle's node order. Each edge's frame: vz
// along the edge (column 2 to column 1), vy the rim triangle's unit normal,
// vx = vy x vz into the triangle (the edge kernel turns vy and vz to the
// face the wave arrives on, so the node order does not change the field);
// the edge is lit by the field stored for its rim triangle, used at the edge
// as it is. Index entries out of range raise the run time's index error
// before anything is summed.

// Far zone: sums over edges, in rim order, per direction of `r`; E with
// exp(-j k R) / R left out and the phase referred to the global origin,
// H = r x E / eta, and the unit direction of Re(E x conj(H)).
FieldsEHP ptd_sup_radiada_far(RealIn ind_Te, RealIn Aristas, RealIn Prad, RealIn Trad, RealIn p_i, ComplexIn Hi,
                              RealIn r, double wavelength);

// At points: each edge's far-zone field in the direction w from its midpoint
// to the point, referred to that midpoint, times exp(-j k R) / R from the
// midpoint; H = w x E / eta with each edge's own w. Moving surface and points
// together leaves the result unchanged.
FieldsEHP ptd_sup_radiada_near(RealIn ind_Te, RealIn Aristas, RealIn Prad, RealIn Trad, RealIn p_i, ComplexIn Hi,
                               RealIn Pco, double wavelength);

} // namespace solver
