// Band-limited refinement of a u-v grid: 181 x 181 samples refined by the
// factor 4 (9 fine steps per sample interval) over the whole grid, the size
// of the largest grids the far-field window computes by default.
#include "sampling/band_limited.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_Interpolacion2dGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int M = static_cast<int>(state.range(1));
    const int N = (n - 1) / 2;
    Eigen::VectorXcd X(n * n);
    for (int iv = 0; iv < n; ++iv)
        for (int iu = 0; iu < n; ++iu) X(iv * n + iu) = std::polar(1.0 / (1.0 + 0.01 * (iu * iu + iv * iv)), 0.1 * iu);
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
    Eigen::VectorXcd x(n);
    for (int i = 0; i < n; ++i) x(i) = std::polar(1.0, 0.2 * i);
    for (auto _ : state) {
        Eigen::RowVectorXcd y = sampling::interpolacion(x, N, 4, N);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_InterpolacionCut)->Arg(181)->Arg(721)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
