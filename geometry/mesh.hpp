// The triangle mesh of a surface, as every numeric part of the program uses
// it: nodes one per row (x, y, z) and triangles one per row of three 1-based
// node numbers. The row order of a triangle fixes its normal
// (P2 - P1) x (P3 - P1).
//
// Triangles are held as integers so that the kernels index nodes without a
// cast; the records (`platform::Value`) hold them as doubles, and the
// conversions below are the one place where that boundary is crossed and
// checked.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

namespace geometry {

// N x 3 node coordinates, in the project's length unit.
using Nodes = Eigen::MatrixXd;
// M x 3 node numbers, 1-based rows of the node table.
using Triangles = Eigen::MatrixXi;

struct Mesh {
    Nodes P;
    Triangles T;
};

// Rim records of a mesh: element k of `ind_Te` (1-based triangle row) owns
// row k of `Aristas` ([start node, end node]), the rim edge running against
// that triangle's winding.
struct RimEdges {
    Eigen::RowVectorXi ind_Te; // 1 x K
    Eigen::MatrixXi Aristas;   // K x 2
};

// --- record conversions ----------------------------------------------------

platform::Value nodesToValue(const Nodes& P);
platform::Value trianglesToValue(const Triangles& T);
// `ind_Te` as a 1 x K row of doubles, `Aristas` as K x 2 (1 x 0 and 0 x 2
// when the mesh has no rim).
platform::Value rimTrianglesToValue(const RimEdges& rim);
platform::Value rimEdgesToValue(const RimEdges& rim);

// A real N x 3 array of finite numbers (an empty value gives 0 x 3).
Nodes nodesFromValue(const platform::Value& v);
// A real M x 3 array of whole numbers from 1 to nodeCount (an empty value
// gives 0 x 3). Anything else raises a RuntimeError naming the fault, so a
// damaged record or file never reaches a kernel as out-of-range indices.
Triangles trianglesFromValue(const platform::Value& v, Eigen::Index nodeCount);
// `ind_Te` (1 x K or K x 1, whole numbers from 1 to triangleCount) and
// `Aristas` (K x 2, whole numbers from 1 to nodeCount), checked alike.
RimEdges rimEdgesFromValue(const platform::Value& indTe, const platform::Value& aristas,
                           Eigen::Index nodeCount, Eigen::Index triangleCount);

} // namespace geometry
