// Small MAT-files that hold a great many arrays or field names: each array
// is a variable of its own once libmatio reads it and each field name an
// allocation, so their count, not their bytes, is what such a file costs;
// and large files the program writes, which the bound must let through.
// The files are laid out by hand (mat_bytes.hpp), so nothing here depends
// on the writer.
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "mat_error.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include "mat_bytes.hpp"
#include "mat_folder.hpp"
#include "../support/in_child.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace matbytes;
using platform::Value;

// A 1 x 1000 cell of empty doubles, inside a cell.
Bytes cellOfEmpties() {
    Bytes b = cellHead(1000, emptyDouble().size());
    for (int i = 0; i < 1000; ++i) {
        const Bytes e = emptyDouble();
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// A compressed 0 x 1 structure naming `fields` fields of `width` bytes,
// each name its first letter `letter` (none when 0) and the rest zeros.
Bytes compressedNames(std::size_t fields, std::uint32_t width, char letter) {
    Bytes name(width, 0);
    if (letter) name[0] = static_cast<unsigned char>(letter);
    return compressed(structHead(0, 1, width, fields, 0), name, fields);
}

// An uncompressed 0 x 1 structure naming `fields` distinct fields, "f" and
// six digits in 8 bytes each.
Bytes plainNames(std::size_t fields) {
    Bytes b = structHead(0, 1, 8, fields, 0);
    for (std::size_t i = 0; i < fields; ++i) {
        const std::string digits = std::to_string(1000000 + i).substr(1);
        b.push_back('f');
        b.insert(b.end(), digits.begin(), digits.end());
        b.push_back(0);
    }
    return b;
}

// An uncompressed 1 x n cell of arrays that are tags alone (8 bytes each).
Bytes plainBareTags(std::uint32_t n) {
    Bytes b = cellHead(n, 8, 'x');
    for (std::uint32_t i = 0; i < n; ++i) append(b, bareTag());
    return b;
}

class MatArrayCount : public mattest::MatFolder {
protected:
    MatArrayCount() : MatFolder("tovra_matcount_") {}
};

using mattest::errorOf;

} // namespace

// The files a review found costing seconds and gigabytes: each is refused
// by its count of arrays, by name, before libmatio reads it and after a few
// bytes inflated at most. The bound is one array for every 24 bytes
// outside compressed elements (here the header and the compressed
// element's tag, 136 bytes) or, where that is more, 100 000 and one more
// for every 128 bytes the compressed element declares it inflates to (its
// tag, the cell's 40-byte header and the units).
TEST_F(MatArrayCount, SmallFilesOfManyArraysAreRefusedBeforeTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<Bytes> elements;
        std::size_t most;      // the file's size at most
        std::size_t inflated;  // bytes inflated at most before the refusal
        std::string why;
    };
    const Case cases[] = {
        // 48 + 8e6 x 8 bytes, inside the smallest budget: 100 000 + 500 000.
        {"a 1 x 8e6 cell of empty arrays", {compressedCell(bareTag(), 8000000)}, 100 << 10, 64 << 10,
         "holds more than 600000 arrays and field names, more than the 62 MB it holds once inflated"},
        // 48 + 1.1e6 x 56 bytes: 100 000 + 481 250.
        {"a 1 x 1.1e6 cell of empty doubles", {compressedCell(emptyDouble(), 1100000)}, 200 << 10, 64 << 10,
         "holds more than 581250 arrays and field names"},
        // 2.3 MB of random numbers beside it no longer raise what the
        // compressed element may inflate to: only compressed bytes do.
        {"random doubles beside 2.3e6 empty doubles",
         {randomDoubles(287500), compressedCell(emptyDouble(), 2300000)}, 2800 << 10, 64 << 10,
         "is refused: a compressed element declares 123 MB of data, more than the 64 MB this file may inflate to"},
        // Few arrays in the outer cell, each a cell of many: the count is
        // reached by the walk of what was inflated (200 cells of 56 048
        // bytes: 100 000 + 87 575, fewer than the 200 201 arrays).
        {"a cell of 200 cells of 1000 empty doubles",
         {compressed(cellHead(200, cellOfEmpties().size(), 'x'), cellOfEmpties(), 200)}, 200 << 10, 12 << 20,
         "holds more than 187575 arrays and field names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = write("many.mat", c.elements);
        EXPECT_LT(fs::file_size(p), c.most);
        const std::string error = errorOf(p);
        EXPECT_NE(error.find("The MAT-file '" + p.string() + "' " + c.why), std::string::npos) << error;
        EXPECT_LT(platform::inflatedByLastLoad(), c.inflated);
        EXPECT_THROW((void)platform::loadMatVariable(p, "x"), platform::RuntimeError);
    }
}

// The bound counts every array: each cell itself and every array it holds,
// whether it is met in the header of a compressed element or by the walk. A
// compressed cell of k empty doubles holds k + 1 arrays and declares
// 48 + 56 k bytes, which allow 100 000 + (48 + 56 k) / 128: a file of
// 177 776 is at the bound and read whole, one array more is refused.
TEST_F(MatArrayCount, AFileAtTheBoundIsReadAndOneArrayMoreIsNot) {
    const fs::path at = write("at.mat", {compressedCell(emptyDouble(), 177776)});
    const auto values = platform::loadMat(at);
    ASSERT_EQ(values.size(), 1u);
    ASSERT_TRUE(values[0].second.isCell());
    EXPECT_EQ(values[0].second.numel(), 177776u);
    EXPECT_TRUE(values[0].second.cells()[177775].isEmpty());

    const std::vector<std::pair<const char*, std::vector<Bytes>>> over{
        {"a compressed cell of 177 777", {compressedCell(emptyDouble(), 177777)}},
        {"a second variable", {compressedCell(emptyDouble(), 177776), emptyDouble('y')}},
    };
    for (const auto& [what, elements] : over) {
        const fs::path p = write("over.mat", elements);
        EXPECT_NE(errorOf(p).find("holds more than 177777 arrays"), std::string::npos) << what << ": " << errorOf(p);
    }
}

// An array element with no contents is refused by libmatio's reading, which
// now names the file too.
TEST_F(MatArrayCount, ADamageFoundWhileReadingNamesTheFile) {
    const fs::path p = write("bare.mat", {compressedCell(bareTag(), 3)});
    const std::string error = errorOf(p);
    EXPECT_NE(error.find("The MAT-file '" + p.string() + "' is damaged"), std::string::npos) << error;
}

// A structure of no elements may name any number of fields in a few bytes,
// and libmatio allocates every name before it reads anything else of the
// structure (a review found 60 million empty names, 58 KB compressed, cost
// 21 s and 6.6 GB). Names are counted with the arrays, one for each 64
// bytes of width begun, in the header of a compressed element before the
// names are inflated.
TEST_F(MatArrayCount, FieldNamesAreCountedWithTheArraysBeforeTheyAreRead) {
    struct Case {
        const char* what;
        Bytes element;
        std::size_t most;     // the file's size at most
        std::size_t inflated; // bytes inflated at most before the refusal
        std::string bound;    // the bound the message names
    };
    // A compressed structure declares its 64-byte head and its names: 60 MB
    // of names give 100 000 + 60 000 064 / 128.
    const Case cases[] = {
        {"a compressed 0 x 1 structure naming 6e7 empty fields", compressedNames(60000000, 1, 0), 64 << 10, 64 << 10,
         "568750"},
        {"3e7 one-letter names", compressedNames(30000000, 2, 'a'), 64 << 10, 64 << 10, "568750"},
        // 15 000 names of 64 units each, 61 MB inflated: inside the budget.
        {"names 4 kB wide", compressedNames(15000, 4096, 'w'), 128 << 10, 64 << 10, "580000"},
        // 1.2 MB of names in the file itself: the bound stays 100 000.
        {"an uncompressed structure of 150 000 names", plainNames(150000), 1300 << 10, 0, "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = write("names.mat", {c.element});
        EXPECT_LT(fs::file_size(p), c.most);
        const std::string error = errorOf(p);
        EXPECT_NE(error.find("The MAT-file '" + p.string() + "' holds more than " + c.bound +
                             " arrays and field names"),
                  std::string::npos)
            << error;
        EXPECT_LE(platform::inflatedByLastLoad(), c.inflated);
    }
}

// The structure itself and each name count one: a structure at the bound
// is read with every name, one name more is refused.
TEST_F(MatArrayCount, AStructureOfNamesAtTheBoundIsRead) {
    const fs::path at = write("at.mat", {plainNames(99999)});
    const auto values = platform::loadMat(at);
    ASSERT_EQ(values.size(), 1u);
    ASSERT_TRUE(values[0].second.isStruct());
    ASSERT_EQ(values[0].second.fieldNames().size(), 99999u);
    EXPECT_EQ(values[0].second.fieldNames()[12345], "f012345");
    EXPECT_EQ(values[0].second.numel(), 0u);
    const fs::path over = write("over.mat", {plainNames(100000)});
    EXPECT_NE(errorOf(over).find("holds more than 100000 arrays and field names"), std::string::npos)
        << errorOf(over);
}

// The bound grows with what the file holds: one array for every 24 bytes
// outside compressed elements (the smallest array a save writes takes 48),
// or 100 000 and one more for every 128 its compressed elements inflate
// to. An uncompressed file of arrays that are tags alone stays
// refused, and so does a compressed cell of 250 000 empty doubles; as many
// arrays of 11 numbers are read.
TEST_F(MatArrayCount, TheBoundGrowsWithWhatTheFileHoldsOnceInflated) {
    // 128 + 8 + 40 + 8e6 bytes, all outside compressed elements: 333 340
    // arrays may be read, and the cell and its 1e6 tags are more.
    const fs::path bare = write("bare.mat", {plainBareTags(1000000)});
    ASSERT_EQ(fs::file_size(bare), 8000176u);
    EXPECT_NE(errorOf(bare).find("holds more than 333340 arrays and field names"), std::string::npos)
        << errorOf(bare);
    // A compressed cell of 250 000 empty doubles declares 48 + 56 x 250 000
    // bytes: 100 000 + 109 375 arrays, fewer than the 250 001 it holds.
    const fs::path empties = write("empties.mat", {compressedCell(emptyDouble(), 250000)});
    EXPECT_NE(errorOf(empties).find("holds more than 209375 arrays and field names"), std::string::npos)
        << errorOf(empties);
    // 250 000 1 x 11 doubles take 144 bytes each: 100 000 + 281 250.
    Bytes unit = arrayHeader(kDouble, 1, 11);
    put(unit, miDOUBLE);
    put(unit, 88);
    for (int i = 0; i < 11; ++i) {
        const double x = 0.5 + i;
        std::uint32_t halves[2];
        std::memcpy(halves, &x, 8);
        put(unit, halves[0]);
        put(unit, halves[1]);
    }
    const fs::path wide = write("wide.mat", {compressedCell(matrix(unit), 250000)});
    const auto values = platform::loadMat(wide);
    ASSERT_EQ(values.size(), 1u);
    ASSERT_EQ(values[0].second.numel(), 250000u);
    const Value last = values[0].second.cells()[249999];
    ASSERT_EQ(last.numel(), 11u);
    EXPECT_EQ(last.real()[10], 10.5);
}

// Every project the program holds saves and opens again: a save is
// uncompressed, every array it writes takes at least 48 bytes, and the
// file may hold one for each 24. The old bound of 100 000 arrays refused
// saves a user builds in an afternoon.
TEST_F(MatArrayCount, ASaveOfManyArraysOpensAgain) {
    Value many = Value::cellArray(1, 150000);
    for (std::size_t i = 1; i <= many.numel(); i += 1000) many.setCell(i, Value(static_cast<double>(i)));
    const platform::NamedValues saved{{"v", many}, {"w", Value("text")}};
    ASSERT_NO_THROW(platform::saveMat(dir / "many.mat", saved));
    EXPECT_EQ(platform::loadMat(dir / "many.mat"), saved);
    EXPECT_EQ(platform::loadMatVariable(dir / "many.mat", "w"), saved[1].second);
}

// What could not be read back is not written: a structure that names more
// fields than its file's bytes allow is refused by name, and the previous
// file stays.
TEST_F(MatArrayCount, ASaveTheLoaderWouldRefuseKeepsThePreviousFile) {
    const fs::path p = dir / "p.mat";
    platform::saveMat(p, {{"v", Value(1.0)}});
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 200000; ++i) names.push_back('f' + std::to_string(i));
    const Value named = Value::structArray(platform::Dims{0, 1}, names, {});
    std::string error = "(no error)";
    try {
        platform::saveMat(p, {{"v", named}});
    } catch (const platform::RuntimeError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("The file '" + p.string() + "' is not written: it would hold more arrays and field names"),
              std::string::npos)
        << error;
    EXPECT_EQ(platform::loadMatVariable(p, "v"), Value(1.0));
}

// A structure of no fields holds no arrays, whatever its size: libmatio
// allocates nothing for its elements, and the walk accepts it. Its head was
// refused for declaring more elements than the bytes left, so a 1 x 40
// structure of no fields was saved and its save then said it "could not be
// written completely (the disk may be full)". It saves and opens, and so
// do a 1 x 10^6 one laid out by hand, plain and compressed.
TEST_F(MatArrayCount, AStructureOfNoFieldsIsReadAtAnySize) {
    const platform::NamedValues saved{{"s", Value::structArray(platform::Dims{1, 40}, {}, {})}};
    ASSERT_NO_THROW(platform::saveMat(dir / "s.mat", saved));
    EXPECT_EQ(platform::loadMat(dir / "s.mat"), saved);
    const Bytes none = structHead(1, 1000000, 1, 0, 0);
    const std::vector<std::pair<const char*, Bytes>> files{{"plain", none},
                                                           {"compressed", compressed(none, Bytes{}, 0)}};
    for (const auto& [what, element] : files) {
        SCOPED_TRACE(what);
        const fs::path p = write("none.mat", {element});
        const Value x = platform::loadMatVariable(p, "x");
        ASSERT_TRUE(x.isStruct());
        EXPECT_EQ(x.dims(), (platform::Dims{1, 1000000}));
        EXPECT_TRUE(x.fieldNames().empty());
    }
}

// But its elements are not free: every walk over the value (its conversion,
// a save and the save's comparison) counts them, so a byte each is charged.
// A 2^31 - 1 x 2^31 - 1 structure of no fields, a file of a few hundred
// bytes, declares 4.6e18 elements and is refused before it is read; it was
// read, and its save never ended.
TEST_F(MatArrayCount, AStructureOfNoFieldsIsChargedItsElements) {
    const fs::path p = write("huge.mat", {structHead(0x7fffffff, 0x7fffffff, 1, 0, 0)});
    const std::string error = errorOf(p);
    EXPECT_NE(error.find("The MAT-file '" + p.string() + "' holds values that would take more than"),
              std::string::npos)
        << error;
}

// The names of a structure are counted before anything is made for them: a
// 0 x 0 structure of 16 Mi one-letter fields (16 MB of names) is refused by
// their count within what its file and its copy take, where a table of 8
// bytes a name (128 MB) was made first. Run under an address-space limit of
// 96 MB beyond what the process maps, which only the plain build can set.
TEST_F(MatArrayCount, TheNamesOfAStructureAreCountedBeforeAnythingIsMadeForThem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    constexpr std::size_t fields = std::size_t{16} << 20;
    Bytes b = structHead(0, 0, 1, fields, 0);
    b.resize(b.size() + fields, 'f');
    const fs::path p = write("names.mat", {b});
    const std::string error = testsupport::inChild([&] {
        if (!testsupport::limitAddressSpace(std::size_t{96} << 20)) return std::string("(no limit)");
        return errorOf(p);
    });
    EXPECT_NE(error.find("The MAT-file '" + p.string() + "' holds more than "), std::string::npos) << error;
    EXPECT_NE(error.find(" arrays and field names"), std::string::npos) << error;
#endif
}

// No writer names a cell's arrays, but libmatio reads any name it finds: a
// name counts one for each 64 bytes begun, as a field name does. A
// compressed cell of 100 000 empty doubles each named with 65 characters
// (128 bytes each, 12.8 MB inflated: 100 000 and 100 000 more may be held)
// holds 200 001 and is refused before libmatio reads it; named with 64
// characters (120 bytes each, 193 750 allowed) it holds 100 001 and is
// read. Counted as one array each, 1.7 million such arrays in a 3.9 MB file
// took 8 s and 730 MB with the copy.
TEST_F(MatArrayCount, NamedArraysCountAtTheirNames) {
    constexpr std::uint32_t n = 100000;
    const fs::path over = write("over.mat", {compressedCell(emptyDouble(std::string(65, 'a')), n)});
    EXPECT_LT(fs::file_size(over), std::size_t{200} << 10);
    const std::string error = errorOf(over);
    EXPECT_NE(error.find("The MAT-file '" + over.string() + "' holds more than 200000 arrays and field names"),
              std::string::npos)
        << error;
    const fs::path at = write("at.mat", {compressedCell(emptyDouble(std::string(64, 'a')), n)});
    const Value x = platform::loadMatVariable(at, "x");
    ASSERT_EQ(x.numel(), n);
    EXPECT_TRUE(x.cells()[n - 1].isEmpty());
}
