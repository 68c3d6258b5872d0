#include "solver/trian_farpo.hpp"
#include "solver/trian_i.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace solver_test;
using solver::trian_farpo;

Eigen::MatrixXd unitTriangleNodes() {
    Eigen::MatrixXd P(3, 3);
    P << 0, 0, 0, 1, 0, 0, 0, 1, 0;
    return P;
}

Eigen::MatrixXcd rowsOf(std::initializer_list<std::initializer_list<cd>> rows) {
    Eigen::MatrixXcd m(static_cast<Eigen::Index>(rows.size()), 3);
    Eigen::Index i = 0;
    for (const auto& r : rows) {
        Eigen::Index c = 0;
        for (const auto& v : r) m(i, c++) = v;
        ++i;
    }
    return m;
}

class FarPo : public ::testing::TestWithParam<solver::KernelPath> {
protected:
    PathScope scope{GetParam()};
};

// The worked case fixes every sign: one triangle, one square, node orders.
TEST_P(FarPo, WorkedValues) {
    const Eigen::MatrixXd P = unitTriangleNodes();
    Eigen::MatrixXd T(1, 3);
    T << 1, 2, 3;
    Eigen::MatrixXcd Hi(1, 3);
    Hi << 0, 1, 0;
    Eigen::MatrixXd pi(1, 3);
    pi << 0, 0, -1;
    Eigen::MatrixXd r(2, 3);
    r << 0, 0, 1, 0.5, 0, std::sqrt(3.0) / 2;
    const Eigen::MatrixXcd expected = rowsOf({{cd(0, 188.49555921538757), 0, 0},
                                              {cd(-90, 57.295779513082365), 0, cd(51.961524227066306, -33.07973372530754)}});
    EXPECT_TRUE(rowsNear(trian_farpo(1.0, P, T, Hi, pi, r), expected, 1e-12));

    Eigen::MatrixXd reversed(1, 3);
    reversed << 1, 3, 2;
    EXPECT_TRUE(rowsNear(trian_farpo(1.0, P, reversed, Hi, pi, r), Eigen::MatrixXcd(-expected), 1e-12));
    Eigen::MatrixXd rotated(1, 3);
    rotated << 2, 3, 1;
    EXPECT_TRUE(rowsNear(trian_farpo(1.0, P, rotated, Hi, pi, r), expected, 1e-12));

    Eigen::MatrixXd Ps(4, 3);
    Ps << 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0;
    Eigen::MatrixXd Ts(2, 3);
    Ts << 1, 2, 3, 1, 3, 4;
    Eigen::MatrixXcd Hs(2, 3);
    Hs << 0, 1, 0, 0, 1, 0;
    Eigen::MatrixXd ps(2, 3);
    ps << 0, 0, -1, 0, 0, -1;
    Eigen::MatrixXd up(1, 3);
    up << 0, 0, 1;
    EXPECT_TRUE(rowsNear(trian_farpo(1.0, Ps, Ts, Hs, ps, up), rowsOf({{cd(0, 376.99111843077515), 0, 0}}), 1e-12));
}

TEST_P(FarPo, EmptyListsAndDegenerateTriangles) {
    const Eigen::MatrixXd P = unitTriangleNodes();
    const Eigen::MatrixXd r = directions(3, 4, 1.0);
    const Eigen::MatrixXcd none =
        trian_farpo(1.0, P, Eigen::MatrixXd(0, 3), Eigen::MatrixXcd(0, 3), Eigen::MatrixXd(0, 3), r);
    EXPECT_EQ(none.rows(), r.rows());
    EXPECT_TRUE(none.isZero(0.0));

    Eigen::MatrixXd T(1, 3);
    T << 1, 2, 3;
    Eigen::MatrixXcd Hi(1, 3);
    Hi << 0, 1, 0;
    Eigen::MatrixXd pi(1, 3);
    pi << 0, 0, -1;
    EXPECT_EQ(trian_farpo(1.0, P, T, Hi, pi, Eigen::MatrixXd(0, 3)).rows(), 0);

    // Collinear nodes: no area, no current. A field along the normal: no current.
    Eigen::MatrixXd Pl(3, 3);
    Pl << 0, 0, 0, 1, 0, 0, 2, 0, 0;
    EXPECT_TRUE(trian_farpo(1.0, Pl, T, Hi, pi, r).isZero(0.0));
    Eigen::MatrixXcd Hn(1, 3);
    Hn << 0, 0, 1;
    EXPECT_TRUE(trian_farpo(1.0, P, T, Hn, pi, r).isZero(0.0));
}

