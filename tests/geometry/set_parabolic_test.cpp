/*
 * Checks the parabolic reflector design in two layers: the pure geometry (rim angles, chord, aim
 * point, feed frame) and the step that writes that geometry into a surface record. The focus is
 * the origin and the dish opens along z, with its vertex at z = -f. Angles come back in radians,
 * while the worked table is in degrees. The record tests follow which row is written, which cells
 * survive and when the ellipse in column 8 is replaced.
 */
#include "geometry/set_parabolic.hpp"

#include "geometry/design_frame.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>

using geometry::ParabolicDesign;
using geometry::parabolic_design;
using geometry::set_parabolic_core;
using geometry::SetParabolicInput;
using platform::Value;

namespace {
// Radians per degree; dividing a result by it gives degrees for comparison with the table.
constexpr double kDeg = 0.017453292519943295;

// Expected values for one design. A rim point at distance x from the axis is seen from the focus
// at 2*atan(x / (2f)), with x = hoff + dx/2 for thup and hoff - dx/2 for thdo. For f = 1, hoff =
// 1, dx = 1 that is 2*atan(0.75) = 73.7398 and 2*atan(0.25) = 28.0725; thoff is their mean and
// thsub their difference.
struct ParabolicCase {
    double f, hoff, dx, dy;
    double thup, thdo, thoff, thsub, thsubt; // degrees
    double dishsize, target;
};

// Worked designs: the start dish, an offset dish and an offset dish with an
// elliptical rim (NaN: not worked out for that case).
const ParabolicCase kCases[] = {
    {1, 0, 1, 1, 28.0725, -28.0725, 0, 56.145, 56.145, 1, 0},
    {1, 1, 1, 1, 73.7398, 28.0725, 50.9061, 45.6673, 45.6673, 1.1180340, 0.9519410},
    {2, 1.5, 1, 0.8, NAN, NAN, NAN, 25.0576, 20.0629, NAN, NAN},
};

// NaN marks an expected value that is not given. It has to be filtered out first, since a
// comparison with NaN never succeeds and EXPECT_NEAR would fail.
void expectNearIfGiven(double got, double want, double tol, const char* what) {
    if (!std::isnan(want)) {
        EXPECT_NEAR(got, want, tol) << what;
    }
}
} // namespace

TEST(SetParabolic, WorkedDesigns) {
    for (const ParabolicCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "f=" << c.f << " hoff=" << c.hoff);
        const ParabolicDesign d = parabolic_design(c.f, c.hoff, c.dx, c.dy);
        expectNearIfGiven(d.thup / kDeg, c.thup, 1e-4, "thup");
        expectNearIfGiven(d.thdo / kDeg, c.thdo, 1e-4, "thdo");
        expectNearIfGiven(d.thoff / kDeg, c.thoff, 1e-4, "thoff");
        expectNearIfGiven(d.thsub / kDeg, c.thsub, 1e-3, "thsub");
        expectNearIfGiven(d.thsubt / kDeg, c.thsubt, 1e-3, "thsubt");
        expectNearIfGiven(d.dishsize, c.dishsize, 1e-7, "dishsize");
        expectNearIfGiven(d.target, c.target, 1e-7, "target");
        // The chord is the straight distance between the rim points.
        EXPECT_NEAR(d.dishsize, (d.upperRim - d.lowerRim).norm(), 1e-12);
        // The aim point lies on the paraboloid along the feed axis.
        const Eigen::Vector3d aim = d.row.target;
        EXPECT_NEAR(aim.z(), -c.f + aim.x() * aim.x() / (4 * c.f), 1e-12);
        // The cross product vanishes when the aim direction is parallel to the third column, the
        // feed axis.
        EXPECT_LT(aim.normalized().cross(d.row.frame.col(2)).norm(), 1e-12);
        // Right-handed orthonormal frame.
        EXPECT_LT((d.row.frame.transpose() * d.row.frame - Eigen::Matrix3d::Identity()).norm(), 1e-12);
        // Orthonormal columns alone would also admit a mirrored frame with determinant -1.
        EXPECT_NEAR(d.row.frame.determinant(), 1.0, 1e-12);
    }
}

