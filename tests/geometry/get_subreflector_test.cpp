#include "geometry/get_subreflector.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using geometry::ComponentPoints;
using geometry::get_subreflector1;
using geometry::get_subreflector2;
using geometry::get_subreflector3;
using geometry::get_subreflector4;

namespace {

Eigen::Vector3d point(const ComponentPoints& s, Eigen::Index k = 0) {
    return {s.xs(k), s.ys(k), s.zs(k)};
}

void expectNear(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double tol = 1e-12) {
    EXPECT_LT((a - b).norm(), tol) << "got " << a.transpose() << ", want " << b.transpose();
}

} // namespace

// The Cassegrain and Gregorian starts (f = 1, fs = 0.9, tilt 0; e = 2 and
// e = 0.5) and the paraboloid rule, as worked through by hand.
TEST(SubreflectorPoints, WorkedValues) {
    expectNear(point(get_subreflector1(0.0, 0.0, -1.0, 0, 0, -0.9, 2.45)), {0, 0, -0.225});
    expectNear(point(get_subreflector2(0.0, 0.0, 1.0, 0, 0, -0.9, 0.45)), {0, 0, -0.225});
    expectNear(get_subreflector4(0, 0, 1, 0, 0, -0.9, 0.45), {0, 0, -0.225});
    expectNear(point(get_subreflector1(2.0, 0.0, 0.0, 0, 0, -0.9, 2.45)), {0.675, 0, 0});
    expectNear(point(get_subreflector1(0.0, 0.0, -1.0, 0, 0, -0.9, 3.8)), {0, 0, 0.45});
    expectNear(point(get_subreflector2(0.0, 0.0, 1.0, 0, 0, -0.9, 1.8)), {0, 0, 0.45});
    expectNear(point(get_subreflector3(3.0, 0.0, -4.0, 0.0, 0.0, -2.0, 0.0, 0.0, -1.0, 3.8)),
               {-0.6, 0, 0.8});
    expectNear(point(get_subreflector3(0.0, 0.0, -1.0, 0.0, 0.0, -2.0, 0.0, 0.0, -1.0, 3.0)),
               {0, 0, 0.5});
}

// Main-reflector points on the paraboloid z = -f + (x^2 + y^2)/(4f), seen
// through the main focus, for the path-length and conic properties.
class ConicSubreflector : public ::testing::Test {
protected:
    static constexpr double f = 1.0, fs = 0.9;
    const Eigen::Vector3d F{-fs * std::sin(0.1), 0.0, -fs * std::cos(0.1)};

    Eigen::ArrayXXd xm, ym, zm;
    void SetUp() override {
        std::mt19937 gen(7);
        // A dish around the axis: the inverse hyperboloid catches only rays
        // near it.
        std::uniform_real_distribution<double> u(-0.3, 0.3);
        const int n = 200;
        xm.resize(1, n);
        ym.resize(1, n);
        for (int k = 0; k < n; ++k) {
            xm(k) = u(gen);
            ym(k) = u(gen);
        }
        zm = -f + (xm.square() + ym.square()) / (4 * f);
    }

    // Total path: aperture plane z = 0 down to M, on to S, on to F'.
    double totalPath(const ComponentPoints& s, Eigen::Index k) const {
        const Eigen::Vector3d M(xm(k), ym(k), zm(k)), S = point(s, k);
        return -M.z() + (M - S).norm() + (S - F).norm();
    }
};

struct ConicCase {
    const char* name;
    double e;
    double raypath; // 2f + fs/e, or 2f - fs/e for the inverse hyperboloid
    double dl;
};

TEST_F(ConicSubreflector, EqualTotalPathAndFocalDistances) {
    const ConicCase cases[] = {
        {"cass", 2.0, 2 * f + fs / 2.0, fs / 2.0},
        {"cass_inv", 2.0, 2 * f - fs / 2.0, -fs / 2.0},
        {"greg", 0.5, 2 * f + fs / 0.5, fs / 0.5},
    };
    for (const ConicCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentPoints s = get_subreflector1(xm, ym, zm, F(0), F(1), F(2), c.raypath);
        ASSERT_EQ(s.xs.cols(), xm.cols());
        for (Eigen::Index k = 0; k < xm.cols(); ++k) {
            EXPECT_NEAR(totalPath(s, k), c.raypath, 1e-12);
            const Eigen::Vector3d S = point(s, k);
            if (c.e > 1)
                // Hyperboloid: |SF'| - |SO| = dl (dl < 0: the branch nearer F').
                EXPECT_NEAR((S - F).norm() - S.norm(), c.dl, 1e-12);
            else
                // Ellipsoid: |SO| + |SF'| = dl.
                EXPECT_NEAR(S.norm() + (S - F).norm(), c.dl, 1e-12);
            // S lies on the line from M through the origin.
            const Eigen::Vector3d M(xm(k), ym(k), zm(k));
            EXPECT_LT(S.cross(M).norm(), 1e-12);
        }
    }
}

