#include "solver/ptd_parche_radiada.hpp"

#include <cmath>

namespace solver {

namespace {

// Principal square root of a complex number; a real negative argument (of
// either zero sign) gives +j sqrt(|x|).
inline cdouble csqrt(cdouble z) {
    if (z.imag() == 0.0) {
        if (z.real() >= 0.0) return {std::sqrt(z.real()), 0.0};
        return {0.0, std::sqrt(-z.real())};
    }
    return std::sqrt(z);
}
inline cdouble csqrt(double x) { return csqrt(cdouble(x, 0.0)); }

inline double dot(const double a[3], const double b[3]) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

} // namespace

namespace detail {

EdgeSetup edgeSetup(const double vx[3], const double vy[3], const double vz[3], const double zf[3],
                    const double vi[3], const cdouble hi[3], double dim, double wavel, bool originPhase) {
    EdgeSetup s{};
    // The coefficients take the incidence angle in [0, pi] from the face
    // (they see only its cosine), that is the wave arriving on the vy side.
    // A half-plane has no preferred face: for a wave from the other side the
    // edge is that of the other face, the frame turned half a turn about vx
    // (vy and vz reversed, vx still into the face). Otherwise the node order
    // of a rim triangle would decide the sign of the H-polarised terms.
    const double side = dot(vy, vi) > 0.0 ? -1.0 : 1.0;
    for (int c = 0; c < 3; ++c) {
        s.vx[c] = vx[c];
        s.vy[c] = side * vy[c];
        s.vz[c] = side * vz[c];
        s.zf[c] = zf[c];
    }
    s.cbp = dot(s.vz, vi);
    s.sbp = csqrt(1.0 - s.cbp * s.cbp);
    s.cpp = -dot(vx, vi) / s.sbp;
    s.delta = 0.5 * dim;
    s.pk = kTwoPi / wavel;
    const cdouble ei[3] = {kEta * (hi[1] * vi[2] - hi[2] * vi[1]), kEta * (hi[2] * vi[0] - hi[0] * vi[2]),
                           kEta * (hi[0] * vi[1] - hi[1] * vi[0])};
    s.eiz = (ei[0] * s.vz[0] + ei[1] * s.vz[1]) + ei[2] * s.vz[2];
    s.hiz = (hi[0] * s.vz[0] + hi[1] * s.vz[1]) + hi[2] * s.vz[2];
    s.sq1mcpp = csqrt(1.0 - s.cpp);
    s.sq1pcpp = csqrt(1.0 + s.cpp);
    s.originPhase = originPhase;
    return s;
}

namespace {

// Plain complex arithmetic for the per-direction coefficients: the library
// operators recover infinities by Annex G rules out of line, which costs more
// than the whole kernel; a real divisor divides each part, as the run time
// does.
struct C {
    double re, im;
    C(double r = 0.0, double i = 0.0) : re(r), im(i) {}
    C(cdouble z) : re(z.real()), im(z.imag()) {} // NOLINT(google-explicit-constructor)
};
inline C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
inline C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
inline C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline C operator*(C a, double x) { return {a.re * x, a.im * x}; }
inline C operator*(double x, C a) { return {x * a.re, x * a.im}; }
inline C operator/(C a, C b) {
    if (b.im == 0.0) return {a.re / b.re, a.im / b.re};
    const double den = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / den, (a.im * b.re - a.re * b.im) / den};
}
inline C operator/(double x, C b) { return C(x) / b; }
inline C sqrtC(C z) {
    if (z.im == 0.0) return z.re >= 0.0 ? C(std::sqrt(z.re)) : C(0.0, std::sqrt(-z.re));
    const double r = std::hypot(z.re, z.im);
    const double t = std::sqrt((r + std::fabs(z.re)) / 2.0);
    if (z.re >= 0.0) return {t, z.im / (2.0 * t)};
    return {std::fabs(z.im) / (2.0 * t), std::copysign(t, z.im)};
}

} // namespace

void edgeField(const EdgeSetup& s, const double w[3], cdouble out[3]) {
    constexpr double fd = -0.15915494309189535;
    const C sbp = s.sbp, cpp = s.cpp, sq1mcpp = s.sq1mcpp, sq1pcpp = s.sq1pcpp, eiz = s.eiz, hiz = s.hiz;
    const double cb = dot(w, s.vz);
    // Along its own line an edge radiates nothing: both radiation vectors,
    // w x vz and w x (w x vz), vanish there, while the coefficients are 0/0
    // (their product tends to values that depend on the side of approach).
    // Any axis-aligned edge meets this in an axis-aligned direction, such as
    // the horizon of a cut, so the row is given its radiation vectors' zero.
    if (1.0 - cb * cb == 0.0) {
        for (int c = 0; c < 3; ++c) out[c] = 0.0;
        return;
    }
    const C sb = sqrtC(C(1.0 - cb * cb));
    const C cp = dot(w, s.vx) / sb;
    const C sp = dot(w, s.vy) / sb;
    const C cg = (sbp * sb) * cp + C(s.cbp * cb);
    const C mu = (cg - C(s.cbp * s.cbp)) / (sbp * sbp) + C(0.0001);
    const C den = cpp + mu;
    const C r1m = sqrtC(C(1.0) - mu);
    const C de = (sq1mcpp / den) * (r1m - sq1pcpp);
    const C dm = (sp / den) * (C(1.0) - sq1pcpp / r1m);
    const C cbsb = cb / sb;
    const C dem = (((C(s.cbp) / sbp) * cpp + cbsb * cp) + (sq1pcpp / r1m) * ((mu * s.cbp) / sbp - cbsb * cp)) / den;
    const C etajf = (de * eiz) / (sbp * sbp) + ((dem * kEta) * hiz) / sbp;
    const C mf = ((dm * kEta) * hiz) / (sb * sbp);
    const double wvz[3] = {w[1] * s.vz[2] - w[2] * s.vz[1], w[2] * s.vz[0] - w[0] * s.vz[2],
                           w[0] * s.vz[1] - w[1] * s.vz[0]};
    const double wvwvz[3] = {w[1] * wvz[2] - w[2] * wvz[1], w[2] * wvz[0] - w[0] * wvz[2],
                             w[0] * wvz[1] - w[1] * wvz[0]};
    const double arg = s.pk * (cb - s.cbp) + 1e-06;
    const double fd2 = ((fd * 2.0) * std::sin(arg * s.delta)) / arg;
    C desf(1.0, 0.0);
    if (s.originPhase) {
        const double ph = s.pk * dot(w, s.zf);
        desf = C(std::cos(ph), std::sin(ph));
    }
    for (int c = 0; c < 3; ++c) {
        const C e = (fd2 * (etajf * wvwvz[c] + mf * wvz[c])) * desf;
        out[c] = cdouble(e.re, e.im);
    }
}

} // namespace detail

Eigen::MatrixXcd ptd_parche_radiada(const Eigen::Vector3d& vx, const Eigen::Vector3d& vy, const Eigen::Vector3d& vz,
                                    const Eigen::Vector3d& zf, const Eigen::Vector3d& vi, RealIn w,
                                    const Eigen::Vector3cd& hi, double dim, double wavel) {
    const Eigen::Index n = w.rows();
    if (n > 0) detail::requireCols3(w.cols());
    const cdouble h[3] = {hi(0), hi(1), hi(2)};
    const detail::EdgeSetup s =
        detail::edgeSetup(vx.data(), vy.data(), vz.data(), zf.data(), vi.data(), h, dim, wavel, true);
    Eigen::MatrixXcd out(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double wv[3] = {w(i, 0), w(i, 1), w(i, 2)};
        cdouble e[3];
        detail::edgeField(s, wv, e);
        for (int c = 0; c < 3; ++c) out(i, c) = e[c];
    }
    return out;
}

} // namespace solver
