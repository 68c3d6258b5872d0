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
// Exact to a few rounding units of |I| for every pair (where I nearly
// vanishes, of the size of its terms; and the centroid phase (a + b) / 3 is
// itself rounded by about u |a + b|): a power series where 0, a, b all lie
// within 1 of each other, divided differences where two of them are closer
// than 2, the closed form elsewhere (the error analysis is in trian_i.cpp).
std::complex<double> trian_i(double a, double b);

} // namespace solver
