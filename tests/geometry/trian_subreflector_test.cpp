/*
 * Checks the mapping of a main reflector mesh onto its subreflector. The helper designed runs the
 * subreflector design and hands the results to trian_subreflector_core, which yields one
 * subreflector node per main node, so row i of both meshes belongs to the same ray. That pairing
 * lets the tests check alignment with the main focus at the origin and equal path length ray by
 * ray. The others cover winding, which parts of datart the mapping reads, and the inputs it
 * refuses.
 */
#include "geometry/trian_subreflector.hpp"

#include "geometry/get_subreflector.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/trian_parabolic.hpp"
#include "mesh_checks.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>

using geometry::Mesh;
using geometry::trian_subreflector_core;
using geometry::TrianSubreflectorInput;
using platform::Value;

namespace {

// The window's state after set_subreflector ran for `type` on the main
// reflector f = 1, hoff = 0.8, dx = 1, dy = 0.9.
TrianSubreflectorInput designed(const char* type, double e, double tiltDeg, double mag = 3,
                                double offset = 0.8) {
    geometry::SetSubreflectorInput in;
    in.type = type;
    in.fs = 0.9;
    in.e = e;
    // The angle is given in degrees and the design takes radians.
    in.tilt = tiltDeg * 0.017453292519943295;
    in.offset = offset;
    in.sizey = 0.9;
    in.magnification = mag;
    const auto r = geometry::set_subreflector_core(in);
    TrianSubreflectorInput t;
    t.datart = r.datart;
    t.popsubreflector = r.popsubreflector;
    t.interfocal = r.interfocal;
    t.tiltfocal = r.tiltfocal;
    return t;
}

// The semi-axes are half of dx and dy, so the mesh fills the aperture that designed assumes by
// default. It is built before main runs, where an exception would end the program before a test
// starts.
const Mesh kMain = geometry::trian_parabolic(0.5, 0.45, 1, 0.8, 6);

} // namespace

TEST(SubreflectorMesh, SameLayoutReversedWinding) {
    const Mesh s = trian_subreflector_core(kMain.P, kMain.T, designed("cass", 2, 5));
    ASSERT_EQ(s.P.rows(), kMain.P.rows());
    ASSERT_EQ(s.T.rows(), kMain.T.rows());
    // Swapping the last two corners reverses a triangle without renumbering nodes: (1, 2, 3)
    // becomes (1, 3, 2).
    EXPECT_EQ(s.T.col(0), kMain.T.col(0));
    EXPECT_EQ(s.T.col(1), kMain.T.col(2));
    EXPECT_EQ(s.T.col(2), kMain.T.col(1));
}

TEST(SubreflectorMesh, NormalsFaceTheFeed) {
    // The reversed winding turns every subreflector triangle towards the
    // feed that illuminates it, like the main reflector's face its focus.
    for (const auto& [type, e] : {std::pair{"cass", 2.0}, std::pair{"greg", 0.5}}) {
        SCOPED_TRACE(type);
        const TrianSubreflectorInput in = designed(type, e, 0);
        const Eigen::Vector3d feed = geometry::datartFromValue(in.datart).feed;
        const Mesh s = trian_subreflector_core(kMain.P, kMain.T, in);
        for (Eigen::Index t = 0; t < s.T.rows(); ++t) {
            const Eigen::Vector3d c =
                (meshcheck::corner(s, t, 0) + meshcheck::corner(s, t, 1) + meshcheck::corner(s, t, 2)) / 3;
            ASSERT_GT(meshcheck::normal(s, t).dot(feed - c), 0) << t;
        }
    }
}

