/*
 * Checks the node tables and triangle lists that circular(), circular_c() and spherical() build,
 * on grids small enough to work out by hand. A mesh holds one node per row of P as x, y, z, and
 * each row of T names three rows of P, counted from 1. The tests cover node positions, node order,
 * triangle counts and the turning direction of the triangles, and also grids with too few nodes to
 * form a cell. They share no state and need no graphics window.
 */
#include "graphics/plot_all.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using platform::Value;

// Cross product of the edges from corner 1 to corners 2 and 3. Its direction follows the corner
// order, its length is twice the area, and it is zero when two corners coincide. Row counts from
// 1.
std::array<double, 3> normal(const Value& P, const Value& T, std::size_t row) {
    std::array<std::array<double, 3>, 3> c{};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t d = 0; d < 3; ++d) c[k][d] = P(std::size_t(T(row, k + 1)), d + 1);
    const std::array<double, 3> a{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const std::array<double, 3> b{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

TEST(Circular, NodesOnTheHemisphereAndTwoTrianglesPerCell) {
    const graphics::Mesh m = graphics::circular(-1, 1, 3, -1, 1, 3);
    ASSERT_EQ(m.P.rows(), 9u);
    // Node 5 is the centre of the 3 x 3 grid. The expected heights fit sqrt(|1 - u * u - v * v|):
    // 1 here, 0 at the edge midpoints, and 1 again at the corners, which lie outside the unit
    // circle.
    EXPECT_EQ(m.P(5, 3), 1);
    for (std::size_t r : {2, 4, 6, 8}) EXPECT_NEAR(m.P(r, 3), 0, 1e-15);
    for (std::size_t r : {1, 3, 7, 9}) EXPECT_NEAR(m.P(r, 3), 1, 1e-15);
    ASSERT_EQ(m.T.rows(), 8u);
    ASSERT_EQ(m.T.cols(), 3u);
    const graphics::Mesh flat = graphics::circular(-0.2, 0.2, 5, -0.2, 0.2, 4);
    // 5 x 4 nodes make 4 x 3 cells of two triangles each, and node numbers up to 20.
    EXPECT_EQ(flat.T.rows(), 2u * 4 * 3);
    for (std::size_t r = 1; r <= flat.T.rows(); ++r) {
        for (std::size_t k = 1; k <= 3; ++k) {
            EXPECT_GE(flat.T(r, k), 1);
            EXPECT_LE(flat.T(r, k), 20);
        }
        // Seen from above the (u, v) plane every triangle turns the same way.
        const double nu = (flat.P(std::size_t(flat.T(r, 2)), 1) - flat.P(std::size_t(flat.T(r, 1)), 1)) *
                              (flat.P(std::size_t(flat.T(r, 3)), 2) - flat.P(std::size_t(flat.T(r, 1)), 2)) -
                          (flat.P(std::size_t(flat.T(r, 2)), 2) - flat.P(std::size_t(flat.T(r, 1)), 2)) *
                              (flat.P(std::size_t(flat.T(r, 3)), 1) - flat.P(std::size_t(flat.T(r, 1)), 1));
        // Twice the signed area in the (u, v) plane: positive means the corners run
        // counter-clockwise, and zero would be a collapsed triangle.
        EXPECT_GT(nu, 0) << r;
    }
}

TEST(Circular, NodeOrderRunsUFastest) {
    const graphics::Mesh m = graphics::circular(-1, 1, 3, -1, 1, 2);
    EXPECT_EQ(m.P, Value::matrix({{-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {-1, 1, 1}, {0, 1, 0}, {1, 1, 1}}));
    // One column per triangle: 3 x 2 nodes have two cells, hence four columns. A single node along
    // u leaves no cell and no column.
    EXPECT_EQ(graphics::circular_c(3, 2).rows(), 3u);
    EXPECT_EQ(graphics::circular_c(3, 2).cols(), 4u);
    EXPECT_EQ(graphics::circular_c(1, 5).cols(), 0u);
}

TEST(Spherical, QuarterSphereNodesAndTriangles) {
    const graphics::Mesh m = graphics::spherical(0, M_PI / 2, 3, 0, M_PI, 3);
    ASSERT_EQ(m.P.rows(), 9u);
    const double c = std::cos(M_PI / 4);
    // The first angle a runs slowest: x = cos a, y = sin a cos b, z = sin a sin b. At a = 0 the
    // three nodes fall together on the x axis.
    const std::vector<std::array<double, 3>> rows{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {c, c, 0}, {c, 0, c},
                                                  {c, -c, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}};
    for (std::size_t r = 0; r < 9; ++r)
        for (std::size_t d = 0; d < 3; ++d) EXPECT_NEAR(m.P(r + 1, d + 1), rows[r][d], 1e-12) << r << d;
    // Triangles 1, 4, 2 and 2, 5, 3 each have two corners at that shared point, so they have no
    // area.
    EXPECT_EQ(m.T, Value::matrix({{1, 4, 2}, {2, 4, 5}, {2, 5, 3}, {3, 5, 6},
                                  {4, 7, 5}, {5, 7, 8}, {5, 8, 6}, {6, 8, 9}}));
    // Non-degenerate triangles face outwards.
    for (std::size_t r = 1; r <= m.T.rows(); ++r) {
        const auto n = normal(m.P, m.T, r);
        const std::size_t a = std::size_t(m.T(r, 1));
        // On a unit sphere a corner is also the outward direction there, so the dot product is
        // positive for an outward triangle. Collapsed ones give zero, which the small tolerance
        // admits.
        const double out = n[0] * m.P(a, 1) + n[1] * m.P(a, 2) + n[2] * m.P(a, 3);
        EXPECT_GE(out, -1e-12) << r;
    }
    EXPECT_TRUE(graphics::spherical(0, 1, 1, 0, 1, 4).T.isEmpty());
}

} // namespace
