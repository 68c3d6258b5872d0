#include "platform/render/contour.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::render;

namespace {

// z = x^2 + y^2 on a square grid around the origin.
struct Bowl {
    Eigen::MatrixXd x, y, z;
    explicit Bowl(int n = 41, double half = 3) {
        Eigen::MatrixXd xs(1, n), ys(n, 1);
        for (int i = 0; i < n; ++i) xs(0, i) = ys(i, 0) = -half + 2 * half * i / (n - 1);
        expandGrid(xs, ys, n, n, x, y);
        z = (x.array().square() + y.array().square()).matrix();
    }
};

} // namespace

TEST(ContourLevels, NiceStepsStrictlyInsideTheRange) {
    Eigen::MatrixXd z(2, 2);
    z << -40, -12, -3.5, 0;
    EXPECT_EQ(autoContourLevels(z), (std::vector<double>{-35, -30, -25, -20, -15, -10, -5}));
    Eigen::MatrixXd flat = Eigen::MatrixXd::Constant(3, 3, 2.0);
    EXPECT_TRUE(autoContourLevels(flat).empty());
    Eigen::MatrixXd withNan(1, 3);
    withNan << NAN, 0, 1;
    EXPECT_EQ(autoContourLevels(withNan).size(), 9u); // 0.1 .. 0.9
}

TEST(ContourLines, CirclesOfABowlAreClosedAtTheRightRadius) {
    const Bowl b;
    const auto lines = contourLines(b.x, b.y, b.z, {1, 4});
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        const double radius = std::sqrt(l.level);
        ASSERT_GT(l.points.size(), 8u);
        EXPECT_TRUE(l.points.front().isApprox(l.points.back())) << "closed line ends where it began";
        for (const auto& p : l.points) EXPECT_NEAR(p.norm(), radius, 0.05);
    }
}

TEST(ContourLines, LinesLeavingTheGridAreOpen) {
    const Bowl b(41, 3);
    // Radius 3.5 cuts the square [-3 3]^2 in four arcs near the corners.
    const auto lines = contourLines(b.x, b.y, b.z, {12.25});
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& l : lines) {
        EXPECT_FALSE(l.points.front().isApprox(l.points.back()));
        for (const auto& p : {l.points.front(), l.points.back()})
            EXPECT_NEAR(std::max(std::abs(p.x()), std::abs(p.y())), 3.0, 1e-9) << "open ends lie on the border";
    }
}

TEST(ContourLines, NanCellsAreSkipped) {
    Bowl b;
    b.z(20, 20) = NAN; // the centre; radius 1 passes near it but not through its cells
    b.z(20, 27) = NAN; // on the circle of radius ~1.05: breaks it
    const auto lines = contourLines(b.x, b.y, b.z, {1.1025});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].points.front().isApprox(lines[0].points.back()));
}

TEST(ContourLines, SaddleFollowsTheCentre) {
    // z = x*y on one cell: corners +1 at (1,1) and (-1,-1), -1 elsewhere;
    // centre 0. Level 0.5: centre below, so the two high corners are cut off
    // separately; level -0.5: centre above, so the two low corners are.
    Eigen::MatrixXd x(2, 2), y(2, 2), z(2, 2);
    x << -1, 1, -1, 1;
    y << -1, -1, 1, 1;
    z << 1, -1, -1, 1;
    for (double level : {0.5, -0.5}) {
        const auto lines = contourLines(x, y, z, {level});
        ASSERT_EQ(lines.size(), 2u) << level;
        for (const auto& l : lines) {
            ASSERT_EQ(l.points.size(), 2u);
            // Each piece stays in one corner's quadrant.
            const Eigen::Vector2d mid = (l.points[0] + l.points[1]) / 2;
            const double sign = level > 0 ? 1 : -1;
            EXPECT_GT(sign * mid.x() * mid.y(), 0) << level;
        }
    }
}

TEST(ContourMatrix, HeaderColumnThenPoints) {
    std::vector<ContourLine> lines(2);
    lines[0].level = -3;
    lines[0].points = {{0, 0}, {1, 1}};
    lines[1].level = 5;
    lines[1].points = {{2, 2}, {3, 3}, {4, 4}};
    const Eigen::MatrixXd c = contourMatrix(lines);
    ASSERT_EQ(c.cols(), 7);
    EXPECT_EQ(c(0, 0), -3);
    EXPECT_EQ(c(1, 0), 2);
    EXPECT_EQ(c(0, 2), 1);
    EXPECT_EQ(c(0, 3), 5);
    EXPECT_EQ(c(1, 3), 3);
    EXPECT_EQ(c(1, 6), 4);
}

TEST(ContourLabels, SpacedAlongLongLinesNoneOnShortOnes) {
    std::vector<Eigen::Vector2d> straight{{0, 100}, {600, 100}};
    const auto places = placeLabels(straight, 20, 190);
    ASSERT_EQ(places.size(), 3u);
    for (const auto& p : places) {
        EXPECT_NEAR(p.centre.y(), 100, 1e-9);
        EXPECT_NEAR(p.angleDeg, 0, 1e-9);
        EXPECT_LT(p.s0, p.s1);
    }
    EXPECT_TRUE(placeLabels({{0, 0}, {20, 0}}, 20, 190).empty());
    // A line running right to left still gets upright labels.
    const auto back = placeLabels({{600, 0}, {0, 600}}, 20, 2000);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NEAR(back[0].angleDeg, -45, 1e-9);
}

TEST(ContourLabels, TheLineLeavesGapsUnderTheLabels) {
    std::vector<Eigen::Vector2d> straight{{0, 0}, {300, 0}};
    const auto places = placeLabels(straight, 30, 1000);
    ASSERT_EQ(places.size(), 1u);
    const auto pieces = cutArcs(straight, places);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].back().x(), places[0].s0, 1e-9);
    EXPECT_NEAR(pieces[1].front().x(), places[0].s1, 1e-9);
    EXPECT_GT(places[0].s1 - places[0].s0, 30);
}

TEST(ContourLines, ALevelThroughGridNodesStaysOneLine) {
    // On the integer grid the circle z = 4 passes exactly through four nodes.
    Eigen::MatrixXd xs(1, 7), ys(7, 1), x, y;
    for (int i = 0; i < 7; ++i) xs(0, i) = ys(i, 0) = i - 3;
    expandGrid(xs, ys, 7, 7, x, y);
    const Eigen::MatrixXd z = (x.array().square() + y.array().square()).matrix();
    const auto lines = contourLines(x, y, z, {4});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].points.front().isApprox(lines[0].points.back()));
    for (const auto& p : lines[0].points) EXPECT_LE(p.norm(), 2.0 + 1e-12);
}
