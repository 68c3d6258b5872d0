/*
 * Checks the subreflector design of set_subreflector_core against worked numbers, conic geometry
 * and refusals. Tests build parameters with input(), run the core and read the result through its
 * scalar fields, the design with its rim points and frame, and the surfacedata and datart records
 * that carry the same design as cell values. The main focus is the origin, and with the focal
 * length of 1 the main vertex lies at z = -1. datartFromValue reads a record back, and
 * update_subreflector_core turns the window's popup, eccentricity, distance and tilt into design
 * arguments.
 */
#include "geometry/set_subreflector.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using geometry::Datart;
using geometry::datartFromValue;
using geometry::set_subreflector_core;
using geometry::SetSubreflectorInput;
using geometry::SetSubreflectorResult;
using geometry::update_subreflector_core;
using geometry::UpdateSubreflectorInput;
using platform::Value;

namespace {
// Radians per degree. The core takes the tilt in radians but returns tiltfocal, the slider limits
// and subanglesub in degrees, while thsub and thsubtg of the design stay in radians.
constexpr double kDeg = 0.017453292519943295;

// The defaults give the centred case, a main rim from x = -0.5 to 0.5. The conic types return a
// magnification that follows from e, for example (2 + 1) / (2 - 1) = 3 for cass, so the value
// passed here matters for the two conf types.
SetSubreflectorInput input(const char* type, double fs, double e, double tilt, double offset = 0,
                           double magnification = 3) {
    SetSubreflectorInput in;
    in.type = type;
    in.fs = fs;
    in.e = e;
    in.tilt = tilt;
    in.focal = 1;
    in.offset = offset;
    in.sizex = 1;
    in.sizey = 1;
    in.magnification = magnification;
    return in;
}

// The bound is on the length of the difference vector, not on single components, and includes tol
// itself, so a tol of 0 demands equal vectors.
void expectNear(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double tol) {
    EXPECT_LE((a - b).norm(), tol) << "got " << a.transpose() << ", want " << b.transpose();
}

// e and tilt (radians) go in, the other numbers are wanted back. An empty magnification means that
// the result must leave it unset.
struct TypeCase {
    const char* type;
    double e, tilt;
    int popreflector, popsubreflector;
    std::optional<double> magnification;
    double raypath, dl, sliderMin, sliderMax;
};

} // namespace

// Per-type settings with f = 1 and fs = 0.9 (magnification field at 3).
TEST(SetSubreflector, TypeSettings) {
    // For the conic types dl is fs / e, negative for cass_inv, and raypath is 2f + dl: cass gives
    // 0.9 / 2 = 0.45 and 2.45, greg 1.8 and 3.8. For the conf types dl is fs itself, and raypath
    // lies 2f / magnification = 2/3 below it (cass_conf) or above it (greg_conf). greg_inv has its
    // feed above the focus at a tilt of pi, hence a slider range centred on 180 degrees.
    const TypeCase cases[] = {
        {"cass", 2, 0, 3, 2, 3.0, 2.45, 0.45, -50, 50},
        {"greg", 0.5, 0, 4, 3, 3.0, 3.8, 1.8, -50, 50},
        {"cass_inv", 2, 0, 3, 4, 1.0 / 3, 1.55, -0.45, -50, 50},
        {"greg_inv", 0.5, std::numbers::pi, 4, 5, 1.0 / 3, 3.8, 1.8, 130, 230},
        {"cass_conf", 1, 0, 3, 6, std::nullopt, 0.9 - 2.0 / 3, 0.9, -50, 50},
        {"greg_conf", 1, 0, 4, 7, std::nullopt, 0.9 + 2.0 / 3, 0.9, -50, 50},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        const SetSubreflectorResult r = set_subreflector_core(input(c.type, 0.9, c.e, c.tilt));
        EXPECT_EQ(r.interfocal, 0.9);
        EXPECT_NEAR(r.tiltfocal, c.tilt / kDeg, 1e-12);
        EXPECT_EQ(r.eccen, c.e);
        EXPECT_EQ(r.popreflector, c.popreflector);
        EXPECT_EQ(r.popsubreflector, c.popsubreflector);
        // A mismatch ends the test here, so the dereference below cannot meet an empty optional.
        ASSERT_EQ(r.magnification.has_value(), c.magnification.has_value());
        if (c.magnification) {
            EXPECT_NEAR(*r.magnification, *c.magnification, 1e-15);
        }
        EXPECT_NEAR(r.raypath, c.raypath, 1e-15);
        EXPECT_NEAR(r.design.dl, c.dl, 1e-15);
        EXPECT_EQ(r.sliderMin, c.sliderMin);
        EXPECT_EQ(r.sliderMax, c.sliderMax);
        EXPECT_NEAR(r.sliderValue, c.tilt / kDeg, 1e-12);
        // The record is compared exactly: it has to hold the very doubles of the design, not
        // values rounded on the way.
        const Datart d = datartFromValue(r.datart);
        EXPECT_EQ(d.raypath, r.raypath);
        EXPECT_EQ(d.dl, r.design.dl);
        EXPECT_EQ(d.feed, r.design.feed);
        // Every designed row is finite and has a right-handed frame.
        EXPECT_TRUE(r.design.row.frame.allFinite());
        // A mirrored frame would be just as finite but have the determinant -1.
        EXPECT_NEAR(r.design.row.frame.determinant(), 1.0, 1e-12);
    }
    EXPECT_EQ(platform::num2str(set_subreflector_core(input("cass", 0.9, 2, 0)).raypath), "2.45");
}