TEST(SubreflectorMesh, ConicTypesKeepThePathLength) {
    struct Case {
        const char* type;
        double e, tiltDeg, offset;
    };
    // The inverse hyperboloid only catches rays near the axis: a centred dish.
    const Case cases[] = {
        {"cass", 2, 3, 0.8}, {"greg", 0.5, 3, 0.8}, {"cass_inv", 2, 3, 0}, {"greg_inv", 0.5, 180, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The mesh has to use the offset the design was made for, so kMain, fixed at 0.8, cannot
        // serve the centred case.
        const Mesh main = geometry::trian_parabolic(0.5, 0.45, 1, c.offset, 6);
        const TrianSubreflectorInput in = designed(c.type, c.e, c.tiltDeg, 3, c.offset);
        const geometry::Datart d = geometry::datartFromValue(in.datart);
        const Mesh s = trian_subreflector_core(main.P, main.T, in);
        for (Eigen::Index i = 0; i < s.P.rows(); ++i) {
            const Eigen::Vector3d M = main.P.row(i), S = s.P.row(i);
            // A zero cross product puts S on the line through the focus and M, on either side of
            // the focus, so one check serves all four types. The path runs from the plane z = 0
            // down to M, a length of -M.z as M lies below that plane, then to S and on to the
            // feed.
            EXPECT_LT(S.cross(M).norm(), 1e-12);
            EXPECT_NEAR(-M.z() + (M - S).norm() + (S - d.feed).norm(), d.raypath, 1e-12);
        }
    }
}

TEST(SubreflectorMesh, ParaboloidalTypesPlaceTheFocusFromTheFields) {
    TrianSubreflectorInput in = designed("cass_conf", 1, 0);
    // The feed point stored in datart (the beam centre) is not used: the
    // mapping places F' at (0, 0, -fs) with axis -z.
    in.datart = Value::cellRow({in.datart.cell(1), Value(123.0), Value::column({5, 5, 5})});
    const Mesh s = trian_subreflector_core(kMain.P, kMain.T, in);
    const double raypath = in.datart.cell(1).scalar();
    const Eigen::Vector3d r(0, 0, -1), P0(0, 0, -0.9);
    for (Eigen::Index i = 0; i < s.P.rows(); ++i) {
        const Eigen::Vector3d M = kMain.P.row(i), S = s.P.row(i);
        const auto want = geometry::get_subreflector3(M.x(), M.y(), M.z(), P0.x(), P0.y(), P0.z(),
                                                      r.x(), r.y(), r.z(), raypath);
        EXPECT_NEAR(S.x(), want.xs(0), 1e-15);
        EXPECT_NEAR(S.z(), want.zs(0), 1e-15);
    }
}

TEST(SubreflectorMesh, ConicParameterPlaysNoPart) {
    TrianSubreflectorInput in = designed("greg", 0.5, 2);
    const Mesh a = trian_subreflector_core(kMain.P, kMain.T, in);
    // Exact equality is meant below: the parameter must not enter the arithmetic at all, not even
    // through rounding.
    in.datart = Value::cellRow({in.datart.cell(1), Value(-7.0), in.datart.cell(3)});
    const Mesh b = trian_subreflector_core(kMain.P, kMain.T, in);
    EXPECT_EQ(a.P, b.P);
}

TEST(SubreflectorMesh, MissingDesignOrSingleSystemIsRefused) {
    TrianSubreflectorInput in = designed("cass", 2, 0);
    in.datart = Value();
    EXPECT_THROW(trian_subreflector_core(kMain.P, kMain.T, in), platform::RuntimeError);
    in = designed("cass", 2, 0);
    // The design is complete here, so the refusal can only come from the single-reflector setting.
    in.popsubreflector = 1;
    EXPECT_THROW(trian_subreflector_core(kMain.P, kMain.T, in), platform::RuntimeError);
    in = designed("cass_conf", 1, 0);
    in.interfocal = 0;
    EXPECT_THROW(trian_subreflector_core(kMain.P, kMain.T, in), platform::RuntimeError);
}

TEST(SubreflectorMesh, RaysThatMissTheSurfaceAreRefused) {
    // A node at the main focus has no line through it.
    Mesh m = kMain;
    // The ray direction is taken from the focus to the node, and at the origin that vector is
    // zero.
    m.P.row(3).setZero();
    EXPECT_THROW(trian_subreflector_core(m.P, m.T, designed("cass", 2, 0)), platform::RuntimeError);
}

TEST(SubreflectorMesh, NodesWhoseSubreflectorWouldLieBehindTheMainReflectorAreRefused) {
    // An inverse Cassegrain designed on a small centred aperture, mapped
    // from a much wider mesh: the closed form puts the outer nodes behind
    // the main reflector.
    const TrianSubreflectorInput small = designed("cass_inv", 2, 0, 3, 0);
    // The design works on its own aperture, which shows that the refusal below comes from the
    // nodes: the wide mesh reaches x = 2.5 where this one ends at 0.5.
    const Mesh own = geometry::trian_parabolic(0.5, 0.45, 1, 0, 4);
    EXPECT_NO_THROW(trian_subreflector_core(own.P, own.T, small));
    const Mesh wide = geometry::trian_parabolic(1.5, 1.5, 1, 1, 4);
    EXPECT_THROW(trian_subreflector_core(wide.P, wide.T, small), platform::RuntimeError);
}
