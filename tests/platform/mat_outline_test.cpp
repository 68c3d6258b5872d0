// A MAT-file's outline, judged on the opened file before it is read whole:
// the tags of its top-level elements read in blocks and counted against the
// bound on arrays, and the head of each element (flags, dimensions, the
// first inflated bytes of a compressed one) before its body. What the
// loader asks of the system is counted in a forked child (/proc/self/io),
// never timed.
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "mat_error.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "mat_bytes.hpp"
#include "mat_folder.hpp"
#include "../support/in_child.hpp"
#include "../support/sparse_file.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace matbytes;
using mattest::errorOf;

class MatOutline : public mattest::MatFolder {
protected:
    MatOutline() : MatFolder("tovra_matoutline_") {}
};

// The read and write calls this process has made so far (the "syscr" and
// "syscw" lines of /proc/self/io).
std::uint64_t callsSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0, calls = 0;
    while (io >> key >> value)
        if (key == "syscr:" || key == "syscw:") calls += value;
    return calls;
}

// The calls the loader makes to check `p` and write its checked copy (up to
// the moment libmatio is handed the copy, or to the refusal), counted in a
// child.
std::uint64_t callsToCheck(const fs::path& p) {
    const std::string out = testsupport::inChild([&p] {
        std::uint64_t atCheck = 0;
        platform::mat_hooks::setAfterCheck([&atCheck](const fs::path&) { atCheck = callsSoFar(); });
        const std::uint64_t before = callsSoFar();
        (void)testsupport::errorOf([&p] { (void)platform::loadMat(p); });
        const std::uint64_t end = atCheck ? atCheck : callsSoFar();
        return std::to_string(end - before);
    });
    return std::stoull(out);
}

// The i-th of the names "a000" to "z999" and on in letters and digits: four
// characters, the name element's small format, so that a 1 x 1 double takes
// 64 bytes.
std::string shortName(std::uint32_t i) {
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name(1, static_cast<char>('a' + i / (36 * 36 * 36) % 26));
    for (std::uint32_t unit = 36 * 36; unit > 0; unit /= 36) name += digits[i / unit % 36];
    return name;
}

Bytes fileOf(const std::vector<Bytes>& elements) {
    Bytes file = header();
    for (const Bytes& e : elements) append(file, e);
    return file;
}

void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace

// 8 MB of top-level elements: a million bare array tags (refused by their
// count, one array for every 24 bytes) and 131 072 named 1 x 1 doubles of
// 64 bytes (read). Each element once took its own 8-byte read and its own
// write into the copy; the outline reads in blocks and the copy takes
// neighbouring plain elements in one write, so the calls are some
// thousands, not hundreds of thousands.
TEST_F(MatOutline, TopLevelElementsAreReadAndCopiedInBlocks) {
    const std::uint64_t mb = 8;
    std::vector<Bytes> tags(mb << 17, bareTag());
    const fs::path bare = write("bare.mat", tags);
    EXPECT_NE(errorOf(bare).find("holds more than 349530 arrays and field names"), std::string::npos)
        << errorOf(bare);
    std::vector<Bytes> scalars;
    for (std::uint32_t i = 0; i < (mb << 14); ++i) scalars.push_back(scalar(shortName(i), i));
    const fs::path named = write("named.mat", scalars);
    ASSERT_EQ(fs::file_size(named), 128 + (mb << 20));
    for (const fs::path& p : {bare, named}) {
        SCOPED_TRACE(p.filename().string());
        // A 64 KB block is 16 calls a megabyte to read; the file is read
        // twice (its outline, then whole) and the copy written once.
        EXPECT_LT(callsToCheck(p), 64 * mb + 64);
    }
    const auto values = platform::loadMat(named);
    ASSERT_EQ(values.size(), mb << 14);
    EXPECT_EQ(values.back().first, shortName((mb << 14) - 1));
    EXPECT_EQ(values.back().second.scalar(), static_cast<double>((mb << 14) - 1));
}