// The rim edge at x = 0.5 has z = -1 + 0.25 / 4 = -0.9375. Su lies on the line from there to the
// focus (0.1148936 / 0.2154255 = 0.5 / 0.9375), where the distance to the feed less the distance
// to the focus is 0.69415 - 0.24415 = 0.45, the dl of this design. Sd is its mirror image.
TEST(SetSubreflector, CassegrainStart) {
    const SetSubreflectorResult r = set_subreflector_core(input("cass", 0.9, 2, 0));
    const auto& d = r.design;
    expectNear(d.Su, {0.1148936, 0, -0.2154255}, 1e-7);
    expectNear(d.Sd, {-0.1148936, 0, -0.2154255}, 1e-7);
    // Seen from the feed at z = -0.9, Su is 0.1148936 across and 0.6845745 up, which is 9.527
    // degrees off the axis; the two rims together subtend twice that.
    EXPECT_NEAR(r.subanglesub, 19.05457, 1e-5);
    EXPECT_NEAR(r.subanglesubt, 19.05457, 1e-5);
    EXPECT_NEAR(r.sizedishsub, 0.2297872, 1e-7);
    EXPECT_NEAR(r.sizexsub, 0.2297872, 1e-7);
    EXPECT_NEAR(r.sizeysub, 0.2297872, 1e-7);
    EXPECT_NEAR(r.target, 0, 1e-15);
    EXPECT_NEAR(r.editmizugutch, 0, 1e-12);

    const Value& surface = r.surfacedata.cell(1);
    // The reads below address row 1, which has the feed position in column 1 and the feed's frame
    // in column 2.
    ASSERT_EQ(surface.rows(), 1u);
    expectNear(platform::toVector3(surface.cell(1, 1)), {0, 0, -0.9}, 1e-15);
    EXPECT_LT((platform::toMatrix(surface.cell(1, 2)) - Eigen::MatrixXd::Identity(3, 3)).norm(), 1e-15);
    // This is the hyperboloid's vertex: the midpoint of the foci at -0.45 plus a = c / e = 0.45 /
    // 2.
    expectNear(platform::toVector3(surface.cell(1, 3)), {0, 0, -0.225}, 1e-12);
    // Columns 4 and 5 hold half the subtended angle in radians: 19.05457 / 2 degrees is 0.1662825.
    EXPECT_NEAR(surface.cell(1, 4).scalar(), 0.1662825, 1e-7);
    EXPECT_NEAR(surface.cell(1, 5).scalar(), 0.1662825, 1e-7);
    // The matrix columns are the centre of the rim ellipse, halfway between Su and Sd, and its two
    // semi-axis vectors along x and y.
    const Eigen::MatrixXd scab = platform::toMatrix(surface.cell(1, 8).cell(2));
    expectNear(scab.col(0), {0, 0, -0.2154255}, 1e-7);
    expectNear(scab.col(1), {0.1148936, 0, 0}, 1e-7);
    expectNear(scab.col(2), {0, 0.1148936, 0}, 1e-7);
    const Datart dt = datartFromValue(r.datart);
    EXPECT_EQ(dt.raypath, 2.45);
    EXPECT_EQ(dt.dl, 0.45);
    expectNear(dt.feed, {0, 0, -0.9}, 0);
}

