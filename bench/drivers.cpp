// The field drivers on a designed Cassegrain system of about 10,000
// triangles (a 20-wavelength paraboloid and its hyperboloidal subreflector,
// built and fed by the geometry and feed cores, currents from the solver
// with PTD): a 361-direction phi cut with every term (PO, PTD, spill-over,
// blockage), a 73-direction theta cut, a 41 x 41 u-v grid, and a 51 x 51
// near-field plane. args: threads.
#include "solver/set_farfield_array.hpp"
#include "solver/set_nearfield_array.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/acoplo.hpp"

#include "platform/eigen.hpp"

#include "tests/solver/designed_systems.hpp"
#include "tests/solver/focus_feed.hpp"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>

namespace {

using platform::Value;

struct System {
    Value surfacedata, feeddata;
    Eigen::Index triangles[2] = {0, 0};
};

// f = 10, D = 20 wavelengths, centred; subreflector with an interfocal
// distance of 9 and eccentricity 2; 38 rings on the main reflector, 14 on
// the mesh mapped onto the subreflector.
const System& cassegrain() {
    static const System sys = [] {
        const double lambda = 1;
        const Value surfacedata = solver_test::centredCassegrain(10, 20, 38, 14);

        const solver_test::FocusFeed lit = solver_test::focusFeed(surfacedata, lambda);
        Value feeddata = lit.feeddata;
        Value elements = feeddata.cell(11);
        // The feed's own aperture blocks the rays from the subreflector to
        // the main reflector: a disc of radius 1.5 at the feed point.
        Eigen::Matrix3d disc;
        disc.col(0) = platform::toVector3(surfacedata.cell(1).cell(1, 1));
        disc.col(1) = Eigen::Vector3d(1.5, 0, 0);
        disc.col(2) = Eigen::Vector3d(0, 1.5, 0);
        elements.setCell(20, Value::cellRow({Value(1.0), Value(), platform::fromMatrix(disc)}));
        feeddata.setCell(11, elements);
        solver::SolverHooks hooks;
        hooks.ptdOn = [] { return true; };
        System out;
        out.surfacedata = solver::set_sumhfield(lit.surfacedata, feeddata, hooks);
        out.feeddata = feed::acoplo_core(feeddata).feeddata;
        for (int j = 0; j < 2; ++j)
            out.triangles[j] = platform::toMatrix(out.surfacedata.cell(1).cell(static_cast<std::size_t>(j + 1), 7)).rows();
        return out;
    }();
    return sys;
}

solver::FarFieldInput farRequest(int cut) {
    const System& s = cassegrain();
    solver::FarFieldInput in;
    in.cut = cut;
    in.ranges = cut == 1   ? solver::FarRanges{0, 0, 1, -180, 180, 361}
                : cut == 2 ? solver::FarRanges{0, 360, 73, 2, 2, 1}
                           : solver::FarRanges{-0.2, 0.2, 41, -0.2, 0.2, 41};
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.surfacedata = s.surfacedata;
    in.feeddata = s.feeddata;
    in.spillover = in.blockage = in.ptd = true;
    in.feedKind = solver::kFeedCosq;
    return in;
}

void counters(benchmark::State& state, double rows) {
    const System& s = cassegrain();
    state.counters["triangles"] = static_cast<double>(s.triangles[0] + s.triangles[1]);
    state.counters["rows"] = rows;
}

// args: threads, cut kind (1: 361-direction phi cut, 2: 73-direction theta cut, 3: 41 x 41 u-v grid)
void BM_set_farfield_array(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const solver::FarFieldInput in = farRequest(static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(solver::set_farfield_array_core(in));
    counters(state, in.cut == 1 ? 361 : in.cut == 2 ? 73 : 1681);
}

// args: threads. The XZ plane through the axis, 51 x 51 points in front of
// the main reflector, with spill-over and blockage.
void BM_set_nearfield_array(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const System& s = cassegrain();
    solver::NearFieldInput in;
    in.cut = 5;
    in.ranges = {-15, 15, 51, 0, 0, 1, 5, 35, 51};
    in.surfacedata = s.surfacedata;
    in.feeddata = s.feeddata;
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10})});
    in.spillover = in.blockage = true;
    in.feedKind = solver::kFeedCosq;
    for (auto _ : state) benchmark::DoNotOptimize(solver::set_nearfield_array_core(in));
    counters(state, 51 * 51);
}

} // namespace

BENCHMARK(BM_set_farfield_array)
    ->ArgsProduct({{1, 2, 4, 8}, {1, 2, 3}})
    ->ArgNames({"threads", "cut"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_set_nearfield_array)->ArgsProduct({{1, 2, 4, 8}})->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const System& s = cassegrain();
    const solver::FarFieldOutput cut = solver::set_farfield_array_core(farRequest(1));
    std::printf("Cassegrain: %ld subreflector + %ld main-reflector triangles; peak of the phi cut %.2f dBi\n",
                static_cast<long>(s.triangles[0]), static_cast<long>(s.triangles[1]), cut.gaindbi);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
