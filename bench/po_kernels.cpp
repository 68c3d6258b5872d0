// PO kernel throughput: trian_farpo on a 20-wavelength paraboloid of about
// 10,000 triangles in 1,000 directions, and trian_nearpo_array from a
// 3,000-triangle subreflector onto the 10,000 centroids of the main
// reflector; one thread and all cores, vector and scalar paths. The counter
// "pairs" is triangle-direction (or triangle-point) pairs per second.
#include "solver/kernel_path.hpp"
#include "solver/ptd_sup_radiada.hpp"
#include "solver/set_blocknear.hpp"
#include "solver/trian_farpo.hpp"
#include "solver/trian_nearpo.hpp"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;

struct Surface {
    Eigen::MatrixXd P, T, Pc;
    Eigen::MatrixXcd H;
    Eigen::MatrixXd dir;
};

// A ring mesh of the surface z(x, y) over a disc: 6 R^2 triangles, normals
// towards +z.
template <typename Z>
Surface ringMesh(double radius, int rings, Z z) {
    std::vector<Eigen::Vector3d> nodes;
    nodes.emplace_back(0, 0, z(0.0, 0.0));
    for (int k = 1; k <= rings; ++k)
        for (int q = 0; q < 6 * k; ++q) {
            const double rho = radius * k / rings, a = 2 * kPi * q / (6 * k);
            nodes.emplace_back(rho * std::cos(a), rho * std::sin(a), z(rho * std::cos(a), rho * std::sin(a)));
        }
    auto node = [](int k, int q) { return k == 0 ? 0 : 1 + 3 * k * (k - 1) + ((q % (6 * k)) + 6 * k) % (6 * k); };
    std::vector<Eigen::Vector3i> tris;
    for (int k = 1; k <= rings; ++k)
        for (int side = 0; side < 6; ++side)
            for (int q = 0; q < k; ++q) {
                const int o = side * k + q, in = side * (k - 1) + q;
                tris.emplace_back(node(k, o), node(k, o + 1), node(k - 1, in));
                if (q < k - 1) tris.emplace_back(node(k - 1, in), node(k, o + 1), node(k - 1, in + 1));
            }
    Surface s;
    s.P.resize(static_cast<Eigen::Index>(nodes.size()), 3);
    for (std::size_t i = 0; i < nodes.size(); ++i) s.P.row(static_cast<Eigen::Index>(i)) = nodes[i];
    s.T.resize(static_cast<Eigen::Index>(tris.size()), 3);
    s.Pc.resize(s.T.rows(), 3);
    for (std::size_t i = 0; i < tris.size(); ++i) {
        const Eigen::Index t = static_cast<Eigen::Index>(i);
        s.T.row(t) << tris[i](0) + 1, tris[i](1) + 1, tris[i](2) + 1;
        s.Pc.row(t) = (s.P.row(tris[i](0)) + s.P.row(tris[i](1)) + s.P.row(tris[i](2))) / 3.0;
    }
    return s;
}

// The field of a y-polarised point source at `src` on the centroids.
void illuminate(Surface& s, const Eigen::Vector3d& src, double wavelength) {
    const double k = 2 * kPi / wavelength;
    s.H.resize(s.T.rows(), 3);
    s.dir.resize(s.T.rows(), 3);
    for (Eigen::Index t = 0; t < s.T.rows(); ++t) {
        const Eigen::Vector3d d = s.Pc.row(t).transpose() - src;
        const double R = d.norm();
        const Eigen::Vector3d u = d / R, h = u.cross(Eigen::Vector3d(0, 1, 0));
        const cd ph = std::exp(cd(0, -k * R)) / R;
        for (int c = 0; c < 3; ++c) s.H(t, c) = h(c) * ph;
        s.dir.row(t) = u.transpose();
    }
}

constexpr double kLambda = 1.0;

// Main reflector: diameter 20 wavelengths, F = 8, focus at the origin.
const Surface& mainReflector() {
    static const Surface s = [] {
        Surface m = ringMesh(10.0, 41, [](double x, double y) { return (x * x + y * y) / 32.0 - 8.0; });
        illuminate(m, {0, 0, 0}, kLambda);
        return m;
    }();
    return s;
}

// Subreflector: a convex cap of 2,904 triangles near the focus, lit from
// below, radiating down onto the main reflector.
const Surface& subReflector() {
    static const Surface s = [] {
        Surface m = ringMesh(1.5, 22, [](double x, double y) { return 2.0 - (x * x + y * y) / 6.0; });
        illuminate(m, {0, 0, -3.0}, kLambda);
        return m;
    }();
    return s;
}

