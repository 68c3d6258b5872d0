#include "solver/ptd_parche_radiada.hpp"
#include "solver/ptd_sup_radiada.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace solver_test;
using solver::ptd_parche_radiada;

// An edge along y at x = 0 of a face in the plane z = 0 extending to +x.
struct Edge {
    Eigen::Vector3d vx{1, 0, 0}, vy{0, 0, 1}, vz{0, 1, 0}, zf{0.2, -0.1, 0.3};
    Eigen::Vector3d vi = Eigen::Vector3d(0.3, 0.2, -1.0).normalized();
    Eigen::Vector3cd hi{cd(1, 0.5), cd(0, -0.2), 0.3};
    double dim = 0.4, wavel = 0.25;
};

Eigen::MatrixXd someDirections() {
    Eigen::MatrixXd w(5, 3);
    w << 0, 0, 1, 0.6, 0, 0.8, -0.6, 0.48, 0.64, 0.8, -0.36, -0.48, 0.1, 0.3, -std::sqrt(0.9);
    return w;
}

TEST(PtdEdge, LinearInTheFieldAndTransverse) {
    const Edge e;
    const Eigen::MatrixXd w = someDirections();
    const Eigen::MatrixXcd f = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w, e.hi, e.dim, e.wavel);
    ASSERT_TRUE(f.allFinite());
    const cd c(0.3, -2.0);
    const Eigen::MatrixXcd g = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w, c * e.hi, e.dim, e.wavel);
    EXPECT_TRUE(rowsNear(g, Eigen::MatrixXcd(c * f), 1e-13));
    EXPECT_TRUE(ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w, Eigen::Vector3cd::Zero(), e.dim, e.wavel)
                    .isZero(0.0));
    EXPECT_TRUE(ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w, e.hi, 0.0, e.wavel).isZero(0.0));
    for (Eigen::Index i = 0; i < w.rows(); ++i) {
        const cd radial = f(i, 0) * w(i, 0) + f(i, 1) * w(i, 1) + f(i, 2) * w(i, 2);
        EXPECT_LT(std::abs(radial), 1e-13 * f.row(i).norm());
    }
}

TEST(PtdEdge, MidpointPhaseReference) {
    const Edge e;
    const Eigen::MatrixXd w = someDirections();
    const Eigen::Vector3d t(0.7, -0.4, 1.1);
    const Eigen::MatrixXcd f = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w, e.hi, e.dim, e.wavel);
    const Eigen::MatrixXcd g = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf + t, e.vi, w, e.hi, e.dim, e.wavel);
    const double k = 2 * kPi / e.wavel;
    for (Eigen::Index i = 0; i < w.rows(); ++i) {
        const cd shift = std::exp(cd(0, k * w.row(i).dot(t)));
        EXPECT_TRUE(rowsNear(g.row(i), Eigen::MatrixXcd(shift * f.row(i)), 1e-12)) << i;
    }
}

TEST(PtdEdge, SingularGeometry) {
    const Edge e;
    const Eigen::MatrixXd w = someDirections();
    // Incidence along the edge: every row NaN.
    const Eigen::MatrixXcd along = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vz, w, e.hi, e.dim, e.wavel);
    for (Eigen::Index i = 0; i < w.rows(); ++i) EXPECT_TRUE(allNaN(along, i));
    // A direction along the edge, either way: the edge radiates nothing
    // along its own line, and the other rows are untouched.
    Eigen::MatrixXd w2 = w;
    w2.row(2) = e.vz.transpose();
    w2.row(3) = -e.vz.transpose();
    const Eigen::MatrixXcd f = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w2, e.hi, e.dim, e.wavel);
    EXPECT_TRUE(f.row(2).isZero(0.0) && f.row(3).isZero(0.0));
    const Eigen::MatrixXcd g = ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, w, e.hi, e.dim, e.wavel);
    EXPECT_TRUE(f.row(0) == g.row(0) && f.row(4) == g.row(4));
    EXPECT_TRUE(f.row(0).allFinite() && f.row(4).allFinite());
    // On the forward diffraction cone and at the shadow boundary the offsets
    // keep the field finite.
    Eigen::MatrixXd cone(2, 3);
    const double cbp = e.vi.dot(e.vz);
    cone.row(0) << std::sqrt(1 - cbp * cbp), cbp, 0;                  // w . vz = vi . vz
    cone.row(1) = e.vi.transpose();                                      // the shadow boundary direction
    EXPECT_TRUE(ptd_parche_radiada(e.vx, e.vy, e.vz, e.zf, e.vi, cone, e.hi, e.dim, e.wavel).allFinite());
}

