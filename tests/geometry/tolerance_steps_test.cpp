#include "geometry/tolerance_steps.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;
using platform::Value;

const double kPi = 3.141592653589793;

// A two-row surface matrix: row 1 a square plate at z = 10 lit from the
// origin, with a rim ellipse; row 2 a marker row the steps must not touch.
Value twoRows(const Vector3d& feed = {0, 0, 0}, const Vector3d& target = {0, 0, 10}) {
    Value s = Value::cellArray(2, 9);
    s.setCell(1, 1, platform::fromMatrix(feed));
    s.setCell(1, 2, platform::fromMatrix(Matrix3d::Identity()));
    s.setCell(1, 3, platform::fromMatrix(target));
    s.setCell(1, 4, Value(0.25));
    s.setCell(1, 6, Value::matrix({{1, 0, 10}, {0, 1, 10}, {-1, 0, 10}, {0, -1, 10}}));
    s.setCell(1, 7, Value::matrix({{1, 2, 3}, {1, 3, 4}}));
    s.setCell(1, 8, Value::cellRow({Value(1.0), Value::matrix({{0, 2, 0}, {0, 0, 1}, {10, 0, 0}})}));
    for (std::size_t c = 1; c <= 9; ++c) s.setCell(2, c, Value(100.0 + c));
    return s;
}

Vector3d vec(const Value& v) { return platform::toVector3(v); }
Matrix3d mat(const Value& v) { return platform::toMatrix(v); }

void expectRowTwoUntouched(const Value& s) {
    for (std::size_t c = 1; c <= 9; ++c) EXPECT_EQ(s.cell(2, c), Value(100.0 + c)) << c;
}

TEST(FindEllipse, CircularEllipticalOffsetAndTiltedRims) {
    // Rims sampled at 72 points with a centre node.
    auto rim = [](double a, double b, double xc, double tilt) {
        geometry::Nodes P(73, 3);
        P.row(0) << xc, 0, 0;
        for (int k = 0; k < 72; ++k) {
            const double t = 2 * kPi * k / 72;
            const double x = a * std::cos(t);
            P.row(k + 1) << xc + x, b * std::sin(t), tilt * x;
        }
        return P;
    };
    const geometry::EllipseFit circle = geometry::find_ellipse(rim(1.5, 1.5, 0, 0));
    EXPECT_NEAR(circle.a, 1.5, 1e-12);
    EXPECT_NEAR(circle.b, 1.5, 1e-12);
    const geometry::EllipseFit e = geometry::find_ellipse(rim(2, 1, 0, 0));
    EXPECT_NEAR(e.a, 2, 1e-12);
    EXPECT_NEAR(e.b, 1, 1e-12);
    EXPECT_LT((e.Pc - Eigen::RowVector3d(0, 0, 0)).norm(), 1e-12);
    EXPECT_LT((e.A - Eigen::RowVector3d(2, 0, 0)).norm(), 1e-12);
    // Offset in x: the centre and the semi-axes follow.
    const geometry::EllipseFit off = geometry::find_ellipse(rim(2, 1, 5, 0));
    EXPECT_NEAR(off.a, 2, 1e-12);
    EXPECT_LT((off.Pc - Eigen::RowVector3d(5, 0, 0)).norm(), 1e-12);
    // A tilted rim: the x chord includes its rise in z.
    const geometry::EllipseFit tilted = geometry::find_ellipse(rim(2, 1, 0, 0.75));
    EXPECT_NEAR(tilted.a, 2 * std::hypot(1.0, 0.75), 1e-12);
    // Every y negative leaves the central band about x = xm empty; it widens.
    const geometry::EllipseFit below = geometry::find_ellipse(rim(2, 1, 0, 0) .rowwise() - Eigen::RowVector3d(0, 5, 0));
    EXPECT_NEAR(below.b, 1, 1e-12);
    EXPECT_NEAR(below.a, 2, 1e-12);
}

