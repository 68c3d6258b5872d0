// Loading MAT-files: the cost of each array and of each variable libmatio
// reads, the refusal of a file whose structure names millions of fields,
// and the save and the opening of a project of n sources and r held
// results, laid out as the far-field computation records them.
#include "platform/matfile.hpp"

#include "tests/platform/mat_bytes.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace matbytes;
using platform::Value;

namespace {

fs::path folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tovra_bench_matfile_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A file made once per name and kept for the run.
template <class Make>
fs::path file(const std::string& name, Make make) {
    static std::map<std::string, fs::path> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    const fs::path p = folder() / name;
    make(p);
    return made[name] = p;
}

// Seconds for each of `count` things a load reads.
benchmark::Counter perEach(double count) {
    return benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An uncompressed 1 x n cell of 1 x 1 doubles, the variable x: n + 1 arrays.
void BM_LoadCellOfNumbers(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const fs::path p = file("cell" + std::to_string(n) + ".mat", [n](const fs::path& f) {
        const Bytes unit = scalar("", 1.5);
        Bytes cell = cellHead(n, unit.size(), 'x');
        for (std::uint32_t i = 0; i < n; ++i) append(cell, unit);
        writeFile(f, {cell});
    });
    for (auto _ : state) benchmark::DoNotOptimize(platform::loadMatVariable(p, "x"));
    state.counters["per_array"] = perEach(n + 1.0);
}
BENCHMARK(BM_LoadCellOfNumbers)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond);

// The same cell compressed (99 999 numbers in 19 KB): libmatio inflates it.
void BM_LoadCompressedCell(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const fs::path p = file("packed" + std::to_string(n) + ".mat",
                            [n](const fs::path& f) { writeFile(f, {compressedCell(scalar("", 1.5), n)}); });
    for (auto _ : state) benchmark::DoNotOptimize(platform::loadMatVariable(p, "x"));
    state.counters["per_array"] = perEach(n + 1.0);
}
BENCHMARK(BM_LoadCompressedCell)->Arg(99999)->Unit(benchmark::kMillisecond);

// n variables of one number each, all loaded.
void BM_LoadVariables(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path p = file("variables" + std::to_string(n) + ".mat", [n](const fs::path& f) {
        std::vector<Bytes> elements;
        for (int i = 0; i < n; ++i) elements.push_back(scalar('v' + std::to_string(i), i));
        writeFile(f, elements);
    });
    for (auto _ : state) benchmark::DoNotOptimize(platform::loadMat(p));
    state.counters["per_variable"] = perEach(n);
}
BENCHMARK(BM_LoadVariables)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A compressed 0 x 1 structure naming n empty fields, refused.
void BM_RefuseFieldNames(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const fs::path p = file("names" + std::to_string(n) + ".mat", [n](const fs::path& f) {
        writeFile(f, {compressed(structHead(0, 1, 1, n, 0), Bytes{0}, n)});
    });
    for (auto _ : state) {
        try {
            (void)platform::loadMat(p);
        } catch (const std::exception&) {
        }
    }
}
BENCHMARK(BM_RefuseFieldNames)->Arg(6000000)->Unit(benchmark::kMillisecond);

// A project's records: the feed's n elements and r held far cuts of two
// points, each with the unit fields of every source and the n x n power
// matrix it was normalised with.
Value project(std::size_t n, std::size_t r) {
    std::vector<double> pr(n * n, 0.01), pi(n * n, 0.001);
    const Value power = Value::fromColumnMajor(n, n, std::move(pr), std::move(pi));
    Value elements = Value::cellArray(1, 10 * (n + 1));
    for (std::size_t e = 1; e <= n; ++e) {
        elements.setCell(10 * e + 1, Value::column({0.01 * static_cast<double>(e), 0, 0}));
        elements.setCell(10 * e + 2, Value::eye(3));
        elements.setCell(10 * e + 6, Value(1.0));
    }
    Value store = Value::cellArray(r, 3);
    for (std::size_t k = 1; k <= r; ++k) {
        Value unit = Value::cellArray(1, 10 * n + 2);
        for (std::size_t s = 1; s <= n; ++s) {
            unit.setCell(10 * s + 1, Value::fromColumnMajor(2, 1, {1.0, 2.0}, {0.5, 0.25}));
            unit.setCell(10 * s + 2, Value::fromColumnMajor(2, 1, {0.1, 0.2}, {0.0, -0.1}));
        }
        Value a = Value::cellRow({Value::row({-0.5, 1.5, -1, 1}), Value::eye(3), Value::row({1, 1}),
                                  Value::row({0, 90, 2, 0, 0, 1}), Value::matrix({{30.1, 0.2, -20, 1.1}, {29.5, 0.3, -25, 1.2}}),
                                  unit, Value::ones(1, n), Value(1.0), power});
        store.setCell(k, 1, Value("far cut"));
        store.setCell(k, 2, Value::row({1, 1}));
        store.setCell(k, 3, a);
    }
    Value p = Value::cellArray(1, 11);
    p.setCell(6, Value::cellRow({Value(4.0), Value(0.03), Value(1.0), Value(1.25), Value(), Value(), Value(),
                                 Value(), Value(), Value(), elements, Value(static_cast<double>(n)), power}));
    p.setCell(8, store);
    return p;
}

void BM_SaveProject(benchmark::State& state) {
    const Value p = project(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    const fs::path f = folder() / "project.mat";
    for (auto _ : state) platform::saveMat(f, {{"project_data", p}});
    state.counters["MB"] = static_cast<double>(fs::file_size(f)) / 1e6;
}

void BM_OpenProject(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0)), r = static_cast<std::size_t>(state.range(1));
    const fs::path f = file("project" + std::to_string(n) + "x" + std::to_string(r) + ".mat",
                            [n, r](const fs::path& p) { platform::saveMat(p, {{"project_data", project(n, r)}}); });
    for (auto _ : state) benchmark::DoNotOptimize(platform::loadMatVariable(f, "project_data"));
    state.counters["MB"] = static_cast<double>(fs::file_size(f)) / 1e6;
}

// 64 x 100 holds some 65 000 arrays (under the old fixed bound), 64 x 500
// some 330 000 and 64 x 1000 660 000.
BENCHMARK(BM_SaveProject)->Args({64, 100})->Args({16, 500})->Args({64, 500})->Args({64, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Args({64, 100})->Args({16, 500})->Args({64, 500})->Args({64, 1000})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder());
    return 0;
}
