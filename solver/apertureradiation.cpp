#include "solver/apertureradiation.hpp"

#include "solver/trian_far_j.hpp"
#include "solver/trian_near_he.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace solver {

Eigen::MatrixXcd apertureradiation(RealIn Pcobs, const std::string& cut, const platform::Value& surfacedata,
                                   const platform::Value& feeddata) {
    const platform::Value& surface = surfacedata.cell(1);
    const Eigen::Vector3d feed = platform::toVector3(surface.cell(1, 1));
    const Eigen::MatrixXd frame = platform::toMatrix(surface.cell(1, 2));
    if (frame.rows() != 3 || frame.cols() < 3) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const Eigen::Vector3d zf = frame.col(2);
    const double wavelength = feeddata.cell(2).scalar();
    const platform::Value& aper = feeddata.cell(5);
    const Eigen::MatrixXd P = platform::toMatrix(aper.cell(2));
    const Eigen::MatrixXd T = platform::toMatrix(aper.cell(3));
    const Eigen::MatrixXcd J = platform::toComplexMatrix(aper.cell(5));
    const Eigen::MatrixXcd M = platform::toComplexMatrix(aper.cell(6));
    const double type = aper.cell(7).scalar();
    const Eigen::MatrixXd Pc = platform::toMatrix(aper.cell(8));
    const Eigen::MatrixXd ds = platform::toMatrix(aper.cell(9));
    const double k = kTwoPi / wavelength;

    bool nearZone = false;
    if (cut.size() == 4) nearZone = cut == "near";
    else if (cut.size() != 1) TOVRA_RAISE("Matrix dimensions must agree.");

    Eigen::MatrixXcd Epo;
    if (type == 2.0) {
        Epo = nearZone ? trian_near_he_j(2.0 * J, Pcobs, k, ds, Pc).E : trian_far_j(P, T, 2.0 * J, Pcobs, k).E;
    } else if (type == 3.0) {
        Epo = nearZone ? trian_near_he_m(2.0 * M, Pcobs, k, ds, Pc).E : trian_far_m(P, T, 2.0 * M, Pcobs, k).E;
    } else if (type == 4.0) {
        if (nearZone) {
            Epo = trian_near_he_jm(J, M, Pcobs, k, ds, Pc).E;
        } else {
            const Eigen::MatrixXcd Epo1 = trian_far_j(P, T, J, Pcobs, k).E;
            const Eigen::MatrixXcd Epo2 = trian_far_m(P, T, M, Pcobs, k).E;
            Epo = Epo1 + Epo2;
        }
    } else {
        TOVRA_RAISE("Undefined function or variable 'Epo'.");
    }

    // The aperture radiates into the half-space its axis faces. The factor is
    // 1 for a positive cosine and 0 otherwise (a NaN cosine included); a
    // cosine rounded just above 1 must not double the field.
    for (Eigen::Index i = 0; i < Epo.rows(); ++i) {
        double u[3];
        for (int c = 0; c < 3; ++c) u[c] = nearZone ? Pcobs(i, c) - feed(c) : Pcobs(i, c);
        const double len = std::sqrt((u[0] * u[0] + u[1] * u[1]) + u[2] * u[2]);
        const double cosine = (zf(0) * (u[0] / len) + zf(1) * (u[1] / len)) + zf(2) * (u[2] / len);
        const double m = cosine > 0.0 ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c) Epo(i, c) *= m;
    }
    return Epo;
}

} // namespace solver
