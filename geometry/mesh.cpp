/*
 * Converts nodes, triangles and rim records between the Eigen matrices the kernels use and `Value`
 * arrays. The writers pass matrices on unchecked. The readers test type and shape through
 * realMatrix and, for node or triangle numbers, the range through indexMatrix. Node and triangle
 * counts are the limits of those ranges, so a caller needs the nodes before it can read triangles,
 * and both before the rim.
 */
#include "geometry/mesh.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>
#include <string>

namespace geometry {

using platform::Value;

Value nodesToValue(const Nodes& P) { return platform::fromMatrix(P); }

Value trianglesToValue(const Triangles& T) { return platform::fromMatrix(T); }

Value rimTrianglesToValue(const RimEdges& rim) {
    return platform::fromMatrix(Eigen::MatrixXi(rim.ind_Te));
}

Value rimEdgesToValue(const RimEdges& rim) {
    // A default-constructed rim holds a 0 x 0 `Aristas`; the explicit zeros keep the two columns.
    if (rim.Aristas.rows() == 0) return Value::zeros(0, 2);
    return platform::fromMatrix(rim.Aristas);
}

namespace {

Eigen::MatrixXd realMatrix(const Value& v, const char* what) {
    if (!v.isDouble() || !v.isReal() || v.ndims() != 2)
        TOVRA_RAISE(std::string(what) + " must be a real matrix.");
    return platform::toMatrix(v);
}

Eigen::MatrixXi indexMatrix(const Eigen::MatrixXd& m, Eigen::Index limit, const char* what,
                            const char* range) {
    Eigen::MatrixXi out(m.rows(), m.cols());
    for (Eigen::Index k = 0; k < m.size(); ++k) {
        const double x = m.data()[k];
        // The negated range test also refuses NaN, which fails both comparisons. With a limit of
        // 4, 4.0 passes, while 0, 2.5 and 5 raise.
        if (!(x >= 1.0 && x <= static_cast<double>(limit)) || x != std::floor(x))
            TOVRA_RAISE(std::string(what) + " must hold whole numbers from 1 to the number of " +
                        range + ".");
        out.data()[k] = static_cast<int>(x);
    }
    return out;
}

} // namespace

Nodes nodesFromValue(const Value& v) {
    // Tested before the column check, which a 0 x 0 value would fail.
    if (v.isEmpty() && v.isDouble()) return Nodes(0, 3);
    Eigen::MatrixXd m = realMatrix(v, "A node table");
    if (m.cols() != 3) TOVRA_RAISE("A node table must have three columns (x, y, z).");
    if (!m.allFinite()) TOVRA_RAISE("A node table must hold finite coordinates.");
    return m;
}

Triangles trianglesFromValue(const Value& v, Eigen::Index nodeCount) {
    if (v.isEmpty() && v.isDouble()) return Triangles(0, 3);
    Eigen::MatrixXd m = realMatrix(v, "A triangle table");
    if (m.cols() != 3) TOVRA_RAISE("A triangle table must have three columns.");
    return indexMatrix(m, nodeCount, "A triangle table", "nodes");
}

RimEdges rimEdgesFromValue(const Value& indTe, const Value& aristas, Eigen::Index nodeCount,
                           Eigen::Index triangleCount) {
    RimEdges rim;
    const bool noTriangles = indTe.isEmpty() && indTe.isDouble();
    const bool noEdges = aristas.isEmpty() && aristas.isDouble();
    // Only a pair that is empty on both sides is a mesh without rim. If one side alone is empty,
    // the checks below raise.
    if (noTriangles && noEdges) {
        rim.ind_Te.resize(0);
        rim.Aristas.resize(0, 2);
        return rim;
    }
    Eigen::MatrixXd t = realMatrix(indTe, "The rim triangle list");
    if (t.rows() != 1 && t.cols() != 1) TOVRA_RAISE("The rim triangle list must be a row.");
    Eigen::MatrixXd a = realMatrix(aristas, "The rim edge table");
    if (a.cols() != 2) TOVRA_RAISE("The rim edge table must have two columns.");
    if (a.rows() != t.size())
        TOVRA_RAISE("The rim edge table must have one row per rim triangle.");
    Eigen::MatrixXi ti = indexMatrix(t, triangleCount, "The rim triangle list", "triangles");
    // `ti` may be a row or a column; its K numbers are contiguous either way, so the map reads
    // both as 1 x K.
    rim.ind_Te = Eigen::Map<Eigen::RowVectorXi>(ti.data(), ti.size());
    rim.Aristas = indexMatrix(a, nodeCount, "The rim edge table", "nodes");
    return rim;
}

} // namespace geometry
