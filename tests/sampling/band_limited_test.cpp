#include "sampling/band_limited.hpp"
#include "sampling/range_bookkeeping.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using sampling::cdouble;
constexpr double kPi = std::numbers::pi;

// The fine position of output point l (0-based) as the contract states it,
// t_l = (l - M) / (2M + 1) - K, with the whole and the fractional parts
// formed apart so that points millions of intervals out stay exact.
double finePosition(std::int64_t l, int M, std::int64_t K) {
    const std::int64_t steps = 2 * M + 1;
    return static_cast<double>(l / steps - K) + static_cast<double>(l % steps - M) / steps;
}

// The kernel written out, apart from the library's.
double plainSinc(double u) { return u == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u); }

// An independent, slow evaluation of the truncated cardinal series.
cdouble cardinalSum(const Eigen::VectorXcd& x, int N, double t) {
    cdouble s = 0;
    for (int i = 0; i < x.size(); ++i) s += x(i) * plainSinc(t - (i - N));
    return s;
}

// The same series over a u-v grid (u fastest), as the plain double sum.
cdouble cardinalDoubleSum(const Eigen::VectorXcd& X, int Nu, int Nv, double tu, double tv) {
    const int nu = 2 * Nu + 1, nv = 2 * Nv + 1;
    cdouble sum = 0;
    for (int iv = 0; iv < nv; ++iv)
        for (int iu = 0; iu < nu; ++iu) sum += X(iv * nu + iu) * plainSinc(tu - (iu - Nu)) * plainSinc(tv - (iv - Nv));
    return sum;
}

TEST(Sinc, KernelValues) {
    EXPECT_EQ(sampling::sinc(0.0), 1.0);
    EXPECT_NEAR(sampling::sinc(0.5), 2 / kPi, 1e-16);
    EXPECT_NEAR(sampling::sinc(-0.5), 2 / kPi, 1e-16);
    // Whole arguments give the rounding residue of sin(pi k), not an exact 0.
    EXPECT_LT(std::abs(sampling::sinc(1.0)), 1e-15);
    EXPECT_LT(std::abs(sampling::sinc(7.0)), 1e-15);
}

