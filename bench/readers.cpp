// Reading files the user picks. A file far larger than any of its kind (a
// 2 GB file of holes picked as a node, feed pattern, field text or project
// file) refused by its size, and a field text file loaded into the lobe
// window's curves: the time and the peak memory of 64 MB of rows as the
// field export writes them, read as the window reads them now (the levels
// parsed where the text lies, moved into the record) and as it read them
// before (a stream, a string per line, a vector per row, the levels copied
// into the record), side by side. And files whose text costs more than it
// holds, each read once in a forked child (bench/forked_case.hpp) for its
// time and peak memory: 256 MB of empty lines picked as a feed pattern, 64
// MB of short node, pattern and field rows, a 512 MB file of holes picked
// as a node file;
// what lies among the rows: empty lines after `node=` or `feedfile=`, one
// line of many numbers, comment lines among a pattern's rows, and comments
// before the start line that pass a piece of text.
#include "bench_files.hpp"
#include "forked_case.hpp"

#include "feed/sampled_feed.hpp"
#include "geometry/surface_files.hpp"
#include "graphics/records.hpp"
#include "lobe_analysis/lobe_analysis.hpp"
#include "platform/matfile.hpp"
#include "platform/read_file.hpp"
#include "platform/text.hpp"
#include "platform/value.hpp"

#include "tests/support/process_status.hpp"
#include "tests/support/sparse_file.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::Value;

namespace {

constexpr std::uint64_t kFileBytes = 64 * platform::kMiB;

// The files the run made, removed at its end.
std::vector<fs::path>& madeFiles() {
    static std::vector<fs::path> made;
    return made;
}

// A far-field table of levels and phases, enough rows for kFileBytes of
// text: with every digit the export keeps (some 50 bytes a row), or whole
// numbers (some 15 bytes a row, the most rows 64 MB hold in practice).
const fs::path& fieldFile(bool wholeNumbers) {
    static std::map<bool, fs::path> made;
    if (auto it = made.find(wholeNumbers); it != made.end()) return it->second;
    const fs::path p = fs::temp_directory_path() /
                       ("tovra_bench_field_" + std::to_string(::getpid()) + (wholeNumbers ? "_whole" : "") + ".txt");
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> level(-60, 30), phase(-180, 180);
    std::string text = "Efar=\n";
    while (text.size() < kFileBytes) {
        for (double x : {level(random), phase(random), level(random), phase(random)}) {
            text += platform::num2str(wholeNumbers ? std::round(x) : x);
            text += ' ';
        }
        text.back() = '\n';
    }
    text += "endEfar;";
    std::ofstream(p, std::ios::binary) << text;
    madeFiles().push_back(p);
    return made[wholeNumbers] = p;
}

// The peak resident memory from here on: what the allocator holds free goes
// back to the system (so that a load cannot reuse what an earlier one left
// resident unseen), and the kernel's high-water mark is set back to what is
// resident now.
class PeakMemory {
public:
    PeakMemory() {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = testsupport::statusKB("VmRSS:");
    }
    double megabytes() const { return (testsupport::statusKB("VmHWM:") - start_) / 1024.0; }

private:
    double start_ = 0;
};

Value curvesNow(const fs::path& p) {
    std::string why;
    std::optional<lobe_analysis::FieldCurves> rows;
    {
        const auto text = platform::readRegularFile(p, why, lobe_analysis::kFieldTextFileBound);
        rows = lobe_analysis::readFieldText(*text, &why);
    }
    const std::size_t n = rows->co.size();
    return Value::cellRow({Value::fromColumnMajor(n, 1, std::move(rows->co)),
                           Value::fromColumnMajor(n, 1, std::move(rows->cross))});
}

// The reader as it was: the same rules through copies.
std::optional<std::vector<double>> oldFourNumbers(const std::string& line) {
    std::vector<double> out;
    std::string token;
    auto flush = [&]() {
        if (token.empty()) return true;
        const auto v = platform::decimalNumber(token);
        if (!v || !std::isfinite(*v)) return false;
        out.push_back(*v);
        token.clear();
        return true;
    };
    for (char c : line) {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!flush()) return std::nullopt;
        } else {
            token.push_back(c);
        }
    }
    if (!flush() || out.size() != 4) return std::nullopt;
    return out;
}

