/*
 * Checks the fields radiated by electric and magnetic triangle currents, first against values that
 * can be worked by hand for one triangle or one point, then through relations between E, H and the
 * two kinds of current. The far routines work from nodes and triangles, while the near ones take
 * areas and centroids worked out beforehand. Zero directions, points on a centroid and empty
 * meshes are covered too.
 */
#include "solver/trian_far_j.hpp"
#include "solver/trian_near_he.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace solver_test;

// 120 pi ohms, the rounded free-space impedance; the 1e-12 tolerances hold only if the solver uses
// this same value.
constexpr double kEta = 376.99111843077515;
// As a wavenumber this makes the wavelength 1, so a path of length 1 leaves the phase factor at 1.
constexpr double kTwoPiK = 6.283185307179586;

// Right triangle of area 0.5 in z = 0 with a unit current along x; T counts nodes from 1. Its
// centroid has z = 0, so the direction +z adds no phase.
struct OneTriangle {
    Eigen::MatrixXd P{3, 3}, T{1, 3};
    Eigen::MatrixXcd X{1, 3};
    OneTriangle() {
        P << 0, 0, 0, 1, 0, 0, 0, 1, 0;
        T << 1, 2, 3;
        X << 1, 0, 0;
    }
};

TEST(FarCurrents, WorkedValues) {
    const OneTriangle c;
    Eigen::MatrixXd up(1, 3);
    up << 0, 0, 1;
    const solver::FarEH j = solver::trian_far_j(c.P, c.T, c.X, up, kTwoPiK);
    const solver::FarEH m = solver::trian_far_m(c.P, c.T, c.X, up, kTwoPiK);
    // k eta A / (4 pi) = 6.2832 * 376.99 * 0.5 / 12.566 = 94.248, turned by -j; H is u x E / eta,
    // which gives -0.25j along y.
    EXPECT_TRUE(rowsNear(j.E, Eigen::RowVector3cd(cd(0, -94.24777960769379), 0, 0), 1e-12));
    EXPECT_TRUE(rowsNear(j.H, Eigen::RowVector3cd(0, cd(0, -0.25), 0), 1e-12));
    // The magnetic current gives j k A / (4 pi) = 0.25j along u x M, here z x x = y.
    EXPECT_TRUE(rowsNear(m.E, Eigen::RowVector3cd(0, cd(0, 0.25), 0), 1e-12));
    EXPECT_TRUE(rowsNear(m.H, Eigen::RowVector3cd(cd(0, -0.0006631455962162307), 0, 0), 1e-12));
}

TEST(FarCurrents, TransverseFieldsAndInvariances) {
    const Mesh mesh = plate(2, 1.0, 0.3);
    Eigen::MatrixXcd J(mesh.T.rows(), 3);
    for (Eigen::Index t = 0; t < J.rows(); ++t) J.row(t) << cd(1, 0.2 * t), cd(0, 0.5), cd(0.1, -0.1);
    Eigen::MatrixXd r = directions(5, 4, 2.5);
    for (auto fn : {&solver::trian_far_j, &solver::trian_far_m}) {
        const solver::FarEH f = fn(mesh.P, mesh.T, J, r, 9.0);
        for (Eigen::Index i = 0; i < r.rows(); ++i) {
            const Eigen::Vector3d u = r.row(i).transpose();
            const Eigen::Vector3cd H = cross(u.cast<cd>(), f.E.row(i).transpose()) / kEta;
            EXPECT_TRUE(rowsNear(f.H.row(i), Eigen::MatrixXcd(H.transpose()), 1e-12));
            // The bound scales with |E| and the comparison is strict, so a direction with exactly
            // zero field would fail.
            EXPECT_LT(std::abs(f.E.row(i).dot(u.cast<cd>().transpose().conjugate())), 1e-12 * f.E.row(i).norm());
        }
        // Lengths of the direction rows and the vertex order do not matter.
        const solver::FarEH g = fn(mesh.P, flipped(mesh).T, J, 3.5 * r, 9.0);
        EXPECT_TRUE(rowsNear(g.E, f.E, 1e-12));
        // A zero direction row gives NaN there only.
        Eigen::MatrixXd r0 = r;
        r0.row(1).setZero();
        const solver::FarEH z = fn(mesh.P, mesh.T, J, r0, 9.0);
        EXPECT_TRUE(allNaN(z.E, 1) && allNaN(z.H, 1));
        EXPECT_TRUE(z.E.row(0).allFinite());
        // No triangles: zero fields.
        EXPECT_TRUE(fn(mesh.P, Eigen::MatrixXd(0, 3), Eigen::MatrixXcd(0, 3), r, 9.0).E.isZero(0.0));
    }
    // A current along the direction radiates nothing into it.
    Eigen::MatrixXcd Jz = Eigen::MatrixXcd::Zero(mesh.T.rows(), 3);
    Jz.col(2).setOnes();
    EXPECT_LT(solver::trian_far_j(mesh.P, mesh.T, Jz, Eigen::RowVector3d(0, 0, 1), 9.0).E.norm(), 1e-12);
}

