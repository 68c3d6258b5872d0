// Loading MAT-files: the cost of each array and of each variable libmatio
// reads, the refusal of a file whose structure names millions of fields,
// the files whose values are widened once read (bytes to doubles), the
// save and the opening of a project of n sources and r held results, laid
// out as the far-field computation records them, saved and compressed, and
// files that cost more than they hold: compressed cells of padded arrays,
// bare top-level tags, a sound head over a body of gigabytes of zeros,
// small top-level elements of a size that does not divide the outline's
// block, large data files that are no project picked at Open Project, and
// a structure of many fields.
// A load measured for its memory runs once in a forked child
// (bench/forked_case.hpp): peak_MB is the rise of the child's VmHWM
// (resident_MB) and the checked copy the loader holds in memory beside it
// (copy_MB), which VmHWM leaves out; read_calls and read_MB are the read
// calls the load made and the bytes they read (/proc/self/io).
#include "bench_files.hpp"
#include "forked_case.hpp"

#include "app/project_file.hpp"
#include "platform/error.hpp"
#include "platform/matfile.hpp"

#include "tests/platform/mat_bytes.hpp"
#include "tests/platform/project_value.hpp"
#include "tests/support/sparse_file.hpp"

#include <benchmark/benchmark.h>

#include <matio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace matbytes;
using platform::Value;

namespace {

const fs::path& folder() { return benchfiles::folder(); }

// A file made once per name (bench/bench_files.hpp), in a forked child:
// the values and bytes it is made of, freed in this process, would leave
// its heap holding free memory that the loads' children inherit and fill
// first, and a load that reuses less of what libmatio gives back rises
// further (the peak of a project of one source and 30 000 held results by
// some 80 MB).
template <class Make>
fs::path file(const std::string& name, Make make) {
    return benchfiles::made(name, [&make](const fs::path& p) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                make(p);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
    });
}

// The MB one load takes at its peak, its checked copy counted, run in a
// forked child.
double peakMB(const std::function<void()>& load) { return benchcase::runForked(load, true).peakMB(); }

// Loads every variable of `p` (a refusal too) once in a forked child and
// reports its time, its peak memory with the copy, whether it was refused,
// the file's size and what its compressed elements inflated to while
// checked.
void loadWhole(benchmark::State& state, const fs::path& p) {
    benchcase::report(state, [&p] { (void)platform::loadMat(p); }, true);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / 1e6;
}

