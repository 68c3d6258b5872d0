// PO kernel throughput: trian_farpo on a 20-wavelength paraboloid of about
// 10,000 triangles in 1,000 directions, and trian_nearpo_array from a
// 3,000-triangle subreflector onto the 10,000 centroids of the main
// reflector; one thread and all cores, vector and scalar paths, each with
// the machine as it is and with 4 busy background processes that the
// benchmark starts itself (argument "load"). Also the main beam of a fine
// mesh of 22,326 triangles, and small cuts (726 and 3,456 triangles onto
// 1,001 directions) on 1 to 8 threads. The counter "pairs" is
// triangle-direction (or triangle-point) pairs per second. Before the runs,
// every path is compared with a long-double evaluation of the same fields.
#include "solver/kernel_path.hpp"
#include "solver/ptd_sup_radiada.hpp"
#include "solver/set_blocknear.hpp"
#include "solver/trian_farpo.hpp"
#include "solver/trian_nearpo.hpp"

#include "../tests/support/slow_integral.hpp"

#include <benchmark/benchmark.h>
#include <omp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string_view>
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

// Main reflector: diameter 20 wavelengths, F = 8, focus at the origin,
// meshed in `rings` rings (41 the main case; finer gives 22,326 triangles,
// coarser 726 and 3,456). A map keeps every mesh where it was made, so the
// references handed out stay valid.
const Surface& dish(int rings) {
    static std::map<int, Surface> made;
    if (const auto it = made.find(rings); it != made.end()) return it->second;
    Surface m = ringMesh(10.0, rings, [](double x, double y) { return (x * x + y * y) / 32.0 - 8.0; });
    illuminate(m, {0, 0, 0}, kLambda);
    return made.emplace(rings, std::move(m)).first->second;
}

