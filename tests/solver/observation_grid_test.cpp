#include "solver/observation_grid.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using solver::FarRanges;
using solver::NearRanges;
constexpr double kDeg = 0.017453292519943295;
const Eigen::Matrix3d kI = Eigen::Matrix3d::Identity();

Eigen::RowVector3d dir(double thDeg, double phDeg) {
    const double t = thDeg * kDeg, p = phDeg * kDeg;
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

TEST(FarGrid, PresetsOfTheFourCutKinds) {
    // The far-field window's presets of each kind.
    const solver::FarGrid phiCut = solver::farfield_grid(1, {0, 0, 1, 0, 10, 51}, kI);
    ASSERT_EQ(phiCut.r.rows(), 51);
    for (int k = 0; k < 51; ++k) EXPECT_LT((phiCut.r.row(k) - dir(10.0 * k / 50, 0)).norm(), 1e-15) << k;
    EXPECT_EQ(phiCut.r(50, 2), std::cos(10 * kDeg));

    const solver::FarGrid thetaCut = solver::farfield_grid(2, {0, 360, 73, 10, 10, 1}, kI);
    ASSERT_EQ(thetaCut.r.rows(), 73);
    for (int k = 0; k < 73; ++k) EXPECT_LT((thetaCut.r.row(k) - dir(10, 5.0 * k)).norm(), 1e-15) << k;
    // Both ends are included, so the first and last directions coincide.
    EXPECT_LT((thetaCut.r.row(0) - thetaCut.r.row(72)).norm(), 1e-15);

    const solver::FarGrid uv = solver::farfield_grid(3, {-0.5, 0.5, 21, -0.5, 0.5, 21}, kI);
    ASSERT_EQ(uv.r.rows(), 441);
    EXPECT_TRUE(uv.visible.all());
    EXPECT_EQ(uv.r.row(0), Eigen::RowVector3d(-0.5, -0.5, std::sqrt(0.5)));
    EXPECT_EQ(uv.r.row(20).head(2), Eigen::RowVector2d(0.5, -0.5)); // u runs fastest
    EXPECT_EQ(uv.r(21, 0), -0.5);
    EXPECT_NEAR(uv.r(21, 1), -0.45, 1e-16);
    // u = v = 0 is +z with phi = 0 and theta = 0.
    const solver::FarGrid centre = solver::farfield_grid(3, {-1, 1, 3, -1, 1, 3}, kI);
    EXPECT_EQ(centre.r.row(4), Eigen::RowVector3d(0, 0, 1));
    EXPECT_EQ(centre.cph(4), 1.0);
    EXPECT_EQ(centre.sph(4), 0.0);
    EXPECT_EQ(centre.sth(4), 0.0);

    const solver::FarGrid xs = solver::farfield_grid(4, {0, 360, 21, 0, 180, 21}, kI);
    ASSERT_EQ(xs.r.rows(), 441);
    for (int k = 0; k < 441; ++k) EXPECT_NEAR(xs.r.row(k).norm(), 1.0, 1e-15);
    // Beta = 0 is +x for every alpha: theta 90 degrees, phi 0.
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(xs.r.row(i), Eigen::RowVector3d(1, 0, 0)) << i;
        EXPECT_EQ(xs.cth(i), 0.0);
        EXPECT_EQ(xs.cph(i), 1.0);
    }
}

