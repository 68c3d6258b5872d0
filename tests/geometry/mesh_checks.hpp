// Shared checks on triangle meshes for the geometry tests.
#pragma once

#include "geometry/mesh.hpp"

#include <map>
#include <utility>

namespace meshcheck {

inline Eigen::Vector3d corner(const geometry::Mesh& m, Eigen::Index t, int c) {
    return m.P.row(m.T(t, c) - 1).transpose();
}

// (P2 - P1) x (P3 - P1) of triangle t.
inline Eigen::Vector3d normal(const geometry::Mesh& m, Eigen::Index t) {
    const Eigen::Vector3d p1 = corner(m, t, 0);
    return (corner(m, t, 1) - p1).cross(corner(m, t, 2) - p1);
}

// Directed edge uses: (a, b) -> how many triangles run a -> b.
inline std::map<std::pair<int, int>, int> directedEdges(const geometry::Triangles& T) {
    std::map<std::pair<int, int>, int> uses;
    for (Eigen::Index i = 0; i < T.rows(); ++i)
        for (int k = 0; k < 3; ++k) ++uses[{T(i, k), T(i, (k + 1) % 3)}];
    return uses;
}

} // namespace meshcheck