const Surface& mainReflector() { return dish(41); }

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
// Fibonacci spiral), 1,000 directions of one phi = 0 cut from -10 to 10
// degrees through the main beam, where every triangle integral is near its
// limit, or 1,001 directions of the phi = 0 cut from -90 to 90 degrees.
const Eigen::MatrixXd& farDirections(int64_t set) {
    static const Eigen::MatrixXd wide = [] {
        Eigen::MatrixXd d(1001, 3);
        for (int i = 0; i < 1001; ++i) {
            const double th = (-90.0 + 0.18 * i) * kPi / 180.0;
            d.row(i) << std::sin(th), 0.0, std::cos(th);
        }
        return d;
    }();
    if (set == 2) return wide;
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

// Busy processes for the length of one benchmark case: the other work a
// desktop user always has on the machine.
class BackgroundLoad {
public:
    explicit BackgroundLoad(int64_t processes) {
        for (int64_t i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Gone with the benchmark, however it ends.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() == 1) _exit(0);
                volatile double x = 1.0;
                for (;;) x = x * 1.0000001 + 1e-9;
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~BackgroundLoad() {
        for (const pid_t pid : children_) kill(pid, SIGKILL);
        for (const pid_t pid : children_) waitpid(pid, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::vector<pid_t> children_;
};

void farRows(benchmark::State& state, const Surface& m, int64_t threads, int64_t pathCode, int64_t set,
             int64_t load) {
    const auto path = pathOf(pathCode);
    if (!solver::kernelPathSupported(path)) {
        state.SkipWithError("path not supported");
        return;
    }
    solver::setKernelPath(path);
    omp_set_num_threads(static_cast<int>(threads));
    const BackgroundLoad busy(load);
    // The scalar path runs a tenth of the directions, to keep the run short.
    const Eigen::MatrixXd& all = farDirections(set);
    const Eigen::MatrixXd r = path == solver::KernelPath::Scalar && set != 2 ? Eigen::MatrixXd(all.topRows(100)) : all;
    for (auto _ : state) benchmark::DoNotOptimize(solver::trian_farpo(kLambda, m.P, m.T, m.H, m.dir, r));
    const double pairs = static_cast<double>(m.T.rows()) * static_cast<double>(r.rows());
    state.counters["pairs"] = benchmark::Counter(pairs * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(m.T.rows());
    state.counters["directions"] = static_cast<double>(r.rows());
    solver::setKernelPath(solver::KernelPath::Auto);
}

// args: threads, path (0 scalar, 1 avx2, 2 avx512), directions (0 hemisphere, 1 main-beam cut), load
void BM_trian_farpo(benchmark::State& state) {
    farRows(state, mainReflector(), state.range(0), state.range(1), state.range(2), state.range(3));
}

// The fine mesh on one core. args: path, directions (0 hemisphere, 1 main-beam cut)
void BM_trian_farpo_fine(benchmark::State& state) {
    farRows(state, dish(61), 1, state.range(0), state.range(1), 0);
}

// Small problems: the coarse meshes onto the 1,001-direction cut.
// args: triangles (726 or 3456), threads, path, load
void BM_trian_farpo_small(benchmark::State& state) {
    farRows(state, dish(state.range(0) == 726 ? 11 : 24), state.range(1), state.range(2), 2, state.range(3));
}

// What a parallel loop of the rows costs beyond its rows, with the waits the
// program runs with: one loop of as many empty row blocks as threads,
// scheduled as the rows are. The rows' thread rule weighs this against the
// time of their pairs. args: threads, load
void BM_parallel_loop_cost(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const BackgroundLoad busy(state.range(1));
    for (auto _ : state) {
        int sum = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) reduction(+ : sum)
        for (int b = 0; b < threads; ++b) sum += b;
        benchmark::DoNotOptimize(sum);
    }
}

// args: threads, path, blockage (0 none, 1 an ellipse on the axis), load
void BM_trian_nearpo_array(benchmark::State& state) {
    const auto path = pathOf(state.range(1));
    if (!solver::kernelPathSupported(path)) {
        state.SkipWithError("path not supported");
        return;
    }
    solver::setKernelPath(path);
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const BackgroundLoad busy(state.range(3));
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

// The integral over the reference triangle of exp(j (a (u - 1/3) + b (v - 1/3)))
// in long double, from other formulas than the solver's: its power series
// where 0, a, b are all close, the closed form where no two of them are
// close, and elsewhere a Gauss-Legendre quadrature of the definition (the
// inner integral over v in closed form, which has no cancellation).
using LD = long double;
using CL = std::complex<LD>;
CL slowIntegral(LD a, LD b) {
    const LD da = std::fabs(a), db = std::fabs(b), dab = std::fabs(a - b);
    const LD dmax = std::max({da, db, dab}), dmin = std::min({da, db, dab});
    auto expj = [](LD y) { return CL(std::cos(y), std::sin(y)); };
    CL J;
    if (dmax < 0.5L) {
        // sum_n j^n h_n(a, b) / (n + 2)!, h_n = b h_{n-1} + a^n
        LD an = 1, h = 1, inv = 0.5L;
        CL jn = 1;
        J = 0.5L;
        for (int n = 1; n < 30; ++n) {
            inv /= n + 2;
            an *= a;
            h = b * h + an;
            jn *= CL(0, 1);
            J += jn * (h * inv);
        }
    } else if (dmin > 0.1L) {
        J = (a * expj(b) - b * expj(a) + b - a) / ((a - b) * a * b);
    } else {
        static const solver_test::SlowIntegral quadrature;
        return quadrature(a, b);
    }
    return J * expj(-(a + b) / 3);
}

struct SlowTerms {
    std::vector<Eigen::Vector3d> e1, e2, pc, pi;
    std::vector<std::array<CL, 3>> nh; // ((P2 - P1) x (P3 - P1)) x Hi
};
SlowTerms slowTerms(const Surface& m) {
    SlowTerms t;
    for (Eigen::Index i = 0; i < m.T.rows(); ++i) {
        const Eigen::Vector3d P1 = m.P.row(static_cast<Eigen::Index>(m.T(i, 0)) - 1);
        const Eigen::Vector3d P2 = m.P.row(static_cast<Eigen::Index>(m.T(i, 1)) - 1);
        const Eigen::Vector3d P3 = m.P.row(static_cast<Eigen::Index>(m.T(i, 2)) - 1);
        t.e1.push_back(P2 - P1);
        t.e2.push_back(P3 - P1);
        t.pc.push_back((P1 + P2 + P3) / 3.0);
        t.pi.push_back(m.dir.row(i).transpose());
        const Eigen::Vector3d n = (P2 - P1).cross(P3 - P1);
        const CL h[3] = {CL(m.H(i, 0).real(), m.H(i, 0).imag()), CL(m.H(i, 1).real(), m.H(i, 1).imag()),
                         CL(m.H(i, 2).real(), m.H(i, 2).imag())};
        t.nh.push_back({LD(n(1)) * h[2] - LD(n(2)) * h[1], LD(n(2)) * h[0] - LD(n(0)) * h[2],
                        LD(n(0)) * h[1] - LD(n(1)) * h[0]});
    }
    return t;
}

std::array<CL, 3> crossL(const std::array<CL, 3>& a, const LD r[3]) {
    return {a[1] * r[2] - a[2] * r[1], a[2] * r[0] - a[0] * r[2], a[0] * r[1] - a[1] * r[0]};
}

// trian_farpo in long double: eta ((j / lambda) sum nh I exp(j k Pc . r)) x r) x r.
Eigen::MatrixXcd slowFarField(const Surface& m, const Eigen::MatrixXd& r) {
    const SlowTerms t = slowTerms(m);
    const LD k = 2 * solver_test::kPiL / kLambda;
    Eigen::MatrixXcd E(r.rows(), 3);
#pragma omp parallel for schedule(dynamic, 4)
    for (Eigen::Index d = 0; d < r.rows(); ++d) {
        const LD rv[3] = {r(d, 0), r(d, 1), r(d, 2)};
        std::array<CL, 3> s{};
        for (std::size_t i = 0; i < t.e1.size(); ++i) {
            LD a = 0, b = 0, ph = 0;
            for (int c = 0; c < 3; ++c) {
                a += k * LD(t.e1[i](c)) * (rv[c] - LD(t.pi[i](c)));
                b += k * LD(t.e2[i](c)) * (rv[c] - LD(t.pi[i](c)));
                ph += k * LD(t.pc[i](c)) * rv[c];
            }
            const CL f = slowIntegral(a, b) * CL(std::cos(ph), std::sin(ph));
            for (int c = 0; c < 3; ++c) s[c] += t.nh[i][c] * f;
        }
        for (auto& x : s) x *= CL(0, 1 / LD(kLambda));
        const std::array<CL, 3> e = crossL(crossL(s, rv), rv);
        for (int c = 0; c < 3; ++c) E(d, c) = cd(double(376.99111843077515L * e[c].real()), double(376.99111843077515L * e[c].imag()));
    }
    return E;
}

// The magnetic field of trian_nearpo_array (unit weights) in long double:
// (j / lambda) sum (nh I exp(-j k R) / R) x u.
Eigen::MatrixXcd slowNearH(const Surface& m, const Eigen::MatrixXd& q) {
    const SlowTerms t = slowTerms(m);
    const LD k = 2 * solver_test::kPiL / kLambda;
    Eigen::MatrixXcd H(q.rows(), 3);
#pragma omp parallel for schedule(dynamic, 4)
    for (Eigen::Index p = 0; p < q.rows(); ++p) {
        std::array<CL, 3> s{};
        for (std::size_t i = 0; i < t.e1.size(); ++i) {
            LD u[3], R2 = 0;
            for (int c = 0; c < 3; ++c) {
                u[c] = LD(q(p, c)) - LD(t.pc[i](c));
                R2 += u[c] * u[c];
            }
            const LD R = std::sqrt(R2);
            LD a = 0, b = 0;
            for (int c = 0; c < 3; ++c) {
                u[c] /= R;
                a += k * LD(t.e1[i](c)) * (u[c] - LD(t.pi[i](c)));
                b += k * LD(t.e2[i](c)) * (u[c] - LD(t.pi[i](c)));
            }
            const CL f = slowIntegral(a, b) * CL(std::cos(k * R), -std::sin(k * R)) / R;
            std::array<CL, 3> c3;
            for (int c = 0; c < 3; ++c) c3[c] = t.nh[i][c] * f;
            const std::array<CL, 3> hd = crossL(c3, u);
            for (int c = 0; c < 3; ++c) s[c] += hd[c];
        }
        for (int c = 0; c < 3; ++c) {
            const CL v = s[c] * CL(0, 1 / LD(kLambda));
            H(p, c) = cd(double(v.real()), double(v.imag()));
        }
    }
    return H;
}

// Every path against the long-double evaluation.
void reportAgreement() {
    const Surface& m = mainReflector();
    for (int64_t set : {0, 1}) {
        const Eigen::MatrixXd& r = farDirections(set);
        const Eigen::MatrixXcd ref = slowFarField(m, r);
        for (const auto path : {solver::KernelPath::Scalar, solver::KernelPath::Avx2, solver::KernelPath::Avx512}) {
            if (!solver::kernelPathSupported(path)) continue;
            solver::setKernelPath(path);
            const Deviation d = deviation(solver::trian_farpo(kLambda, m.P, m.T, m.H, m.dir, r), ref);
            std::printf("trian_farpo %s vs long double, %s: max error %.3g of the peak, %.3g of the row (rows above "
                        "-60 dB)\n",
                        solver::kernelPathName(path), set == 0 ? "hemisphere" : "main-beam cut", d.ofPeak, d.ofRow);
        }
    }
    const Surface& sub = subReflector();
    const Eigen::MatrixXd Pco = m.Pc.topRows(1000);
    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(sub.T.rows(), Pco.rows());
    const Eigen::MatrixXcd ref = slowNearH(sub, Pco);
    for (const auto path : {solver::KernelPath::Scalar, solver::KernelPath::Avx2, solver::KernelPath::Avx512}) {
        if (!solver::kernelPathSupported(path)) continue;
        solver::setKernelPath(path);
        const Deviation d =
            deviation(solver::trian_nearpo_array(kLambda, sub.P, sub.T, sub.H, sub.dir, Pco, ones).H, ref);
        std::printf("trian_nearpo_array H %s vs long double: max error %.3g of the peak, %.3g of the row (rows above "
                    "-60 dB)\n",
                    solver::kernelPathName(path), d.ofPeak, d.ofRow);
    }
    solver::setKernelPath(solver::KernelPath::Auto);
    std::fflush(stdout);
}

} // namespace

BENCHMARK(BM_trian_farpo)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}, {0, 1}, {0, 4}})
    ->ArgNames({"threads", "path", "directions", "load"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trian_farpo_fine)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"path", "directions"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trian_farpo_small)
    ->ArgsProduct({{726, 3456}, {1, 2, 4, 8}, {0, 1, 2}, {0, 4}})
    ->ArgNames({"triangles", "threads", "path", "load"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parallel_loop_cost)
    ->ArgsProduct({{2, 4, 8}, {0, 4}})
    ->ArgNames({"threads", "load"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_trian_nearpo_array)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}, {0, 1}, {0, 4}})
    ->ArgNames({"threads", "path", "blockage", "load"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --agreement runs the long-double comparison (a few seconds) before the
// benchmarks.
int main(int argc, char** argv) {
    std::vector<char*> args;
    bool agreement = false;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--agreement") agreement = true;
        else args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    if (agreement) reportAgreement();
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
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
// 1,000 hemisphere directions. args: threads, load
void BM_ptd_sup_radiada_near(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const BackgroundLoad busy(state.range(1));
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
    const BackgroundLoad busy(state.range(1));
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
BENCHMARK(BM_ptd_sup_radiada_near)
    ->ArgsProduct({{1, 4, 8}, {0, 4}})
    ->ArgNames({"threads", "load"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ptd_sup_radiada_far)
    ->ArgsProduct({{1, 4, 8}, {0, 4}})
    ->ArgNames({"threads", "load"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
