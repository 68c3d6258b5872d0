// Observation directions of the far-field cuts and observation points of the
// near-field cuts, built as whole arrays in the row order of the field table.
//
// Sampling of a range: n equally spaced values from start to end, both
// included, the last one the end value itself; a count of 1 gives the end
// value alone (platform::linspace).
#pragma once

#include <Eigen/Dense>

#include <cstddef>

namespace solver {

// The two sampling axes of a far-field request, as typed: start, end and
// number of points of each. Degrees for the phi-constant, theta-constant and
// X-symmetry cuts, direction cosines for the u-v grid.
struct FarRanges {
    double u1 = 0, u2 = 0, nu = 1;
    double v1 = 0, v2 = 10, nv = 51;
};

// x, y and z start, end and number of points of a near-field request, in
// the project's length unit.
struct NearRanges {
    double x1 = 0, x2 = 0, nx = 1;
    double y1 = 0, y2 = 0, ny = 1;
    double z1 = 0, z2 = 0, nz = 1;
};

// The most observation rows one request may have: each row costs a few
// hundred bytes per feed source, and a grid beyond this would exhaust memory
// long before the computation could finish.
inline constexpr double kMaxObservationRows = 1e7;

// Far cut kinds.
//   1 phi-constant cut: phi = u2, theta over the v range (u1, nu unused);
//   2 theta-constant cut: theta = v2, phi over the u range (v1, nv unused);
//   3 u-v grid: direction (u, v, sqrt(|1 - u^2 - v^2|)), u fastest;
//   4 X-symmetry grid: direction (cos b, cos a sin b, sin a sin b) for alpha
//     a over the u range and beta b over the v range, alpha fastest.
struct FarGrid {
    // N x 3 observation directions in global axes, one per table row.
    Eigen::MatrixXd r;
    // cos and sin of theta and phi of each row, the angles in which the
    // spherical components and the polarisation pair are taken: those of
    // the cut in the analysis frame (kinds 1 and 2), those of the row in
    // global axes (kinds 3 and 4).
    Eigen::VectorXd cth, sth, cph, sph;
    // False for u-v points with u^2 + v^2 > 1: they lie outside visible
    // space, no field is computed there and their angles are not used.
    Eigen::Array<bool, Eigen::Dynamic, 1> visible;
    // The axes of the components (columns x, y, z in global axes): the
    // analysis frame for kinds 1 and 2, the identity for kinds 3 and 4.
    Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
};

// The directions of far cut kind `cut`. Kinds 1 and 2 are turned by the
// analysis frame (columns the frame's unit vectors in global axes): a local
// direction p becomes F p, and the field is later taken back into the frame
// so that the cut and its polarisation are those seen in the frame. Raises
// platform::RuntimeError for a kind outside 1 to 4, for ranges that are not
// finite or counts that are not whole numbers of at least 1, for more than
// kMaxObservationRows rows, and (kinds 1 and 2) for a frame that is not
// orthonormal.
FarGrid farfield_grid(int cut, const FarRanges& ranges, const Eigen::Matrix3d& frame);

// Near cut kinds and the order of their points (x_j, y_i, z_k the samples):
//   1 samples along Y: (x, y_i, z);   2 along X: (x_j, y, z);
//   3 along Z: (x, y, z_k);
//   4 XY plane: row (j - 1) ny + i = (x_j, y_i, z), y fastest;
//   5 XZ plane: row (j - 1) nz + k = (x_j, y, z_k), z fastest;
//   6 YZ plane: row (i - 1) nz + k = (x, y_i, z_k), z fastest.
// Returns the N x 3 points in global axes. A held axis must have a count of
// 1 (its point is its end value). Raises platform::RuntimeError for a kind
// outside 1 to 6, non-finite ranges, counts that are not whole numbers of at
// least 1, a held axis with another count, and more than kMaxObservationRows
// points.
Eigen::MatrixXd nearfield_points(int cut, const NearRanges& ranges);

} // namespace solver