TEST(FarGrid, RowOrderAndSamplingEdgeCases) {
    // u-v grid nu = 3, nv = 2: u samples 1, 2, 3 at v sample 1, then at v sample 2.
    const solver::FarGrid uv = solver::farfield_grid(3, {-0.2, 0.2, 3, 0.1, 0.3, 2}, kI);
    ASSERT_EQ(uv.r.rows(), 6);
    const double u[] = {-0.2, 0.0, 0.2}, v[] = {0.1, 0.3};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(uv.r(i + 3 * j, 0), u[i], 1e-16);
            EXPECT_EQ(uv.r(i + 3 * j, 1), v[j]);
        }
    // X-symmetry: alpha = 90, beta = 90 degrees is +z (theta 0).
    const solver::FarGrid xs = solver::farfield_grid(4, {0, 90, 2, 0, 90, 2}, kI);
    EXPECT_LT((xs.r.row(3) - Eigen::RowVector3d(0, 0, 1)).norm(), 1e-15);
    EXPECT_NEAR(xs.cth(3), 1.0, 1e-15);
    // alpha fastest: row 1 is alpha = 90 at beta = 0, row 2 alpha = 0 at beta = 90 (+y).
    EXPECT_LT((xs.r.row(2) - Eigen::RowVector3d(0, 1, 0)).norm(), 1e-15);

    // A count of 1 gives the end value; kind 1 ignores u1 and nu, kind 2 v1 and nv.
    const solver::FarGrid one = solver::farfield_grid(1, {77, 30, 5, 12, 20, 1}, kI);
    ASSERT_EQ(one.r.rows(), 1);
    EXPECT_LT((one.r.row(0) - dir(20, 30)).norm(), 1e-15);
    EXPECT_EQ(solver::farfield_grid(2, {0, 90, 4, -3, 15, 9}, kI).r, solver::farfield_grid(2, {0, 90, 4, 8, 15, 1}, kI).r);
    // Downward ranges keep the typed order; equal ends give copies.
    const solver::FarGrid down = solver::farfield_grid(1, {0, 0, 1, 10, -10, 3}, kI);
    EXPECT_LT((down.r.row(0) - dir(10, 0)).norm(), 1e-15);
    EXPECT_LT((down.r.row(2) - dir(-10, 0)).norm(), 1e-15);
    const solver::FarGrid same = solver::farfield_grid(2, {45, 45, 4, 0, 30, 1}, kI);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(same.r.row(k), same.r.row(0));

    // u^2 + v^2 > 1 lies outside visible space.
    const solver::FarGrid wide = solver::farfield_grid(3, {0, 1, 2, 0, 1.5, 2}, kI);
    EXPECT_TRUE(wide.visible(0));
    EXPECT_TRUE(wide.visible(1));  // (1, 0) on the horizon
    EXPECT_FALSE(wide.visible(2)); // (0, 1.5)
    EXPECT_FALSE(wide.visible(3)); // (1, 1.5)
    EXPECT_TRUE(std::isfinite(wide.sth(3)));
}

TEST(FarGrid, AnalysisFrameTurnsThePhiAndThetaCutsOnly) {
    // Frame: x_a = y, y_a = z, z_a = x.
    Eigen::Matrix3d F;
    F << 0, 0, 1, 1, 0, 0, 0, 1, 0;
    const solver::FarGrid g = solver::farfield_grid(1, {0, 30, 1, 0, 40, 5}, F);
    const solver::FarGrid l = solver::farfield_grid(1, {0, 30, 1, 0, 40, 5}, kI);
    for (int k = 0; k < 5; ++k) {
        const Eigen::Vector3d p = l.r.row(k).transpose();
        EXPECT_LT((g.r.row(k).transpose() - F * p).norm(), 1e-15);
        // The angles stay those of the cut in the frame.
        EXPECT_EQ(g.cth(k), l.cth(k));
        EXPECT_EQ(g.sph(k), l.sph(k));
    }
    EXPECT_EQ(g.frame, F);
    EXPECT_EQ(solver::farfield_grid(3, {-0.5, 0.5, 3, -0.5, 0.5, 3}, F).r,
              solver::farfield_grid(3, {-0.5, 0.5, 3, -0.5, 0.5, 3}, kI).r);
    EXPECT_EQ(solver::farfield_grid(4, {0, 90, 3, 0, 90, 3}, F).frame, kI);
}

TEST(FarGrid, RefusedRequests) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Eigen::Matrix3d skew = kI;
    skew(0, 1) = 0.1;
    struct Case {
        const char* name;
        int cut;
        FarRanges q;
        Eigen::Matrix3d frame;
    };
    const Case cases[] = {
        {"kind 0", 0, {}, kI},
        {"kind 5", 5, {}, kI},
        {"count 0", 1, {0, 0, 1, 0, 10, 0}, kI},
        {"unused count 0", 1, {0, 0, 0, 0, 10, 51}, kI},
        {"count 1.5", 3, {0, 1, 1.5, 0, 1, 3}, kI},
        {"negative count", 4, {0, 1, 3, 0, 1, -2}, kI},
        {"NaN start", 2, {nan, 360, 73, 10, 10, 1}, kI},
        {"infinite end", 1, {0, 0, 1, 0, inf, 51}, kI},
        {"infinite count", 3, {0, 1, inf, 0, 1, 3}, kI},
        {"too many points", 3, {-1, 1, 1e4, -1, 1, 1e4}, kI},
        {"frame not orthonormal", 1, {0, 0, 1, 0, 10, 51}, skew},
        {"frame not finite", 2, {0, 360, 73, 10, 10, 1}, Eigen::Matrix3d::Constant(nan)},
    };
    for (const Case& c : cases) EXPECT_THROW(solver::farfield_grid(c.cut, c.q, c.frame), platform::RuntimeError) << c.name;
    // A frame is not needed, so not checked, by the grids.
    EXPECT_NO_THROW(solver::farfield_grid(3, {0, 0.1, 2, 0, 0.1, 2}, skew));
}

