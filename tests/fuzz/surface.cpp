// The surface files: the input split after its first "endnode;" into a node
// file and a triangle file, both read and held to a reference reading of
// their rules; a node table that is read goes through the numbers a
// file-defined surface row is given and its exported text reads back to the
// same doubles; a triangle table read beside it is held to the node count.
//
// The reference, written apart from the reader: lines end at LF (a CR before
// it dropped); leading "//" lines are skipped; the first other line must
// begin with the marker and be two characters or more; data lines follow
// until the end-marker line. A data line of under two characters is refused,
// a "//" line skipped, any other line split at blanks, tabs and commas into
// tokens that must each be a plain decimal, three or more of them, each what
// strtod makes of it; node coordinates must be finite, node numbers whole
// from 1 to the largest int. At least one data line.
#include "fuzz_reference.hpp"
#include "fuzz_target.hpp"

#include "geometry/file_surface.hpp"
#include "geometry/surface_files.hpp"

#include "platform/error.hpp"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Kind = geometry::SurfaceFileKind;

std::optional<geometry::SurfaceBlock> read(std::string_view text, Kind kind) {
    try {
        return geometry::readSurfaceText(text, kind);
    } catch (const platform::RuntimeError&) {
        return std::nullopt;
    }
}

struct Reference {
    bool accepted = false;
    std::vector<std::vector<double>> rows; // the first three numbers of each data line
    int longer = 0;                         // data lines with more than three numbers
};

bool surfaceSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

std::optional<std::vector<double>> numbersOf(const std::string& line) {
    std::vector<double> out;
    for (const auto& token : tovra_fuzz::tokensOf(line, surfaceSeparator)) {
        if (!tovra_fuzz::isPlainDecimal(token)) return std::nullopt;
        out.push_back(tovra_fuzz::plainDecimalValue(token));
    }
    return out;
}

Reference reference(std::string_view text, Kind kind) {
    const std::string start = kind == Kind::Node ? "node=" : "triangle=";
    const std::string end = kind == Kind::Node ? "endnode;" : "endtriangle;";
    const std::vector<std::string> lines = tovra_fuzz::linesOf(text);
    std::size_t i = 0;
    while (i < lines.size() && tovra_fuzz::isCommentLine(lines[i])) ++i;
    Reference r;
    if (i >= lines.size() || lines[i].size() < 2 || lines[i].compare(0, start.size(), start) != 0) return r;
    for (++i;; ++i) {
        if (i >= lines.size()) return r;
        const std::string& l = lines[i];
        if (l == end) break;
        if (l.size() < 2) return r;
        if (tovra_fuzz::isCommentLine(l)) continue;
        const auto v = numbersOf(l);
        if (!v || v->size() < 3) return r;
        for (std::size_t c = 0; c < 3; ++c) {
            const double x = (*v)[c];
            if (kind == Kind::Node ? !std::isfinite(x) : !(x >= 1 && x == std::floor(x) && x <= INT_MAX)) return r;
        }
        if (v->size() > 3) ++r.longer;
        r.rows.emplace_back(v->begin(), v->begin() + 3);
    }
    r.accepted = !r.rows.empty();
    return r;
}

// The number as written: what strtod gives, or for a value below the
// smallest normal double a zero of its sign.
bool sameNumber(double got, double want) {
    return got == want || tovra_fuzz::underflowsAsWritten(got, want);
}

std::optional<geometry::SurfaceBlock> readAndCompare(std::string_view text, Kind kind) {
    const auto got = read(text, kind);
    const Reference want = reference(text, kind);
    const char* what = kind == Kind::Node ? "node file" : "triangle file";
    if (got.has_value() != want.accepted)
        fuzzFinding(std::string("the reader ") + (got ? "accepts" : "refuses") + " a " + what +
                    " the reference " + (got ? "refuses" : "accepts"));
    if (!got) return got;
    if (got->rows.rows() != static_cast<Eigen::Index>(want.rows.size()) || got->warnings != want.longer)
        fuzzFinding(std::string("a ") + what + " is read with other rows than the reference reads");
    for (std::size_t r = 0; r < want.rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            if (!sameNumber(got->rows(static_cast<Eigen::Index>(r), c), want.rows[r][static_cast<std::size_t>(c)]))
                fuzzFinding(std::string("a number of a ") + what + " is read as another number");
    return got;
}

} // namespace

TOVRA_FUZZ_TARGET(surface) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find("endnode;");
    const std::string_view nodeText = split == std::string_view::npos ? all : all.substr(0, split + 8);
    const std::string_view triangleText = split == std::string_view::npos ? all : all.substr(split + 8);
    const auto nodes = readAndCompare(nodeText, Kind::Node);
    const auto triangles = readAndCompare(triangleText, Kind::Triangle);
    if (!nodes) return;
    const geometry::Nodes& P = nodes->rows;
    const auto back = read(geometry::nodeFileText(P), Kind::Node);
    if (!back || back->rows != P) fuzzFinding("an exported node file does not read back");
    (void)geometry::centralStripExtremes(P);
    (void)geometry::defaultAimPoint(P);
    (void)geometry::apertureBox(P);
    (void)geometry::subtendedHalfAngles(P, Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(0, 0, 1));
    if (!triangles) return;
    // The triangle rule: refused exactly when a triangle names a node above the count.
    const bool beyond = (triangles->rows.array() > static_cast<double>(P.rows())).any();
    bool refused = false;
    try {
        geometry::requireTrianglesWithin(triangles->rows, P.rows());
    } catch (const platform::RuntimeError&) {
        refused = true;
    }
    if (refused != beyond) fuzzFinding("the triangle table is judged against the node count wrongly");
}
