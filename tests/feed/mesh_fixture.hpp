// Small surfaces built by hand for the feed tests.
#pragma once

#include "platform/eigen.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <cmath>
#include <numbers>
#include <vector>

namespace feedtest {

using Nodes = Eigen::Matrix<double, Eigen::Dynamic, 3>;
using Tri = Eigen::Matrix<double, Eigen::Dynamic, 3>;

struct Mesh {
    Nodes nodes;
    Tri triangles; // 1-based, as the records hold them
};

// A flat elliptical disc at height z: a centre node and `rings` rings of
// `seg` nodes, semi-axes ax (x) and ay (y). Triangles are ordered so that
// their normals point down (-z), towards a feed below the disc.
inline Mesh disc(double ax, double ay, int rings, int seg, double z, double cx = 0.0) {
    std::vector<Eigen::Vector3d> p{{cx, 0.0, z}};
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < seg; ++s) {
            const double a = 2.0 * std::numbers::pi * s / seg;
            p.emplace_back(cx + ax * r / rings * std::cos(a), ay * r / rings * std::sin(a), z);
        }
    std::vector<Eigen::Vector3d> t;
    auto node = [&](int r, int s) { return r == 0 ? 1 : 2 + (r - 1) * seg + (s % seg); };
    for (int s = 0; s < seg; ++s) t.emplace_back(node(0, 0), node(1, s + 1), node(1, s));
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < seg; ++s) {
            t.emplace_back(node(r, s), node(r, s + 1), node(r + 1, s));
            t.emplace_back(node(r, s + 1), node(r + 1, s + 1), node(r + 1, s));
        }
    Mesh m{Nodes(static_cast<Eigen::Index>(p.size()), 3), Tri(static_cast<Eigen::Index>(t.size()), 3)};
    for (std::size_t k = 0; k < p.size(); ++k) m.nodes.row(static_cast<Eigen::Index>(k)) = p[k].transpose();
    for (std::size_t k = 0; k < t.size(); ++k) m.triangles.row(static_cast<Eigen::Index>(k)) = t[k].transpose();
    return m;
}

// A geometry record with `m` as surface row 1 (nine columns) and the given
// incident cell.
inline platform::Value surfacedata(const Mesh& m, platform::Value incident = platform::Value::cellArray(0, 0)) {
    platform::Value surf = platform::Value::cellArray(1, 9);
    surf.setCell(1, 6, platform::fromMatrix(m.nodes));
    surf.setCell(1, 7, platform::fromMatrix(m.triangles));
    return platform::Value::cellRow({surf, platform::Value(1.0), incident, platform::Value()});
}

inline platform::Value column3(double x, double y, double z) { return platform::Value::column({x, y, z}); }

} // namespace feedtest