TEST_P(FarPo, SpecularDirectionUsesTheLimitOfTheIntegral) {
    // r equal to p_i: a = b = 0 exactly, so I = 0.5 on every triangle.
    const Mesh m = plate(4, 2.0);
    const Incident in = pointSource(m, {0.3, -0.2, 5.0}, {1, 0, 0}, 0.5);
    const Eigen::MatrixXd dir = in.dir.row(3);
    Eigen::MatrixXd T1 = m.T.row(3);
    const Eigen::MatrixXcd got = trian_farpo(0.5, m.P, T1, in.H.row(3), in.dir.row(3), dir);
    // eta ((j / lambda) 0.5 exp(j k Pc . r) aknkhi x r) x r
    const Eigen::Vector3d P1 = m.P.row(static_cast<Eigen::Index>(T1(0, 0)) - 1);
    const Eigen::Vector3d P2 = m.P.row(static_cast<Eigen::Index>(T1(0, 1)) - 1);
    const Eigen::Vector3d P3 = m.P.row(static_cast<Eigen::Index>(T1(0, 2)) - 1);
    const Eigen::Vector3d aknk = (P2 - P1).cross(P3 - P1);
    const Eigen::Vector3cd h = in.H.row(3).transpose();
    const Eigen::Vector3cd aknkhi = cross(aknk.cast<cd>(), h);
    const Eigen::Vector3d rv = dir.row(0).transpose();
    const double k = 2 * kPi / 0.5;
    const cd f = cd(0, 1 / 0.5) * 0.5 * std::exp(cd(0, k * ((P1 + P2 + P3) / 3).dot(rv)));
    const Eigen::Vector3cd H = cross(Eigen::Vector3cd(f * aknkhi), rv.cast<cd>());
    const Eigen::Vector3cd E = 376.99111843077515 * cross(H, rv.cast<cd>());
    EXPECT_TRUE(rowsNear(got, Eigen::MatrixXcd(E.transpose()), 1e-12));
}

// A square plate of side L lit at normal incidence by a plane wave: the PO
// pattern is the closed-form sinc product whatever the triangulation, and
// broadside |E| = eta H0 L^2 / lambda.
TEST_P(FarPo, FlatPlateGivesTheClosedFormPattern) {
    const double lambda = 1.0, L = 3.0, k = 2 * kPi / lambda, H0 = 0.7;
    const Eigen::MatrixXd r = directions(13, 8, 1.2);
    for (bool diagonal : {false, true})
        for (int n : {3, 7}) {
            const Mesh m = plate(n, L, 0.0, diagonal);
            const Eigen::Index nt = m.T.rows();
            Eigen::MatrixXcd Hi(nt, 3);
            Eigen::MatrixXd pi(nt, 3);
            for (Eigen::Index t = 0; t < nt; ++t) {
                Hi.row(t) << 0, H0, 0; // plane wave along -z, phase 0 in the plate's plane
                pi.row(t) << 0, 0, -1;
            }
            const Eigen::MatrixXcd E = trian_farpo(lambda, m.P, m.T, Hi, pi, r);
            Eigen::MatrixXcd expected(r.rows(), 3);
            for (Eigen::Index d = 0; d < r.rows(); ++d) {
                const Eigen::Vector3d u = r.row(d).transpose();
                auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; };
                // J = 2 z x H0 y = -2 H0 x, N = J L^2 sinc(k ux L/2) sinc(k uy L/2)
                const double s = sinc(k * u(0) * L / 2) * sinc(k * u(1) * L / 2);
                const Eigen::Vector3cd N(-2 * H0 * L * L * s, 0, 0);
                const Eigen::Vector3cd H = cd(0, k / (4 * kPi)) * cross(N, u.cast<cd>());
                expected.row(d) = (376.99111843077515 * cross(H, u.cast<cd>())).transpose();
            }
            EXPECT_LT(relativeToPeak(E, expected), 1e-12) << "n " << n << " diagonal " << diagonal;
            EXPECT_NEAR(std::abs(E(0, 0)), 376.99111843077515 * H0 * L * L / lambda, 1e-9);
        }
}

