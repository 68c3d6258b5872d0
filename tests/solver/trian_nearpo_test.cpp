#include "solver/set_blocknear.hpp"
#include "solver/trian_farpo.hpp"
#include "solver/trian_nearpo.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace solver_test;
using solver::FieldsEHP;
using solver::trian_nearpo;
using solver::trian_nearpo_array;

class NearPo : public ::testing::TestWithParam<solver::KernelPath> {
protected:
    PathScope scope{GetParam()};
};

// Two triangles lit obliquely, seen from two points.
struct TwoTriangles {
    Eigen::MatrixXd P{4, 3}, T{2, 3}, pi{2, 3}, Pcp{2, 3};
    Eigen::MatrixXcd Hi{2, 3};
    TwoTriangles() {
        P << 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.1;
        T << 1, 2, 3, 2, 4, 3;
        Hi << cd(1, 0), cd(0, 0.5), 0, cd(0.8, -0.2), 0.4, cd(0, 0.1);
        pi << 0, 0.6, -0.8, 0.1, 0.6, -0.7937253933193772;
        Pcp << 2, 1, 3, 0.1, 0.1, 0.5;
    }
};

struct Expected {
    Eigen::MatrixXcd E{2, 3}, H{2, 3};
    Eigen::MatrixXd Poyn{2, 3};
};

TEST_P(NearPo, ForwardPointOfOneTriangle) {
    Eigen::MatrixXd P(3, 3), T(1, 3), pi(1, 3), q(1, 3);
    P << 0, 0, 0, 1, 0, 0, 0, 1, 0;
    T << 1, 2, 3;
    pi << 0, 0, -1;
    q << 1.0 / 3, 1.0 / 3, 10.25;
    Eigen::MatrixXcd Hi(1, 3);
    Hi << 1, 0, 0;
    const FieldsEHP f = trian_nearpo(1.0, P, T, Hi, pi, q);
    // H = (j / 2) exp(-j k R) / R (aknkhi x r), exp(-j 20.5 pi) = -j.
    Eigen::MatrixXcd H(1, 3), E(1, 3);
    H << 0.5 / 10.25, 0, 0;
    E << 0, -376.99111843077515 * 0.5 / 10.25, 0;
    EXPECT_TRUE(rowsNear(f.H, H, 1e-12));
    EXPECT_TRUE(rowsNear(f.E, E, 1e-12));
    EXPECT_TRUE(rowsNear(f.Poyn, Eigen::RowVector3d(0, 0, 1), 1e-12));
}

// The worked cases are quoted to nine significant digits.
TEST_P(NearPo, WorkedCasesWithAndWithoutWeights) {
    const TwoTriangles c;
    Expected plain;
    plain.E << cd(-2.90564759, -1.53364932), cd(6.46767197, 3.38844752), cd(0.193849166, 0.0258512673),
        cd(3.32217296, 14.8843244), cd(-41.5464433, 0.583303389), cd(-6.14960678, 3.27596157);
    plain.H << cd(-0.0146504117, -0.00763601063), cd(-0.00687272508, -0.00349175823),
        cd(0.00960549225, 0.00517853330), cd(0.108029068, -0.00150828767), cd(0.00327138361, 0.0420623668),
        cd(0.0250295972, -0.000495126069);
    plain.Poyn << 0.476571324, 0.192843456, 0.857724417, -0.218145143, -0.140372583, 0.965768210;
    Expected weighted;
    weighted.E << cd(-1.14665600, -0.697814327), cd(2.80913038, 2.33025858), cd(0.0277958205, -0.205923688),
        cd(4.97952735, -2.06126055), cd(-7.85148290, 5.37112144), cd(-1.43596481, 1.65492599);
    weighted.H << cd(-0.00643213337, -0.00535268234), cd(-0.00266902403, -0.00129934287),
        cd(0.00404383001, 0.00340308698), cd(0.0185599688, -0.0134250424), cd(0.00922976097, -0.00267218264),
        cd(0.0138948343, -0.00804863329);
    weighted.Poyn << 0.474671372, 0.197239202, 0.857778401, -0.408248505, -0.408247253, 0.816496993;

    const FieldsEHP f = trian_nearpo(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp);
    for (Eigen::Index i = 0; i < 2; ++i)
        for (Eigen::Index k = 0; k < 3; ++k) {
            EXPECT_NEAR(std::abs(f.E(i, k) - plain.E(i, k)), 0.0, 1e-8 * std::abs(plain.E(i, k)) + 1e-9);
            EXPECT_NEAR(std::abs(f.H(i, k) - plain.H(i, k)), 0.0, 1e-8 * std::abs(plain.H(i, k)) + 1e-12);
            EXPECT_NEAR(f.Poyn(i, k), plain.Poyn(i, k), 1e-8);
        }
    Eigen::MatrixXd blo(2, 2);
    blo << 1, 1e-6, 0.5, 1;
    const FieldsEHP g = trian_nearpo_array(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp, blo);
    for (Eigen::Index i = 0; i < 2; ++i)
        for (Eigen::Index k = 0; k < 3; ++k) {
            EXPECT_NEAR(std::abs(g.E(i, k) - weighted.E(i, k)), 0.0, 1e-8 * std::abs(weighted.E(i, k)) + 1e-9);
            EXPECT_NEAR(std::abs(g.H(i, k) - weighted.H(i, k)), 0.0, 1e-8 * std::abs(weighted.H(i, k)) + 1e-12);
            EXPECT_NEAR(g.Poyn(i, k), weighted.Poyn(i, k), 1e-8);
        }
}

