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
// 0.4 to 0.6 GB once read: libmatio's copy and the program's value may take
// three times what the file holds once inflated (here 60 000 192 bytes)
// and 64 MB more, 236 MB. uint8 and char data (9 and 5 bytes an element)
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
    const char* const widened = "holds values that would take more than 236 MB once read";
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
