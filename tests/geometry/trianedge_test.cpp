/*
 * Runs trianedge on triangle meshes and checks the rim it returns: one row of Aristas for each
 * edge that a single triangle uses, with that triangle's number at the same position of ind_Te.
 * Nodes and triangles count from 1, Eigen indices from 0, so the checks subtract 1 before they
 * index. Small meshes are compared with full tables; larger ones go through expectRimIsOwnEdges,
 * which tests rules that hold for any numbering.
 */
#include "geometry/trianedge.hpp"

#include "geometry/rectangulotsb.hpp"
#include "geometry/trian_parabolic.hpp"
#include "mesh_checks.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

using geometry::Mesh;
using geometry::RimEdges;
using geometry::trianedge;
using geometry::Triangles;

namespace {

Triangles rows(std::initializer_list<std::array<int, 3>> list) {
    Triangles T(static_cast<Eigen::Index>(list.size()), 3);
    Eigen::Index i = 0;
    for (const auto& r : list) T.row(i++) << r[0], r[1], r[2];
    return T;
}

// Every rim row is an edge of its own triangle, run against its winding,
// and used by no other triangle.
void expectRimIsOwnEdges(const Triangles& T, const RimEdges& rim) {
    ASSERT_EQ(rim.Aristas.rows(), rim.ind_Te.size());
    const auto uses = meshcheck::directedEdges(T);
    for (Eigen::Index k = 0; k < rim.ind_Te.size(); ++k) {
        const int t = rim.ind_Te(k) - 1;
        const int start = rim.Aristas(k, 0), end = rim.Aristas(k, 1);
        bool againstWinding = false;
        // The modulo wraps the third corner back to the first. Triangle (1, 2, 3) has the directed
        // edges 1-2, 2-3 and 3-1, so a rim row 2, 1 matches at c = 0, and a row 1, 2 matches
        // nowhere.
        for (int c = 0; c < 3; ++c)
            if (T(t, c) == end && T(t, (c + 1) % 3) == start) againstWinding = true;
        EXPECT_TRUE(againstWinding) << "row " << k;
        const auto count = [&](int a, int b) {
            auto it = uses.find({a, b});
            return it == uses.end() ? 0 : it->second;
        };
        // Both directions are added because neighbours with the same winding run along their
        // shared edge in opposite senses; such an edge would count 2 here, a rim edge counts 1.
        EXPECT_EQ(count(start, end) + count(end, start), 1) << "row " << k;
    }
    for (Eigen::Index k = 1; k < rim.ind_Te.size(); ++k) EXPECT_LE(rim.ind_Te(k - 1), rim.ind_Te(k));
}

} // namespace

TEST(RimEdges, OneRing) {
    const Mesh m = geometry::trian_parabolic(1, 1, 1, 0, 1);
    const RimEdges rim = trianedge(m.P, m.T);
    EXPECT_EQ(rim.ind_Te, (Eigen::RowVectorXi(6) << 1, 2, 3, 4, 5, 6).finished());
    Eigen::MatrixXi A(6, 2);
    A << 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 2, 7;
    EXPECT_EQ(rim.Aristas, A);
}

TEST(RimEdges, TwoRings) {
    const Mesh m = geometry::trian_parabolic(1, 1, 1, 0, 2);
    const RimEdges rim = trianedge(m.P, m.T);
    // The second ring has 24 - 6 = 18 triangles, of which 12 own a rim edge; 9, 12, 15, 18, 21 and
    // 24 are left out.
    EXPECT_EQ(rim.ind_Te,
              (Eigen::RowVectorXi(12) << 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23).finished());
    Eigen::MatrixXi A(12, 2);
    A << 9, 8, 10, 9, 11, 10, 12, 11, 13, 12, 14, 13, 15, 14, 16, 15, 17, 16, 18, 17, 19, 18, 8, 19;
    EXPECT_EQ(rim.Aristas, A);
}

