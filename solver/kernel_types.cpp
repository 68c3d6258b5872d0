#include "solver/kernel_types.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cmath>

namespace solver::detail {

std::vector<int> nodeIndices(RealIn T, Eigen::Index nodeCount) {
    if (T.rows() > 0 && T.cols() < 3) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const Eigen::Index m = T.rows();
    std::vector<int> idx(static_cast<std::size_t>(3 * m));
    for (Eigen::Index c = 0; c < 3 && m > 0; ++c)
        for (Eigen::Index t = 0; t < m; ++t) {
            const double v = T(t, c);
            if (!(v >= 1.0) || v > static_cast<double>(nodeCount) || v != std::floor(v))
                TOVRA_RAISE("Index exceeds matrix dimensions.");
            idx[static_cast<std::size_t>(3 * t + c)] = static_cast<int>(v) - 1;
        }
    return idx;
}

void requireRows3(Eigen::Index rows, Eigen::Index mRows, Eigen::Index mCols) {
    if (mRows != rows || (mRows > 0 && mCols != 3)) TOVRA_RAISE("Matrix dimensions must agree.");
}

void requireCols3(Eigen::Index mCols) {
    if (mCols != 3) TOVRA_RAISE("Matrix dimensions must agree.");
}

Eigen::MatrixXd poyntingDirections(const Eigen::MatrixXcd& E, const Eigen::MatrixXcd& H) {
    const Eigen::Index n = E.rows();
    Eigen::MatrixXd P(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const cdouble h1 = std::conj(H(i, 0)), h2 = std::conj(H(i, 1)), h3 = std::conj(H(i, 2));
        const cdouble e1 = E(i, 0), e2 = E(i, 1), e3 = E(i, 2);
        // Real parts of the cross product, each product taken in full.
        const double px = (e2.real() * h3.real() - e2.imag() * h3.imag()) -
                          (e3.real() * h2.real() - e3.imag() * h2.imag());
        const double py = (e3.real() * h1.real() - e3.imag() * h1.imag()) -
                          (e1.real() * h3.real() - e1.imag() * h3.imag());
        const double pz = (e1.real() * h2.real() - e1.imag() * h2.imag()) -
                          (e2.real() * h1.real() - e2.imag() * h1.imag());
        const double mod = std::sqrt(px * px + py * py + pz * pz);
        if (mod > 0.0 && std::isfinite(mod)) {
            P(i, 0) = px / mod;
            P(i, 1) = py / mod;
            P(i, 2) = pz / mod;
            continue;
        }
        // Squares of a flow below 1e-154 or above 1e154 leave double
        // precision though the flow is finite: it is scaled to its largest
        // component first. A point no power reaches (a flow of exactly 0:
        // every path to it blocked, or a field too weak to be represented)
        // has no direction: its row is 0, which lights nothing and carries
        // no phase. A flow that is not finite stays NaN for the caller to
        // refuse.
        const double top = std::max({std::abs(px), std::abs(py), std::abs(pz)});
        if (top == 0.0) {
            P.row(i).setZero();
            continue;
        }
        const double x = px / top, y = py / top, z = pz / top;
        const double m = std::sqrt(x * x + y * y + z * z);
        P(i, 0) = x / m;
        P(i, 1) = y / m;
        P(i, 2) = z / m;
    }
    return P;
}

} // namespace solver::detail

namespace solver::detail {
cdouble acosReal(double x) {
    if (x > 1.0) return {0.0, std::acosh(x)};
    if (x < -1.0) return {3.141592653589793, -std::acosh(-x)};
    return {std::acos(x), 0.0};
}
} // namespace solver::detail
