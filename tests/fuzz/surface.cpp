// The surface files: any text read as a node file and as a triangle file;
// a node table that is read goes through the numbers a file-defined surface
// row is given, and its exported text reads back to the same doubles.
#include "fuzz_target.hpp"

#include "geometry/file_surface.hpp"
#include "geometry/surface_files.hpp"

#include "platform/error.hpp"

#include <optional>
#include <string_view>

namespace {

std::optional<geometry::SurfaceBlock> read(std::string_view text, geometry::SurfaceFileKind kind) {
    try {
        return geometry::readSurfaceText(text, kind);
    } catch (const platform::RuntimeError&) {
        return std::nullopt;
    }
}

} // namespace

TOVRA_FUZZ_TARGET(surface) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto nodes = read(text, geometry::SurfaceFileKind::Node);
    const auto triangles = read(text, geometry::SurfaceFileKind::Triangle);
    if (nodes) {
        const geometry::Nodes& P = nodes->rows;
        const auto back = read(geometry::nodeFileText(P), geometry::SurfaceFileKind::Node);
        if (!back || back->rows != P) fuzzFinding("an exported node file does not read back");
        (void)geometry::centralStripExtremes(P);
        (void)geometry::defaultAimPoint(P);
        (void)geometry::apertureBox(P);
        (void)geometry::subtendedHalfAngles(P, Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(0, 0, 1));
        if (triangles) {
            try {
                geometry::requireTrianglesWithin(triangles->rows, P.rows());
            } catch (const platform::RuntimeError&) {
            }
        }
    }
}