TEST(Interpolacion, OutputLengthAndPositionsFollowTheContract) {
    struct Case { int N, M, K; };
    for (const Case c : {Case{3, 0, 3}, Case{3, 2, 3}, Case{3, 2, 5}, Case{4, 1, 0}, Case{0, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << "N=" << c.N << " M=" << c.M << " K=" << c.K);
        Eigen::VectorXcd x(2 * c.N + 1);
        for (int i = 0; i < x.size(); ++i) x(i) = cdouble(std::cos(0.7 * i), std::sin(1.3 * i) - 0.2 * i);
        const Eigen::RowVectorXcd y = sampling::interpolacion(x, c.N, c.M, c.K);
        ASSERT_EQ(y.size(), (2 * c.K + 1) * (2 * c.M + 1));
        for (int l = 0; l < y.size(); ++l) {
            const cdouble want = cardinalSum(x, c.N, finePosition(l, c.M, c.K));
            EXPECT_NEAR(std::abs(y(l) - want), 0.0, 1e-13) << "point " << l;
        }
    }
}

TEST(Interpolacion, SamplePositionsReproduceTheSamples) {
    const int N = 10;
    for (int M : {0, 1, 4}) {
        Eigen::VectorXcd x(2 * N + 1);
        for (int i = 0; i < x.size(); ++i) x(i) = cdouble(i * i - 3.0, 5.0 - i);
        const Eigen::RowVectorXcd y = sampling::interpolacion(x, N, M, N);
        for (int j = 0; j <= 2 * N; ++j) EXPECT_NEAR(std::abs(y(M + j * (2 * M + 1)) - x(j)), 0.0, 1e-12);
    }
}

TEST(Interpolacion, SingleSampleIsAScaledKernel) {
    Eigen::VectorXcd x(1);
    x(0) = cdouble(2.0, -1.0);
    const Eigen::RowVectorXcd y = sampling::interpolacion(x, 0, 2, 1);
    ASSERT_EQ(y.size(), 15);
    for (int l = 0; l < y.size(); ++l) {
        EXPECT_NEAR(std::abs(y(l) - x(0) * plainSinc(finePosition(l, 2, 1))), 0.0, 1e-15);
    }
}

TEST(Interpolacion, RefusesMoreSamplesThanItsHalfWidthHolds) {
    Eigen::VectorXcd x = Eigen::VectorXcd::Ones(6);
    EXPECT_THROW(sampling::interpolacion(x, 2, 1, 2), platform::RuntimeError);
    // Fewer samples count as zeros above the last one.
    Eigen::VectorXcd shortX = Eigen::VectorXcd::Ones(3);
    Eigen::VectorXcd padded = Eigen::VectorXcd::Zero(5);
    padded.head(3).setOnes();
    EXPECT_TRUE(sampling::interpolacion(shortX, 2, 1, 2).isApprox(sampling::interpolacion(padded, 2, 1, 2)));
    EXPECT_EQ(sampling::interpolacion(padded, 2, 1, -1).size(), 0);
}

// A pattern inside the band (sincs narrower than the sampling allows) is
// recovered between its samples up to the truncation of the series: with
// 2N + 1 = 201 samples the tail beyond the last sample is below 1e-3 of the
// peak over the middle half of the range.
TEST(Interpolacion, BandLimitedPatternIsRecoveredBetweenItsSamples) {
    auto pattern = [](double t) {
        return cdouble(plainSinc(0.8 * (t - 3.3)), 0.0) + cdouble(0.0, 0.4) * plainSinc(0.6 * (t + 12.7)) +
               0.25 * std::polar(1.0, 0.3 * t) * plainSinc(0.2 * (t - 20.1));
    };
    const int N = 100, M = 3;
    Eigen::VectorXcd x(2 * N + 1);
    for (int i = 0; i < x.size(); ++i) x(i) = pattern(i - N);
    const Eigen::RowVectorXcd y = sampling::interpolacion(x, N, M, N);
    double worst = 0;
    for (int l = 0; l < y.size(); ++l) {
        const double t = finePosition(l, M, N);
        if (std::abs(t) <= N / 2.0) worst = std::max(worst, std::abs(y(l) - pattern(t)));
    }
    EXPECT_LT(worst, 1e-3);
}

TEST(Interpolacion2d, SeparableResultEqualsTheDirectDoubleSum) {
    const int Nu = 3, Nv = 2, Mu = 2, Mv = 1, Ku = 4, Kv = 2;
    const int nu = 2 * Nu + 1, nv = 2 * Nv + 1;
    Eigen::VectorXcd X(nu * nv);
    for (int iv = 0; iv < nv; ++iv)
        for (int iu = 0; iu < nu; ++iu) X(iv * nu + iu) = cdouble(std::cos(iu + 2.0 * iv), 0.1 * iu - iv);
    const Eigen::MatrixXcd Y = sampling::interpolacion2d_c(X, Nu, Nv, Mu, Mv, Ku, Kv);
    ASSERT_EQ(Y.rows(), (2 * Kv + 1) * (2 * Mv + 1));
    ASSERT_EQ(Y.cols(), (2 * Ku + 1) * (2 * Mu + 1));
    for (int r = 0; r < Y.rows(); ++r)
        for (int c = 0; c < Y.cols(); ++c) {
            const cdouble want = cardinalDoubleSum(X, Nu, Nv, finePosition(c, Mu, Ku), finePosition(r, Mv, Kv));
            EXPECT_NEAR(std::abs(Y(r, c) - want), 0.0, 1e-12) << r << "," << c;
        }
    EXPECT_THROW(sampling::interpolacion2d_c(X.head(5), Nu, Nv, Mu, Mv, Ku, Kv), platform::RuntimeError);
}

// Kept points alone, however far from the samples, against the slow series
// at the positions the contract gives them (and against the whole output
// where it is small enough to build).
TEST(InterpolatedPoints, KeptPointsEqualTheSlowSeriesFarFromTheSamples) {
    struct Case { int N, M; std::int64_t K, first; Eigen::Index count; };
    const Case cases[] = {
        {3, 2, 3, 0, 35},                  // the whole output
        {3, 2, 5, 17, 9},                  // a run inside it
        {30, 2, 666667, 6666560, 3},       // 2e6 degrees out on a 3-degree cut
        {10, 1000, 1000000, 4002000000, 5}, // a million intervals out, factor 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N=" << c.N << " M=" << c.M << " K=" << c.K << " first=" << c.first);
        Eigen::VectorXcd x(2 * c.N + 1);
        for (int i = 0; i < x.size(); ++i) x(i) = cdouble(std::cos(0.7 * i) + 1.5, std::sin(1.3 * i) - 0.2 * i);
        const Eigen::RowVectorXcd y = sampling::interpolatedPoints(x, c.N, c.M, c.K, c.first, c.count);
        ASSERT_EQ(y.size(), c.count);
        const Eigen::MatrixXd W = sampling::kernelRows(c.N, c.M, c.K, c.first, c.count);
        ASSERT_EQ(W.rows(), c.count);
        for (Eigen::Index j = 0; j < c.count; ++j) {
            const double t = finePosition(c.first + j, c.M, c.K);
            const cdouble want = cardinalSum(x, c.N, t);
            EXPECT_LE(std::abs(y(j) - want), 1e-8 * std::abs(want) + 1e-13) << "point " << j;
            for (int i = 0; i < x.size(); ++i) EXPECT_NEAR(W(j, i), plainSinc(t - (i - c.N)), 1e-12);
        }
    }
    const Eigen::VectorXcd x = Eigen::VectorXcd::Ones(7);
    // Points outside the output are refused, not read from beyond the table.
    EXPECT_THROW(sampling::interpolatedPoints(x, 3, 2, 3, 30, 6), platform::RuntimeError);
    EXPECT_THROW(sampling::interpolatedPoints(x, 3, 2, 3, -1, 2), platform::RuntimeError);
    EXPECT_THROW(sampling::kernelRows(3, 2, -1, 0, 1), platform::RuntimeError);
}

TEST(InterpolatedBlock, KeptBlockFarFromTheGridEqualsTheDirectDoubleSum) {
    const int Nu = 3, Nv = 2, Mu = 2, Mv = 1;
    const int nu = 2 * Nu + 1, nv = 2 * Nv + 1;
    Eigen::VectorXcd X(nu * nv);
    for (int iv = 0; iv < nv; ++iv)
        for (int iu = 0; iu < nu; ++iu) X(iv * nu + iu) = cdouble(std::cos(iu + 2.0 * iv) + 2, 0.1 * iu - iv);
    // Every point of a block against the double sum, to |want| rel + abs.
    auto expectBlock = [&](std::int64_t Ku, std::int64_t Kv, const sampling::FineBlock& b, double rel, double abs) {
        const Eigen::MatrixXcd Y = sampling::interpolatedBlock(X, Nu, Nv, Mu, Mv, Ku, Kv, b);
        ASSERT_EQ(Y.rows(), b.countV);
        ASSERT_EQ(Y.cols(), b.countU);
        for (int r = 0; r < Y.rows(); ++r)
            for (int c = 0; c < Y.cols(); ++c) {
                const cdouble want = cardinalDoubleSum(X, Nu, Nv, finePosition(b.firstU + c, Mu, Ku),
                                                       finePosition(b.firstV + r, Mv, Kv));
                EXPECT_LE(std::abs(Y(r, c) - want), rel * std::abs(want) + abs) << r << "," << c;
            }
    };
    // u some forty thousand intervals out, v inside the grid; and the whole
    // output of a small case.
    expectBlock(40000, 2, sampling::FineBlock{5 * 80000, 2, 3, 4}, 1e-8, 1e-14);
    expectBlock(4, 2, sampling::FineBlock{0, 0, 45, 15}, 0.0, 1e-12);
    // Long runs along each axis, checked on both sides of every 4096-point
    // stretch the product is built in.
    for (const bool alongU : {true, false}) {
        const sampling::FineBlock run = alongU ? sampling::FineBlock{7, 3, 9000, 1} : sampling::FineBlock{3, 7, 1, 9000};
        const std::int64_t K = 2000;
        const Eigen::MatrixXcd L = sampling::interpolatedBlock(X, Nu, Nv, Mu, Mv, K, K, run);
        ASSERT_EQ(L.size(), 9000);
        for (const Eigen::Index j : {Eigen::Index(0), Eigen::Index(4095), Eigen::Index(4096), Eigen::Index(8191),
                                     Eigen::Index(8192), Eigen::Index(8999)}) {
            const cdouble want = cardinalDoubleSum(X, Nu, Nv, finePosition(run.firstU + (alongU ? j : 0), Mu, K),
                                                   finePosition(run.firstV + (alongU ? 0 : j), Mv, K));
            EXPECT_LE(std::abs(L(alongU ? 0 : j, alongU ? j : 0) - want), 1e-8 * std::abs(want) + 1e-14)
                << (alongU ? "u " : "v ") << j;
        }
    }
}

TEST(AntiReshape, StacksColumnsConjugated) {
    Eigen::MatrixXcd m(2, 2);
    m << cdouble(1, 1), cdouble(3, 0), cdouble(2, -2), cdouble(4, 0.5);
    const Eigen::RowVectorXcd v = sampling::anti_reshape(m);
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v(0), cdouble(1, -1));
    EXPECT_EQ(v(1), cdouble(2, 2));
    EXPECT_EQ(v(2), cdouble(3, 0));
    EXPECT_EQ(v(3), cdouble(4, -0.5));
    EXPECT_EQ(sampling::anti_reshape(Eigen::MatrixXcd(0, 0)).size(), 0);
}

