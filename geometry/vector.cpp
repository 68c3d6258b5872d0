/*
 * Holds the two error raisers that the header's templates call, and the line-plane intersection
 * built on vdot.
 */
#include "geometry/vector.hpp"

#include "platform/error.hpp"

namespace geometry {

namespace detail {
void raiseTooFewRows() { TOVRA_RAISE("Index exceeds matrix dimensions."); }
void raiseSizeMismatch() { TOVRA_RAISE("Matrix dimensions must agree."); }
} // namespace detail

Eigen::Matrix3Xd repla(const Eigen::MatrixXd& R, const Eigen::MatrixXd& v, const Eigen::MatrixXd& P,
                       const Eigen::MatrixXd& u) {
    if (P.rows() != R.rows() || P.cols() != R.cols()) detail::raiseSizeMismatch();
    const Eigen::MatrixXd PR = P - R;
    // For R = (0, 0, 0), v = (0, 0, 2), P = (0, 0, 4) and u = (0, 0, 1), lambda is 4 / 2 = 2 and Q
    // is (0, 0, 4).
    const Eigen::RowVectorXd lambda = (vdot(u, PR).array() / vdot(u, v).array()).matrix();
    // Needed although vdot checks rows too: it takes a 1 x 1 v as a scalar, which has no rows 2
    // and 3 to use below.
    if (R.rows() < 3 || v.rows() < 3) detail::raiseTooFewRows();
    if (R.cols() != lambda.cols() || v.cols() != lambda.cols()) detail::raiseSizeMismatch();
    Eigen::Matrix3Xd Q(3, R.cols());
    // No row of an array without columns is taken (its data pointer is null).
    if (R.cols() == 0) return Q;
    for (int k = 0; k < 3; ++k) Q.row(k) = (R.row(k).array() + lambda.array() * v.row(k).array()).matrix();
    return Q;
}

} // namespace geometry
