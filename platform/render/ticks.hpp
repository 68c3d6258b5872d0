// Axis limits and ticks on "nice" steps: 1, 2 or 5 times a power of ten.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform::render {

// The smallest nice step that cuts [lo, hi], rounded outward to multiples of
// it, into at most maxIntervals intervals.
double niceStep(double lo, double hi, int maxIntervals);

// Automatic limits of one axis over the data extent [lo, hi]: rounded
// outward to the nice step that gives at most ten intervals. No data gives
// [0 1]; a single value v gives [v - 1, v + 1] rounded outward.
std::array<double, 2> autoLimits(double lo, double hi, bool anyData);

// Tick values inside [lo, hi] (ends included) on the smallest nice step
// that cuts the span into at most maxIntervals steps.
std::vector<double> ticks(double lo, double hi, int maxIntervals);

// Tick labels with one decimal precision for the whole axis. Values of five
// or more digits, or steps below 1e-4, are written as multiples of a power of
// ten, which `exponent` then names (0 otherwise).
struct TickLabels {
    std::vector<std::string> labels;
    int exponent = 0;
};
TickLabels tickLabels(const std::vector<double>& ticks);

// k times the nice step, without the rounding error of a plain product
// (0.1 * 3 is 0.30000000000000004; this gives 0.3).
double stepMultiple(long long k, double step);

} // namespace platform::render
