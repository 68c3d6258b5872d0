// Damaged and hostile MAT-files, each made from a file this code wrote: the
// bytes a damage touches are found by the level-5 layout (128-byte header,
// then 8-byte tags; a matrix holds its flags, dimensions, name and data).
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "platform/program.hpp"
#include "mat_error.hpp"
#include "platform/replace_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/in_child.hpp"
#include "../support/sparse_file.hpp"
#include "../support/stream_deflater.hpp"
#include "../support/test_folder.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::Dims;
using platform::Value;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void setU32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offsets in a file of one top-level matrix with a one-letter name, as this
// writer lays it out (little-endian).
constexpr std::size_t kMatrixTag = 128, kFlags = 144, kDims = 160;

using mattest::errorOf;

class MatDamageTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = testsupport::folderForThisTest("tovra_matdamage");
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The bytes of a saved single variable `v`, after checking the layout the
    // patches rely on.
    Bytes saved(const Value& v) {
        platform::saveMat(dir / "good.mat", {{"v", v}});
        Bytes b = readBytes(dir / "good.mat");
        EXPECT_EQ(u32(b, kMatrixTag), 14u);
        EXPECT_EQ(u32(b, kFlags - 8), 6u);
        EXPECT_EQ(u32(b, kDims - 8), 5u);
        return b;
    }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
};

} // namespace

