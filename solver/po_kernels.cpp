// trian_farpo, trian_nearpo and trian_nearpo_array: one preparation of the
// direction-independent triangle terms, then one row per direction or point
// (OpenMP over rows; a row's triangles are summed in one fixed order).
#include "solver/kernel_path.hpp"
#include "solver/po_simd.hpp"
#include "solver/row_threads.hpp"
#include "solver/trian_farpo.hpp"
#include "solver/trian_i.hpp"
#include "solver/trian_nearpo.hpp"

#include "platform/error.hpp"
#include "platform/thread_team.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace solver {

namespace {

using detail::Acc3;
using detail::LaneSums;
using detail::PoSoA;
using detail::WeightColumn;

// The vector rows walk the triangles in ranges of kChunk (about 280 KB of
// triangle terms, which stays in a core's L2 cache) and pass over each range
// for kRowBlock rows before moving on, so that the triangle terms are read
// from memory once per block of rows instead of once per row. Each row keeps
// its lane sums across ranges: the order of its sum is that of a single pass.
constexpr std::size_t kChunk = 2048;
using detail::kRowBlock;

// Threads for a loop of rows in this call: the program's team, or one.
int rowThreads(Eigen::Index triangles, Eigen::Index rows, bool scalar) {
    return detail::rowThreads(triangles, rows, scalar, platform::threadTeam());
}

using FarVertices = void (*)(const PoSoA&, double, double, double, double*);
using FarRange = void (*)(const PoSoA&, double, double, double, const double*, std::size_t, std::size_t,
                          LaneSums*);
using NearRange = void (*)(const PoSoA&, double, double, double, double, const WeightColumn&, std::size_t,
                           std::size_t, LaneSums*);
using Reduce = void (*)(const LaneSums&, Acc3*, Acc3*);

// The triangle terms, as the formulas name them, in a padded vector layout:
// 17 arrays of npad doubles, and for the far rows 6 more (the vertex
// constants), the vertex rows and the referenced vertices' k P. The buffers
// are the calling thread's and are kept between calls: fresh pages of a new
// multi-megabyte buffer cost more than the preparation itself.
constexpr int kArrays = 17;
constexpr int kFarArrays = 6;
// The pointers in a and soa refer to the same workspace buffers, which this struct does not own.
// They hold until the same thread calls prepare again, which overwrites or moves the buffers, so
// one thread can use only one Prepared at a time.
struct Prepared {
    Eigen::Index n = 0;
    double* a[kArrays + kFarArrays] = {};
    PoSoA soa{};
    // The scalar path reads the same numbers.
    double v1(Eigen::Index t, int c) const { return a[c][t]; }
    double v2(Eigen::Index t, int c) const { return a[3 + c][t]; }
    double alfai(Eigen::Index t) const { return a[6][t]; }
    double betai(Eigen::Index t) const { return a[7][t]; }
    double Pc(Eigen::Index t, int c) const { return a[8 + c][t]; }
    // Real and imaginary parts sit in neighbouring arrays per component: c = 1 reads a[13] and
    // a[14].
    cdouble aknkhi(Eigen::Index t, int c) const { return {a[11 + 2 * c][t], a[12 + 2 * c][t]}; }
};

// Each pair of T and Slot has its own buffer per thread, so buffers needed at the same time must
// use different slots: 0 holds the triangle terms, 1 the vertex rows, 2 the k P values and 3 the
// vertex phases. A buffer only grows, is not cleared on reuse, and may move when it grows, which
// ends earlier pointers to that slot.
template <typename T, int Slot>
T* workspace(std::size_t size) {
    thread_local std::vector<T> buf;
    if (buf.size() < size) buf.resize(size);
    return buf.data();
}

// The negated comparison also catches NaN, and the range is checked before the cast, so the cast
// value is always a valid row number.
inline Eigen::Index node(double v, Eigen::Index count) {
    if (!(v >= 1.0) || v > static_cast<double>(count) || v != std::floor(v))
        TOVRA_RAISE("Index exceeds matrix dimensions.");
    return static_cast<Eigen::Index>(v) - 1;
}

// k P as hi + lo: the rounded product and its exact remainder.
inline void splitProduct(double k, double p, double* hi, double* lo) {
    *hi = k * p;
    *lo = std::fma(k, p, -*hi);
}

// Checks all shapes and node numbers, then fills the arrays in one pass over the triangles, pads
// them, and for the far vector rows numbers the vertices in use and splits their k P. Everything
// that depends on the observation direction is left to the row functions.
Prepared prepare(double k, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, bool far) {
    Prepared pr;
    const Eigen::Index m = T.rows();
    pr.n = m;
    if (m > 0) {
        detail::requireCols3(P.cols());
        if (T.cols() < 3) TOVRA_RAISE("Index exceeds matrix dimensions.");
    }
    detail::requireRows3(m, Hi.rows(), Hi.cols());
    detail::requireRows3(m, p_i.rows(), p_i.cols());
    // All node numbers are checked here, ahead of the parallel loop, because an exception may not
    // leave an OpenMP region. The later loops cast the entries of T without testing them again.
    for (Eigen::Index t = 0; t < m; ++t)
        for (int c = 0; c < 3; ++c) node(T(t, c), P.rows());
    const std::size_t n = static_cast<std::size_t>(m);
    // Rounds up to a multiple of 8 so that a vector loop needs no tail: 13 triangles take 16
    // places, 16 stay 16 and none take 0.
    const std::size_t npad = (n + 7) / 8 * 8;
    const int arrays = far ? kArrays + kFarArrays : kArrays;
    // The buffer must be fetched outside the parallel loop: inside it, each worker would get its
    // own thread-local one. The workers write through the caller's pointers.
    double* base = workspace<double, 0>(static_cast<std::size_t>(arrays) * npad);
    for (int q = 0; q < arrays; ++q) pr.a[q] = base + static_cast<std::size_t>(q) * npad;
    double* const* a = pr.a;
#pragma omp parallel for schedule(static) if (m > 4096) num_threads(platform::threadTeam())
    // Each pass writes only place t of each array, so the threads need no locking.
    for (Eigen::Index t = 0; t < m; ++t) {
        const Eigen::Index i1 = static_cast<Eigen::Index>(T(t, 0)) - 1;
        const Eigen::Index i2 = static_cast<Eigen::Index>(T(t, 1)) - 1;
        const Eigen::Index i3 = static_cast<Eigen::Index>(T(t, 2)) - 1;
        double e1[3], e2[3];
        for (int c = 0; c < 3; ++c) {
            const double p1 = P(i1, c), p2 = P(i2, c), p3 = P(i3, c);
            a[8 + c][t] = ((p1 + p2) + p3) / 3.0;
            e1[c] = p2 - p1;
            e2[c] = p3 - p1;
            // The stored edges carry the factor k, while e1 and e2 stay unscaled for the normal
            // below.
            a[c][t] = e1[c] * k;
            a[3 + c][t] = e2[c] * k;
        }
        // The cross product of the two edges is not normalised: its length is twice the triangle's
        // area, so the area enters the sums through the current and is not multiplied in again.
        const double nk[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
        const cdouble h[3] = {Hi(t, 0), Hi(t, 1), Hi(t, 2)};
        const cdouble ak[3] = {nk[1] * h[2] - nk[2] * h[1], nk[2] * h[0] - nk[0] * h[2], nk[0] * h[1] - nk[1] * h[0]};
        for (int c = 0; c < 3; ++c) {
            a[11 + 2 * c][t] = ak[c].real();
            a[12 + 2 * c][t] = ak[c].imag();
        }
        // This is the incident part of alfa, -k e1 . p_i. The rows add k e1 . r to it, so the full
        // value is k e1 . (r - p_i); beta is the same with e2.
        a[6][t] = -((a[0][t] * p_i(t, 0) + a[1][t] * p_i(t, 1)) + a[2][t] * p_i(t, 2));
        a[7][t] = -((a[3][t] * p_i(t, 0) + a[4][t] * p_i(t, 1)) + a[5][t] * p_i(t, 2));
        if (far) {
            // exp(-j k p_i . (P_v - Pc)) for the three vertices.
            const Eigen::Index iv[3] = {i1, i2, i3};
            for (int v = 0; v < 3; ++v) {
                double d = 0.0;
                // The phase is taken relative to the centroid, so a[8] to a[10] of this triangle
                // must be filled before this point.
                for (int c = 0; c < 3; ++c) d += p_i(t, c) * (P(iv[v], c) - a[8 + c][t]);
                a[kArrays + 2 * v][t] = std::cos(k * d);
                a[kArrays + 2 * v + 1][t] = -std::sin(k * d);
            }
        }
    }
    // Padding: a = 1, b = 2 whatever the direction, no current.
    for (std::size_t t = n; t < npad; ++t) {
        // The buffer may still hold values of an earlier call, so every array is cleared first;
        // places 6 and 7 must be set after that loop or they would be wiped.
        for (int q = 0; q < arrays; ++q) a[q][t] = 0.0;
        a[6][t] = 1.0;
        a[7][t] = 2.0;
    }
    PoSoA& s = pr.soa;
    s.n = n;
    s.npad = npad;
    s.v1x = a[0], s.v1y = a[1], s.v1z = a[2], s.v2x = a[3], s.v2y = a[4], s.v2z = a[5];
    s.alfai = a[6], s.betai = a[7];
    s.px = a[8], s.py = a[9], s.pz = a[10];
    s.hxr = a[11], s.hxi = a[12], s.hyr = a[13], s.hyi = a[14], s.hzr = a[15], s.hzi = a[16];
    if (far) {
        // These are the arrays filled above at kArrays + 2 v (real part) and the one after it
        // (imaginary part), for v = 0, 1 and 2.
        s.c1r = a[17], s.c1i = a[18], s.c2r = a[19], s.c2i = a[20], s.c3r = a[21], s.c3i = a[22];
        // The vertices the triangles name, in the order of first use (which
        // keeps a range of triangles on a compact range of vertices).
        std::int32_t* idx = workspace<std::int32_t, 1>(3 * npad + static_cast<std::size_t>(P.rows()));
        // One buffer holds the three padded index arrays followed by a map from node to compact
        // vertex number, where -1 marks a node not yet met.
        std::int32_t* row = idx + 3 * npad;
        std::fill(row, row + P.rows(), -1);
        std::int32_t* tri[3] = {idx, idx + npad, idx + 2 * npad};
        std::int32_t nv = 0;
        for (std::size_t t = 0; t < n; ++t)
            for (int v = 0; v < 3; ++v) {
                const Eigen::Index node = static_cast<Eigen::Index>(T(static_cast<Eigen::Index>(t), v)) - 1;
                // Triangles (5, 2, 9) and (2, 9, 7) number their nodes 5, 2, 9, 7 as 0, 1, 2, 3,
                // so their rows become (0, 1, 2) and (1, 2, 3). A shared vertex gets one number
                // and its phase is computed once per direction.
                if (row[node] < 0) row[node] = nv++;
                tri[v][t] = row[node];
            }
        // Padding places must still name a readable vertex. Vertex 0 exists whenever there is
        // padding, since padding implies at least one triangle.
        for (std::size_t t = n; t < npad; ++t) tri[0][t] = tri[1][t] = tri[2][t] = 0;
        s.i1 = tri[0], s.i2 = tri[1], s.i3 = tri[2];
        s.nv = static_cast<std::size_t>(nv);
        s.nvpad = (s.nv + 7) / 8 * 8;
        double* kp = workspace<double, 2>(6 * s.nvpad);
        // The places between nv and nvpad are read along with the rest in whole vectors, and a
        // reused buffer would leave old values there.
        std::fill(kp, kp + 6 * s.nvpad, 0.0);
        for (Eigen::Index node = 0; node < P.rows(); ++node) {
            if (row[node] < 0) continue;
            const std::size_t v = static_cast<std::size_t>(row[node]);
            for (int c = 0; c < 3; ++c) splitProduct(k, P(node, c), kp + (2 * c) * s.nvpad + v, kp + (2 * c + 1) * s.nvpad + v);
        }
        // The order, high part then low part for each axis, must match the offsets 2 c and 2 c + 1
        // used in the loop above.
        s.kxh = kp, s.kxl = kp + s.nvpad, s.kyh = kp + 2 * s.nvpad, s.kyl = kp + 3 * s.nvpad;
        s.kzh = kp + 4 * s.nvpad, s.kzl = kp + 5 * s.nvpad;
    }
    return pr;
}

// Adds h (er + j ei) to the sum, written out in real arithmetic so that the order of the
// operations is fixed.
inline void addProduct(Acc3& s, const cdouble h[3], double er, double ei) {
    s.xr += h[0].real() * er - h[0].imag() * ei;
    s.xi += h[0].real() * ei + h[0].imag() * er;
    s.yr += h[1].real() * er - h[1].imag() * ei;
    s.yi += h[1].real() * ei + h[1].imag() * er;
    s.zr += h[2].real() * er - h[2].imag() * ei;
    s.zi += h[2].real() * ei + h[2].imag() * er;
}

// Scalar far row, step by step as the formulas read.
void farRowScalar(const Prepared& pr, double k, double r1, double r2, double r3, Acc3& s) {
    s = Acc3{0, 0, 0, 0, 0, 0};
    for (Eigen::Index t = 0; t < pr.n; ++t) {
        // The stored incident part plus k e1 . r, since v1 already carries the factor k.
        const double alfa = pr.alfai(t) + ((pr.v1(t, 0) * r1 + pr.v1(t, 1) * r2) + pr.v1(t, 2) * r3);
        const double beta = pr.betai(t) + ((pr.v2(t, 0) * r1 + pr.v2(t, 1) * r2) + pr.v2(t, 2) * r3);
        const cdouble ik = trian_i(alfa, beta);
        // The phase of the centroid along the direction. Its positive sign refers the far field to
        // the global origin.
        const double ph = k * ((pr.Pc(t, 0) * r1 + pr.Pc(t, 1) * r2) + pr.Pc(t, 2) * r3);
        const double c = std::cos(ph), sn = std::sin(ph);
        const double er = ik.real() * c - ik.imag() * sn;
        const double ei = ik.real() * sn + ik.imag() * c;
        const cdouble h[3] = {pr.aknkhi(t, 0), pr.aknkhi(t, 1), pr.aknkhi(t, 2)};
        addProduct(s, h, er, ei);
    }
}

// Scalar near row, weights read as wfun(t).
template <typename WeightFn>
void nearRowScalar(const Prepared& pr, double k, double q1, double q2, double q3, WeightFn wfun, Acc3& hs,
                   Acc3& es) {
    hs = Acc3{0, 0, 0, 0, 0, 0};
    es = hs;
    for (Eigen::Index t = 0; t < pr.n; ++t) {
        const double rx = q1 - pr.Pc(t, 0), ry = q2 - pr.Pc(t, 1), rz = q3 - pr.Pc(t, 2);
        const double R = std::sqrt(rx * rx + ry * ry + rz * rz);
        // Unlike a far row, where one direction serves all triangles, each triangle here has its
        // own unit vector from its centroid to the point.
        const double ux = rx / R, uy = ry / R, uz = rz / R;
        const double alfa = pr.alfai(t) + ((pr.v1(t, 0) * ux + pr.v1(t, 1) * uy) + pr.v1(t, 2) * uz);
        const double beta = pr.betai(t) + ((pr.v2(t, 0) * ux + pr.v2(t, 1) * uy) + pr.v2(t, 2) * uz);
        // The weight scales the triangle's whole contribution, so a weight of 0 removes it from
        // both H and E.
        const cdouble ik = trian_i(alfa, beta) * wfun(t);
        // ik exp(-j k R) / R
        const double c = std::cos(k * R), sn = -std::sin(k * R);
        const double er = (ik.real() * c - ik.imag() * sn) / R;
        const double ei = (ik.real() * sn + ik.imag() * c) / R;
        cdouble cc[3];
        for (int q = 0; q < 3; ++q) {
            const cdouble a = pr.aknkhi(t, q);
            cc[q] = {a.real() * er - a.imag() * ei, a.real() * ei + a.imag() * er};
        }
        // The double cross product has to be taken inside the loop because the unit vector changes
        // with the triangle. That is why the near rows keep two sums, and the far rows only one.
        const cdouble hd[3] = {cc[1] * uz - cc[2] * uy, cc[2] * ux - cc[0] * uz, cc[0] * uy - cc[1] * ux};
        const cdouble ed[3] = {hd[1] * uz - hd[2] * uy, hd[2] * ux - hd[0] * uz, hd[0] * uy - hd[1] * ux};
        hs.xr += hd[0].real(), hs.xi += hd[0].imag(), hs.yr += hd[1].real();
        hs.yi += hd[1].imag(), hs.zr += hd[2].real(), hs.zi += hd[2].imag();
        es.xr += ed[0].real(), es.xi += ed[0].imag(), es.yr += ed[1].real();
        es.yi += ed[1].imag(), es.zr += ed[2].real(), es.zi += ed[2].imag();
    }
}

// c * (x + j y) with c = (0, g): the (j g) factors of the sums.
inline cdouble timesJ(double g, double x, double y) { return {0.0 * x - g * y, 0.0 * y + g * x}; }

inline void crossCR(const cdouble a[3], const double r[3], cdouble out[3]) {
    out[0] = a[1] * r[2] - a[2] * r[1];
    out[1] = a[2] * r[0] - a[0] * r[2];
    out[2] = a[0] * r[1] - a[1] * r[0];
}

// Weights of the near rows: none, dense, or runs.
struct WeightSource {
    // At most one pointer is set, and neither is owned. With both null every weight is 1; dense
    // would win if both were set.
    const Eigen::Ref<const Eigen::MatrixXd>* dense = nullptr;
    const PairWeights* runs = nullptr;
    WeightColumn column(Eigen::Index i) const {
        WeightColumn c;
        // The matrix may be a block of a larger one, so columns lie outerStride() apart, which can
        // be more than its number of rows.
        if (dense) c.dense = dense->data() + i * dense->outerStride();
        else if (runs) c = runs->column(static_cast<std::size_t>(i));
        return c;
    }
    double at(Eigen::Index t, Eigen::Index i) const {
        if (dense) return (*dense)(t, i);
        if (runs) return runs->at(static_cast<std::size_t>(t), static_cast<std::size_t>(i));
        return 1.0;
    }
};

// Shared body of the three near-field entry points, which differ only in the weights they pass.
// Rows are handed out in blocks; within a block either the scalar row function runs for each point
// or the vector kernels sweep the triangles range by range. The field factors and the flow
// directions come last.
FieldsEHP nearpo(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp,
                 const WeightSource& ws) {
    const double k = kTwoPi / wavelength;
    const Prepared pr = prepare(k, P, T, Hi, p_i, false);
    const Eigen::Index np = Pcp.rows();
    if (np > 0) detail::requireCols3(Pcp.cols());
    FieldsEHP out;
    out.E = Eigen::MatrixXcd::Zero(np, 3);
    out.H = Eigen::MatrixXcd::Zero(np, 3);
    // The path is read once, so a setKernelPath call made meanwhile cannot change it between
    // blocks.
    const KernelPath path = activeKernelPath();
    const double gH = 1.0 / wavelength;
    const double gE = kEta / wavelength;
    const bool wide = path == KernelPath::Avx512;
    // For the scalar path these pointers name the AVX2 functions, but they are then never called.
    const NearRange range = wide ? detail::nearpoRangeAvx512 : detail::nearpoRangeAvx2;
    const Reduce reduce = wide ? detail::reduceSumsAvx512 : detail::reduceSumsAvx2;
    const int threads = rowThreads(pr.n, np, path == KernelPath::Scalar);
    // A block must not hold more than kRowBlock rows, since the local arrays in the loop have that
    // fixed size.
    const Eigen::Index per = detail::rowsPerBlock(np, threads);
    // Rounds up, so the last block may be shorter: 20 points at 8 per block make 3 blocks, the
    // last with 4. No points give no blocks, and the empty result is returned.
    const Eigen::Index nblocks = (np + per - 1) / per;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    // Each block writes only its own rows of E and H, and pr is only read, so the threads share no
    // writable data.
    for (Eigen::Index blk = 0; blk < nblocks; ++blk) {
        const Eigen::Index i0 = blk * per, i1 = std::min(np, i0 + per);
        Acc3 hs[kRowBlock], es[kRowBlock];
        if (path == KernelPath::Scalar) {
            for (Eigen::Index i = i0; i < i1; ++i)
                nearRowScalar(pr, k, Pcp(i, 0), Pcp(i, 1), Pcp(i, 2), [&](Eigen::Index t) { return ws.at(t, i); },
                              hs[i - i0], es[i - i0]);
        } else {
            // The lanes must start at 0 because the range calls add to them chunk after chunk.
            LaneSums sums[kRowBlock] = {};
            WeightColumn cols[kRowBlock];
            // The columns are looked up once per row, not once for every chunk.
            for (Eigen::Index i = i0; i < i1; ++i) cols[i - i0] = ws.column(i);
            // With npad = 5000 the ranges are 0 to 2048, 2048 to 4096 and 4096 to 5000. As kChunk
            // and npad are both multiples of 8, each range is too.
            for (std::size_t c0 = 0; c0 < pr.soa.npad; c0 += kChunk) {
                const std::size_t c1 = std::min(pr.soa.npad, c0 + kChunk);
                for (Eigen::Index i = i0; i < i1; ++i)
                    range(pr.soa, k, Pcp(i, 0), Pcp(i, 1), Pcp(i, 2), cols[i - i0], c0, c1, &sums[i - i0]);
            }
            // The lanes are folded into one total only after the last range; folding earlier would
            // change the order of the sum.
            for (Eigen::Index i = i0; i < i1; ++i) reduce(sums[i - i0], &hs[i - i0], &es[i - i0]);
        }
        for (Eigen::Index i = i0; i < i1; ++i) {
            const Acc3& h = hs[i - i0];
            const Acc3& e = es[i - i0];
            out.H(i, 0) = timesJ(gH, h.xr, h.xi);
            out.H(i, 1) = timesJ(gH, h.yr, h.yi);
            out.H(i, 2) = timesJ(gH, h.zr, h.zi);
            // E has the same factor j / wavelength as H, times kEta.
            out.E(i, 0) = timesJ(gE, e.xr, e.xi);
            out.E(i, 1) = timesJ(gE, e.yr, e.yi);
            out.E(i, 2) = timesJ(gE, e.zr, e.zi);
        }
    }
    out.Poyn = detail::poyntingDirections(out.E, out.H);
    return out;
}

} // namespace

Eigen::MatrixXcd trian_farpo(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn r) {
    const double k = kTwoPi / wavelength;
    const KernelPath path = activeKernelPath();
    // The vertex terms are prepared for the vector rows only. The choice must come from the same
    // path value as the row loop below, as the vector kernels read arrays that a scalar
    // preparation leaves unset.
    const Prepared pr = prepare(k, P, T, Hi, p_i, path != KernelPath::Scalar);
    const Eigen::Index nr = r.rows();
    if (nr > 0) detail::requireCols3(r.cols());
    Eigen::MatrixXcd Epo = Eigen::MatrixXcd::Zero(nr, 3);
    const double g = 1.0 / wavelength;
    const bool wide = path == KernelPath::Avx512;
    const FarVertices vertices = wide ? detail::farpoVertexPhasesAvx512 : detail::farpoVertexPhasesAvx2;
    const FarRange range = wide ? detail::farpoRangeAvx512 : detail::farpoRangeAvx2;
    const Reduce reduce = wide ? detail::reduceSumsAvx512 : detail::reduceSumsAvx2;
    const int threads = rowThreads(pr.n, nr, path == KernelPath::Scalar);
    const Eigen::Index per = detail::rowsPerBlock(nr, threads);
    const Eigen::Index nblocks = (nr + per - 1) / per;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (Eigen::Index blk = 0; blk < nblocks; ++blk) {
        const Eigen::Index d0 = blk * per, d1 = std::min(nr, d0 + per);
        Acc3 sum[kRowBlock];
        if (path == KernelPath::Scalar) {
            for (Eigen::Index d = d0; d < d1; ++d) farRowScalar(pr, k, r(d, 0), r(d, 1), r(d, 2), sum[d - d0]);
        } else {
            LaneSums sums[kRowBlock] = {};
            const std::size_t nvpad = pr.soa.nvpad;
            // Called inside the parallel region on purpose: each worker gets its own phase buffer,
            // with 2 * nvpad doubles for each row of the block.
            double* ev = workspace<double, 3>(2 * nvpad * static_cast<std::size_t>(kRowBlock));
            for (Eigen::Index d = d0; d < d1; ++d) {
                // All vertex phases of a row must be ready before the first range of triangles,
                // because any triangle may name any vertex.
                vertices(pr.soa, r(d, 0), r(d, 1), r(d, 2), ev + 2 * nvpad * static_cast<std::size_t>(d - d0));
            }
            for (std::size_t c0 = 0; c0 < pr.soa.npad; c0 += kChunk) {
                const std::size_t c1 = std::min(pr.soa.npad, c0 + kChunk);
                for (Eigen::Index d = d0; d < d1; ++d) {
                    range(pr.soa, r(d, 0), r(d, 1), r(d, 2), ev + 2 * nvpad * static_cast<std::size_t>(d - d0), c0,
                          c1, &sums[d - d0]);
                }
            }
            // A far row has a single sum, so there is no second output.
            for (Eigen::Index d = d0; d < d1; ++d) reduce(sums[d - d0], &sum[d - d0], nullptr);
        }
        for (Eigen::Index d = d0; d < d1; ++d) {
            const double rv[3] = {r(d, 0), r(d, 1), r(d, 2)};
            const Acc3& s = sum[d - d0];
            // hdtemp = (j / wavelength) sum; Hpo = hdtemp x r; Epo = eta (Hpo x r).
            const cdouble hd[3] = {timesJ(g, s.xr, s.xi), timesJ(g, s.yr, s.yi), timesJ(g, s.zr, s.zi)};
            cdouble h[3], e[3];
            // One direction serves the whole row, so the cross products are applied once to the
            // finished sum. For a unit direction the result has no component along it.
            crossCR(hd, rv, h);
            crossCR(h, rv, e);
            for (int c = 0; c < 3; ++c) Epo(d, c) = kEta * e[c];
        }
    }
    return Epo;
}

FieldsEHP trian_nearpo(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp) {
    // A default WeightSource has both pointers null, so every path counts in full.
    return nearpo(wavelength, P, T, Hi, p_i, Pcp, WeightSource{});
}

FieldsEHP trian_nearpo_array(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp,
                             RealIn blo) {
    // The rows read the weights through raw column pointers without bounds checks, so the size is
    // settled here. A larger matrix is accepted, and its extra rows and columns are not read.
    if (blo.rows() < T.rows() || blo.cols() < Pcp.rows()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    WeightSource ws;
    ws.dense = &blo;
    return nearpo(wavelength, P, T, Hi, p_i, Pcp, ws);
}

FieldsEHP trian_nearpo_array(double wavelength, RealIn P, RealIn T, ComplexIn Hi, RealIn p_i, RealIn Pcp,
                             const PairWeights& blo) {
    if (blo.rows() < static_cast<std::size_t>(T.rows()) || blo.cols() < static_cast<std::size_t>(Pcp.rows()))
        TOVRA_RAISE("Index exceeds matrix dimensions.");
    // A run may reach any row below blo.rows(), so with more rows than triangles it could extend
    // past the last triangle. Without runs the extra rows do not matter.
    if (blo.rows() != static_cast<std::size_t>(T.rows()) && !blo.allOnes())
        TOVRA_RAISE("Matrix dimensions must agree.");
    WeightSource ws;
    // Only the address is kept; blo must live until nearpo returns, which the reference parameter
    // ensures.
    ws.runs = &blo;
    return nearpo(wavelength, P, T, Hi, p_i, Pcp, ws);
}

} // namespace solver
