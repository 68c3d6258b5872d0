// The x-reference frame and the numbers of a file-defined surface row,
// against hand-derived values.
#include "geometry/file_surface.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Eigen::Vector3d;

namespace {

geometry::Nodes nodes(std::initializer_list<std::array<double, 3>> rows) {
    geometry::Nodes P(static_cast<Eigen::Index>(rows.size()), 3);
    Eigen::Index i = 0;
    for (const auto& r : rows) P.row(i++) << r[0], r[1], r[2];
    return P;
}

void expectNear(const Vector3d& got, const Vector3d& want, const char* what) {
    EXPECT_LT((got - want).norm(), 1e-12) << what << ": got " << got.transpose() << ", want " << want.transpose();
}

} // namespace

TEST(XReferenceFrame, AxesOfTheHandTable) {
    struct Case {
        Vector3d feed, target, x, y, z;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, -5}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {{0, 0, 0}, {3, 0, 4}, {0.8, 0, -0.6}, {0, 1, 0}, {0.6, 0, 0.8}},
        {{0, 0, 0}, {0, 3, 4}, {1, 0, 0}, {0, 0.8, -0.6}, {0, 0.6, 0.8}},
        // Along x the rule takes (1, 0, 1) as its reference.
        {{0, 0, 0}, {4, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 2, 3}, {-2, 2, 3}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const Eigen::Matrix3d f = geometry::aimFrame(c.feed, c.target);
        expectNear(f.col(0), c.x, "x_f");
        expectNear(f.col(1), c.y, "y_f");
        expectNear(f.col(2), c.z, "z_f");
        EXPECT_NEAR(f.determinant(), 1.0, 1e-12) << "right-handed";
    }
}

TEST(XReferenceFrame, EveryOctantGivesAnOrthonormalRightHandedFrame) {
    for (int s = 0; s < 8; ++s) {
        const Vector3d axis((s & 1) ? -0.3 : 0.3, (s & 2) ? -2.0 : 2.0, (s & 4) ? -7.0 : 7.0);
        const Eigen::Matrix3d f = geometry::xReferenceFrame(axis);
        EXPECT_LT((f.transpose() * f - Eigen::Matrix3d::Identity()).norm(), 1e-14) << axis.transpose();
        EXPECT_NEAR(f.determinant(), 1.0, 1e-14);
        expectNear(f.col(2), axis.normalized(), "z_f is the axis");
        // x_f is the global x projected on the plane normal to the axis.
        const Vector3d px = Vector3d(1, 0, 0) - axis.normalized() * axis.normalized()(0);
        expectNear(f.col(0), px.normalized(), "x_f");
    }
}

TEST(XReferenceFrame, RefusesAnAimPointOnTheFeedAndNonFiniteAxes) {
    EXPECT_THROW(geometry::aimFrame({1, 2, 3}, {1, 2, 3}), platform::RuntimeError);
    EXPECT_THROW(geometry::xReferenceFrame({0, 0, 0}), platform::RuntimeError);
    EXPECT_THROW(geometry::xReferenceFrame({std::nan(""), 0, 1}), platform::RuntimeError);
    try {
        geometry::aimFrame({0, 0, 0}, {0, 0, 0});
    } catch (const platform::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "The aim point equals the feed point: the feed has no direction.");
    }
}

TEST(FileSurface, DefaultAimPointFromTheCentralStrip) {
    struct Case {
        const char* name;
        geometry::Nodes P;
        Vector3d aim;
    };
    const Case cases[] = {
        {"strip -0.4..0.6 holds the first two", nodes({{0, -1, 0}, {0, 1, 0}, {1, 0, 0}}), {0, 0, 0}},
        {"strip -1.1..0.9 with ymax negative", nodes({{0, -3, 0}, {0, -1, 0}, {2, -2, 0}}), {0, -2, 0}},
        {"one node is its own aim", nodes({{0.1, 0.2, 3}}), {0.1, 0.2, 3}},
        // The strip across x, -10.5..9.7, misses every node: the global y
        // extremes (10.2, -4, 0) and (10.1, -6, 0) serve instead.
        {"empty strip falls back to all nodes", nodes({{10, -5, 0}, {10.2, -4, 0}, {10.1, -6, 0}}), {10.15, -5, 0}},
    };
    for (const Case& c : cases) expectNear(geometry::defaultAimPoint(c.P), c.aim, c.name);

    // Two strip nodes share the largest y: the first in file order counts.
    const geometry::StripExtremes e = geometry::centralStripExtremes(nodes({{0, 1, 7}, {0.01, 1, 9}, {0, -1, 0}}));
    EXPECT_EQ(e.ymax, Vector3d(0, 1, 7));
    EXPECT_THROW(geometry::centralStripExtremes(geometry::Nodes(0, 3)), platform::RuntimeError);
}

