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

// Two edges whose coefficients reduce by hand. Frame: vz = x (the edge),
// vy = z (the face normal), vx = vy x vz = y (into the face); hi = (1, j/2, 0).
// Normal incidence from above (vi = -vy, so cbp = 0, sbp = 1, cpp = 0), seen
// in w = 0.6 vx + 0.8 vy (cb = 0, cp = 0.6, sp = 0.8, mu = 0.6001): dem = 0,
// eiz = -j eta / 2, hiz = 1, w x vz = 0.8 vx - 0.6 vy, w x (w x vz) = -vz.
// Oblique incidence vi = 0.6 vz - 0.8 vy (cbp = 0.6, sbp = 0.8, cpp = 0) seen
// on its forward diffraction cone, w = 0.6 vz + 0.48 vx + 0.64 vy (cb = 0.6,
// sb = 0.8, cp = 0.6, sp = 0.8): cg = 0.744 and again mu = 0.6001;
// eiz = -0.4 j eta, hiz = 1, dem = (0.45 + 0.000075 / r1m) / den,
// w x vz = 0.64 vx - 0.48 vy, w x (w x vz) = 0.6 w - vz.
TEST(PtdEdge, CoefficientsOfTwoHandReducedEdges) {
    const Eigen::Vector3d vx(0, 1, 0), vy(0, 0, 1), vz(1, 0, 0), zf(0.1, 0.2, 0.3);
    const Eigen::Vector3cd hi(1.0, cd(0, 0.5), 0.0);
    const double eta = 376.99111843077515, fd = -1.0 / (2 * kPi), dim = 0.5, wavel = 0.5, k = 2 * kPi / wavel;
    const double den = 0.6001, r1m = std::sqrt(0.3999);
    const double de = r1m - 1.0; // sqrt(1 - cpp) / den (r1m - sqrt(1 + cpp)), times den
    const double dm = 0.8 * (1.0 - 1.0 / r1m);
    const cd j(0, 1);
    // On the cone arg is the offset 1e-6 alone; off it (cb = cbp = 0) as well.
    const double fd2 = fd * 2.0 * std::sin(1e-6 * dim / 2) / 1e-6;
    struct Case {
        Eigen::Vector3d vi, w;
        cd etajf, mf;
        Eigen::Vector3d wvz, wvwvz;
    };
    const Eigen::Vector3d w1 = 0.6 * vx + 0.8 * vy, w2 = 0.6 * vz + 0.48 * vx + 0.64 * vy;
    const Case cases[] = {
        {-vy, w1, (de / den) * (-j * eta / 2.0), (dm / den) * eta, 0.8 * vx - 0.6 * vy, -vz},
        {0.6 * vz - 0.8 * vy, w2,
         (de / den) * (-0.4 * j * eta) / 0.64 + ((0.45 + 0.000075 / r1m) / den) * eta / 0.8,
         (dm / den) * eta / 0.64, 0.64 * vx - 0.48 * vy, 0.6 * w2 - vz},
    };
    for (const Case& c : cases) {
        const Eigen::MatrixXcd got = ptd_parche_radiada(vx, vy, vz, zf, c.vi, c.w.transpose(), hi, dim, wavel);
        const cd desf = std::exp(j * (k * c.w.dot(zf)));
        Eigen::MatrixXcd want(1, 3);
        for (int q = 0; q < 3; ++q) want(0, q) = fd2 * (c.etajf * c.wvwvz(q) + c.mf * c.wvz(q)) * desf;
        EXPECT_TRUE(rowsNear(got, want, 1e-13)) << c.vi.transpose();
    }
}

