// Node and triangle files: what the readers accept, what they refuse and
// with which message, and that what the writers emit reads back exactly.
#include "geometry/surface_files.hpp"

#include "platform/error.hpp"
#include "platform/program.hpp"

#include "../support/in_child.hpp"
#include "../support/sparse_file.hpp"
#include "../support/text_pieces.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include <unistd.h>

using geometry::NotASurfaceFile;
using geometry::readSurfaceText;
using geometry::SurfaceFileKind;

namespace {

constexpr SurfaceFileKind kNode = SurfaceFileKind::Node;
constexpr SurfaceFileKind kTri = SurfaceFileKind::Triangle;

std::string refusal(std::string_view text, SurfaceFileKind kind) {
    try {
        readSurfaceText(text, kind);
    } catch (const NotASurfaceFile& e) {
        return std::string("kind: ") + e.what();
    } catch (const platform::RuntimeError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SurfaceFiles, ReadsWhatOlderFilesHold) {
    struct Case {
        const char* name;
        const char* text;
        Eigen::MatrixXd rows;
        int warnings;
    };
    Eigen::MatrixXd two(2, 3);
    two << 0, 0, 0, 1, 0, 0;
    Eigen::MatrixXd one(1, 3);
    one << 1.5, -2, 3e-3;
    const Case cases[] = {
        {"marker first", "node=\n0 0 0\n1 0 0\nendnode;", two, 0},
        {"comments before and among, no number for a comment", "//a\n//b\nnode=\n0 0 0\n//c\n1 0 0\nendnode;\n", two, 0},
        {"text after the marker", "node= 2 nodes\n0 0 0\n1 0 0\nendnode;", two, 0},
        {"commas, tabs and several blanks", "node=\n0,0,0\n1\t 0  ,0\nendnode;", two, 0},
        {"CR LF line ends", "node=\r\n0 0 0\r\n1 0 0\r\nendnode;\r\n", two, 0},
        {"anything after the end line", "node=\n0 0 0\n1 0 0\nendnode;\nnode=\n9 9 9\nendnode;", two, 0},
        {"short numbers, signs, exponents", "node=\n+1.5 -2 .3e-2\nendnode;", one, 0},
        {"four numbers keep three and warn", "node=\n1.5 -2 0.003 7\nendnode;", one, 1},
    };
    for (const Case& c : cases) {
        const geometry::SurfaceBlock b = readSurfaceText(c.text, kNode);
        EXPECT_EQ(b.rows, c.rows) << c.name;
        EXPECT_EQ(b.warnings, c.warnings) << c.name;
    }
    const geometry::SurfaceBlock t = readSurfaceText("//mesh\ntriangle=\n1 2 3\n3,2,4 9\nendtriangle;", kTri);
    Eigen::MatrixXd want(2, 3);
    want << 1, 2, 3, 3, 2, 4;
    EXPECT_EQ(t.rows, want);
    EXPECT_EQ(t.warnings, 1);
}

TEST(SurfaceFiles, RefusesDamagedFilesWithAMessageThatSaysWhere) {
    struct Case {
        const char* name;
        const char* text;
        SurfaceFileKind kind;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", kNode, "The node file ends before its \"node=\" line."},
        {"comments only", "//a\n//b\n", kNode, "The node file ends before its \"node=\" line."},
        {"empty first line", "\nnode=\n0 0 0\nendnode;", kNode,
         "Line 1 of the node file: an empty or one-character line before the start marker."},
        {"capital marker", "Node=\n0 0 0\nendnode;", kNode,
         "kind: This is not a node file: line 1 does not begin with \"node=\"."},
        {"blank before the marker", "//x\n node=\n0 0 0\nendnode;", kNode,
         "kind: This is not a node file: line 2 does not begin with \"node=\"."},
        {"a triangle file read as nodes", "triangle=\n1 2 3\nendtriangle;", kNode,
         "kind: This is not a node file: line 1 does not begin with \"node=\"."},
        {"two letters", "no\n", kTri, "kind: This is not a triangle file: line 1 does not begin with \"triangle=\"."},
        {"no end marker", "node=\n0 0 0\n", kNode, "The node file ends before its \"endnode;\" line."},
        {"end marker with a blank", "node=\n0 0 0\nendnode; ", kNode, "Line 3 of the node file: not a list of numbers."},
        {"end marker without semicolon", "node=\n0 0 0\nendnode", kNode,
         "Line 3 of the node file: not a list of numbers."},
        {"no data line", "node=\nendnode;", kNode, "The node file holds no data line."},
        {"two numbers", "node=\n0 0 0\n1 2\nendnode;", kNode, "Line 3 of the node file: holds 2 numbers; 3 are needed."},
        {"empty data line", "node=\n0 0 0\n\nendnode;", kNode,
         "Line 3 of the node file: an empty or one-character line among the data."},
        {"one character", "node=\n0 0 0\n7\nendnode;", kNode,
         "Line 3 of the node file: an empty or one-character line among the data."},
        {"letters among numbers", "node=\n0 0 abc\nendnode;", kNode, "Line 2 of the node file: not a list of numbers."},
        {"letters after the three numbers", "node=\n0 0 0 abc\nendnode;", kNode,
         "Line 2 of the node file: not a list of numbers."},
        {"letters after more numbers", "triangle=\n1 2 3 4 5 x\nendtriangle;", kTri,
         "Line 2 of the triangle file: not a list of numbers."},
        {"an expression is not evaluated", "node=\n1+1 0 0\nendnode;", kNode,
         "Line 2 of the node file: not a list of numbers."},
        {"overflow", "node=\n1e999 0 0\nendnode;", kNode, "Line 2 of the node file: a coordinate is not a finite number."},
        {"node number zero", "triangle=\n0 1 2\nendtriangle;", kTri,
         "Line 2 of the triangle file: node numbers must be whole numbers from 1 up."},
        {"fractional node number", "triangle=\n1 2.5 3\nendtriangle;", kTri,
         "Line 2 of the triangle file: node numbers must be whole numbers from 1 up."},
        {"negative node number", "triangle=\n1 -2 3\nendtriangle;", kTri,
         "Line 2 of the triangle file: node numbers must be whole numbers from 1 up."},
        {"node number beyond any table", "triangle=\n1 2 1e12\nendtriangle;", kTri,
         "Line 2 of the triangle file: node numbers must be whole numbers from 1 up."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text, c.kind), c.message) << c.name;
}

// A coordinate is judged by the value it writes, whatever its exponent looks
// like: 401 digits overflow, 0.(400 zeros)1e5 (about 1e-396) is below the
// smallest double and reads as zero, 1e-310 keeps its subnormal.
TEST(SurfaceFiles, CoordinatesAreJudgedByTheirValue) {
    const std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(refusal("node=\n" + huge + " 0 0\nendnode;", kNode),
              "Line 2 of the node file: a coordinate is not a finite number.");
    EXPECT_EQ(refusal("node=\n0 -" + huge + ".25 0\nendnode;", kNode),
              "Line 2 of the node file: a coordinate is not a finite number.");
    const std::string tiny = "0." + std::string(400, '0') + "1e5";
    const geometry::SurfaceBlock b = readSurfaceText("node=\n" + tiny + " 1e-310 -" + tiny + "\nendnode;", kNode);
    ASSERT_EQ(b.rows.rows(), 1);
    EXPECT_EQ(b.rows(0, 0), 0.0);
    EXPECT_EQ(b.rows(0, 1), 1e-310);
    EXPECT_EQ(b.rows(0, 2), 0.0);
    EXPECT_TRUE(std::signbit(b.rows(0, 2)));
}

TEST(SurfaceFiles, TrianglesMustNameNodesOfTheirSurface) {
    Eigen::MatrixXd t(2, 3);
    t << 1, 2, 3, 2, 3, 4;
    EXPECT_NO_THROW(geometry::requireTrianglesWithin(t, 4));
    try {
        geometry::requireTrianglesWithin(t, 3);
        ADD_FAILURE() << "a triangle naming node 4 of 3 passed";
    } catch (const platform::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Triangle 2 names node 4, but the surface has 3 nodes.");
    }
}

TEST(SurfaceFiles, WritersEmitTheLayoutTheReadersRead) {
    geometry::Nodes P(2, 3);
    P << 1, 2, 3, 0.5, -0.25, 1e-7;
    EXPECT_EQ(geometry::nodeFileText(P), "node=\n1 2 3\n0.5 -0.25 1e-07\nendnode;");
    geometry::Triangles T(1, 3);
    T << 1, 2, 1;
    EXPECT_EQ(geometry::triangleFileText(T), "triangle=\n1 2 1\nendtriangle;");
    EXPECT_EQ(geometry::contourFileText(), "contour=\n3\n4\n5 \nendcontour;");
    EXPECT_THROW(geometry::nodeFileText(geometry::Nodes(0, 3)), platform::RuntimeError);
    EXPECT_THROW(geometry::triangleFileText(geometry::Triangles(0, 3)), platform::RuntimeError);
}

// Coordinates that need all 17 digits, tiny and huge magnitudes and -0 come
// back bit for bit.
TEST(SurfaceFiles, ExportedCoordinatesReadBackExactly) {
    std::mt19937_64 rng(27);
    std::uniform_real_distribution<double> u(-1, 1);
    geometry::Nodes P(200, 3);
    for (Eigen::Index i = 0; i < P.rows(); ++i)
        for (int c = 0; c < 3; ++c) P(i, c) = u(rng) * std::pow(10.0, static_cast<int>(i % 40) - 20);
    P.row(0) << 0.1, 1.0 / 3.0, -0.0;
    P.row(1) << std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), -1e-300;
    const geometry::SurfaceBlock b = readSurfaceText(geometry::nodeFileText(P), kNode);
    ASSERT_EQ(b.rows.rows(), P.rows());
    EXPECT_EQ(b.warnings, 0);
    for (Eigen::Index i = 0; i < P.rows(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(b.rows(i, c)), std::bit_cast<std::uint64_t>(P(i, c)))
                << "row " << i << " column " << c;
}

TEST(SurfaceFiles, FilesOnDisk) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "nodes.txt";
    geometry::Nodes P(1, 3);
    P << 1, 2, 3;
    geometry::writeTextFile(path, geometry::nodeFileText(P));
    EXPECT_EQ(geometry::readSurfaceFile(path, kNode).rows, P);
    // A file that cannot be read says why, in the system's words.
    try {
        geometry::readSurfaceFile(dir / "missing.txt", kNode);
        ADD_FAILURE() << "a missing file was read";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot read the file " + (dir / "missing.txt").string() + ": No such file or directory.");
    }
    // A folder picked as a node file is said to be one.
    try {
        geometry::readSurfaceFile(dir, kNode);
        ADD_FAILURE() << "a folder was read as a node file";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), dir.string() + " is a folder, not a node file.");
    }
    EXPECT_THROW(geometry::writeTextFile(dir / "no_such_folder" / "x.txt", "x"), platform::RuntimeError);
    std::filesystem::remove_all(dir);
}

