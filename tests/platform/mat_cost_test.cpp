// What a MAT-file's values take once read: integer, char and logical data
// are widened (a byte to a double, a char to a 16-bit unit), so a file of a
// few kilobytes that inflates to millions of zero bytes would cost
// gigabytes although its bytes fit every budget. And the compressed copy
// of a project the program saved, as a level-5 writer that compresses
// makes it, opens as the project. The files are laid out by hand
// (mat_bytes.hpp) or written by libmatio itself.
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "mat_error.hpp"

#include <gtest/gtest.h>

#include <matio.h>
#include <unistd.h>

#include "mat_bytes.hpp"
#include "mat_folder.hpp"
#include "project_value.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace matbytes;
using platform::Value;
using mattest::errorOf;

constexpr std::uint32_t miINT8_ = 1, miUINT8 = 2, kChar = 4, kInt8 = 8, kUint8 = 9;
constexpr std::uint32_t kComplex = 0x800, kLogical = 0x200;

class MatCost : public mattest::MatFolder {
protected:
    MatCost() : MatFolder("tovra_matcost_") {}
};

} // namespace

// Compressed arrays of zeros, 58 KB files inflating to 60 MB, which cost
// 0.4 to 0.6 GB once read: the copy, libmatio's data and the program's
// value may take four times what the file holds once inflated (here
// 60 000 328 bytes with the header and the tag) and 100 MB more, 329 MB. uint8 and char data (9 and 5 bytes an element)
// and complex int8 (18 bytes for two) are refused from the array's header,
// before their data are inflated; a logical array takes 2 bytes an element
// and is read. With 4 MB of random numbers stored plainly beside them,
// which once raised what a compressed element may inflate to, 250 MB of
// zeros are refused by that bound.
TEST_F(MatCost, WidenedValuesAreChargedBeforeTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<Bytes> elements;
        const char* why; // "" where the file is read
    };
    const char* const widened = "holds values that would take more than 329 MB once read";
    const char* const inflation = "more than the 64 MB this file may inflate to";
    const Case cases[] = {
        {"1 x 6e7 uint8", {compressedZeros(kUint8, 0, miUINT8, 1, 1, 60000000)}, widened},
        {"1 x 6e7 char of bytes", {compressedZeros(kChar, 0, miUINT8, 1, 1, 60000000)}, widened},
        {"1 x 3e7 complex int8", {compressedZeros(kInt8, kComplex, miINT8_, 1, 1, 30000000)}, widened},
        {"1 x 6e7 logical", {compressedZeros(kUint8, kLogical, miUINT8, 1, 1, 60000000)}, ""},
        {"1 x 2.5e8 logical beside 4 MB of numbers",
         {randomDoubles(500000), compressedZeros(kUint8, kLogical, miUINT8, 1, 1, 250000000)}, inflation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = write("z.mat", c.elements);
        EXPECT_LT(fs::file_size(p), (std::size_t{4} << 20) + (300 << 10));
        if (*c.why) {
            const std::string error = errorOf(p);
            EXPECT_NE(error.find("The MAT-file '" + p.string() + "' "), std::string::npos) << error;
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            EXPECT_LT(platform::inflatedByLastLoad(), std::size_t{64} << 10);
        } else {
            const Value v = platform::loadMatVariable(p, "x");
            ASSERT_TRUE(v.isLogical());
            ASSERT_EQ(v.numel(), 60000000u);
            EXPECT_EQ(v.bits()[59999999], 0);
        }
    }
}

// Widened values within the bound are read as their numbers: a compressed
// 1 x 1e6 uint8 (9 MB once read) and a plain uint8 row whose bytes are 0 to
// 255 in turn, each the double it stands for.
TEST_F(MatCost, WidenedValuesWithinTheBoundAreRead) {
    const fs::path zeros = write("zeros.mat", {compressedZeros(kUint8, 0, miUINT8, 1, 1, 1000000)});
    EXPECT_EQ(platform::loadMatVariable(zeros, "x"), Value::zeros(1, 1000000));
    Bytes body = arrayHeader(kUint8, 1, 1000, 'u');
    put(body, miUINT8);
    put(body, 1000);
    for (int i = 0; i < 1000; ++i) body.push_back(static_cast<unsigned char>(i % 256));
    body.resize((body.size() + 7) / 8 * 8, 0);
    const fs::path bytes = write("bytes.mat", {matrix(body)});
    const Value u = platform::loadMatVariable(bytes, "u");
    ASSERT_EQ(u.numel(), 1000u);
    EXPECT_EQ(u.real()[0], 0.0);
    EXPECT_EQ(u.real()[255], 255.0);
    EXPECT_EQ(u.real()[256], 0.0);
    EXPECT_EQ(u.real()[999], 999.0 - 768.0);
}

