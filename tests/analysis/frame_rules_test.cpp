#include "analysis/frame_rules.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fr = analysis::frames;
using Eigen::Matrix3d;
using Eigen::Vector3d;

const double kPi = 3.141592653589793;
const double kInf = std::numeric_limits<double>::infinity();

Vector3d crossByHand(const Vector3d& a, const Vector3d& b) {
    return {a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0)};
}
double dotByHand(const Vector3d& a, const Vector3d& b) { return a(0) * b(0) + a(1) * b(1) + a(2) * b(2); }

void expectFrame(const Matrix3d& f, const Vector3d& axis, const std::string& name) {
    const Vector3d u = axis / std::sqrt(dotByHand(axis, axis));
    EXPECT_LT((f.col(2) - u).cwiseAbs().maxCoeff(), 1e-15) << name << ": z_f is the axis";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(dotByHand(f.col(i), f.col(j)), i == j ? 1.0 : 0.0, 1e-15) << name << " " << i << j;
    EXPECT_LT((crossByHand(f.col(0), f.col(1)) - f.col(2)).cwiseAbs().maxCoeff(), 1e-15) << name << ": right-handed";
}

// The axes every rule is run on: each octant, the axes the one-argument
// arctangent gets wrong, both vertical axes and typed vectors that are not
// of unit length.
std::vector<Vector3d> axes() {
    std::vector<Vector3d> a;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1}) a.emplace_back(0.3 * sx, 0.5 * sy, 0.8 * sz);
    a.emplace_back(0, -1, 0);
    a.emplace_back(-1, 1, 0);
    a.emplace_back(0, 0, 1);
    a.emplace_back(0, 0, -1);
    a.emplace_back(0, 3, 4);
    a.emplace_back(-2, 0, 0);
    return a;
}

std::string name(const Vector3d& v) {
    return "(" + std::to_string(v(0)) + ", " + std::to_string(v(1)) + ", " + std::to_string(v(2)) + ")";
}

TEST(FrameRules, EveryRuleGivesTheSameOrthonormalFrameOfTheAxis) {
    const Vector3d feed(1, -2, 0.5);
    for (const Vector3d& axis : axes()) {
        const std::string n = name(axis);
        const double len = std::sqrt(dotByHand(axis, axis));

        const fr::FrameFields typed = fr::set_from_zf_analysis(axis);
        expectFrame(typed.frame, axis, n + " typed");
        EXPECT_EQ(typed.zfShown, axis) << n << ": the z_f fields keep what was typed";
        EXPECT_DOUBLE_EQ(typed.norm, len) << n;
        EXPECT_EQ(typed.rotation, 0.0);

        const fr::FeedFrameFields feedTyped = fr::set_from_zf(feed, axis);
        EXPECT_EQ(feedTyped.frame.frame, typed.frame) << n;
        EXPECT_LT((feedTyped.target - (feed + axis / len)).norm(), 1e-15) << n << ": one length unit along z_f";

        const fr::FrameFields points = fr::set_from_feedtarget(feed, feed + 5.0 * axis);
        expectFrame(points.frame, axis, n + " points");
        EXPECT_EQ(points.norm, 1.0);

        // Axis to angles and back: the angles give the same axis and frame.
        const fr::AxisAngles a = typed.angles;
        EXPECT_NEAR(a.theta, std::acos(axis(2) / len) * 180 / kPi, 1e-12) << n;
        const fr::ThetaPhi back = fr::set_from_theta_phi_analysis(a.theta, a.phi);
        ASSERT_TRUE(back.fields) << n;
        EXPECT_LT((back.fields->frame - typed.frame).cwiseAbs().maxCoeff(), 1e-15) << n;
        if (a.phi) {
            // Angles to axis: (sin t cos p, sin t sin p, cos t) by hand.
            const double t = a.theta * kPi / 180, p = *a.phi * kPi / 180;
            const Vector3d fromAngles(std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t));
            EXPECT_LT((fromAngles - axis / len).norm(), 1e-15) << n;
        } else {
            EXPECT_EQ(axis(0), 0.0);
            EXPECT_EQ(axis(1), 0.0);
        }

        const fr::FeedThetaPhi feedAngles = fr::set_from_theta_phi(feed, a.theta, a.phi);
        ASSERT_TRUE(feedAngles.target);
        EXPECT_LT((*feedAngles.target - feed - back.fields->frame.col(2)).norm(), 1e-15);

        // The rotation turns about the axis shown, keeps it, and rewrites the
        // z_f fields as the unit axis with norm 1.
        const fr::FrameFields turned = fr::set_from_phi_rot_analysis(typed.zfShown, typed.norm, 30.0);
        expectFrame(turned.frame, axis, n + " turned");
        EXPECT_EQ(turned.norm, 1.0);
        EXPECT_EQ(turned.zfShown, turned.frame.col(2));
        EXPECT_NEAR(dotByHand(turned.frame.col(0), typed.frame.col(0)), std::cos(kPi / 6), 1e-15) << n;
        // Clockwise seen from the tip of z_f: x_f moves towards -y_f; about
        // -z the turn is clockwise seen from +z, x_f towards y_f.
        const double towardsY = axis == Vector3d(0, 0, -1) ? 0.5 : -0.5;
        EXPECT_NEAR(dotByHand(turned.frame.col(0), typed.frame.col(1)), towardsY, 1e-15) << n;
    }
}