// A surface file past the file-size limit (`ulimit -f`) is refused naming
// the limit, which is the cause, not as a file "too large"; the previous
// file stays.
TEST(SurfaceFiles, AFileSizeLimitThatStopsAWriteIsNamed) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_limit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "nodes.txt";
    std::ofstream(path) << "previous";
    const std::string message = testsupport::inChild([&] {
        testsupport::limitFileSize(1000);
        platform::setStartDispositions();
        return testsupport::errorOf([&] { geometry::writeTextFile(path, std::string(5000, 'x')); });
    });
    EXPECT_EQ(message, "The file '" + path.string() +
                           "' could not be written completely: it would take more than the file-size limit of 1000 "
                           "bytes (ulimit -f) lets a file take.");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
    std::filesystem::remove_all(dir);
}

// A node file saved through a link (one the user keeps to a file elsewhere)
// is the linked file, and the link stays a link.
TEST(SurfaceFiles, WritingThroughALinkWritesTheLinkedFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_link_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream linked(dir / "linked");
        linked << "old nodes";
    }
    std::filesystem::create_symlink(dir / "linked", dir / "nodes.txt");
    geometry::Nodes P(1, 3);
    P << 1, 2, 3;
    geometry::writeTextFile(dir / "nodes.txt", geometry::nodeFileText(P));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "nodes.txt"));
    EXPECT_EQ(geometry::readSurfaceFile(dir / "linked", kNode).rows, P);
    std::filesystem::remove_all(dir);
}

