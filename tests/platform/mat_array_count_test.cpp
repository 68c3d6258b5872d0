// Small compressed MAT-files that hold a great many arrays: each array is a
// variable of its own once libmatio reads it, so their count, not their
// bytes, is what such a file costs. The files are laid out by hand from the
// level-5 format (128-byte header; 8-byte tags; a matrix holds its flags,
// dimensions, name and data), so nothing here depends on the writer.
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "mat_error.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include "../support/stream_deflater.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using platform::Value;

constexpr std::uint32_t miINT8 = 1, miUINT32 = 6, miINT32 = 5, miDOUBLE = 9, miMATRIX = 14, miCOMPRESSED = 15;
constexpr std::uint32_t kCell = 1, kDouble = 6;

void put(Bytes& b, std::uint32_t v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 4);
}

Bytes header() {
    Bytes b(116, ' ');
    const char text[] = "MATLAB 5.0 MAT-file, made by hand for a test";
    std::memcpy(b.data(), text, sizeof text - 1);
    b.resize(124, 0);
    b.push_back(0x00);
    b.push_back(0x01); // version 0x0100
    b.push_back('I');
    b.push_back('M');
    return b;
}

// The array header after the matrix tag: flags, dimensions, and a name of
// one letter (a variable) or none (an array inside a cell).
Bytes arrayHeader(std::uint32_t cls, std::uint32_t rows, std::uint32_t cols, char name = 0) {
    Bytes b;
    put(b, miUINT32); put(b, 8); put(b, cls); put(b, 0);
    put(b, miINT32); put(b, 8); put(b, rows); put(b, cols);
    if (name) {
        put(b, 1u << 16 | miINT8); // the small format: one byte in the tag's second half
        put(b, static_cast<unsigned char>(name));
    } else {
        put(b, miINT8); put(b, 0);
    }
    return b;
}

Bytes matrix(const Bytes& body) {
    Bytes b;
    put(b, miMATRIX);
    put(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A 0 x 0 double as written whole (56 bytes: an empty data element last),
// and an array element with no contents at all (its tag alone).
Bytes emptyDouble(char name = 0) {
    Bytes body = arrayHeader(kDouble, 0, 0, name);
    put(body, miDOUBLE);
    put(body, 0);
    return matrix(body);
}
Bytes bareTag() { return matrix({}); }

// The head of a 1 x n cell whose n arrays of `unit` bytes each follow.
Bytes cellHead(std::uint32_t n, std::size_t unit, char name = 0) {
    const Bytes h = arrayHeader(kCell, 1, n, name);
    Bytes b;
    put(b, miMATRIX);
    put(b, static_cast<std::uint32_t>(h.size() + unit * n));
    b.insert(b.end(), h.begin(), h.end());
    return b;
}

// One compressed element holding `head` and then `count` copies of `unit`,
// deflated as they are fed (the inflated text is never held here).
Bytes compressed(const Bytes& head, const Bytes& unit, std::size_t count) {
    testsupport::StreamDeflater z;
    z.feed(head);
    Bytes block;
    for (std::size_t i = 0; i < 4096; ++i) block.insert(block.end(), unit.begin(), unit.end());
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 4096);
        z.feed(block.data(), n * unit.size());
        left -= n;
    }
    const Bytes packed = z.finish();
    Bytes b;
    put(b, miCOMPRESSED);
    put(b, static_cast<std::uint32_t>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}

// A compressed 1 x n cell of n copies of `unit`, the variable x.
Bytes compressedCell(const Bytes& unit, std::uint32_t n) {
    return compressed(cellHead(n, unit.size(), 'x'), unit, n);
}

// A 1 x 1000 cell of empty doubles, inside a cell.
Bytes cellOfEmpties() {
    Bytes b = cellHead(1000, emptyDouble().size());
    for (int i = 0; i < 1000; ++i) {
        const Bytes e = emptyDouble();
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// An uncompressed 1 x n double of random numbers, which no compression
// would shrink: they raise the file's inflation budget.
Bytes randomDoubles(std::uint32_t n) {
    Bytes body = arrayHeader(kDouble, 1, n, 'r');
    put(body, miDOUBLE);
    put(body, 8 * n);
    std::mt19937_64 random(7);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double x = std::uniform_real_distribution<double>(-1, 1)(random);
        const auto* p = reinterpret_cast<const unsigned char*>(&x);
        body.insert(body.end(), p, p + 8);
    }
    return matrix(body);
}

class MatArrayCount : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tovra_matcount_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::vector<Bytes>& elements) {
        Bytes file = header();
        for (const Bytes& e : elements) file.insert(file.end(), e.begin(), e.end());
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return p;
    }
};

using mattest::errorOf;

} // namespace

