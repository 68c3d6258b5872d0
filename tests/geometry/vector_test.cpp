/*
 * Checks column-wise helpers on 3 x N arrays, where each column is one vector: vdot, vmag and
 * vnorm give products, lengths and unit vectors, and repla gives the point where a line meets a
 * plane. Wrong shapes throw, while a division by zero stays in its own column as a non-finite
 * value.
 */
#include "geometry/vector.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using geometry::repla;
using geometry::vdot;
using geometry::vmag;
using geometry::vnorm;
using cd = std::complex<double>;

TEST(VectorHelpers, WorkedValues) {
    EXPECT_DOUBLE_EQ(vdot(Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(4, 5, 6))(0), 32.0);
    EXPECT_DOUBLE_EQ(vmag(Eigen::Vector3d(3, 4, 0))(0), 5.0);
    EXPECT_EQ(vnorm(Eigen::Vector3d(0, 0, 2)), Eigen::Matrix3Xd(Eigen::Vector3d(0, 0, 1)));
}

TEST(VectorHelpers, ColumnByColumn) {
    Eigen::Matrix3Xd u(3, 3), v(3, 3);
    // The comma initialiser fills row by row, so the columns of u are (1, 0, 0), (0, 3, 4) and (2,
    // 0, -1).
    u << 1, 0, 2, 0, 3, 0, 0, 4, -1;
    v << 2, 1, 1, 1, 1, 1, 5, 1, 1;
    EXPECT_EQ(vdot(u, v), Eigen::RowVector3d(2, 7, 1));
    const Eigen::RowVectorXd m = vmag(u);
    EXPECT_EQ(m, Eigen::RowVector3d(1, 5, std::sqrt(5.0)));
    const Eigen::Matrix3Xd n = vnorm(u);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(n.col(j).norm(), 1.0, 1e-15);
    EXPECT_EQ(n.col(1), Eigen::Vector3d(0, 0.6, 0.8));
}

TEST(VectorHelpers, EmptyArraysKeepTheirLayout) {
    const Eigen::Matrix3Xd u(3, 0);
    EXPECT_EQ(vdot(u, u).cols(), 0);
    EXPECT_EQ(vmag(u).cols(), 0);
    EXPECT_EQ(vnorm(u).rows(), 3);
    EXPECT_EQ(vnorm(u).cols(), 0);
}

TEST(VectorHelpers, RowsPastTheThirdTakeNoPart) {
    Eigen::MatrixXd u(4, 2);
    u << 3, 1, 4, 0, 0, 0, 100, 100;
    EXPECT_EQ(vmag(u), Eigen::RowVector2d(5, 1));
    EXPECT_EQ(vnorm(u).rows(), 3);
    EXPECT_EQ(vdot(u, u), Eigen::RowVector2d(25, 1));
}

TEST(VectorHelpers, ComplexValuesAreNotConjugated) {
    // The square of i is -1, and the root of that is i again. With a conjugated product both the
    // dot product and the length would be 1.
    const Eigen::Vector3cd i(cd(0, 1), 0, 0);
    EXPECT_EQ(vdot(i, i)(0), cd(-1, 0));
    const cd m = vmag(i)(0);
    EXPECT_NEAR(m.real(), 0.0, 1e-15);
    EXPECT_NEAR(m.imag(), 1.0, 1e-15);
}

TEST(VectorHelpers, ZeroColumnGivesNotANumberOnlyThere) {
    Eigen::Matrix3Xd u(3, 2);
    u << 1, 0, 0, 0, 0, 0;
    const Eigen::Matrix3Xd n = vnorm(u);
    EXPECT_EQ(n.col(0), Eigen::Vector3d(1, 0, 0));
    // Each element is 0 / 0 here; the length itself is a plain 0.
    EXPECT_TRUE(n.col(1).array().isNaN().all());
    EXPECT_EQ(vmag(u)(1), 0.0);
}

TEST(VectorHelpers, ScalarOperandMultipliesEveryElement) {
    Eigen::Matrix<double, 1, 1> s;
    s << 2;
    const Eigen::RowVectorXd y = vdot(s, Eigen::Vector3d(1, 2, 3));
    ASSERT_EQ(y.size(), 1);
    EXPECT_EQ(y(0), 12.0);
}

