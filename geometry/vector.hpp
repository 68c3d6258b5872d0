// Column-wise vector arithmetic on 3 x N arrays: column j is one vector, rows
// 1 to 3 its x, y and z components; rows past the third take no part. Real
// and complex arrays alike; complex values are never conjugated, so
// vdot([i;0;0], [i;0;0]) is -1 and vmag([i;0;0]) is i.
//
// Each helper is a few whole-row operations with no loop over columns, and
// the sums run in the fixed order (x + y) + z, so results do not depend on
// how a caller splits its columns.
#pragma once

#include <Eigen/Dense>

#include <type_traits>

namespace geometry {

namespace detail {
[[noreturn]] void raiseTooFewRows();
[[noreturn]] void raiseSizeMismatch();

template <typename D>
void requireThreeRows(const Eigen::MatrixBase<D>& u) {
    if (u.rows() < 3) raiseTooFewRows();
}
} // namespace detail

template <typename Scalar>
using RowOf = Eigen::Matrix<Scalar, 1, Eigen::Dynamic>;
template <typename Scalar>
using VectorsOf = Eigen::Matrix<Scalar, 3, Eigen::Dynamic>;

// y(j) = (u(1,j) v(1,j) + u(2,j) v(2,j)) + u(3,j) v(3,j). Both arrays have
// the same size, or one of them is 1 x 1 and multiplies every element of the
// other.
template <typename DU, typename DV>
RowOf<typename DU::Scalar> vdot(const Eigen::MatrixBase<DU>& u, const Eigen::MatrixBase<DV>& v) {
    static_assert(std::is_same_v<typename DU::Scalar, typename DV::Scalar>,
                  "vdot takes two arrays of one scalar type");
    const bool uScalar = u.rows() == 1 && u.cols() == 1;
    const bool vScalar = v.rows() == 1 && v.cols() == 1;
    // The rows of an array with no columns start at a null pointer, and
    // stepping it to row 1 is undefined, so no row is taken.
    if (uScalar && !vScalar) {
        detail::requireThreeRows(v);
        if (v.cols() == 0) return RowOf<typename DU::Scalar>(1, 0);
        const auto s = u(0, 0);
        return ((s * v.row(0).array() + s * v.row(1).array()) + s * v.row(2).array()).matrix();
    }
    if (vScalar && !uScalar) {
        detail::requireThreeRows(u);
        if (u.cols() == 0) return RowOf<typename DU::Scalar>(1, 0);
        const auto s = v(0, 0);
        return ((u.row(0).array() * s + u.row(1).array() * s) + u.row(2).array() * s).matrix();
    }
    if (u.rows() != v.rows() || u.cols() != v.cols()) detail::raiseSizeMismatch();
    detail::requireThreeRows(u);
    if (u.cols() == 0) return RowOf<typename DU::Scalar>(1, 0);
    return ((u.row(0).array() * v.row(0).array() + u.row(1).array() * v.row(1).array()) +
            u.row(2).array() * v.row(2).array())
        .matrix();
}

// y(j) = sqrt((u(1,j)^2 + u(2,j)^2) + u(3,j)^2), squares as plain products:
// the Euclidean length of real columns, the principal complex root for
// complex ones.
template <typename D>
RowOf<typename D::Scalar> vmag(const Eigen::MatrixBase<D>& u) {
    detail::requireThreeRows(u);
    if (u.cols() == 0) return RowOf<typename D::Scalar>(1, 0);
    return ((u.row(0).array().square() + u.row(1).array().square()) + u.row(2).array().square())
        .sqrt()
        .matrix();
}

// Column j of u divided by its vmag value. A zero column has no direction and
// gives not-a-number in all three rows; guarding against it is the caller's
// matter, as it knows what a zero vector means there.
template <typename D>
VectorsOf<typename D::Scalar> vnorm(const Eigen::MatrixBase<D>& u) {
    const RowOf<typename D::Scalar> m = vmag(u);
    VectorsOf<typename D::Scalar> y(3, u.cols());
    if (u.cols() == 0) return y;
    y.row(0) = (u.row(0).array() / m.array()).matrix();
    y.row(1) = (u.row(1).array() / m.array()).matrix();
    y.row(2) = (u.row(2).array() / m.array()).matrix();
    return y;
}

// u x v of two 3-vectors, real or complex or one of each, with neither
// operand conjugated. Eigen's cross() returns conj(u x v) for complex
// vectors, which turns the hand of a circularly polarised field: field code
// takes its products of complex vectors from here.
template <typename DU, typename DV>
Eigen::Matrix<decltype(typename DU::Scalar() * typename DV::Scalar()), 3, 1> crossc(const Eigen::MatrixBase<DU>& u,
                                                                                  const Eigen::MatrixBase<DV>& v) {
    return {u(1) * v(2) - u(2) * v(1), u(2) * v(0) - u(0) * v(2), u(0) * v(1) - u(1) * v(0)};
}

// Intersection of line j (point R(:,j), direction v(:,j)) with plane j
// (point P(:,j), normal u(:,j)), for all j at once: Q = R + lambda v with
// lambda = vdot(u, P - R) ./ vdot(u, v). Neither direction nor normal needs
// unit length. A line parallel to its plane gives an infinite or
// not-a-number column, leaving the other columns intact.
Eigen::Matrix3Xd repla(const Eigen::MatrixXd& R, const Eigen::MatrixXd& v, const Eigen::MatrixXd& P,
                       const Eigen::MatrixXd& u);

} // namespace geometry
