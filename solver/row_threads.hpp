// How many threads a kernel's parallel loop over observation rows takes, and
// the block of rows a thread takes at a time.
#pragma once

#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace solver::detail {

// Rows go to the threads in blocks of this many (dynamic schedule).
inline constexpr Eigen::Index kRowBlock = 8;

// A thread is given rows only if it gets at least this many triangle-row
// pairs (about 0.1 ms of vector rows; a scalar pair costs about ten times
// as much). Waking a thread for a loop and joining it at the end costs 9 to
// 19 us with the program's passive waits, the more beside other work
// (bench/po_kernels, BM_parallel_loop_cost), so a thread's share is five to
// ten times what it costs; a smaller share would let a loop on a busy
// machine wait for a thread longer than that thread works.
inline constexpr double kPairsPerThread = 2.0e4;
inline constexpr double kScalarPairCost = 10.0;

// Threads for `rows` rows over `triangles` triangles, of `available`: as
// many as have their share of pairs and a block of rows, at least one.
inline int rowThreads(Eigen::Index triangles, Eigen::Index rows, bool scalar, int available) {
    const double pairs = static_cast<double>(triangles) * static_cast<double>(rows) * (scalar ? kScalarPairCost : 1.0);
    const double blocks = static_cast<double>((rows + kRowBlock - 1) / kRowBlock);
    const double want = std::min(std::floor(pairs / kPairsPerThread), blocks);
    return static_cast<int>(std::clamp(want, 1.0, static_cast<double>(std::max(available, 1))));
}

} // namespace solver::detail
