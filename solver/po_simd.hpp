// The vector rows of the PO kernels. This header is shared by translation
// units built for different instruction sets, so it holds plain data only:
// no standard-library template may be instantiated there (a copy compiled
// for a wider instruction set could be picked by the linker for all callers).
#pragma once

#include <cstddef>
#include <cstdint>

namespace solver::detail {

// Direction-independent terms of every triangle, one array per quantity,
// `npad` long (a multiple of 8; the padding lanes radiate nothing and take
// the general formula of the triangle integral).
struct PoSoA {
    std::size_t n = 0;
    std::size_t npad = 0;
    // k (P2 - P1) and k (P3 - P1).
    const double *v1x, *v1y, *v1z, *v2x, *v2y, *v2z;
    // -(k (P2 - P1) . p_i) and -(k (P3 - P1) . p_i).
    const double *alfai, *betai;
    // Centroids.
    const double *px, *py, *pz;
    // ((P2 - P1) x (P3 - P1)) x Hi, real and imaginary parts.
    const double *hxr, *hxi, *hyr, *hyi, *hzr, *hzi;

    // Far rows only (null for the rows at points). The phase of the triangle
    // integral's vertex terms, k r . P_v - k p_i . (P_v - Pc), splits into a
    // part of the vertex and the direction and a part of the triangle:
    // rows 0-based into the referenced vertices, and exp(-j k p_i . (P_v - Pc))
    // for the triangle's vertices 1, 2, 3 (real, imaginary).
    const std::int32_t *i1 = nullptr, *i2 = nullptr, *i3 = nullptr;
    const double *c1r = nullptr, *c1i = nullptr, *c2r = nullptr, *c2i = nullptr, *c3r = nullptr, *c3i = nullptr;
    // The referenced vertices, k P_v as an unevaluated sum hi + lo per
    // component, `nvpad` long (a multiple of 8; padding at the origin).
    std::size_t nv = 0;
    std::size_t nvpad = 0;
    const double *kxh = nullptr, *kxl = nullptr, *kyh = nullptr, *kyl = nullptr, *kzh = nullptr, *kzl = nullptr;
};

// Weights of the radiating triangles at one observation point.
struct WeightRun {
    std::uint32_t begin; // first radiating row (0-based)
    std::uint32_t end;   // one past the last
    double w;
};
struct WeightColumn {
    // nullptr and 0 runs: every weight is 1.
    const double* dense = nullptr; // n weights of this column, or nullptr
    const WeightRun* runs = nullptr; // sorted, disjoint runs of weights other than 1
    std::size_t runCount = 0;
};

// Sum of three complex components.
struct Acc3 {
    double xr, xi, yr, yi, zr, zi;
};

// The running per-lane sums of one row, carried from one range of triangles
// to the next, so that a row can be summed range by range (for cache reuse
// across rows) in exactly the order of one pass. Zero-initialise it.
struct LaneSums {
    double v[12][8];     // sums of 12 real quantities, one per lane
    std::size_t run = 0; // next weight run of the row's column
};

// exp(j k r . P_v) of every referenced vertex for one far-field direction:
// nvpad (real, imaginary) pairs into e.
void farpoVertexPhasesAvx2(const PoSoA& t, double rx, double ry, double rz, double* e);
void farpoVertexPhasesAvx512(const PoSoA& t, double rx, double ry, double rz, double* e);

// One far-field direction over the triangles [begin, end) (multiples of 8),
// with that direction's vertex exponentials: the sum over triangles of
// aknkhi * trian_i(a, b) * exp(j k Pc . r) in sums 0..5 (x, y, z real and
// imaginary parts).
void farpoRangeAvx2(const PoSoA& t, double rx, double ry, double rz, const double* e, std::size_t begin,
                    std::size_t end, LaneSums* s);
void farpoRangeAvx512(const PoSoA& t, double rx, double ry, double rz, const double* e, std::size_t begin,
                      std::size_t end, LaneSums* s);

// One observation point over the triangles [begin, end): with u the unit
// vector from each centroid to the point and R the distance,
// c = aknkhi * w * trian_i(a, b) * exp(-j k R) / R; sums 0..5 add c x u and
// sums 6..11 add (c x u) x u.
void nearpoRangeAvx2(const PoSoA& t, double k, double qx, double qy, double qz, const WeightColumn& w,
                     std::size_t begin, std::size_t end, LaneSums* s);
void nearpoRangeAvx512(const PoSoA& t, double k, double qx, double qy, double qz, const WeightColumn& w,
                       std::size_t begin, std::size_t end, LaneSums* s);

// The lanes of sums 0..5 into a, of 6..11 into b (b may be null), added in
// the fixed order of the instruction set's width.
void reduceSumsAvx2(const LaneSums& s, Acc3* a, Acc3* b);
void reduceSumsAvx512(const LaneSums& s, Acc3* a, Acc3* b);

} // namespace solver::detail
