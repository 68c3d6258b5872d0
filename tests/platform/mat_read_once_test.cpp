// Each variable is handed to libmatio once, in file order, so a load costs
// what the file holds: the bytes the process reads from files (the kernel's
// count, /proc/self/io) stay a small multiple of the file's size however
// many variables it holds. Looking each variable up by name from the first
// read the file's head again for every variable; reading a variable's
// information and then the variable read it twice.
#include "platform/matfile.hpp"

#include <matio.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include "mat_bytes.hpp"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace matbytes;
using platform::Value;

namespace {

// Bytes this process has read through read system calls so far.
std::size_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::size_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    ADD_FAILURE() << "/proc/self/io has no rchar";
    return 0;
}

// A file of n variables of one number each, v0 = 0, v1 = 0.5, ...
void writeNumbers(const fs::path& p, int n) {
    std::vector<Bytes> elements;
    for (int i = 0; i < n; ++i) elements.push_back(scalar('v' + std::to_string(i), 0.5 * i));
    writeFile(p, elements);
}

class MatReadOnce : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tovra_matonce_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

template <class Load>
std::size_t bytesReadBy(Load load) {
    const std::size_t before = bytesRead();
    load();
    return bytesRead() - before;
}

// What reading every variable once costs libmatio: one pass in file order.
std::size_t onePass(const fs::path& p) {
    return bytesReadBy([&] {
        mat_t* mat = Mat_Open(p.c_str(), MAT_ACC_RDONLY);
        ASSERT_NE(mat, nullptr);
        while (matvar_t* var = Mat_VarReadNext(mat)) Mat_VarFree(var);
        Mat_Close(mat);
    });
}

} // namespace

// Files of 500 and 2 000 variables of one number each (the fuzzer took 13 s
// on 850): every variable is read, in file order, with its value, and the
// bytes read for each variable do not grow with their count, where looking
// each name up from the first variable reads four times as much for each
// of four times as many. The whole costs the outline's reading of the file
// (in blocks, the head of every element), the structure check's reading of
// it and one pass of libmatio.
TEST_F(MatReadOnce, EveryVariableIsReadOnceInFileOrder) {
    double perVariable[2] = {};
    const int counts[2] = {500, 2000};
    for (int k = 0; k < 2; ++k) {
        const int n = counts[k];
        SCOPED_TRACE(n);
        const fs::path p = dir / ("numbers" + std::to_string(n) + ".mat");
        writeNumbers(p, n);
        platform::NamedValues values;
        const std::size_t bytes = bytesReadBy([&] { values = platform::loadMat(p); });
        ASSERT_EQ(values.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; i += 37) {
            EXPECT_EQ(values[static_cast<std::size_t>(i)].first, 'v' + std::to_string(i));
            EXPECT_EQ(values[static_cast<std::size_t>(i)].second, Value(0.5 * i));
        }
        EXPECT_LE(bytes, 2 * fs::file_size(p) + onePass(p) + (64 << 10));
        perVariable[k] = static_cast<double>(bytes) / n;
    }
    EXPECT_LT(perVariable[1], 1.5 * perVariable[0]);
}

// One variable by name is one pass of libmatio up to it: the last of 2 000
// costs no more than reading them all once, where reading its information
// first and then the variable passes over the file twice.
TEST_F(MatReadOnce, OneVariableIsLookedUpOnce) {
    const fs::path p = dir / "numbers.mat";
    writeNumbers(p, 2000);
    Value last;
    const std::size_t bytes = bytesReadBy([&] { last = platform::loadMatVariable(p, "v1999"); });
    EXPECT_EQ(last, Value(999.5));
    EXPECT_LE(bytes, fs::file_size(p) + onePass(p) + (64 << 10));
}