// The edge kernel evaluated directly from its defining coefficients in long
// double, for directions that cover both sides of the face, the shadow side
// and the oblique cone terms.
Eigen::Vector3cd slowEdgeField(const Eigen::Vector3d& vx, const Eigen::Vector3d& vy, const Eigen::Vector3d& vz,
                               const Eigen::Vector3d& zf, const Eigen::Vector3d& vi, const Eigen::Vector3d& w,
                               const Eigen::Vector3cd& hi, double dim, double wavel) {
    using L = long double;
    using C = std::complex<L>;
    auto dt = [](const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
        return L(a(0)) * b(0) + L(a(1)) * b(1) + L(a(2)) * b(2);
    };
    auto root = [](L x) { return x >= 0 ? C(std::sqrt(x), 0) : C(0, std::sqrt(-x)); };
    const L pi = kPiL, eta = 120 * pi, k = 2 * pi / wavel;
    const L cbp = dt(vz, vi), sbp = std::sqrt(1 - cbp * cbp), cpp = -dt(vx, vi) / sbp;
    const L cb = dt(w, vz), sb = std::sqrt(1 - cb * cb), cp = dt(w, vx) / sb, sp = dt(w, vy) / sb;
    const L mu = (sbp * sb * cp + cbp * cb - cbp * cbp) / (sbp * sbp) + L(0.0001);
    const L den = cpp + mu;
    const C r1m = root(1 - mu), s1p = root(1 + cpp), s1m = root(1 - cpp);
    const C de = s1m / den * (r1m - s1p);
    const C dm = sp / den * (L(1) - s1p / r1m);
    const C dem = ((cbp / sbp) * cpp + (cb / sb) * cp + (s1p / r1m) * (mu * cbp / sbp - (cb / sb) * cp)) / den;
    C h[3], e[3];
    for (int q = 0; q < 3; ++q) h[q] = C(hi(q).real(), hi(q).imag());
    e[0] = eta * (h[1] * L(vi(2)) - h[2] * L(vi(1)));
    e[1] = eta * (h[2] * L(vi(0)) - h[0] * L(vi(2)));
    e[2] = eta * (h[0] * L(vi(1)) - h[1] * L(vi(0)));
    const C eiz = e[0] * L(vz(0)) + e[1] * L(vz(1)) + e[2] * L(vz(2));
    const C hiz = h[0] * L(vz(0)) + h[1] * L(vz(1)) + h[2] * L(vz(2));
    const C etajf = de * eiz / (sbp * sbp) + dem * eta * hiz / sbp;
    const C mf = dm * eta * hiz / (sb * sbp);
    const L arg = k * (cb - cbp) + L(1e-6);
    const L fd2 = -1 / (2 * pi) * 2 * std::sin(arg * dim / 2) / arg;
    const C desf = std::exp(C(0, k * dt(w, zf)));
    const L wvz[3] = {w(1) * L(vz(2)) - w(2) * L(vz(1)), w(2) * L(vz(0)) - w(0) * L(vz(2)),
                      w(0) * L(vz(1)) - w(1) * L(vz(0))};
    const L wvwvz[3] = {w(1) * wvz[2] - w(2) * wvz[1], w(2) * wvz[0] - w(0) * wvz[2], w(0) * wvz[1] - w(1) * wvz[0]};
    Eigen::Vector3cd out;
    for (int q = 0; q < 3; ++q) {
        const C v = fd2 * (etajf * wvwvz[q] + mf * wvz[q]) * desf;
        out(q) = cd(static_cast<double>(v.real()), static_cast<double>(v.imag()));
    }
    return out;
}