// Values worked by hand from the grid definition (fine step = sample step /
// (2M + 1), ends moved outward, K the smallest half-width reaching both).
TEST(RangeBookkeeping, HandWorkedAxes) {
    struct Case {
        double M, n, a, b, A, B;
        double points, K, offL, offR, lo, hi;
    };
    const Case cases[] = {
        {2, 181, -90, 90, -90, 90, 901, 90, 2, 2, -90, 90},
        {2, 181, -10.5, 20.1, -90, 90, 155, 20, 49, 1, -10.6, 20.2},
        {0, 181, -10.5, 20.1, -90, 90, 33, 21, 10, 0, -11, 21},
        {2, 181, -100, 95, -90, 90, 976, 100, 2, 27, -100, 95},
        {2, 21, -15, 5, -20, -10, 201, 40, 202, 2, -15, 5},
        {2, 181, 100, 50, -90, 90, -249, 50, 752, 2, 100, 50},
        {2, 181, -10.1, 10, -90, 90, 102, 10, 1, 2, -10.2, 10},
        {1, 181, -10, 10, -90, 90, 61, 10, 1, 1, -10, 10},
        {2, 37, 12, 30, 0, 180, 19, 16, 4, 142, 12, 30},
        {2, 21, -0.235, 0.305, -0.5, 0.5, 56, 6, 8, 1, -0.24, 0.31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M=" << c.M << " n=" << c.n << " a=" << c.a << " b=" << c.b);
        const auto p = sampling::calculos_interpolacion1d(c.M, c.n, c.a, c.b, c.A, c.B);
        EXPECT_EQ(p.num_puntos, c.points);
        EXPECT_EQ(p.K, c.K);
        EXPECT_EQ(p.off_iz_fin, c.offL);
        EXPECT_EQ(p.off_der_fin, c.offR);
        EXPECT_NEAR(p.theta_min_real, c.lo, 1e-9);
        EXPECT_NEAR(p.theta_max_real, c.hi, 1e-9);
        // The kept part of the output is exactly the new point count.
        if (p.num_puntos > 0) {
            EXPECT_EQ((2 * p.K + 1) * (2 * c.M + 1) - p.off_iz_fin - p.off_der_fin, p.num_puntos);
        }
    }
}

// An end that lies on the grid stays there when read back from the text a
// field shows, however the decimal rounds (0.3 / 0.1 is just below 3).
TEST(RangeBookkeeping, EndsOnTheGridDoNotDriftWhenReadBack) {
    auto p = sampling::calculos_interpolacion1d(2, 11, 0.3, 5, 0, 5);
    EXPECT_NEAR(p.theta_min_real, 0.3, 1e-12);
    double lo = -10.2, hi = 20.2;
    for (int i = 0; i < 5; ++i) {
        p = sampling::calculos_interpolacion1d(2, 181, lo, hi, -90, 90);
        lo = p.theta_min_real;
        hi = p.theta_max_real;
    }
    EXPECT_NEAR(lo, -10.2, 1e-9);
    EXPECT_NEAR(hi, 20.2, 1e-9);
    // Equal ends: one point on the grid, two between grid points.
    EXPECT_EQ(sampling::calculos_interpolacion1d(2, 181, 10, 10, -90, 90).num_puntos, 1);
    EXPECT_EQ(sampling::calculos_interpolacion1d(2, 181, 10.1, 10.1, -90, 90).num_puntos, 2);
}

} // namespace
