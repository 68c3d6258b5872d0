#include "platform/render/ticks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace platform::render;

struct LimitCase {
    double lo, hi;
    bool any;
    double wantLo, wantHi;
};

TEST(AutoLimits, RoundOutwardToNiceSteps) {
    const LimitCase cases[] = {
        {0, 180, true, 0, 180},       // already on a step of 20
        {-90, 90, true, -100, 100},   // step 20: -90 rounds out to -100
        {1, 10, true, 1, 10},
        {0, 6.2832, true, 0, 7},
        {0.13, 0.97, true, 0.1, 1},
        {-37.2, 1.5, true, -40, 5},
        {-40, 0, true, -40, 0},
        {5, 5, true, 4, 6},           // a single value opens by one each way
        {0, 0, true, -1, 1},          // 2-D data: z = 0 gives [-1 1]
        {0, 0, false, 0, 1},          // no data at all
        {1e-7, 3e-7, true, 1e-7, 3e-7},
        {-1.1, 1.1, true, -1.5, 1.5}, // step 0.2 would need twelve intervals
        {123456, 654321, true, 100000, 700000},
    };
    for (const auto& c : cases) {
        const auto l = autoLimits(c.lo, c.hi, c.any);
        EXPECT_DOUBLE_EQ(l[0], c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(l[1], c.wantHi) << c.lo << ".." << c.hi;
    }
}

TEST(AutoLimits, NonFiniteExtentsFallBackToUnitRange) {
    const auto l = autoLimits(NAN, 3, true);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[1], 1);
}

// Data near the largest doubles, whose span overflows: the limits and ticks
// stay finite, rounded out where a nice step allows it.
TEST(AutoLimits, ExtentsWhoseSpanOverflowsStayFinite) {
    const LimitCase cases[] = {
        {-1.5e308, 1.5e308, true, -1.5e308, 1.5e308}, // step 5e307, six intervals
        {-1.7e308, 1.7e308, true, -1.7e308, 1.7e308}, // 2e308 would overflow: the extents
        {-1e308, 1.7e308, true, -1e308, 1.7e308},
        {1e17, 1e17, true, 1e17 - 100, 1e17 + 100}, // one is lost in 1e17's rounding: opened by 88.8, step 20
    };
    for (const auto& c : cases) {
        const auto l = autoLimits(c.lo, c.hi, c.any);
        EXPECT_DOUBLE_EQ(l[0], c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(l[1], c.wantHi) << c.lo << ".." << c.hi;
    }
    // One value at the largest magnitudes still opens to two finite limits.
    for (double v : {1e308, -1e308, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        const auto l = autoLimits(v, v, true);
        EXPECT_TRUE(std::isfinite(l[0]) && std::isfinite(l[1])) << v;
        EXPECT_TRUE(l[0] < l[1] && l[0] <= v && v <= l[1]) << v << ": " << l[0] << ".." << l[1];
    }
    const auto t = ticks(-1.5e308, 1.5e308, 10);
    const double want[] = {-1.5e308, -1e308, -5e307, 0, 5e307, 1e308, 1.5e308};
    ASSERT_EQ(t.size(), std::size(want));
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_DOUBLE_EQ(t[i], want[i]) << i;
    EXPECT_EQ(ticks(-1.7e308, 1.7e308, 4).size(), 3u); // step 1e308: -1e308, 0, 1e308
}

// A span of one rounding step far from zero: the finest steps tried count
// more than 2^63 of them, which must neither wrap nor leave the count of
// intervals unbounded.
TEST(Ticks, ANarrowSpanFarFromZeroGivesAtMostTheIntervalsAsked) {
    const double lo = 1.0, hi = std::nextafter(1.0, 2.0);
    const double step = niceStep(lo, hi, 1000);
    EXPECT_GT(step, 0);
    EXPECT_LE(std::ceil(hi / step) - std::floor(lo / step), 1000) << step;
    const auto t = ticks(lo, hi, 1000);
    EXPECT_LE(t.size(), 1001u);
    // At this width a step's multiples are rounded by more than the span:
    // the ticks hold to the limits within a few roundings of 1.
    for (double v : t) EXPECT_NEAR(v, 1.0, 1e-15);
    const auto l = autoLimits(1e300, std::nextafter(1e300, 2e300), true);
    EXPECT_LE(l[0], 1e300);
    EXPECT_GE(l[1], std::nextafter(1e300, 2e300));
    EXPECT_TRUE(std::isfinite(l[0]) && std::isfinite(l[1]));
    // A span of the smallest subnormal: a tenth of it is no double at all.
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_GT(niceStep(0, tiny, 10), 0);
    const auto sub = autoLimits(0, tiny, true);
    EXPECT_EQ(sub[0], 0);
    EXPECT_GE(sub[1], tiny);
    EXPECT_TRUE(std::isfinite(sub[1]));
    const auto subTicks = ticks(0, tiny, 10);
    ASSERT_FALSE(subTicks.empty());
    for (double v : subTicks) EXPECT_TRUE(v >= 0 && v <= tiny) << v;
}

// Spans above 1e308 cut into few intervals: the nice step after 1e308 is no
// double, so the largest finite one stands, with at most one interval more
// than asked; no tick is non-finite or outside the limits.
TEST(Ticks, FewIntervalsOverSpansNearTheLargestDoublesStayFinite) {
    const double big = std::numeric_limits<double>::max();
    const std::array<std::array<double, 2>, 9> spans{{
        {0, 1.1e308}, {-1.7e308, 1.7e308}, {-big, big}, {0, big}, {-big, 0}, {-1e308, 1.7e308},
        {1e308, big}, {-big, -1.5e308}, {-big, std::nextafter(-big, 0.0)},
    }};
    for (const auto& [lo, hi] : spans) {
        for (int n = 1; n <= 12; ++n) {
            const double step = niceStep(lo, hi, n);
            EXPECT_TRUE(std::isfinite(step) && step > 0) << lo << ".." << hi << " in " << n << ": step " << step;
            const auto t = ticks(lo, hi, n);
            EXPECT_LE(t.size(), static_cast<std::size_t>(n) + 2) << lo << ".." << hi << " in " << n;
            for (double v : t)
                EXPECT_TRUE(std::isfinite(v) && lo <= v && v <= hi) << lo << ".." << hi << " in " << n << ": " << v;
            for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]) << lo << ".." << hi << " in " << n;
            const auto l = autoLimits(lo, hi, true);
            EXPECT_TRUE(std::isfinite(l[0]) && std::isfinite(l[1]) && l[0] <= lo && hi <= l[1]) << lo << ".." << hi;
        }
    }
    // The two spans where the step overflowed: 1e308 is kept.
    EXPECT_EQ(ticks(0, 1.1e308, 1), (std::vector<double>{0, 1e308}));
    EXPECT_EQ(ticks(-1.7e308, 1.7e308, 3), (std::vector<double>{-1e308, 0, 1e308}));
}

