#include "sampling/band_limited.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <numbers>

namespace sampling {

double sinc(double u) {
    if (u == 0.0) return 1.0;
    const double x = std::numbers::pi * u;
    return std::sin(x) / x;
}

namespace {

// The kernel weights of one axis for a run of fine points, from a table of
// the distinct kernel values the run needs: one per whole offset and
// fraction, about count + (2M + 1)(2N + 1) values however far K places the
// run from the samples.
class AxisKernel {
public:
    AxisKernel(int N, int M, std::int64_t K, std::int64_t first, Eigen::Index count)
        : n_(2 * N + 1), steps_(2 * M + 1), first_(first) {
        if (N < 0 || M < 0 || K < 0 || first < 0 || count < 0 ||
            first > (2 * K + 1) * steps_ - static_cast<std::int64_t>(count))
            TOVRA_RAISE("The fine points asked for lie outside the interpolation output.");
        if (count == 0) return;
        const std::int64_t kFirst = first / steps_, kLast = (first + count - 1) / steps_;
        // d = k - i runs from kFirst - (n - 1) to kLast; the kernel argument is
        // the whole offset d - K + N plus the fraction, added as separate
        // numbers so that the fine points on the samples see exact whole
        // arguments.
        dMin_ = kFirst - (n_ - 1);
        table_.resize(steps_, static_cast<Eigen::Index>(kLast - dMin_ + 1));
        for (Eigen::Index c = 0; c < table_.cols(); ++c)
            for (int m = 0; m < steps_; ++m)
                table_(m, c) = sinc(static_cast<double>(dMin_ + c - K + N) + static_cast<double>(m - M) / steps_);
    }

    int samples() const { return n_; }

    // The column of table values of kept point j: its weight of sample i is
    // entry (k - i - dMin) of the row m, read as column(j)[-i].
    const double* weights(Eigen::Index j, Eigen::Index& stride) const {
        const std::int64_t l = first_ + j, k = l / steps_, m = l % steps_;
        stride = table_.rows();
        return table_.data() + (k - dMin_) * table_.rows() + m;
    }

