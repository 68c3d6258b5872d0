// Band-limited refinement of a u-v grid: 181 x 181 samples refined by the
// factor 4 (9 fine steps per sample interval) over the whole grid, the size
// of the largest grids the far-field window computes by default; and the
// kept points of a cut or a grid alone, near the samples and far from them.
#include "sampling/band_limited.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A smooth, slowly turning pattern: a cut of n samples and an n x n grid.
Eigen::VectorXcd cutSamples(int n) {
    Eigen::VectorXcd x(n);
    for (int i = 0; i < n; ++i) x(i) = std::polar(1.0, 0.2 * i);
    return x;
}
Eigen::VectorXcd gridSamples(int n) {
    Eigen::VectorXcd X(n * n);
    for (int iv = 0; iv < n; ++iv)
        for (int iu = 0; iu < n; ++iu) X(iv * n + iu) = std::polar(1.0 / (1.0 + 0.01 * (iu * iu + iv * iv)), 0.1 * iu);
    return X;
}

void BM_Interpolacion2dGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int M = static_cast<int>(state.range(1));
    const int N = (n - 1) / 2;
    const Eigen::VectorXcd X = gridSamples(n);
    for (auto _ : state) {
        Eigen::MatrixXcd Y = sampling::interpolacion2d_c(X, N, N, M, M, N, N);
        benchmark::DoNotOptimize(Y.data());
    }
    const double points = static_cast<double>((2 * N + 1) * (2 * M + 1)) * ((2 * N + 1) * (2 * M + 1));
    state.counters["fine_points"] = points;
}
BENCHMARK(BM_Interpolacion2dGrid)->Args({181, 4})->Args({91, 2})->Unit(benchmark::kMillisecond);

void BM_InterpolacionCut(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int N = (n - 1) / 2;
    const Eigen::VectorXcd x = cutSamples(n);
    for (auto _ : state) {
        Eigen::RowVectorXcd y = sampling::interpolacion(x, N, 4, N);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_InterpolacionCut)->Arg(181)->Arg(721)->Unit(benchmark::kMicrosecond);

// The kept points of a cut alone, at a distance from the samples: the cost
// follows the kept points (range(1)), not the distance (range(0), in sample
// intervals). 61 samples, factor 2, as a cut window computes them.
void BM_CutKeptPoints(benchmark::State& state) {
    const std::int64_t distance = state.range(0);
    const auto kept = static_cast<Eigen::Index>(state.range(1));
    const int N = 30, M = 2;
    const Eigen::VectorXcd x = cutSamples(2 * N + 1);
    const std::int64_t K = N + distance + kept / (2 * M + 1) + 1;
    const std::int64_t first = (2 * K + 1) * (2 * M + 1) - kept; // the last points of the output
    for (auto _ : state) {
        Eigen::RowVectorXcd y = sampling::interpolatedPoints(x, N, M, K, first, kept);
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["kept_points"] = static_cast<double>(kept);
}
BENCHMARK(BM_CutKeptPoints)
    ->Args({0, 301})
    ->Args({666667, 301})
    ->Args({1000000, 301})
    ->Args({0, 100000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kMicrosecond);

// The whole output up to the same distance, from which the kept points
// could be cut: its cost grows with the distance.
void BM_CutWholeOutput(benchmark::State& state) {
    const int distance = static_cast<int>(state.range(0));
    const int N = 30, M = 2;
    const Eigen::VectorXcd x = cutSamples(2 * N + 1);
    for (auto _ : state) {
        Eigen::RowVectorXcd y = sampling::interpolacion(x, N, M, N + distance);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_CutWholeOutput)->Arg(0)->Arg(66667)->Arg(666667)->Unit(benchmark::kMillisecond);

// A kept block of a 21 x 21 grid (factor 2 on both axes), u a distance out:
// 2 x 101 points beside the grid and forty thousand intervals away, and a
// 1001 x 1001 block.
void BM_GridKeptBlock(benchmark::State& state) {
    const std::int64_t distance = state.range(0);
    const auto keptU = static_cast<Eigen::Index>(state.range(1)), keptV = static_cast<Eigen::Index>(state.range(2));
    const int N = 10, M = 2;
    const int n = 2 * N + 1;
    const Eigen::VectorXcd X = gridSamples(n);
    const std::int64_t Ku = N + distance + keptU / (2 * M + 1) + 1, Kv = N + keptV / (2 * M + 1) + 1;
    const sampling::FineBlock block{(2 * Ku + 1) * (2 * M + 1) - keptU, 0, keptU, keptV};
    for (auto _ : state) {
        Eigen::MatrixXcd Y = sampling::interpolatedBlock(X, N, N, M, M, Ku, Kv, block);
        benchmark::DoNotOptimize(Y.data());
    }
    state.counters["kept_points"] = static_cast<double>(keptU * keptV);
}
BENCHMARK(BM_GridKeptBlock)
    ->Args({0, 2, 101})
    ->Args({40000, 2, 101})
    ->Args({0, 1001, 1001})
    ->Args({40000, 1001, 1001})
    ->Unit(benchmark::kMicrosecond);

// The whole output of the same grid up to a distance along u, from which a
// block could be cut: its cost grows with the distance.
void BM_GridWholeOutput(benchmark::State& state) {
    const int distance = static_cast<int>(state.range(0));
    const int N = 10, M = 2;
    const int n = 2 * N + 1;
    const Eigen::VectorXcd X = gridSamples(n);
    for (auto _ : state) {
        Eigen::MatrixXcd Y = sampling::interpolacion2d_c(X, N, N, M, M, N + distance, N);
        benchmark::DoNotOptimize(Y.data());
    }
}
BENCHMARK(BM_GridWholeOutput)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
