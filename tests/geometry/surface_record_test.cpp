/*
 * Writes surface rows into a Value of nested cells and reads them back with surfaceRowFromValue,
 * expecting equal data for a full row, presence flags that follow what was written, and a
 * RuntimeError for inconsistent rows. writeDesignRow fills the design cells first; the tests then
 * add nodes in column 6, triangles in 7 and the rim in 9. Rows and columns count from 1.
 */
#include "geometry/surface_record.hpp"

#include "geometry/trian_parabolic.hpp"
#include "geometry/trianedge.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

using geometry::DesignRow;
using geometry::surfaceRowFromValue;
using platform::Value;

TEST(SurfaceRecord, RowRoundTrip) {
    DesignRow d;
    d.feed = {0, 0, -0.9};
    d.frame = Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitY()).toRotationMatrix();
    d.target = {0.1, 0, -0.2};
    d.halfAngleOffset = 0.2;
    d.halfAngleTransverse = 0.25;
    d.ellipse = {{0, 0, -0.2}, {0.1, 0, 0}, {0, 0.1, 0}};
    const geometry::Mesh m = geometry::trian_parabolic(1, 1, 1, 0, 3);
    const geometry::RimEdges rim = geometry::trianedge(m.P, m.T);

    Value surface;
    // Starting at row 2 of an empty Value shows that writing grows it and that the reader takes
    // the row asked for.
    geometry::writeDesignRow(surface, 2, d, true);
    surface.setCell(2, 6, geometry::nodesToValue(m.P));
    surface.setCell(2, 7, geometry::trianglesToValue(m.T));
    surface.setCell(2, 9, geometry::rimValue(rim));
    ASSERT_EQ(surface.rows(), 2u);
    ASSERT_EQ(surface.cols(), 9u);

    const auto row = surfaceRowFromValue(surface, 2);
    // Compared without a tolerance: the doubles must survive storage unrounded.
    EXPECT_EQ(row.design.feed, d.feed);
    EXPECT_EQ(row.design.frame, d.frame);
    EXPECT_EQ(row.design.target, d.target);
    EXPECT_EQ(row.design.halfAngleOffset, 0.2);
    EXPECT_EQ(row.design.halfAngleTransverse, 0.25);
    EXPECT_TRUE(row.hasEllipse);
    EXPECT_EQ(row.blockageFlag, 0);
    EXPECT_EQ(row.design.ellipse.Sa, d.ellipse.Sa);
    EXPECT_EQ(row.mesh.P, m.P);
    EXPECT_EQ(row.mesh.T, m.T);
    EXPECT_EQ(row.rim.ind_Te, rim.ind_Te);
    EXPECT_EQ(row.rim.Aristas, rim.Aristas);
    // Rows of doubles: the layout other record readers and the project file see.
    EXPECT_EQ(surface.cell(2, 7).rows(), 54u);
    EXPECT_EQ(surface.cell(2, 9).cell(1).rows(), 1u);
    EXPECT_EQ(surface.cell(2, 9).cell(2).cols(), 2u);
}

TEST(SurfaceRecord, EmptyRimReadsBackEmpty) {
    geometry::RimEdges none;
    none.ind_Te.resize(0);
    none.Aristas.resize(0, 2);
    Value surface;
    geometry::writeDesignRow(surface, 1, DesignRow{}, false);
    // A rim with no edges still counts as present, unlike the mesh, whose cells are never set
    // here.
    surface.setCell(1, 9, geometry::rimValue(none));
    const auto row = surfaceRowFromValue(surface, 1);
    EXPECT_TRUE(row.hasRim);
    EXPECT_EQ(row.rim.ind_Te.size(), 0);
    EXPECT_FALSE(row.hasEllipse);
    EXPECT_FALSE(row.hasMesh);
}

TEST(SurfaceRecord, DamagedRowsAreRefused) {
    Value surface;
    geometry::writeDesignRow(surface, 1, DesignRow{}, true);
    surface.setCell(1, 6, Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // Only three nodes exist, so node 4 is out of range.
    surface.setCell(1, 7, Value::matrix({{1, 2, 4}}));
    EXPECT_THROW(surfaceRowFromValue(surface, 1), platform::RuntimeError);
    surface.setCell(1, 7, Value::matrix({{1, 2, 2.5}}));
    EXPECT_THROW(surfaceRowFromValue(surface, 1), platform::RuntimeError);
    // A valid triangle makes the row readable again, so the next refusal comes from the rim alone.
    surface.setCell(1, 7, Value::matrix({{1, 2, 3}}));
    EXPECT_NO_THROW(surfaceRowFromValue(surface, 1));
    // Two entries in the first rim cell face a single edge row in the second.
    surface.setCell(1, 9, Value::cellRow({Value::row({1, 1}), Value::matrix({{2, 1}})}));
    EXPECT_THROW(surfaceRowFromValue(surface, 1), platform::RuntimeError);
    surface.setCell(1, 1, Value("feed"));
    EXPECT_THROW(surfaceRowFromValue(surface, 1), platform::RuntimeError);
    // Only row 1 was ever written.
    EXPECT_THROW(surfaceRowFromValue(surface, 2), platform::RuntimeError);
}