TEST(PtdEdge, AgreesWithTheCoefficientsInLongDouble) {
    // A tilted frame: the edge along (1, 2, 2) / 3, the face normal across it.
    const Eigen::Vector3d vz = Eigen::Vector3d(1, 2, 2) / 3.0;
    const Eigen::Vector3d vy = Eigen::Vector3d(2, 1, -2) / 3.0;
    const Eigen::Vector3d vx = vy.cross(vz);
    const Eigen::Vector3d zf(0.4, -0.3, 1.2);
    const Eigen::Vector3cd hi(cd(0.2, -0.7), cd(1.1, 0.3), cd(-0.4, 0.9));
    const double dim = 0.37, wavel = 0.11;
    const Eigen::Vector3d incidences[] = {(0.3 * vz - vy + 0.4 * vx).normalized(), (-0.7 * vz - 0.2 * vy - vx).normalized(),
                                          (0.1 * vz + vy).normalized()};
    Eigen::MatrixXd w(7, 3);
    w.row(0) = (0.2 * vz + vy).normalized().transpose();            // above the face
    w.row(1) = (-0.5 * vz - 0.8 * vy + 0.3 * vx).normalized().transpose(); // below it
    w.row(2) = (0.6 * vz - 0.3 * vx).normalized().transpose();     // beyond the edge
    w.row(3) = (-0.9 * vz + 0.1 * vy + 0.2 * vx).normalized().transpose();
    w.row(4) = Eigen::Vector3d(0.6, 0.0, 0.8).transpose();
    w.row(5) = Eigen::Vector3d(-0.48, 0.6, -0.64).transpose();
    w.row(6) = (vx + 0.05 * vy).normalized().transpose(); // grazing the face
    for (const Eigen::Vector3d& vi : incidences) {
        const Eigen::MatrixXcd got = ptd_parche_radiada(vx, vy, vz, zf, vi, w, hi, dim, wavel);
        // The coefficients hold for a wave arriving on the vy side; the third
        // comes from the other side, whose face has the frame (vx, -vy, -vz).
        const double side = vi.dot(vy) > 0 ? -1.0 : 1.0;
        for (Eigen::Index i = 0; i < w.rows(); ++i) {
            const Eigen::Vector3cd want =
                slowEdgeField(vx, side * vy, side * vz, zf, vi, w.row(i).transpose(), hi, dim, wavel);
            EXPECT_TRUE(rowsNear(got.row(i), Eigen::MatrixXcd(want.transpose()), 1e-12)) << vi.transpose() << " / " << i;
        }
    }
}

// A half-plane has two faces and no preferred one: the edge currents are
// those of the face the wave comes from. Reflecting the whole problem in the
// plane of the face (E a polar vector, H an axial one, so H turns into -R H)
// takes a wave arriving from behind the face into one arriving from the front
// and must reflect the field it radiates; a wave polarised along the edge in
// H (magnetic current and cross term) shows it, one polarised along the edge
// in E stays as it is either way. Seen from the other face the edge runs the
// other way, which moves the kernel's fixed offset on the cone argument to
// the other side: agreement to 1e-4, where a wrong face is off by a factor 2.
TEST(PtdEdge, AWaveFromBehindTheFaceRadiatesTheMirrorImageOfOneFromTheFront) {
    const Eigen::Vector3d vz = Eigen::Vector3d(1, 2, 2) / 3.0;
    const Eigen::Vector3d vy = Eigen::Vector3d(2, 1, -2) / 3.0;
    const Eigen::Vector3d vx = vy.cross(vz);
    const Eigen::Vector3d zf = 0.3 * vx; // on the mirror plane
    const Eigen::Matrix3d R = Eigen::Matrix3d::Identity() - 2.0 * vy * vy.transpose();
    const double dim = 0.37, wavel = 0.11;
    Eigen::MatrixXd w(6, 3);
    w.row(0) = (0.2 * vz + vy).normalized().transpose();
    w.row(1) = (-0.5 * vz - 0.8 * vy + 0.3 * vx).normalized().transpose();
    w.row(2) = (0.6 * vz - 0.3 * vx).normalized().transpose();
    w.row(3) = (-0.9 * vz + 0.1 * vy + 0.2 * vx).normalized().transpose();
    w.row(4) = Eigen::Vector3d(0.6, 0.0, 0.8).transpose();
    w.row(5) = Eigen::Vector3d(-0.48, 0.6, -0.64).transpose();
    const Eigen::MatrixXd Rw = w * R; // R is symmetric: row n is (R w_n)^T
    // Incidence from the front of the face (vi . vy < 0).
    const Eigen::Vector3d fronts[] = {(0.3 * vz - vy + 0.4 * vx).normalized(), (-0.7 * vz - 0.2 * vy - vx).normalized(),
                                      -(0.6 * vx + 0.8 * vy)};
    const cd amp(0.7, -0.4);
    for (const Eigen::Vector3d& front : fronts) {
        // Plane waves: H across the direction of travel, along the edge or across it.
        const Eigen::Vector3d along = (vz - vz.dot(front) * front).normalized();
        const Eigen::Vector3d across = vz.cross(front).normalized();
        struct Case {
            const char* name;
            Eigen::Vector3cd hiFront;
        };
        const Case cases[] = {{"H along the edge", amp * along.cast<cd>()}, {"E along the edge", amp * across.cast<cd>()}};
        for (const Case& c : cases) {
            const Eigen::Vector3d behind = R * front;
            const Eigen::Vector3cd hiBehind = -(R.cast<cd>() * c.hiFront);
            const Eigen::MatrixXcd fromFront = ptd_parche_radiada(vx, vy, vz, zf, front, Rw, c.hiFront, dim, wavel);
            const Eigen::MatrixXcd fromBehind = ptd_parche_radiada(vx, vy, vz, zf, behind, w, hiBehind, dim, wavel);
            ASSERT_TRUE(fromFront.allFinite() && fromBehind.allFinite());
            const Eigen::MatrixXcd mirrored = fromFront * R.cast<cd>();
            EXPECT_TRUE(rowsNear(fromBehind, mirrored, 1e-4)) << c.name << ", incidence " << front.transpose();
            // The same face seen from its other side, (vx, -vy, -vz), is the same edge.
            for (const Eigen::Vector3d& vi : {front, behind}) {
                const Eigen::Vector3cd hi = vi == front ? c.hiFront : hiBehind;
                const Eigen::MatrixXcd a = ptd_parche_radiada(vx, vy, vz, zf, vi, w, hi, dim, wavel);
                const Eigen::MatrixXcd b = ptd_parche_radiada(vx, -vy, -vz, zf, vi, w, hi, dim, wavel);
                EXPECT_TRUE(rowsNear(b, a, 1e-4)) << c.name << ", incidence " << vi.transpose();
            }
        }
    }
}

