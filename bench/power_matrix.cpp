// Power matrix of an 8-element cos-q array: the full sweep (acoplo_core)
// against one pair integral and against integrating all n^2 ordered pairs
// one by one, at several thread counts.
#include "feed/acoplo.hpp"
#include "feed/f_cosq.hpp"
#include "feed/solve_integral.hpp"
#include "platform/eigen.hpp"
#include "platform/value.hpp"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

namespace {

struct Element {
    Eigen::Vector3d r;
    Eigen::Matrix3d frame;
    Eigen::Vector2d q;
};

// Two rows of four elements, 0.7 wavelengths apart, each aimed at a common
// point ten wavelengths ahead.
std::vector<Element> array8() {
    std::vector<Element> es;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            const Eigen::Vector3d r(0.7 * (col - 1.5), 0.7 * (row - 0.5), 0.0);
            const Eigen::Vector3d z = (Eigen::Vector3d(0, 0, 10) - r).normalized();
            Eigen::Vector3d y = z.cross(Eigen::Vector3d::UnitX()).normalized();
            Eigen::Matrix3d f;
            f << y.cross(z), y, z;
            es.push_back({r, f, {9.6 + col, 12.0 - row}});
        }
    return es;
}

platform::Value feedRecord(const std::vector<Element>& es) {
    platform::Value cellv = platform::Value::cellArray(1, 10 * es.size() + 10);
    for (std::size_t i = 1; i <= es.size(); ++i) {
        cellv.setCell(10 * i + 1, platform::fromMatrix(es[i - 1].r));
        cellv.setCell(10 * i + 2, platform::fromMatrix(es[i - 1].frame));
        cellv.setCell(10 * i + 7, platform::Value::row({es[i - 1].q(0), es[i - 1].q(1)}));
    }
    platform::Value fd = platform::Value::cellArray(1, 12);
    fd.setCell(2, platform::Value(1.0));
    fd.setCell(3, platform::Value(1));
    fd.setCell(11, cellv);
    fd.setCell(12, platform::Value(static_cast<double>(es.size())));
    return fd;
}

void BM_PowerMatrix8(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const platform::Value fd = feedRecord(array8());
    for (auto _ : state) benchmark::DoNotOptimize(feed::acoplo_core(fd).cn);
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PowerMatrix8)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnePairIntegral(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const auto es = array8();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            feed::solve_integral(es[0].r, es[5].r, es[0].frame, es[5].frame, es[0].q, es[5].q, 1.0, 1));
}
BENCHMARK(BM_OnePairIntegral)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The n^2 ordered pairs integrated one at a time, each rebuilding the grid
// and both patterns: the cost of the pair-by-pair scheme.
void BM_PowerMatrix8PairByPair(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const auto es = array8();
    for (auto _ : state) {
        Eigen::MatrixXcd A(8, 8);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const auto& a = es[static_cast<std::size_t>(i)];
                const auto& b = es[static_cast<std::size_t>(j)];
                A(i, j) = feed::solve_integral(a.r, b.r, a.frame, b.frame, a.q, b.q, 1.0, 1);
            }
        benchmark::DoNotOptimize(A.data());
    }
}
BENCHMARK(BM_PowerMatrix8PairByPair)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