void expectSame(const FieldsEHP& a, const FieldsEHP& b) {
    EXPECT_TRUE(a.E == b.E);
    EXPECT_TRUE(a.H == b.H);
    EXPECT_TRUE(a.Poyn == b.Poyn);
}

// One implementation: all-one weights, dense or stored by exception, give
// exactly the unweighted fields, and the two weight stores agree bit for bit.
TEST_P(NearPo, WeightFormsAgreeExactly) {
    const Mesh m = paraboloid(3.0, 2.0, 5);
    const Incident in = pointSource(m, {0, 0, 0}, {1, 0, 0}, 0.3);
    const Mesh obs = plate(6, 3.0, 4.0);
    const Eigen::MatrixXd Pcp = centroids(obs);
    const FieldsEHP plain = trian_nearpo(0.3, m.P, m.T, in.H, in.dir, Pcp);
    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(m.T.rows() + 1, Pcp.rows() + 2);
    expectSame(trian_nearpo_array(0.3, m.P, m.T, in.H, in.dir, Pcp, ones), plain);
    expectSame(trian_nearpo_array(0.3, m.P, m.T, in.H, in.dir, Pcp,
                                  solver::PairWeights(static_cast<std::size_t>(m.T.rows()),
                                                      static_cast<std::size_t>(Pcp.rows()))),
               plain);

    Eigen::Matrix3d ellipse;
    ellipse << 0, 0.8, 0, 0, 0, 0.5, 2.2, 0, 0;
    const Eigen::MatrixXd Pc = centroids(m);
    const solver::PairWeights runs = solver::blockageWeights(Pc, Pcp, {ellipse, ellipse});
    ASSERT_FALSE(runs.allOnes());
    const Eigen::MatrixXd dense = runs.dense();
    EXPECT_TRUE(dense == solver::set_blocknear(Pc, Pcp, ellipse).cwiseProduct(solver::set_blocknear(Pc, Pcp, ellipse)));
    expectSame(trian_nearpo_array(0.3, m.P, m.T, in.H, in.dir, Pcp, runs),
               trian_nearpo_array(0.3, m.P, m.T, in.H, in.dir, Pcp, dense));
}