// The frame of each rim edge of one triangle, written out by hand: vz runs
// from the node in column 2 of the rim record to the node in column 1 (the
// triangle's node order), vy is the triangle's normal, vx = vy x vz points
// into the triangle, zf is the midpoint and the edge length its dim.
TEST(PtdRim, EdgeFramesFollowTheTriangleNodeOrder) {
    Eigen::MatrixXd P(3, 3);
    P << 0, 0, 0, 2, 0, 0, 0, 1, 0;
    const double s5 = std::sqrt(5.0);
    struct Case {
        Eigen::RowVector3d tri;
        Eigen::RowVector2d edge; // end node, start node
        Eigen::Vector3d vx, vy, vz, zf;
        double dim;
    };
    const Case cases[] = {
        {{1, 2, 3}, {2, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, 2.0},
        {{1, 2, 3}, {3, 2}, Eigen::Vector3d(-1, -2, 0) / s5, {0, 0, 1}, Eigen::Vector3d(-2, 1, 0) / s5, {1, 0.5, 0}, s5},
        {{1, 2, 3}, {1, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0.5, 0}, 1.0},
        // The other node order reverses vz and vy; vx still points inwards.
        {{1, 3, 2}, {3, 1}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0.5, 0}, 1.0},
        {{1, 3, 2}, {1, 2}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, 2.0},
    };
    const Eigen::RowVector3d vi = Eigen::RowVector3d(0.2, -0.1, -1.0).normalized();
    const Eigen::RowVector3cd hi(cd(0.3, 0.1), cd(-1.0, 0.4), cd(0.2, 0.0));
    const Eigen::MatrixXd r = directions(4, 5, 2.5);
    const double wavel = 0.7;
    for (const Case& c : cases) {
        const solver::FieldsEHP f = solver::ptd_sup_radiada_far(Eigen::MatrixXd::Ones(1, 1), c.edge, P, c.tri, vi, hi,
                                                                r, wavel);
        const Eigen::MatrixXcd want = ptd_parche_radiada(c.vx, c.vy, c.vz, c.zf, vi.transpose(), r,
                                                         hi.transpose(), c.dim, wavel);
        EXPECT_TRUE(rowsNear(f.E, want, 1e-13)) << c.tri << " / " << c.edge;
        for (Eigen::Index i = 0; i < r.rows(); ++i) {
            const Eigen::Vector3cd H = cross(r.row(i).transpose().cast<cd>(), want.row(i).transpose()) / 376.99111843077515;
            EXPECT_TRUE(rowsNear(f.H.row(i), Eigen::MatrixXcd(H.transpose()), 1e-13));
        }
    }
}

