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
inline double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; }

// With u the unit roundoff and J = I exp(j (a + b) / 3), the integral over
// the triangle of exp(j (a u + b v)), J = -f[0, a, b] is minus the second
// divided difference of f(x) = exp(j x) at the nodes 0, a, b. Let
// d1 <= d2 <= d1 + d2 = D be the distances between the nodes.
//
// Closed form: its numerator sums terms of size |a|, |b|, |a - b| (2 D in
// all) to a value of size d1 d2 D |J|, so its relative error is about
// 2 u / (d1 d2 |J|): it grows like 1 / d1 as two nodes meet, and like
// 1 / D^2 as all three do.
//
// Divided differences: with the two farthest nodes x_i, x_k and the middle
// one x_j, f[i, j, k] = (f[j, k] - f[i, j]) / (x_k - x_i), and each first
// difference f[x, y] = j exp(j (x + y) / 2) sinc((y - x) / 2) is formed to a
// few u with no cancellation at all. The one subtraction loses
// (|f[i, j]| + |f[j, k]|) / (D |J|); as |f[x, y]| <= min(1, 2 / |y - x|),
// that factor is 2 / (d1 d2 |J|) like the closed form's once d1 >= 2, and at
// most about (1 + 2 / d2) / (D |J|) below: bounded while D is not small.
//
// Series: where D < kCluster every node is within 1 of 0 and
// J = sum_n j^n h_n(a, b) / (n + 2)!, h_n the complete homogeneous
// polynomial of degree n, |h_n| <= (n + 1). The terms after n = kSeriesTerms
// are below 20 / 21! < 4e-19 against |J| >= Re J >= cos(1) / 2, and the sum
// of the terms' sizes stays below about 1, a few u of |J|.
//
// So: the series below D = kCluster (where the divided differences would
// lose up to 2 / (D |J|)), the divided differences while d1 < kSeparated,
// and the closed form from there on (it needs three sines and cosines, the
// same as the divided differences, and is no less accurate there).
constexpr double kCluster = 1.0;
constexpr double kSeparated = 2.0;
constexpr int kSeriesTerms = 18;

Cx clusterSeries(double a, double b) {
    double an = 1.0, h = 1.0, inv = 0.5; // a^n, h_n, 1 / (n + 2)!
    Cx s{0.5, 0.0};
    for (int n = 1; n <= kSeriesTerms; ++n) {
        inv /= static_cast<double>(n + 2);
        an *= a;
        h = b * h + an;
        const double term = h * inv;
        switch (n % 4) {
        case 0: s.re += term; break;
        case 1: s.im += term; break;
        case 2: s.re -= term; break;
        default: s.im -= term; break;
        }
    }
    return s;
}

} // namespace

std::complex<double> trian_i(double a, double b) {
    const double da = std::fabs(a), db = std::fabs(b), dab = std::fabs(a - b);
    const double dmax = std::fmax(std::fmax(da, db), dab);
    const double dmin = std::fmin(std::fmin(da, db), dab);
    if (dmax < kCluster) {
        const Cx r = mul(expj(-(a + b) / 3.0), clusterSeries(a, b));
        return {r.re, r.im};
    }
    if (dmin < kSeparated) {
        // The first differences on the edges (0, a), (0, b), (a, b), their
        // phases referred to the centroid: edge midpoint minus (a + b) / 3.
        const double pa = (a - 2.0 * b) / 6.0, pb = (b - 2.0 * a) / 6.0, pab = (a + b) / 6.0;
        double p1, s1, p2, s2, den;
        if (dab >= da && dab >= db) { // 0 lies between a and b
            p1 = pa, s1 = sinc(a / 2.0), p2 = pb, s2 = sinc(b / 2.0), den = b - a;
        } else if (db >= da) { // a lies between 0 and b
            p1 = pa, s1 = sinc(a / 2.0), p2 = pab, s2 = sinc((b - a) / 2.0), den = b;
        } else { // b lies between 0 and a
            p1 = pb, s1 = sinc(b / 2.0), p2 = pab, s2 = sinc((a - b) / 2.0), den = a;
        }
        const Cx e1 = expj(p1), e2 = expj(p2);
        // I = -j (exp(j p2) s2 - exp(j p1) s1) / den
        const double nr = e2.re * s2 - e1.re * s1;
        const double ni = e2.im * s2 - e1.im * s1;
        return {ni / den, -nr / den};
    }
    // exp(-j (a + b) / 3) (((a exp(j b) - b exp(j a)) + b) - a) / (((a - b) a) b)
    const Cx cf = expj(-(a + b) / 3.0);
    const Cx eb = expj(b);
    const Cx ea = expj(a);
    const Cx num{((a * eb.re - b * ea.re) + b) - a, a * eb.im - b * ea.im};
    const Cx r = mul(cf, num);
    const double den = ((a - b) * a) * b;
    return {r.re / den, r.im / den};
}

} // namespace solver
