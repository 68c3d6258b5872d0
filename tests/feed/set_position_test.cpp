/*
 * Checks how a feed element is placed against a reflector surface: its aiming frame, the
 * half-angles under which it sees the rim, and the pattern exponents and gain constant that follow
 * from them. The frame and half-angle rules are first tested alone on hand-computed geometry. The
 * placement tests then pass nodes, feed point, target and element cell through the core functions,
 * and compare the returned numbers with the slots written back into the cell. Each test builds its
 * own input, so the tests can run in any order.
 */
#include "feed/records.hpp"
#include "feed/set_position.hpp"
#include "mesh_fixture.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using feed::PositionInput;
using feed::element::cell;
using platform::Value;

const double kDeg = std::numbers::pi / 180.0;

// Rows follow the order of the list, which the tie test relies on.
feedtest::Nodes nodes(std::initializer_list<Eigen::Vector3d> ps) {
    feedtest::Nodes n(static_cast<Eigen::Index>(ps.size()), 3);
    Eigen::Index r = 0;
    for (const auto& p : ps) n.row(r++) = p.transpose();
    return n;
}

// An element cell of two elements whose every slot holds a marker value.
Value markedCell() {
    // Slot s of element i lies at index 10 i + s, so element 2 ends at 30 and indices 1 to 10 stay
    // empty.
    Value c = Value::cellArray(1, 30);
    for (std::size_t i = 1; i <= 2; ++i)
        for (std::size_t s = 1; s <= 10; ++s) c.setCell(cell(i, s), Value(100.0 * i + s));
    // Slot 8 holds the two edge tapers in decibels, offset plane first. Element 2 gets unequal
    // ones so that a swap of planes or elements shows up in the exponents.
    c.setCell(cell(1, 8), Value::row({12, 12}));
    c.setCell(cell(2, 8), Value::row({12, 10}));
    return c;
}

