// Physical-optics fields of a triangulated surface at observation points.
#pragma once

#include "solver/kernel_types.hpp"
#include "solver/pair_weights.hpp"

namespace solver {

// E, H and the unit direction of Re(E x conj(H)) (each Np x 3) that the PO
// currents of the triangles radiate at the points `Pcp`. Every triangle
// radiates its far-zone field from its own centroid along the exact
// centroid-to-point direction u, times exp(-j k R) / R (absolute phase): there
// is no near-zone correction close to the surface and no lit test.
FieldsEHP trian_nearpo(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp);

// The same with the contribution of triangle t at point i multiplied by
// blo(t, i) (Ns x Np or larger; the leading block is read). All-one weights
// give exactly trian_nearpo.
FieldsEHP trian_nearpo_array(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp,
                             RealIn blo);
// The same with weights stored by exception (the current solver's blockage).
FieldsEHP trian_nearpo_array(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp,
                             const PairWeights& blo);

} // namespace solver
