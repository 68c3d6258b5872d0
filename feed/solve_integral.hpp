// Mutual power of cos-q elements, integrated over the whole sphere.
//
// For an ordered pair (i, j) the mutual power is
//   P(i, j) = sum over the grid of dth dph sm(t) sin(theta_t)
//             [conj(f_i.theta^) (f_j.theta^) + conj(f_i.phi^) (f_j.phi^)]
//             exp(-j k u . (r_i - r_j))
// in steradians times squared pattern amplitude: no impedance, no factor 1/2.
// Under exp(+j omega t) and exp(-j k R)/R, exp(+j k u . r) is the far-field
// phase of a source at r, so the integrand is element i's field at its place
// times the conjugate of element j's field at its place, and the value
// returned is the conjugate of the sum of that integrand; P(j, i) is the
// conjugate of P(i, j) and P(i, i) is real.
//
// The quadrature is fixed: 361 values of theta over [0, pi] with the
// end-corrected trapezoidal weights 5/12, 13/12, 1, ..., 1, 13/12, 5/12, and
// 721 values of phi over [0, 2 pi] with plain unit weights, both ends
// included. The meridian phi = 0 = 2 pi therefore counts twice; the published
// figures of the feed model (a single element's power, the normalisation
// factor) were computed with this rule, and it is kept so that they hold.
//
// Each theta row is summed over phi in increasing phi, and the rows are then
// combined in increasing theta, so the result does not depend on the number
// of threads that share the rows.
#pragma once

#include "feed/f_cosq.hpp"
#include "platform/progress.hpp"
#include "platform/thread_team.hpp"

#include <Eigen/Dense>

#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace feed {

namespace sphere {
inline constexpr int kTheta = 361;
inline constexpr int kPhi = 721;

struct Grid {
    std::array<double, kTheta> cth{}, sth{}, sm{};
    std::array<double, kPhi> cph{}, sph{};
    double dthdph = 0.0;
};
// The one grid, built once.
const Grid& grid();
} // namespace sphere

