/*
 * Drops triangles whose incident field is too weak to matter. A first pass finds each row's
 * magnitude over its three complex components and the overall maximum; a second turns magnitudes
 * into dB below it and notes the surviving rows, which are then copied from all three inputs so
 * they stay aligned.
 */
#include "solver/elimina_triangulos.hpp"

#include <cmath>

namespace solver {

namespace {
// max that ignores NaN, as the array run time's.
inline double maxIgnoringNaN(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}
} // namespace

TrimmedTriangles elimina_triangulos(RealIn T, RealIn P_i, ComplexIn H_i) {
    const Eigen::Index m = T.rows();
    detail::requireRows3(m, P_i.rows(), P_i.cols());
    detail::requireRows3(m, H_i.rows(), H_i.cols());
    Eigen::VectorXd ha(m);
    // Starting from NaN lets the first usable magnitude replace it.
    double hamax = std::nan("");
    for (Eigen::Index t = 0; t < m; ++t) {
        const double h1 = std::abs(H_i(t, 0)), h2 = std::abs(H_i(t, 1)), h3 = std::abs(H_i(t, 2));
        ha(t) = std::sqrt((h1 * h1 + h2 * h2) + h3 * h3);
        hamax = maxIgnoringNaN(hamax, ha(t));
    }
    std::vector<Eigen::Index> keep;
    for (Eigen::Index t = 0; t < m; ++t) {
        // With a maximum of 2, a magnitude of 0.3 gives -16.5 dB and stays, while 0.1 gives -26
        // dB, is raised to -20 and goes. A zero maximum gives 0/0, whose NaN also becomes -20.
        const double floored = maxIgnoringNaN(ha(t), hamax * 1e-6);
        const double level = maxIgnoringNaN(20.0 * std::log10(floored / hamax), -20.0);
        if (level > -20.0) keep.push_back(t);
    }
    TrimmedTriangles out;
    const Eigen::Index k = static_cast<Eigen::Index>(keep.size());
    out.Ts.resize(k, 3);
    out.P_is.resize(k, 3);
    out.H_is.resize(k, 3);
    for (Eigen::Index q = 0; q < k; ++q) {
        out.Ts.row(q) = T.row(keep[static_cast<std::size_t>(q)]).leftCols(3);
        out.P_is.row(q) = P_i.row(keep[static_cast<std::size_t>(q)]);
        out.H_is.row(q) = H_i.row(keep[static_cast<std::size_t>(q)]);
    }
    return out;
}

} // namespace solver
