#include "geometry/surface_files.hpp"

#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"

#include "platform/text.hpp"

#include <array>
#include <cmath>
#include <limits>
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

// Lines of a text as a text-mode read gives them: LF ends a line, a CR just
// before it belongs to the line end, the last line needs no end.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next() {
        if (pos_ >= text_.size()) return std::nullopt;
        const std::size_t nl = text_.find('\n', pos_);
        const std::size_t stop = nl == std::string_view::npos ? text_.size() : nl;
        std::string_view line = text_.substr(pos_, stop - pos_);
        pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

bool isComment(std::string_view line) { return line.size() >= 2 && line.substr(0, 2) == "//"; }

[[noreturn]] void refuse(const Markers& m, int line, const std::string& why) {
    TOVRA_RAISE("Line " + std::to_string(line) + " of the " + m.what + ": " + why);
}

void checkValues(const Markers& m, SurfaceFileKind kind, int line, const std::vector<double>& v) {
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

SurfaceBlock readSurfaceText(std::string_view text, SurfaceFileKind kind) {
    const Markers m = markersOf(kind);
    Lines lines(text);
    auto line = lines.next();
    while (line && isComment(*line)) line = lines.next();
    if (!line) TOVRA_RAISE(std::string("The ") + m.what + " ends before its \"" + std::string(m.start) + "\" line.");
    if (line->size() < 2) refuse(m, lines.number(), "an empty or one-character line before the start marker.");
    if (line->substr(0, m.start.size()) != m.start)
        throw NotASurfaceFile("This is not a " + std::string(m.what) + ": line " + std::to_string(lines.number()) +
                              " does not begin with \"" + std::string(m.start) + "\".");

    std::vector<std::array<double, 3>> rows;
    SurfaceBlock block;
    for (;;) {
        line = lines.next();
        if (!line)
            TOVRA_RAISE(std::string("The ") + m.what + " ends before its \"" + std::string(m.end) + "\" line.");
        if (*line == m.end) break;
        if (line->size() < 2) refuse(m, lines.number(), "an empty or one-character line among the data.");
        if (isComment(*line)) continue;
        const std::vector<double> v = platform::decimalNumbers(*line);
        if (v.size() < 3)
            refuse(m, lines.number(),
                   v.empty() ? "not a list of numbers." : "holds " + std::to_string(v.size()) + " numbers; 3 are needed.");
        checkValues(m, kind, lines.number(), v);
        if (v.size() > 3) ++block.warnings;
        rows.push_back({v[0], v[1], v[2]});
    }
    if (rows.empty()) TOVRA_RAISE(std::string("The ") + m.what + " holds no data line.");
    block.rows.resize(static_cast<Eigen::Index>(rows.size()), 3);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) block.rows(static_cast<Eigen::Index>(r), c) = rows[r][static_cast<std::size_t>(c)];
    return block;
}

SurfaceBlock readSurfaceFile(const std::filesystem::path& path, SurfaceFileKind kind) {
    // A folder opens as a stream that reads nothing, which would read as a
    // file that ends before its marker.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        TOVRA_RAISE(path.string() + " is a folder, not a " + markersOf(kind).what + ".");
    std::string why;
    const auto content = platform::readRegularFile(path, why);
    if (!content) TOVRA_RAISE("Cannot read the file " + path.string() + ": " + why + ".");
    return readSurfaceText(*content, kind);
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