TEST_P(FarPo, MatchesTheScalarReferenceOnACurvedSurface) {
    const Mesh m = paraboloid(4.0, 5.0, 20); // 2,400 triangles: more than one range of the vector rows
    const Incident in = pointSource(m, {0, 0, 0}, {0, 1, 0}, 0.5);
    const Eigen::MatrixXd r = directions(31, 12, 1.5);
    Eigen::MatrixXcd ref;
    {
        PathScope s(solver::KernelPath::Scalar);
        ref = trian_farpo(0.5, m.P, m.T, in.H, in.dir, r);
    }
    const Eigen::MatrixXcd got = trian_farpo(0.5, m.P, m.T, in.H, in.dir, r);
    EXPECT_LT(relativeToPeak(got, ref), 1e-12);
}

TEST_P(FarPo, RejectsBadIndices) {
    const Eigen::MatrixXd P = unitTriangleNodes();
    Eigen::MatrixXd T(1, 3);
    T << 1, 2, 4;
    Eigen::MatrixXcd Hi = Eigen::MatrixXcd::Zero(1, 3);
    Eigen::MatrixXd pi = Eigen::MatrixXd::Zero(1, 3);
    EXPECT_THROW(trian_farpo(1.0, P, T, Hi, pi, directions(2, 2, 1.0)), platform::RuntimeError);
    T << 1, 2, 3;
    EXPECT_THROW(trian_farpo(1.0, P, T, Eigen::MatrixXcd::Zero(2, 3), pi, directions(2, 2, 1.0)),
                 platform::RuntimeError);
}

// The far field of one triangle, evaluated in long double from the integral
// itself: its power series where the edge phases are small, the closed form
// elsewhere.
Eigen::RowVector3cd slowTriangleField(const Eigen::Matrix3d& V, const Eigen::Vector3cd& H, const Eigen::Vector3d& p,
                                      const Eigen::Vector3d& r, double lambda) {
    using L = long double;
    using C = std::complex<L>;
    const L pi = kPiL, k = 2 * pi / lambda;
    L a = 0, b = 0, ph = 0;
    for (int c = 0; c < 3; ++c) {
        a += k * (L(r(c)) - p(c)) * (L(V(1, c)) - V(0, c));
        b += k * (L(r(c)) - p(c)) * (L(V(2, c)) - V(0, c));
        ph += k * L(r(c)) * ((L(V(0, c)) + V(1, c) + V(2, c)) / 3);
    }
    C I;
    if (std::min({std::fabs(a), std::fabs(b), std::fabs(a - b)}) > 0.1L) {
        I = (a * std::exp(C(0, b)) - b * std::exp(C(0, a)) + b - a) / ((a - b) * a * b);
    } else {
        // sum_n j^n h_n(a, b) / (n + 2)!, h_n = sum_k a^k b^(n-k)
        C jn = 1;
        L fact = 2;
        for (int n = 0; n < 60; ++n) {
            L h = 0;
            for (int q = 0; q <= n; ++q) h += std::pow(a, L(q)) * std::pow(b, L(n - q));
            I += jn * (h / fact);
            jn *= C(0, 1);
            fact *= n + 3;
        }
    }
    I *= std::exp(C(0, ph - (a + b) / 3));
    const Eigen::Vector3d e1 = V.row(1) - V.row(0), e2 = V.row(2) - V.row(0);
    const Eigen::Vector3d n = e1.cross(e2);
    const Eigen::Vector3cd nh = cross(n.cast<cd>(), H);
    const cd Ic(static_cast<double>(I.real()), static_cast<double>(I.imag()));
    const Eigen::Vector3cd hd = cd(0, 1.0 / lambda) * Ic * nh;
    const Eigen::Vector3cd E = 376.99111843077515 * cross(cross(hd, r.cast<cd>()), r.cast<cd>());
    return E.transpose();
}

