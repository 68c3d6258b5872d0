// The weak-triangle trim before a PO integration.
#pragma once

#include "solver/kernel_types.hpp"

namespace solver {

struct TrimmedTriangles {
    Eigen::MatrixXd Ts;   // surviving rows of T
    Eigen::MatrixXd P_is; // the same rows of the directions
    Eigen::MatrixXcd H_is; // the same rows of the field
};

// Keeps, in input order, the triangles whose incident field magnitude lies
// less than 20 dB below the strongest (strictly above one tenth of it). A
// field that is zero (or not a number) everywhere keeps nothing. NaN rows
// never survive: the maximum and the floors ignore NaN.
TrimmedTriangles elimina_triangulos(RealIn T, RealIn P_i, ComplexIn H_i);

} // namespace solver