TEST(FrameRules, ClosedFormFrames) {
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0), r6 = std::sqrt(6.0);
    struct Case {
        const char* name;
        Matrix3d frame;
        Vector3d xf, yf;
    };
    const Case cases[] = {
        {"(1, 1, 0)", fr::set_from_zf_analysis({1, 1, 0}).frame, {0, 0, -1}, {-1 / r2, 1 / r2, 0}},
        {"(0, -3, 4)", fr::set_from_zf_analysis({0, -3, 4}).frame, {0, -0.8, -0.6}, {1, 0, 0}},
        {"(0, 0, -2)", fr::set_from_zf_analysis({0, 0, -2}).frame, {1, 0, 0}, {0, -1, 0}},
        {"(-1, 0, 0)", fr::set_from_zf_analysis({-1, 0, 0}).frame, {0, 0, -1}, {0, -1, 0}},
        {"theta 30 phi 45", fr::set_from_theta_phi_analysis(30, 45).fields->frame, {r6 / 4, r6 / 4, -0.5},
         {-r2 / 2, r2 / 2, 0}},
        {"theta 60 phi 120", fr::set_from_theta_phi_analysis(60, 120).fields->frame, {-0.25, r3 / 4, -r3 / 2},
         {-r3 / 2, -0.5, 0}},
        {"theta 180", fr::set_from_theta_phi_analysis(180, std::nullopt).fields->frame, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_LT((c.frame.col(0) - c.xf).norm(), 1e-15) << c.name;
        EXPECT_LT((c.frame.col(1) - c.yf).norm(), 1e-15) << c.name;
    }
    // Whole quarter turns leave no rounding residue in the frame.
    const Matrix3d q = fr::set_from_theta_phi_analysis(90, 0).fields->frame;
    EXPECT_EQ(q.col(2), Vector3d(1, 0, 0));
    EXPECT_EQ(q.col(0), Vector3d(0, 0, -1));
}

TEST(FrameRules, AnglesAreReducedAndTheAzimuthKeepsItsQuadrant) {
    EXPECT_EQ(fr::reduceAngle(-90), 270);
    EXPECT_EQ(fr::reduceAngle(390), 30);
    EXPECT_EQ(fr::reduceAngle(720), 0);
    EXPECT_EQ(fr::reduceAngle(725.5), 5.5);

    // (-1, 1, 0) has the azimuth 135, (0, -1, 0) -90: not those of the
    // opposite direction.
    EXPECT_NEAR(*fr::axisAngles(Vector3d(-1, 1, 0).normalized()).phi, 135.0, 1e-12);
    EXPECT_NEAR(*fr::axisAngles(Vector3d(0, -1, 0)).phi, -90.0, 1e-12);
    EXPECT_FALSE(fr::axisAngles(Vector3d(0, 0, -1)).phi);

    // Theta edited alone keeps the azimuth of an axis towards -x.
    const fr::FrameFields start = fr::set_from_zf_analysis({-3, 1, 2});
    const fr::ThetaPhi edited = fr::set_from_theta_phi_analysis(70, start.angles.phi);
    const Vector3d z = edited.fields->frame.col(2);
    EXPECT_LT(z(0), 0.0);
    EXPECT_NEAR(std::atan2(z(1), z(0)), std::atan2(1.0, -3.0), 1e-15);
    EXPECT_NEAR(std::acos(z(2)) * 180 / kPi, 70.0, 1e-12);

    // Theta -30 and phi -90 are used as 330 and 270.
    const fr::ThetaPhi neg = fr::set_from_theta_phi_analysis(-30, -90);
    EXPECT_EQ(neg.theta, 330);
    EXPECT_EQ(*neg.phi, 270);
}

