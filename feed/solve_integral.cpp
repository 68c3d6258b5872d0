/*
 * Computes the mutual power of two cos-q elements as one double integral over directions. The
 * fixed angular grid is tabulated on first use and shared by later calls. solve_integral checks
 * its scalar arguments, wraps the elements as a field pattern and hands them to mutual_power,
 * which reads that grid and returns a matrix from which one entry is taken.
 */
#include "feed/solve_integral.hpp"

#include "platform/error.hpp"

namespace feed {

namespace sphere {

const Grid& grid() {
    static const Grid g = [] {
        Grid out;
        const double pi = std::numbers::pi;
        for (int t = 0; t < kTheta; ++t) {
            // The last node is pi itself, so rounding in the product cannot shift the end of the
            // range.
            const double theta = t + 1 == kTheta ? pi : t * (pi / (kTheta - 1));
            out.cth[t] = std::cos(theta);
            out.sth[t] = std::sin(theta);
            out.sm[t] = 1.0;
        }
        out.sm[0] = out.sm[kTheta - 1] = 5.0 / 12.0;
        out.sm[1] = out.sm[kTheta - 2] = 13.0 / 12.0;
        for (int p = 0; p < kPhi; ++p) {
            const double phi = p + 1 == kPhi ? 2.0 * pi : p * (2.0 * pi / (kPhi - 1));
            out.cph[p] = std::cos(phi);
            out.sph[p] = std::sin(phi);
        }
        // Both steps are half a degree, pi / 360, so dthdph is about 7.615e-5.
        const double dth = pi / (kTheta - 1);
        const double dph = 2.0 * pi / (kPhi - 1);
        out.dthdph = dth * dph;
        return out;
    }();
    return g;
}

} // namespace sphere

std::complex<double> solve_integral(const Eigen::Vector3d& r_i, const Eigen::Vector3d& r_j,
                                    const Eigen::Matrix3d& axis_i, const Eigen::Matrix3d& axis_j,
                                    const Eigen::Vector2d& q_i, const Eigen::Vector2d& q_j, double lambda, int pol) {
    // No exception may leave the parallel region that evaluates the pattern, so bad arguments are
    // refused before it starts.
    if (pol < 1 || pol > 4) TOVRA_RAISE("The polarisation code must be 1, 2, 3 or 4.");
    if (!std::isfinite(lambda) || !(lambda > 0.0)) TOVRA_RAISE("The wavelength must be a positive number.");
    const CosqElement ei{axis_i, q_i(0), q_i(1), pol};
    const CosqElement ej{axis_j, q_j(0), q_j(1), pol};
    const auto noProgress = [](double) {};
    // The comparison is exact: elements differing in the last bit take the two-source path below.
    if (r_i == r_j && axis_i == axis_j && q_i == q_j) {
        // An element with itself: its own radiated power, real.
        const auto pattern = [&](int, const Eigen::Vector3d& u) { return cosq_field(ei, u); };
        return mutual_power(pattern, {r_i}, lambda, noProgress)(0, 0);
    }
    const auto pattern = [&](int e, const Eigen::Vector3d& u) { return cosq_field(e == 0 ? ei : ej, u); };
    return mutual_power(pattern, {r_i, r_j}, lambda, noProgress)(0, 1);
}

} // namespace feed