TEST_F(MatDamageTest, FilesCutShortAreRefused) {
    Value big = Value::zeros(1, 1000);
    for (std::size_t i = 1; i <= 1000; ++i) big.set(1, i, static_cast<double>(i));
    platform::saveMat(dir / "good.mat", {{"a", Value(1.0)}, {"big", big}});
    const Bytes whole = readBytes(dir / "good.mat");
    // A few bytes, most of the last matrix, its tag alone, half the header.
    for (std::size_t cut : {std::size_t{3}, std::size_t{8}, std::size_t{16}, std::size_t{7000}, whole.size() - 200,
                            whole.size() - 60}) {
        const Bytes part(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
        writeBytes(dir / "cut.mat", part);
        const std::string error = errorOf(dir / "cut.mat");
        // What is left of a file cut into its header is no MAT-file at all.
        EXPECT_NE(error.find(part.size() < 128 ? "not a MAT-file" : "damaged"), std::string::npos) << "cut by " << cut;
        EXPECT_THROW((void)platform::loadMatVariable(dir / "cut.mat", "big"), platform::RuntimeError) << cut;
    }
}

// A whole file run on by zeros (a sync cut short over a file of holes):
// refused by the tag after its last array, without reading the rest.
TEST_F(MatDamageTest, AFileRunOnByZerosIsRefusedWithoutReadingTheRest) {
    platform::saveMat(dir / "long.mat", {{"a", Value(1.0)}});
    const std::uintmax_t whole = fs::file_size(dir / "long.mat");
    ASSERT_EQ(::truncate((dir / "long.mat").c_str(), static_cast<off_t>(testsupport::kTwoGiB)), 0);
    const std::uint64_t before = testsupport::bytesReadSoFar();
    EXPECT_EQ(errorOf(dir / "long.mat"),
              "The MAT-file '" + (dir / "long.mat").string() + "' is damaged: the file holds an element that is no array.");
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    // Cut back to its arrays, it reads as saved.
    ASSERT_EQ(::truncate((dir / "long.mat").c_str(), static_cast<off_t>(whole)), 0);
    EXPECT_EQ(platform::loadMatVariable(dir / "long.mat", "a").scalar(), 1.0);
}

TEST_F(MatDamageTest, DataShorterThanTheDimensionsAreRefused) {
    // Dimensions raised over data that stay as they were, for each class that
    // copies its data by the dimensions.
    const std::vector<std::pair<const char*, Value>> cases{
        {"text", Value("abc")},
        {"double", Value::row({1, 2, 3})},
        {"complex", Value::fromColumnMajor(1, 3, {1, 2, 3}, {4, 5, 6})},
        {"logical", Value::logicalArray({1, 3}, {1, 0, 1})},
        {"cell", Value::cellRow({Value(1.0), Value(2.0), Value(3.0)})},
    };
    for (const auto& [what, value] : cases) {
        Bytes b = saved(value);
        ASSERT_EQ(u32(b, kDims + 4), 3u) << what;
        setU32(b, kDims + 4, 100);
        writeBytes(dir / "short.mat", b);
        EXPECT_NE(errorOf(dir / "short.mat").find("damaged"), std::string::npos) << what;
    }
}

TEST_F(MatDamageTest, LogicalComplexArraysAreRefused) {
    Bytes b = saved(Value::logicalArray({1, 4}, {1, 0, 1, 1}));
    ASSERT_TRUE(u32(b, kFlags) & 0x200);
    setU32(b, kFlags, u32(b, kFlags) | 0x800);
    writeBytes(dir / "bad.mat", b);
    EXPECT_NE(errorOf(dir / "bad.mat").find("logical and complex"), std::string::npos);
}

TEST_F(MatDamageTest, DeclaredCountsAreBoundedByTheFile) {
    struct Case {
        const char* what;
        Value value;
        std::vector<std::uint32_t> dims;
    };
    const std::vector<Case> cases{
        {"cell of 1e8", Value::cellRow({Value(1.0)}), {1, 100000000}},
        {"cell of 2e9", Value::cellRow({Value(1.0)}), {1, 2000000000}},
        {"double of 2e9", Value(1.0), {2000000000, 1}},
        {"struct of 2e9", Value::structScalar({"x"}, {Value(1.0)}), {1, 2000000000}},
        {"product overflows", Value::cellArray(Dims{1, 1, 2}), {0x7fffffff, 0x7fffffff, 0x7fffffff}},
    };
    for (const auto& c : cases) {
        Bytes b = saved(c.value);
        ASSERT_EQ(u32(b, kDims - 4), 4 * c.dims.size()) << c.what;
        for (std::size_t i = 0; i < c.dims.size(); ++i) setU32(b, kDims + 4 * i, c.dims[i]);
        writeBytes(dir / "huge.mat", b);
        EXPECT_NE(errorOf(dir / "huge.mat").find("damaged"), std::string::npos) << c.what;
    }
}

// A file of one compressed element: the 128-byte header of a saved file,
// then the element holding `inner` followed by `zeros` zero bytes, deflated
// as it goes (the whole inflated text is never held here either).
Bytes compressedFile(const Bytes& header, const Bytes& inner, std::size_t zeros) {
    testsupport::StreamDeflater z;
    const Bytes block(1 << 20, 0);
    z.feed(inner);
    for (std::size_t left = zeros; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        z.feed(block.data(), n);
        left -= n;
    }
    const Bytes packed = z.finish();
    // The file at its final size, filled in place: g++ 12 at -O3 cannot
    // follow inserts after a copied header and warns of reads past its end.
    const std::uint32_t tag[2] = {15, static_cast<std::uint32_t>(packed.size())};
    Bytes file(128 + sizeof tag + packed.size());
    std::copy_n(header.begin(), 128, file.begin());
    std::memcpy(file.data() + 128, tag, sizeof tag);
    std::copy(packed.begin(), packed.end(), file.begin() + 128 + sizeof tag);
    return file;
}

// A compressed element is held to what it declares and to a budget that
// grows with the file, and is refused before it is inflated whole: the
// inflated byte count the loader reports stays far below the sizes these
// few-hundred-kilobyte files would inflate to.
TEST_F(MatDamageTest, CompressedElementsAreBoundedBeforeTheyAreInflated) {
    // The saved scalar 2.5: matrix tag, flags, dims 1 x 1, name, data tag
    // and its 8 bytes, 64 bytes in all from offset 128.
    const Bytes scalar = saved(Value(2.5));
    ASSERT_EQ(scalar.size(), 192u);
    ASSERT_EQ(u32(scalar, kMatrixTag + 4), 56u);
    const Bytes element(scalar.begin() + 128, scalar.end());
    const std::size_t kData = 48; // the data tag, counted inside `element`
    ASSERT_EQ(u32(element, kData), 9u);

    // A column of 40 million zeros, declared and inflating to 320 MB.
    const std::uint32_t n = 40000000;
    Bytes column = element;
    setU32(column, 4, 48 + 8 * n);
    setU32(column, kDims - 128, n);
    setU32(column, kData + 4, 8 * n);
    // (Erased rather than resized: GCC 12 at -O3 with the sanitizers cannot
    // see the size is over 8 and reports the shrink as a huge memset.)
    column.erase(column.end() - 8, column.end());
    // The scalar whose stream goes on with 300 MB of zeros it never declared.
    // And a scalar declaring a billion elements in its 56 bytes.
    Bytes billion = element;
    setU32(billion, kDims - 128, 1000000000);

    struct Case {
        const char* what;
        Bytes file;
        const char* why;
    };
    const Case cases[] = {
        {"320 MB declared", compressedFile(scalar, column, std::size_t{8} * n),
         "a compressed element declares 306 MB of data, more than the 64 MB this file may inflate to"},
        {"300 MB past its end", compressedFile(scalar, element, std::size_t{300} << 20),
         "a compressed element inflates to more than it declares"},
        {"a billion elements", compressedFile(scalar, billion, 0),
         "an array declares more elements than the file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.file.size(), std::size_t{400} << 10);
        writeBytes(dir / "z.mat", c.file);
        const std::string error = errorOf(dir / "z.mat");
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_LT(platform::inflatedByLastLoad(), std::size_t{64} << 10);
    }

    // A whole compressed element is read as the value it holds: its head is
    // inflated by the outline (here the whole 64 bytes), its tag for the
    // size it declares, which the file's bounds count, then the 64 bytes of
    // the array.
    writeBytes(dir / "ok.mat", compressedFile(scalar, element, 0));
    const auto back = platform::loadMat(dir / "ok.mat");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].second, Value(2.5));
    EXPECT_EQ(platform::inflatedByLastLoad(), 64u + 8u + 64u);
}