// The Hermitian matrix of mutual powers of n sources on the sphere grid.
// `pattern(e, u)` gives source e's far field (Eigen::Vector3cd, global
// components) in the unit direction u; it is called once per source and
// direction, from several threads at once, and must not throw.
// `positions[e]` is source e's phase centre, in the length unit of `lambda`.
// `progress(fraction)` is called on the calling thread as rows complete; the
// last call is with 1. A computation abandoned at one of those moves
// (platform::ComputationAbandoned, which cannot leave the parallel region)
// skips the rows left and raises it once the region is over.
template <class Pattern, class Progress>
Eigen::MatrixXcd mutual_power(const Pattern& pattern, const std::vector<Eigen::Vector3d>& positions, double lambda,
                              Progress&& progress) {
    using sphere::kPhi;
    using sphere::kTheta;
    const sphere::Grid& g = sphere::grid();
    const int n = static_cast<int>(positions.size());
    const double k = 6.283185307179586 / lambda;
    const int npairs = n * (n + 1) / 2;
    // Row sums of the integrand, pair-major: rowSum[pair * kTheta + t].
    std::vector<std::complex<double>> rowSum(static_cast<std::size_t>(npairs) * kTheta);
    std::atomic<int> rowsDone{0};

#pragma omp parallel num_threads(platform::threadTeam())
    {
        // Per source and phi: theta and phi components of the field and the
        // position phase, split into real and imaginary parts.
        const std::size_t stride = kPhi;
        std::vector<double> ftr(n * stride), fti(n * stride), fpr(n * stride), fpi(n * stride),
            phc(n * stride), phs(n * stride);
#pragma omp for schedule(dynamic, 1)
        for (int t = 0; t < kTheta; ++t) {
            if (platform::computationsAbandoned()) continue;
            const double cth = g.cth[t], sth = g.sth[t];
            for (int e = 0; e < n; ++e) {
                const Eigen::Vector3d& r = positions[static_cast<std::size_t>(e)];
                const std::size_t o = static_cast<std::size_t>(e) * stride;
                for (int p = 0; p < kPhi; ++p) {
                    const double cph = g.cph[p], sph = g.sph[p];
                    const Eigen::Vector3d u(sth * cph, sth * sph, cth);
                    const Eigen::Vector3cd f = pattern(e, u);
                    // theta^ = (cth cph, cth sph, -sth), phi^ = (-sph, cph, 0).
                    const std::complex<double> ft = cth * cph * f(0) + cth * sph * f(1) + (-sth) * f(2);
                    const std::complex<double> fp = (-sph) * f(0) + cph * f(1);
                    ftr[o + p] = ft.real();
                    fti[o + p] = ft.imag();
                    fpr[o + p] = fp.real();
                    fpi[o + p] = fp.imag();
                    const double arg = k * (u(0) * r(0) + u(1) * r(1) + u(2) * r(2));
                    phc[o + p] = std::cos(arg);
                    phs[o + p] = std::sin(arg);
                }
            }
            int pair = 0;
            for (int i = 0; i < n; ++i) {
                const std::size_t oi = static_cast<std::size_t>(i) * stride;
                for (int j = i; j < n; ++j, ++pair) {
                    const std::size_t oj = static_cast<std::size_t>(j) * stride;
                    double sr = 0.0, si = 0.0;
                    if (i == j) {
                        // Own power: the integrand is real.
                        for (int p = 0; p < kPhi; ++p) {
                            const double ph = phc[oi + p] * phc[oi + p] + phs[oi + p] * phs[oi + p];
                            const double br = ftr[oi + p] * ftr[oi + p] + fti[oi + p] * fti[oi + p] +
                                              (fpr[oi + p] * fpr[oi + p] + fpi[oi + p] * fpi[oi + p]);
                            sr += ph * br * sth;
                        }
                    } else {
                        for (int p = 0; p < kPhi; ++p) {
                            // exp(+j k u.r_i) exp(-j k u.r_j)
                            const double pr = phc[oi + p] * phc[oj + p] + phs[oi + p] * phs[oj + p];
                            const double pim = phs[oi + p] * phc[oj + p] - phc[oi + p] * phs[oj + p];
                            // f_i.theta^ conj(f_j.theta^) + f_i.phi^ conj(f_j.phi^)
                            const double br = (ftr[oi + p] * ftr[oj + p] + fti[oi + p] * fti[oj + p]) +
                                              (fpr[oi + p] * fpr[oj + p] + fpi[oi + p] * fpi[oj + p]);
                            const double bi = (fti[oi + p] * ftr[oj + p] - ftr[oi + p] * fti[oj + p]) +
                                              (fpi[oi + p] * fpr[oj + p] - fpr[oi + p] * fpi[oj + p]);
                            sr += (pr * br - pim * bi) * sth;
                            si += (pr * bi + pim * br) * sth;
                        }
                    }
                    rowSum[static_cast<std::size_t>(pair) * kTheta + t] = {sr, si};
                }
            }
            const int done = ++rowsDone;
#ifdef _OPENMP
            const bool caller = omp_get_thread_num() == 0;
#else
            const bool caller = true;
#endif
            if (caller && done < kTheta) {
                try {
                    progress(static_cast<double>(done) / kTheta);
                } catch (...) {
                    // A progress display that fails must not take the integral down.
                }
            }
        }
    }

    platform::leaveIfAbandoned();
    Eigen::MatrixXcd A(n, n);
    int pair = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j, ++pair) {
            std::complex<double> s = 0.0;
            for (int t = 0; t < kTheta; ++t) s += g.sm[t] * std::conj(rowSum[static_cast<std::size_t>(pair) * kTheta + t]);
            s *= g.dthdph;
            if (i == j) s = {s.real(), 0.0};
            A(i, j) = s;
            A(j, i) = std::conj(s);
        }
    try {
        progress(1.0);
    } catch (...) {
    }
    platform::leaveIfAbandoned();
    return A;
}

// The mutual power integral of elements i and j (positions, frames with
// columns x_f, y_f, z_f, exponent pairs [q_off q_tra]) at wavelength lambda
// with polarisation code pol. Element i takes the first role.
std::complex<double> solve_integral(const Eigen::Vector3d& r_i, const Eigen::Vector3d& r_j,
                                    const Eigen::Matrix3d& axis_i, const Eigen::Matrix3d& axis_j,
                                    const Eigen::Vector2d& q_i, const Eigen::Vector2d& q_j, double lambda, int pol);

} // namespace feed
