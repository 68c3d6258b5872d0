#include "feed/f_cosq.hpp"
#include "feed/solve_integral.hpp"
#include "platform/error.hpp"
#include "platform/progress.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

using cd = std::complex<double>;
using feed::solve_integral;

const Eigen::Matrix3d I3 = Eigen::Matrix3d::Identity();
const Eigen::Vector3d O = Eigen::Vector3d::Zero();

Eigen::Matrix3d tilted(double a, double b) {
    return (Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()) * Eigen::AngleAxisd(b, Eigen::Vector3d::UnitZ()))
        .toRotationMatrix();
}

TEST(MutualPowerIntegral, QuadratureOfUnitIntensity) {
    // theta^ itself in every direction: the grid's measure of the sphere,
    // 4 pi times 721/720 for the doubled meridian.
    const auto thetaHat = [](int, const Eigen::Vector3d& u) {
        const double st = std::hypot(u(0), u(1));
        const double cp = st > 0 ? u(0) / st : 1.0, sp = st > 0 ? u(1) / st : 0.0;
        return Eigen::Vector3cd(u(2) * cp, u(2) * sp, -st);
    };
    const Eigen::MatrixXcd A = feed::mutual_power(thetaHat, {O}, 1.0, [](double) {});
    EXPECT_NEAR(A(0, 0).real(), 12.58382391, 5e-9);
    EXPECT_NEAR(A(0, 0).real() / (4 * std::numbers::pi * 721.0 / 720.0), 1.0, 1e-10);
    EXPECT_EQ(A(0, 0).imag(), 0.0);
}

// A computation abandoned at one of the integral's progress moves (the
// program is ending) cannot leave the parallel region by its exception:
// the rows left are skipped and the abandonment comes out after it. On one
// thread, a move after each row: the third move is the last row computed.
TEST(MutualPowerIntegral, AnAbandonedComputationStopsAtAMoveAndLeaves) {
#ifdef _OPENMP
    const int team = omp_get_max_threads();
    omp_set_num_threads(1);
#endif
    std::atomic<long> directions{0};
    const auto isotropic = [&directions](int, const Eigen::Vector3d&) {
        ++directions;
        return Eigen::Vector3cd(1.0, 0.0, 0.0);
    };
    int moves = 0;
    const auto abandonAtTheThirdMove = [&moves](double) {
        if (++moves == 3) platform::abandonComputations(true);
        platform::leaveIfAbandoned();
    };
    bool abandoned = false;
    try {
        (void)feed::mutual_power(isotropic, {O, O}, 1.0, abandonAtTheThirdMove);
    } catch (const platform::ComputationAbandoned&) {
        abandoned = true;
    }
    platform::abandonComputations(false);
#ifdef _OPENMP
    omp_set_num_threads(team);
#endif
    EXPECT_TRUE(abandoned);
    // Three rows of directions for each of the two sources.
    EXPECT_EQ(directions.load(), 3L * feed::sphere::kPhi * 2);
}

TEST(MutualPowerIntegral, PublishedValues) {
    struct Case {
        const char* name;
        Eigen::Vector3d ri, rj;
        Eigen::Vector2d qi, qj;
        int pol;
        cd expected;
    };
    const Eigen::Vector3d quarter(0.0, 0.0, 0.25);
    const Case cases[] = {
        {"[1 1] code 1", O, O, {1, 1}, {1, 1}, 1, {2.097303981, 0}},
        {"[1 1] code 2", O, O, {1, 1}, {1, 1}, 2, {2.097303981, 0}},
        {"[1 1] code 3", O, O, {1, 1}, {1, 1}, 3, {2.097303981, 0}},
        {"[1 1] code 4", O, O, {1, 1}, {1, 1}, 4, {2.097303981, 0}},
        {"[1 3] code 1", O, O, {1, 3}, {1, 3}, 1, {1.498905377, 0}},
        {"[1 3] code 2", O, O, {1, 3}, {1, 3}, 2, {1.498905377, 0}},
        {"quarter wave ahead", quarter, O, {1, 1}, {1, 1}, 1, {0.7587745179, -1.8532506883}},
        {"quarter wave behind", O, quarter, {1, 1}, {1, 1}, 1, {0.7587745179, 1.8532506883}},
    };
    for (const auto& c : cases) {
        const cd got = solve_integral(c.ri, c.rj, I3, I3, c.qi, c.qj, 1.0, c.pol);
        EXPECT_NEAR(got.real(), c.expected.real(), 6e-10) << c.name;
        EXPECT_NEAR(got.imag(), c.expected.imag(), 6e-10) << c.name;
    }
}