TEST(FileSurface, HalfAnglesAndEllipse) {
    const geometry::Nodes P = nodes({{-1, 0, 1}, {1, 0, 1}, {0, -2, 1}, {0, 2, 1}, {0, 0, 1}});
    const Vector3d z(0, 0, 1);
    geometry::Subtend s = geometry::subtendedHalfAngles(P, {0.5, 0, 0}, z);
    // atan(0.5) towards (1, 0, 1), atan(1.5) towards (-1, 0, 1).
    EXPECT_NEAR(s.x, std::atan(0.5), 1e-15);
    EXPECT_NEAR(s.y, std::acos(1 / std::sqrt(0.25 + 4 + 1)), 1e-15);
    EXPECT_EQ(s.ellipse.Sc, Vector3d(0, 0, 1));
    EXPECT_EQ(s.ellipse.Sa, Vector3d(1, 0, 0));
    EXPECT_EQ(s.ellipse.Sb, Vector3d(0, 2, 0));

    s = geometry::subtendedHalfAngles(P, {0, 0, 0}, z);
    EXPECT_NEAR(s.x, M_PI / 4, 1e-15);
    EXPECT_NEAR(s.y, std::acos(1 / std::sqrt(5.0)), 1e-15);

    // A feed on an extreme node: that node has no direction, the other counts.
    s = geometry::subtendedHalfAngles(P, {1, 0, 1}, z);
    EXPECT_NEAR(s.x, M_PI / 2, 1e-15);
    // A node behind the feed gives an angle above pi/2.
    s = geometry::subtendedHalfAngles(nodes({{0, 0, -1}}), {0, 0, 0}, z);
    EXPECT_NEAR(s.x, M_PI, 1e-15);
    s = geometry::subtendedHalfAngles(nodes({{0, 0, 1}}), {0, 0, 1}, z);
    EXPECT_TRUE(std::isnan(s.x) && std::isnan(s.y)) << "one node on the feed has no half-angle";
}

// Nodes exactly on a skew axis, at distances where the rounded cosine comes
// out one ulp above 1: the clamp keeps the angle real and zero.
TEST(FileSurface, NodeOnTheAxisGivesZeroNotNaN) {
    struct Case {
        Vector3d axis;
        double t;
    };
    const Case cases[] = {
        {{-0.82109361271069092, 0.27046243662747216, 0.13969429740419326}, 1.1235779824475989},
        {{0.5271131713395738, 0.49841840479797361, 0.52983560310761524}, 9.7379192077089662},
        {{0.15702330605680248, 0.85189817165995008, 0.057104311691267062}, 0.31854128437251772},
    };
    for (const Case& c : cases) {
        const Vector3d node = c.t * c.axis;
        const geometry::Subtend s =
            geometry::subtendedHalfAngles(nodes({{node(0), node(1), node(2)}}), {0, 0, 0}, c.axis);
        EXPECT_EQ(s.x, 0.0) << c.t;
        EXPECT_EQ(s.y, 0.0) << c.t;
    }
}

TEST(FileSurface, ApertureBox) {
    EXPECT_EQ(geometry::apertureBox(nodes({{0, 0, 5}, {2, -1, 7}, {1, 3, 9}})), Eigen::RowVector4d(0, 2, -1, 3));
    EXPECT_EQ(geometry::apertureBox(nodes({{4, 5, 6}})), Eigen::RowVector4d(4, 4, 5, 5));
    EXPECT_THROW(geometry::apertureBox(geometry::Nodes(0, 3)), platform::RuntimeError);
}
