#include "geometry/trian_parabolic.hpp"

#include "geometry/design_frame.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace geometry {

Mesh trian_parabolic(double Ra, double Rb, double F, double Ho, int Nr) {
    requireFinite({Ra, Rb, F, Ho}, "The reflector sizes and focal length must be finite numbers.");
    if (F == 0) TOVRA_RAISE("The focal length must be nonzero.");
    if (!(Ra > 0) || !(Rb > 0)) TOVRA_RAISE("The rim semi-axes must be positive.");
    if (Nr < 1) TOVRA_RAISE("The number of rings must be a positive whole number.");
    // 6 Nr^2 triangles must stay addressable by int node and triangle numbers.
    if (static_cast<long long>(Nr) * Nr * 6 > std::numeric_limits<int>::max())
        TOVRA_RAISE("Too many rings for one mesh.");

    const Eigen::Index Np = 1 + 3 * static_cast<Eigen::Index>(Nr) * (Nr + 1);
    const Eigen::Index Nt = 6 * static_cast<Eigen::Index>(Nr) * Nr;
    Mesh m;
    m.P.resize(Np, 3);
    m.T.resize(Nt, 3);
    auto& P = m.P;
    auto& T = m.T;

    // Nodes, ring by ring: one block of 6r rows each.
    P(0, 0) = Ho;
    P(0, 1) = 0.0;
    for (int r = 1; r <= Nr; ++r) {
        const Eigen::Index first = 3 * static_cast<Eigen::Index>(r) * (r - 1) + 1; // 0-based row
        const int n = 6 * r;
        const Eigen::ArrayXd t =
            Eigen::ArrayXd::LinSpaced(n, 0, n - 1) * (std::numbers::pi / (3.0 * r));
        const double a = (static_cast<double>(r) / Nr) * Ra;
        const double b = (static_cast<double>(r) / Nr) * Rb;
        P.col(0).segment(first, n) = (Ho + a * t.cos()).matrix();
        P.col(1).segment(first, n) = (b * t.sin()).matrix();
    }
    P.col(2) = (-F + (P.col(0).array().square() + P.col(1).array().square()) / (4 * F)).matrix();

    // Ring 1: a fan around the centre.
    for (int k = 0; k < 6; ++k) {
        T(k, 0) = 1;
        T(k, 1) = 2 + k;
        T(k, 2) = 2 + (k + 1) % 6;
    }
    // Rings 2..Nr against the ring inside them. Node numbers are 1-based:
    // ring r starts at node 3r(r-1)+2 and its position m wraps modulo 6r.
    for (int r = 2; r <= Nr; ++r) {
        const int outer0 = 3 * r * (r - 1) + 2, nOuter = 6 * r;
        const int inner0 = 3 * (r - 1) * (r - 2) + 2, nInner = 6 * (r - 1);
        auto outer = [&](int m) { return outer0 + m % nOuter; };
        auto inner = [&](int m) { return inner0 + m % nInner; };
        Eigen::Index row = 6 * static_cast<Eigen::Index>(r - 1) * (r - 1);
        for (int s = 0; s < 6; ++s) {
            const int o = s * r, i = s * (r - 1);
            for (int j = 0; j < r; ++j, ++row) {
                T(row, 0) = outer(o + j);
                T(row, 1) = outer(o + j + 1);
                T(row, 2) = inner(i + j);
            }
            for (int j = 0; j < r - 1; ++j, ++row) {
                T(row, 0) = outer(o + j + 1);
                T(row, 1) = inner(i + j + 1);
                T(row, 2) = inner(i + j);
            }
        }
    }
    return m;
}

} // namespace geometry
