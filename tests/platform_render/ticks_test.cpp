#include "platform/render/ticks.hpp"

#include <gtest/gtest.h>

#include <cmath>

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