TEST(VectorHelpers, MalformedArraysAreErrors) {
    EXPECT_THROW(vmag(Eigen::RowVector3d(1, 2, 3)), platform::RuntimeError);
    EXPECT_THROW(vnorm(Eigen::MatrixXd(2, 4)), platform::RuntimeError);
    EXPECT_THROW(vdot(Eigen::Matrix3Xd(3, 2), Eigen::Matrix3Xd(3, 3)), platform::RuntimeError);
}

TEST(Repla, LineMeetsPlane) {
    // The line R + t v meets the plane through P with normal u at t = ((P - R) . u) / (v . u) =
    // -12 / -6 = 2, which gives z = 5 - 2 * 2 = 1. Neither v nor u needs unit length.
    const Eigen::Vector3d Q =
        repla(Eigen::Vector3d(1, 2, 5), Eigen::Vector3d(0, 0, -2), Eigen::Vector3d(0, 0, 1),
              Eigen::Vector3d(0, 0, 3));
    EXPECT_EQ(Q, Eigen::Vector3d(1, 2, 1));
}

TEST(Repla, ColumnsAreIndependentAndFollowTheirOrder) {
    Eigen::Matrix3Xd R(3, 2), v(3, 2), P(3, 2), u(3, 2);
    R << 1, 0, 2, 0, 5, 0;
    v << 0, 1, 0, 1, -2, 1;
    P << 0, 3, 0, 0, 1, 0;
    u << 0, 1, 0, 0, 3, 0;
    // The second column starts at the origin along (1, 1, 1) and meets the plane x = 3 at (3, 3,
    // 3).
    const Eigen::Matrix3Xd Q = repla(R, v, P, u);
    EXPECT_EQ(Q.col(0), Eigen::Vector3d(1, 2, 1));
    EXPECT_EQ(Q.col(1), Eigen::Vector3d(3, 3, 3));
    const Eigen::Matrix3Xd Qs = repla(R.rowwise().reverse(), v.rowwise().reverse(),
                                      P.rowwise().reverse(), u.rowwise().reverse());
    EXPECT_EQ(Qs.col(0), Q.col(1));
    EXPECT_EQ(Qs.col(1), Q.col(0));
}

TEST(Repla, LineOnItsPlaneStaysPut) {
    const Eigen::Vector3d R(2, 1, 1);
    EXPECT_EQ(repla(R, Eigen::Vector3d(1, 1, 1), Eigen::Vector3d(0, 0, 1), Eigen::Vector3d(0, 0, 1)), R);
}

TEST(Repla, ParallelLineGivesNonFiniteColumnNotAnError) {
    Eigen::Matrix3Xd R(3, 2), v(3, 2), P(3, 2), u(3, 2);
    R << 0, 1, 0, 2, 1, 5;
    v << 1, 0, 0, 0, 0, -2;
    P << 0, 0, 0, 0, 0, 1;
    u << 0, 0, 0, 0, 1, 3;
    const Eigen::Matrix3Xd Q = repla(R, v, P, u);
    EXPECT_FALSE(Q.col(0).allFinite());
    // The first line runs along x at height 1 above the plane z = 0, so t is -1 / 0 and x becomes
    // infinite, while the second column is computed as usual.
    EXPECT_TRUE(std::isinf(Q(0, 0)));
    EXPECT_EQ(Q.col(1), Eigen::Vector3d(1, 2, 1));
}

TEST(Repla, NoLinesGiveNoPoints) {
    const Eigen::Matrix3Xd e(3, 0);
    EXPECT_EQ(repla(e, e, e, e).cols(), 0);
}

TEST(Repla, MismatchedColumnsAreAnError) {
    // R agrees with v and P with u; only the two pairs differ in width.
    EXPECT_THROW(repla(Eigen::Matrix3Xd::Zero(3, 2), Eigen::Matrix3Xd::Ones(3, 2),
                       Eigen::Matrix3Xd::Zero(3, 3), Eigen::Matrix3Xd::Ones(3, 3)),
                 platform::RuntimeError);
}