// A file picked by mistake (a disk image, a video) is refused by its size
// before a byte of it is read, naming the file, its size and the bound.
TEST(SurfaceFiles, AFileLargerThanAnyMeshIsRefusedAtOnce) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_huge_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "huge.txt";
    ASSERT_TRUE(testsupport::makeSparseFile(path, testsupport::kTwoGiB));
    for (const auto& [kind, name] : {std::pair{kNode, "a node file"}, std::pair{kTri, "a triangle file"}}) {
        const std::uint64_t before = testsupport::bytesReadSoFar();
        try {
            geometry::readSurfaceFile(path, kind);
            ADD_FAILURE() << "a 2 GB file was read as " << name;
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read the file " + path.string() +
                                                 ": it holds 2048 MB (2147483648 bytes), more than the 512 MB "
                                                 "(536870912 bytes) " + name + " may hold.");
        }
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal) << name;
    }
    std::filesystem::remove_all(dir);
}

// A node file within its bound whose rows the process cannot hold (here
// under an address-space limit) is said to be one, naming the file, not
// shown as std::bad_alloc. The sanitizers reserve terabytes of address
// space, so only the plain build can set such a limit.
TEST(SurfaceFiles, ANodeFileWhoseRowsDoNotFitInMemoryIsSaidToBeOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_memory_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "nodes.txt";
    {
        // 16 MB of text, 2.8 million nodes: 67 MB of rows.
        std::string text = "node=\n";
        while (text.size() < (std::size_t{16} << 20)) text += "0 0 0\n";
        std::ofstream(path, std::ios::binary) << text << "endnode;";
    }
    const std::string message = testsupport::inChild([&] {
        // Room for the text, not for its rows.
        if (!testsupport::limitAddressSpace(std::uint64_t{40} << 20)) return std::string("(no limit)");
        return testsupport::errorOf([&] { geometry::readSurfaceFile(path, kNode); });
    });
    EXPECT_EQ(message, "There is not enough memory to read the file '" + path.string() + "', of " +
                           platform::sizeText(std::filesystem::file_size(path)) + ".");
    std::filesystem::remove_all(dir);
#endif
}

