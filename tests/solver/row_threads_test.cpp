// The threads of the kernels' loops of rows and the blocks of rows the field
// drivers hand them: a loop takes the team when its work pays for it, and a
// block never starves the threads a request could use.
#include "solver/observation_blocks.hpp"
#include "solver/row_threads.hpp"

#include <gtest/gtest.h>

namespace {

// Waking a sleeping thread for a loop and joining it costs 9 to 19 us or
// more (measured, bench/po_kernels); a vector pair takes about 5 ns on one
// core. So a team of 8 pays for itself from about 80,000 pairs, and a
// driver's block of 256 rows over either reflector of the benchmark's
// Cassegrain (1,176 and 8,664 triangles) is work for all of it.
TEST(RowThreads, ALoopTakesTheWholeTeamWhenItsWorkPaysForIt) {
    struct Case {
        const char* what;
        Eigen::Index triangles, rows;
        bool scalar;
        int team, expected;
    };
    const Case cases[] = {
        {"a block of the main reflector", 8664, 256, false, 8, 8},
        {"a block of the subreflector", 1176, 256, false, 8, 8},
        {"the small cut of 726 triangles", 726, 1001, false, 8, 8},
        {"a team of two", 8664, 256, false, 2, 2},
        {"twenty rows of a large mesh", 10000, 20, false, 8, 8},
        {"one block of rows", 10000, 8, false, 8, 1},
        {"4,000 pairs", 40, 100, false, 8, 1},
        {"40,000 vector pairs", 200, 200, false, 8, 1},
        {"40,000 scalar pairs, each ten", 200, 200, true, 8, 8},
        {"no rows", 1000, 0, false, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solver::detail::rowThreads(c.triangles, c.rows, c.scalar, c.team), c.expected) << c.what;
}

// A team between one thread and all makes the run time end pool threads and
// start them again at the next full team (milliseconds per loop).
TEST(RowThreads, NeverAPartOfTheTeam) {
    for (const Eigen::Index triangles : {1, 50, 726, 3456, 8664, 22326})
        for (const Eigen::Index rows : {1, 9, 73, 256, 361, 1001})
            for (const int team : {1, 3, 8, 64}) {
                const int t = solver::detail::rowThreads(triangles, rows, false, team);
                EXPECT_TRUE(t == 1 || t == team) << triangles << " triangles, " << rows << " rows: " << t << " of " << team;
            }
}

// The longest thread's rows: blocks of `per` rows dealt to `threads` threads
// in turn, the last block as long as the others (an upper bound).
Eigen::Index longestThread(Eigen::Index rows, Eigen::Index per, int threads) {
    const Eigen::Index blocks = (rows + per - 1) / per;
    return (blocks + threads - 1) / threads * per;
}

// Few rows on many threads: blocks of 8 leave a last round on a few threads.
TEST(RowThreads, BlocksOfRowsComeOutInWholeRoundsOfTheTeam) {
    struct Case {
        Eigen::Index rows;
        int threads;
        Eigen::Index per, longest;
    };
    // By hand: 73 rows on 8 threads in 15 blocks of 5 (two rounds, 10 rows
    // on the longest thread, against 16 in blocks of 8); on 15 threads one
    // block of 5 each; 1,001 rows on 8 threads keep blocks of 8.
    const Case cases[] = {
        {73, 8, 5, 10}, {73, 15, 5, 5}, {73, 4, 7, 21}, {1001, 8, 8, 128}, {16, 8, 2, 2}, {7, 4, 2, 2}, {73, 1, 8, 73 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.threads << " threads");
        const Eigen::Index per = solver::detail::rowsPerBlock(c.rows, c.threads);
        EXPECT_EQ(per, c.per);
        EXPECT_EQ(longestThread(c.rows, per, c.threads), c.longest);
    }
    for (Eigen::Index rows = 1; rows <= 400; ++rows)
        for (const int threads : {2, 3, 4, 7, 8, 15, 16, 64}) {
            const Eigen::Index per = solver::detail::rowsPerBlock(rows, threads);
            ASSERT_GE(per, 1);
            ASSERT_LE(per, solver::detail::kRowBlock);
            // Never a longer thread than with full blocks.
            ASSERT_LE(longestThread(rows, per, threads), longestThread(rows, solver::detail::kRowBlock, threads))
                << rows << " rows, " << threads << " threads";
        }
}

TEST(ObservationBlocks, BlocksAreEvenAndLeaveEveryThreadFourBlocksOfRows) {
    for (const Eigen::Index rows : {1, 73, 255, 361, 1681, 2601, 100000})
        for (const int threads : {1, 8, 64}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, " << threads << " threads");
            const Eigen::Index block = std::min(rows, solver::detail::ObservationBlocks::blockRows(rows, threads));
            const Eigen::Index steps = (rows + block - 1) / block;
            const Eigen::Index last = rows - (steps - 1) * block;
            EXPECT_LE(steps, 20); // the progress dialog moves about twenty times per pass
            EXPECT_GE(block, std::min<Eigen::Index>(rows, 32 * threads));
            EXPECT_GE(last, block - steps); // no short last block on fewer threads
        }
}

} // namespace
