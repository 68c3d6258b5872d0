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
inline V vabs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
inline V vsqrt(V a) { return _mm256_sqrt_pd(a); }
inline void sincos(V x, V& s, V& c) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(x);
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
