/*
 * Checks the triangulation of an elliptical, possibly offset cut of a paraboloid whose focus is at
 * the origin. The mesh is a centre node followed by Nr rings, ring r having 6r nodes; T numbers
 * the nodes from 1 while the rows of P count from 0. Several tests lean on that order to find a
 * ring and compare its nodes with the ellipse and paraboloid equations. Others check the triangles
 * by winding, shared edges and projected area.
 */
#include "geometry/trian_parabolic.hpp"

#include "mesh_checks.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using geometry::Mesh;
using geometry::trian_parabolic;

TEST(RingMesh, CountsAndRingLayout) {
    for (int Nr : {1, 2, 3, 10, 37}) {
        SCOPED_TRACE(Nr);
        const Mesh m = trian_parabolic(0.5, 0.3, 1.0, 0.2, Nr);
        EXPECT_EQ(m.P.rows(), 1 + 3 * Nr * (Nr + 1));
        EXPECT_EQ(m.T.rows(), 6 * Nr * Nr);
        EXPECT_EQ(m.P.cols(), 3);
        EXPECT_EQ(m.T.cols(), 3);
        EXPECT_GE(m.T.minCoeff(), 1);
        EXPECT_LE(m.T.maxCoeff(), m.P.rows());
    }
    const Mesh m10 = trian_parabolic(1, 1, 1, 0, 10);
    EXPECT_EQ(m10.P.rows(), 331);
    EXPECT_EQ(m10.T.rows(), 600);
}

TEST(RingMesh, OneRing) {
    const Mesh m = trian_parabolic(1, 1, 1, 0, 1);
    Eigen::MatrixXi T(6, 3);
    T << 1, 2, 3, 1, 3, 4, 1, 4, 5, 1, 5, 6, 1, 6, 7, 1, 7, 2;
    EXPECT_EQ(m.T, T);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(m.P(k + 1, 0), std::cos(k * std::numbers::pi / 3), 1e-15);
        EXPECT_NEAR(m.P(k + 1, 1), std::sin(k * std::numbers::pi / 3), 1e-15);
    }
}

TEST(RingMesh, TwoRingsTriangleOrder) {
    const Mesh m = trian_parabolic(1, 1, 1, 0, 2);
    Eigen::MatrixXi outer(18, 3);
    // Nodes 2 to 7 form ring 1 and 8 to 19 ring 2. Each sixth gives two triangles with an edge on
    // the outer ring, then one with an edge on the inner; the last sixth wraps round to nodes 8
    // and 2.
    outer << 8, 9, 2, 9, 10, 3, 9, 3, 2, 10, 11, 3, 11, 12, 4, 11, 4, 3, 12, 13, 4, 13, 14, 5, 13, 5,
        4, 14, 15, 5, 15, 16, 6, 15, 6, 5, 16, 17, 6, 17, 18, 7, 17, 7, 6, 18, 19, 7, 19, 8, 2, 19, 2,
        7;
    EXPECT_EQ(m.T.bottomRows(18), outer);
}

TEST(RingMesh, NodesOnTheirEllipsesAndTheParaboloid) {
    const double Ra = 0.8, Rb = 0.5, F = 1.3, Ho = 0.9;
    const int Nr = 12;
    const Mesh m = trian_parabolic(Ra, Rb, F, Ho, Nr);
    EXPECT_EQ(m.P.row(0), Eigen::RowVector3d(Ho, 0, Ho * Ho / (4 * F) - F));
    for (int r = 1; r <= Nr; ++r) {
        // Row of the ring's first node, after the centre and the smaller rings: 1, 7, 19 for r =
        // 1, 2, 3.
        const int first = 3 * r * (r - 1) + 1;
        const double s = double(r) / Nr;
        for (int k = 0; k < 6 * r; ++k) {
            const double x = m.P(first + k, 0), y = m.P(first + k, 1);
            // This is the ellipse parameter, not the polar angle; the two agree only where the
            // semi-axes are equal.
            const double t = k * std::numbers::pi / (3 * r);
            EXPECT_NEAR(x, Ho + s * Ra * std::cos(t), 1e-14);
            EXPECT_NEAR(y, s * Rb * std::sin(t), 1e-14);
            if (r == Nr) {
                EXPECT_NEAR(std::pow((x - Ho) / Ra, 2) + std::pow(y / Rb, 2), 1.0, 1e-14);
            }
        }
    }
    const int rim0 = 3 * Nr * (Nr - 1) + 1;
    EXPECT_EQ(m.P(rim0, 0), Ho + Ra);
    EXPECT_EQ(m.P(rim0, 1), 0.0);
    const Eigen::ArrayXd z = -F + (m.P.col(0).array().square() + m.P.col(1).array().square()) / (4 * F);
    EXPECT_LT((m.P.col(2).array() - z).abs().maxCoeff(), 1e-15);
}