// Elements whose size does not divide the 64 KB block: one of them straddles
// the end of every block. Where the block read for it held that element
// alone, every element after it took a read of its own (1 MB of 72-byte
// doubles, some 14 000 calls); a block read from wherever it is asked
// keeps the calls at some 16 a megabyte for the outline. 64-byte elements
// fill each block exactly.
TEST_F(MatOutline, ElementsAcrossTheEndOfABlockAreReadInBlocks) {
    const std::uint64_t mb = 1;
    struct Case {
        const char* what;
        std::size_t bytes;
        std::size_t numbers; // in each element
        Bytes (*element)(std::uint32_t i);
    };
    const Case cases[] = {
        {"1 x 1 doubles of four-character names", 64, 1, [](std::uint32_t i) { return scalar(shortName(i), i); }},
        {"1 x 1 doubles of five-character names", 72, 1, [](std::uint32_t i) { return scalar('v' + shortName(i), i); }},
        {"1 x 10 doubles", 136, 10, [](std::uint32_t) { return randomDoubles(10, 'r'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> elements;
        const auto n = static_cast<std::uint32_t>((mb << 20) / c.bytes);
        for (std::uint32_t i = 0; i < n; ++i) elements.push_back(c.element(i));
        ASSERT_EQ(elements.back().size(), c.bytes);
        const fs::path p = write("elements.mat", elements);
        EXPECT_LT(callsToCheck(p), 64 * mb + 64);
        const auto values = platform::loadMat(p);
        ASSERT_EQ(values.size(), n);
        EXPECT_EQ(values.back().second.numel(), c.numbers);
    }
}

// A sound header and a sound top-level tag over 2 GB of holes (a sync cut
// short, a file of another kind under a MAT-file's head): the head of the
// element shows it is no array, or that its body cannot be what it
// declares, before the body is read. Each case reads a few kilobytes.
TEST_F(MatOutline, ASoundTagOverAnAbsurdBodyIsRefusedByItsHead) {
    // The data bytes a top-level element declares, to the end of 2 GB.
    const std::uint32_t body = static_cast<std::uint32_t>(testsupport::kTwoGiB - 128 - 8);
    auto tag = [body](std::uint32_t type) {
        Bytes b;
        put(b, type);
        put(b, body);
        return b;
    };
    // A sound 1 x 1 double's head (flags, dimensions, name, data tag) in an
    // element of 2 GB, which no double's data can fill.
    Bytes scalarHead = arrayHeader(kDouble, 1, 1, 'x');
    put(scalarHead, miDOUBLE);
    put(scalarHead, 8);
    // A cell whose first array's tag is a hole.
    const Bytes cellHeadOnly = arrayHeader(kCell, 1, 1, 'x');
    // A compressed 1 x 1 double, whole, in an element run on by holes.
    const Bytes packedScalar = compressed(scalar("x", 2.5), {}, 0);
    const Bytes packedBody(packedScalar.begin() + 8, packedScalar.end());
    struct Case {
        const char* what;
        Bytes head;
        const char* why;
    };
    const Case cases[] = {
        {"a miMATRIX tag", tag(miMATRIX), "is damaged: an array has no flags"},
        {"a miCOMPRESSED tag", tag(miCOMPRESSED), "is damaged: a compressed element is cut or corrupt"},
        {"a 1 x 1 double of 2 GB", [&] { Bytes b = tag(miMATRIX); append(b, scalarHead); return b; }(),
         "is damaged: an array declares more bytes than its data can take"},
        {"a 1 x 1 cell of holes", [&] { Bytes b = tag(miMATRIX); append(b, cellHeadOnly); return b; }(),
         "is damaged: a cell holds something other than an array"},
        {"a compressed double of 2 GB", [&] { Bytes b = tag(miCOMPRESSED); append(b, packedBody); return b; }(),
         "is damaged: a compressed element holds more bytes than its array can take compressed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir / "holes.mat";
        writeBytes(p, fileOf({c.head}));
        ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(testsupport::kTwoGiB)), 0);
        const std::uint64_t before = testsupport::bytesReadSoFar();
        const std::string error = errorOf(p);
        EXPECT_NE(error.find("The MAT-file '" + p.string() + "' " + c.why), std::string::npos) << error;
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    }
}

// What the heads let through reads as before: arrays whose elements are
// as large as their data need, a compressed array and plain ones beside it.
TEST_F(MatOutline, SoundHeadsAreRead) {
    const fs::path p = write("sound.mat", {scalar("a", 1.5), compressed(scalar("b", 2.5), {}, 0),
                                           randomDoubles(1000, 'r'), emptyDouble('e')});
    const auto values = platform::loadMat(p);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].second.scalar(), 1.5);
    EXPECT_EQ(values[1].second.scalar(), 2.5);
    EXPECT_EQ(values[2].second.numel(), 1000u);
    EXPECT_TRUE(values[3].second.isEmpty());
}

