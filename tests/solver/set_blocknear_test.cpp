/*
 * Checks the weights given to straight paths between two point sets when an ellipse may stand in
 * the way: 1e-6 for a blocked path and 1 for a free one. Single paths come first, then the matrix
 * of all pairs, whose values also serve as the reference for the compact product that
 * blockageWeights builds from several ellipses.
 */
#include "solver/set_blocknear.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using solver::set_blocknear;

// An ellipse in the plane z = 0, centred at the origin, semi-axes 2 (x) and 1 (y).
Eigen::Matrix3d ellipse(double ax = 2.0, double by = 1.0) {
    // Stored by columns: the centre, then the two semi-axis vectors (ax, 0, 0) and (0, by, 0).
    Eigen::Matrix3d e;
    e << 0, ax, 0, 0, 0, by, 0, 0, 0;
    return e;
}

struct PathCase {
    const char* what;
    Eigen::RowVector3d p, q;
    double expected;
};

TEST(SetBlocknear, PathsThroughAndPastTheEllipse) {
    // E = (x/2)^2 + y^2 at the crossing of z = 0: (1.5, 0.5) gives 0.8125 and blocks, (0, 1.2)
    // gives 1.44 and is free. The border counts as free.
    const PathCase cases[] = {
        {"through the centre", {0, 0, -5}, {0, 0, 5}, 1e-6},
        {"inside, off centre", {1.5, 0.5, -5}, {1.5, 0.5, 5}, 1e-6},
        {"outside along y", {0, 1.2, -5}, {0, 1.2, 5}, 1.0},
        {"on the border (E exactly 1)", {2, 0, -5}, {2, 0, 5}, 1.0},
        {"ellipse behind the source point", {0, 0, 1}, {0, 0, 5}, 1.0},
        {"ellipse beyond the observation point", {0, 0, 5}, {0, 0, 1}, 1.0},
        {"coincident points", {0.5, 0, 3}, {0.5, 0, 3}, 1.0},
    };
    for (const auto& c : cases) {
        const Eigen::MatrixXd BL = set_blocknear(c.p, c.q, ellipse());
        ASSERT_EQ(BL.rows(), 1);
        EXPECT_EQ(BL(0, 0), c.expected) << c.what;
    }
    // A zero semi-axis makes every path free.
    EXPECT_EQ(set_blocknear(Eigen::RowVector3d(0, 0, -5), Eigen::RowVector3d(0, 0, 5), ellipse(0.0, 1.0))(0, 0), 1.0);
}

TEST(SetBlocknear, ShapeAndCompactProduct) {
    Eigen::MatrixXd Pc(3, 3), Pcp(2, 3);
    Pc << 0, 0, -5, 5, 5, -5, 0.5, 0, -4;
    Pcp << 0, 0, 5, 9, 9, 5;
    const Eigen::MatrixXd BL = set_blocknear(Pc, Pcp, ellipse());
    ASSERT_EQ(BL.rows(), 3);
    ASSERT_EQ(BL.cols(), 2);
    // Rows follow Pc and columns Pcp. The path to (9, 9, 5) crosses z = 0 at (4.5, 4.5), well
    // outside.
    EXPECT_EQ(BL(0, 0), 1e-6);
    EXPECT_EQ(BL(0, 1), 1.0);
    EXPECT_EQ(BL(2, 0), 1e-6);
    // Two flagged ellipses that both block a path weigh it twice.
    const solver::PairWeights w = solver::blockageWeights(Pc, Pcp, {ellipse(), ellipse(1.0, 1.0)});
    EXPECT_EQ(w.at(0, 0), 1e-6 * 1e-6);
    EXPECT_TRUE(w.dense() == BL.cwiseProduct(set_blocknear(Pc, Pcp, ellipse(1.0, 1.0))));
    EXPECT_TRUE(solver::blockageWeights(Pc, Pcp, {}).allOnes());
    EXPECT_THROW(set_blocknear(Eigen::MatrixXd(0, 3), Pcp, ellipse()), platform::RuntimeError);
}

// A wide blocked region costs a few runs per column, not a dense matrix.
TEST(SetBlocknear, BlockedPairsAreStoredCompactly) {
    const solver_test::Mesh a = solver_test::plate(40, 4.0, -3.0), b = solver_test::plate(40, 4.0, 3.0);
    const Eigen::MatrixXd pa = solver_test::centroids(a), pb = solver_test::centroids(b);
    const solver::PairWeights w = solver::blockageWeights(pa, pb, {ellipse(1.5, 1.5)});
    std::size_t blocked = 0;
    const Eigen::MatrixXd d = w.dense();
    for (Eigen::Index i = 0; i < d.size(); ++i) blocked += d.data()[i] != 1.0;
    // Guards the next check, which allows less than one byte per blocked pair and would mean
    // little with few of them.
    ASSERT_GT(blocked, 1000000u);
    EXPECT_LT(w.bytes(), blocked * sizeof(double) / 8);
}

} // namespace
