#include "geometry/frame_rules.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// The cross product written out, so expectations do not come from Eigen's.
Vector3d crossByHand(const Vector3d& a, const Vector3d& b) {
    return {a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0)};
}

void expectOrthonormalRightHanded(const Matrix3d& f, const char* name) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double d = f(0, i) * f(0, j) + f(1, i) * f(1, j) + f(2, i) * f(2, j);
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15) << name << " columns " << i << ", " << j;
        }
    EXPECT_LT((crossByHand(f.col(0), f.col(1)) - f.col(2)).cwiseAbs().maxCoeff(), 1e-15) << name;
}

TEST(XReferenceFrame, GeneralAxisIsGlobalXProjectedAndAxisAlongXTakesTheFallback) {
    // Off the x line, with s = sqrt(z2^2 + z3^2): y_f = (0, z3, -z2) / s and
    // x_f = (s, -z1 z2 / s, -z1 z3 / s), the global x axis projected onto the
    // plane normal to z_f.
    for (const Vector3d& aim : {Vector3d(1, 2, 3), Vector3d(-1, -1, 0.5), Vector3d(0.2, 0, -4), Vector3d(0, 0, 1)}) {
        const Vector3d z = aim.normalized();
        const double s = std::hypot(z(1), z(2));
        const Matrix3d f = geometry::aimFrame(Vector3d::Zero(), aim);
        EXPECT_LT((f.col(1) - Vector3d(0, z(2) / s, -z(1) / s)).norm(), 1e-15);
        EXPECT_LT((f.col(0) - Vector3d(s, -z(0) * z(1) / s, -z(0) * z(2) / s)).norm(), 1e-15);
        EXPECT_EQ(f.col(2), z);
        expectOrthonormalRightHanded(f, "x-reference");
    }
    // Along x the product with (1, 0, 0) is exactly zero: z_f x (1, 0, 1).
    const Matrix3d px = geometry::aimFrame(Vector3d(0, 0, 0), Vector3d(10, 0, 0));
    EXPECT_EQ(px.col(0), Vector3d(0, 0, 1));
    EXPECT_EQ(px.col(1), Vector3d(0, -1, 0));
    const Matrix3d mx = geometry::aimFrame(Vector3d(0, 0, 0), Vector3d(-10, 0, 0));
    EXPECT_EQ(mx.col(0), Vector3d(0, 0, 1));
    EXPECT_EQ(mx.col(1), Vector3d(0, 1, 0));
}

TEST(XReferenceFrame, PointsWithoutADirectionAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(geometry::aimFrame(Vector3d(1, 2, 3), Vector3d(1, 2, 3)), platform::RuntimeError);
    EXPECT_THROW(geometry::aimFrame(Vector3d(0, 0, 0), Vector3d(inf, 0, 0)), platform::RuntimeError);
    EXPECT_THROW(geometry::aimFrame(Vector3d(std::nan(""), 0, 0), Vector3d(1, 0, 0)), platform::RuntimeError);
}

TEST(ZReferenceFrame, PolarAndAzimuthalUnitVectorsAndTheTwoVerticalAxes) {
    const double pi = 3.141592653589793;
    for (double t : {10.0, 45.0, 90.0, 135.0, 170.0})
        for (double p : {-170.0, -90.0, 0.0, 30.0, 120.0}) {
            const double tr = t * pi / 180, pr = p * pi / 180;
            const Vector3d z(std::sin(tr) * std::cos(pr), std::sin(tr) * std::sin(pr), std::cos(tr));
            const Matrix3d f = geometry::zReferenceFrame(z);
            EXPECT_LT((f.col(0) - Vector3d(std::cos(tr) * std::cos(pr), std::cos(tr) * std::sin(pr), -std::sin(tr)))
                          .norm(),
                      1e-15);
            EXPECT_LT((f.col(1) - Vector3d(-std::sin(pr), std::cos(pr), 0)).norm(), 1e-15);
            expectOrthonormalRightHanded(f, "z-reference");
        }
    EXPECT_EQ(geometry::zReferenceFrame(Vector3d(0, 0, 1)), Matrix3d::Identity());
    const Matrix3d down = geometry::zReferenceFrame(Vector3d(0, 0, -1));
    EXPECT_EQ(down.col(0), Vector3d(1, 0, 0));
    EXPECT_EQ(down.col(1), Vector3d(0, -1, 0));
    // Merely close to the z line: no special case, the azimuth decides.
    const Matrix3d near = geometry::zReferenceFrame(Vector3d(0, 1e-12, 1).normalized());
    EXPECT_NEAR(near(0, 1), -1.0, 1e-15);
    // Rounding noise is no azimuth: an axis 7e-18 off +z towards -x is +z
    // (the rule alone would give x_f (-1, 0, 0)).
    EXPECT_EQ(geometry::zReferenceFrame(Vector3d(-7.035205016e-18, 0, 1)), Matrix3d::Identity());
    EXPECT_EQ(geometry::zReferenceFrame(Vector3d(1e-17, -1e-17, -1)), down);
}

