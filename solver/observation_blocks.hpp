// Observation rows taken in blocks, so that a long field computation can move
// its progress dialog (and let the windows repaint) between them. Every
// observation point or direction is summed on its own, so a block gives the
// same numbers as the whole set.
#pragma once

#include "platform/progress.hpp"
#include "platform/thread_team.hpp"
#include "solver/row_threads.hpp"

#include <Eigen/Core>

#include <algorithm>
#include <cstddef>

namespace solver::detail {

class ObservationBlocks {
public:
    // `rows` observation rows, each of `passes` passes (sources times terms)
    // running over all of them.
    ObservationBlocks(platform::ProgressScope& progress, Eigen::Index rows, std::size_t passes)
        : progress_(progress), rows_(rows), block_(blockRows(rows, platform::threadTeam())),
          total_(double(passes) * double(rows > 0 ? (rows + block_ - 1) / block_ : 0)) {}

    // About twenty steps per pass, of equal size, none smaller than four of
    // the kernels' 8-row blocks for each thread: a block hands each kernel
    // call enough rows for all its threads to balance, and no short last
    // block runs on fewer threads than the others.
    static Eigen::Index blockRows(Eigen::Index rows, int threads) {
        const Eigen::Index least = std::max<Eigen::Index>(256, 4 * kRowBlock * std::max(threads, 1));
        const Eigen::Index steps = std::clamp<Eigen::Index>(rows / least, 1, 20);
        return std::max<Eigen::Index>(1, (rows + steps - 1) / steps);
    }

    // Runs f(first, count) over consecutive blocks of the rows.
    template <typename F>
    void pass(F&& f) {
        for (Eigen::Index b = 0; b < rows_; b += block_) {
            f(b, std::min(block_, rows_ - b));
            done_ += 1;
            if (total_ > 0) progress_.update(std::min(1.0, done_ / total_));
        }
    }

    // Runs f() once over all rows (a term whose messages name rows by their
    // place in the whole set), counted as one pass.
    template <typename F>
    void whole(F&& f) {
        f();
        done_ += rows_ > 0 ? double((rows_ + block_ - 1) / block_) : 0.0;
        if (total_ > 0) progress_.update(std::min(1.0, done_ / total_));
    }

private:
    platform::ProgressScope& progress_;
    Eigen::Index rows_;
    Eigen::Index block_;
    double total_;
    double done_ = 0;
};

} // namespace solver::detail
