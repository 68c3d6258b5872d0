#include "geometry/surface_files.hpp"

#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"

#include "platform/text.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace geometry {

namespace {

struct Markers {
    std::string_view start;
    std::string_view end;
    const char* what; // "node file", "triangle file"
};

Markers markersOf(SurfaceFileKind kind) {
    if (kind == SurfaceFileKind::Node) return {"node=", "endnode;", "node file"};
    return {"triangle=", "endtriangle;", "triangle file"};
}

bool isComment(std::string_view line) { return line.size() >= 2 && line.substr(0, 2) == "//"; }

[[noreturn]] void refuse(const Markers& m, int line, const std::string& why) {
    TOVRA_RAISE("Line " + std::to_string(line) + " of the " + m.what + ": " + why);
}

void checkValues(const Markers& m, SurfaceFileKind kind, int line, const std::array<double, 3>& v) {
    for (std::size_t c = 0; c < 3; ++c) {
        const double x = v[c];
        if (kind == SurfaceFileKind::Node) {
            if (!std::isfinite(x)) refuse(m, line, "a coordinate is not a finite number.");
        } else if (!(x >= 1) || x != std::floor(x) || x > std::numeric_limits<int>::max()) {
            refuse(m, line, "node numbers must be whole numbers from 1 up.");
        }
    }
}

// Whole numbers as plain integers, anything else as the shortest text that
// reads back to the same double; -0 stays -0.
std::string exact(double x) {
    if (x == 0 && std::signbit(x)) return "-0";
    if (x == std::floor(x) && std::abs(x) < 1e18) return platform::num2str(x);
    return platform::shortestText(x);
}

std::string join(double a, double b, double c) { return exact(a) + " " + exact(b) + " " + exact(c) + "\n"; }

} // namespace

namespace {

[[noreturn]] void notOfTheKind(const Markers& m, int line) {
    throw NotASurfaceFile("This is not a " + std::string(m.what) + ": line " + std::to_string(line) +
                          " does not begin with \"" + std::string(m.start) + "\".");
}

// The first line after the comments, which must begin with the start
// marker.
void judgeStartLine(const Markers& m, std::string_view line, int number) {
    if (line.size() < 2) refuse(m, number, "an empty or one-character line before the start marker.");
    if (line.substr(0, m.start.size()) != m.start) notOfTheKind(m, number);
}

// The same on the file's head, before the rest is read. A start line the
// head cuts is judged by its start once that is two characters or more:
// one that already differs from the marker is not of the kind, whatever
// follows. Comments that run past the head, or a start too short to tell,
// leave it to the whole text.
void judgeHead(const Markers& m, std::string_view head, bool whole) {
    platform::HeadLines lines(head, whole);
    auto line = lines.next();
    while (line && isComment(*line)) line = lines.next();
    if (!line) return;
    if (!lines.cut()) return judgeStartLine(m, *line, lines.number());
    if (line->size() >= 2 && !line->starts_with(m.start) && !platform::mayBegin(*line, m.start))
        notOfTheKind(m, lines.number());
}

// No row is shorter than three one-digit numbers and their separators
// ("1 1 1").
constexpr std::size_t kShortestRow = 5;

// The start line, after the comments, judged.
void toTheStartLine(platform::TextLines& lines, const Markers& m) {
    auto line = lines.next();
    while (line && isComment(*line)) line = lines.next();
    if (!line) TOVRA_RAISE(std::string("The ") + m.what + " ends before its \"" + std::string(m.start) + "\" line.");
    judgeStartLine(m, *line, lines.number());
}

// The rows of the block as a walk of its own counts them, to its end before
// the rows are read (so that no two walks are under way at once), so that
// they are read into a matrix of their size without a list of rows beside
// it: the lines after the start line that are not comments, up to the end
// line (or the end of the text) or to the first line that cannot be a row,
// being shorter than the shortest one. That line refuses the file where it
// stands, so nothing is reserved for the lines after it; each line counted
// is a row or the refusal.
Eigen::Index rowsToRead(platform::TextLines lines, const Markers& m) {
    toTheStartLine(lines, m);
    Eigen::Index n = 0;
    while (const auto line = lines.next()) {
        if (*line == m.end) break;
        if (isComment(*line)) continue;
        if (line->size() < kShortestRow) break;
        ++n;
    }
    return n;
}

[[noreturn]] void changedWhileRead(const Markers& m) {
    TOVRA_RAISE(std::string("The ") + m.what + " changed while it was read; read it again once it is written.");
}

// The block of the text each call of `walk` walks from its start: one walk
// counts the rows, then another reads them.
SurfaceBlock readSurfaceLines(const std::function<platform::TextLines()>& walk, SurfaceFileKind kind) {
    const Markers m = markersOf(kind);
    SurfaceBlock block;
    block.rows.resize(rowsToRead(walk(), m), 3);
    platform::TextLines lines = walk();
    toTheStartLine(lines, m);
    Eigen::Index r = 0;
    for (;;) {
        const auto line = lines.next();
        if (!line)
            TOVRA_RAISE(std::string("The ") + m.what + " ends before its \"" + std::string(m.end) + "\" line.");
        if (*line == m.end) break;
        if (line->size() < 2) refuse(m, lines.number(), "an empty or one-character line among the data.");
        if (isComment(*line)) continue;
        // The numbers a row needs; any more are only counted, for the
        // warning.
        std::array<double, 3> v{};
        const std::optional<std::size_t> count = platform::leadingNumbers(*line, v);
        if (!count || *count < 3)
            refuse(m, lines.number(),
                   !count || *count == 0 ? "not a list of numbers."
                                         : "holds " + std::to_string(*count) + " numbers; 3 are needed.");
        checkValues(m, kind, lines.number(), v);
        if (*count > 3) ++block.warnings;
        // The two walks see the same text unless the file changed between
        // them.
        if (r == block.rows.rows()) changedWhileRead(m);
        block.rows.row(r++) << v[0], v[1], v[2];
    }
    if (r == 0) TOVRA_RAISE(std::string("The ") + m.what + " holds no data line.");
    if (r != block.rows.rows()) changedWhileRead(m);
    return block;
}

} // namespace

