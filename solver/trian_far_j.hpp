// Far fields of electric and magnetic surface currents given per triangle.
#pragma once

#include "solver/kernel_types.hpp"

namespace solver {

struct FarEH {
    Eigen::MatrixXcd E; // n_ob x 3
    Eigen::MatrixXcd H; // n_ob x 3
};

// One-point rule per triangle: area times current times the phase at the
// centroid (vertex order and normal do not matter). Results are the fields
// times r exp(+j k r) (phase referred to the origin), in Cartesian
// components, built from their theta and phi components. Each row of r_obs is
// normalised first (a zero row gives NaN). beta is the wavenumber k.
FarEH trian_far_j(RealIn P, RealIn T, ComplexIn J, RealIn r_obs, double beta);
FarEH trian_far_m(RealIn P, RealIn T, ComplexIn M, RealIn r_obs, double beta);

} // namespace solver