// The files a review found costing seconds and gigabytes: each is refused
// by its count of arrays, by name, before libmatio reads it and after a few
// bytes inflated at most.
TEST_F(MatArrayCount, SmallFilesOfManyArraysAreRefusedBeforeTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<Bytes> elements;
        std::size_t most;      // the file's size at most
        std::size_t inflated;  // bytes inflated at most before the refusal
    };
    const Case cases[] = {
        // 64 MB of bare tags, inside the smallest budget.
        {"a 1 x 8e6 cell of empty arrays", {compressedCell(bareTag(), 8000000)}, 100 << 10, 64 << 10},
        {"a 1 x 1.1e6 cell of empty doubles", {compressedCell(emptyDouble(), 1100000)}, 200 << 10, 64 << 10},
        // 2.3 MB of random numbers raise the budget to 147 MB, which 129 MB
        // of empty doubles fit.
        {"random doubles beside 2.3e6 empty doubles",
         {randomDoubles(287500), compressedCell(emptyDouble(), 2300000)}, 2800 << 10, 64 << 10},
        // Few arrays in the outer cell, each a cell of many: the count is
        // reached by the walk of what was inflated (120 x 1000 x 56 bytes).
        {"a cell of 120 cells of 1000 empty doubles",
         {compressed(cellHead(120, cellOfEmpties().size(), 'x'), cellOfEmpties(), 120)}, 200 << 10, 8 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = write("many.mat", c.elements);
        EXPECT_LT(fs::file_size(p), c.most);
        const std::string error = errorOf(p);
        EXPECT_NE(error.find("The MAT-file '" + p.string() + "' holds more than 100000 arrays"), std::string::npos)
            << error;
        EXPECT_LT(platform::inflatedByLastLoad(), c.inflated);
        EXPECT_THROW((void)platform::loadMatVariable(p, "x"), platform::RuntimeError);
    }
}

// The bound counts every array: each cell itself and every array it holds,
// whether it is met in the header of a compressed element or by the walk. A
// file at the bound is read whole, one array more is refused.
TEST_F(MatArrayCount, AFileAtTheBoundIsReadAndOneArrayMoreIsNot) {
    const fs::path at = write("at.mat", {compressedCell(emptyDouble(), 99999)});
    const auto values = platform::loadMat(at);
    ASSERT_EQ(values.size(), 1u);
    ASSERT_TRUE(values[0].second.isCell());
    EXPECT_EQ(values[0].second.numel(), 99999u);
    EXPECT_TRUE(values[0].second.cells()[99998].isEmpty());

    const std::vector<std::pair<const char*, std::vector<Bytes>>> over{
        {"a compressed cell of 100000", {compressedCell(emptyDouble(), 100000)}},
        {"a second variable", {compressedCell(emptyDouble(), 99999), emptyDouble('y')}},
    };
    for (const auto& [what, elements] : over) {
        const fs::path p = write("over.mat", elements);
        EXPECT_NE(errorOf(p).find("holds more than 100000 arrays"), std::string::npos) << what << ": " << errorOf(p);
    }
}

// An array element with no contents is refused by libmatio's reading, which
// now names the file too.
TEST_F(MatArrayCount, ADamageFoundWhileReadingNamesTheFile) {
    const fs::path p = write("bare.mat", {compressedCell(bareTag(), 3)});
    const std::string error = errorOf(p);
    EXPECT_NE(error.find("The MAT-file '" + p.string() + "' is damaged"), std::string::npos) << error;
}

// What could not be read back is not written: a save of more arrays than
// the bound is refused by name before anything is written, and the
// previous file stays.
TEST_F(MatArrayCount, ASaveOfMoreArraysThanTheBoundIsRefusedAndKeepsThePreviousFile) {
    const fs::path p = dir / "p.mat";
    platform::saveMat(p, {{"v", Value(1.0)}});
    const Value many = platform::Value::cellArray(1, 99999);
    EXPECT_NO_THROW(platform::saveMat(dir / "at.mat", {{"v", many}}));
    const std::vector<std::pair<const char*, platform::NamedValues>> over{
        {"a cell of 100000", {{"v", platform::Value::cellArray(1, 100000)}}},
        {"a second variable", {{"v", many}, {"w", Value(2.0)}}},
        {"in a structure", {{"v", platform::Value::structScalar({"a", "b"}, {many, Value(2.0)})}}},
    };
    for (const auto& [what, values] : over) {
        std::string error = "(no error)";
        try {
            platform::saveMat(p, values);
        } catch (const platform::RuntimeError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("The file '" + p.string() + "' is not written: it would hold more than 100000 arrays"),
                  std::string::npos)
            << what << ": " << error;
        EXPECT_EQ(platform::loadMatVariable(p, "v"), Value(1.0)) << what;
    }
}