TEST_F(ConicSubreflector, RayRuleMeetsTheSameConic) {
    // A point found along the ray from F' lies on the conic that the
    // constant-path rule traces.
    for (double dl : {0.45, 1.8, -0.45}) {
        SCOPED_TRACE(dl);
        Eigen::ArrayXXd ix(1, 3), iz(1, 3);
        const double t[] = {-0.1, 0.05, 0.3};
        for (int k = 0; k < 3; ++k) {
            ix(k) = std::sin(t[k]);
            iz(k) = std::cos(t[k]);
        }
        const ComponentPoints s = get_subreflector2(ix, 0.0, iz, F(0), F(1), F(2), dl);
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d S = point(s, k);
            const double c = (S - F).dot(Eigen::Vector3d(ix(k), 0, iz(k)));
            EXPECT_NEAR(S.norm(), std::abs(dl - c), 1e-12);
            expectNear(get_subreflector4(ix(k), 0, iz(k), F(0), F(1), F(2), dl), S);
        }
    }
}

TEST(SubreflectorPoints, ParaboloidFocusesParallelToItsAxis) {
    // Points beyond the origin (c > 0) lie on a paraboloid with focus at the
    // origin and axis r: |S| + r.(P0 - S) is the constant raypath.
    const Eigen::Vector3d r = Eigen::Vector3d(-0.3, 0, -1).normalized();
    const Eigen::Vector3d P0 = 0.9 * r;
    Eigen::ArrayXXd xm(1, 4), zm(1, 4);
    xm << 0.2, 0.5, 0.8, 1.1;
    zm = -1 + xm.square() / 4;
    const ComponentPoints s =
        get_subreflector3(xm, 0.0, zm, P0(0), P0(1), P0(2), r(0), r(1), r(2), 2.0);
    for (int k = 0; k < 4; ++k) {
        const Eigen::Vector3d S = point(s, k);
        const Eigen::Vector3d M(xm(k), 0, zm(k));
        EXPECT_GT(S.dot(-M), 0);
        EXPECT_NEAR(S.norm() + r.dot(P0 - S), 2.0, 1e-12);
    }
}

TEST(SubreflectorPoints, ShapesFollowTheInputs) {
    const Eigen::ArrayXXd row = Eigen::ArrayXd::LinSpaced(1000, 0.1, 1.0).transpose();
    const ComponentPoints s = get_subreflector1(row, 0.0, -1 + row.square() / 4, 0, 0, -0.9, 2.45);
    EXPECT_EQ(s.xs.rows(), 1);
    EXPECT_EQ(s.xs.cols(), 1000);
    EXPECT_EQ(s.ys.cols(), 1000);
    const Eigen::ArrayXXd empty(0, 0);
    const ComponentPoints e = get_subreflector1(empty, empty, empty, 0, 0, -0.9, 2.45);
    EXPECT_EQ(e.xs.size(), 0);
    EXPECT_EQ(e.zs.size(), 0);
}

TEST(SubreflectorPoints, MismatchedComponentsAreAnError) {
    EXPECT_THROW(get_subreflector1(Eigen::ArrayXXd::Zero(1, 3), Eigen::ArrayXXd::Zero(1, 2), 0.0, 0,
                                   0, -0.9, 2.45),
                 platform::RuntimeError);
}

TEST(SubreflectorPoints, DegenerateRaysGiveNonFinitePointsNotErrors) {
    const ComponentPoints origin =
        get_subreflector3(0.0, 0.0, 0.0, 0.0, 0.0, -2.0, 0.0, 0.0, -1.0, 3.0);
    EXPECT_TRUE(std::isnan(origin.xs(0)) && std::isnan(origin.ys(0)) && std::isnan(origin.zs(0)));
    // A ray along the axis r (i.r = 1).
    const ComponentPoints axial =
        get_subreflector3(0.0, 0.0, 1.0, 0.0, 0.0, -2.0, 0.0, 0.0, -1.0, 3.0);
    EXPECT_FALSE(std::isfinite(axial.zs(0)));
    EXPECT_TRUE(std::isnan(point(get_subreflector1(0.0, 0.0, 0.0, 0, 0, -0.9, 2.45)).x()));
}

TEST(SubreflectorPoints, DirectionsAreUsedAsGiven) {
    // A direction of length 2 misses the conic: no normalisation.
    const Eigen::Vector3d S = point(get_subreflector2(0.0, 0.0, 2.0, 0, 0, -0.9, 0.45));
    EXPECT_GT(std::abs(((S - Eigen::Vector3d(0, 0, -0.9)).norm() - S.norm()) - 0.45), 1e-3);
}