// A file within the bound but of another kind (a disk image of 512 MB, a
// node file picked as triangles) is refused by its first line, read from
// its head: the reader's own message, having read a few KB, not the file.
TEST(SurfaceFiles, AFileOfAnotherKindIsRefusedByItsHead) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_head_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char* head;
        SurfaceFileKind kind;
        const char* message;
    } cases[] = {
        {"", kNode, "This is not a node file: line 1 does not begin with \"node=\"."},
        {"", kTri, "This is not a triangle file: line 1 does not begin with \"triangle=\"."},
        {"//a\n//b\nnode\n", kNode, "This is not a node file: line 3 does not begin with \"node=\"."},
        {"node=\n1 2 3\n", kTri, "This is not a triangle file: line 1 does not begin with \"triangle=\"."},
        {"//x\n\n", kNode, "Line 2 of the node file: an empty or one-character line before the start marker."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const auto path = dir / "big.txt";
        ASSERT_TRUE(testsupport::makeSparseFile(path, 512 * platform::kMiB, c.head));
        const std::uint64_t before = testsupport::bytesReadSoFar();
        try {
            geometry::readSurfaceFile(path, c.kind);
            ADD_FAILURE() << "a file of another kind was read";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(dynamic_cast<const NotASurfaceFile*>(&e) != nullptr,
                      std::string_view(c.message).starts_with("This is not"));
        }
        EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    }
    std::filesystem::remove_all(dir);
}

