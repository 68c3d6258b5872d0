#include "platform/render/ticks.hpp"

#include "platform/text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace platform::render {

namespace {

// The nice steps as mantissa (1, 2, 5) and power of ten.
struct Step {
    int mantissa;
    int power;
    double value() const { return mantissa * std::pow(10.0, power); }
};

Step nextStep(Step s) {
    if (s.mantissa == 1) return {2, s.power};
    if (s.mantissa == 2) return {5, s.power};
    return {1, s.power + 1};
}

// Steps to the next nice step, unless that is no double (the step after
// 1e308): then the step stays and the answer is false.
bool grow(Step& s) {
    const Step next = nextStep(s);
    if (!std::isfinite(next.value())) return false;
    s = next;
    return true;
}

long long floorDiv(double x, double step) {
    // A tolerance keeps values that sit on a multiple from stepping outward
    // through rounding (0.3 / 0.1 is 2.9999999999999996).
    return static_cast<long long>(std::floor(x / step + 1e-9));
}

long long ceilDiv(double x, double step) { return static_cast<long long>(std::ceil(x / step - 1e-9)); }

// Half the span: the span itself overflows for limits near the largest
// doubles, half of it never does.
double halfSpan(double lo, double hi) { return hi / 2 - lo / 2; }

// A tenth of the step that would cut the span into maxIntervals, or the
// finest step the doubles at the limits still tell apart: over a narrow
// span far from zero a finer one counts its multiples past 2^63.
Step firstStep(double lo, double hi, int maxIntervals) {
    const double tiniest = std::numeric_limits<double>::denorm_min(); // half of it is 0
    const double power = std::log10(std::max(halfSpan(lo, hi), tiniest)) - std::log10(maxIntervals) + std::log10(2.0);
    Step s{1, static_cast<int>(std::floor(power)) - 1};
    const double finest = std::max(std::max(std::abs(lo), std::abs(hi)) * 0x1p-52, tiniest);
    while (s.value() < finest) s = nextStep(s);
    return s;
}

Step smallestStep(double lo, double hi, int maxIntervals) {
    maxIntervals = std::max(maxIntervals, 1);
    Step s = firstStep(lo, hi, maxIntervals);
    for (int guard = 0; guard < 64; ++guard) {
        const double v = s.value();
        if (ceilDiv(hi, v) - floorDiv(lo, v) <= maxIntervals) return s;
        if (!grow(s)) return s;
    }
    return s;
}

} // namespace

double stepMultiple(long long k, double step) {
    // A subnormal step has no power of ten to split off, nor a decimal
    // value to keep.
    if (!(step >= std::numeric_limits<double>::min())) return static_cast<double>(k) * step;
    // Write the step as m * 10^p with a whole m and build k*m first, so the
    // one rounding left is that of the power of ten.
    const int p = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    const double m = std::round(step / std::pow(10.0, p));
    const double km = static_cast<double>(k) * m;
    return p >= 0 ? km * std::pow(10.0, p) : km / std::pow(10.0, -p);
}

double niceStep(double lo, double hi, int maxIntervals) {
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return 1;
    return smallestStep(lo, hi, maxIntervals).value();
}

std::array<double, 2> autoLimits(double lo, double hi, bool anyData) {
    if (!anyData || !std::isfinite(lo) || !std::isfinite(hi)) return {0, 1};
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
        // One value opens by one each way or, where one is lost in its
        // rounding, by a few of its rounding steps: limits never coincide.
        const double open = std::max(1.0, std::abs(lo) * 0x1p-50);
        const double largest = std::numeric_limits<double>::max();
        lo = std::max(lo - open, -largest);
        hi = std::min(hi + open, largest);
    }
    const double step = niceStep(lo, hi, 10);
    // A step the doubles at the limits cannot count: the extents as they are.
    if (!(std::max(std::abs(lo), std::abs(hi)) / step <= 0x1p52)) return {lo, hi};
    const std::array<double, 2> nice{stepMultiple(floorDiv(lo, step), step), stepMultiple(ceilDiv(hi, step), step)};
    // Rounded out past the largest double: the data's own extents.
    if (!std::isfinite(nice[0]) || !std::isfinite(nice[1])) return {lo, hi};
    return nice;
}

std::vector<double> ticks(double lo, double hi, int maxIntervals) {
    std::vector<double> out;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    // Ticks need not reach the ends (the limits may be tight), so the step
    // is chosen by the span alone.
    maxIntervals = std::max(maxIntervals, 1);
    Step st = firstStep(lo, hi, maxIntervals);
    // Past 1e308 the largest finite step stands: its multiples inside any
    // span of doubles are at most three (-1e308, 0, 1e308), one interval
    // more than the fewest that can be asked.
    while (halfSpan(lo, hi) / st.value() > maxIntervals * (1 + 1e-9) / 2)
        if (!grow(st)) break;
    const double step = st.value();
    // Ticks only inside the limits: round the ends inward.
    const long long k0 = ceilDiv(lo, step);
    const long long k1 = floorDiv(hi, step);
    for (long long k = k0; k <= k1; ++k) out.push_back(stepMultiple(k, step));
    return out;
}

TickLabels tickLabels(const std::vector<double>& values) {
    TickLabels out;
    if (values.empty()) return out;
    double step = 0;
    double biggest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        biggest = std::max(biggest, std::abs(values[i]));
        if (i > 0) step = step == 0 ? values[i] - values[i - 1] : std::min(step, values[i] - values[i - 1]);
    }
    if (step <= 0) step = biggest > 0 ? biggest : 1;
    double scale = 1;
    if (biggest >= 1e5 || step < 1e-4) {
        out.exponent = static_cast<int>(std::floor(std::log10(biggest > 0 ? biggest : step)));
        scale = std::pow(10.0, out.exponent);
    }
    const double scaledStep = step / scale;
    int decimals = 0;
    if (scaledStep < 1) decimals = static_cast<int>(std::ceil(-std::log10(scaledStep) - 1e-9));
    // A step of 0.25 (from tight limits) needs one more digit than 0.2.
    for (; decimals < 12; ++decimals) {
        const double q = scaledStep * std::pow(10.0, decimals);
        if (std::abs(q - std::round(q)) < 1e-6 * std::max(1.0, q)) break;
    }
    for (double v : values) {
        double x = v / scale;
        if (std::abs(x) < 0.5 * std::pow(10.0, -decimals)) x = 0; // no "-0"
        std::string label = platform::sprintf("%." + std::to_string(decimals) + "f", {Value(x)});
        // "1.0" reads "1" and "0.50" reads "0.5", as a number is written.
        if (label.find('.') != std::string::npos) {
            while (label.back() == '0') label.pop_back();
            if (label.back() == '.') label.pop_back();
        }
        out.labels.push_back(std::move(label));
    }
    return out;
}

} // namespace platform::render
