// Weights of the paths from radiating triangles to observation points,
// stored by exception: a column (observation point) keeps only the runs of
// consecutive radiating rows whose weight is not 1. No blockage costs no
// memory, and a blocked region costs a few runs per column instead of a
// dense Nr x No matrix.
#pragma once

#include "solver/po_simd.hpp"

#include <Eigen/Dense>

#include <cstddef>
#include <vector>

namespace solver {

class PairWeights {
public:
    PairWeights() = default;
    // Every weight 1.
    PairWeights(std::size_t radiating, std::size_t observing);
    // From one run list per observation point (each sorted and disjoint).
    PairWeights(std::size_t radiating, std::vector<std::vector<detail::WeightRun>> columns);

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    // True when every weight is 1.
    bool allOnes() const { return runs_.empty(); }
    std::size_t runCount() const { return runs_.size(); }
    // 0-based.
    double at(std::size_t radiating, std::size_t observing) const;
    detail::WeightColumn column(std::size_t observing) const;
    Eigen::MatrixXd dense() const;
    // Bytes held by the runs and column offsets.
    std::size_t bytes() const;

private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<std::size_t> start_; // cols_ + 1 offsets into runs_ (empty when allOnes)
    std::vector<detail::WeightRun> runs_;
};

} // namespace solver
