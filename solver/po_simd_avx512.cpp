// Vector PO rows for AVX-512 (8 doubles per register).
#include "solver/po_simd.hpp"

#include <immintrin.h>

namespace solver::detail {

namespace {

constexpr int W = 8;
using V = __m512d;

inline V set1(double x) { return _mm512_set1_pd(x); }
inline V loadu(const double* p) { return _mm512_loadu_pd(p); }
inline void storeu(double* p, V x) { _mm512_storeu_pd(p, x); }
inline V add(V a, V b) { return _mm512_add_pd(a, b); }
inline V sub(V a, V b) { return _mm512_sub_pd(a, b); }
inline V mul(V a, V b) { return _mm512_mul_pd(a, b); }
inline V div(V a, V b) { return _mm512_div_pd(a, b); }
inline V fnmadd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
inline V fmadd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
inline V fmsub(V a, V b, V c) { return _mm512_fmsub_pd(a, b, c); }
// Masked forms throughout: the plain ones trip a false uninitialised warning
// in GCC 12.
constexpr __mmask8 kAll = 0xFF;
inline V vmin(V a, V b) { return _mm512_maskz_min_pd(kAll, a, b); }
inline V vmax(V a, V b) { return _mm512_maskz_max_pd(kAll, a, b); }
inline V vround(V a) { return _mm512_maskz_roundscale_pd(kAll, a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// The (real, imaginary) pairs buf[2 idx], buf[2 idx + 1] of each lane.
inline void loadPairs(const double* buf, const std::int32_t* idx, V& re, V& im) {
    V t0 = _mm512_setzero_pd(), t1 = _mm512_setzero_pd();
    t0 = _mm512_insertf64x2(t0, _mm_loadu_pd(buf + 2 * idx[0]), 0);
    t0 = _mm512_insertf64x2(t0, _mm_loadu_pd(buf + 2 * idx[2]), 1);
    t0 = _mm512_insertf64x2(t0, _mm_loadu_pd(buf + 2 * idx[4]), 2);
    t0 = _mm512_insertf64x2(t0, _mm_loadu_pd(buf + 2 * idx[6]), 3);
    t1 = _mm512_insertf64x2(t1, _mm_loadu_pd(buf + 2 * idx[1]), 0);
    t1 = _mm512_insertf64x2(t1, _mm_loadu_pd(buf + 2 * idx[3]), 1);
    t1 = _mm512_insertf64x2(t1, _mm_loadu_pd(buf + 2 * idx[5]), 2);
    t1 = _mm512_insertf64x2(t1, _mm_loadu_pd(buf + 2 * idx[7]), 3);
    re = _mm512_maskz_unpacklo_pd(kAll, t0, t1);
    im = _mm512_maskz_unpackhi_pd(kAll, t0, t1);
}
// Lane masks.
using M = __mmask8;
inline M lt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
inline M le(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
inline M mand(M a, M b) { return static_cast<M>(a & b); }
inline M mandnot(M a, M b) { return static_cast<M>(~a & b); } // b and not a
inline int bits(M m) { return static_cast<int>(m); }
inline V select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); } // a where m
inline V vabs(V a) { return _mm512_abs_pd(a); }
// The masked form: the plain one trips a false uninitialised warning in GCC 12.
inline V vsqrt(V a) { return _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xFF), a); }
// sin and cos of x = r + q pi/2 from those of r, by the low bits of q.
inline void applyQuadrant(V q, V sr, V cr, V& s, V& c) {
    const __m512i qi = _mm512_castpd_si512(_mm512_add_pd(q, _mm512_set1_pd(6755399441055744.0)));
    const __m512i one = _mm512_set1_epi64(1), two = _mm512_set1_epi64(2);
    const __mmask8 swap = _mm512_test_epi64_mask(qi, one);
    const V sgnS = _mm512_castsi512_pd(_mm512_maskz_slli_epi64(kAll, _mm512_and_si512(qi, two), 62));
    const V sgnC =
        _mm512_castsi512_pd(_mm512_maskz_slli_epi64(kAll, _mm512_and_si512(_mm512_add_epi64(qi, one), two), 62));
    s = _mm512_xor_pd(_mm512_mask_blend_pd(swap, sr, cr), sgnS);
    c = _mm512_xor_pd(_mm512_mask_blend_pd(swap, cr, sr), sgnC);
}
inline double reduce(V x) {
    double l[W];
    storeu(l, x);
    return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
}

} // namespace

#define TOVRA_ROW(name) name##Avx512
#include "solver/po_simd_body.inc"
#undef TOVRA_ROW

} // namespace solver::detail
