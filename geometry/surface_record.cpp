/*
 * Stores a design's results in one row of the surface matrix inside the geometry record, and reads
 * such rows back with their contents checked. For writing, withDesignRow obtains a record, takes
 * out its surface matrix, has the row filled and puts the matrix back. For reading,
 * surfaceRowFromValue goes through the columns in order and raises at the first malformed one. The
 * mesh is converted before the rim, whose conversion needs the node and triangle counts.
 */
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <string>

namespace geometry {

using platform::Value;

Value geometryRecord(const Value& userData) {
    if (userData.isCell()) return userData;
    Value record = Value::cellArray(1, 1);
    return record;
}

Value ellipseValue(const RimEllipse& e) {
    Eigen::Matrix3d m;
    // The three vectors are placed side by side as columns, the order in which surfaceRowFromValue
    // takes them apart.
    m << e.Sc, e.Sa, e.Sb;
    return Value::cellRow({Value(0.0), platform::fromMatrix(m)});
}

Value rimValue(const RimEdges& rim) {
    return Value::cellRow({rimTrianglesToValue(rim), rimEdgesToValue(rim)});
}

void writeDesignRow(Value& surface, std::size_t row, const DesignRow& d, bool writeEllipse) {
    using namespace surface_col;
    surface.setCell(row, kFeed, platform::fromMatrix(d.feed));
    surface.setCell(row, kFsystem, platform::fromMatrix(d.frame));
    surface.setCell(row, kTarget, platform::fromMatrix(d.target));
    surface.setCell(row, kHalfAngleOffset, Value(d.halfAngleOffset));
    surface.setCell(row, kHalfAngleTransverse, Value(d.halfAngleTransverse));
    if (writeEllipse) surface.setCell(row, kEllipse, ellipseValue(d.ellipse));
}

Value withDesignRow(const Value& userData, std::size_t row, const DesignRow& design,
                    bool writeEllipse) {
    Value record = geometryRecord(userData);
    // geometryRecord returns any cell as it is, even one without elements, so element 1 is read
    // only if it exists; otherwise the matrix starts empty and grows as the row is written.
    Value surface = record.numel() >= surfacedata::kSurface ? record.cell(surfacedata::kSurface)
                                                            : Value();
    writeDesignRow(surface, row, design, writeEllipse);
    record.setCell(surfacedata::kSurface, std::move(surface));
    return record;
}

namespace {

std::string where(std::size_t row, const char* what) {
    return "Surface " + std::to_string(row) + ": " + what;
}

// Checks the number of elements, not the shape: a 1 x 3 feed point passes as 3 x 1, and nine
// elements are taken column by column as a 3 x 3 matrix. NaN and infinity are refused with the
// same message. The result is a copy, independent of the Value.
Eigen::MatrixXd realArray(const Value& v, std::size_t row, const char* what, Eigen::Index r,
                          Eigen::Index c) {
    if (!v.isDouble() || !v.isReal() || v.numel() != static_cast<std::size_t>(r * c))
        TOVRA_RAISE(where(row, what));
    Eigen::MatrixXd m = Eigen::Map<const Eigen::MatrixXd>(v.real().data(), r, c);
    if (!m.allFinite()) TOVRA_RAISE(where(row, what));
    return m;
}

} // namespace

SurfaceRow surfaceRowFromValue(const Value& surface, std::size_t row) {
    using namespace surface_col;
    if (!surface.isCell() || surface.ndims() != 2 || row < 1 || row > surface.rows())
        TOVRA_RAISE("Surface " + std::to_string(row) + " is not in the geometry record.");
    // A column beyond the matrix's width reads as empty. The optional columns then count as
    // absent, while the five design columns fail their element count. The empty value is static
    // because a reference to it is returned.
    auto at = [&](std::size_t col) -> const Value& {
        static const Value none;
        return col <= surface.cols() ? surface.cell(row, col) : none;
    };
    SurfaceRow out;
    DesignRow& d = out.design;
    d.feed = realArray(at(kFeed), row, "the feed point must be 3 numbers.", 3, 1);
    d.frame = realArray(at(kFsystem), row, "the feed frame must be a 3 x 3 matrix.", 3, 3);
    d.target = realArray(at(kTarget), row, "the aim point must be 3 numbers.", 3, 1);
    d.halfAngleOffset =
        realArray(at(kHalfAngleOffset), row, "the rim half-angles must be numbers.", 1, 1)(0, 0);
    d.halfAngleTransverse =
        realArray(at(kHalfAngleTransverse), row, "the rim half-angles must be numbers.", 1, 1)(0, 0);

    const Value& ellipse = at(kEllipse);
    if (!ellipse.isEmpty()) {
        if (!ellipse.isCell() || ellipse.numel() < 2)
            TOVRA_RAISE(where(row, "the rim ellipse must be a cell {flag, [Sc Sa Sb]}."));
        out.blockageFlag =
            realArray(ellipse.cell(1), row, "the rim ellipse flag must be a number.", 1, 1)(0, 0);
        const Eigen::MatrixXd m =
            realArray(ellipse.cell(2), row, "the rim ellipse must be a 3 x 3 matrix.", 3, 3);
        d.ellipse = {m.col(0), m.col(1), m.col(2)};
        out.hasEllipse = true;
    }

    const Value& nodes = at(kNode);
    const Value& triangles = at(kTriangle);
    // Data in either column is enough to have both converted. Nodes come first, since their count
    // is handed to the triangle conversion.
    if (!nodes.isEmpty() || !triangles.isEmpty()) {
        out.mesh.P = nodesFromValue(nodes);
        out.mesh.T = trianglesFromValue(triangles, out.mesh.P.rows());
        out.hasMesh = true;
    }

    const Value& rim = at(kRim);
    if (!rim.isEmpty()) {
        if (!rim.isCell() || rim.numel() < 2)
            TOVRA_RAISE(where(row, "the rim edges must be a cell {ind_Te, Aristas}."));
        out.rim = rimEdgesFromValue(rim.cell(1), rim.cell(2), out.mesh.P.rows(), out.mesh.T.rows());
        out.hasRim = true;
    }
    return out;
}

} // namespace geometry
