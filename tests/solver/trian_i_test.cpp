#include "solver/trian_i.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using solver::trian_i;
using solver_test::cd;

struct Case {
    const char* what;
    double a, b;
    cd expected;
};

// Worked values, one per branch and at the thresholds.
TEST(TrianI, WorkedValues) {
    const double pi = solver_test::kPi;
    const Case cases[] = {
        {"branch 1 at zero", 0.0, 0.0, {0.5, 0.0}},
        {"branch 1 below both thresholds", 9e-9, -9e-9, {0.5, 0.0}},
        {"branch 2", 0.0, 2 * pi, {0.13783222385544802, -0.07957747154594763}},
        {"branch 3", 5.0, 0.0, {0.23451960981822112, -0.05133830939792633}},
        {"branch 4", pi, pi, {0.37698563135323376, 0.016338494859650363}},
        {"branch 5", 1.0, 2.0, {0.45969769413186, 0.0}},
        {"branch 5 swapped", 2.0, 1.0, {0.45969769413186, 0.0}},
        {"branch 5 with a = -b", 3.0, -3.0, {0.2211102774000495, 0.0}},
        {"branch 4 just inside |a - b|", 10.0, 10.0 + 5e-9, {-0.03814721336516903, 0.10000323314806525}},
    };
    for (const auto& c : cases) {
        const cd v = trian_i(c.a, c.b);
        EXPECT_LE(std::abs(v - c.expected), 1e-12 * std::abs(c.expected)) << c.what << ": " << v;
    }
}

TEST(TrianI, ThresholdsAreStrict) {
    // |a| = 1e-8 is not small: the general formula, close to I(0, 1).
    const cd general = trian_i(1e-8, 1.0);
    const cd limit = trian_i(0.0, 1.0);
    EXPECT_NE(general, limit);
    EXPECT_NEAR(std::abs(general - limit), 0.0, 1e-6);
    // |a| below the threshold decides alone: branch 2 even with |a - b| small.
    EXPECT_EQ(trian_i(6e-9, 1.2e-8), trian_i(0.0, 1.2e-8));
}

TEST(TrianI, SymmetricAndBounded) {
    const double pairs[][2] = {{0.0, 3.0}, {2.5, 2.5}, {-1.0, 4.0}, {7.0, -0.3}, {0.3, 0.7}};
    for (const auto& p : pairs) {
        const cd x = trian_i(p[0], p[1]), y = trian_i(p[1], p[0]);
        EXPECT_NEAR(std::abs(x - y), 0.0, 1e-12) << p[0] << ", " << p[1];
        EXPECT_LE(std::abs(x), 0.5 + 1e-12);
    }
}

} // namespace
