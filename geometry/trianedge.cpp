#include "geometry/trianedge.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace geometry {

RimEdges trianedge(const Nodes& P, const Triangles& T) { return trianedge(P.rows(), T); }

RimEdges trianedge(Eigen::Index nodeCount, const Triangles& T) {
    RimEdges rim;
    rim.ind_Te.resize(0);
    rim.Aristas.resize(0, 2);
    const Eigen::Index M = T.rows();
    if (M == 0) return rim;
    if (T.cols() != 3) TOVRA_RAISE("A triangle table must have three columns.");
    if (T.minCoeff() < 1 || T.maxCoeff() > nodeCount)
        TOVRA_RAISE("A triangle table must hold whole numbers from 1 to the number of nodes.");

    // Edge e = 3i + k joins corner k and corner k+1 (mod 3) of triangle i.
    // Edges are bucketed by their lower node (a counting sort, linear in the
    // mesh size); within a bucket equal upper nodes are neighbours once the
    // bucket is sorted, and a run of length one is a rim edge.
    const std::size_t E = static_cast<std::size_t>(M) * 3;
    auto ends = [&](std::size_t e) {
        const Eigen::Index i = static_cast<Eigen::Index>(e / 3);
        const int k = static_cast<int>(e % 3);
        return std::pair<int, int>(T(i, k), T(i, (k + 1) % 3));
    };
    std::vector<std::int32_t> start(static_cast<std::size_t>(nodeCount) + 2, 0);
    for (std::size_t e = 0; e < E; ++e) {
        const auto [a, b] = ends(e);
        ++start[static_cast<std::size_t>(std::min(a, b)) + 1];
    }
    for (std::size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
    // (upper node, edge) per bucket.
    std::vector<std::pair<int, std::int64_t>> bucket(E);
    {
        std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t e = 0; e < E; ++e) {
            const auto [a, b] = ends(e);
            bucket[static_cast<std::size_t>(fill[static_cast<std::size_t>(std::min(a, b))]++)] = {
                std::max(a, b), static_cast<std::int64_t>(e)};
        }
    }
    std::vector<std::uint8_t> isRim(E, 0);
    for (std::size_t n = 1; n + 1 < start.size(); ++n) {
        auto first = bucket.begin() + start[n];
        auto last = bucket.begin() + start[n + 1];
        std::sort(first, last);
        for (auto it = first; it != last;) {
            auto run = it;
            while (run != last && run->first == it->first) ++run;
            if (run - it == 1 && it->first != static_cast<int>(n)) isRim[static_cast<std::size_t>(it->second)] = 1;
            it = run;
        }
    }

    const auto K = static_cast<Eigen::Index>(std::count(isRim.begin(), isRim.end(), 1));
    rim.ind_Te.resize(K);
    rim.Aristas.resize(K, 2);
    Eigen::Index row = 0;
    for (std::size_t e = 0; e < E; ++e) {
        if (!isRim[e]) continue;
        const auto [a, b] = ends(e);
        rim.ind_Te(row) = static_cast<int>(e / 3) + 1;
        rim.Aristas(row, 0) = b;
        rim.Aristas(row, 1) = a;
        ++row;
    }
    return rim;
}

} // namespace geometry
