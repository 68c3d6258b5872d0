/*
 * Checks the step that turns a designed system into meshed surfaces. trian_surfaces_core takes the
 * design and the ring counts and returns an updated surface record and a new analysis record. A
 * single system has its paraboloid in row 1; a dual one has the subreflector in row 1 and the main
 * reflector in row 2. The tests follow node, triangle and rim counts through the record, and check
 * that cells the meshing does not own survive it.
 */
#include "geometry/trian_surfaces.hpp"

#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include "../support/designed_system.hpp"

#include <gtest/gtest.h>

using geometry::surfaceRowFromValue;
using geometry::trian_surfaces_core;
using geometry::TrianSurfacesInput;
using platform::Value;
using testsupport::designedSystem;

TEST(MeshingDriver, SingleParaboloid) {
    // The subreflector ring count of 3 plays no part in a single system: the 331 nodes below are
    // those of 10 rings.
    TrianSurfacesInput in = designedSystem(1, 10, 3);
    // A second row left over from an earlier dual design is not touched.
    Value record = in.surfacedata;
    Value surface = record.cell(1);
    surface.setCell(2, 1, Value("old row"));
    record.setCell(1, surface);
    record.setCell(3, Value("incident"));
    record.setCell(4, Value("back"));
    in.surfacedata = record;

    const auto r = trian_surfaces_core(in);
    const Value& out = r.surfacedata;
    EXPECT_EQ(out.cell(2), Value(1.0));
    EXPECT_EQ(out.cell(3), Value("incident"));
    EXPECT_EQ(out.cell(4), Value("back"));
    EXPECT_EQ(out.cell(1).cell(2, 1), Value("old row"));
    EXPECT_TRUE(out.cell(1).cell(2, 6).isEmpty());
    const auto row = surfaceRowFromValue(out.cell(1), 1);
    ASSERT_TRUE(row.hasMesh);
    EXPECT_EQ(row.mesh.P.rows(), 331);
    EXPECT_EQ(row.mesh.T.rows(), 600);
    ASSERT_TRUE(row.hasRim);
    // One rim triangle for each of the 6 * 10 rim edges.
    EXPECT_EQ(row.rim.ind_Te.size(), 60);
    // The design columns stay as the design wrote them.
    EXPECT_EQ(out.cell(1).cell(1, 2), in.surfacedata.cell(1).cell(1, 2));
}

TEST(MeshingDriver, DualSystemWithOneRingCount) {
    const auto r = trian_surfaces_core(designedSystem(2, 7, 7));
    EXPECT_EQ(r.surfacedata.cell(2), Value(2.0));
    const auto sub = surfaceRowFromValue(r.surfacedata.cell(1), 1);
    const auto main = surfaceRowFromValue(r.surfacedata.cell(1), 2);
    // With equal ring counts the two meshes match node for node; only the order of the corners
    // within a triangle differs.
    EXPECT_EQ(sub.mesh.P.rows(), main.mesh.P.rows());
    EXPECT_EQ(sub.mesh.T.col(0), main.mesh.T.col(0));
    EXPECT_EQ(sub.rim.ind_Te, main.rim.ind_Te);
    // Same rim edges, each reversed with the winding.
    EXPECT_EQ(sub.rim.Aristas.col(0), main.rim.Aristas.col(1));
    EXPECT_EQ(sub.rim.Aristas.col(1), main.rim.Aristas.col(0));
}

TEST(MeshingDriver, DualSystemWithItsOwnSubreflectorRings) {
    // The subreflector gets its own ring count: 5 rings give 1 + 3 * 5 * 6 = 91 nodes, 6 * 25 =
    // 150 triangles and 30 rim triangles, while the main reflector keeps its 10.
    const auto r = trian_surfaces_core(designedSystem(2, 10, 5));
    const auto sub = surfaceRowFromValue(r.surfacedata.cell(1), 1);
    const auto main = surfaceRowFromValue(r.surfacedata.cell(1), 2);
    EXPECT_EQ(main.mesh.P.rows(), 331);
    EXPECT_EQ(main.mesh.T.rows(), 600);
    EXPECT_EQ(sub.mesh.P.rows(), 91);
    EXPECT_EQ(sub.mesh.T.rows(), 150);
    EXPECT_EQ(sub.rim.ind_Te.size(), 30);
}

TEST(MeshingDriver, ApertureBoxReplacesTheAnalysisRecord) {
    struct Case {
        double offset, sizex, sizey;
        Eigen::RowVector4d box;
    };
    // The box is xmin, xmax, ymin, ymax of the main aperture, and only x is shifted by the offset:
    // 1.5 - 1 = 0.5 and 1.5 + 1 = 2.5. The numbers are exact in binary, so plain equality works.
    const Case cases[] = {{0, 2, 1, {-1, 1, -0.5, 0.5}}, {1.5, 2, 1, {0.5, 2.5, -0.5, 0.5}}};
    for (const Case& c : cases) {
        for (double type : {1.0, 2.0}) {
            const auto r = trian_surfaces_core(designedSystem(type, 3, 3, c.offset, c.sizex, c.sizey));
            ASSERT_TRUE(r.analysis.isCell());
            ASSERT_EQ(r.analysis.numel(), 1u);
            EXPECT_EQ(platform::toMatrix(r.analysis.cell(1)), Eigen::MatrixXd(c.box));
        }
    }
}

TEST(MeshingDriver, RimCellKeepsFurtherElements) {
    TrianSurfacesInput in = designedSystem(1, 2, 2);
    Value record = in.surfacedata;
    Value surface = record.cell(1);
    // The meshing fills the first two elements of the rim cell, and the third has to come through
    // unchanged. Two rings give 12 rim triangles.
    surface.setCell(1, 9, Value::cellRow({Value(), Value(), Value("extra")}));
    record.setCell(1, surface);
    in.surfacedata = record;
    const Value rim = trian_surfaces_core(in).surfacedata.cell(1).cell(1, 9);
    ASSERT_EQ(rim.numel(), 3u);
    EXPECT_EQ(rim.cell(3), Value("extra"));
    EXPECT_EQ(rim.cell(1).numel(), 12u);
}

TEST(MeshingDriver, ErrorsLeaveNothingHalfDone) {
    // A missing subreflector design fails before any record is returned.
    TrianSurfacesInput in = designedSystem(2, 4, 4);
    // A dual system is needed here, as a single one is meshed without a subreflector design.
    in.subreflector.datart = Value();
    EXPECT_THROW(trian_surfaces_core(in), platform::RuntimeError);
    in = designedSystem(1, 0, 0);
    EXPECT_THROW(trian_surfaces_core(in), platform::RuntimeError);
    in = designedSystem(1, 3, 3);
    // The system type is 1 for single or 2 for dual; another value must be refused, not taken as
    // either.
    in.popsubreflector = 9;
    EXPECT_THROW(trian_surfaces_core(in), platform::RuntimeError);
}
