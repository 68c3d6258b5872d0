// Physical-optics far field of a triangulated surface.
#pragma once

#include "solver/kernel_types.hpp"

namespace solver {

// The far-zone electric field (nr x 3, Cartesian) that the PO currents
// J = 2 n x Hi of the triangles radiate in the directions `r`, with
// exp(-j k R) / R left out and the phase referred to the global origin (a
// triangle contributes with exp(+j k Pc . r)). Each triangle's current is
// integrated exactly by trian_i with the incident phase varying along p_i.
// `r` is used as given (never normalised). No lit test: every triangle given
// radiates.
Eigen::MatrixXcd trian_farpo(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn r);

} // namespace solver