// A project of 32 sources and 350 held results (some 117 000 arrays, 13 MB)
// saves and opens; the same file with its variable compressed by libmatio
// was refused for holding more than 100 000 arrays, "more than a file of
// its size holds". It opens as the project.
TEST_F(MatCost, ACompressedCopyOfASavedProjectOpens) {
    const platform::NamedValues saved{{"project_data", projectValue(32, 350)}, {"version", Value("1")}};
    const fs::path plain = dir / "plain.mat", packed = dir / "packed.mat";
    platform::saveMat(plain, saved);
    mat_t* in = Mat_Open(plain.c_str(), MAT_ACC_RDONLY);
    ASSERT_NE(in, nullptr);
    mat_t* out = Mat_CreateVer(packed.c_str(), nullptr, MAT_FT_MAT5);
    ASSERT_NE(out, nullptr);
    while (matvar_t* v = Mat_VarReadNext(in)) {
        EXPECT_EQ(Mat_VarWrite(out, v, MAT_COMPRESSION_ZLIB), 0);
        Mat_VarFree(v);
    }
    Mat_Close(out);
    Mat_Close(in);
    ASSERT_LT(fs::file_size(packed), fs::file_size(plain));
    EXPECT_EQ(platform::loadMat(packed), saved);
    EXPECT_EQ(platform::loadMatVariable(packed, "version"), Value("1"));
}

// Each array costs some 500 bytes once read beyond its data (libmatio's
// variable with its dimensions and name, the program's value), however few
// bytes it takes in the file: a compressed 1 x 1 850 000 cell of 1 x 1
// doubles each padded to 128 bytes (4 MB compressed, 236 MB inflated) once
// took 1.2 to 1.7 GB and 7 to 10 s. Each array is charged before libmatio
// reads it (the cell's least from its head, each as the walk meets it), so
// the file is refused before libmatio reads any of it.
TEST_F(MatCost, ArraysAreChargedWhatTheyCostOnceRead) {
    constexpr std::uint32_t n = 1850000;
    // The 128-byte arrays: a 64-character name, 18 dimensions of 1, or 72
    // bytes of slack before the number.
    Bytes named = arrayHeader(kDouble, 1, 1, std::string(64, 'a'));
    Bytes dims;
    put(dims, miUINT32); put(dims, 8); put(dims, kDouble); put(dims, 0);
    put(dims, miINT32); put(dims, 72);
    for (int i = 0; i < 18; ++i) put(dims, 1);
    put(dims, miINT8); put(dims, 0);
    Bytes slack = arrayHeader(kDouble, 1, 1);
    for (Bytes* b : {&named, &dims}) {
        put(*b, miDOUBLE); put(*b, 8); put(*b, 0); put(*b, 0x3ff00000);
    }
    put(slack, miDOUBLE); put(slack, 72);
    slack.resize(slack.size() + 72, 0);
    // 4 x 236 804 184 bytes and 100 MB. An array of slack is damaged: its
    // element is larger than its tags and data can be.
    const char* const priced = "holds values that would take more than 1004 MB once read";
    const struct {
        const char* what;
        Bytes unit;
        const char* why;
    } cases[] = {{"a 64-character name", matrix(named), priced},
                 {"18 dimensions", matrix(dims), priced},
                 {"72 bytes of slack", matrix(slack), "is damaged: an array declares more bytes than its data can take"}};
    for (const auto& [what, unit, why] : cases) {
        SCOPED_TRACE(what);
        ASSERT_EQ(unit.size(), 128u);
        const fs::path p = write("cells.mat", {compressedNumberedCell(unit, n)});
        EXPECT_GT(fs::file_size(p), std::size_t{236000000} / 64);
        const std::string error = errorOf(p);
        EXPECT_NE(error.find("The MAT-file '" + p.string() + "' " + why), std::string::npos) << error;
        // Inflated once (its head by the outline too), never handed on.
        EXPECT_LE(platform::inflatedByLastLoad(), 48 + std::size_t{128} * n + (8 << 10)) << error;
    }
    // As many arrays of 1 x 1 doubles unpadded (64 bytes) in a plain cell
    // take what the file holds four times and 100 MB, and are read.
    const Bytes unit = scalar("", 0.5);
    Bytes cell = cellHead(200000, unit.size(), 'x');
    for (int i = 0; i < 200000; ++i) append(cell, unit);
    const fs::path fits = write("fits.mat", {cell});
    const Value v = platform::loadMatVariable(fits, "x");
    ASSERT_EQ(v.numel(), 200000u);
    EXPECT_EQ(v.cells()[199999], Value(0.5));
}

