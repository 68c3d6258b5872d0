/*
 * Builds node and triangle tables for a cap over a (u, v) grid, a theta-phi sphere and a flat
 * plane. Each builder stores its nodes by column and pairs them with triangles that name 1-based
 * node rows, so the node loop and the triangle numbering must agree on which coordinate runs
 * fastest. That is u for circular, with circular_c, and the second coordinate for spherical and
 * plane, with gridTriangles.
 */
#include "graphics/plot_all.hpp"
#include "graphics/plot_pieces.hpp"

#include "platform/builtins.hpp"

#include <cmath>

namespace graphics {

// Counts are floored and a negative one becomes 0. For nu = 3, nv = 2 there are 4 triangles, and
// the first cell (a, b, c, d = 1, 2, 4, 5) gives (1, 2, 4) and (2, 5, 4).
Value circular_c(double nu, double nv) {
    const auto nU = static_cast<std::size_t>(std::max(0.0, std::floor(nu)));
    const auto nV = static_cast<std::size_t>(std::max(0.0, std::floor(nv)));
    if (nU < 2 || nV < 2) return Value::zeros(3, 0);
    const std::size_t m = 2 * (nU - 1) * (nV - 1);
    std::vector<double> t;
    t.reserve(3 * m);
    // Two triangles per cell, both turning from +u towards +v, so with
    // rising ranges the normals of the flat grid point along +w.
    for (std::size_t iv = 1; iv < nV; ++iv) {
        for (std::size_t iu = 1; iu < nU; ++iu) {
            const double a = double((iv - 1) * nU + iu);
            const double b = a + 1;
            const double c = a + double(nU);
            const double d = c + 1;
            t.insert(t.end(), {a, b, c, b, d, c});
        }
    }
    return Value::fromColumnMajor(3, m, std::move(t));
}

Mesh circular(double u1, double u2, double nu, double v1, double v2, double nv) {
    const std::vector<double> u = platform::linspace(u1, u2, nu);
    const std::vector<double> v = platform::linspace(v1, v2, nv);
    const std::size_t n = u.size() * v.size();
    std::vector<double> p(3 * n);
    for (std::size_t iv = 0; iv < v.size(); ++iv) {
        for (std::size_t iu = 0; iu < u.size(); ++iu) {
            const std::size_t r = iv * u.size() + iu;
            p[r] = u[iu];
            p[n + r] = v[iv];
            // The absolute value keeps the root real outside the unit circle: u = v = 1 gives 1
            // instead of NaN.
            p[2 * n + r] = std::sqrt(std::abs(1 - u[iu] * u[iu] - v[iv] * v[iv]));
        }
    }
    const Value t3 = circular_c(nu, nv);
    const std::size_t m = t3.cols();
    std::vector<double> t(3 * m);
    // circular_c keeps the corners of a triangle together, while Mesh needs one row per triangle,
    // so the table is transposed.
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t c = 0; c < 3; ++c) t[c * m + k] = t3.real()[k * 3 + c];
    return {Value::fromColumnMajor(n, 3, std::move(p)), Value::fromColumnMajor(m, 3, std::move(t))};
}

Mesh spherical(double th1, double th2, double nth, double ph1, double ph2, double nph) {
    const std::vector<double> th = platform::linspace(th1, th2, nth);
    const std::vector<double> ph = platform::linspace(ph1, ph2, nph);
    const std::size_t nT = th.size();
    const std::size_t nP = ph.size();
    const std::size_t n = nT * nP;
    std::vector<double> p(3 * n);
    for (std::size_t i = 0; i < nT; ++i) {
        for (std::size_t j = 0; j < nP; ++j) {
            const std::size_t r = i * nP + j;
            // The polar axis is x, with angles in radians: theta = 0 is (1, 0, 0) whatever phi is.
            p[r] = std::cos(th[i]);
            p[n + r] = std::sin(th[i]) * std::cos(ph[j]);
            p[2 * n + r] = std::sin(th[i]) * std::sin(ph[j]);
        }
    }
    return {Value::fromColumnMajor(n, 3, std::move(p)), gridTriangles(nT, nP)};
}

Mesh plane(double x1, double x2, double nx, double y1, double y2, double ny, double z) {
    const std::vector<double> xs = platform::linspace(x1, x2, nx);
    const std::vector<double> ys = platform::linspace(y1, y2, ny);
    const std::size_t n = xs.size() * ys.size();
    std::vector<double> p(3 * n);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t j = 0; j < ys.size(); ++j) {
            // With ny = 4, i = 1 and j = 2 give r = 6, which is node 7 in the 1-based numbering of
            // gridTriangles.
            const std::size_t r = i * ys.size() + j;
            p[r] = xs[i];
            p[n + r] = ys[j];
            p[2 * n + r] = z;
        }
    }
    return {Value::fromColumnMajor(n, 3, std::move(p)), gridTriangles(xs.size(), ys.size())};
}

} // namespace graphics