Value curvesBefore(const fs::path& p) {
    std::string why;
    const auto text = platform::readRegularFile(p, why, lobe_analysis::kFieldTextFileBound);
    std::vector<std::string> all;
    {
        std::string line;
        std::istringstream in(*text);
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            all.push_back(line);
        }
    }
    std::size_t i = 0;
    while (i < all.size() && all[i].rfind("//", 0) == 0) ++i;
    ++i;
    std::vector<std::vector<double>> rows;
    for (; i < all.size(); ++i) {
        auto row = oldFourNumbers(all[i]);
        if (!row) break;
        rows.push_back(std::move(*row));
    }
    std::vector<double> co, cross;
    for (const auto& r : rows) {
        co.push_back(r[0]);
        cross.push_back(r[2]);
    }
    return Value::cellRow({Value::column(co), Value::column(cross)});
}

template <Value (*Load)(const fs::path&)>
void BM_LoadFieldText(benchmark::State& state) {
    const fs::path& p = fieldFile(state.range(0) != 0);
    const double fileMB = static_cast<double>(fs::file_size(p)) / double(platform::kMiB);
    double peak = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        const Value curves = Load(p);
        rows = curves.cell(1).numel();
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["file_MB"] = fileMB;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_MB"] = peak;
    state.counters["peak_per_file"] = peak / fileMB;
}
// Argument 0: every digit; 1: whole numbers.
BENCHMARK(BM_LoadFieldText<curvesBefore>)->Name("BM_LoadFieldText/before")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFieldText<curvesNow>)->Name("BM_LoadFieldText/now")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 2 GB file of holes (no disk used) picked as each kind of file.
const fs::path& hugeFile() {
    static const fs::path p = [] {
        const fs::path f = fs::temp_directory_path() / ("tovra_bench_huge_" + std::to_string(::getpid()) + ".txt");
        const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, off_t{2} << 30) != 0) std::abort();
        ::close(fd);
        madeFiles().push_back(f);
        return f;
    }();
    return p;
}

template <class Read>
void refuse(benchmark::State& state, Read read) {
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        try {
            read(hugeFile());
            state.SkipWithError("a 2 GB file was read");
        } catch (const std::exception&) {
        }
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["peak_MB"] = peak;
}

// As the node reader did before the bound: the whole file read, then its
// first line judged.
void BM_RefuseHugeFile_NodeBefore(benchmark::State& state) {
    refuse(state, [](const fs::path& p) {
        std::string why;
        const auto bytes = platform::readRegularFile(p, why, {std::uint64_t{4} << 30, "a file"});
        if (!bytes) throw std::runtime_error(why);
        geometry::readSurfaceText(*bytes, geometry::SurfaceFileKind::Node);
    });
}
void BM_RefuseHugeFile_Node(benchmark::State& state) {
    refuse(state, [](const fs::path& p) { geometry::readSurfaceFile(p, geometry::SurfaceFileKind::Node); });
}
void BM_RefuseHugeFile_Project(benchmark::State& state) {
    refuse(state, [](const fs::path& p) { platform::loadMatVariable(p, "project_data"); });
}
void BM_RefuseHugeFile_FieldText(benchmark::State& state) {
    refuse(state, [](const fs::path& p) {
        std::string why;
        if (!platform::readRegularFile(p, why, lobe_analysis::kFieldTextFileBound)) throw std::runtime_error(why);
    });
}
void BM_RefuseHugeFile_FeedPattern(benchmark::State& state) {
    refuse(state, [](const fs::path& p) {
        std::string why;
        if (!platform::readRegularFile(p, why, feed::kFeedPatternFileBound)) throw std::runtime_error(why);
    });
}
BENCHMARK(BM_RefuseHugeFile_NodeBefore)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseHugeFile_Node)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseHugeFile_FeedPattern)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseHugeFile_FieldText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseHugeFile_Project)->Unit(benchmark::kMicrosecond);

// A file of `bytes` bytes made once for the run: `line` over and over
// between `head` and `tail`, or holes where `line` is empty.
fs::path textFile(const std::string& name, const std::string& head, const std::string& line,
                  const std::string& tail, std::uint64_t bytes) {
    return benchfiles::made(name + ".txt", [&](const fs::path& p) {
        if (line.empty()) {
            if (!testsupport::makeSparseFile(p, bytes)) std::abort();
            return;
        }
        std::string block;
        while (block.size() < (std::size_t{1} << 20)) block += line;
        std::ofstream out(p, std::ios::binary);
        out << head;
        std::uint64_t left = bytes - head.size() - tail.size();
        for (; left >= block.size(); left -= block.size()) out << block;
        out << block.substr(0, left / line.size() * line.size()) << tail;
    });
}

