/*
 * Turns surface currents given per triangle into far-zone E and H for a list of directions. Both
 * entry points share one routine, which checks the sizes, reduces the mesh to centroids and areas
 * once, then for each direction sums the phased current moments into a vector N and projects it on
 * theta and phi. A flag picks the field formulas for electric or magnetic current. The directions
 * do not depend on each other, so they run in parallel.
 */
#include "solver/trian_far_j.hpp"

#include "platform/error.hpp"
#include "platform/thread_team.hpp"

#include <cmath>

namespace solver {

namespace {

enum class Kind { Electric, Magnetic };

FarEH farCurrents(RealIn P, RealIn T, ComplexIn X, RealIn r_obs, double k, Kind kind) {
    const Eigen::Index nt = T.rows();
    const Eigen::Index nob = r_obs.rows();
    if (nob > 0) detail::requireCols3(r_obs.cols());
    if (nt > 0) detail::requireCols3(P.cols());
    const std::vector<int> idx = detail::nodeIndices(T, P.rows());
    // Checked before the parallel loop, because an exception must not leave an OpenMP region.
    // Extra rows of X are accepted and ignored.
    if (X.rows() < nt || (nt > 0 && X.cols() < 3)) TOVRA_RAISE("Index exceeds matrix dimensions.");
    // Centroid and area of every triangle, once.
    Eigen::MatrixXd rnc(nt, 3);
    Eigen::VectorXd area(nt);
    for (Eigen::Index t = 0; t < nt; ++t) {
        const Eigen::Index i1 = idx[static_cast<std::size_t>(3 * t)], i2 = idx[static_cast<std::size_t>(3 * t + 1)],
                           i3 = idx[static_cast<std::size_t>(3 * t + 2)];
        double e1[3], e2[3];
        for (int c = 0; c < 3; ++c) {
            rnc(t, c) = 0.3333333333333333 * ((P(i1, c) + P(i2, c)) + P(i3, c));
            e1[c] = P(i2, c) - P(i1, c);
            e2[c] = P(i3, c) - P(i1, c);
        }
        // Cross product e1 x e2, whose length is twice the area: edges (1, 0, 0) and (0, 1, 0)
        // give n = (0, 0, 1) and area 0.5.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        area(t) = 0.5 * std::sqrt((n[0] * n[0] + n[1] * n[1]) + n[2] * n[2]);
    }
    FarEH out;
    out.E.resize(nob, 3);
    out.H.resize(nob, 3);
    const cdouble jk4(0.0, k / kFourPi);   // (j k) / 4 pi
    const cdouble mjk4(-0.0, -k / kFourPi); // (-j k) / 4 pi
#pragma omp parallel for schedule(dynamic, 16) num_threads(platform::threadTeam())
    for (Eigen::Index o = 0; o < nob; ++o) {
        const double x = r_obs(o, 0), y = r_obs(o, 1), z = r_obs(o, 2);
        const double len = std::sqrt((x * x + y * y) + z * z);
        const double ux = x / len, uy = y / len, uz = z / len;
        const cdouble theta = detail::acosReal(uz);
        // On the z axis atan2(0, 0) is 0, so the direction (0, 0, 5) still gets a definite frame,
        // theta along x and phi along y.
        const double phi = std::atan2(uy, ux);
        const cdouble cth = theta.imag() == 0.0 ? cdouble(std::cos(theta.real())) : std::cos(theta);
        const cdouble sth = theta.imag() == 0.0 ? cdouble(std::sin(theta.real())) : std::sin(theta);
        const double cph = std::cos(phi), sph = std::sin(phi);
        cdouble N[3] = {};
        for (Eigen::Index t = 0; t < nt; ++t) {
            const double ph = k * ((ux * rnc(t, 0) + uy * rnc(t, 1)) + uz * rnc(t, 2));
            const cdouble f(std::cos(ph), std::sin(ph));
            for (int c = 0; c < 3; ++c) {
                const cdouble jc = X(t, c);
                N[c] += cdouble(jc.real() * f.real() - jc.imag() * f.imag(),
                                jc.real() * f.imag() + jc.imag() * f.real()) *
                        area(t);
            }
        }
        // Only the theta and phi components of N are kept: the radial one does not contribute to
        // the far field.
        const cdouble Nth = ((cth * cph) * N[0] + (cth * sph) * N[1]) - sth * N[2];
        const cdouble Nph = -sph * N[0] + cph * N[1];
        cdouble Eth, Eph, Hth, Hph;
        if (kind == Kind::Electric) {
            Eth = mjk4 * (kEta * Nth);
            Eph = jk4 * (-kEta * Nph);
            Hth = jk4 * Nph;
            Hph = mjk4 * Nth;
        } else {
            // In both branches Hph = Eth / kEta and Hth = -Eph / kEta, the relation of an outgoing
            // plane wave, so a sign changed in one line must be changed in its partner too.
            Eth = mjk4 * Nph;
            Eph = jk4 * Nth;
            Hth = jk4 * ((-Nth) / kEta);
            Hph = mjk4 * (Nph / kEta);
        }
        out.E(o, 0) = (cth * cph) * Eth - sph * Eph;
        out.E(o, 1) = (cth * sph) * Eth + cph * Eph;
        out.E(o, 2) = -sth * Eth;
        out.H(o, 0) = (cth * cph) * Hth - sph * Hph;
        out.H(o, 1) = (cth * sph) * Hth + cph * Hph;
        out.H(o, 2) = -sth * Hth;
    }
    return out;
}

} // namespace

FarEH trian_far_j(RealIn P, RealIn T, ComplexIn J, RealIn r_obs, double beta) {
    return farCurrents(P, T, J, r_obs, beta, Kind::Electric);
}

FarEH trian_far_m(RealIn P, RealIn T, ComplexIn M, RealIn r_obs, double beta) {
    return farCurrents(P, T, M, r_obs, beta, Kind::Magnetic);
}

} // namespace solver