TEST(SetParabolic, StartDesignRowAndFields) {
    SetParabolicInput in;
    in.f = 1;
    in.hoff = 0;
    in.dx = 1;
    in.dy = 1;
    // Kind 2 puts the design in row 1 of the record; kinds 3 and 4 put it in row 2.
    in.popreflector = 2;
    in.c_blockage_sub = 0;
    const auto r = set_parabolic_core(in);
    EXPECT_EQ(r.focal, 1);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.sizex, 1);
    EXPECT_EQ(r.sizey, 1);
    EXPECT_EQ(r.angleoff, 0);
    EXPECT_NEAR(r.anglesub, 56.145, 1e-3);
    EXPECT_NEAR(r.anglesubt, 56.145, 1e-3);
    EXPECT_NEAR(r.sizedish, 1, 1e-12);
    EXPECT_EQ(r.target, 0);

    // A fresh record with one row of eight columns.
    ASSERT_TRUE(r.surfacedata.isCell());
    const Value& surface = r.surfacedata.cell(1);
    ASSERT_EQ(surface.rows(), 1u);
    ASSERT_EQ(surface.cols(), 8u);
    EXPECT_EQ(platform::toMatrix(surface.cell(1, 1)), Eigen::MatrixXd(Eigen::Vector3d::Zero()));
    Eigen::Matrix3d frame;
    // The comma initializer fills row by row. The feed looks down along -z, and y is reversed too,
    // which keeps the frame right-handed.
    frame << 1, 0, 0, 0, -1, 0, 0, 0, -1;
    EXPECT_LT((platform::toMatrix(surface.cell(1, 2)) - frame).norm(), 1e-15);
    EXPECT_LT((platform::toMatrix(surface.cell(1, 3)) - Eigen::MatrixXd(Eigen::Vector3d(0, 0, -1))).norm(), 1e-15);
    // Columns 4 and 5 hold half angles in radians: 56.145 / 2 = 28.0725 degrees = 0.4899573.
    EXPECT_NEAR(surface.cell(1, 4).scalar(), 0.4899573, 1e-7);
    EXPECT_NEAR(surface.cell(1, 5).scalar(), 0.4899573, 1e-7);
    EXPECT_TRUE(surface.cell(1, 6).isEmpty());
    const Value& ellipse = surface.cell(1, 8);
    ASSERT_TRUE(ellipse.isCell());
    EXPECT_EQ(ellipse.cell(1).scalar(), 0);
    Eigen::Matrix3d scab;
    // Read by columns: the centre (0, 0, -0.9375), then the half axes 0.5 along x and 0.5 along y.
    // The centre height is that of the rim, -1 + 0.5 * 0.5 / 4 = -0.9375.
    scab << 0, 0.5, 0, 0, 0, 0.5, -0.9375, 0, 0;
    EXPECT_LT((platform::toMatrix(ellipse.cell(2)) - scab).norm(), 1e-15);
}

TEST(SetParabolic, RowFollowsTheGeometryKind) {
    SetParabolicInput in;
    for (double kind : {3.0, 4.0}) {
        in.popreflector = kind;
        // Must be reset on each pass, because the end of the loop body leaves the toggle at 1.
        in.c_blockage_sub = 0;
        const auto r = set_parabolic_core(in);
        const Value& surface = r.surfacedata.cell(1);
        EXPECT_EQ(r.surfaceRow, 2u);
        ASSERT_EQ(surface.rows(), 2u);
        EXPECT_EQ(surface.cols(), 8u);
        for (std::size_t c = 1; c <= surface.cols(); ++c) EXPECT_TRUE(surface.cell(1, c).isEmpty());
        // With the toggle set no ellipse is written, so a fresh record ends at column 5 instead of
        // 8.
        in.c_blockage_sub = 1;
        EXPECT_EQ(set_parabolic_core(in).surfacedata.cell(1).cols(), 5u);
    }
}