// The readers as the windows call them on the file the user picked.
void readAsFeedPattern(const fs::path& p) { (void)feed::read_feed_pattern_file(p); }
void readAsNodeFile(const fs::path& p) { (void)geometry::readSurfaceFile(p, geometry::SurfaceFileKind::Node); }

// 256 MiB of empty lines picked as a feed pattern (no header line).
void BM_ReadEmptyLinesAsFeedPattern(benchmark::State& state) {
    const fs::path p = textFile("empty_lines", "", "\n", "", 256 * platform::kMiB);
    benchcase::report(state, [&p] { readAsFeedPattern(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadEmptyLinesAsFeedPattern)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A node file of 64 MiB of "1 2 3" rows, read.
void BM_ReadNodeRows(benchmark::State& state) {
    const fs::path p = textFile("node_rows", "node=\n", "1 2 3\n", "endnode;\n", 64 * platform::kMiB);
    benchcase::report(state, [&p] { readAsNodeFile(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadNodeRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A feed pattern of 64 MiB of "0 0 0 0 0 0" rows, read.
void BM_ReadPatternRows(benchmark::State& state) {
    const fs::path p = textFile("pattern_rows", "feedfile=\n", "0 0 0 0 0 0\n", "endfeedfile;\n", 64 * platform::kMiB);
    benchcase::report(state, [&p] { readAsFeedPattern(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadPatternRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A field text file of 64 MiB of "1 2 3 4" rows, read as the lobe window
// reads it.
void BM_ReadFieldRows(benchmark::State& state) {
    const fs::path p = textFile("field_rows", "Efar=\n", "1 2 3 4\n", "endEfar;\n", 64 * platform::kMiB);
    benchcase::report(state, [&p] {
        std::string why;
        if (!lobe_analysis::readFieldTextFile(p, &why)) throw std::runtime_error(why);
    }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadFieldRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A 512 MiB file of holes (the node file's bound) picked as a node file.
void BM_ReadZerosAsNodeFile(benchmark::State& state) {
    const fs::path p = textFile("zeros", "", "", "", 512 * platform::kMiB);
    benchcase::report(state, [&p] { readAsNodeFile(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadZerosAsNodeFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// 256 MiB of empty lines after `node=`.
void BM_ReadEmptyLinesAsNodeRows(benchmark::State& state) {
    const fs::path p = textFile("node_empty_lines", "node=\n", "\n", "endnode;\n", 256 * platform::kMiB);
    benchcase::report(state, [&p] { readAsNodeFile(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadEmptyLinesAsNodeRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// 128 MiB of empty lines after `feedfile=` (a larger file would reserve more
// than the guard allows where the rows are reserved for every line).
void BM_ReadEmptyLinesAsPatternRows(benchmark::State& state) {
    const fs::path p = textFile("feed_empty_lines", "feedfile=\n", "\n", "endfeedfile;\n", 128 * platform::kMiB);
    benchcase::report(state, [&p] { readAsFeedPattern(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadEmptyLinesAsPatternRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A node file of one row of 64 million numbers ("1 1 1 ...", 128 MiB).
void BM_ReadOneLongNodeRow(benchmark::State& state) {
    const fs::path p = textFile("node_long_row", "node=\n", "1 ", "\nendnode;\n", 128 * platform::kMiB);
    benchcase::report(state, [&p] { readAsNodeFile(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadOneLongNodeRow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// 256 MiB of comment lines ("//") after `feedfile=`, then its end line.
void BM_ReadCommentLinesAmongPatternRows(benchmark::State& state) {
    const fs::path p = textFile("feed_comment_lines", "feedfile=\n", "//\n", "endfeedfile;\n", 256 * platform::kMiB);
    benchcase::report(state, [&p] { readAsFeedPattern(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadCommentLinesAmongPatternRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// 40 MiB of comments before `node=` and three rows: past the first piece of
// text.
void BM_ReadCommentsBeforeTheNodes(benchmark::State& state) {
    const fs::path p = textFile("node_comments_first", "", "// a comment line of a measured file\n",
                                "node=\n0 0 0\n1 0 0\n0 1 0\nendnode;\n", 40 * platform::kMiB);
    benchcase::report(state, [&p] { readAsNodeFile(p); }, false);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(p)) / benchcase::kMB;
}
BENCHMARK(BM_ReadCommentsBeforeTheNodes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const fs::path& p : madeFiles()) fs::remove(p);
    benchfiles::removeUnlessKept();
    return 0;
}