TEST(RimEdges, RingMeshRimIsTheOuterRingClockwise) {
    const int Nr = 15;
    const Mesh m = geometry::trian_parabolic(0.6, 0.9, 1, 0.3, Nr);
    const RimEdges rim = trianedge(m.P, m.T);
    ASSERT_EQ(rim.ind_Te.size(), 6 * Nr);
    expectRimIsOwnEdges(m.T, rim);
    // Node 1 and rings of 6, 12, ... 6 (Nr - 1) nodes come before the rim: 1 + 6 * 105 = 631 for
    // 15 rings, so the rim starts at node 632. Likewise the inner rings take the first 6 * 14 * 14
    // = 1176 triangles.
    const int rim0 = 3 * Nr * (Nr - 1) + 2;
    double signedArea = 0;
    for (Eigen::Index k = 0; k < rim.Aristas.rows(); ++k) {
        EXPECT_GE(rim.Aristas.row(k).minCoeff(), rim0);
        EXPECT_GT(rim.ind_Te(k), 6 * (Nr - 1) * (Nr - 1));
        const Eigen::Vector3d a = m.P.row(rim.Aristas(k, 0) - 1), b = m.P.row(rim.Aristas(k, 1) - 1);
        // Shoelace sum over the rim edges. It equals the enclosed area, positive for a
        // counter-clockwise loop, only because the rows together form a closed loop.
        signedArea += 0.5 * (a.x() * b.y() - b.x() * a.y());
    }
    EXPECT_LT(signedArea, 0); // clockwise seen from +z
}

TEST(RimEdges, PlateRimHasEveryBoundaryEdge) {
    // 4 x 2 cells: 2 (4 + 2) = 12 boundary edges; the first and the last
    // triangle own two each, and no interior edge is reported.
    const Mesh m = geometry::rectangulotsb(2, 1, 0, 0.5);
    const RimEdges rim = trianedge(m.P, m.T);
    ASSERT_EQ(rim.ind_Te.size(), 12);
    expectRimIsOwnEdges(m.T, rim);
    std::multiset<int> owners(rim.ind_Te.data(), rim.ind_Te.data() + rim.ind_Te.size());
    EXPECT_EQ(owners.count(1), 2u);
    EXPECT_EQ(owners.count(static_cast<int>(m.T.rows())), 2u);
    for (Eigen::Index k = 0; k < rim.Aristas.rows(); ++k) {
        const Eigen::Vector3d a = m.P.row(rim.Aristas(k, 0) - 1), b = m.P.row(rim.Aristas(k, 1) - 1);
        const bool onSide = (std::abs(a.x()) == 1 && a.x() == b.x()) ||
                            (std::abs(a.y()) == 0.5 && a.y() == b.y());
        EXPECT_TRUE(onSide) << a.transpose() << " -> " << b.transpose();
    }
    EXPECT_EQ(rim.Aristas.minCoeff() > 0, true);
}

TEST(RimEdges, SmallMeshes) {
    struct Case {
        const char* name;
        Eigen::Index nodes;
        Triangles T;
        int edges;
    };
    // Expected counts are three sides per triangle less two for each shared edge: the half fan
    // gives 18 - 2 * 5 = 8 and the tetrahedron 12 - 2 * 6 = 0.
    const Case cases[] = {
        {"single triangle", 3, rows({{1, 2, 3}}), 3},
        {"two triangles sharing an edge", 4, rows({{1, 2, 3}, {3, 2, 4}}), 4},
        // A boundary node used by six triangles is still on the rim.
        {"half fan", 8, rows({{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}, {1, 6, 7}, {1, 7, 8}}), 8},
        {"closed tetrahedron", 4, rows({{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}}), 0},
        {"no triangles", 5, Triangles(0, 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RimEdges rim = trianedge(c.nodes, c.T);
        EXPECT_EQ(rim.ind_Te.size(), c.edges);
        EXPECT_EQ(rim.Aristas.rows(), c.edges);
        EXPECT_EQ(rim.Aristas.cols(), 2);
        expectRimIsOwnEdges(c.T, rim);
    }
    const RimEdges one = trianedge(3, rows({{1, 2, 3}}));
    EXPECT_EQ(one.ind_Te, Eigen::RowVector3i(1, 1, 1));
    Eigen::MatrixXi A(3, 2);
    A << 2, 1, 3, 2, 1, 3;
    EXPECT_EQ(one.Aristas, A);
}

TEST(RimEdges, CoordinatesPlayNoPart) {
    const Mesh a = geometry::trian_parabolic(1, 1, 1, 0, 4);
    const Eigen::MatrixXd other = Eigen::MatrixXd::Random(a.P.rows(), 3);
    const RimEdges r1 = trianedge(a.P, a.T), r2 = trianedge(other, a.T);
    EXPECT_EQ(r1.ind_Te, r2.ind_Te);
    EXPECT_EQ(r1.Aristas, r2.Aristas);
}

TEST(RimEdges, BadNodeNumbersAreRefused) {
    // Valid numbers run from 1 to the node count, so 4 in a mesh of 3 nodes and 0 both fall
    // outside.
    EXPECT_THROW(trianedge(3, rows({{1, 2, 4}})), platform::RuntimeError);
    EXPECT_THROW(trianedge(3, rows({{0, 2, 3}})), platform::RuntimeError);
}