TEST(Ticks, MultiplesOfTheStepInsideTheLimits) {
    // Tight limits: the ticks stay inside them.
    EXPECT_EQ(ticks(0.13, 0.97, 10), (std::vector<double>{0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}));
}

TEST(Ticks, ExactValuesWithoutRoundingNoise) {
    // 0.1 * 3 is not 0.3 in binary; the ticks must be the decimal values.
    const auto t = ticks(0, 1, 10);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[3], 0.3);
    EXPECT_EQ(t[7], 0.7);
    EXPECT_EQ(stepMultiple(3, 0.1), 0.3);
    EXPECT_EQ(stepMultiple(-7, 0.05), -0.35);
}

TEST(Ticks, FewerIntervalsGiveCoarserSteps) {
    EXPECT_EQ(ticks(-3, 3, 3), (std::vector<double>{-2, 0, 2}));
    EXPECT_EQ(ticks(-3, 3, 6), (std::vector<double>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_TRUE(ticks(1, 1, 5).empty());
}

TEST(TickLabels, DecimalsFollowTheStep) {
    EXPECT_EQ(tickLabels({0, 0.5, 1, 1.5}).labels, (std::vector<std::string>{"0", "0.5", "1", "1.5"}));
    EXPECT_EQ(tickLabels({-0.2, 0, 0.2}).labels, (std::vector<std::string>{"-0.2", "0", "0.2"}));
    EXPECT_EQ(tickLabels({-40, -20, 0}).labels, (std::vector<std::string>{"-40", "-20", "0"}));
    EXPECT_EQ(tickLabels({0.25, 0.5, 0.75}).labels, (std::vector<std::string>{"0.25", "0.5", "0.75"}));
    EXPECT_EQ(tickLabels({}).labels.size(), 0u);
}

TEST(TickLabels, LargeValuesShareAPowerOfTen) {
    const TickLabels l = tickLabels({0, 100000, 200000, 300000});
    EXPECT_EQ(l.exponent, 5);
    EXPECT_EQ(l.labels, (std::vector<std::string>{"0", "1", "2", "3"}));
    const TickLabels s = tickLabels({0, 2e-5, 4e-5});
    EXPECT_EQ(s.exponent, -5);
    EXPECT_EQ(s.labels, (std::vector<std::string>{"0", "2", "4"}));
}