TEST(FrameRules, MissingPhiBuildsNothingUnlessTheAxisIsVertical) {
    const fr::ThetaPhi missing = fr::set_from_theta_phi_analysis(45, std::nullopt);
    EXPECT_FALSE(missing.fields);
    EXPECT_EQ(missing.theta, 45);
    EXPECT_FALSE(fr::set_from_theta_phi(Vector3d::Zero(), 45, std::nullopt).target);
    const fr::ThetaPhi up = fr::set_from_theta_phi_analysis(360, std::nullopt);
    ASSERT_TRUE(up.fields);
    EXPECT_EQ(up.fields->frame, Matrix3d::Identity());
}

TEST(FrameRules, PhiRotationsAreWholeTurnsFromTheUnturnedFrame) {
    const Vector3d axis(0.3, -0.4, 0.5);
    const fr::FrameFields base = fr::set_from_zf_analysis(axis);
    // 30 then 40 is a turn by 40, not 70.
    const fr::FrameFields t30 = fr::set_from_phi_rot_analysis(axis, base.norm, 30);
    const fr::FrameFields t40 = fr::set_from_phi_rot_analysis(t30.zfShown, t30.norm, 40);
    EXPECT_LT((t40.frame - fr::set_from_phi_rot_analysis(axis, base.norm, 40).frame).cwiseAbs().maxCoeff(), 1e-15);
    // -90 is shown as 270 and turns by 270; 360 is the unturned frame.
    const fr::FrameFields m90 = fr::set_from_phi_rot_analysis(axis, base.norm, -90);
    EXPECT_EQ(m90.rotation, 270);
    EXPECT_LT((m90.frame.col(0) - base.frame.col(1)).norm(), 1e-15);
    EXPECT_LT((fr::set_from_phi_rot_analysis(axis, base.norm, 360).frame - base.frame).cwiseAbs().maxCoeff(), 1e-15);
    const fr::FrameFields z = fr::set_from_phi_rot_analysis({0, 0, 2}, 2, 90);
    EXPECT_EQ(z.zfShown, Vector3d(0, 0, 1));
}

// The turn matrix of both dialogs, rows (c, s, 0), (-s, c, 0), (0, 0, 1),
// applied to the unturned frame of an axis on the z line: seen from +z the
// turn is clockwise, +x towards -y, whichever way the axis points.
TEST(FrameRules, PhiRotationOnTheZLineFollowsTheTurnMatrix) {
    const double c = std::sqrt(3.0) / 2;
    struct Case {
        double zfz, typed, shown;
        Vector3d xf, yf;
    };
    const Case cases[] = {
        {1, 390, 30, {c, -0.5, 0}, {0.5, c, 0}},
        {1, 90, 90, {0, -1, 0}, {1, 0, 0}},
        {1, -90, 270, {0, 1, 0}, {-1, 0, 0}},
        {1, 360, 0, {1, 0, 0}, {0, 1, 0}},
        // The target straight below the feed: x_f (1, 0, 0), y_f (0, -1, 0)
        // unturned.
        {-1, 90, 90, {0, -1, 0}, {-1, 0, 0}},
        {-1, 390, 30, {c, -0.5, 0}, {-0.5, -c, 0}},
    };
    const Vector3d feed(0, 0, 0);
    for (const Case& k : cases) {
        const Vector3d target(0, 0, 5 * k.zfz);
        const fr::FrameFields a = fr::set_from_phi_rot_analysis({0, 0, 2 * k.zfz}, 2, k.typed);
        const fr::FrameFields f = fr::set_from_phi_rot(feed, target, {0, 0, k.zfz}, 1, k.typed);
        for (const fr::FrameFields* r : {&a, &f}) {
            const std::string n = std::string(r == &a ? "analysis" : "feed") + " z " + std::to_string(k.zfz) +
                                  " typed " + std::to_string(k.typed);
            EXPECT_EQ(r->rotation, k.shown) << n;
            EXPECT_LT((r->frame.col(0) - k.xf).cwiseAbs().maxCoeff(), 1e-15) << n;
            EXPECT_LT((r->frame.col(1) - k.yf).cwiseAbs().maxCoeff(), 1e-15) << n;
            EXPECT_EQ(r->frame.col(2), Vector3d(0, 0, k.zfz)) << n;
        }
    }
}