    // Rows j0 .. j0 + rows - 1 of the kernel matrix: rows x n.
    void fill(Eigen::Index j0, Eigen::Index rows, Eigen::MatrixXd& W) const {
        W.resize(rows, n_);
        for (Eigen::Index r = 0; r < rows; ++r) {
            Eigen::Index stride = 0;
            const double* w = weights(j0 + r, stride);
            for (int i = 0; i < n_; ++i) W(r, i) = *(w - i * stride);
        }
    }

private:
    int n_, steps_;
    std::int64_t first_, dMin_ = 0;
    Eigen::MatrixXd table_; // steps x whole offsets, fractions down the columns
};

void checkGrid(const Eigen::VectorXcd& X, int Nu, int Nv, int Mu, int Mv) {
    if (Nu < 0 || Nv < 0 || Mu < 0 || Mv < 0)
        TOVRA_RAISE("The sample half-widths and the interpolation factors must not be negative.");
    const Eigen::Index nu = 2 * Nu + 1, nv = 2 * Nv + 1;
    if (X.size() != nu * nv) TOVRA_RAISE("The grid holds " + std::to_string(X.size()) + " samples, not " +
                                         std::to_string(nu * nv) + ".");
}

} // namespace

Eigen::MatrixXd kernelRows(int N, int M, std::int64_t K, std::int64_t first, Eigen::Index count) {
    const AxisKernel kernel(N, M, K, first, count);
    Eigen::MatrixXd W;
    kernel.fill(0, count, W);
    return W;
}

Eigen::MatrixXd kernelMatrix(int N, int M, int K) {
    if (K < 0 || N < 0 || M < 0) return Eigen::MatrixXd(0, 2 * std::max(N, 0) + 1);
    return kernelRows(N, M, K, 0, static_cast<Eigen::Index>(2 * K + 1) * (2 * M + 1));
}

Eigen::RowVectorXcd interpolatedPoints(const Eigen::VectorXcd& x, int N, int M, std::int64_t K, std::int64_t first,
                                       Eigen::Index count) {
    if (N < 0 || M < 0) TOVRA_RAISE("The sample half-width and the interpolation factor must not be negative.");
    if (x.size() > 2 * N + 1) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const AxisKernel kernel(N, M, K, first, count);
    // The sum reads the table instead of building the count x n matrix,
    // which for long cuts would be tens of megabytes. Samples beyond the
    // given ones count as zero.
    const Eigen::Index n = x.size();
    Eigen::RowVectorXcd y(count);
    for (Eigen::Index j = 0; j < count; ++j) {
        Eigen::Index stride = 0;
        const double* w = kernel.weights(j, stride);
        cdouble sum = 0;
        for (Eigen::Index i = 0; i < n; ++i) sum += x(i) * *(w - i * stride);
        y(j) = sum;
    }
    return y;
}

Eigen::RowVectorXcd interpolacion(const Eigen::VectorXcd& x, int N, int M, int K) {
    if (N < 0 || M < 0) TOVRA_RAISE("The sample half-width and the interpolation factor must not be negative.");
    if (x.size() > 2 * N + 1) TOVRA_RAISE("Index exceeds matrix dimensions.");
    if (K < 0) return Eigen::RowVectorXcd(0);
    return interpolatedPoints(x, N, M, K, 0, static_cast<Eigen::Index>(2 * K + 1) * (2 * M + 1));
}

Eigen::RowVectorXcd interpolacion_c(const Eigen::VectorXcd& x, int N, int M, int K) {
    return interpolacion(x, N, M, K);
}

Eigen::MatrixXcd interpolatedBlock(const Eigen::VectorXcd& X, int Nu, int Nv, int Mu, int Mv, std::int64_t Ku,
                                   std::int64_t Kv, const FineBlock& block) {
    checkGrid(X, Nu, Nv, Mu, Mv);
    const Eigen::Index nu = 2 * Nu + 1, nv = 2 * Nv + 1;
    const AxisKernel ku(Nu, Mu, Ku, block.firstU, block.countU);
    const AxisKernel kv(Nv, Mv, Kv, block.firstV, block.countV);
    // S(iu, iv): u down the rows, as the samples are stored.
    const Eigen::Map<const Eigen::MatrixXcd> S(X.data(), nu, nv);
    const Eigen::MatrixXd Sr = S.real(), Si = S.imag();
    // Y = Wv S^T Wu^T, in tiles: the kernel matrices of a long axis (a
    // million fine points by the samples) are never held whole, only the
    // tables they are read from.
    constexpr Eigen::Index kTile = 4096;
    Eigen::MatrixXcd Y(block.countV, block.countU);
    Eigen::MatrixXd Wv, Wu, Pr, Pi;
    for (Eigen::Index r0 = 0; r0 < block.countV; r0 += kTile) {
        const Eigen::Index rows = std::min(kTile, block.countV - r0);
        kv.fill(r0, rows, Wv);
        Pr.noalias() = Wv * Sr.transpose(); // rows x nu
        Pi.noalias() = Wv * Si.transpose();
        for (Eigen::Index c0 = 0; c0 < block.countU; c0 += kTile) {
            const Eigen::Index cols = std::min(kTile, block.countU - c0);
            ku.fill(c0, cols, Wu);
            Y.block(r0, c0, rows, cols).real() = Pr * Wu.transpose();
            Y.block(r0, c0, rows, cols).imag() = Pi * Wu.transpose();
        }
    }
    return Y;
}

Eigen::MatrixXcd interpolacion2d_c(const Eigen::VectorXcd& X, int Nu, int Nv, int Mu, int Mv, int Ku, int Kv) {
    checkGrid(X, Nu, Nv, Mu, Mv);
    if (Ku < 0 || Kv < 0) return Eigen::MatrixXcd(0, 0);
    FineBlock whole;
    whole.countU = static_cast<Eigen::Index>(2 * Ku + 1) * (2 * Mu + 1);
    whole.countV = static_cast<Eigen::Index>(2 * Kv + 1) * (2 * Mv + 1);
    return interpolatedBlock(X, Nu, Nv, Mu, Mv, Ku, Kv, whole);
}

Eigen::RowVectorXcd anti_reshape(const Eigen::MatrixXcd& matrix) {
    const Eigen::Map<const Eigen::VectorXcd> stacked(matrix.data(), matrix.size());
    return stacked.adjoint();
}

} // namespace sampling