namespace {

// 512 MB of holes under the head of a 1 x n double: a user's data file.
constexpr std::uint32_t kLargeNumbers = 64u << 20;

} // namespace

// A user's data file picked where a named variable is asked for (Open
// Project asks for project_data): the names the heads of the top-level
// elements give (a compressed element's from its inflated head) show that
// the file lacks it, before the file is read whole or copied. Names inside
// a cell are no variable's, and a name is the whole name.
TEST_F(MatOutline, AFileWithoutTheVariableAskedForIsRefusedByItsOutline) {
    struct Case {
        const char* what;
        std::vector<Bytes> before;
    };
    const Bytes namedInside = scalar("project_data", 1);
    Bytes cellNamingIt = cellHead(1, namedInside.size(), 'c');
    append(cellNamingIt, namedInside);
    const Case cases[] = {
        {"one large double x", {}},
        {"names that begin or end as it does", {scalar("project_dat", 1), scalar("project_data2", 2)}},
        {"a compressed array beside it", {compressed(scalar("project_datum", 1), {}, 0)}},
        {"an array named so inside a cell", {cellNamingIt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir / "data.mat";
        ASSERT_TRUE(writeLargeArray(p, kDouble, miDOUBLE, 8, kLargeNumbers, "x", c.before));
        const std::uint64_t before = testsupport::bytesReadSoFar();
        const std::string error =
            testsupport::errorOf([&p] { (void)platform::loadMatVariable(p, "project_data"); });
        EXPECT_EQ(error, "The MAT-file '" + p.string() + "' has no variable 'project_data'.");
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
        EXPECT_EQ(platform::copiedByLastLoad(), 0u);
    }
}

// Where the file holds the variable, plainly or compressed, before or after
// others, it is read; a second one of the same name is not the one read.
TEST_F(MatOutline, TheVariableAskedForIsReadWhereverItLies) {
    const fs::path plain = write("plain.mat", {scalar("x", 1), scalar("project_data", 2), scalar("project_data", 3)});
    EXPECT_EQ(platform::loadMatVariable(plain, "project_data").scalar(), 2);
    const fs::path packed =
        write("packed.mat", {scalar("x", 1), compressed(scalar("project_data", 2), {}, 0), randomDoubles(100)});
    EXPECT_EQ(platform::loadMatVariable(packed, "project_data").scalar(), 2);
}

// A plain 1 x 2.1e9 uint8 array over holes: its head alone (class and
// dimensions) prices it at 2.1e9 bytes of libmatio's and 8 a number of the
// program's, more than four times the 2 GB the file holds and 100 MB, so
// it is refused before its data are read.
TEST_F(MatOutline, APlainArrayWhoseHeadPassesTheValueBoundIsRefusedByIt) {
    constexpr std::uint32_t kUint8 = 9, miUINT8 = 2, n = 2100000000;
    const fs::path p = dir / "bytes.mat";
    ASSERT_TRUE(writeLargeArray(p, kUint8, miUINT8, 1, n, "x"));
    const std::uint64_t bound = 4 * fs::file_size(p) + (std::uint64_t{100} << 20);
    const std::uint64_t before = testsupport::bytesReadSoFar();
    const std::string error = errorOf(p);
    EXPECT_NE(error.find("The MAT-file '" + p.string() + "' holds values that would take more than " +
                         std::to_string((bound + (1u << 20) - 1) >> 20) + " MB once read"),
              std::string::npos)
        << error;
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
}

// Where the caller states the kind it takes (Open Project reads a cell), a
// variable of another kind is refused by its head: 512 MB of numbers under
// the name asked for are not read.
TEST_F(MatOutline, AVariableOfAnotherKindThanAskedIsRefusedByItsHead) {
    const fs::path p = dir / "numbers.mat";
    ASSERT_TRUE(writeLargeArray(p, kDouble, miDOUBLE, 8, kLargeNumbers, "project_data"));
    const std::uint64_t before = testsupport::bytesReadSoFar();
    try {
        (void)platform::loadMatVariable(p, "project_data", platform::Kind::Cell);
        ADD_FAILURE() << "read";
    } catch (const platform::OtherKindOfVariable& e) {
        EXPECT_EQ(e.found(), platform::Kind::Double);
        EXPECT_EQ(std::string(e.what()),
                  "The MAT-file '" + p.string() + "' holds 'project_data' as a numeric array, not as a cell array.");
    }
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    EXPECT_EQ(platform::copiedByLastLoad(), 0u);
}

// The kind each class becomes, told from the head (a compressed element's
// too) as the value read would tell it; the first variable of the name is
// the one judged, and a cell's length is not bounded by the kind.
TEST_F(MatOutline, TheKindOfTheVariableIsToldByItsHead) {
    using platform::Kind;
    constexpr std::uint32_t kChar = 4, kUint8 = 9, kLogical = 0x200;
    auto named = [](std::uint32_t cls, std::uint32_t type, std::uint32_t bytes) {
        Bytes body = arrayHeader(cls, 1, bytes, 'v');
        Bytes data;
        put(data, 0x01010101);
        data.resize(bytes, 1);
        append(body, tagged(type, data));
        body.resize((body.size() + 7) / 8 * 8, 0);
        return matrix(body);
    };
    const std::string longName(5000, 'n');
    Bytes cell = cellHead(20, emptyDouble().size(), 'v');
    for (int i = 0; i < 20; ++i) append(cell, emptyDouble());
    Bytes structure = structHead(1, 1, 8, 1, emptyDouble().size());
    structure[8 + 16 + 16 + 4] = 'v'; // the small name element's letter, x before
    append(structure, Bytes{'f', 0, 0, 0, 0, 0, 0, 0});
    append(structure, emptyDouble());
    struct Case {
        const char* what;
        std::vector<Bytes> elements;
        Kind asked;
        std::optional<Kind> refusedAs; // none: read
    };
    const Case cases[] = {
        {"a 1 x 20 cell asked as a cell", {cell}, Kind::Cell, std::nullopt},
        {"a double asked as a cell", {scalar("v", 1)}, Kind::Cell, Kind::Double},
        {"an empty double asked as a cell", {emptyDouble('v')}, Kind::Cell, Kind::Double},
        {"a compressed double asked as a cell", {compressed(scalar("v", 1), {}, 0)}, Kind::Cell, Kind::Double},
        {"a text asked as a cell", {named(kChar, 16 /* miUTF8 */, 4)}, Kind::Cell, Kind::Char},
        {"a logical asked as a cell", {named(kUint8 | kLogical, 2 /* miUINT8 */, 4)}, Kind::Cell, Kind::Logical},
        {"a structure asked as a cell", {structure}, Kind::Cell, Kind::Struct},
        {"uint8 numbers asked as numbers", {named(kUint8, 2, 4)}, Kind::Double, std::nullopt},
        {"a cell asked as numbers", {cell}, Kind::Double, Kind::Cell},
        {"a cell, then numbers of the same name", {cell, scalar("v", 1)}, Kind::Cell, std::nullopt},
        {"numbers, then a cell of the same name", {scalar("v", 1), cell}, Kind::Cell, Kind::Double},
        // A name past the head's 4 KB: the outline cannot tell whether it is
        // the one asked for, and the value read tells the kind.
        {"a name past the head, then numbers", {scalar(longName, 1), scalar("v", 1)}, Kind::Cell, Kind::Double},
        {"a name past the head, then a cell", {scalar(longName, 1), cell}, Kind::Cell, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = write("kind.mat", c.elements);
        // What the value read tells, the kind asked for aside.
        const Kind held = platform::loadMatVariable(p, "v").kind();
        EXPECT_EQ(held, c.refusedAs.value_or(c.asked));
        try {
            const platform::Value v = platform::loadMatVariable(p, "v", c.asked);
            EXPECT_FALSE(c.refusedAs) << "read";
            EXPECT_EQ(v.kind(), c.asked);
        } catch (const platform::OtherKindOfVariable& e) {
            ASSERT_TRUE(c.refusedAs) << e.what();
            EXPECT_EQ(e.found(), *c.refusedAs);
        }
    }
}