SurfaceBlock readSurfaceText(std::string_view text, SurfaceFileKind kind) {
    return readSurfaceLines([text] { return platform::TextLines(text); }, kind);
}

SurfaceBlock readSurfaceFile(const std::filesystem::path& path, SurfaceFileKind kind) {
    // A folder opens as a stream that reads nothing, which would read as a
    // file that ends before its marker.
    const Markers m = markersOf(kind);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) TOVRA_RAISE(path.string() + " is a folder, not a " + m.what + ".");
    std::string why;
    try {
        // A file of another kind is refused by its head; the rows of one of
        // this kind are read from the open file a piece at a time.
        const auto file = platform::openTextFile(path, why, kind == SurfaceFileKind::Node ? kNodeFileBound : kTriangleFileBound,
                                                 [&](std::string_view head, bool whole) {
                                                     judgeHead(m, head, whole);
                                                     return std::string();
                                                 });
        if (!file) TOVRA_RAISE("Cannot read the file " + path.string() + ": " + why + ".");
        return platform::readUnchanged(
            *file, [&] { return readSurfaceLines([&] { return file->lines(); }, kind); }, [&] { changedWhileRead(m); });
    } catch (const platform::TextFileError& e) {
        TOVRA_RAISE("Cannot read the file " + path.string() + ": " + e.what() + ".");
    } catch (const std::bad_alloc&) {
        TOVRA_RAISE(platform::notEnoughMemory(path));
    }
}

void requireTrianglesWithin(const Eigen::MatrixXd& triangles, Eigen::Index nodeCount) {
    for (Eigen::Index r = 0; r < triangles.rows(); ++r)
        for (Eigen::Index c = 0; c < triangles.cols(); ++c)
            if (triangles(r, c) > static_cast<double>(nodeCount))
                TOVRA_RAISE("Triangle " + std::to_string(r + 1) + " names node " +
                            platform::num2str(triangles(r, c)) + ", but the surface has " +
                            std::to_string(nodeCount) + " nodes.");
}

std::string nodeFileText(const Nodes& P) {
    if (P.rows() == 0) TOVRA_RAISE("The surface has no nodes to write.");
    std::string out = "node=\n";
    for (Eigen::Index i = 0; i < P.rows(); ++i) out += join(P(i, 0), P(i, 1), P(i, 2));
    return out + "endnode;";
}

std::string triangleFileText(const Triangles& T) {
    if (T.rows() == 0) TOVRA_RAISE("The surface has no triangles to write.");
    std::string out = "triangle=\n";
    for (Eigen::Index i = 0; i < T.rows(); ++i) out += join(T(i, 0), T(i, 1), T(i, 2));
    return out + "endtriangle;";
}

std::string contourFileText() { return "contour=\n3\n4\n5 \nendcontour;"; }

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
    // Written beside the file and renamed over it, so a full disk never
    // costs the previous file (through a link, the linked file; a link
    // another user planted is refused); the error names the file and the
    // system's reason.
    platform::replaceWithText(path, text);
}

} // namespace geometry