TEST(SetSubreflector, OffsetCassegrain) {
    // With offset 1 the main rim runs from x = 0.5 to 1.5. Its lower edge is the upper edge of the
    // centred case, so Sd here equals Su there.
    const SetSubreflectorResult r = set_subreflector_core(input("cass", 0.9, 2, 0, 1));
    const auto& d = r.design;
    expectNear(d.Su, {0.4153846, 0, -0.1211538}, 1e-7);
    expectNear(d.Sd, {0.1148936, 0, -0.2154255}, 1e-7);
    EXPECT_NEAR(r.subanglesub, 18.54520, 1e-5);
    EXPECT_NEAR(d.thsubtg / kDeg, 18.79989, 1e-5);
    // sizedishsub is the full distance between Su and Sd, sizexsub its x part alone: 0.4153846 -
    // 0.1148936 = 0.3004910.
    EXPECT_NEAR(r.sizedishsub, 0.3149317, 1e-7);
    EXPECT_NEAR(r.sizexsub, 0.3004910, 1e-7);
    EXPECT_NEAR(r.sizeysub, 0.2522522, 1e-7);
    expectNear(d.aim, {0.2435107, 0, -0.1846873}, 1e-7);
    // target is the x where the line from the aim point through the focus meets the main
    // reflector: there z = -1 + 0.9932874^2 / 4 = -0.7533, and x / z is -1.3185 for both points.
    // editmizugutch below gives its distance from the offset in percent of the main width, about
    // 0.671.
    EXPECT_NEAR(r.target, 0.9932874, 1e-7);
    expectNear(d.row.frame.col(2), {0.3222638, 0, 0.9466499}, 1e-7);
    expectNear(d.row.frame.col(1), {0, 1, 0}, 0);
    expectNear(d.row.frame.col(0), {0.9466499, 0, -0.3222638}, 1e-7);
    // The aim offset comes from the target as the field keeps it: exactly.
    EXPECT_EQ(r.editmizugutch, (1 - r.target) / 1 * 100);
}

// A magnification of 3 shrinks the rim positions 1.5 and 0.5 to 0.5 and 0.1666667. The rays then
// run parallel to the axis, so Pu and Pd keep these x values down to z = -0.9, and the feed sits
// midway at 0.3333333 instead of at the secondary focus.
TEST(SetSubreflector, ParaboloidalSubreflectorFeedsFromTheBeamCentre) {
    const SetSubreflectorResult r = set_subreflector_core(input("cass_conf", 0.9, 1, 0, 1, 3));
    const auto& d = r.design;
    expectNear(d.Su, {0.5, 0, -0.1458333}, 1e-7);
    expectNear(d.Sd, {0.1666667, 0, -0.3125}, 1e-7);
    expectNear(d.Pu, {0.5, 0, -0.9}, 1e-12);
    expectNear(d.Pd, {0.1666667, 0, -0.9}, 1e-7);
    expectNear(d.feed, {0.3333333, 0, -0.9}, 1e-7);
    expectNear(platform::toVector3(r.surfacedata.cell(1).cell(1, 1)), d.feed, 0);
    expectNear(datartFromValue(r.datart).feed, d.feed, 0);
    // From the feed, Su is seen at +12.46 degrees and Sd at -15.84: the difference is the
    // subtended angle, the mean is the aim direction.
    EXPECT_NEAR(r.subanglesub, 28.29976, 1e-5);
    EXPECT_NEAR(d.thsubtg / kDeg, -1.688122, 1e-6);
}

