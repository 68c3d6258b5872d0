// Meshing a designed dual system: the main paraboloid's ring mesh, its
// mapping onto the subreflector, the rim edges, and the whole OK step
// (meshes, rims and records) for a Cassegrain start design.
#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/trian_parabolic.hpp"
#include "geometry/trian_subreflector.hpp"
#include "geometry/trian_surfaces.hpp"
#include "geometry/trianedge.hpp"

#include <benchmark/benchmark.h>

namespace {

// Keeps the inputs for the whole meshing step next to the mapping used to time the subreflector
// mesh alone. The mapping is computed from surfaces.subreflector, so a later change to that member
// leaves it stale until it is computed again.
struct Design {
    geometry::TrianSurfacesInput surfaces;
    geometry::SubreflectorMapping mapping;
};

// Runs the design steps in dependency order: the paraboloid's surfacedata feeds the subreflector
// step, whose datart and surfacedata then fill the meshing input.
Design cassegrain(int rings) {
    geometry::SetParabolicInput p;
    p.hoff = 1;
    p.popreflector = 3;
    geometry::SetSubreflectorInput s;
    s.offset = 1;
    s.surfacedata = geometry::set_parabolic_core(p).surfacedata;
    const auto sub = geometry::set_subreflector_core(s);
    Design d;
    d.surfaces.offset = 1;
    d.surfaces.nrings = rings;
    d.surfaces.nringssub = rings;
    d.surfaces.popsubreflector = 2;
    d.surfaces.subreflector.datart = sub.datart;
    d.surfaces.subreflector.popsubreflector = 2;
    d.surfaces.surfacedata = sub.surfacedata;
    // Needs datart and popsubreflector set above. The ring counts lie outside this argument, so
    // the mapping is the same for any value of rings.
    d.mapping = geometry::subreflectorMapping(d.surfaces.subreflector);
    return d;
}

void BM_RingMesh(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(geometry::trian_parabolic(0.5, 0.5, 1, 1, rings));
    // Computed from the ring count, not counted from the mesh: 50 rings give 6 * 50 * 50 = 15,000
    // triangles.
    state.counters["triangles"] = 6.0 * rings * rings;
}

void BM_SubreflectorMapping(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    const Design d = cassegrain(rings);
    // Built before the loop, so the timing covers only the mapping of its nodes and triangles.
    const geometry::Mesh main = geometry::trian_parabolic(0.5, 0.5, 1, 1, rings);
    for (auto _ : state) benchmark::DoNotOptimize(geometry::trian_subreflector(main.P, main.T, d.mapping));
}

void BM_RimEdges(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    const geometry::Mesh main = geometry::trian_parabolic(0.5, 0.5, 1, 1, rings);
    for (auto _ : state) benchmark::DoNotOptimize(geometry::trianedge(main.P, main.T));
}

// The geometry window's OK: both surfaces meshed, rims found, records built.
void BM_MeshDualSystem(benchmark::State& state) {
    const Design d = cassegrain(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(geometry::trian_surfaces_core(d.surfaces));
}

} // namespace

// From 50 to 400 rings the triangle count grows 64-fold, from 15,000 to 960,000, which shows how
// the time scales.
BENCHMARK(BM_RingMesh)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubreflectorMapping)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RimEdges)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshDualSystem)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