// One rim triangle, lit from the side its normal points to, and the same
// triangle wound the other way, lit from behind: the rim edge is the same
// edge of the same half-plane, so both give one field, far and at points.
TEST(PtdRim, BothNodeOrdersOfARimTriangleGiveTheSameEdgeField) {
    Eigen::MatrixXd P(3, 3);
    P << 0, 0, 0, 2, 0, 0, 0, 1, 0;
    const Eigen::RowVector3d front(1, 2, 3), back(3, 2, 1);    // normals +z and -z
    const Eigen::RowVector2d frontEdge(2, 1), backEdge(1, 2); // the edge 1-2 in each order
    const Eigen::Vector3d vi = Eigen::Vector3d(0.2, -0.1, -1.0).normalized(); // from above
    const Eigen::Vector3d x(1, 0, 0);
    const cd amp(0.3, 0.8);
    struct Case {
        const char* name;
        Eigen::Vector3cd hi;
    };
    const Case cases[] = {{"H along the edge", amp * (x - x.dot(vi) * vi).normalized().cast<cd>()},
                          {"E along the edge", amp * x.cross(vi).normalized().cast<cd>()}};
    const Eigen::MatrixXd r = directions(4, 5, 2.5);
    Eigen::MatrixXd q(3, 3);
    q << 0.3, -0.2, 2.0, -1.0, 0.5, -3.0, 1.2, 0.9, 0.4;
    const double wavel = 0.7;
    const Eigen::MatrixXd one = Eigen::MatrixXd::Ones(1, 1);
    for (const Case& c : cases) {
        const Eigen::RowVector3cd hi = c.hi.transpose();
        const Eigen::RowVector3d p = vi.transpose();
        const solver::FieldsEHP farFront = solver::ptd_sup_radiada_far(one, frontEdge, P, front, p, hi, r, wavel);
        const solver::FieldsEHP farBack = solver::ptd_sup_radiada_far(one, backEdge, P, back, p, hi, r, wavel);
        ASSERT_GT(farFront.E.norm(), 0.0);
        EXPECT_TRUE(rowsNear(farBack.E, farFront.E, 1e-4)) << c.name;
        const solver::FieldsEHP nearFront = solver::ptd_sup_radiada_near(one, frontEdge, P, front, p, hi, q, wavel);
        const solver::FieldsEHP nearBack = solver::ptd_sup_radiada_near(one, backEdge, P, back, p, hi, q, wavel);
        EXPECT_TRUE(rowsNear(nearBack.E, nearFront.E, 1e-4)) << c.name;
        EXPECT_TRUE(rowsNear(nearBack.H, nearFront.H, 1e-4)) << c.name;
    }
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
    // No rim: zero fields, and no flow, so zero directions.
    const solver::FieldsEHP none = solver::ptd_sup_radiada_far(Eigen::MatrixXd(1, 0), Eigen::MatrixXd(0, 2), p.m.P,
                                                               p.m.T, p.in.dir, p.in.H, r, 0.3);
    EXPECT_TRUE(none.E.isZero(0.0) && none.H.isZero(0.0));
    EXPECT_TRUE(none.Poyn.isZero(0.0));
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
