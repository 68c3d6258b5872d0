// Band-limited (Whittaker-Shannon) re-sampling of equally spaced samples.
//
// Positions are counted in sample intervals from the middle sample of an
// axis of 2N + 1 samples (sample i, 0-based, lies at i - N). With the factor
// M every sample interval holds 2M + 1 fine steps, and an output of
// half-width K has (2K + 1)(2M + 1) points, point l (0-based) at
//     t_l = (l - M) / (2M + 1) - K,
// so points M, M + (2M + 1), ... lie on the sample positions -K .. K. Each
// output value is the truncated cardinal series  sum_n x_n sinc(t - n): no
// window, no taper, samples beyond the given ones count as zero.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <cstddef>
#include <cstdint>

namespace sampling {

using cdouble = std::complex<double>;

// sin(pi u) / (pi u), exactly 1 at u = 0 (and only there: sinc(1) is the
// rounding residue of sin(pi), about 1e-17).
double sinc(double u);

// The (2K + 1)(2M + 1) x n matrix of kernel weights that takes n = 2N + 1
// samples to the fine points; empty when K < 0. Each distinct kernel value
// is evaluated once (the weights depend only on the whole offset k - n and
// the fraction m).
Eigen::MatrixXd kernelMatrix(int N, int M, int K);

// Rows first .. first + count - 1 (0-based) of kernelMatrix(N, M, K), built
// alone: the work follows count, however far K places them from the
// samples. The rows must lie inside the (2K + 1)(2M + 1) of the output.
Eigen::MatrixXd kernelRows(int N, int M, std::int64_t K, std::int64_t first, Eigen::Index count);

// The fine points of the 2N + 1 samples x (a shorter x counts its missing
// upper samples as zero; a longer one is refused). Row result.
Eigen::RowVectorXcd interpolacion(const Eigen::VectorXcd& x, int N, int M, int K);

// Points first .. first + count - 1 (0-based) of interpolacion(x, N, M, K),
// each the sum over the samples alone: a range far from the samples costs
// what its own points cost.
Eigen::RowVectorXcd interpolatedPoints(const Eigen::VectorXcd& x, int N, int M, std::int64_t K, std::int64_t first,
                                       Eigen::Index count);

// The same contract; phi-constant cuts go through this name.
Eigen::RowVectorXcd interpolacion_c(const Eigen::VectorXcd& x, int N, int M, int K);

// Separable 2-D interpolation of a u-v grid given as nu * nv samples with u
// fastest (sample (iu, iv), 0-based, at iv * nu + iu), nu = 2Nu + 1 and
// nv = 2Nv + 1. Result: (2Kv + 1)(2Mv + 1) rows (fine v, increasing) by
// (2Ku + 1)(2Mu + 1) columns (fine u, increasing). The cost is that of two
// matrix products, rows then columns, not of the full 4-index sum.
Eigen::MatrixXcd interpolacion2d_c(const Eigen::VectorXcd& X, int Nu, int Nv, int Mu, int Mv, int Ku, int Kv);

// The block of interpolacion2d_c's result whose rows start at fine v point
// firstV and columns at fine u point firstU, computed alone.
struct FineBlock {
    std::int64_t firstU = 0, firstV = 0;
    Eigen::Index countU = 0, countV = 0;
};
Eigen::MatrixXcd interpolatedBlock(const Eigen::VectorXcd& X, int Nu, int Nv, int Mu, int Mv, std::int64_t Ku,
                                   std::int64_t Kv, const FineBlock& block);

// The columns of a matrix one after another as a row, conjugated: callers
// that want the values unchanged conjugate-transpose the result back.
Eigen::RowVectorXcd anti_reshape(const Eigen::MatrixXcd& matrix);

} // namespace sampling