TEST(RingMesh, ConsistentWindingAndOneRim) {
    const int Nr = 9;
    const Mesh m = trian_parabolic(0.7, 0.4, 1, 0.5, Nr);
    for (Eigen::Index t = 0; t < m.T.rows(); ++t) ASSERT_GT(meshcheck::normal(m, t).z(), 0) << t;
    // Inner edges are run once each way; the 6 Nr edges run only once join
    // consecutive rim nodes.
    const auto uses = meshcheck::directedEdges(m.T);
    // One more than the row index used elsewhere, because edges carry the 1-based numbers of T:
    // for Nr = 9 the rim is nodes 218 to 271.
    const int rim0 = 3 * Nr * (Nr - 1) + 2;
    int single = 0;
    for (const auto& [edge, n] : uses) {
        ASSERT_EQ(n, 1);
        if (uses.count({edge.second, edge.first})) continue;
        ++single;
        EXPECT_GE(edge.first, rim0);
        EXPECT_GE(edge.second, rim0);
    }
    EXPECT_EQ(single, 6 * Nr);
}

TEST(RingMesh, ProjectedAreaIsTheInscribedPolygon) {
    // The projection onto z = 0 covers exactly the 6 Nr-gon of the rim nodes,
    // the affine image of a regular polygon: (n/2) Ra Rb sin(2 pi / n).
    for (int Nr : {1, 4, 20}) {
        SCOPED_TRACE(Nr);
        const double Ra = 1.2, Rb = 0.7;
        const Mesh m = trian_parabolic(Ra, Rb, 2, 1, Nr);
        double area = 0;
        // The sum is signed, so an overturned triangle would lower it. For Nr = 1 the hexagon has
        // area 3 * 0.84 * sin 60 = 2.18, against 2.64 for the full ellipse.
        for (Eigen::Index t = 0; t < m.T.rows(); ++t) area += 0.5 * meshcheck::normal(m, t).z();
        const int n = 6 * Nr;
        EXPECT_NEAR(area, 0.5 * n * Ra * Rb * std::sin(2 * std::numbers::pi / n), 1e-12);
    }
}

TEST(RingMesh, CircularRimSpacesNodesEvenly) {
    const Mesh m = trian_parabolic(1, 1, 1, 0, 3);
    for (int k = 0; k < 18; ++k)
        EXPECT_NEAR(std::atan2(m.P(19 + k, 1), m.P(19 + k, 0)),
                    std::remainder(k * std::numbers::pi / 9, 2 * std::numbers::pi), 1e-14);
}

TEST(RingMesh, UndefinedArgumentsAreRefused) {
    EXPECT_THROW(trian_parabolic(1, 1, 1, 0, 0), platform::RuntimeError);
    EXPECT_THROW(trian_parabolic(1, 1, 0, 0, 3), platform::RuntimeError);
    EXPECT_THROW(trian_parabolic(0, 1, 1, 0, 3), platform::RuntimeError);
    EXPECT_THROW(trian_parabolic(1, -1, 1, 0, 3), platform::RuntimeError);
    // Over 3e10 nodes, more than the int entries of T can number.
    EXPECT_THROW(trian_parabolic(1, 1, 1, 0, 100000), platform::RuntimeError);
}