TEST(NearCurrents, WorkedValues) {
    const Eigen::MatrixXcd J = Eigen::RowVector3cd(0, 0, 1);
    const Eigen::MatrixXd at = Eigen::RowVector3d(1, 0, 0), origin = Eigen::RowVector3d(0, 0, 0);
    const Eigen::MatrixXd area = Eigen::MatrixXd::Ones(1, 1);
    const solver::NearHE j = solver::trian_near_he_j(J, at, kTwoPiK, area, origin);
    const solver::NearHE m = solver::trian_near_he_m(J, at, kTwoPiK, area, origin);
    // The values as quoted, to ten digits.
    EXPECT_TRUE(rowsNear(j.E, Eigen::RowVector3cd(0, 0, cd(-30.0, -183.7209109)), 1e-9));
    EXPECT_TRUE(rowsNear(j.H, Eigen::RowVector3cd(0, cd(0.07957747155, 0.5), 0), 1e-9));
    // Duality: this H is the electric current's E over eta squared, -30 / 376.99^2 = -0.000211,
    // and the E below is the electric current's H with its sign reversed.
    EXPECT_TRUE(rowsNear(m.H, Eigen::RowVector3cd(0, 0, cd(-0.0002110857993, -0.001292695844)), 1e-9));
    EXPECT_TRUE(rowsNear(m.E, Eigen::RowVector3cd(0, cd(-0.07957747155, -0.5), 0), 1e-9));
    // The closed forms behind them, to 1e-12: E = cJ G1, H = (1 + j k d) / (4 pi d^2).
    const double k = kTwoPiK;
    const cd cJ(0, -kEta / (4 * kPi * k));
    // (k^2 d^2 - 1 - j k d) / d^3 at d = 1, so cJ G1 = -4.7746j * (38.478 - 6.2832j) = -30 -
    // 183.72j.
    const cd G1(-1.0 + k * k, -k);
    EXPECT_TRUE(rowsNear(j.E, Eigen::RowVector3cd(0, 0, cJ * G1), 1e-12));
    EXPECT_TRUE(rowsNear(j.H, Eigen::RowVector3cd(0, cd(1, k) / (4 * kPi), 0), 1e-12));
}

TEST(NearCurrents, BothKindsAndTheFarLimit) {
    const Mesh mesh = plate(2, 0.5);
    const Eigen::MatrixXd rnc = centroids(mesh);
    Eigen::MatrixXd area = Eigen::MatrixXd::Constant(mesh.T.rows(), 1, 0.5 * 0.25 * 0.25);
    Eigen::MatrixXcd J(mesh.T.rows(), 3), M(mesh.T.rows(), 3);
    for (Eigen::Index t = 0; t < J.rows(); ++t) {
        J.row(t) << cd(1, 0.1 * t), 0.2, 0;
        M.row(t) << 0, cd(0.5, -0.3), cd(0, 0.05 * t);
    }
    Eigen::MatrixXd q(3, 3);
    q << 0.2, 0.1, 1.5, -1.0, 0.4, 2.0, 0.0, 0.0, 0.9;
    const double k = 12.0;
    const solver::NearHE a = solver::trian_near_he_j(J, q, k, area, rnc);
    const solver::NearHE b = solver::trian_near_he_m(M, q, k, area, rnc);
    const solver::NearHE c = solver::trian_near_he_jm(J, M, q, k, area, rnc);
    EXPECT_TRUE(rowsNear(c.E, Eigen::MatrixXcd(a.E + b.E), 1e-14));
    EXPECT_TRUE(rowsNear(c.H, Eigen::MatrixXcd(a.H + b.H), 1e-14));
    const solver::NearHE onlyJ = solver::trian_near_he_jm(J, Eigen::MatrixXcd::Zero(J.rows(), 3), q, k, area, rnc);
    // Compared exactly: a zero magnetic current must add nothing, not even rounding.
    EXPECT_TRUE(onlyJ.E == a.E);

    // Many wavelengths away |E| = eta |H| and E is transverse.
    const Eigen::RowVector3d u = Eigen::RowVector3d(0.3, -0.4, 1.0).normalized();
    // k d = 1.2e5 here, so the terms that fall faster than 1/d are about 1e-5 of the radiated one,
    // well inside the 1e-3 bounds.
    const solver::NearHE far = solver::trian_near_he_j(J, 1e4 * u, k, area, rnc);
    EXPECT_NEAR(far.E.norm() / far.H.norm(), kEta, 1e-3 * kEta);
    EXPECT_LT(std::abs((far.E.row(0) * u.transpose().cast<cd>())(0)), 1e-3 * far.E.norm());

    // A point at a centroid: NaN there only. No triangles: zeros.
    Eigen::MatrixXd q2 = q;
    q2.row(1) = rnc.row(2);
    const solver::NearHE s = solver::trian_near_he_jm(J, M, q2, k, area, rnc);
    EXPECT_TRUE(allNaN(s.E, 1) && allNaN(s.H, 1));
    EXPECT_TRUE(s.E.row(0).allFinite());
    // The empty area column alone stands for no triangles; J and rnc keep their rows.
    EXPECT_TRUE(solver::trian_near_he_j(J, q, k, Eigen::MatrixXd(0, 1), rnc).E.isZero(0.0));
}

} // namespace