// The rows go straight into their matrix, and the file's text is not held
// beside them: a node file of the narrowest rows ("1 2 3", 6 bytes a row
// for 24 bytes of matrix) reads in an address space of four times the file
// and 16 MB, with pieces of 64 KB (holding the text beside the matrix would
// take five times the file). The sanitizers reserve terabytes of address
// space, so only the plain build can set such a limit.
TEST(SurfaceFiles, TheRowsOfANodeFileFitInFourTimesItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const testsupport::SmallTextPieces small(64 * 1024);
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_rows_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "nodes.txt";
    constexpr std::size_t kRows = (std::size_t{32} << 20) / 6;
    {
        std::ofstream out(path, std::ios::binary);
        out << "node=\n";
        std::string block;
        for (int i = 0; i < 4096; ++i) block += "1 2 3\n";
        for (std::size_t r = 0; r < kRows; r += 4096) out.write(block.data(), static_cast<std::streamsize>(6 * std::min<std::size_t>(4096, kRows - r)));
        out << "endnode;";
    }
    const std::uint64_t size = std::filesystem::file_size(path);
    const std::string got = testsupport::inChild([&] {
        if (!testsupport::limitAddressSpace(4 * size + 16 * platform::kMiB)) return std::string("(no limit)");
        const std::string message = testsupport::errorOf([&] {
            const geometry::SurfaceBlock b = geometry::readSurfaceFile(path, kNode);
            if (static_cast<std::size_t>(b.rows.rows()) != kRows || b.rows.row(kRows / 2) != Eigen::RowVector3d(1, 2, 3))
                TOVRA_RAISE("wrong rows");
        });
        return message;
    });
    EXPECT_EQ(got, "(no error)");
    std::filesystem::remove_all(dir);
#endif
}

// Comments that run past a piece of text (before the start line, or among
// the rows) are walked over like any other: the rows are those of the
// block, however long the comments, and no walk looks at text given back.
// With pieces of 4 KB, the comments pass several; one file passes the
// program's own first piece.
TEST(SurfaceFiles, CommentsLongerThanAPieceOfTextAreWalkedOver) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_comments_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "surface.txt";
    {
        std::ofstream(path, std::ios::binary) << testsupport::commentLines(platform::kTextPieceBytes + 4096)
                                              << "node=\n0 0 0\n1 0 0\nendnode;";
        EXPECT_EQ(geometry::readSurfaceFile(path, kNode).rows, (Eigen::MatrixXd(2, 3) << 0, 0, 0, 1, 0, 0).finished());
    }
    const testsupport::SmallTextPieces small(4096);
    const std::string past = testsupport::commentLines(5 * 4096 + 100);
    const struct {
        const char* name;
        SurfaceFileKind kind;
        std::string text;
        Eigen::MatrixXd rows;
    } cases[] = {
        {"nodes after the comments", kNode, past + "node=\n0 0 0\n1 0 0\n0 1 0\nendnode;",
         (Eigen::MatrixXd(3, 3) << 0, 0, 0, 1, 0, 0, 0, 1, 0).finished()},
        {"comments among the nodes", kNode, "node=\n0 0 0\n" + past + "1 0 0\n0 1 0\nendnode;\n",
         (Eigen::MatrixXd(3, 3) << 0, 0, 0, 1, 0, 0, 0, 1, 0).finished()},
        {"triangles after the comments", kTri, past + "triangle=\n1 2 3\n2 3 4\nendtriangle;\n",
         (Eigen::MatrixXd(2, 3) << 1, 2, 3, 2, 3, 4).finished()},
        {"comments among the triangles", kTri, "triangle=\n1 2 3\n" + past + "2 3 4\nendtriangle;",
         (Eigen::MatrixXd(2, 3) << 1, 2, 3, 2, 3, 4).finished()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(geometry::readSurfaceFile(path, c.kind).rows, c.rows);
    }
    std::filesystem::remove_all(dir);
}

