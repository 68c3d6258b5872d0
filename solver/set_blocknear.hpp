// Blockage of the paths between two sets of points by a blocking ellipse.
#pragma once

#include "solver/kernel_types.hpp"
#include "solver/pair_weights.hpp"

namespace solver {

// BL(n, m) = 1e-6 when the segment from Pc(n,:) to Pcp(m,:) passes within
// the ellipse, else 1. The ellipse (columns: centre c, semi-axis vectors a
// and b) is judged at the point of the line nearest to its centre: with u the
// unit vector from p to q and r = c - p, the offset ro = r - u (r . u) gives
// E = (a . ro)^2 / |a|^4 + (b . ro)^2 / |b|^4, and the path is blocked when
// E < 1 and that nearest point lies between the two points,
// 0 < r . u < |q - p|. Coincident points or a zero semi-axis give NaN and
// count as free. Raises an error when either set is empty.
Eigen::MatrixXd set_blocknear(RealIn Pc, RealIn Pcp, const Eigen::Matrix3d& blockellipse);

// The product over the ellipses, in order, of their set_blocknear weights,
// stored by exception (rows: Pcr, columns: Pco).
PairWeights blockageWeights(RealIn Pcr, RealIn Pco, const std::vector<Eigen::Matrix3d>& ellipses);

} // namespace solver
