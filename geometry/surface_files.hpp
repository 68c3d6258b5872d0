// Surface text files: the node file and the triangle file of one reflecting
// surface, and the contour file the export writes beside them.
//
//   //comment lines (optional, also among the data lines)
//   node=            (or "triangle="; text after the marker is ignored)
//   x y z            (one line per node, or three 1-based node numbers)
//   endnode;         (or "endtriangle;", the whole line)
//
// Pure functions on text, no window: the readers return the block or raise a
// RuntimeError whose message says what is wrong and where, so a damaged file
// never reaches a row. The writers emit every coordinate with round-trip
// precision, so what is exported reads back to the same doubles.
#pragma once

#include "geometry/mesh.hpp"

#include "platform/error.hpp"
#include "platform/read_file.hpp"

#include <Eigen/Dense>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace geometry {

enum class SurfaceFileKind { Node, Triangle };

// The rows of a block in file order, three columns, with the count of data
// lines that held more than three numbers (only the first three are kept).
struct SurfaceBlock {
    Eigen::MatrixXd rows;
    int warnings = 0;
};

// Raised when the first line after the leading comments does not begin with
// the kind's start marker: the file is of another kind, not damaged.
class NotASurfaceFile : public platform::RuntimeError {
public:
    using platform::RuntimeError::RuntimeError;
};

// The block of `text`. A data line is a list of decimal numbers separated by
// blanks, tabs or commas (platform::decimalNumbers); anything else on it makes it unreadable. Refused:
// a line shorter than two characters, a data line with fewer than three
// numbers, the end of the text before the end marker, no data line; node
// coordinates that are not finite; node numbers that are not whole numbers
// from 1 up. Line ends may be LF or CR LF.
SurfaceBlock readSurfaceText(std::string_view text, SurfaceFileKind kind);
// The same on a file's whole content; a file that cannot be read, or larger
// than its kind's bound, raises, naming the file.
SurfaceBlock readSurfaceFile(const std::filesystem::path& path, SurfaceFileKind kind);

// The largest node or triangle file read: the program's largest mesh (200
// rings: 120 601 nodes, 9 MB at the widest line, 240 000 triangles, 5 MB)
// fifty times over; 7 million nodes at the widest line, 14 million
// triangles, whose incident fields alone need gigabytes a source.
inline constexpr platform::SizeBound kNodeFileBound{512 * platform::kMiB, "a node file"};
inline constexpr platform::SizeBound kTriangleFileBound{512 * platform::kMiB, "a triangle file"};

// Refuses a triangle table that names a node above `nodeCount`, with a
// message naming the first such triangle.
void requireTrianglesWithin(const Eigen::MatrixXd& triangles, Eigen::Index nodeCount);

// The whole file text, as the export writes it: marker, one line per row,
// end marker with no line end after it. An empty table is refused (the
// readers would refuse the file).
std::string nodeFileText(const Nodes& P);
std::string triangleFileText(const Triangles& T);
// The fixed contour file: "contour=", 3, 4, "5 ", "endcontour;".
std::string contourFileText();

// Writes `text` to `path` (replacing it); raises when the file cannot be
// written.
void writeTextFile(const std::filesystem::path& path, const std::string& text);

} // namespace geometry
