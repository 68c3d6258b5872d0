// Complete fields of electric and magnetic surface currents at points.
#pragma once

#include "solver/kernel_types.hpp"

namespace solver {

struct NearHE {
    Eigen::MatrixXcd H; // n_ob x 3, first result
    Eigen::MatrixXcd E; // n_ob x 3
};

// Each triangle is a current element at its centroid r_nc with moment
// current density times Area; its full field (1/d, 1/d^2, 1/d^3 terms, no
// far-zone approximation) is summed at every point of r_obs, triangles in
// increasing order. beta is the wavenumber k. A point at a centroid gives a
// NaN row. n_tr is the element count of Area.
NearHE trian_near_he_j(ComplexIn J, RealIn r_obs, double beta, RealIn Area, RealIn r_nc);
NearHE trian_near_he_m(ComplexIn M, RealIn r_obs, double beta, RealIn Area, RealIn r_nc);
// Both kinds on the same triangles: entry by entry the sum of the two above.
NearHE trian_near_he_jm(ComplexIn J, ComplexIn M, RealIn r_obs, double beta, RealIn Area, RealIn r_nc);

} // namespace solver
