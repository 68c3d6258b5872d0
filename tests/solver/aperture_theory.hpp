// Aperture theory for a cos-q element at the focus of an offset paraboloid:
// the efficiencies that the peak directivity of the induced-current result
// must reproduce.
#pragma once

#include "feed/f_cosq.hpp"
#include "feed/set_position.hpp"

#include <Eigen/Dense>

#include <cmath>
#include <complex>
#include <numbers>

namespace solver_test {

// The aperture efficiency of a cos-q element at the focus of the paraboloid
// z = (x^2 + y^2) / (4 f) - f over the circular aperture of centre (xo, 0)
// and diameter D: eta = eta_illumination * eta_spillover with
//   eta_illumination = |int A_co dS|^2 / (S int |A|^2 dS),
//   eta_spillover = int |A|^2 dS / P_feed,
// A = E_r / r the reflected feed field (unit feed pattern, no phase: the
// paraboloid makes every path equal), r the focal distance, so that
// |A|^2 dS = |E|^2 dOmega. The polarisation loss is part of the
// illumination term: only the x component counts in its numerator.
struct ApertureTheory {
    double illumination = 0, spillover = 0;
};

inline ApertureTheory apertureTheory(const feed::CosqElement& e, double f, double xo, double D) {
    const int nr = 300, na = 360;
    const double R = D / 2;
    feed::Directions u(nr * na, 3);
    Eigen::VectorXd dS(nr * na), r(nr * na);
    Eigen::MatrixXd n(nr * na, 3);
    for (int i = 0; i < nr; ++i)
        for (int k = 0; k < na; ++k) {
            const double rho = R * (i + 0.5) / nr, a = 2 * std::numbers::pi * (k + 0.5) / na;
            const double x = xo + rho * std::cos(a), y = rho * std::sin(a);
            const Eigen::Vector3d Q(x, y, (x * x + y * y) / (4 * f) - f);
            const int q = i * na + k;
            r(q) = Q.norm();
            u.row(q) = (Q / r(q)).transpose();
            n.row(q) = Eigen::RowVector3d(-x / (2 * f), -y / (2 * f), 1).normalized();
            dS(q) = rho * (R / nr) * (2 * std::numbers::pi / na);
        }
    const feed::Fields E = feed::f_cosq(u, e.frame, e.qx, e.qy, e.pol);
    std::complex<double> co = 0;
    double power = 0;
    for (Eigen::Index q = 0; q < u.rows(); ++q) {
        const Eigen::Vector3cd Ei = E.row(q).transpose();
        const Eigen::Vector3d nq = n.row(q).transpose();
        const Eigen::Vector3cd Er = 2.0 * (nq.cast<std::complex<double>>().dot(Ei)) * nq - Ei; // conj of real n is n
        co += Er(0) / r(q) * dS(q);
        power += Er.squaredNorm() / (r(q) * r(q)) * dS(q);
    }
    // The feed's whole power, over its front half-space.
    const int nth = 900, nph = 720;
    feed::Directions v(nth * nph, 3);
    Eigen::VectorXd dO(nth * nph);
    for (int i = 0; i < nth; ++i)
        for (int k = 0; k < nph; ++k) {
            const double th = 0.5 * std::numbers::pi * (i + 0.5) / nth, ph = 2 * std::numbers::pi * (k + 0.5) / nph;
            v.row(i * nph + k) << std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th);
            dO(i * nph + k) = std::sin(th) * (0.5 * std::numbers::pi / nth) * (2 * std::numbers::pi / nph);
        }
    const feed::Fields Ef = feed::f_cosq(v, Eigen::Matrix3d::Identity(), e.qx, e.qy, e.pol);
    double total = 0;
    for (Eigen::Index q = 0; q < v.rows(); ++q) total += Ef.row(q).squaredNorm() * dO(q);
    const double S = std::numbers::pi * R * R;
    return {std::norm(co) / (S * power), power / total};
}

} // namespace solver_test