// Node sets whose bands about the centre lines hold no node at first: the
// band falls back to the nodes nearest its line, which it always holds;
// nodes with a coordinate that is not finite take no part.
TEST(FindEllipse, TheBandsAlwaysHoldANode) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        geometry::Nodes P;
        double a, b;
        Eigen::RowVector3d A, Pc;
    };
    auto nodes = [](std::initializer_list<std::array<double, 3>> rows) {
        geometry::Nodes P(static_cast<Eigen::Index>(rows.size()), 3);
        Eigen::Index k = 0;
        for (const auto& r : rows) P.row(k++) << r[0], r[1], r[2];
        return P;
    };
    const Case cases[] = {
        // Every y negative and the magnitudes small: both widened bands about
        // x = 1 are empty, and the nearest node, 0.001, lies 0.999 from the
        // line, yet 1 - 0.999 rounds to just above 0.001.
        {"nearest node outside a band as wide as its distance",
         nodes({{0, -1.5, 0}, {0.001, -2, 0}, {2, -1.5, 0}, {2, -1, 0}}), 1, 0, {1.999, 0.5, 0}, {0.001, -2, 0}},
        {"a node whose x is not a number",
         nodes({{2, 0, 0}, {0, 1, 0}, {nan, 0, 0}, {-2, 0, 0}, {0, -1, 0}}), 2, 1, {2, 0, 0}, {0, 0, 0}},
        {"nodes with an infinite or not-a-number y or z",
         nodes({{0, inf, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0.5, nan}, {-2, 0, 0}, {0, -1, 0}, {0, -inf, 1}}), 2, 1,
         {2, 0, 0}, {0, 0, 0}},
        // The x extents add up past the largest double; their midpoint does not.
        {"x extents whose sum overflows",
         nodes({{1e308, 0, 0}, {1.5e308, 1, 0}, {1.5e308, -1, 0}, {1.2e308, 0, 0}}), std::hypot(0.5e308, 1) / 2, 0,
         {0.3e308, 1, 0}, {1.2e308, 0, 0}},
    };
    for (const Case& c : cases) {
        const geometry::EllipseFit f = geometry::find_ellipse(c.P);
        const double scale = c.Pc.cwiseAbs().maxCoeff() + 1;
        EXPECT_NEAR(f.a, c.a, 1e-12 * scale) << c.what;
        EXPECT_NEAR(f.b, c.b, 1e-12 * scale) << c.what;
        EXPECT_LT((f.A - c.A).stableNorm(), 1e-12 * scale) << c.what << ": " << f.A;
        EXPECT_LT((f.Pc - c.Pc).stableNorm(), 1e-12 * scale) << c.what << ": " << f.Pc;
    }
    // No node to fit: refused, naming why.
    for (const geometry::Nodes& P : {geometry::Nodes(0, 3), nodes({{nan, 0, 0}, {0, inf, 0}})}) {
        try {
            geometry::find_ellipse(P);
            ADD_FAILURE() << P.rows() << " nodes fitted";
        } catch (const platform::RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find("node"), std::string::npos) << e.what();
        }
    }
}

TEST(ToleranceSteps, TranslationMovesTheRowRigidlyAndRebuildsItsFrame) {
    const Value s0 = twoRows();
    // A frame turned about its axis, as a feed rotation leaves it.
    const Value turned = geometry::turnFeed(s0, 40);
    const Value s = geometry::translateSurfaceRow(turned, 1, Vector3d(0, 0, 2));
    EXPECT_EQ(vec(s.cell(1, 1)), Vector3d(0, 0, 2));
    EXPECT_EQ(vec(s.cell(1, 3)), Vector3d(0, 0, 12));
    EXPECT_EQ(mat(s.cell(1, 2)), Matrix3d::Identity());
    EXPECT_EQ(platform::toMatrix(s.cell(1, 6)).col(2), Eigen::Vector4d::Constant(12));
    const Matrix3d e = mat(s.cell(1, 8).cell(2));
    EXPECT_EQ(e.col(0), Vector3d(0, 0, 12));
    EXPECT_EQ(e.col(1), Vector3d(2, 0, 0));
    EXPECT_EQ(s.cell(1, 8).cell(1), Value(1.0));
    EXPECT_EQ(s.cell(1, 4), Value(0.25));
    EXPECT_EQ(s.cell(1, 7), s0.cell(1, 7));
    expectRowTwoUntouched(s);
    // Back by the opposite step: whole-number coordinates return exactly.
    const Value back = geometry::translateSurfaceRow(s, 1, Vector3d(0, 0, -2));
    EXPECT_EQ(back.cell(1, 6), s0.cell(1, 6));
    EXPECT_EQ(back.cell(1, 3), s0.cell(1, 3));
}

