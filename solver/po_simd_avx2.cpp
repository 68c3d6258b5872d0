// Vector PO rows for AVX2 with FMA (4 doubles per register).
#include "solver/po_simd.hpp"

#include <immintrin.h>
#include <sleef.h>

namespace solver::detail {

namespace {

constexpr int W = 4;
using V = __m256d;

inline V set1(double x) { return _mm256_set1_pd(x); }
inline V loadu(const double* p) { return _mm256_loadu_pd(p); }
inline void storeu(double* p, V x) { _mm256_storeu_pd(p, x); }
inline V add(V a, V b) { return _mm256_add_pd(a, b); }
inline V sub(V a, V b) { return _mm256_sub_pd(a, b); }
inline V mul(V a, V b) { return _mm256_mul_pd(a, b); }
inline V div(V a, V b) { return _mm256_div_pd(a, b); }
inline V fnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
inline V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
inline V fmsub(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
inline V vmin(V a, V b) { return _mm256_min_pd(a, b); }
inline V vmax(V a, V b) { return _mm256_max_pd(a, b); }
inline V vround(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// The (real, imaginary) pairs buf[2 idx], buf[2 idx + 1] of each lane.
inline void loadPairs(const double* buf, const std::int32_t* idx, V& re, V& im) {
    V t0 = _mm256_castpd128_pd256(_mm_loadu_pd(buf + 2 * idx[0]));
    t0 = _mm256_insertf128_pd(t0, _mm_loadu_pd(buf + 2 * idx[2]), 1);
    V t1 = _mm256_castpd128_pd256(_mm_loadu_pd(buf + 2 * idx[1]));
    t1 = _mm256_insertf128_pd(t1, _mm_loadu_pd(buf + 2 * idx[3]), 1);
    re = _mm256_unpacklo_pd(t0, t1);
    im = _mm256_unpackhi_pd(t0, t1);
}
// Lane masks.
using M = V;
inline M lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
inline M le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
inline M mand(M a, M b) { return _mm256_and_pd(a, b); }
inline M mandnot(M a, M b) { return _mm256_andnot_pd(a, b); } // b and not a
inline int bits(M m) { return _mm256_movemask_pd(m); }
inline V select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); } // a where m
inline V vabs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
inline V vsqrt(V a) { return _mm256_sqrt_pd(a); }
inline void sincos(V x, V& s, V& c) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(x);
    s = r.x;
    c = r.y;
}
// 3.5 ulp instead of 1: for the rows at points, whose every lane takes three.
inline void sincosFast(V x, V& s, V& c) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u35avx2(x);
    s = r.x;
    c = r.y;
}
inline int smallMask(V a, V b, V tol) {
    const V m = _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(vabs(a), tol, _CMP_LT_OQ),
                                          _mm256_cmp_pd(vabs(b), tol, _CMP_LT_OQ)),
                             _mm256_cmp_pd(vabs(sub(a, b)), tol, _CMP_LT_OQ));
    return _mm256_movemask_pd(m);
}
inline double reduce(V x) {
    double l[W];
    storeu(l, x);
    return (l[0] + l[1]) + (l[2] + l[3]);
}

} // namespace

#define TOVRA_ROW(name) name##Avx2
#include "solver/po_simd_body.inc"
#undef TOVRA_ROW

} // namespace solver::detail
