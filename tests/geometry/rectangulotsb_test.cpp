/*
 * Checks the flat rectangular plate mesher against hand-worked nodes and triangles, then against
 * properties any such mesh must keep: total area, winding, extent and how often a node is shared.
 * Nodes are stored column by column with y running fastest, and triangle entries count from 1, so
 * tests that index P from T subtract one.
 */
#include "geometry/rectangulotsb.hpp"

#include "mesh_checks.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <vector>

using geometry::Mesh;
using geometry::plateCellCounts;
using geometry::rectangulotsb;

TEST(PlateMesh, WorkedExample) {
    const Mesh m = rectangulotsb(2, 1, 0, 0.5);
    // Sides 2 and 1 at step 0.5 give 4 x 2 cells, hence 5 * 3 = 15 nodes and 2 * 8 = 16 triangles.
    ASSERT_EQ(m.P.rows(), 15);
    ASSERT_EQ(m.T.rows(), 16);
    EXPECT_EQ(m.P.row(0), Eigen::RowVector3d(-1, -0.5, 0));
    EXPECT_EQ(m.P.row(1), Eigen::RowVector3d(-1, 0, 0));
    EXPECT_EQ(m.P.row(2), Eigen::RowVector3d(-1, 0.5, 0));
    EXPECT_EQ(m.P.row(3), Eigen::RowVector3d(-0.5, -0.5, 0));
    EXPECT_EQ(m.P.row(14), Eigen::RowVector3d(1, 0.5, 0));
    EXPECT_EQ(m.T.row(0), Eigen::RowVector3i(1, 2, 4));
    EXPECT_EQ(m.T.row(1), Eigen::RowVector3i(2, 3, 5));
    EXPECT_EQ(m.T.row(2), Eigen::RowVector3i(4, 5, 7));
    // Rows 0 to 7 hold one triangle per cell and rows 8 to 15 the other half, so row 8 completes
    // the cell begun in row 0 across the shared diagonal 2-4.
    EXPECT_EQ(m.T.row(8), Eigen::RowVector3i(5, 4, 2));
    EXPECT_EQ(m.T.row(9), Eigen::RowVector3i(6, 5, 3));
    EXPECT_EQ(m.T.row(15), Eigen::RowVector3i(15, 14, 12));
}

TEST(PlateMesh, CellCountsRoundHalvesAwayFromZero) {
    struct Case {
        double Dx, Dy, DeltaT;
        int nx, ny;
    };
    const Case cases[] = {
        {2.5, 1, 1, 3, 1},
        {2.4, 1, 1, 2, 1},
        {1, 1, 0.3, 3, 3},
        {1, 0.25, 0.5, 2, 1}, // Dy / DeltaT = 0.5 rounds up to one cell
    };
    for (const Case& c : cases) {
        const auto cells = plateCellCounts(c.Dx, c.Dy, c.DeltaT);
        EXPECT_EQ(cells.nx, c.nx);
        EXPECT_EQ(cells.ny, c.ny);
    }
    // The step is fitted to the side: three cells span 1, so nodes lie 1/3 apart, not 0.3. With
    // four nodes per column, row 4 starts the second column.
    const Mesh m = rectangulotsb(1, 1, 0, 0.3);
    EXPECT_NEAR(m.P(4, 0) - m.P(0, 0), 1.0 / 3, 1e-15);
}

TEST(PlateMesh, AreaWindingAndPlacement) {
    const double Dx = 1.3, Dy = 0.7, Dz = 2.5;
    const Mesh m = rectangulotsb(Dx, Dy, Dz, 0.11);
    double area = 0;
    for (Eigen::Index t = 0; t < m.T.rows(); ++t) {
        const Eigen::Vector3d n = meshcheck::normal(m, t);
        ASSERT_LT(n.z(), 0) << t; // clockwise seen from +z
        area += 0.5 * n.norm();
    }
    EXPECT_NEAR(area, Dx * Dy, 1e-12);
    EXPECT_NEAR(m.P.col(0).minCoeff(), -Dx / 2, 1e-15);
    EXPECT_NEAR(m.P.col(0).maxCoeff(), Dx / 2, 1e-15);
    EXPECT_NEAR(m.P.col(1).minCoeff(), -Dy / 2, 1e-15);
    EXPECT_NEAR(m.P.col(1).maxCoeff(), Dy / 2, 1e-15);
    EXPECT_TRUE((m.P.col(2).array() == Dz).all());
}

TEST(PlateMesh, NodeUses) {
    // Inner nodes are corners of six triangles, side nodes of three; the two
    // corners where diagonals end of two, the other two of one.
    const Mesh m = rectangulotsb(2, 1, 0, 0.5); // 4 x 2 cells
    std::vector<int> uses(static_cast<std::size_t>(m.P.rows()), 0);
    // Storage order does not matter here, because every entry of T is counted once.
    for (Eigen::Index k = 0; k < m.T.size(); ++k) ++uses[static_cast<std::size_t>(m.T.data()[k] - 1)];
    auto at = [&](int i, int j) { return uses[static_cast<std::size_t>(i * 3 + j)]; };
    EXPECT_EQ(at(2, 1), 6);
    EXPECT_EQ(at(0, 1), 3);
    EXPECT_EQ(at(2, 0), 3);
    EXPECT_EQ(at(0, 2), 2); // (-Dx/2, +Dy/2)
    EXPECT_EQ(at(4, 0), 2); // (+Dx/2, -Dy/2)
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(4, 2), 1);
}

TEST(PlateMesh, PlatesWithoutCellsAreRefused) {
    EXPECT_THROW(rectangulotsb(1, 0.2, 0, 0.5), platform::RuntimeError); // 0.4 cells along y
    EXPECT_THROW(rectangulotsb(1, 1, 0, 0), platform::RuntimeError);
    EXPECT_THROW(rectangulotsb(-1, 1, 0, 0.1), platform::RuntimeError);
    EXPECT_THROW(rectangulotsb(1, 1, 0, -0.1), platform::RuntimeError);
    // Each side would get 1e9 cells, so node numbers near 1e18 would not fit the int entries of T.
    EXPECT_THROW(rectangulotsb(1e6, 1e6, 0, 1e-3), platform::RuntimeError);
}
