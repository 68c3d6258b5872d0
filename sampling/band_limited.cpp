#include "sampling/band_limited.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <numbers>

namespace sampling {

double sinc(double u) {
    if (u == 0.0) return 1.0;
    const double x = std::numbers::pi * u;
    return std::sin(x) / x;
}

Eigen::MatrixXd kernelMatrix(int N, int M, int K) {
    if (K < 0 || N < 0 || M < 0) return Eigen::MatrixXd(0, 2 * std::max(N, 0) + 1);
    const int steps = 2 * M + 1;
    const int n = 2 * N + 1;
    const int rows = 2 * (K + N) + 1;
    // Table of every kernel value the sum needs: row r is the whole offset
    // r - (K + N), column c the fraction (c - M) / (2M + 1). The whole part
    // and the fraction are added as separate numbers so that the fine points
    // on the samples see exact whole arguments.
    Eigen::MatrixXd table(rows, steps);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < steps; ++c)
            table(r, c) = sinc(static_cast<double>(r - (K + N)) + static_cast<double>(c - M) / steps);
    const int L = (2 * K + 1) * steps;
    // Filled down the columns, as W is stored.
    Eigen::MatrixXd W(L, n);
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < L; ++l) W(l, i) = table(l / steps - i + 2 * N, l % steps);
    return W;
}

Eigen::RowVectorXcd interpolacion(const Eigen::VectorXcd& x, int N, int M, int K) {
    if (N < 0 || M < 0) TOVRA_RAISE("The sample half-width and the interpolation factor must not be negative.");
    if (x.size() > 2 * N + 1) TOVRA_RAISE("Index exceeds matrix dimensions.");
    if (K < 0) return Eigen::RowVectorXcd(0);
    const int steps = 2 * M + 1, n = static_cast<int>(x.size());
    // One kernel value per whole offset and fraction; the sum reads them
    // from the table instead of building the (2K + 1)(2M + 1) x n matrix,
    // which for long cuts would be tens of megabytes.
    const int rows = 2 * (K + N) + 1;
    Eigen::MatrixXd table(steps, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < steps; ++c)
            table(c, r) = sinc(static_cast<double>(r - (K + N)) + static_cast<double>(c - M) / steps);
    const int L = (2 * K + 1) * steps;
    Eigen::RowVectorXcd y(L);
    for (int l = 0; l < L; ++l) {
        const int k = l / steps, m = l % steps;
        cdouble sum = 0;
        // Samples beyond the given ones count as zero.
        for (int i = 0; i < n; ++i) sum += x(i) * table(m, k - i + 2 * N);
        y(l) = sum;
    }
    return y;
}

Eigen::RowVectorXcd interpolacion_c(const Eigen::VectorXcd& x, int N, int M, int K) {
    return interpolacion(x, N, M, K);
}

Eigen::MatrixXcd interpolacion2d_c(const Eigen::VectorXcd& X, int Nu, int Nv, int Mu, int Mv, int Ku, int Kv) {
    if (Nu < 0 || Nv < 0 || Mu < 0 || Mv < 0)
        TOVRA_RAISE("The sample half-widths and the interpolation factors must not be negative.");
    const Eigen::Index nu = 2 * Nu + 1, nv = 2 * Nv + 1;
    if (X.size() != nu * nv) TOVRA_RAISE("The grid holds " + std::to_string(X.size()) + " samples, not " +
                                         std::to_string(nu * nv) + ".");
    if (Ku < 0 || Kv < 0) return Eigen::MatrixXcd(0, 0);
    const Eigen::MatrixXd Wu = kernelMatrix(Nu, Mu, Ku); // Lu x nu
    const Eigen::MatrixXd Wv = kernelMatrix(Nv, Mv, Kv); // Lv x nv
    // S(iu, iv): u down the rows, as the samples are stored.
    const Eigen::Map<const Eigen::MatrixXcd> S(X.data(), nu, nv);
    // Along u first (the smaller intermediate: nv x Lu), then along v.
    const Eigen::MatrixXd Tr = S.real().transpose() * Wu.transpose();
    const Eigen::MatrixXd Ti = S.imag().transpose() * Wu.transpose();
    Eigen::MatrixXcd Y(Wv.rows(), Wu.rows());
    Y.real() = Wv * Tr;
    Y.imag() = Wv * Ti;
    return Y;
}

Eigen::RowVectorXcd anti_reshape(const Eigen::MatrixXcd& matrix) {
    const Eigen::Map<const Eigen::VectorXcd> stacked(matrix.data(), matrix.size());
    return stacked.adjoint();
}

} // namespace sampling