// A file written over in place or cut while it is read (here between two
// pieces of the walk that parses its rows) is refused as changed, whatever
// it keeps: written over, its size and its row count; cut, not for the
// line the cut left last. A new version put at its name is not the open
// file: what was opened is read whole.
TEST(SurfaceFiles, AFileChangedWhileItIsReadIsRefused) {
    using testsupport::FileChange;
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_changed_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "surface.txt";
    const std::string nodes = testsupport::rowsBetween("node=\n", "1 0 2\n", 4096, "endnode;\n");
    const std::string newNodes = testsupport::rowsBetween("node=\n", "1 1 2\n", 4096, "endnode;\n");
    const std::string triangles = testsupport::rowsBetween("triangle=\n", "1 2 3\n", 4096, "endtriangle;\n");
    const std::string newTriangles = testsupport::rowsBetween("triangle=\n", "3 2 1\n", 4096, "endtriangle;\n");
    const struct {
        const char* name;
        SurfaceFileKind kind;
        FileChange change;
        const char* message; // nullptr: read as opened
    } cases[] = {
        {"nodes written over", kNode, FileChange::WrittenOver,
         "The node file changed while it was read; read it again once it is written."},
        {"nodes cut", kNode, FileChange::Cut, "The node file changed while it was read; read it again once it is written."},
        {"nodes cut to zero", kNode, FileChange::CutToZero,
         "The node file changed while it was read; read it again once it is written."},
        {"triangles written over", kTri, FileChange::WrittenOver,
         "The triangle file changed while it was read; read it again once it is written."},
        {"triangles cut", kTri, FileChange::Cut,
         "The triangle file changed while it was read; read it again once it is written."},
        {"nodes renamed over", kNode, FileChange::RenamedOver, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& text = c.kind == kNode ? nodes : triangles;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const testsupport::ChangeBetweenPieces change(path, c.change, c.kind == kNode ? newNodes : newTriangles, 2,
                                                      text.size() / 2);
        geometry::SurfaceBlock block;
        const std::string message = testsupport::errorOf([&] { block = geometry::readSurfaceFile(path, c.kind); });
        EXPECT_TRUE(change.made());
        if (!c.message) {
            EXPECT_EQ(message, "(no error)");
            EXPECT_EQ(block.rows, readSurfaceText(text, c.kind).rows);
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
    std::filesystem::remove_all(dir);
}

// A line that cannot be a row (empty, or shorter than three numbers) is
// refused where it stands, before anything is reserved for the lines after
// it: `node=` and 8 MB of empty lines is refused for its line 2 within four
// times the file and 100 MB (the count of the lines below it would reserve
// 192 MB). The first line that is no row is the one named, also where a
// line above it is a row that only its numbers rule out. The sanitizers
// reserve terabytes of address space, so only the plain build can set such
// a limit.
TEST(SurfaceFiles, ALineThatCannotBeARowIsRefusedBeforeTheRowsAreReserved) {
    EXPECT_EQ(refusal("node=\n0 0 0\n1 x 0\n\n1 1 1\nendnode;", kNode), "Line 3 of the node file: not a list of numbers.");
    EXPECT_EQ(refusal("node=\n0 0 0\n1 1e999 0\n7\nendnode;", kNode),
              "Line 3 of the node file: a coordinate is not a finite number.");
    EXPECT_EQ(refusal("triangle=\n1 2 3\n1 2 0\n\nendtriangle;", kTri),
              "Line 3 of the triangle file: node numbers must be whole numbers from 1 up.");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_surface_empty_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "surface.txt";
    const struct {
        SurfaceFileKind kind;
        const char* start;
        const char* end;
        const char* message;
    } cases[] = {
        {kNode, "node=\n", "endnode;", "Line 2 of the node file: an empty or one-character line among the data."},
        {kTri, "triangle=\n", "endtriangle;",
         "Line 2 of the triangle file: an empty or one-character line among the data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::ofstream(path, std::ios::binary) << c.start << std::string(8 * platform::kMiB, '\n') << c.end;
        const std::uint64_t size = std::filesystem::file_size(path);
        const std::string message = testsupport::inChild([&] {
            if (!testsupport::limitAddressSpace(4 * size + 100 * platform::kMiB)) return std::string("(no limit)");
            return testsupport::errorOf([&] { geometry::readSurfaceFile(path, c.kind); });
        });
        EXPECT_EQ(message, c.message);
    }
    std::filesystem::remove_all(dir);
#endif
}