// One triangle far from the origin (vertex phases of many radians), seen in
// directions that put its edge phases (a, b) in every regime of the rows:
// general; two of 0, a, b close and the third far (each pairing); all three
// close; either side of the switch points between them; and down to a = b = 0.
// Every path, the scalar one included, against the slow evaluation. Alone,
// the triangle shares its vector with padding lanes; as eight copies moved by
// a fraction of a wavelength (the same (a, b) in every lane) it fills whole
// vectors of either width, which is where the rows may take a form for all
// lanes at once. Pairs with max(|a|, |b|) just below 1/8, 1/4 and 1/2 are
// the worst cases of a truncated series, since the terms there are largest
// for a = b.
TEST(FarPoRows, EveryRegimeOfTheTriangleIntegral) {
    const double lambda = 1.0, L = 0.6, kL = 2 * kPi / lambda * L;
    Eigen::Matrix3d V;
    V << 7.3, -5.1, 11.0, 7.3 + L, -5.1, 11.0, 7.3, -5.1 + L, 11.0;
    const Eigen::Vector3cd H(cd(0.3, -1.0), cd(0.8, 0.2), cd(0.1, 0.4));
    const Eigen::Vector3d p(0, 0, -1); // a = kL r_x, b = kL r_y
    const std::pair<double, double> cases[] = {
        {1.3, -0.7},   {-2.1, 2.6},  {0.02, 0.03},  {0.3, 0.28},     {0.004, 0.2},       {0.01, 1.2},
        {1.1, -0.02},  {0.9, 0.93},  {-1.4, -1.37}, {0.049, 1.6},    {0.051, 1.6},       {0.03, 0.99},
        {0.03, 1.01},  {0.6, 0.552}, {2.5, 2.46},   {5e-4, 0.8},     {3e-9, 0.7},        {0.9, 0.9 + 2e-4},
        {0.0, 0.0},    {1.2e-8, 2.04e-8}, {3e-8, 5.1e-8}, {1e-6, -9e-7}, {1e-5, 1.7e-5}, {2.2, 2.2 + 3e-7},
        {1e-4, -2.9},  {0.1249, 0.1249}, {0.1249, -0.05}, {0.2499, 0.2499}, {-0.2499, 0.2499},
        {0.2501, 0.2501}, {0.4999, 0.4999}, {-0.4999, -0.4999}, {0.4999, -0.4999}, {0.5001, 0.5001},
        {0.3, 0.1},    {0.12, -0.2},
    };
    const Eigen::Index n = static_cast<Eigen::Index>(std::size(cases));
    Eigen::MatrixXd r(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double x = cases[i].first / kL, y = cases[i].second / kL;
        r.row(i) << x, y, std::sqrt(1 - x * x - y * y);
    }
    for (const int copies : {1, 8}) {
        Eigen::MatrixXd P(3 * copies, 3), T(copies, 3);
        Eigen::MatrixXcd Hi(copies, 3);
        Eigen::MatrixXd pi(copies, 3);
        std::vector<Eigen::Matrix3d> placed;
        for (int c = 0; c < copies; ++c) {
            Eigen::Matrix3d Vc = V;
            Vc.rowwise() += Eigen::RowVector3d(0.013, -0.007, 0.011) * c;
            P.middleRows(3 * c, 3) = Vc;
            T.row(c) << 3 * c + 1, 3 * c + 2, 3 * c + 3;
            Hi.row(c) = H.transpose();
            pi.row(c) = p.transpose();
            placed.push_back(Vc);
        }
        Eigen::MatrixXcd expected = Eigen::MatrixXcd::Zero(n, 3);
        for (Eigen::Index i = 0; i < n; ++i)
            for (const auto& Vc : placed) expected.row(i) += slowTriangleField(Vc, H, p, r.row(i).transpose(), lambda);
        for (const auto path : paths()) {
            PathScope s(path);
            const Eigen::MatrixXcd got = trian_farpo(lambda, P, T, Hi, pi, r);
            for (Eigen::Index i = 0; i < n; ++i) {
                // Where whole vectors take the series, it is held to the
                // rounding of the phases alone.
                const bool series = copies == 8 && std::max(std::fabs(cases[i].first), std::fabs(cases[i].second)) < 0.5;
                EXPECT_TRUE(rowsNear(got.row(i), expected.row(i), series ? 1.5e-14 : 1e-13))
                    << solver::kernelPathName(path) << " " << copies << " copies " << cases[i].first << ", "
                    << cases[i].second;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FarPo, ::testing::ValuesIn(paths()),
                         [](const auto& info) { return std::string(solver::kernelPathName(info.param)); });

} // namespace
