#include "solver/trian_i.hpp"

#include <cmath>

namespace solver {

namespace {

// Plain complex arithmetic, as the array run time does it (no Annex G
// recovery of infinities), so NaNs travel the same way.
struct Cx {
    double re, im;
};
inline Cx mul(Cx x, Cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
inline Cx expj(double y) { return {std::cos(y), std::sin(y)}; }

} // namespace

std::complex<double> trian_i(double a, double b) {
    constexpr double tol = 1e-8;
    const double amod = std::fabs(a);
    const double bmod = std::fabs(b);
    const double abmod = std::fabs(a - b);
    Cx r;
    if (amod < tol) {
        if (bmod < tol) return {0.5, 0.0};
        // exp(-j b / 3) ((1 + j b) - exp(j b)) / b^2
        const Cx cf = expj(-b / 3.0);
        const Cx e = expj(b);
        r = mul(cf, Cx{1.0 - e.re, b - e.im});
        const double den = b * b;
        return {r.re / den, r.im / den};
    }
    if (bmod < tol) {
        const Cx cf = expj(-a / 3.0);
        const Cx e = expj(a);
        r = mul(cf, Cx{1.0 - e.re, a - e.im});
        const double den = a * a;
        return {r.re / den, r.im / den};
    }
    if (abmod < tol) {
        // exp(-2j a / 3) (exp(j a) (1 - j a) - 1) / a^2; b is taken equal to a.
        const Cx cf = expj(-(2.0 * a) / 3.0);
        Cx br = mul(expj(a), Cx{1.0, -a});
        br.re -= 1.0;
        r = mul(cf, br);
        const double den = a * a;
        return {r.re / den, r.im / den};
    }
    // exp(-j (a + b) / 3) (((a exp(j b) - b exp(j a)) + b) - a) / (((a - b) a) b)
    const Cx cf = expj(-(a + b) / 3.0);
    const Cx eb = expj(b);
    const Cx ea = expj(a);
    const Cx num{((a * eb.re - b * ea.re) + b) - a, a * eb.im - b * ea.im};
    r = mul(cf, num);
    const double den = ((a - b) * a) * b;
    return {r.re / den, r.im / den};
}

namespace detail {
void trianIPhase(double a, double b, double phase, double* re, double* im) {
    const std::complex<double> i = trian_i(a, b);
    const double c = std::cos(phase), s = std::sin(phase);
    *re = i.real() * c - i.imag() * s;
    *im = i.real() * s + i.imag() * c;
}
} // namespace detail

} // namespace solver
