/*
 * Checks the numeric helpers against hand-worked values: remainders and rounding, even spacing,
 * phase unwrapping and Fourier resampling. The cases are independent and share no state. EXPECT_EQ
 * marks results that must be exact, while EXPECT_NEAR and EXPECT_DOUBLE_EQ allow for rounding
 * inside the computation.
 */
#include "platform/builtins.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace platform;

TEST(Builtins, RemaindersAndRounding) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(mod(-1, 3), 2);
    EXPECT_EQ(mod(5, 3), 2);
    // A zero modulus hands back the first argument, whereas rem by zero below gives NaN.
    EXPECT_EQ(mod(5, 0), 5);
    EXPECT_EQ(mod(-0.5, 360), 359.5);
    EXPECT_TRUE(std::isnan(mod(inf, 3)));
    EXPECT_TRUE(std::isnan(mod(-inf, 3)));
    EXPECT_EQ(mod(-1e-20, 360), 0.0); // fmod + m rounds to m: stays in [0, m)
    EXPECT_EQ(rem(-1, 3), -1);
    EXPECT_TRUE(std::isnan(rem(1, 0)));
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    // In doubles 0.3 / 0.1 is 2.9999999999999996, so the floor is 2.
    EXPECT_EQ(std::floor(0.3 / 0.1), 2); // no tolerance
    EXPECT_EQ(angle({0, 0}), 0);
    EXPECT_EQ(angle({-1, 0}), std::numbers::pi);
    EXPECT_EQ(maxIgnoringNaN(std::nan(""), 1e-10), 1e-10);
    EXPECT_EQ(maxIgnoringNaN(std::nan(""), -60), -60);
}

TEST(Builtins, Linspace) {
    EXPECT_EQ(linspace(0, 1, 5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    // A single point is the upper end. A fractional count is cut, so 2.9 gives two points.
    EXPECT_EQ(linspace(-90, 90, 1), (std::vector<double>{90}));
    EXPECT_EQ(linspace(0, 1, 2.9).size(), 2u);
    EXPECT_TRUE(linspace(0, 1, 0).empty());
    EXPECT_TRUE(linspace(0, 1, std::nan("")).empty());
    const auto v = linspace(0.1, 0.7, 7);
    EXPECT_EQ(v.back(), 0.7);
}

TEST(Builtins, UnwrapCarriesCorrectionsAndKeepsExactPi) {
    const double pi = std::numbers::pi;
    const auto u = unwrap({0.0, 3.0, -3.0, -2.9});
    // The step from 3.0 to -3.0 is -6, beyond -pi, so 2 pi is added. The next step is just 0.1 but
    // must carry the same correction.
    EXPECT_DOUBLE_EQ(u[2], -3.0 + 2 * pi);
    EXPECT_DOUBLE_EQ(u[3], -2.9 + 2 * pi);
    const auto exact = unwrap({0.0, pi, 0.0});
    EXPECT_EQ(exact, (std::vector<double>{0.0, pi, 0.0}));
    const auto down = unwrap({3.0, -3.2});
    EXPECT_NEAR(down[1], -3.2 + 2 * pi, 1e-15);
    EXPECT_TRUE(unwrap({}).empty());
}

TEST(Builtins, InterpftReproducesBandLimitedSignals) {
    for (std::size_t m : {8u, 9u}) {
        std::vector<double> x(m);
        auto f = [](double t) { return 1.0 + std::cos(t) + 0.5 * std::sin(2 * t); };
        for (std::size_t k = 0; k < m; ++k) x[k] = f(2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(m));
        const std::size_t n = 4 * m;
        const auto y = interpft(x, static_cast<double>(n));
        ASSERT_EQ(y.size(), n);
        EXPECT_NEAR(y[0], x[0], 1e-12);
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_NEAR(y[k], f(2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n)), 1e-12) << m << " " << k;
    }
    // The even-m Nyquist bin is split: cos(pi k) sampled at 4 points interpolates to cos(2 t)/... halves.
    const auto y = interpft({1, -1, 1, -1}, 8);
    // Sample 1 of 8 lies halfway between 1 and -1, where the cosine crosses zero.
    EXPECT_NEAR(y[1], 0.0, 1e-12);
    EXPECT_THROW(interpft({1, 2}, 2.5), RuntimeError);
    EXPECT_TRUE(interpft({1, 2}, 0).empty());
    EXPECT_EQ(interpft({1, 2, 3, 4}, 2).size(), 2u);
}