TEST(AimFrame, FrameRuleWithItsFallbackReference) {
    struct Case {
        const char* name;
        Eigen::Vector3d aim;
        Eigen::Vector3d xf, yf;
    };
    const double e = 1e-9;
    const Case cases[] = {
        {"+x", {2, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"-x", {-2, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"+z", {0, 0, 3}, {1, 0, 0}, {0, 1, 0}},
        {"-z", {0, 0, -3}, {1, 0, 0}, {0, -1, 0}},
        // Nearly along x: the cross product with (1,0,0) is tiny but not
        // zero, so the (1,0,0) reference is kept.
        {"nearly +x", {1, e, 0}, {e, -1, 0}, {0, 0, -1}},
    };
    // Away from the origin, so that a frame built from the target alone instead of target minus
    // feed would fail.
    const Eigen::Vector3d feedPoint(1.0, -2.0, 0.5);
    for (const auto& c : cases) {
        const Eigen::Matrix3d f = feed::aim_frame(feedPoint, feedPoint + c.aim);
        // The tolerance is wider than e but still tells the references apart: for "nearly +x" the
        // fallback would give an x axis near (0, 0, 1), about 1.41 from the expected one.
        EXPECT_LT((f.col(0) - c.xf).norm(), 1e-8) << c.name;
        EXPECT_LT((f.col(1) - c.yf).norm(), 1e-8) << c.name;
        EXPECT_LT((f.col(2) - c.aim.normalized()).norm(), 1e-15) << c.name;
        EXPECT_LT((f.transpose() * f - Eigen::Matrix3d::Identity()).norm(), 1e-15) << c.name;
        // Orthonormal columns could still form a mirrored frame; a determinant of +1 makes it
        // right-handed.
        EXPECT_NEAR(f.determinant(), 1.0, 1e-15) << c.name;
    }
    // Coincident points leave a zero-length aim that has no direction to normalise.
    EXPECT_THROW(feed::aim_frame(feedPoint, feedPoint), platform::RuntimeError);
    EXPECT_THROW(feed::aim_frame(feedPoint, Eigen::Vector3d(std::nan(""), 0, 0)), platform::RuntimeError);
}

TEST(RimHalfAngles, FirstOfTiedExtremesInNodeOrder) {
    // Two transverse candidates share the largest y; the first in node order
    // sets the half-angle (45 degrees or 26.6 degrees seen from the origin).
    const Eigen::Vector3d a(0.0, 1.0, 1.0), b(0.05, 1.0, 2.0);
    const Eigen::Vector3d far(0.0, -3.0, 1.0), px(1.0, 0.0, 1.0), mx(-1.0, 0.0, 1.0);
    const Eigen::Vector3d z = Eigen::Vector3d::UnitZ(), o = Eigen::Vector3d::Zero();
    const auto ab = feed::rim_half_angles(nodes({px, a, b, far, mx}), o, z);
    const auto ba = feed::rim_half_angles(nodes({px, b, a, far, mx}), o, z);
    // The node with the largest y decides, not the widest angle: the node at y = -3 is seen at
    // about 71.6 degrees and must not be taken.
    EXPECT_NEAR(ab.thtra, 45.0 * kDeg, 1e-15);
    EXPECT_NEAR(ba.thtra, std::atan2(std::hypot(0.05, 1.0), 2.0), 1e-15);
}

TEST(RimHalfAngles, CornersOutsideBothBandsNeverCount) {
    // A square plate with corners and edge midpoints, turned a quarter turn
    // into itself: the corners lie outside both candidate bands, the
    // midpoints give 45 degrees in both planes.
    const auto plate = nodes({{1, 1, 1}, {1, 0, 1}, {1, -1, 1}, {0, 1, 1}, {0, 0, 1},
                              {0, -1, 1}, {-1, 1, 1}, {-1, 0, 1}, {-1, -1, 1}});
    // A corner wrongly admitted would show as atan(sqrt(2)), about 54.7 degrees.
    const auto r = feed::rim_half_angles(plate, Eigen::Vector3d::Zero(), Eigen::Vector3d::UnitZ());
    EXPECT_NEAR(r.thoff, std::numbers::pi / 4, 1e-15);
    EXPECT_NEAR(r.thtra, std::numbers::pi / 4, 1e-15);

    PositionInput in;
    in.nodes = plate;
    in.elements = markedCell();
    in.target = Eigen::Vector3d(0, 0, 1);
    const auto out = feed::set_position_core(in);
    // Exact equality holds because both planes have the same half-angle and the same 12 dB taper.
    // Then 4 / (1/(2 qoff + 1) + 1/(2 qtra + 1)) reduces to 2 (2 q + 1): q is about 3.986 here and
    // the gain constant about 4.236.
    EXPECT_EQ(out.qoff, out.qtra);
    EXPECT_NEAR(out.gcons.real(), std::sqrt(2.0 * (2.0 * out.qoff + 1.0)), 1e-14);
}

TEST(SetPosition, WorkedExponentsAndGainConstants) {
    struct Case {
        double thoff, thtra;
        double qoff, qtra, gcons;
    };
    // An exponent is taper / (-20 log10(cos(half-angle))): 12 / 1.2494 = 9.6047 at 30 degrees and
    // 12 / 0.5403 = 22.21 at 20. The second gain constant is sqrt(4 / (1/20.209 + 1/45.421)) =
    // 7.4797.
    const Case cases[] = {
        {30, 30, 9.604707335581317, 9.604707335581317, 6.357580462906094},
        {30, 20, 9.604707335581317, 22.21055464188239, 7.479676171886654},
    };
    for (const auto& c : cases) {
        // A disc at height 1 whose rim is seen from the origin under the
        // wanted half-angles in the xz and yz planes.
        const auto m = feedtest::disc(std::tan(c.thoff * kDeg), std::tan(c.thtra * kDeg), 3, 8, 1.0);
        PositionInput in;
        in.nodes = m.nodes;
        in.elements = markedCell();
        in.target = Eigen::Vector3d(0, 0, 1);
        const auto out = feed::set_position_core(in);
        EXPECT_NEAR(out.thoff, c.thoff * kDeg, 1e-15);
        EXPECT_NEAR(out.thtra, c.thtra * kDeg, 1e-15);
        EXPECT_NEAR(out.qoff, c.qoff, 1e-12);
        EXPECT_NEAR(out.qtra, c.qtra, 1e-12);
        EXPECT_NEAR(out.gcons.real(), c.gcons, 1e-13);
        EXPECT_EQ(out.gcons.imag(), 0.0);
    }
}

TEST(SetPosition, WritesOnlyThePlacementSlotsOfTheSelectedElement) {
    const auto m = feedtest::disc(0.6, 0.5, 2, 8, 2.0);
    PositionInput in;
    in.nodes = m.nodes;
    in.element = 2;
    in.elements = markedCell();
    in.feed = Eigen::Vector3d(0.1, 0.0, -0.2);
    in.target = Eigen::Vector3d(0.0, 0.1, 2.0);
    const auto out = feed::set_position_core(in);
    const Value& c = out.elements;

    EXPECT_EQ(c.cell(21), platform::fromMatrix(in.feed));
    EXPECT_EQ(c.cell(22), platform::fromMatrix(out.frame));
    EXPECT_EQ(c.cell(23), platform::fromMatrix(in.target));
    EXPECT_EQ(c.cell(24).scalar(), out.thoff);
    EXPECT_EQ(c.cell(25).scalar(), out.thtra);
    // The slot takes only the real part of the complex gain constant.
    EXPECT_EQ(c.cell(26).scalar(), out.gcons.real());
    EXPECT_EQ(c.cell(28), Value::row({12, 10}));
    // Exponents, directions and blockage belong to the set-up and the window.
    for (std::size_t s : {7u, 9u, 10u}) EXPECT_EQ(c.cell(20 + s), Value(200.0 + s)) << s;
    // The whole of element 1 must keep its markers while element 2 is placed.
    for (std::size_t k = 11; k <= 20; ++k) EXPECT_EQ(c.cell(k), in.elements.cell(k)) << k;
    // The exponents follow the element's own tapers.
    EXPECT_NEAR(-20.0 * out.qoff * std::log10(std::cos(out.thoff)), 12.0, 1e-12);
    // This inverts the exponent rule: cos^q at the rim, in decibels, must give back the taper.
    // Using element 1's tapers would yield 12 here.
    EXPECT_NEAR(-20.0 * out.qtra * std::log10(std::cos(out.thtra)), 10.0, 1e-12);
}

TEST(SetNewPosition, ElementOneWithTwelveDecibelTapers) {
    const auto m = feedtest::disc(std::tan(30 * kDeg), std::tan(30 * kDeg), 2, 8, 1.0);
    PositionInput in;
    in.nodes = m.nodes;
    in.element = 2; // ignored: a new feed places element 1
    in.elements = markedCell();
    // Tapers other than 12 dB, so that the expected pair can only come from the call itself.
    in.elements.setCell(18, Value::row({3, 4}));
    // The target lies beyond the disc at height 1; it sets only the direction of the axis, so the
    // half-angles remain 30 degrees.
    in.target = Eigen::Vector3d(0, 0, 5);
    const auto out = feed::set_new_position_core(in);
    EXPECT_EQ(out.elements.cell(18), Value::row({12, 12}));
    EXPECT_NEAR(out.qoff, 9.604707335581317, 1e-12);
    EXPECT_NEAR(out.qtra, 9.604707335581317, 1e-12);
    for (std::size_t k = 21; k <= 30; ++k) EXPECT_EQ(out.elements.cell(k), in.elements.cell(k)) << k;

    // Starting from a record that holds no element cell yet.
    in.elements = Value();
    const auto fresh = feed::set_new_position_core(in);
    EXPECT_EQ(fresh.elements.cell(18), Value::row({12, 12}));
    // Slot 8 of element 1 is the highest one written, so the cell grows to 18 and not to a full
    // 20.
    EXPECT_EQ(fresh.elements.numel(), 18u);
}

TEST(SetPosition, DegeneratePlacementIsRefused) {
    const auto m = feedtest::disc(1.0, 1.0, 2, 8, 1.0);
    struct Case {
        const char* name;
        Eigen::Vector3d feed, target;
        Value tapers;
    };
    // A half-angle of 0 makes the exponent's divisor log10(cos 0) = 0. Aimed away, the rim is seen
    // at 135 degrees, where the cosine is negative and has no real logarithm.
    const Case cases[] = {
        {"aim at the feed", {0, 0, 0}, {0, 0, 0}, Value::row({12, 12})},
        // Aimed at the rim node (1, 0, 1): a half-angle of 0.
        {"axis through a rim node", {1, 0, 0}, {1, 0, 1}, Value::row({12, 12})},
        {"aimed away from the surface", {0, 0, 0}, {0, 0, -1}, Value::row({12, 12})},
        {"tapers not numbers", {0, 0, 0}, {0, 0, 1}, Value::row({std::nan(""), 12})},
        {"one taper only", {0, 0, 0}, {0, 0, 1}, Value(12.0)},
    };
    for (const auto& c : cases) {
        PositionInput in;
        in.nodes = m.nodes;
        in.elements = markedCell();
        in.elements.setCell(18, c.tapers);
        in.feed = c.feed;
        in.target = c.target;
        EXPECT_THROW(feed::set_position_core(in), platform::RuntimeError) << c.name;
    }
    // Tapers and target are valid here, which leaves the empty node list as the reason for the
    // refusal.
    PositionInput none;
    none.elements = markedCell();
    none.target = Eigen::Vector3d(0, 0, 1);
    EXPECT_THROW(feed::set_position_core(none), platform::RuntimeError);
}

} // namespace