// Axes whose small components square below the smallest double: the frames
// must still be unit and right-handed, with the directions the rule gives
// in the limit (worked by hand from the cross products).
TEST(FrameRulesNearTheAxes, TinyComponentsStillGiveUnitRightHandedFrames) {
    struct Case {
        const char* name;
        Matrix3d frame;
        Vector3d xf, yf;
    };
    const Case cases[] = {
        // Within rounding of the z line: that line's frame.
        {"z-reference (1e-170, 0, 1)", geometry::zReferenceFrame(Vector3d(1e-170, 0, 1)), {1, 0, 0}, {0, 1, 0}},
        {"z-reference (0, -1e-200, -1)", geometry::zReferenceFrame(Vector3d(0, -1e-200, -1)), {1, 0, 0}, {0, -1, 0}},
        // w = z_f x (1, 0, 0) = (0, 0, -1e-170) over its length.
        {"x-reference (1, 1e-170, 0)", geometry::xReferenceFrame(Vector3d(1, 1e-170, 0)), {1e-170, -1, 0}, {0, 0, -1}},
        {"x-reference (1e-200, 0, 1e-200)", geometry::xReferenceFrame(Vector3d(1e-200, 0, 1e-200)),
         {std::sqrt(0.5), 0, -std::sqrt(0.5)}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.frame.allFinite()) << c.name;
        EXPECT_LT((c.frame.col(0) - c.xf).cwiseAbs().maxCoeff(), 1e-15) << c.name;
        EXPECT_LT((c.frame.col(1) - c.yf).cwiseAbs().maxCoeff(), 1e-15) << c.name;
        expectOrthonormalRightHanded(c.frame, c.name);
    }
}

TEST(TurnAboutAxis, KeepsTheAxisAndUndoesItselfOverAFullTurn) {
    const Matrix3d base = geometry::aimFrame(Vector3d(0.3, -0.2, 0.1), Vector3d(-1, 2, 0.5));
    const Matrix3d q = geometry::turnAboutAxis(base, 90.0);
    // A right-handed quarter turn: x_f goes to y_f, y_f to -x_f, exactly.
    EXPECT_EQ(q.col(0), base.col(1));
    EXPECT_EQ(q.col(1), -base.col(0));
    EXPECT_EQ(q.col(2), base.col(2));
    EXPECT_LT((geometry::turnAboutAxis(q, 270.0) - base).cwiseAbs().maxCoeff(), 1e-15);
    const Matrix3d t = geometry::turnAboutAxis(base, 37.5);
    EXPECT_NEAR(geometry::turnBetween(base, t), 37.5, 1e-12);
    EXPECT_NEAR(geometry::turnBetween(base, geometry::turnAboutAxis(base, 200.0)), -160.0, 1e-12);
    expectOrthonormalRightHanded(t, "turned");
}

TEST(IsOrthonormalFrame, RefusesLeftHandedScaledAndNonFiniteFrames) {
    EXPECT_TRUE(geometry::isOrthonormalFrame(Matrix3d::Identity(), 1e-9));
    Matrix3d left = Matrix3d::Identity();
    left(2, 2) = -1;
    EXPECT_FALSE(geometry::isOrthonormalFrame(left, 1e-9));
    EXPECT_FALSE(geometry::isOrthonormalFrame(2.0 * Matrix3d::Identity(), 1e-9));
    Matrix3d nan = Matrix3d::Identity();
    nan(0, 1) = std::nan("");
    EXPECT_FALSE(geometry::isOrthonormalFrame(nan, 1e-9));
    Matrix3d off = Matrix3d::Identity();
    off(0, 1) = 1e-8;
    EXPECT_FALSE(geometry::isOrthonormalFrame(off, 1e-9));
    off(0, 1) = 1e-10;
    EXPECT_TRUE(geometry::isOrthonormalFrame(off, 1e-9));
}

} // namespace