// A lit square plate and its rim.
struct LitPlate {
    Mesh m = plate(3, 1.2);
    Rim rim = rimOf(m);
    Incident in = pointSource(m, {0.1, 0.2, 2.0}, {1, 0, 0}, 0.3);
};

TEST(PtdRim, FarFieldOfTheRim) {
    const LitPlate p;
    ASSERT_EQ(p.rim.Aristas.rows(), 12); // three edges per side, corner triangles twice
    const Eigen::MatrixXd r = directions(7, 6, 1.4);
    const solver::FieldsEHP f =
        solver::ptd_sup_radiada_far(p.rim.ind_Te, p.rim.Aristas, p.m.P, p.m.T, p.in.dir, p.in.H, r, 0.3);
    ASSERT_TRUE(f.E.allFinite());
    EXPECT_GT(f.E.norm(), 0.0);
    for (Eigen::Index i = 0; i < r.rows(); ++i) {
        const Eigen::Vector3cd H = cross(r.row(i).transpose().cast<cd>(), f.E.row(i).transpose()) / 376.99111843077515;
        EXPECT_TRUE(rowsNear(f.H.row(i), Eigen::MatrixXcd(H.transpose()), 1e-12));
        EXPECT_TRUE(rowsNear(f.Poyn.row(i), r.row(i), 1e-12)); // transverse fields: Poynting along r
    }
    // The sum over edges: one call per edge adds up to the whole.
    Eigen::MatrixXcd sum = Eigen::MatrixXcd::Zero(r.rows(), 3);
    for (Eigen::Index k = 0; k < p.rim.Aristas.rows(); ++k)
        sum += solver::ptd_sup_radiada_far(p.rim.ind_Te.col(k), p.rim.Aristas.row(k), p.m.P, p.m.T, p.in.dir, p.in.H,
                                           r, 0.3)
                   .E;
    EXPECT_LT(relativeToPeak(sum, f.E), 1e-13);
    // No rim: zero fields, NaN directions.
    const solver::FieldsEHP none = solver::ptd_sup_radiada_far(Eigen::MatrixXd(1, 0), Eigen::MatrixXd(0, 2), p.m.P,
                                                               p.m.T, p.in.dir, p.in.H, r, 0.3);
    EXPECT_TRUE(none.E.isZero(0.0) && none.H.isZero(0.0));
    EXPECT_TRUE(allNaN(none.Poyn, 0));
}

TEST(PtdRim, RejectsRimRecordsOutOfRange) {
    const LitPlate p;
    const Eigen::MatrixXd r = directions(2, 2, 1.0);
    Rim bad = p.rim;
    bad.Aristas(3, 0) = 0; // a [0 0]-style row
    EXPECT_THROW(solver::ptd_sup_radiada_far(bad.ind_Te, bad.Aristas, p.m.P, p.m.T, p.in.dir, p.in.H, r, 0.3),
                 platform::RuntimeError);
    bad = p.rim;
    bad.ind_Te(0, 0) = static_cast<double>(p.m.T.rows() + 1);
    EXPECT_THROW(solver::ptd_sup_radiada_near(bad.ind_Te, bad.Aristas, p.m.P, p.m.T, p.in.dir, p.in.H, r, 0.3),
                 platform::RuntimeError);
    // One edge short of the rim triangles.
    EXPECT_THROW(solver::ptd_sup_radiada_far(p.rim.ind_Te, p.rim.Aristas.topRows(11), p.m.P, p.m.T, p.in.dir,
                                             p.in.H, r, 0.3),
                 platform::RuntimeError);
}

