// Node and triangle files: what the readers accept, what they refuse and
// with which message, and that what the writers emit reads back exactly.
#include "geometry/surface_files.hpp"

#include "platform/error.hpp"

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