// Angles in degrees so small that their sine squared underflows: the frame
// is still exactly unit and right-handed, and OK stores it.
TEST(FrameRules, AxesNextToTheZLineAndTinyTypedAxesGiveUnitFrames) {
    for (const char* typed : {"1e-160", "1e-163", "1e-300"}) {
        const double theta = std::stod(typed);
        const fr::ThetaPhi r = fr::set_from_theta_phi_analysis(theta, 0.0);
        ASSERT_TRUE(r.fields) << theta;
        const Matrix3d& f = r.fields->frame;
        ASSERT_TRUE(f.allFinite()) << theta;
        expectFrame(f, Vector3d(0, 0, 1), std::string("theta ") + typed);
        EXPECT_LT((f.col(1) - Vector3d(0, 1, 0)).cwiseAbs().maxCoeff(), 1e-15) << theta;
        EXPECT_NO_THROW(fr::frameToStore(f.col(0), f.col(1), r.fields->zfShown, r.fields->norm)) << theta;
    }
    // A typed axis whose length squared underflows or overflows is still a
    // direction.
    struct Typed {
        Vector3d typed, unit;
        double norm;
    };
    const double r2 = std::sqrt(2.0);
    const Typed typed[] = {
        {{1e-170, 0, 0}, {1, 0, 0}, 1e-170},
        {{0, -3e-200, 4e-200}, {0, -0.6, 0.8}, 5e-200},
        {{1e300, 1e300, 0}, {1 / r2, 1 / r2, 0}, r2 * 1e300},
    };
    for (const Typed& t : typed) {
        const fr::FrameFields f = fr::set_from_zf_analysis(t.typed);
        expectFrame(f.frame, t.unit, name(t.unit));
        EXPECT_NEAR(f.norm / t.norm, 1.0, 1e-15) << name(t.unit);
        EXPECT_EQ(f.zfShown, t.typed);
    }
    // Points 1e-170 apart still give the direction between them.
    const fr::FrameFields close = fr::set_from_feedtarget({0, 0, 0}, {0, 1e-170, 0});
    expectFrame(close.frame, Vector3d(0, 1, 0), "points 1e-170 apart");
}

// An aim point with rounding noise next to the z line: the noise is no
// azimuth, so the frame is that of the z axis, no phi, rotation 0; a real
// tilt keeps its azimuth.
TEST(FrameRules, RoundingNoiseNextToTheZLineIsNoAzimuth) {
    struct Case {
        Vector3d feed, target;
    };
    const Case cases[] = {
        {{0, 0, -0.9}, {-7.035205016e-18, 0, 0.1}},
        {{0, 0, 0}, {-1e-17, -2e-17, 5}},
        // Coordinates of 100 carry rounding of about 1e-14.
        {{0, 0, 100}, {-1e-14, 0, 101}},
    };
    for (const Case& k : cases) {
        const std::string n = name(k.target);
        const fr::FrameFields points = fr::set_from_feedtarget(k.feed, k.target);
        EXPECT_EQ(points.frame, Matrix3d::Identity()) << n;
        EXPECT_FALSE(points.angles.phi) << n;
        EXPECT_EQ(points.angles.theta, 0.0) << n;

        // The feed frame the aim rule stores for those points.
        const Vector3d d = k.target - k.feed;
        const Vector3d y = crossByHand(d, Vector3d(1, 0, 0)).normalized();
        Matrix3d stored;
        stored.col(2) = d.normalized();
        stored.col(1) = y;
        stored.col(0) = crossByHand(y, stored.col(2));
        const fr::FrameFields shown = fr::storedFrame(stored, fr::axisNoise(k.feed, k.target));
        EXPECT_EQ(shown.rotation, 0.0) << n;
        EXPECT_FALSE(shown.angles.phi) << n;
        EXPECT_EQ(shown.frame, stored) << n << ": the stored frame itself is shown as it is";

        // A rotation of that frame starts from the frame of the z axis.
        const fr::FrameFields turned = fr::set_from_phi_rot(k.feed, k.target, shown.zfShown, shown.norm, 30);
        EXPECT_LT((turned.frame.col(0) - Vector3d(std::sqrt(3.0) / 2, -0.5, 0)).cwiseAbs().maxCoeff(), 1e-15) << n;
    }
    // Controls: tilts well above rounding keep the azimuth towards -x.
    EXPECT_NEAR(*fr::set_from_feedtarget({0, 0, 0}, {-1e-9, 0, 1}).angles.phi, 180.0, 1e-12);
    EXPECT_NEAR(*fr::axisAngles(Vector3d(-1e-12, 0, 1).normalized()).phi, 180.0, 1e-12);
}