// Times loads of the variable x of `p` in the benchmark's own loop; a file
// the loader refuses is timed refusing, and the label says which.
void loadInLoop(benchmark::State& state, const fs::path& p) {
    std::string refused;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(platform::loadMatVariable(p, "x"));
        } catch (const platform::RuntimeError& e) {
            refused = e.what();
        }
    }
    state.SetLabel(refused.empty() ? "read" : "refused: " + refused.substr(0, 60));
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
    loadInLoop(state, p);
    state.counters["per_array"] = perEach(n + 1.0);
    const double mb = static_cast<double>(fs::file_size(p)) / 1e6;
    state.counters["per_MB"] = perEach(mb);
    state.counters["peak_MB_per_MB"] = peakMB([&p] { (void)platform::loadMatVariable(p, "x"); }) / mb;
}
BENCHMARK(BM_LoadCellOfNumbers)->Arg(10000)->Arg(99999)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An uncompressed 1 x n cell of empty doubles (56 bytes an array, the
// densest a file above 100 000 arrays may be but for bare tags).
void BM_LoadCellOfEmpties(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const fs::path p = file("empties" + std::to_string(n) + ".mat", [n](const fs::path& f) {
        const Bytes unit = emptyDouble();
        Bytes cell = cellHead(n, unit.size(), 'x');
        for (std::uint32_t i = 0; i < n; ++i) append(cell, unit);
        writeFile(f, {cell});
    });
    loadInLoop(state, p);
    const double mb = static_cast<double>(fs::file_size(p)) / 1e6;
    state.counters["per_MB"] = perEach(mb);
    state.counters["peak_MB_per_MB"] = peakMB([&p] { (void)platform::loadMatVariable(p, "x"); }) / mb;
}
BENCHMARK(BM_LoadCellOfEmpties)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same cell compressed (99 999 numbers in 19 KB): libmatio inflates it.
void BM_LoadCompressedCell(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const fs::path p = file("packed" + std::to_string(n) + ".mat",
                            [n](const fs::path& f) { writeFile(f, {compressedCell(scalar("", 1.5), n)}); });
    loadInLoop(state, p);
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

// Compressed arrays of zeros that are widened once read: uint8, char and
// logical data of one byte an element, and complex int8 of two; with 4 MB
// of random numbers beside them, which raise the budgets that grow with
// the file.
void BM_LoadWidened(benchmark::State& state) {
    const auto kind = state.range(0);
    const auto n = static_cast<std::uint32_t>(state.range(1));
    const bool slack = state.range(2) != 0;
    static const char* const kinds[] = {"uint8", "char", "logical", "complex_int8"};
    const fs::path p = file(std::string("widened_") + kinds[kind] + std::to_string(n) + (slack ? "_slack" : "") + ".mat",
                            [kind, n, slack](const fs::path& f) {
                                constexpr std::uint32_t miUINT8 = 2, miINT8 = 1, kChar = 4, kInt8 = 8, kUint8 = 9;
                                const Bytes zeros =
                                    kind == 0   ? compressedZeros(kUint8, 0, miUINT8, 1, 1, n)
                                    : kind == 1 ? compressedZeros(kChar, 0, miUINT8, 1, 1, n)
                                    : kind == 2 ? compressedZeros(kUint8, 0x200, miUINT8, 1, 1, n)
                                                : compressedZeros(kInt8, 0x800, miINT8, 1, 1, n);
                                if (slack) writeFile(f, {randomDoubles(500000), zeros});
                                else writeFile(f, {zeros});
                            });
    state.SetLabel(kinds[kind]);
    loadWhole(state, p);
}
BENCHMARK(BM_LoadWidened)
    ->Args({0, 60000000, 0})->Args({1, 60000000, 0})->Args({2, 60000000, 0})->Args({3, 30000000, 0})
    ->Args({0, 250000000, 1})->Args({1, 250000000, 1})->Args({2, 250000000, 1})->Args({3, 125000000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Files of 4 MB held outside compressed elements: the numbers alone, and
// beside them a compressed cell of as many empty doubles as the bound on
// arrays lets through, and a plain 4 MB uint8 array widened to doubles.
void BM_LoadFourMegabytes(benchmark::State& state) {
    const auto kind = state.range(0);
    const fs::path p = file("four" + std::to_string(kind) + ".mat", [kind](const fs::path& f) {
        if (kind == 0) writeFile(f, {randomDoubles(500000)});
        if (kind == 1) writeFile(f, {randomDoubles(500000), compressedCell(emptyDouble(), 4000192 / 24 - 2)});
        // The most the bound lets through beside them: 100 000 and one for
        // every 128 of the 48 + 56 k bytes inflated, more than the 166 674
        // the plain bytes allow.
        if (kind == 3) writeFile(f, {randomDoubles(500000), compressedCell(emptyDouble(), 177774)});
        if (kind == 2) {
            Bytes body = arrayHeader(9, 1, 4000000, 'u');
            put(body, 2);
            put(body, 4000000);
            body.resize(body.size() + 4000000, 7);
            writeFile(f, {matrix(body)});
        }
    });
    static const char* const kinds[] = {"numbers", "numbers and arrays", "uint8", "numbers and most arrays"};
    state.SetLabel(kinds[kind]);
    loadWhole(state, p);
}
BENCHMARK(BM_LoadFourMegabytes)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_SaveProject(benchmark::State& state) {
    const Value p = projectValue(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    const fs::path f = folder() / "project.mat";
    for (auto _ : state) platform::saveMat(f, {{"project_data", p}});
    state.counters["MB"] = static_cast<double>(fs::file_size(f)) / 1e6;
}

fs::path savedProject(std::size_t n, std::size_t r) {
    return file("project" + std::to_string(n) + "x" + std::to_string(r) + ".mat",
                [n, r](const fs::path& p) { platform::saveMat(p, {{"project_data", projectValue(n, r)}}); });
}

// The saved project with every variable compressed, as a level-5 writer
// that compresses makes of it (libmatio's own, with zlib).
fs::path compressedProject(std::size_t n, std::size_t r) {
    const fs::path saved = savedProject(n, r);
    return file("packed_project" + std::to_string(n) + "x" + std::to_string(r) + ".mat", [&saved](const fs::path& p) {
        mat_t* in = Mat_Open(saved.c_str(), MAT_ACC_RDONLY);
        mat_t* out = Mat_CreateVer(p.c_str(), nullptr, MAT_FT_MAT5);
        while (matvar_t* v = Mat_VarReadNext(in)) {
            Mat_VarWrite(out, v, MAT_COMPRESSION_ZLIB);
            Mat_VarFree(v);
        }
        Mat_Close(out);
        Mat_Close(in);
    });
}

// Opens the project as Open Project does, once in a forked child.
void openProject(benchmark::State& state, const fs::path& f) {
    benchcase::report(state, [&f] { (void)platform::loadMatVariable(f, "project_data"); }, true);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(f)) / 1e6;
}

void BM_OpenProject(benchmark::State& state) {
    openProject(state, savedProject(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
}

void BM_OpenCompressedProject(benchmark::State& state) {
    openProject(state,
                compressedProject(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
}

// 64 x 100 holds some 65 000 arrays (under the old fixed bound), 64 x 500
// some 330 000 and 64 x 1000 660 000.
BENCHMARK(BM_SaveProject)->Args({64, 100})->Args({16, 500})->Args({64, 500})->Args({64, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Args({64, 100})->Args({64, 150})->Args({16, 500})->Args({64, 500})->Args({64, 1000})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
// Few sources and many held results, most of their arrays empty unit-field
// cells: 1 x 25 000 (43 MB saved), 1 x 30 000 (51 MB) and 4 x 20 000
// (78 MB) were refused at Open and at Save by a charge of libmatio's
// variable and the values' whole at once. The save is timed with the
// making of the value (both in the child, so that this process keeps no
// freed heap of them), its peak the save's and its proof's without the
// proof's copy.
// 1 x 60 000 (98 MB) and 4 x 35 000 (130 MB) were refused still by
// constants fitted to that sum (from some 49 000 and 22 000 held results),
// though their peaks are inside the bound.
BENCHMARK(BM_OpenProject)->Args({1, 25000})->Args({1, 30000})->Args({4, 20000})->Args({1, 60000})
    ->Args({4, 35000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
void BM_SaveFewSources(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0)), r = static_cast<std::size_t>(state.range(1));
    const fs::path f = folder() / ("few" + std::to_string(n) + "x" + std::to_string(r) + ".mat");
    benchcase::report(state, [&f, n, r] { platform::saveMat(f, {{"project_data", projectValue(n, r)}}); }, false);
    std::error_code ec;
    if (const std::uintmax_t size = fs::file_size(f, ec); !ec) state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    fs::remove(f, ec);
}
BENCHMARK(BM_SaveFewSources)->Args({1, 30000})->Args({4, 20000})->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();
// 64 x 150 holds 101 005 arrays, 64 x 1000 some 654 000.
BENCHMARK(BM_OpenCompressedProject)->Args({64, 150})->Args({64, 1000})->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseManualTime();

// The saved project with each top-level element deflated by zlib on its
// own (the bytes as saved, no writer's re-encoding between).
void BM_OpenProjectDeflated(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0)), r = static_cast<std::size_t>(state.range(1));
    const fs::path saved = savedProject(n, r);
    openProject(state, file("deflated_project" + std::to_string(n) + "x" + std::to_string(r) + ".mat",
                            [&saved](const fs::path& p) {
                                std::ifstream in(saved, std::ios::binary);
                                const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
                                const Bytes packed = compressEachElement(bytes);
                                std::ofstream(p, std::ios::binary)
                                    .write(reinterpret_cast<const char*>(packed.data()),
                                           static_cast<std::streamsize>(packed.size()));
                            }));
}
BENCHMARK(BM_OpenProjectDeflated)->Args({64, 1000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A compressed 1 x n cell of 1 x 1 doubles of 128 bytes each (padded by
// data slack, a long name or 18 dimensions of 1), the numbers counting up
// so that the file packs some 2 bytes an array, as a few megabytes that
// inflate to hundreds do: 1 843 750 arrays are 236 MB inflated, 2^23 are
// 1 GiB.
void BM_LoadPaddedCell(benchmark::State& state) {
    const auto how = static_cast<Padding>(state.range(0));
    const auto n = static_cast<std::uint32_t>(state.range(1));
    const fs::path p = file("padded" + std::to_string(state.range(0)) + "_" + std::to_string(n) + ".mat",
                            [how, n](const fs::path& f) {
                                writeFile(f, {compressedCellOf(n, [how](std::uint32_t i) {
                                              return paddedScalar(how, static_cast<double>(i & 0xff));
                                          })});
                            });
    loadWhole(state, p);
}
BENCHMARK(BM_LoadPaddedCell)->ArgNames({"padding", "arrays"})
    ->Args({0, 1843750})->Args({1, 1843750})->Args({2, 1843750})->Args({0, 8388608})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A compressed 1 x n cell of 0 x 0 doubles each named with 80 characters
// (136 bytes an array), the last three letters of each name random, so
// that the file packs some 60-fold: 1 735 000 of them are 236 MB inflated
// in some 4 MB, inside the inflation budget. No writer names a cell's
// arrays; each name counts as a field name of its width does.
void BM_LoadNamedCell(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const fs::path p = file("named_cell" + std::to_string(n) + ".mat", [n](const fs::path& f) {
        std::mt19937 random(5);
        Bytes unit = emptyDouble(std::string(80, 'n'));
        writeFile(f, {compressedCellOf(n, [&](std::uint32_t) {
                      for (std::size_t at = 8 + 16 + 16 + 8 + 77; at < 8 + 16 + 16 + 8 + 80; ++at)
                          unit[at] = static_cast<unsigned char>('a' + random() % 26);
                      return unit;
                  })});
    });
    loadWhole(state, p);
}
BENCHMARK(BM_LoadNamedCell)->ArgName("arrays")->Arg(1735000)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

// A plain 1 x 99 000 structure of one field whose value is a 0 x 0 double
// in every element (5.6 MB), its field name `width` bytes wide: libmatio
// copies the name into every element's field.
void BM_LoadFieldNameCopies(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    constexpr std::uint32_t n = 99000;
    const fs::path p = file("field_name" + std::to_string(width) + ".mat",
                            [width](const fs::path& f) { writeFile(f, {oneFieldStructure(n, width)}); });
    loadWhole(state, p);
}
BENCHMARK(BM_LoadFieldNameCopies)->ArgName("width")->Arg(64)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseManualTime();

// A plain 1 x 1 cell `project_data` holding a 1 x 1 structure of `fields`
// fields, each a 0 x 0 double, whose names have `length` characters in
// `width` bytes: what a structure's names cost libmatio and the program
// beside its fields.
void BM_LoadStructureOfFields(benchmark::State& state) {
    const auto fields = static_cast<std::uint32_t>(state.range(0));
    const auto length = static_cast<std::size_t>(state.range(1));
    const auto width = static_cast<std::uint32_t>(state.range(2));
    const fs::path p = file("fields" + std::to_string(fields) + "_" + std::to_string(length) + "_" +
                                std::to_string(width) + ".mat",
                            [&](const fs::path& f) {
                                writeFile(f, {cellOf("project_data", structureOfEmptyFields(fields, length, width))});
                            });
    loadWhole(state, p);
}
BENCHMARK(BM_LoadStructureOfFields)->ArgNames({"fields", "length", "width"})
    ->Args({1000000, 63, 64})->Args({2100000, 63, 64})->Args({1000000, 8, 64})->Args({400000, 8, 9})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// 64 MiB after the header: bare top-level matrix tags (8 bytes each, no
// contents), and for comparison one plain double array of random numbers.
void BM_LoadTopLevelTags(benchmark::State& state) {
    const bool tags = state.range(0) == 0;
    constexpr std::uint32_t kBody = 64u << 20;
    const fs::path p = file(tags ? "tags.mat" : "plain_doubles.mat", [tags](const fs::path& f) {
        if (tags) {
            Bytes file = header();
            const Bytes tag = bareTag();
            file.reserve(file.size() + kBody);
            for (std::uint32_t i = 0; i < kBody / tag.size(); ++i) append(file, tag);
            std::ofstream(f, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        } else {
            // The array's own 56 bytes of tags and header in the 64 MiB.
            writeFile(f, {randomDoubles((kBody - 56) / 8)});
        }
    });
    loadWhole(state, p);
}
BENCHMARK(BM_LoadTopLevelTags)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

// A sound 128-byte header and one sound top-level tag (a matrix, or a
// compressed element) declaring the rest of a 2 GiB file, whose body is
// zeros held as holes (no disk used).
void BM_LoadSoundTagOverZeros(benchmark::State& state) {
    const auto type = static_cast<std::uint32_t>(state.range(0));
    const fs::path p = file("sound_tag_" + std::to_string(type) + ".mat", [type](const fs::path& f) {
        if (!testsupport::makeSparseFile(f, testsupport::kTwoGiB)) std::abort();
        Bytes head = header();
        put(head, type);
        put(head, static_cast<std::uint32_t>(testsupport::kTwoGiB - 136));
        std::fstream(f, std::ios::binary | std::ios::in | std::ios::out)
            .write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    });
    loadWhole(state, p);
}
BENCHMARK(BM_LoadSoundTagOverZeros)->ArgName("type")->Arg(miMATRIX)->Arg(miCOMPRESSED)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// 930 000 plain top-level 1 x 1 doubles of `bytes` bytes each: 64 (names of
// four characters, in the small format; 64 divides the outline's 64 KB
// block) or 72 (names of five), checked and copied, then stopped before
// libmatio reads them (which takes some 3 us a variable, the same for
// both).
void BM_CheckSmallElements(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    constexpr std::uint32_t kCount = 930000;
    const fs::path p = file("small_elements" + std::to_string(bytes) + ".mat", [bytes](const fs::path& f) {
        Bytes all = header();
        all.reserve(128 + kCount * bytes);
        const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (std::uint32_t i = 0; i < kCount; ++i) {
            std::string name(bytes == 64 ? 0 : 1, 'v');
            for (std::uint32_t unit = 36 * 36 * 36; unit > 0; unit /= 36) name += digits[i / unit % 36];
            const Bytes e = scalar(name, i);
            if (e.size() != bytes) std::abort();
            append(all, e);
        }
        std::ofstream(f, std::ios::binary)
            .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    });
    benchcase::report(state, [&p] {
        platform::mat_hooks::setAfterCheck([](const fs::path&) { throw std::runtime_error("checked and copied"); });
        (void)platform::loadMat(p);
    }, true);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / 1e6;
}
BENCHMARK(BM_CheckSmallElements)->ArgName("bytes")->Arg(64)->Arg(72)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseManualTime();

// A user's data file picked at Open Project (app::readProjectFile), its
// numbers holes on disk: a 1 GB double x (no project_data); a 320 MB file
// whose project_data is a 1 x 4e7 double (not a cell); and, loaded whole,
// a plain 1 x 2.1e9 uint8 array, whose head prices it past the value bound.
void BM_OpenDataFile(benchmark::State& state) {
    const auto kind = state.range(0);
    constexpr std::uint32_t miDOUBLE = 9, miUINT8 = 2, kUint8 = 9;
    static const char* const kinds[] = {"data_x", "data_project_data", "data_uint8"};
    const fs::path p = file(std::string(kinds[kind]) + ".mat", [kind](const fs::path& f) {
        const bool made = kind == 0   ? writeLargeArray(f, kDouble, miDOUBLE, 8, 1u << 27, "x")
                          : kind == 1 ? writeLargeArray(f, kDouble, miDOUBLE, 8, 40000000, "project_data")
                                      : writeLargeArray(f, kUint8, miUINT8, 1, 2100000000, "x");
        if (!made) std::abort();
    });
    if (kind < 2) benchcase::report(state, [&p] { (void)app::readProjectFile(p); }, true);
    else benchcase::report(state, [&p] { (void)platform::loadMat(p); }, true);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / 1e6;
}
BENCHMARK(BM_OpenDataFile)->ArgName("file")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchfiles::removeUnlessKept();
    return 0;
}
