// scripts/compare-threads, the side-by-side timing of two benchmark builds
// that the thread team's figures come from, run on two stand-in builds whose
// benchmark programs write fixed times: an older build lacks a benchmark.
#include "tovra_paths.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A stand-in benchmark program: for the thread count its filter names, one
// result of `name` taking `ms` milliseconds, or (`name` empty) nothing at
// all, as a build without the benchmark writes.
void writeBench(const fs::path& path, const std::string& name, const std::string& ms) {
    std::ofstream out(path);
    out << "#!/bin/sh\n"
           "for a; do case $a in --benchmark_out=*) out=${a#*=};; --benchmark_filter=*) f=${a#*=};; esac; done\n"
           "t=$(echo \"$f\" | sed -n 's/.*threads:\\([0-9]*\\).*/\\1/p')\n";
    if (name.empty()) out << ": > \"$out\"\n";
    else
        out << "printf '{\"benchmarks\": [{\"run_name\": \"" << name << "/real_time\", \"run_type\": \"iteration\", "
            << "\"real_time\": " << ms << ", \"time_unit\": \"ms\"}]}' \"$t\" > \"$out\"\n";
    out.close();
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// The script's output on `old` and `new` in one round, its raw results kept
// under `results`, and its exit status.
std::string compare(const fs::path& old, const fs::path& now, const fs::path& results, int& status) {
    auto quoted = [](const fs::path& p) {
        std::string q(1, '\'');
        q += p.string();
        q += '\'';
        return q;
    };
    const fs::path script = fs::path(TOVRA_SOURCE_DIR) / "scripts/compare-threads";
    const std::string command =
        "TMPDIR=" + quoted(results) + ' ' + quoted(script) + ' ' + quoted(old) + ' ' + quoted(now) + " 1 2>&1";
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        status = pclose(p);
    } else {
        status = -1;
    }
    return text;
}

// The table's line of `label` with `busy` busy processes.
std::string row(const std::string& table, const std::string& label, int busy) {
    const std::string head = label + std::string(24 - label.size(), ' ') + std::string(4, ' ') + std::to_string(busy);
    const std::size_t at = table.find('\n' + head);
    if (at == std::string::npos) return "";
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// The last column, "more".
std::string more(const std::string& line) { return line.size() >= 6 ? line.substr(line.size() - 6) : line; }

TEST(ThreadComparison, ACaseOneBuildLacksIsShownMissingAndTheRestCompared) {
    std::string dir = (fs::temp_directory_path() / "tovra-compare-threads-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path root(dir), old = root / "old", now = root / "new";
    for (const fs::path& b : {old, now}) fs::create_directories(b / "bench");
    // The phi cut takes 10 ms before and 5 after: old / new 2.
    writeBench(old / "bench/bench_drivers", "BM_set_farfield_array/threads:%s/cut:1", "10");
    writeBench(now / "bench/bench_drivers", "BM_set_farfield_array/threads:%s/cut:1", "5");
    writeBench(old / "bench/bench_po_kernels", "", "");
    writeBench(now / "bench/bench_po_kernels", "BM_trian_farpo_small/triangles:726/threads:%s/path:1/load:0", "1.5");

    int status = 0;
    const std::string out = compare(old, now, root, status);
    EXPECT_EQ(status, 0) << out;
    // The raw results are kept where the folder for temporary files is, and
    // said to be there (the test's folder, removed with it).
    EXPECT_NE(out.find("raw results in " + (root / "compare-threads.").string()), std::string::npos) << out;
    for (const int busy : {0, 4}) {
        SCOPED_TRACE(busy);
        const std::string phi = row(out, "phi cut, 361", busy);
        EXPECT_NE(phi.find("   10.00/   5.00  2.00 (2.00)"), std::string::npos) << out;
        const std::string small = row(out, "small cut 726 AVX2", busy);
        EXPECT_NE(small.find(" missing/   1.50"), std::string::npos) << out;
        // More threads are no slower for the new build in either case.
        EXPECT_EQ(more(phi), "  1.00");
        EXPECT_EQ(more(small), "  1.00");
    }
    EXPECT_NE(out.find("lowest old / new of the medians: 2.00"), std::string::npos) << out;
    EXPECT_NE(out.find("missing: cases the old build did not run"), std::string::npos) << out;
    fs::remove_all(root);
}

} // namespace