TEST(FrameRules, StoredFrameIsShownAsItIsWithItsRotation) {
    // Read back in the sense it was turned, on and off the z line.
    for (const Vector3d& axis : {Vector3d(0, 0, 1), Vector3d(0, 0, -1), Vector3d(1, 2, -2)}) {
        const fr::FrameFields turned = fr::set_from_phi_rot_analysis(axis, 1, 40);
        const fr::FrameFields shown = fr::storedFrame(turned.frame);
        EXPECT_EQ(shown.frame, turned.frame) << name(axis);
        EXPECT_NEAR(shown.rotation, 40, 1e-12) << name(axis);
        EXPECT_EQ(shown.norm, 1);
    }
    const fr::FrameFields base = fr::set_from_zf_analysis({1, 2, -2});
    EXPECT_EQ(fr::storedFrame(base.frame).rotation, 0);
    // A frame that is no frame is shown as the unturned frame of its axis.
    Matrix3d bad = base.frame;
    bad.col(0) *= 2;
    EXPECT_EQ(fr::storedFrame(bad).frame, base.frame);
    EXPECT_EQ(fr::storedFrame(Matrix3d::Zero()).frame, Matrix3d::Identity());
}

TEST(FrameRules, EntriesWithoutADirectionAreRefused) {
    EXPECT_THROW(fr::set_from_zf_analysis({0, 0, 0}), platform::RuntimeError);
    EXPECT_THROW(fr::set_from_zf_analysis({kInf, 0, 0}), platform::RuntimeError);
    EXPECT_THROW(fr::set_from_zf_analysis({1.5e308, 1.5e308, 0}), platform::RuntimeError);
    EXPECT_THROW(fr::set_from_feedtarget({1, 1, 1}, {1, 1, 1}), platform::RuntimeError);
    EXPECT_THROW(fr::set_from_feedtarget({1, 1, 1}, {kInf, 1, 1}), platform::RuntimeError);
    EXPECT_THROW(fr::set_from_phi_rot_analysis({0, 0, 1}, 0, 30), platform::RuntimeError);
}

TEST(FrameRules, OkStoresOnlyAFiniteOrthonormalFrame) {
    const Matrix3d f = fr::frameToStore({0, 0, -1}, {0, 1, 0}, {2, 0, 0}, 2);
    EXPECT_EQ(f.col(2), Vector3d(1, 0, 0));
    EXPECT_THROW(fr::frameToStore({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0), platform::RuntimeError);
    EXPECT_THROW(fr::frameToStore({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kInf), platform::RuntimeError);
    EXPECT_THROW(fr::frameToStore({1, 0, 0}, {0, 1, 0}, {0, 0, 2}, 1), platform::RuntimeError);
    EXPECT_THROW(fr::frameToStore({1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 1), platform::RuntimeError);
    EXPECT_THROW(fr::frameToStore({std::nan(""), 0, 0}, {0, 1, 0}, {0, 0, 1}, 1), platform::RuntimeError);
}

} // namespace