TEST(NearPoints, KindsAndRowOrder) {
    // XY plane, x 0..2 in 3, y 0..1 in 2, z fixed at 0.5: y fastest.
    const Eigen::MatrixXd xy = solver::nearfield_points(4, {0, 2, 3, 0, 1, 2, 9, 0.5, 1});
    Eigen::MatrixXd e(6, 3);
    e << 0, 0, 0.5, 0, 1, 0.5, 1, 0, 0.5, 1, 1, 0.5, 2, 0, 0.5, 2, 1, 0.5;
    EXPECT_EQ(xy, e);
    // YZ plane: z fastest.
    Eigen::MatrixXd yz(4, 3);
    yz << 0, 0, 3, 0, 0, 4, 0, 1, 3, 0, 1, 4;
    EXPECT_EQ(solver::nearfield_points(6, {7, 0, 1, 0, 1, 2, 3, 4, 2}), yz);
    // XZ plane: z fastest.
    Eigen::MatrixXd xz(4, 3);
    xz << 1, 5, -1, 1, 5, 1, 2, 5, -1, 2, 5, 1;
    EXPECT_EQ(solver::nearfield_points(5, {1, 2, 2, 0, 5, 1, -1, 1, 2}), xz);
    // Axis samples: a held axis takes its end entry (x1 = 5 is not used).
    const Eigen::MatrixXd ys = solver::nearfield_points(1, {5, 2, 1, -1, 1, 5, 0, 3, 1});
    ASSERT_EQ(ys.rows(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ys.row(i), Eigen::RowVector3d(2, -1 + 0.5 * i, 3));
    const Eigen::MatrixXd xs = solver::nearfield_points(2, {1, -1, 3, 0, 4, 1, 0, 6, 1});
    EXPECT_EQ(xs.col(0), Eigen::Vector3d(1, 0, -1)); // descending, as typed
    const Eigen::MatrixXd zs = solver::nearfield_points(3, {0, 0, 1, 0, 0, 1, 2, 2, 3});
    Eigen::MatrixXd ze = Eigen::MatrixXd::Zero(3, 3);
    ze.col(2).setConstant(2);
    EXPECT_EQ(zs, ze);
    // A sampled axis with one point: its end entry.
    const Eigen::MatrixXd line = solver::nearfield_points(4, {0, 3, 1, 0, 50, 51, 0, 1, 1});
    ASSERT_EQ(line.rows(), 51);
    EXPECT_TRUE((line.col(0).array() == 3).all());
    EXPECT_EQ(line(50, 1), 50);
    // A count of 2 gives exactly both entries.
    EXPECT_EQ(solver::nearfield_points(2, {0.1, 0.7, 2, 0, 0, 1, 0, 0, 1}).col(0), Eigen::Vector2d(0.1, 0.7));
}

TEST(NearPoints, RefusedRequests) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int cut;
        NearRanges q;
    };
    const Case cases[] = {
        {"kind 0", 0, {}},
        {"kind 7", 7, {}},
        {"count 0 on the sampled axis", 1, {0, 0, 1, 0, 1, 0, 0, 0, 1}},
        {"fractional count", 4, {0, 1, 2.5, 0, 1, 3, 0, 0, 1}},
        {"held axis with 3 points", 1, {0, 1, 3, 0, 1, 5, 0, 0, 1}},
        {"held z with 2 points", 4, {0, 1, 3, 0, 1, 5, 0, 1, 2}},
        {"NaN entry", 6, {0, 0, 1, 0, 1, 3, nan, 1, 3}},
        {"too many points", 4, {0, 1, 1e4, 0, 1, 1e4, 0, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_THROW(solver::nearfield_points(c.cut, c.q), platform::RuntimeError) << c.name;
}

} // namespace
