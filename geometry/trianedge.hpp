// Rim edges of a triangle mesh, for the edge-diffraction terms.
//
// The rim is the set of edges that exactly one triangle uses (edges are
// compared as unordered node pairs; an edge from a node to itself is never a
// rim edge). Each rim edge gives one row of `Aristas`, paired with its own
// triangle in `ind_Te`: rows follow the triangles in the order of T and,
// within a triangle, its edges in winding order (corners 1-2, 2-3, 3-1). A
// triangle thus owns none, one, two or three rows. Each edge runs against its
// triangle's winding: corners 1-2 give [T2 T1], 2-3 give [T3 T2], 3-1 give
// [T1 T3]. Seen from the side its normal points to, a triangle lies to the
// right of its rim edge, so on a consistently wound surface the rim runs
// clockwise.
//
// On the ring meshes every rim triangle has one edge on the outer ring, so
// the result is the 6 Nr outer triangles in order, each with that edge. A
// mesh with no rim (closed, or with no triangles) gives empty results.
#pragma once

#include "geometry/mesh.hpp"

namespace geometry {

// Only the number of rows of P is used. Refuses (RuntimeError) a triangle
// table without three columns or with node numbers outside 1..rows(P).
RimEdges trianedge(const Nodes& P, const Triangles& T);
RimEdges trianedge(Eigen::Index nodeCount, const Triangles& T);

} // namespace geometry