TEST_P(NearPo, WeightsScaleEachPathAtItsPoint) {
    const TwoTriangles c;
    const FieldsEHP plain = trian_nearpo(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp);
    Eigen::MatrixXd blo(2, 2);
    blo << 1, 0, 1, 0; // point 2 sees nothing
    const FieldsEHP z = trian_nearpo_array(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp, blo);
    EXPECT_TRUE(z.E.row(1).isZero(0.0));
    EXPECT_TRUE(z.H.row(1).isZero(0.0));
    // No power flows there, so no direction: the zero row, which lights
    // nothing and carries no phase into the next surface's currents.
    EXPECT_TRUE(z.Poyn.row(1).isZero(0.0));
    EXPECT_TRUE(z.E.row(0) == plain.E.row(0));
    blo << 1, 1e-6, 1, 1e-6;
    const FieldsEHP s = trian_nearpo_array(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp, blo);
    EXPECT_TRUE(rowsNear(s.E.row(1), Eigen::MatrixXcd(1e-6 * plain.E.row(1)), 1e-12));
    EXPECT_TRUE(rowsNear(s.Poyn.row(1), plain.Poyn.row(1), 1e-12));
    EXPECT_THROW(trian_nearpo_array(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp, Eigen::MatrixXd::Ones(1, 2)),
                 platform::RuntimeError);
}

TEST_P(NearPo, SingularPointsAndEmptyLists) {
    const TwoTriangles c;
    Eigen::MatrixXd q(2, 3);
    q << 0.5 / 3, 0.5 / 3, 0.0, 1, 2, 3; // the first point is triangle 1's centroid
    const FieldsEHP f = trian_nearpo(0.1, c.P, c.T, c.Hi, c.pi, q);
    EXPECT_TRUE(allNaN(f.E, 0) && allNaN(f.H, 0) && allNaN(f.Poyn, 0));
    EXPECT_TRUE(f.E.row(1).allFinite() && f.Poyn.row(1).allFinite());

    const FieldsEHP none = trian_nearpo(0.1, c.P, c.T, c.Hi, c.pi, Eigen::MatrixXd(0, 3));
    EXPECT_EQ(none.E.rows(), 0);
    EXPECT_EQ(none.Poyn.rows(), 0);
    const FieldsEHP empty =
        trian_nearpo(0.1, c.P, Eigen::MatrixXd(0, 3), Eigen::MatrixXcd(0, 3), Eigen::MatrixXd(0, 3), c.Pcp);
    EXPECT_TRUE(empty.E.isZero(0.0) && empty.H.isZero(0.0));
    EXPECT_TRUE(empty.Poyn.isZero(0.0)) << "no current, no flow, no direction";
}

// The direction of the power flow does not depend on the field's strength.
// Fields of 1e-100 or 1e100 times a plain one give flows of 1e-200 or 1e200,
// whose squares leave double precision: the direction is still the plain
// field's (it was Inf or NaN for the weak field and the zero row for the
// strong one).
TEST_P(NearPo, WeakAndStrongFieldsFlowInThePlainFieldsDirection) {
    const TwoTriangles c;
    const FieldsEHP plain = trian_nearpo(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp);
    for (double scale : {1e-100, 1e100}) {
        SCOPED_TRACE(scale);
        const Eigen::MatrixXcd Hi = c.Hi * scale;
        const FieldsEHP f = trian_nearpo(0.1, c.P, c.T, Hi, c.pi, c.Pcp);
        ASSERT_TRUE(f.E.allFinite() && f.H.allFinite());
        EXPECT_TRUE(rowsNear(f.Poyn, plain.Poyn, 1e-12)) << f.Poyn;
        for (Eigen::Index r = 0; r < f.Poyn.rows(); ++r) EXPECT_NEAR(f.Poyn.row(r).norm(), 1.0, 1e-15);
    }
}

// Node order: a rotation keeps a triangle's contribution, a reversal negates
// it; contributions add over triangles.
TEST_P(NearPo, NodeOrderAndAdditivity) {
    const TwoTriangles c;
    const FieldsEHP both = trian_nearpo(0.1, c.P, c.T, c.Hi, c.pi, c.Pcp);
    const FieldsEHP first = trian_nearpo(0.1, c.P, c.T.row(0), c.Hi.row(0), c.pi.row(0), c.Pcp);
    const FieldsEHP second = trian_nearpo(0.1, c.P, c.T.row(1), c.Hi.row(1), c.pi.row(1), c.Pcp);
    EXPECT_TRUE(rowsNear(Eigen::MatrixXcd(first.E + second.E), both.E, 1e-12));
    EXPECT_TRUE(rowsNear(Eigen::MatrixXcd(first.H + second.H), both.H, 1e-12));
    Eigen::MatrixXd rotated = c.T, reversed = c.T;
    rotated.row(0) << 2, 3, 1;
    reversed.row(0) << 1, 3, 2;
    EXPECT_TRUE(rowsNear(trian_nearpo(0.1, c.P, rotated, c.Hi, c.pi, c.Pcp).E, both.E, 1e-12));
    EXPECT_TRUE(rowsNear(trian_nearpo(0.1, c.P, reversed, c.Hi, c.pi, c.Pcp).E,
                         Eigen::MatrixXcd(second.E - first.E), 1e-12));
}

