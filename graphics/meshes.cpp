#include "graphics/plot_all.hpp"

#include "platform/builtins.hpp"

#include <cmath>

namespace graphics {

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
            p[2 * n + r] = std::sqrt(std::abs(1 - u[iu] * u[iu] - v[iv] * v[iv]));
        }
    }
    const Value t3 = circular_c(nu, nv);
    const std::size_t m = t3.cols();
    std::vector<double> t(3 * m);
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
            p[r] = std::cos(th[i]);
            p[n + r] = std::sin(th[i]) * std::cos(ph[j]);
            p[2 * n + r] = std::sin(th[i]) * std::sin(ph[j]);
        }
    }
    Value T = Value::zeros(0, 3);
    if (nT >= 2 && nP >= 2) {
        const std::size_t m = 2 * (nT - 1) * (nP - 1);
        std::vector<double> t(3 * m);
        std::size_t row = 0;
        auto put = [&](double a, double b, double c) {
            t[row] = a;
            t[m + row] = b;
            t[2 * m + row] = c;
            ++row;
        };
        for (std::size_t i = 1; i < nT; ++i) {
            for (std::size_t j = 1; j < nP; ++j) {
                const double nij = double((i - 1) * nP + j);
                const double ni1j = double(i * nP + j);
                put(nij, ni1j, nij + 1);
                put(nij + 1, ni1j, ni1j + 1);
            }
        }
        T = Value::fromColumnMajor(m, 3, std::move(t));
    }
    return {Value::fromColumnMajor(n, 3, std::move(p)), T};
}

} // namespace graphics