TEST(MutualPowerIntegral, ElementWithItselfIsExactlyReal) {
    const Eigen::Matrix3d f = tilted(0.4, 1.3);
    for (int pol = 1; pol <= 4; ++pol) {
        const cd p = solve_integral({0.3, -1.2, 2.0}, {0.3, -1.2, 2.0}, f, f, {4.0, 9.5}, {4.0, 9.5}, 0.7, pol);
        EXPECT_EQ(p.imag(), 0.0) << pol;
        EXPECT_GT(p.real(), 0.0);
    }
}

TEST(MutualPowerIntegral, ExchangingTheElementsConjugates) {
    const Eigen::Matrix3d fi = tilted(0.3, 0.2), fj = tilted(-0.5, 1.0);
    const Eigen::Vector3d ri(0.1, 0.4, -0.2), rj(-0.3, 0.0, 0.5);
    for (int pol : {1, 3}) {
        const cd a = solve_integral(ri, rj, fi, fj, {2.0, 5.0}, {7.0, 1.5}, 1.3, pol);
        const cd b = solve_integral(rj, ri, fj, fi, {7.0, 1.5}, {2.0, 5.0}, 1.3, pol);
        EXPECT_NEAR(a.real(), b.real(), 1e-14);
        EXPECT_NEAR(a.imag(), -b.imag(), 1e-14);
        EXPECT_GT(std::abs(a.imag()), 1e-3); // a pair with a real phase difference
    }
}

TEST(MutualPowerIntegral, OnlyTheSeparationMatters) {
    const Eigen::Matrix3d fi = tilted(0.3, 0.2), fj = tilted(-0.5, 1.0);
    const Eigen::Vector3d ri(0.1, 0.4, -0.2), rj(-0.3, 0.0, 0.5), shift(12.0, -7.5, 3.25);
    const cd a = solve_integral(ri, rj, fi, fj, {2.0, 5.0}, {7.0, 1.5}, 1.0, 2);
    const cd b = solve_integral(ri + shift, rj + shift, fi, fj, {2.0, 5.0}, {7.0, 1.5}, 1.0, 2);
    EXPECT_NEAR(std::abs(a - b), 0.0, 1e-11);
}

TEST(MutualPowerIntegral, OwnPowerMatchesTheClosedFormWithinTheQuadratureError) {
    // The exact power of a cos-q element is 4 pi / gcons^2 =
    // pi (1/(2 qx + 1) + 1/(2 qy + 1)). With the element axis on the grid's
    // pole the doubled meridian phi = 0 is the element's x_f-z_f plane, where
    // |f|^2 = cos^(2 qx) theta for every code, so it adds dph / (2 qx + 1);
    // what remains is the error of the theta rule: small for smooth
    // patterns, larger where the pattern ends in a kink (q = 1/2) or a step
    // (q = 0, whose row at theta = 90 degrees is still lit) at the aperture plane.
    const double dph = std::numbers::pi / 360.0;
    struct Case {
        double qx, qy;
        int pol;
        double relTol;
    };
    const Case cases[] = {{1, 1, 1, 1e-6},     {1, 3, 1, 1e-6},  {9.604707335581317, 9.604707335581317, 1, 1e-6},
                          {9.6, 22.2, 2, 1e-6}, {4, 4, 3, 1e-6},  {30, 30, 1, 1e-6},
                          {0.5, 0.5, 4, 2e-5},  {0, 0, 2, 5e-3}};
    for (const auto& c : cases) {
        const cd g = feed::gain_constant(c.qx, c.qy);
        const double closed = 4 * std::numbers::pi / (g.real() * g.real());
        const double meridian = dph / (2 * c.qx + 1);
        const cd p = solve_integral(O, O, I3, I3, {c.qx, c.qy}, {c.qx, c.qy}, 2.0, c.pol);
        EXPECT_NEAR(p.real(), closed + meridian, c.relTol * closed) << c.qx << " " << c.qy << " code " << c.pol;
    }
}

TEST(MutualPowerIntegral, RefusesWhatItCannotIntegrate) {
    EXPECT_THROW(solve_integral(O, O, I3, I3, {1, 1}, {1, 1}, 1.0, 0), platform::RuntimeError);
    EXPECT_THROW(solve_integral(O, O, I3, I3, {1, 1}, {1, 1}, 1.0, 5), platform::RuntimeError);
    EXPECT_THROW(solve_integral(O, O, I3, I3, {1, 1}, {1, 1}, 0.0, 1), platform::RuntimeError);
    EXPECT_THROW(solve_integral(O, O, I3, I3, {1, 1}, {1, 1}, std::nan(""), 1), platform::RuntimeError);
}

} // namespace