// Far away along u, R exp(j k R) times the near field tends to the far field
// in u, the difference falling like 1 / R.
TEST_P(NearPo, NearFieldTendsToTheFarField) {
    const double lambda = 0.5, k = 2 * kPi / lambda;
    const Mesh m = plate(4, 1.5);
    const Incident in = pointSource(m, {0.2, 0.1, 3.0}, {0, 1, 0}, lambda);
    Eigen::MatrixXd u(3, 3);
    u << 0, 0, 1, 0.3, 0, std::sqrt(0.91), -0.2, 0.4, std::sqrt(0.8);
    const Eigen::MatrixXcd far = solver::trian_farpo(lambda, m.P, m.T, in.H, in.dir, u);
    double previous = 1.0;
    for (double R : {1e3, 1e4, 1e5}) {
        Eigen::MatrixXcd scaled = trian_nearpo(lambda, m.P, m.T, in.H, in.dir, R * u).E;
        for (Eigen::Index i = 0; i < 3; ++i) scaled.row(i) *= R * std::exp(cd(0, k * R));
        const double err = relativeToPeak(scaled, far);
        EXPECT_LT(err, 20.0 / R) << R;
        EXPECT_LT(err, previous);
        previous = err;
    }
}

TEST_P(NearPo, MatchesTheScalarReference) {
    const Mesh m = paraboloid(2.0, 2.5, 20); // more than one range of the vector rows
    const Incident in = pointSource(m, {0, 0, 0}, {1, 0, 0}, 0.25);
    const Mesh obs = plate(9, 4.0, 3.0);
    const Eigen::MatrixXd Pcp = centroids(obs);
    Eigen::Matrix3d ellipse;
    ellipse << 0, 1.0, 0, 0, 0, 1.0, 1.5, 0, 0;
    const solver::PairWeights blo = solver::blockageWeights(centroids(m), Pcp, {ellipse});
    FieldsEHP ref;
    {
        PathScope s(solver::KernelPath::Scalar);
        ref = trian_nearpo_array(0.25, m.P, m.T, in.H, in.dir, Pcp, blo);
    }
    const FieldsEHP got = trian_nearpo_array(0.25, m.P, m.T, in.H, in.dir, Pcp, blo);
    EXPECT_LT(relativeToPeak(got.E, ref.E), 1e-12);
    EXPECT_LT(relativeToPeak(got.H, ref.H), 1e-12);
    EXPECT_LT(relativeToPeak(got.Poyn, ref.Poyn), 1e-12);
}

