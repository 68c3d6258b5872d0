/*
 * Flattens the run lists of all columns into one array, with offsets marking where each column
 * starts, and answers lookups, column views and the dense form from it. When no column has a run,
 * both arrays stay empty, so whatever indexes start_ must test runs_ first.
 */
#include "solver/pair_weights.hpp"

#include "platform/error.hpp"


namespace solver {

PairWeights::PairWeights(std::size_t radiating, std::size_t observing)
    : rows_(radiating), cols_(observing) {}

PairWeights::PairWeights(std::size_t radiating, std::vector<std::vector<detail::WeightRun>> columns)
    : rows_(radiating), cols_(columns.size()) {
    std::size_t total = 0;
    for (const auto& c : columns) total += c.size();
    if (total == 0) return;
    start_.reserve(cols_ + 1);
    runs_.reserve(total);
    for (const auto& c : columns) {
        start_.push_back(runs_.size());
        for (const auto& r : c) {
            // A run covers begin up to but not including end. Order and overlap are not checked:
            // at() takes the first run that matches while dense() lets the last one win, so the
            // two agree only for disjoint runs.
            if (r.begin >= r.end || r.end > rows_) TOVRA_RAISE("Index exceeds matrix dimensions.");
            runs_.push_back(r);
        }
    }
    start_.push_back(runs_.size());
}

double PairWeights::at(std::size_t radiating, std::size_t observing) const {
    if (radiating >= rows_ || observing >= cols_) TOVRA_RAISE("Index exceeds matrix dimensions.");
    if (runs_.empty()) return 1.0;
    for (std::size_t q = start_[observing]; q < start_[observing + 1]; ++q)
        if (radiating >= runs_[q].begin && radiating < runs_[q].end) return runs_[q].w;
    return 1.0;
}

detail::WeightColumn PairWeights::column(std::size_t observing) const {
    detail::WeightColumn c;
    if (!runs_.empty()) {
        // The view points into runs_, so it must not outlive this object or an assignment to it.
        c.runs = runs_.data() + start_[observing];
        c.runCount = start_[observing + 1] - start_[observing];
    }
    return c;
}

Eigen::MatrixXd PairWeights::dense() const {
    Eigen::MatrixXd m = Eigen::MatrixXd::Ones(static_cast<Eigen::Index>(rows_), static_cast<Eigen::Index>(cols_));
    if (runs_.empty()) return m;
    for (std::size_t i = 0; i < cols_; ++i)
        for (std::size_t q = start_[i]; q < start_[i + 1]; ++q)
            for (std::uint32_t t = runs_[q].begin; t < runs_[q].end; ++t)
                m(static_cast<Eigen::Index>(t), static_cast<Eigen::Index>(i)) = runs_[q].w;
    return m;
}

std::size_t PairWeights::bytes() const {
    return runs_.size() * sizeof(detail::WeightRun) + start_.size() * sizeof(std::size_t);
}

} // namespace solver
