#include "solver/trian_i.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

namespace {

using solver::trian_i;
using solver_test::cd;
using solver_test::SlowIntegral;

// The table of pairs: zero, every decade from 1e-12 to 1e-3 with a = b,
// a = -b, one of them zero, two of 0, a, b close and the third far, and
// near-equal pairs; the switch points of the formula and moderate and large
// arguments.
std::vector<std::pair<double, double>> tableOfPairs() {
    std::vector<std::pair<double, double>> p{{0.0, 0.0}};
    for (int e = -12; e <= -3; ++e) {
        const double s = std::pow(10.0, e);
        for (const auto& q : std::vector<std::pair<double, double>>{
                 {s, 0.0}, {0.0, s}, {s, s}, {s, -s}, {-s, 1.7 * s}, {1.2 * s, 2.04 * s}, {s, 1.0 + s}, {s, -0.9 * s},
                 {3.0, 3.0 + s}, {3.0 + s, s}, {-7.5, -7.5 - s}, {40.0, s}, {25.0, 25.0 + s}, {s, 0.6}})
            p.push_back(q);
    }
    // The switch points and moderate arguments.
    for (double x : {0.999999, 1.0, 1.000001, 1.999999, 2.0, 2.000001})
        for (const auto& q : std::vector<std::pair<double, double>>{
                 {x, 0.0}, {x, 0.5 * x}, {x, -0.3}, {0.4, 0.4 + x}, {x, x + 3.0}, {5.0, 5.0 - x}, {-x, 0.0}})
            p.push_back(q);
    for (double a = -9.0; a <= 9.0; a += 0.75)
        for (double b = -8.6; b <= 8.6; b += 0.85) p.push_back({a, b});
    // a = -b at the zeros of the integral's real part and large arguments.
    for (const auto& q : std::vector<std::pair<double, double>>{
             {6.283185307179586, -6.283185307179586}, {1e3, -1e3}, {1e3, 1e3 + 1e-6}, {730.1, -0.02}, {-815.3, 406.2},
             {2e3, 1e-9}, {1.5e3, 1.5e3}})
        p.push_back(q);
    return p;
}

// The integral is exact to a few rounding units of its size, a few more of
// the scale of its terms where it nearly vanishes (there it is no better
// conditioned), and the centroid phase (a + b) / 3 of large arguments is
// itself rounded by about u |a + b|.
TEST(TrianI, AgreesWithAnIndependentEvaluationForEveryPair) {
    const SlowIntegral slow;
    const double u = DBL_EPSILON / 2;
    double worst = 0;
    for (const auto& [a, b] : tableOfPairs()) {
        const std::complex<long double> ref = slow(a, b);
        const cd exact(static_cast<double>(ref.real()), static_cast<double>(ref.imag()));
        const cd got = trian_i(a, b);
        const double dmax = std::max({std::fabs(a), std::fabs(b), std::fabs(a - b)});
        const double scale = std::max(std::abs(exact), dmax > 1 ? 1.0 / dmax : 0.0);
        const double err = std::abs(got - cd(ref.real(), ref.imag()));
        const double allowed = 8 * u * scale + 2 * u * (std::fabs(a) + std::fabs(b)) * std::abs(exact);
        EXPECT_LE(err, allowed) << "a = " << a << ", b = " << b << ": " << got << " against " << exact;
        worst = std::max(worst, err / (u * scale));
    }
    RecordProperty("worst_in_units_of_roundoff", std::to_string(worst));
}

TEST(TrianI, WorkedValues) {
    // Closed values: I(0, 0) = 1/2, I(a, -a) = (1 - cos a) / a^2,
    // I(0, b) = exp(-j b / 3) (1 + j b - exp(j b)) / b^2.
    struct Case {
        double a, b;
        cd expected;
    };
    const double pi = solver_test::kPi;
    const Case cases[] = {
        {0.0, 0.0, {0.5, 0.0}},
        {3.0, -3.0, {(1 - std::cos(3.0)) / 9.0, 0.0}},
        {1e-7, -1e-7, {0.5 - 1e-14 / 24, 0.0}},
        {0.0, 2 * pi, {0.13783222385544802, -0.07957747154594763}},
        {5.0, 0.0, {0.23451960981822112, -0.05133830939792633}},
        {pi, pi, {0.37698563135323376, 0.016338494859650363}},
        {1.0, 2.0, {0.45969769413186, 0.0}},
        {2.0, 1.0, {0.45969769413186, 0.0}},
    };
    for (const auto& c : cases) {
        const cd v = trian_i(c.a, c.b);
        EXPECT_LE(std::abs(v - c.expected), 1e-12 * std::abs(c.expected)) << c.a << ", " << c.b << ": " << v;
    }
}

// The values the old thresholds got wrong: near 0 the integral is 1/2 less
// a second-order term, whatever the pair.
TEST(TrianI, SmallPairsTendToOneHalf) {
    const double pairs[][2] = {{1.2e-8, 2.04e-8}, {3e-8, 5.1e-8}, {1e-6, -9e-7}, {1e-5, 1.7e-5}, {6e-9, 1.2e-8}};
    for (const auto& p : pairs) {
        const double a = p[0], b = p[1];
        // Re I = 1/2 - (a^2 - a b + b^2) / 72 + O(d^4); Im I = O(d^3).
        const double re = 0.5 - (a * a - a * b + b * b) / 72.0;
        const cd v = trian_i(a, b);
        EXPECT_NEAR(v.real(), re, 2e-16) << a << ", " << b;
        EXPECT_NEAR(v.imag(), 0.0, 1e-15) << a << ", " << b;
    }
}

TEST(TrianI, SymmetricAndBounded) {
    const double pairs[][2] = {{0.0, 3.0}, {2.5, 2.5}, {-1.0, 4.0}, {7.0, -0.3}, {0.3, 0.7}, {1e-4, 0.5}, {1.5, 1.5 + 1e-9}};
    for (const auto& p : pairs) {
        const cd x = trian_i(p[0], p[1]), y = trian_i(p[1], p[0]);
        EXPECT_NEAR(std::abs(x - y), 0.0, 1e-15) << p[0] << ", " << p[1];
        EXPECT_LE(std::abs(x), 0.5 + 1e-15);
    }
}

TEST(TrianI, NotFiniteArgumentsGiveNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const auto& [a, b] : std::vector<std::pair<double, double>>{{nan, 0.0}, {0.0, nan}, {inf, 1.0}, {1.0, -inf}}) {
        const cd v = trian_i(a, b);
        EXPECT_TRUE(std::isnan(v.real()) || std::isnan(v.imag())) << a << ", " << b << ": " << v;
    }
}

} // namespace
