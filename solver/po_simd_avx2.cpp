// Vector PO rows for AVX2 with FMA (4 doubles per register).
#include "solver/po_simd.hpp"

#include <immintrin.h>

namespace solver::detail {

namespace {

// The included body is compiled against the names defined from here to reduce, which the AVX-512
// file defines again for 8 lanes, so a change to a signature or meaning here must be made there
// too.
constexpr int W = 4;
using V = __m256d;

inline V set1(double x) { return _mm256_set1_pd(x); }
inline V loadu(const double* p) { return _mm256_loadu_pd(p); }
inline void storeu(double* p, V x) { _mm256_storeu_pd(p, x); }
inline V add(V a, V b) { return _mm256_add_pd(a, b); }
inline V sub(V a, V b) { return _mm256_sub_pd(a, b); }
inline V mul(V a, V b) { return _mm256_mul_pd(a, b); }
inline V div(V a, V b) { return _mm256_div_pd(a, b); }
// Computes c - a * b with a single rounding; fmsub below is a * b - c.
inline V fnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
inline V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
inline V fmsub(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
inline V vmin(V a, V b) { return _mm256_min_pd(a, b); }
inline V vmax(V a, V b) { return _mm256_max_pd(a, b); }
inline V vround(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// The (real, imaginary) pairs buf[2 idx], buf[2 idx + 1] of each lane.
inline void loadPairs(const double* buf, const std::int32_t* idx, V& re, V& im) {
    // Even lanes go to t0 and odd lanes to t1 because the unpacks interleave within each 128-bit
    // half; this order brings re and im out as lanes 0, 1, 2, 3.
    V t0 = _mm256_castpd128_pd256(_mm_loadu_pd(buf + 2 * idx[0]));
    t0 = _mm256_insertf128_pd(t0, _mm_loadu_pd(buf + 2 * idx[2]), 1);
    V t1 = _mm256_castpd128_pd256(_mm_loadu_pd(buf + 2 * idx[1]));
    t1 = _mm256_insertf128_pd(t1, _mm_loadu_pd(buf + 2 * idx[3]), 1);
    re = _mm256_unpacklo_pd(t0, t1);
    im = _mm256_unpackhi_pd(t0, t1);
}
// Lane masks.
using M = V;
// Ordered comparison: a lane holding NaN gives false, here and in le.
inline M lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
inline M le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
inline M mand(M a, M b) { return _mm256_and_pd(a, b); }
inline M mandnot(M a, M b) { return _mm256_andnot_pd(a, b); } // b and not a
inline int bits(M m) { return _mm256_movemask_pd(m); }
inline V select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); } // a where m
inline V vabs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
inline V vsqrt(V a) { return _mm256_sqrt_pd(a); }
// sin and cos of x = r + q pi/2 from those of r, by the low bits of q.
inline void applyQuadrant(V q, V sr, V cr, V& s, V& c) {
    // Adding 2^52 + 2^51 leaves the integer q in the low mantissa bits, in two's complement, so q
    // = -1 ends in binary 11. q must already be rounded, with magnitude below 2^51.
    const __m256i qi = _mm256_castpd_si256(_mm256_add_pd(q, _mm256_set1_pd(6755399441055744.0)));
    const __m256i one = _mm256_set1_epi64x(1), two = _mm256_set1_epi64x(2);
    const V swap = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(qi, one), one));
    const V sgnS = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(qi, two), 62));
    // Bit 1 of q + 1 is set for q mod 4 = 1 or 2, where the cosine changes sign; the shift by 62
    // moves it to the sign bit. For q = 1, s = cr and c = -sr.
    const V sgnC = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(qi, one), two), 62));
    s = _mm256_xor_pd(_mm256_blendv_pd(sr, cr, swap), sgnS);
    c = _mm256_xor_pd(_mm256_blendv_pd(cr, sr, swap), sgnC);
}
inline double reduce(V x) {
    double l[W];
    storeu(l, x);
    // The grouping is part of the result, since floating-point addition is not associative.
    return (l[0] + l[1]) + (l[2] + l[3]);
}

} // namespace

#define TOVRA_ROW(name) name##Avx2
#include "solver/po_simd_body.inc"
#undef TOVRA_ROW

} // namespace solver::detail
