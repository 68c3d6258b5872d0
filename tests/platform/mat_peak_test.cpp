// The loader's charge against what a load really takes: the program's own
// projects of 1 to 64 sources are charged their peak as measured in a
// forked child, never less and not much more, so that the bound refuses
// a project only where its peak passes it.
#include "platform/matfile.hpp"

#include <gtest/gtest.h>

#include "../support/in_child.hpp"
#include "mat_folder.hpp"
#include "project_value.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMB = 1024.0 * 1024.0;

class MatPeak : public mattest::MatFolder {
protected:
    MatPeak() : MatFolder("tovra_matpeak_") {}
};

#if !defined(__SANITIZE_ADDRESS__)
// What the probe prints for `args`: the MB of the rise of its resident
// high-water mark, of the checked copy and of the charge.
struct Probed {
    double rise = 0, copy = 0, charged = 0;
};

Probed probe(const std::vector<std::string>& args) {
    std::vector<const char*> argv{TOVRA_MAT_PEAK_PROBE};
    for (const std::string& a : args) argv.push_back(a.c_str());
    int status = 0;
    const std::string out = testsupport::outputOfProgram(argv, [] {}, status);
    Probed p;
    EXPECT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf", &p.rise, &p.copy, &p.charged), 3) << out;
    EXPECT_EQ(status, 0) << out;
    return p;
}

// A load's peak measured in its steps, and what it was charged.
struct Measured {
    double peak = 0, charged = 0;
    std::string steps; // the steps' figures, for a failure's message
};

// The peak of loading `variable` of `p` in its steps, each in a process of
// its own (below), after a load of `warm`.
Measured measure(const fs::path& p, const std::string& variable, const fs::path& warm) {
    const double file = static_cast<double>(fs::file_size(p)) / kMB;
    const Probed read = probe({"matio", p.string(), warm.string()});
    const Probed load = probe({"load", p.string(), variable, warm.string()});
    EXPECT_NEAR(load.copy, file, 0.01);
    char steps[160];
    std::snprintf(steps, sizeof steps, "reading %.1f MB and the copy %.1f MB, converting %.1f MB", read.rise,
                  load.copy, load.rise);
    return {std::max({2 * file, read.rise + load.copy, load.rise}), load.charged, steps};
}
#endif

} // namespace

// Projects of n sources and r held results (tests/platform/project_value.hpp),
// 1.7 to 3.2 MB saved. Their peak is measured in its steps, each in a process
// of its own (tests/support/mat_peak_probe.cpp): the check holds the
// file's bytes and the copy it writes (twice the file); libmatio reads the
// variable whole with the copy held (the rise of a process reading the
// file with libmatio alone, the copy added); the conversion, the copy
// given back, frees libmatio's arrays as it makes the values (the rise of
// a whole load, which counts no copy: it is shared memory VmHWM leaves
// out, and adding it there would charge it to a step it is not held in).
// The charge must not be below that peak, and within a tenth above it
// (each allocation charged at the size glibc gives it, and a load's fixed
// 256 KB, it is 3 to 4 % above; the constants fitted to a charge of
// libmatio's part and the values' whole, 7 to 14 %, and that charge
// itself 30 %). A process of its own: what a heap holds freed from earlier
// work changes where the values are made, and so what the conversion adds
// (platform/README.md). Under AddressSanitizer
// the allocator is its own, and nothing is measured.
TEST_F(MatPeak, TheProgramsOwnProjectsAreChargedTheirMeasuredPeak) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the peak of a load is measured with the system's allocator only";
#else
    const struct {
        std::size_t sources, results;
    } layouts[] = {{1, 1200}, {4, 450}, {16, 130}, {64, 30}};
    const fs::path warm = dir / "warm.mat";
    platform::saveMat(warm, {{"project_data", projectValue(2, 10)}});
    for (const auto& [n, r] : layouts) {
        char name[64];
        std::snprintf(name, sizeof name, "%zu sources, %zu held results", n, r);
        SCOPED_TRACE(name);
        std::snprintf(name, sizeof name, "p%zux%zu.mat", n, r);
        const fs::path p = dir / name;
        platform::saveMat(p, {{"project_data", projectValue(n, r)}});
        const Measured m = measure(p, "project_data", warm);
        EXPECT_GE(m.charged, m.peak) << m.steps;
        EXPECT_LE(m.charged, 1.10 * m.peak) << m.steps;
        // The bound is far: these open.
        EXPECT_LT(m.charged, 4 * static_cast<double>(fs::file_size(p)) / kMB + 100);
    }
#endif
}

// A structure of many fields, as another writer may lay out a project
// (a 1 x 1 cell `project_data` holding a 1 x 1 structure of 20 000 fields,
// each an empty double; 1.3 to 2.4 MB), measured as above. Its names cost
// what glibc gives them: libmatio allocates each name at its width (80
// bytes for 64) in a list of pointers, and reads them all first into one
// buffer it gives back; the program keeps each name as a string, on the
// heap beyond 15 characters (80 bytes for 63), in a vector of 32 bytes a
// name, reserved, and the structure's values in a list made before any
// field is converted, which what libmatio gives back for the fields cannot
// serve. Charged below that, the vector left to grow by doubling (up to
// three times its size at once) and the list taken as served, the charge
// was 2 to 5 % below the peak here, and 2.1 million fields of 63
// characters (252 MB) were charged 1 058 MB and took 1 121 MB (they are
// now refused, charged some 1 090 MB). Names of 63 characters in 64 bytes and
// of 8 in 64, as a writer of 64-byte names lays them out, and of 8 in 9,
// as libmatio's writer does (the width the longest name and its zero take).
TEST_F(MatPeak, AStructureOfManyFieldsIsChargedItsMeasuredPeak) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the peak of a load is measured with the system's allocator only";
#else
    const struct {
        std::size_t length;
        std::uint32_t width;
    } names[] = {{63, 64}, {8, 64}, {8, 9}};
    const fs::path warm = dir / "warm.mat";
    platform::saveMat(warm, {{"project_data", projectValue(2, 10)}});
    for (const auto& [length, width] : names) {
        char name[64];
        std::snprintf(name, sizeof name, "names of %zu characters in %u bytes", length, width);
        SCOPED_TRACE(name);
        const fs::path p = write("fields.mat", {matbytes::cellOf("project_data",
                                                                 matbytes::structureOfEmptyFields(20000, length, width))});
        const Measured m = measure(p, "project_data", warm);
        EXPECT_GE(m.charged, m.peak) << m.steps;
        EXPECT_LE(m.charged, 1.10 * m.peak) << m.steps;
    }
#endif
}
