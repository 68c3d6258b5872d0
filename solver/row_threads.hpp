// How many threads a kernel's parallel loop over observation rows takes, and
// the block of rows a thread takes at a time.
#pragma once

#include <Eigen/Core>

#include <algorithm>

namespace solver::detail {

// Rows go to the threads in blocks of at most this many (dynamic schedule).
inline constexpr Eigen::Index kRowBlock = 8;

// A loop runs on one thread or on the whole team (platform::threadTeam(),
// which every parallel loop takes, so that it changes only with the load of
// the machine), never on a part of it: the run time ends the pool threads a
// smaller team leaves out and starts them again for the next full one, which
// took 2 to 6 ms per loop here when the calls of one request alternated
// between 2 (or 4) and 8 threads, against 0.1 ms for a full team every time
// and no cost for one thread between full teams. The whole team is taken when
// every thread of it gets at least kPairsPerThread triangle-row pairs (a
// scalar pair counts as kScalarPairCost) and there are at least two blocks of
// rows. Waking a sleeping thread for a loop and joining it cost 9 to 19 us
// with passive waits on CPUs busy with other work and 60 to 600 us on quiet
// ones (bench/po_kernels, BM_parallel_loop_cost); the run time's own
// spinning waits, which the program keeps, cost 2 to 4 us on 2 to 4
// threads; 10,000 vector pairs are about 50 us.
inline constexpr double kPairsPerThread = 1.0e4;
inline constexpr double kScalarPairCost = 10.0;

// Threads for `rows` rows over `triangles` triangles with a team of `team`:
// the team, or one.
inline int rowThreads(Eigen::Index triangles, Eigen::Index rows, bool scalar, int team) {
    const double pairs = static_cast<double>(triangles) * static_cast<double>(rows) * (scalar ? kScalarPairCost : 1.0);
    const bool pays = pairs >= kPairsPerThread * static_cast<double>(team) && rows > kRowBlock;
    return pays ? std::max(team, 1) : 1;
}

// The rows of a block on `threads` threads: kRowBlock, or fewer so that the
// blocks come out as a whole number of rounds of the team. 73 rows in
// blocks of 8 on 8 threads are 10 blocks, two rounds of which the second
// keeps two threads busy and six waiting: 16 rows on the longest thread
// where 10 would do; blocks of 5 give 15 blocks, 10 rows at most.
inline Eigen::Index rowsPerBlock(Eigen::Index rows, int threads) {
    if (threads <= 1 || rows <= 0) return kRowBlock;
    const Eigen::Index team = threads;
    const Eigen::Index rounds = (rows + team * kRowBlock - 1) / (team * kRowBlock);
    return std::max<Eigen::Index>(1, (rows + team * rounds - 1) / (team * rounds));
}

} // namespace solver::detail