TEST_F(MatDamageTest, HdfBasedFilesAreRefusedByName) {
    Bytes b = saved(Value(1.0));
    b[124] = 0x00;
    b[125] = 0x02; // version 0x0200
    writeBytes(dir / "v73.mat", b);
    EXPECT_NE(errorOf(dir / "v73.mat").find("HDF5"), std::string::npos) << errorOf(dir / "v73.mat");
}

TEST_F(MatDamageTest, ASaveThatRunsOutOfSpaceKeepsThePreviousFile) {
    const Value before = Value::row({1, 2, 3});
    platform::saveMat(dir / "p.mat", {{"v", before}});
    const Value after = Value::zeros(100, 100);
    platform::saveMat(dir / "measure.mat", {{"v", after}});
    const auto need = fs::file_size(dir / "measure.mat");
    fs::remove(dir / "measure.mat");
    // A file size limit makes the writes fail without root; the child
    // reports 0 when the save raised, 1 when it claimed success.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testsupport::limitFileSize(need - 100);
        platform::setStartDispositions();
        int code = 1;
        try {
            platform::saveMat(dir / "p.mat", {{"v", after}});
        } catch (const platform::RuntimeError&) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    EXPECT_EQ(platform::loadMatVariable(dir / "p.mat", "v"), before);
    EXPECT_EQ(entries(), 1u) << "a temporary file was left behind";
}

