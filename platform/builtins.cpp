/*
 * Computes remainders, evenly spaced ranges, unwrapped phases and Fourier-interpolated samples on
 * plain doubles and vectors. The phase unwrapping folds each step with the floored remainder
 * defined here. The interpolation transforms the samples, spreads their bins over a longer
 * spectrum and transforms back, with one mutex guarding both plans.
 */
#include "platform/builtins.hpp"

#include "platform/error.hpp"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace platform {

double mod(double x, double m) {
    if (m == 0.0) return x;
    if (std::isinf(x) || std::isnan(x) || std::isnan(m)) return std::nan("");
    if (std::isinf(m)) return (x == 0.0 || std::signbit(x) == std::signbit(m)) ? x : m;
    double r = std::fmod(x, m);
    // fmod takes the sign of x, so a result of the other sign is moved by one m: mod(-1, 3) goes
    // from -1 to 2, and mod(5, -3) from 2 to -1.
    if (r != 0.0 && (std::signbit(r) != std::signbit(m))) r += m;
    // fmod + m can round up to m itself.
    if (r == m) r = 0.0;
    return r;
}

double rem(double x, double m) {
    if (m == 0.0) return std::nan("");
    return std::fmod(x, m);
}

std::vector<double> linspace(double a, double b, double n) {
    const double count = std::floor(n);
    if (!(count >= 1.0)) return {};
    const auto N = static_cast<std::size_t>(count);
    std::vector<double> out(N);
    if (N == 1) {
        out[0] = b;
        return out;
    }
    const double step = (b - a) / static_cast<double>(N - 1);
    for (std::size_t k = 0; k < N; ++k) out[k] = a + static_cast<double>(k) * step;
    // Written directly because the rounded steps may miss b slightly.
    out[N - 1] = b;
    return out;
}

std::vector<double> unwrap(const std::vector<double>& p) {
    std::vector<double> out = p;
    const double pi = std::numbers::pi;
    double correction = 0.0;
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double dp = p[k] - p[k - 1];
        // Folds the step into [-pi, pi). From 3.0 to -3.0 the step is -6, which folds to about
        // 0.283, so the correction is 2 pi and the sample becomes about 3.283.
        double dps = mod(dp + pi, 2.0 * pi) - pi;
        if (dps == -pi && dp > 0) dps = pi;
        double corr = dps - dp;
        if (std::fabs(dp) < pi) corr = 0.0;
        // A NaN sample adds no correction, so it does not spoil the samples after it.
        if (std::isnan(corr)) corr = 0.0;
        correction += corr;
        out[k] = p[k] + correction;
    }
    return out;
}

namespace {
// FFTW's planner is not thread-safe.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}
} // namespace

std::vector<double> interpft(const std::vector<double>& x, double n) {
    if (!(n >= 0.0) || n != std::floor(n) || std::isinf(n))
        TOVRA_RAISE("The number of interpolated samples must be a whole number.");
    const std::size_t m = x.size();
    std::size_t ny = static_cast<std::size_t>(n);
    if (ny == 0 || m == 0) return {};
    std::size_t incr = 1;
    if (ny <= m) {
        // Makes the working length a multiple of ny that exceeds m, so every bin fits. For m = 8
        // and ny = 4, incr is 3 and ny becomes 12; keeping every third sample returns 4.
        incr = m / ny + 1;
        ny = incr * ny;
    }
    // Forward transform of the samples.
    std::vector<std::complex<double>> a(m), b(ny, {0.0, 0.0}), y(ny);
    for (std::size_t i = 0; i < m; ++i) a[i] = x[i];
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        // The transform is in place. The samples can be filled in before planning because
        // FFTW_ESTIMATE leaves the arrays untouched.
        fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(m), reinterpret_cast<fftw_complex*>(a.data()),
                                          reinterpret_cast<fftw_complex*>(a.data()), FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
    }
    const std::size_t nyq = (m + 2) / 2; // ceil((m + 1) / 2)
    for (std::size_t i = 0; i < nyq; ++i) b[i] = a[i];
    for (std::size_t i = nyq; i < m; ++i) b[i + ny - m] = a[i];
    if (m % 2 == 0) {
        b[nyq - 1] /= 2.0;
        // For m = 4 and ny = 8, half of bin 2 stays there and the other half goes to bin 6, its
        // negative frequency.
        b[nyq - 1 + ny - m] = b[nyq - 1];
    }
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(ny), reinterpret_cast<fftw_complex*>(b.data()),
                                          reinterpret_cast<fftw_complex*>(y.data()), FFTW_BACKWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
    }
    // The backward transform is unnormalised: 1/ny for the inverse, ny/m for
    // the interpolation gain.
    std::vector<double> out;
    out.reserve(ny / incr + 1);
    for (std::size_t i = 0; i < ny; i += incr) out.push_back(y[i].real() / static_cast<double>(m));
    return out;
}

} // namespace platform
