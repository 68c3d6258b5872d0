// The threads of the kernels' loops of rows and the blocks of rows the field
// drivers hand them: a loop takes the threads its work pays for, and a block
// never starves the threads a request could use.
#include "solver/observation_blocks.hpp"
#include "solver/row_threads.hpp"

#include <gtest/gtest.h>

namespace {

// Waking a thread for a loop and joining it costs 9 to 19 us with passive
// waits (measured, bench/po_kernels); a vector pair takes about 5 ns on one
// core. So a thread pays for itself from a few tens of thousands of pairs,
// and a driver's block of 256 rows over either reflector of the benchmark's
// Cassegrain (1,176 and 8,664 triangles) is work for 8 threads.
TEST(RowThreads, ALoopTakesTheThreadsItsWorkPaysFor) {
    struct Case {
        const char* what;
        Eigen::Index triangles, rows;
        bool scalar;
        int available, expected;
    };
    const Case cases[] = {
        {"a block of the main reflector", 8664, 256, false, 8, 8},
        {"a block of the subreflector", 1176, 256, false, 8, 8},
        {"the small cut of 726 triangles", 726, 1001, false, 8, 8},
        {"fewer threads offered", 8664, 256, false, 2, 2},
        {"twenty rows: a block of 8 each", 10000, 20, false, 8, 3},
        {"4,000 pairs", 40, 100, false, 8, 1},
        {"40,000 vector pairs", 200, 200, false, 8, 2},
        {"40,000 scalar pairs, each ten", 200, 200, true, 8, 8},
        {"no rows", 1000, 0, false, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solver::detail::rowThreads(c.triangles, c.rows, c.scalar, c.available), c.expected) << c.what;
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