TEST(SetSubreflector, SubreflectorRimLiesOnTheConic) {
    // The rim points obey the conic of their type, and the aim point lies on
    // the same surface (conic types). The inverse hyperboloid only catches
    // rays near the axis, so its dish is centred.
    struct Case {
        const char* type;
        double e, tilt, offset;
    };
    const Case cases[] = {{"cass", 2, 0.3, 0.7},
                          {"greg", 0.5, 0.3, 0.7},
                          {"cass_inv", 2, 0.05, 0},
                          {"greg_inv", 0.5, std::numbers::pi, 0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto r = set_subreflector_core(input(c.type, 0.9, c.e, c.tilt, c.offset));
        const auto& d = r.design;
        const Eigen::Vector3d F = d.secondaryFocus;
        for (const Eigen::Vector3d& S : {d.Su, d.Sd, d.aim}) {
            // The main focus is the origin, so S.norm() is the distance to it. An ellipsoid fixes
            // the sum of both distances, a hyperboloid their difference. The difference keeps its
            // sign because dl is negative for cass_inv: an absolute value would let a point on the
            // wrong branch pass.
            if (c.e < 1) {
                EXPECT_NEAR(S.norm() + (S - F).norm(), d.dl, 1e-12);
            } else {
                EXPECT_NEAR((S - F).norm() - S.norm(), d.dl, 1e-12);
            }
        }
    }
}

TEST(SetSubreflector, FrameFollowsTheAimDirection) {
    // No hyperboloid serves a feed above the main focus: the closed form's
    // points there lie off the constant path.
    EXPECT_THROW(set_subreflector_core(input("cass", 0.9, 2, std::numbers::pi)), platform::RuntimeError);
    const auto up = set_subreflector_core(input("cass", 0.9, 2, 0.2));
    // The tilt turns the design within the x-z plane, so the aim still points towards +z and the
    // frame's y axis must not move.
    EXPECT_GT(std::cos(up.design.thsubtg), 0);
    expectNear(up.design.row.frame.col(1), {0, 1, 0}, 1e-12);
}

TEST(SetSubreflector, SubtendedAngleIsTheAngleBetweenTheRimRays) {
    // Also for a feed above the main focus.
    struct Case {
        const char* type;
        double e, tilt, offset;
    };
    const Case cases[] = {{"cass", 2, 0, 1}, {"greg_inv", 0.5, std::numbers::pi, 0},
                          {"greg_inv", 0.5, std::numbers::pi, 0.3}, {"greg", 0.5, -0.4, 0.8},
                          {"cass_conf", 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " tilt " << c.tilt << " offset " << c.offset);
        const auto& d = set_subreflector_core(input(c.type, 0.9, c.e, c.tilt, c.offset)).design;
        const Eigen::Vector3d u = (d.Su - d.feed).normalized(), w = (d.Sd - d.feed).normalized();
        // acos of the product of two unit vectors gives the unsigned angle, whatever the side of
        // the axis on which each ray lies.
        EXPECT_NEAR(d.thsub, std::acos(u.dot(w)), 1e-9);
        // The aim bisects the two rays.
        const Eigen::Vector3d aim = d.row.frame.col(2);
        EXPECT_NEAR(aim.dot(u), aim.dot(w), 1e-9);
        // Equal products also hold for the direction opposite to the bisector; the positive sign
        // rules that out.
        EXPECT_GT(aim.dot(u), 0);
    }
}

TEST(SetSubreflector, RecordHandling) {
    // With the blockage toggle set, column 8 keeps its content; row 2 stays.
    Value surface = Value::cellArray(2, 9);
    // The two texts mark cells that the core must carry over. The nine columns also differ from
    // the eight of a record it starts itself.
    surface.setCell(1, 8, Value("old"));
    surface.setCell(2, 1, Value("main"));
    SetSubreflectorInput in = input("cass", 0.9, 2, 0);
    in.surfacedata = Value::cellRow({surface, Value(2.0)});
    in.c_blockage_sub = 1;
    const Value kept = set_subreflector_core(in).surfacedata;
    EXPECT_EQ(kept.cell(1).cell(1, 8), Value("old"));
    EXPECT_EQ(kept.cell(1).cell(2, 1), Value("main"));
    EXPECT_EQ(kept.cell(2), Value(2.0));
    // A numeric holder starts a record with one row; columns 6 and 7 empty.
    in.surfacedata = Value();
    // The same input is used again, so the toggle has to be cleared by hand.
    in.c_blockage_sub = 0;
    const Value fresh = set_subreflector_core(in).surfacedata;
    ASSERT_EQ(fresh.numel(), 1u);
    EXPECT_EQ(fresh.cell(1).rows(), 1u);
    EXPECT_EQ(fresh.cell(1).cols(), 8u);
    EXPECT_TRUE(fresh.cell(1).cell(1, 6).isEmpty());
    EXPECT_TRUE(fresh.cell(1).cell(1, 7).isEmpty());
}

TEST(SetSubreflector, ZeroTransverseSizeGivesAZeroSemiAxis) {
    SetSubreflectorInput in = input("cass", 0.9, 2, 0);
    in.sizey = 0;
    const auto r = set_subreflector_core(in);
    // Both comparisons are exact: a width of 0 has to come out as a true zero vector, not as a
    // small or non-finite one.
    EXPECT_EQ(r.sizeysub, 0);
    EXPECT_EQ(r.design.row.ellipse.Sb, Eigen::Vector3d::Zero());
}

TEST(SetSubreflector, DegenerateDesignsAreRefused) {
    struct Bad {
        const char* what;
        SetSubreflectorInput in;
    };
    SetSubreflectorInput zeroFocal = input("cass", 0.9, 2, 0);
    // The table below copies its inputs, so these two must be changed before it is built.
    zeroFocal.focal = 0;
    SetSubreflectorInput noWidth = input("cass", 0.9, 2, 0);
    noWidth.sizex = 0;
    // The eccentricity must stay strictly on its type's side of 1, above it for hyperboloids and
    // between 0 and 1 for ellipsoids, with the bounds themselves refused. Type names are matched
    // by case, which makes Cass unknown.
    const Bad cases[] = {
        {"hyperboloid with e = 1", input("cass", 0.9, 1, 0)},
        {"inverse hyperboloid with e = 1", input("cass_inv", 0.9, 1, 0)},
        {"ellipsoid with e = 0", input("greg", 0.9, 0, 0)},
        {"ellipsoid with e = 1", input("greg_inv", 0.9, 1, 0)},
        {"magnification 0", input("cass_conf", 0.9, 1, 0, 0, 0)},
        {"zero interfocal distance", input("cass_conf", 0, 1, 0)},
        {"zero interfocal distance, conic", input("cass", 0, 2, 0)},
        {"zero focal length", zeroFocal},
        {"zero main width", noWidth},
        {"unknown type", input("Cass", 0.9, 2, 0)},
        {"non-finite tilt", input("cass", 0.9, 2, NAN)},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        EXPECT_THROW(set_subreflector_core(b.in), platform::RuntimeError);
    }
}

TEST(SetSubreflector, DatartMustBeADesign) {
    // A record needs three cells in the order raypath, dl, feed, and the feed needs three numbers.
    // Refused are an empty value, two cells, and a feed of two numbers.
    EXPECT_THROW(datartFromValue(Value()), platform::RuntimeError);
    EXPECT_THROW(datartFromValue(Value::cellRow({Value(1.0), Value(2.0)})), platform::RuntimeError);
    EXPECT_THROW(datartFromValue(Value::cellRow({Value(1.0), Value(2.0), Value::row({1, 2})})),
                 platform::RuntimeError);
    const Datart d = datartFromValue(Value::cellRow({Value(2.45), Value(0.45), Value::column({0, 0, -0.9})}));
    EXPECT_EQ(d.raypath, 2.45);
    EXPECT_EQ(d.feed, Eigen::Vector3d(0, 0, -0.9));
}

TEST(UpdateSubreflector, CallsFollowTheTypePopup) {
    // The braces hold popup, eccentricity, interfocal distance and tilt in degrees. Popup values 1
    // and 8, on either side of the six types, give no call.
    EXPECT_FALSE(update_subreflector_core({1, 2, 0.9, 0}).has_value());
    EXPECT_FALSE(update_subreflector_core({8, 2, 0.9, 0}).has_value());
    const auto c = update_subreflector_core({2, 2, 0.9, 0});
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->fs, 0.9);
    EXPECT_EQ(c->e, 2);
    EXPECT_EQ(c->tilt, 0);
    EXPECT_EQ(c->type, "cass");
    // The tilt leaves in radians and is compared exactly, so 90 has to give the double nearest to
    // pi / 2.
    EXPECT_EQ(update_subreflector_core({3, 0.5, 0.9, 90})->tilt, 1.5707963267948966);
    EXPECT_EQ(update_subreflector_core({3, 0.5, 0.9, 180})->tilt, 3.141592653589793);
    const char* names[] = {"cass", "greg", "cass_inv", "greg_inv", "cass_conf", "greg_conf"};
    for (int v = 2; v <= 7; ++v) EXPECT_EQ(update_subreflector_core({double(v), 1, 1, 0})->type, names[v - 2]);
}

TEST(SetSubreflector, ASubreflectorOffItsConstantPathIsRefused) {
    // The inverse Cassegrain start design works on a centred aperture; tilted
    // or moved off the axis, its closed form meets the hyperboloid behind the
    // main reflector (or off the path), which no ray reaches.
    EXPECT_NO_THROW(set_subreflector_core(input("cass_inv", 0.9, 2, 0)));
    // SubreflectorRimLiesOnTheConic accepts this type at a tilt of 0.05 rad, about 2.9 degrees; 10
    // degrees is too far.
    EXPECT_THROW(set_subreflector_core(input("cass_inv", 0.9, 2, 10 * kDeg)), platform::RuntimeError);
    EXPECT_THROW(set_subreflector_core(input("cass_inv", 0.9, 2, 0, 1)), platform::RuntimeError);
    // The same in the window's terms: the other designs of these parameters stand.
    for (const char* type : {"cass", "greg", "greg_inv"})
        EXPECT_NO_THROW(set_subreflector_core(input(type, 0.9, std::string(type) == "cass" ? 2 : 0.5,
                                                    std::string(type) == "greg_inv" ? std::numbers::pi : 0, 1)))
            << type;
}
