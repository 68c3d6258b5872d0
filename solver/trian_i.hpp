// The closed-form integral of a linear phase over a flat triangle.
#pragma once

#include <complex>

namespace solver {

// I(a, b) = integral over the reference triangle (u, v >= 0, u + v <= 1) of
// exp(j [a (u - 1/3) + b (v - 1/3)]) du dv: the phase is referred to the
// centroid, a and b are the phase increments along the edges P2 - P1 and
// P3 - P1. For a real triangle of area A and wave vector w, the integral of
// exp(j w . (r - Pc)) dA is 2 A I(w . (P2 - P1), w . (P3 - P1)).
//
// The formula is picked by strict tests on |a|, |b|, |a - b| against 1e-8, in
// that order; just above the thresholds the closed forms are evaluated as
// written (no series), so the branch taken for a pair is part of the result.
std::complex<double> trian_i(double a, double b);

namespace detail {
// trian_i(a, b) * exp(j phase), as the kernels' scalar lanes form it.
void trianIPhase(double a, double b, double phase, double* re, double* im);
} // namespace detail

} // namespace solver
