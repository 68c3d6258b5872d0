// Numeric built-ins whose exact results the system relies on, where the C++
// library differs from the array run time (rounding, remainders, NaN-ignoring
// extremes, ranges, phase unwrapping, Fourier interpolation).
#pragma once

#include <complex>
#include <vector>

namespace platform {

// Halves away from zero (std::round does this; named for the call sites).
inline double roundHalfAway(double x) { return std::round(x); }

// Floored remainder in [0, m) for m > 0; mod(x, 0) = x; mod(+-Inf, m) = NaN.
double mod(double x, double m);
// Truncated remainder with the sign of x; rem(x, 0) = NaN.
double rem(double x, double m);

// Phase angle in (-pi, pi]; angle(0) = 0.
inline double angle(std::complex<double> z) { return std::atan2(z.imag(), z.real()); }

// Elementwise max/min against a scalar that ignore NaN: max(NaN, s) = s.
inline double maxIgnoringNaN(double a, double b) { return std::fmax(a, b); }
inline double minIgnoringNaN(double a, double b) { return std::fmin(a, b); }

// a + k (b - a) / (n - 1) for k = 0..n-1, the last value exactly b. n is
// floored; n = 1 gives b; n < 1 gives an empty list.
std::vector<double> linspace(double a, double b, double n);

// Removes 2 pi jumps along the sequence: a step of magnitude pi or more is
// brought into [-pi, pi] and the correction carried onward; an exact +-pi
// step stays as it is.
std::vector<double> unwrap(const std::vector<double>& p);

// Band-limited (Fourier) interpolation of one period of m samples to n
// samples: zeros inserted between the positive and negative frequencies, the
// even-m Nyquist bin split in two, scaled by n/m; result 0 equals sample 0.
// n < m decimates as the run time does; n must be a whole number >= 0.
std::vector<double> interpft(const std::vector<double>& x, double n);

} // namespace platform