// The edge field at points is referred to each edge's midpoint: moving the
// surface and the points together changes nothing.
TEST(PtdRim, NearFieldIsTranslationInvariant) {
    const LitPlate p;
    Eigen::MatrixXd q(3, 3);
    q << 0.3, -0.2, -2.0, -1.0, 0.5, -3.0, 0.2, 0.9, -1.5;
    const solver::FieldsEHP f =
        solver::ptd_sup_radiada_near(p.rim.ind_Te, p.rim.Aristas, p.m.P, p.m.T, p.in.dir, p.in.H, q, 0.3);
    const Eigen::Vector3d t(3.7, -1.1, 5.3);
    const Mesh moved = translated(p.m, t);
    Eigen::MatrixXd qm = q;
    for (Eigen::Index i = 0; i < q.rows(); ++i) qm.row(i) += t.transpose();
    const solver::FieldsEHP g =
        solver::ptd_sup_radiada_near(p.rim.ind_Te, p.rim.Aristas, moved.P, moved.T, p.in.dir, p.in.H, qm, 0.3);
    EXPECT_TRUE(rowsNear(g.E, f.E, 1e-12));
    EXPECT_TRUE(rowsNear(g.H, f.H, 1e-12));
    EXPECT_TRUE(rowsNear(g.Poyn, f.Poyn, 1e-12));
}

// Far along u, R exp(j k R) times the rim field at points tends to the
// far-zone rim field, which carries the origin phase.
TEST(PtdRim, NearFieldTendsToTheFarField) {
    const LitPlate p;
    const double k = 2 * kPi / 0.3;
    Eigen::MatrixXd u(2, 3);
    u << 0.3, 0.1, -std::sqrt(0.9), -0.5, 0.2, -std::sqrt(0.71);
    const Eigen::MatrixXcd far =
        solver::ptd_sup_radiada_far(p.rim.ind_Te, p.rim.Aristas, p.m.P, p.m.T, p.in.dir, p.in.H, u, 0.3).E;
    for (double R : {1e4, 1e6}) {
        Eigen::MatrixXcd near =
            solver::ptd_sup_radiada_near(p.rim.ind_Te, p.rim.Aristas, p.m.P, p.m.T, p.in.dir, p.in.H, R * u, 0.3).E;
        for (Eigen::Index i = 0; i < u.rows(); ++i) near.row(i) *= R * std::exp(cd(0, k * R));
        EXPECT_LT(relativeToPeak(near, far), 50.0 / R) << R;
    }
}

TEST(PtdRim, OneEdgeAlongItsRay) {
    const LitPlate p;
    const Eigen::MatrixXd ind = p.rim.ind_Te.col(4), ar = p.rim.Aristas.row(4);
    const Eigen::Vector3d mid = (p.m.P.row(static_cast<Eigen::Index>(ar(0, 0)) - 1) +
                                 p.m.P.row(static_cast<Eigen::Index>(ar(0, 1)) - 1))
                                    .transpose() /
                                2.0;
    const Eigen::Vector3d u = Eigen::Vector3d(0.2, -0.3, -1.0).normalized();
    Eigen::MatrixXd q(3, 3);
    q.row(0) = (mid + 2.0 * u).transpose();
    q.row(1) = (mid + 5.0 * u).transpose();
    q.row(2) = mid.transpose(); // at the midpoint
    const solver::FieldsEHP f = solver::ptd_sup_radiada_near(ind, ar, p.m.P, p.m.T, p.in.dir, p.in.H, q, 0.3);
    const double k = 2 * kPi / 0.3;
    const cd ratio = (2.0 / 5.0) * std::exp(cd(0, -k * 3.0));
    EXPECT_TRUE(rowsNear(f.E.row(1), Eigen::MatrixXcd(ratio * f.E.row(0)), 1e-12));
    EXPECT_TRUE(rowsNear(f.Poyn.row(0), Eigen::RowVector3d(u.transpose()), 1e-12));
    EXPECT_TRUE(allNaN(f.E, 2) && allNaN(f.H, 2) && allNaN(f.Poyn, 2));
}

} // namespace