TEST_F(MatDamageTest, SaveWritesThroughNoPlantedLinkAndKeepsTheMode) {
    platform::saveMat(dir / "p.mat", {{"v", Value(1.0)}});
    ASSERT_EQ(::chmod((dir / "p.mat").c_str(), 0600), 0);
    // Links at the names a save beside p.mat could once be expected to use.
    std::ofstream(dir / "victim") << "keep me";
    fs::create_symlink(dir / "victim", dir / (".p.mat.tmp" + std::to_string(::getpid())));
    platform::saveMat(dir / "p.mat", {{"v", Value(2.0)}});
    EXPECT_EQ(platform::loadMatVariable(dir / "p.mat", "v"), Value(2.0));
    std::ifstream victim(dir / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "p.mat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A new file gets the mode of any file created under the umask.
    const mode_t mask = ::umask(022);
    platform::saveMat(dir / "new.mat", {{"v", Value(3.0)}});
    ::umask(mask);
    ASSERT_EQ(::stat((dir / "new.mat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A link swapped in at the fresh file's name after it was created is never
// written through, by the MAT-file writer nor by a text save; the save is
// refused and the previous file stays.
TEST_F(MatDamageTest, ALinkSwappedInBeforeTheWriteIsNotWrittenThrough) {
    platform::saveMat(dir / "p.mat", {{"v", Value(1.0)}});
    std::ofstream(dir / "p.txt") << "old text";
    std::ofstream(dir / "victim") << "keep me";
    std::vector<fs::path> swapped;
    platform::replace_hooks::setBeforeWrite([&](const fs::path& fresh) {
        fs::remove(fresh);
        fs::create_symlink(dir / "victim", fresh);
        swapped.push_back(fresh);
    });
    EXPECT_THROW(platform::saveMat(dir / "p.mat", {{"v", Value(2.0)}}), platform::RuntimeError);
    EXPECT_THROW(platform::replaceWithText(dir / "p.txt", "new text"), platform::RuntimeError);
    platform::replace_hooks::setBeforeWrite({});
    EXPECT_EQ(swapped.size(), 2u);
    std::ifstream victim(dir / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
    EXPECT_EQ(platform::loadMatVariable(dir / "p.mat", "v"), Value(1.0));
    std::ifstream text(dir / "p.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), "old text");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "victim")));
    EXPECT_EQ(entries(), 3u) << "a temporary file or link was left behind";
}

TEST_F(MatDamageTest, SavedNanAndEmptiesProveThemselves) {
    // The read-back proof must accept everything a project holds.
    const double nan = std::nan("");
    const Value v = Value::cellRow({Value::row({nan, 1.0}), Value::fromColumnMajor(1, 1, {nan}, {nan}),
                                    Value::structArray(Dims{0, 0}, {"a"}, {}), Value::cellArray(0, 0),
                                    Value::emptyText(), Value()});
    EXPECT_NO_THROW(platform::saveMat(dir / "p.mat", {{"v", v}}));
}

// A sync tool or a second program may rename a file over the name between
// the structure check and libmatio's reading. What libmatio reads is the
// very bytes that were checked: a whole v = 1.5 loads as itself though a
// cut file (v declared 1 x 2 with one double, refused alone) is renamed
// over it after the check; read by its name again, libmatio made up a
// second number and reported success.
TEST_F(MatDamageTest, AFileRenamedOverTheNameAfterTheCheckIsNotRead) {
    const Bytes whole = saved(Value(1.5));
    Bytes cut = whole;
    setU32(cut, kDims + 4, 2);
    writeBytes(dir / "cut.mat", cut);
    EXPECT_NE(errorOf(dir / "cut.mat").find("fewer data than its dimensions need"), std::string::npos)
        << errorOf(dir / "cut.mat");
    const fs::path p = dir / "p.mat";
    struct Unhook {
        ~Unhook() { platform::mat_hooks::setAfterCheck(nullptr); }
    } unhook;
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "loadMat" : "loadMatVariable");
        writeBytes(p, whole);
        writeBytes(dir / "next.mat", cut);
        int ran = 0;
        platform::mat_hooks::setAfterCheck([&](const fs::path& file) {
            ++ran;
            fs::rename(dir / "next.mat", file);
        });
        const Value v = all ? platform::loadMat(p).at(0).second : platform::loadMatVariable(p, "v");
        platform::mat_hooks::setAfterCheck(nullptr);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(v, Value(1.5));
        EXPECT_EQ(readBytes(p), cut) << "the hook did not put the cut file in place";
    }
}