// A save the loader would refuse for what it costs once read is not
// written: a cell of 550 000 numbers (34 MB; 248 MB at its peak once read,
// converting, measured in a process of its own, and charged 265 MB: more
// than the 235 MB four times its bytes and 100 MB allow) keeps the previous
// file and says why. 400 000 of them (180 MB at their peak, within their
// 198 MB) save.
TEST_F(MatCost, ASaveThatWouldCostTooMuchToReadKeepsThePreviousFile) {
    const fs::path p = dir / "p.mat";
    platform::saveMat(p, {{"v", Value(1.0)}});
    Value many = Value::cellArray(1, 550000);
    for (std::size_t i = 1; i <= many.numel(); ++i) many.setCell(i, Value(0.5));
    std::string error = "(no error)";
    try {
        platform::saveMat(p, {{"v", many}});
    } catch (const platform::RuntimeError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("The file '" + p.string() + "' is not written: it would hold values that would take more "
                         "than 235 MB once read"),
              std::string::npos)
        << error;
    EXPECT_EQ(platform::loadMatVariable(p, "v"), Value(1.0));
}

// A genuine compressed file beyond the inflation bound, as a level-5
// writer that compresses writes zeros(1, 1e7) (an 80 MB array in a file of
// some 80 KB; zeros(1, 4e7), 311 KB, is refused as well, only slower to
// make), is refused by that bound, with its figures and why it exists, not
// called damaged: nothing in it is. 8e7 bytes and the array's 56 of head
// and tag, in megabytes begun: 77 MB.
TEST_F(MatCost, AGenuineFileCompressedPastTheInflationBoundIsRefusedNotDamaged) {
    const fs::path p = write("zeros.mat", {compressedZeros(kDouble, 0, miDOUBLE, 8, 1, 10000000)});
    EXPECT_LT(fs::file_size(p), std::size_t{100} << 10);
    const std::string error = errorOf(p);
    EXPECT_NE(error.find("The MAT-file '" + p.string() +
                         "' is refused: a compressed element declares 77 MB of data, more than the 64 MB this "
                         "file may inflate to ("),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
    EXPECT_LT(platform::inflatedByLastLoad(), std::size_t{64} << 10);
}

// Where the elements before one took part of the file's budget, the
// refusal names the budget and what they took, not what is left of it
// ("more than the 0 MB this file may inflate to"): 65 compressed arrays
// of zeros each inflating to 1 MB exactly (its 56 bytes of tags and head
// and 1 048 520 of data), 64 of which take the 64 MB; five of 15 MB, four
// of which take 60.
TEST_F(MatCost, TheInflationRefusalNamesTheFilesBudget) {
    const struct {
        std::size_t elements;
        std::uint32_t numbers; // of each 1 x n double
        const char* why;
    } cases[] = {
        {65, (std::uint32_t{1} << 17) - 7,
         "is refused: its compressed elements would inflate to more than the 64 MB this file may inflate to: "
         "64 MB inflated and an element that declares 1 MB of data (its compressed elements may inflate to 64 "
         "times their bytes, and to 64 MB at least, so that a small file cannot take gigabytes)."},
        {5, 15 * (std::uint32_t{1} << 17) - 7,
         "is refused: its compressed elements would inflate to more than the 64 MB this file may inflate to: "
         "60 MB inflated and an element that declares 15 MB of data ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Bytes element = compressedZeros(kDouble, 0, miDOUBLE, 8, 1, c.numbers);
        const fs::path p = write("parts.mat", std::vector<Bytes>(c.elements, element));
        const std::string error = errorOf(p);
        EXPECT_NE(error.find("The MAT-file '" + p.string() + "' " + c.why), std::string::npos) << error;
    }
}

// libmatio copies a structure's field name into the field's array of every
// element: a 1 x 30 000 structure of one field with a 4 095-character name
// (1.7 MB) holds 30 000 copies of 4 096 bytes, 123 MB, more than the 107 MB
// four times its bytes and 100 MB allow, and is refused before libmatio
// reads it (it took some 125 MB and was read). With a 1 023-character name
// the copies take 31 MB, and the file is read, charged every copy.
TEST_F(MatCost, AFieldNameIsChargedOnceForEveryElement) {
    const fs::path wide = write("wide.mat", {oneFieldStructure(30000, 4096)});
    ASSERT_LT(fs::file_size(wide), std::size_t{1800} << 10);
    const std::string error = errorOf(wide);
    EXPECT_NE(error.find("The MAT-file '" + wide.string() + "' holds values that would take more than 107 MB once read"),
              std::string::npos)
        << error;

    const fs::path narrower = write("narrower.mat", {oneFieldStructure(30000, 1024)});
    const Value x = platform::loadMatVariable(narrower, "x");
    ASSERT_TRUE(x.isStruct());
    ASSERT_EQ(x.numel(), 30000u);
    ASSERT_EQ(x.fieldNames().size(), 1u);
    EXPECT_EQ(x.fieldNames()[0], std::string(1023, 'n'));
    EXPECT_GE(platform::chargedByLastLoad(), std::size_t{30000} * 1024);
}