// 1,000 distinct directions spread evenly over the forward hemisphere (a
// Fibonacci spiral), or 1,000 directions of one phi = 0 cut from -10 to 10
// degrees through the main beam, where every triangle integral is near its
// limit and most pairs take the scalar lanes.
const Eigen::MatrixXd& farDirections(int64_t set) {
    static const Eigen::MatrixXd hemisphere = [] {
        Eigen::MatrixXd d(1000, 3);
        const double golden = kPi * (3.0 - std::sqrt(5.0));
        for (int i = 0; i < 1000; ++i) {
            const double z = 1.0 - (i + 0.5) / 1000.0, rho = std::sqrt(1.0 - z * z), ph = golden * i;
            d.row(i) << rho * std::cos(ph), rho * std::sin(ph), z;
        }
        return d;
    }();
    static const Eigen::MatrixXd cut = [] {
        Eigen::MatrixXd d(1000, 3);
        for (int i = 0; i < 1000; ++i) {
            const double th = (-10.0 + 20.0 * i / 999.0) * kPi / 180.0;
            d.row(i) << std::sin(th), 0.0, std::cos(th);
        }
        return d;
    }();
    return set == 0 ? hemisphere : cut;
}

solver::KernelPath pathOf(int64_t code) {
    return code == 0 ? solver::KernelPath::Scalar : code == 1 ? solver::KernelPath::Avx2 : solver::KernelPath::Avx512;
}

// args: threads, path (0 scalar, 1 avx2, 2 avx512), directions (0 hemisphere, 1 main-beam cut)
void BM_trian_farpo(benchmark::State& state) {
    const auto path = pathOf(state.range(1));
    if (!solver::kernelPathSupported(path)) {
        state.SkipWithError("path not supported");
        return;
    }
    solver::setKernelPath(path);
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const Surface& m = mainReflector();
    // The scalar path runs a tenth of the directions, to keep the run short.
    const Eigen::MatrixXd& all = farDirections(state.range(2));
    const Eigen::MatrixXd r = path == solver::KernelPath::Scalar ? Eigen::MatrixXd(all.topRows(100)) : all;
    for (auto _ : state) benchmark::DoNotOptimize(solver::trian_farpo(kLambda, m.P, m.T, m.H, m.dir, r));
    const double pairs = static_cast<double>(m.T.rows()) * static_cast<double>(r.rows());
    state.counters["pairs"] = benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(m.T.rows());
    state.counters["directions"] = static_cast<double>(r.rows());
    solver::setKernelPath(solver::KernelPath::Auto);
}

// args: threads, path, blockage (0 none, 1 an ellipse on the axis)
void BM_trian_nearpo_array(benchmark::State& state) {
    const auto path = pathOf(state.range(1));
    if (!solver::kernelPathSupported(path)) {
        state.SkipWithError("path not supported");
        return;
    }
    solver::setKernelPath(path);
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const Surface& sub = subReflector();
    const Surface& main = mainReflector();
    const Eigen::MatrixXd Pco =
        path == solver::KernelPath::Scalar ? Eigen::MatrixXd(main.Pc.topRows(1000)) : main.Pc;
    solver::PairWeights blo(static_cast<std::size_t>(sub.T.rows()), static_cast<std::size_t>(Pco.rows()));
    if (state.range(2)) {
        Eigen::Matrix3d e;
        e << 0, 1.2, 0, 0, 0, 1.2, -3.0, 0, 0; // a disc of radius 1.2 around the feed at z = -3
        blo = solver::blockageWeights(sub.Pc, Pco, {e});
        state.counters["blocked_runs"] = static_cast<double>(blo.runCount());
        state.counters["weight_MB"] = static_cast<double>(blo.bytes()) / 1e6;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solver::trian_nearpo_array(kLambda, sub.P, sub.T, sub.H, sub.dir, Pco, blo));
    const double pairs = static_cast<double>(sub.T.rows()) * static_cast<double>(Pco.rows());
    state.counters["pairs"] = benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    solver::setKernelPath(solver::KernelPath::Auto);
}

// Largest deviation of a result from the reference, over all rows relative
// to the peak and per row relative to that row (rows above -60 dB).
struct Deviation {
    double ofPeak = 0, ofRow = 0;
};
Deviation deviation(const Eigen::MatrixXcd& got, const Eigen::MatrixXcd& ref) {
    double peak = 0;
    Deviation d;
    for (Eigen::Index i = 0; i < ref.rows(); ++i) peak = std::max(peak, ref.row(i).norm());
    for (Eigen::Index i = 0; i < ref.rows(); ++i) {
        const double err = (got.row(i) - ref.row(i)).norm();
        d.ofPeak = std::max(d.ofPeak, err / peak);
        if (ref.row(i).norm() > 1e-3 * peak) d.ofRow = std::max(d.ofRow, err / ref.row(i).norm());
    }
    return d;
}

// The vector paths against the scalar reference.
void reportAgreement(int64_t set, solver::KernelPath path) {
    if (!solver::kernelPathSupported(path)) return;
    const Surface& m = mainReflector();
    const Eigen::MatrixXd& r = farDirections(set);
    solver::setKernelPath(solver::KernelPath::Scalar);
    const Eigen::MatrixXcd ref = solver::trian_farpo(kLambda, m.P, m.T, m.H, m.dir, r);
    solver::setKernelPath(path);
    const Eigen::MatrixXcd got = solver::trian_farpo(kLambda, m.P, m.T, m.H, m.dir, r);
    solver::setKernelPath(solver::KernelPath::Auto);
    const Deviation d = deviation(got, ref);
    std::printf("trian_farpo %s vs scalar, %s: max error %.3g of the peak, %.3g of the row (rows above -60 dB)\n",
                solver::kernelPathName(path), set == 0 ? "hemisphere" : "main-beam cut",
                d.ofPeak, d.ofRow);
}