// One triangle seen from points 7.3 wavelengths away in directions that put
// its edge phases (a, b) in every regime of the rows, down to the smallest
// pairs; every path against the field evaluated in long double,
// H = (j / lambda) (nh I(a, b) exp(-j k R) / R) x u. Alone, the triangle
// shares its vector with padding lanes; as eight coincident copies it fills
// whole vectors of either width, where the rows may take one form for all
// lanes (max(|a|, |b|) just below 1/8, 1/4 and 1/2: the worst truncations of a
// series, whose terms are largest for a = b).
TEST(NearPoRows, EveryRegimeOfTheTriangleIntegral) {
    using L = long double;
    using C = std::complex<L>;
    const double lambda = 1.0, Ls = 0.6, kL = 2 * kPi / lambda * Ls, R = 7.3;
    Eigen::MatrixXd P(3, 3), T(1, 3), pi(1, 3);
    P << 0.2, -0.1, 0.05, 0.2 + Ls, -0.1, 0.05, 0.2, -0.1 + Ls, 0.05;
    T << 1, 2, 3;
    pi << 0, 0, -1; // a = kL u_x, b = kL u_y
    Eigen::MatrixXcd Hi(1, 3);
    Hi << cd(0.3, -1.0), cd(0.8, 0.2), cd(0.1, 0.4);
    const std::pair<double, double> cases[] = {
        {1.3, -0.7},  {0.02, 0.03},  {0.004, 0.2},    {1.1, -0.02},     {0.9, 0.93},   {0.049, 1.6},
        {0.051, 1.6}, {5e-4, 0.8},   {3e-9, 0.7},     {0.9, 0.9 + 2e-4}, {0.0, 0.0},   {1.2e-8, 2.04e-8},
        {3e-8, 5.1e-8}, {1e-6, -9e-7}, {1e-5, 1.7e-5}, {1e-4, -2.9}, {0.1249, 0.1249}, {0.1249, -0.05},
        {0.2499, 0.2499}, {-0.2499, 0.2499},
        {0.2501, 0.2501}, {0.4999, 0.4999}, {0.4999, -0.4999}, {0.5001, 0.5001}, {0.3, 0.1},
    };
    const Eigen::Index n = static_cast<Eigen::Index>(std::size(cases));
    const L pc[3] = {(L(0.2) * 3 + Ls) / 3, (L(-0.1) * 3 + Ls) / 3, L(0.05)};
    Eigen::MatrixXd q(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double x = cases[i].first / kL, y = cases[i].second / kL;
        q.row(i) << double(pc[0] + R * x), double(pc[1] + R * y), double(pc[2] + R * std::sqrt(1 - x * x - y * y));
    }
    const SlowIntegral slow;
    const L k = 2 * kPiL / lambda;
    const L nk = L(Ls) * Ls; // (P2 - P1) x (P3 - P1) = (0, 0, Ls^2)
    Eigen::MatrixXcd expected(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        L u[3], r2 = 0;
        for (int c = 0; c < 3; ++c) {
            u[c] = L(q(i, c)) - pc[c];
            r2 += u[c] * u[c];
        }
        const L r = std::sqrt(r2);
        for (auto& x : u) x /= r;
        const C h[3] = {C(0.3, -1.0), C(0.8, 0.2), C(0.1, 0.4)};
        const C nh[3] = {-nk * h[1], nk * h[0], C(0)}; // (0, 0, nk) x h
        const C f = slow(k * Ls * u[0], k * Ls * u[1]) * C(std::cos(k * r), -std::sin(k * r)) / r * C(0, 1 / L(lambda));
        const C c3[3] = {nh[0] * f, nh[1] * f, nh[2] * f};
        const C hd[3] = {c3[1] * u[2] - c3[2] * u[1], c3[2] * u[0] - c3[0] * u[2], c3[0] * u[1] - c3[1] * u[0]};
        for (int c = 0; c < 3; ++c) expected(i, c) = cd(double(hd[c].real()), double(hd[c].imag()));
    }
    for (const int copies : {1, 8}) {
        const Eigen::MatrixXd Tc = T.replicate(copies, 1), pic = pi.replicate(copies, 1);
        const Eigen::MatrixXcd Hic = Hi.replicate(copies, 1);
        for (const auto path : paths()) {
            PathScope s(path);
            const FieldsEHP f = trian_nearpo(lambda, P, Tc, Hic, pic, q);
            for (Eigen::Index i = 0; i < n; ++i) {
                // Where whole vectors take the series, it is held to the
                // rounding of the phases alone.
                const bool series = copies == 8 && std::max(std::fabs(cases[i].first), std::fabs(cases[i].second)) < 0.5;
                EXPECT_TRUE(rowsNear(f.H.row(i), double(copies) * expected.row(i), series ? 1.5e-14 : 1e-13))
                    << solver::kernelPathName(path) << " " << copies << " copies " << cases[i].first << ", "
                    << cases[i].second;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, NearPo, ::testing::ValuesIn(paths()),
                         [](const auto& info) { return std::string(solver::kernelPathName(info.param)); });

} // namespace