TEST(ToleranceSteps, RotationTurnsAboutTheOriginAndBackAgain) {
    const Value s0 = twoRows(Vector3d(0, 0, 0), Vector3d(3, 0, 4));
    const Value s = geometry::rotateSurfaceRow(s0, 1, 'z', 90);
    EXPECT_EQ(vec(s.cell(1, 3)), Vector3d(0, 3, 4));
    const Eigen::MatrixXd P = platform::toMatrix(s.cell(1, 6));
    EXPECT_EQ(Vector3d(P.row(0)), Vector3d(0, 1, 10));
    EXPECT_EQ(Vector3d(P.row(1)), Vector3d(-1, 0, 10));
    // The frame is the rule's for the turned aim, not the old frame turned.
    const Matrix3d f = mat(s.cell(1, 2));
    EXPECT_LT((f.col(0) - Vector3d(1, 0, 0)).norm(), 1e-15);
    EXPECT_LT((f.col(1) - Vector3d(0, 0.8, -0.6)).norm(), 1e-15);
    const Matrix3d e = mat(s.cell(1, 8).cell(2));
    EXPECT_EQ(e.col(0), Vector3d(0, 0, 10));
    EXPECT_EQ(e.col(1), Vector3d(0, 2, 0));
    EXPECT_EQ(e.col(2), Vector3d(-1, 0, 0));
    expectRowTwoUntouched(s);

    // About y by -30: (1, 0, 0) goes to (cos 30, 0, sin 30).
    const Matrix3d Ay = geometry::axisTurn('y', -30);
    EXPECT_LT((Ay * Vector3d(1, 0, 0) - Vector3d(std::sqrt(3.0) / 2, 0, 0.5)).norm(), 1e-15);
    // Turned by a and back by -a: within 1e-12 on every axis.
    for (char axis : {'x', 'y', 'z'}) {
        const Value there = geometry::rotateSurfaceRow(s0, 1, axis, 7.3);
        const Value back = geometry::rotateSurfaceRow(there, 1, axis, -7.3);
        EXPECT_LT((platform::toMatrix(back.cell(1, 6)) - platform::toMatrix(s0.cell(1, 6))).cwiseAbs().maxCoeff(),
                  1e-12)
            << axis;
        EXPECT_LT((vec(back.cell(1, 3)) - vec(s0.cell(1, 3))).norm(), 1e-12) << axis;
        EXPECT_LT((mat(back.cell(1, 8).cell(2)) - mat(s0.cell(1, 8).cell(2))).cwiseAbs().maxCoeff(), 1e-12);
    }
    EXPECT_THROW(geometry::rotateSurfaceRow(s0, 1, 'X', 10), platform::RuntimeError);
}

TEST(ToleranceSteps, FeedAndTargetMovesRebuildTheFrame) {
    struct Case {
        Vector3d feed, target, xf, yf;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 10}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}, {0, 10, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, -1}, {3, 0, 3}, {0.8, 0, -0.6}, {0, 1, 0}},
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 0}, {-10, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The same pair reached by moving the feed and by moving the target.
        const Value byFeed = geometry::moveFeedPoint(twoRows(Vector3d(7, 7, 7), c.target), c.feed - Vector3d(7, 7, 7));
        const Value byTarget = geometry::moveTarget(twoRows(c.feed, Vector3d(5, 5, 5)), c.target - Vector3d(5, 5, 5));
        for (const Value& s : {byFeed, byTarget}) {
            const Matrix3d f = mat(s.cell(1, 2));
            EXPECT_LT((f.col(0) - c.xf).norm(), 1e-15);
            EXPECT_LT((f.col(1) - c.yf).norm(), 1e-15);
            EXPECT_LT((vec(s.cell(1, 1)) - c.feed).norm(), 1e-15);
            EXPECT_EQ(s.cell(1, 6), twoRows().cell(1, 6));
            expectRowTwoUntouched(s);
        }
    }
    // A move that puts the feed on the target is refused.
    EXPECT_THROW(geometry::moveFeedPoint(twoRows(), Vector3d(0, 0, 10)), platform::RuntimeError);
    EXPECT_THROW(geometry::moveTarget(twoRows(), Vector3d(std::nan(""), 0, 0)), platform::RuntimeError);
    EXPECT_THROW(geometry::translateSurfaceRow(twoRows(), 3, Vector3d(1, 0, 0)), platform::RuntimeError);
}

TEST(ToleranceSteps, FeedTurnIsAboutItsOwnAxisAndAddsUp) {
    const Value s0 = twoRows(Vector3d(0, 0, -1), Vector3d(3, 0, 3));
    const Value aimed = geometry::moveFeedPoint(s0, Vector3d::Zero());
    const Matrix3d f = mat(geometry::turnFeed(aimed, 90).cell(1, 2));
    EXPECT_LT((f.col(0) - Vector3d(0, 1, 0)).norm(), 1e-15);
    EXPECT_LT((f.col(1) - Vector3d(-0.8, 0, 0.6)).norm(), 1e-15);
    EXPECT_LT((f.col(2) - Vector3d(0.6, 0, 0.8)).norm(), 1e-15);
    const Matrix3d twice = mat(geometry::turnFeed(geometry::turnFeed(aimed, 30), 15).cell(1, 2));
    EXPECT_LT((twice - mat(geometry::turnFeed(aimed, 45).cell(1, 2))).cwiseAbs().maxCoeff(), 1e-15);
    const Matrix3d id30 = mat(geometry::turnFeed(twoRows(), 30).cell(1, 2));
    EXPECT_LT((id30.col(0) - Vector3d(std::sqrt(3.0) / 2, 0.5, 0)).norm(), 1e-15);
    EXPECT_THROW(geometry::turnFeed(s0, std::numeric_limits<double>::infinity()), platform::RuntimeError);
}

} // namespace