TEST(SetParabolic, KeepsWhatItDoesNotDesign) {
    // An existing dual record: row 1 (subreflector) and the mesh, rim and
    // other record elements stay; with the blockage toggle set the old
    // ellipse stays too.
    Value surface = Value::cellArray(2, 9);
    surface.setCell(1, 1, Value("sub"));
    surface.setCell(2, 6, Value::matrix({{1, 2, 3}}));
    surface.setCell(2, 8, Value("old ellipse"));
    surface.setCell(2, 9, Value("rim"));
    Value record = Value::cellRow({surface, Value(2.0), Value("incident"), Value("back")});
    SetParabolicInput in;
    in.surfacedata = record;
    in.popreflector = 3;
    in.c_blockage_sub = 1;
    const Value out = set_parabolic_core(in).surfacedata;
    ASSERT_EQ(out.numel(), 4u);
    EXPECT_EQ(out.cell(2), Value(2.0));
    EXPECT_EQ(out.cell(3), Value("incident"));
    EXPECT_EQ(out.cell(4), Value("back"));
    const Value& s = out.cell(1);
    EXPECT_EQ(s.cell(1, 1), Value("sub"));
    EXPECT_EQ(s.cell(2, 6), Value::matrix({{1, 2, 3}}));
    EXPECT_EQ(s.cell(2, 8), Value("old ellipse"));
    EXPECT_EQ(s.cell(2, 9), Value("rim"));
    // The input's default dimensions give the same design as f = 1, hoff = 0, dx = dy = 1. Exact
    // equality holds because both sides come from the same calculation.
    EXPECT_EQ(s.cell(2, 4).scalar(), parabolic_design(1, 0, 1, 1).row.halfAngleOffset);

    // The same old record goes in again, now with the toggle clear: the text in column 8 gives way
    // to an ellipse cell.
    in.c_blockage_sub = 0;
    const Value written = set_parabolic_core(in).surfacedata.cell(1).cell(2, 8);
    ASSERT_TRUE(written.isCell());
    EXPECT_EQ(written.cell(1).scalar(), 0);
}

TEST(SetParabolic, NumericHolderStartsANewRecord) {
    SetParabolicInput in;
    // A plain number in place of a cell record counts as no record, so the result has one element
    // with a single surface row.
    in.surfacedata = Value(0.0);
    const Value out = set_parabolic_core(in).surfacedata;
    ASSERT_TRUE(out.isCell());
    EXPECT_EQ(out.numel(), 1u);
    EXPECT_EQ(out.cell(1).rows(), 1u);
}

TEST(SetParabolic, OffsetBelowHalfTheSize) {
    // The lower rim point falls at 0.2 - 0.5 = -0.3, across the axis, so thdo is about -17.06
    // degrees and thup about 38.58. Subtracting the signed angle gives the full 55.64.
    const ParabolicDesign d = parabolic_design(1, 0.2, 1, 1);
    EXPECT_LT(d.thdo, 0);
    // A tolerance of 0 asks for exact equality.
    EXPECT_NEAR(d.thsub, d.thup - d.thdo, 0);
    EXPECT_GT(d.thsub, 0);
}

TEST(SetParabolic, FeedAxisAcrossTheReflectorAxisKeepsAFrame) {
    // An axis along x leaves z_f x x at zero: the fallback y_f is used.
    const Eigen::Matrix3d frame =
        geometry::feedFrame(Eigen::Vector3d::UnitX(), Eigen::Vector3d(0, -1, 0));
    EXPECT_EQ(frame.col(1), Eigen::Vector3d(0, -1, 0));
    EXPECT_EQ(frame.col(2), Eigen::Vector3d::UnitX());
    EXPECT_NEAR(frame.determinant(), 1.0, 1e-15);
    // thup = 120, thdo = 60 degrees: the feed axis lies (up to rounding) along +x.
    const double f = 1, xu = 2 * std::tan(60 * kDeg), xd = 2 * std::tan(30 * kDeg);
    // The offset is the midpoint of the two rim distances and the size their difference, so hoff ±
    // dx/2 gives back xu and xd. Rounding may leave the axis slightly off x, so only a finite,
    // right-handed frame is required.
    const ParabolicDesign d = parabolic_design(f, (xu + xd) / 2, xu - xd, 1);
    EXPECT_NEAR(d.thoff, 90 * kDeg, 1e-12);
    EXPECT_TRUE(d.row.frame.allFinite());
    EXPECT_NEAR(d.row.frame.determinant(), 1.0, 1e-12);
    // Past 90 degrees y_f turns to +y.
    const ParabolicDesign beyond = parabolic_design(f, 3, 1, 1);
    // Rim points at 3.5 and 2.5 are seen at about 120.5 and 102.7 degrees, mean 111.6. The axis
    // then has a positive z part, which flips the sign of z_f x x.
    EXPECT_GT(beyond.thoff, 90 * kDeg);
    EXPECT_LT((beyond.row.frame.col(1) - Eigen::Vector3d(0, 1, 0)).norm(), 1e-12);
}

TEST(SetParabolic, ZeroFocalLengthIsRefused) {
    // The rim angles divide by 2f, so a zero focal length has no design; a NaN offset would
    // otherwise spread into the angles and the frame.
    EXPECT_THROW(parabolic_design(0, 0, 1, 1), platform::RuntimeError);
    EXPECT_THROW(parabolic_design(1, NAN, 1, 1), platform::RuntimeError);
}