// The same for the magnetic field of trian_nearpo_array at the first 1,000
// main-reflector centroids (the field the current solver keeps).
void reportNearAgreement(solver::KernelPath path) {
    if (!solver::kernelPathSupported(path)) return;
    const Surface& sub = subReflector();
    const Eigen::MatrixXd Pco = mainReflector().Pc.topRows(1000);
    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(sub.T.rows(), Pco.rows());
    solver::setKernelPath(solver::KernelPath::Scalar);
    const Eigen::MatrixXcd ref = solver::trian_nearpo_array(kLambda, sub.P, sub.T, sub.H, sub.dir, Pco, ones).H;
    solver::setKernelPath(path);
    const Eigen::MatrixXcd got = solver::trian_nearpo_array(kLambda, sub.P, sub.T, sub.H, sub.dir, Pco, ones).H;
    solver::setKernelPath(solver::KernelPath::Auto);
    const Deviation d = deviation(got, ref);
    std::printf("trian_nearpo_array H %s vs scalar: max error %.3g of the peak, %.3g of the row (rows above -60 dB)\n",
                solver::kernelPathName(path), d.ofPeak, d.ofRow);
}

} // namespace

BENCHMARK(BM_trian_farpo)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"threads", "path", "directions"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trian_nearpo_array)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"threads", "path", "blockage"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (const auto path : {solver::KernelPath::Avx2, solver::KernelPath::Avx512}) {
        reportAgreement(0, path);
        reportAgreement(1, path);
        reportNearAgreement(path);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace {
// The rim of a ring mesh: the outer edge of each outer-ring triangle.
struct RimRecords {
    Eigen::MatrixXd ind_Te, Aristas;
};
RimRecords outerRim(const Surface& s, int rings) {
    // Ring R's first triangles of each pair are (outer o, outer o + 1, inner).
    std::vector<std::array<double, 3>> e;
    for (Eigen::Index t = 0; t < s.T.rows(); ++t) {
        const int first = 1 + 3 * (rings - 1) * rings; // first outer-ring node, 0-based
        if (s.T(t, 0) - 1 >= first && s.T(t, 1) - 1 >= first) e.push_back({double(t + 1), s.T(t, 1), s.T(t, 0)});
    }
    RimRecords r;
    r.ind_Te.resize(1, static_cast<Eigen::Index>(e.size()));
    r.Aristas.resize(static_cast<Eigen::Index>(e.size()), 2);
    for (std::size_t k = 0; k < e.size(); ++k) {
        r.ind_Te(0, static_cast<Eigen::Index>(k)) = e[k][0];
        r.Aristas.row(static_cast<Eigen::Index>(k)) << e[k][1], e[k][2];
    }
    return r;
}

// The PTD rim of the subreflector at the main reflector's centroids (the
// current solver's step with PTD on), and the main reflector's rim in the
// 1,000 hemisphere directions. args: threads
void BM_ptd_sup_radiada_near(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const Surface& sub = subReflector();
    const Surface& main = mainReflector();
    const RimRecords rim = outerRim(sub, 22);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            solver::ptd_sup_radiada_near(rim.ind_Te, rim.Aristas, sub.P, sub.T, sub.dir, sub.H, main.Pc, kLambda));
    state.counters["edges"] = static_cast<double>(rim.Aristas.rows());
    state.counters["pairs"] = benchmark::Counter(static_cast<double>(rim.Aristas.rows()) * static_cast<double>(main.Pc.rows()) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
void BM_ptd_sup_radiada_far(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const Surface& main = mainReflector();
    const RimRecords rim = outerRim(main, 41);
    const Eigen::MatrixXd& r = farDirections(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            solver::ptd_sup_radiada_far(rim.ind_Te, rim.Aristas, main.P, main.T, main.dir, main.H, r, kLambda));
    state.counters["edges"] = static_cast<double>(rim.Aristas.rows());
    state.counters["pairs"] = benchmark::Counter(static_cast<double>(rim.Aristas.rows()) * static_cast<double>(r.rows()) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// The direction-independent preparation alone (one direction).
void BM_trian_farpo_prepare(benchmark::State& state) {
    omp_set_num_threads(1);
    const Surface& m = mainReflector();
    const Eigen::MatrixXd r = farDirections(0).topRows(1);
    for (auto _ : state) benchmark::DoNotOptimize(solver::trian_farpo(kLambda, m.P, m.T, m.H, m.dir, r));
}
} // namespace
BENCHMARK(BM_trian_farpo_prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ptd_sup_radiada_near)->Arg(1)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ptd_sup_radiada_far)->Arg(1)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
