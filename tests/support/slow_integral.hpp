// A slow evaluation of the PO triangle integral in long double, for tests
// and benchmarks to check the solver's against. Free of any test framework,
// so that bench/ can include it too.
#pragma once

#include <cmath>
#include <complex>

namespace solver_test {

inline constexpr long double kPiL = 3.141592653589793238462643383279L;

// The triangle integral I(a, b) of solver/trian_i.hpp evaluated in long
// double from its definition: with u = s,
// v = (1 - s) t, the inner integral over t is exp(j c / 2) sinc(c / 2) for
// c = b (1 - s) (no cancellation), and the outer one is a composite
// 20-point Gauss-Legendre rule with panels short enough (a phase change of
// at most 2 across one) that it converges far below double rounding.
class SlowIntegral {
public:
    SlowIntegral() {
        // Legendre nodes by Newton's method in long double.
        using L = long double;
        const L pi = kPiL;
        for (int i = 0; i < kNodes; ++i) {
            L x = std::cos(pi * (i + 0.75L) / (kNodes + 0.5L)), dp = 0;
            for (int it = 0; it < 100; ++it) {
                L p0 = 1, p1 = x;
                for (int n = 2; n <= kNodes; ++n) {
                    const L p2 = ((2 * n - 1) * x * p1 - (n - 1) * p0) / n;
                    p0 = p1;
                    p1 = p2;
                }
                dp = kNodes * (x * p1 - p0) / (x * x - 1);
                const L dx = p1 / dp;
                x -= dx;
                if (std::fabs(dx) < 1e-21L) break;
            }
            x_[i] = x;
            w_[i] = 2 / ((1 - x * x) * dp * dp);
        }
    }

    std::complex<long double> operator()(long double a, long double b) const {
        using L = long double;
        using C = std::complex<L>;
        auto expj = [](L y) { return C(std::cos(y), std::sin(y)); };
        auto sinc = [](L y) { return y == 0 ? L(1) : std::sin(y) / y; };
        const int panels = 1 + static_cast<int>((std::fabs(a) + std::fabs(b)) / 2);
        const L h = L(1) / panels;
        C sum = 0;
        for (int p = 0; p < panels; ++p)
            for (int i = 0; i < kNodes; ++i) {
                const L s = h * (p + (x_[i] + 1) / 2), c = b * (1 - s);
                sum += (w_[i] * h / 2) * (1 - s) * expj(a * s + c / 2) * sinc(c / 2);
            }
        return sum * expj(-(a + b) / 3);
    }

private:
    static constexpr int kNodes = 20;
    long double x_[kNodes], w_[kNodes];
};

} // namespace solver_test
