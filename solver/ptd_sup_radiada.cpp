#include "solver/ptd_sup_radiada.hpp"

#include "solver/ptd_parche_radiada.hpp"

#include "platform/error.hpp"
#include "platform/thread_team.hpp"

#include <cmath>

namespace solver {

namespace {

// 0-based integer of a 1-based index entry, checked against its range.
Eigen::Index index1(double v, Eigen::Index count) {
    if (!(v >= 1.0) || v > static_cast<double>(count) || v != std::floor(v))
        TOVRA_RAISE("Index exceeds matrix dimensions.");
    return static_cast<Eigen::Index>(v) - 1;
}

// The frames of every rim edge, in rim order.
std::vector<detail::EdgeSetup> rimEdges(RealIn ind_Te, RealIn Aristas, RealIn Prad, RealIn Trad, RealIn p_i,
                                        ComplexIn Hi, double wavelength, bool originPhase) {
    const Eigen::Index K = ind_Te.size();
    const Eigen::Index M = Trad.rows();
    if (K > 0 && ind_Te.rows() != 1 && ind_Te.cols() != 1) TOVRA_RAISE("Index exceeds matrix dimensions.");
    // The rim lists are parallel: one edge per rim entry, none missing.
    if (Aristas.rows() != K || (K > 0 && Aristas.cols() < 2)) TOVRA_RAISE("Index exceeds matrix dimensions.");
    if (K > 0) {
        detail::requireCols3(Prad.cols());
        if (Trad.cols() < 3) TOVRA_RAISE("Index exceeds matrix dimensions.");
        detail::requireRows3(M, p_i.rows(), p_i.cols());
        detail::requireRows3(M, Hi.rows(), Hi.cols());
    }
    std::vector<detail::EdgeSetup> edges;
    edges.reserve(static_cast<std::size_t>(K));
    // Indices are all checked before any edge is formed.
    std::vector<Eigen::Index> tri(static_cast<std::size_t>(K)), a1(tri.size()), a2(tri.size()),
        n1(tri.size()), n2(tri.size()), n3(tri.size());
    for (Eigen::Index k = 0; k < K; ++k) {
        const std::size_t q = static_cast<std::size_t>(k);
        a1[q] = index1(Aristas(k, 0), Prad.rows());
        a2[q] = index1(Aristas(k, 1), Prad.rows());
        tri[q] = index1(ind_Te.rows() == 1 ? ind_Te(0, k) : ind_Te(k, 0), M);
        n1[q] = index1(Trad(tri[q], 0), Prad.rows());
        n2[q] = index1(Trad(tri[q], 1), Prad.rows());
        n3[q] = index1(Trad(tri[q], 2), Prad.rows());
    }
    for (std::size_t q = 0; q < tri.size(); ++q) {
        double A1[3], A2[3], e1[3], e2[3];
        for (int c = 0; c < 3; ++c) {
            A1[c] = Prad(a1[q], c);
            A2[c] = Prad(a2[q], c);
            e1[c] = Prad(n2[q], c) - Prad(n1[q], c);
            e2[c] = Prad(n3[q], c) - Prad(n1[q], c);
        }
        const double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
        const double modn = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        const double d[3] = {A1[0] - A2[0], A1[1] - A2[1], A1[2] - A2[2]};
        const double dim = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        const double vz[3] = {d[0] / dim, d[1] / dim, d[2] / dim};
        const double vy[3] = {nrm[0] / modn, nrm[1] / modn, nrm[2] / modn};
        const double vx[3] = {vy[1] * vz[2] - vy[2] * vz[1], vy[2] * vz[0] - vy[0] * vz[2],
                              vy[0] * vz[1] - vy[1] * vz[0]};
        const Eigen::Index t = tri[q];
        const double vi[3] = {p_i(t, 0), p_i(t, 1), p_i(t, 2)};
        const double zf[3] = {(A1[0] + A2[0]) / 2.0, (A1[1] + A2[1]) / 2.0, (A1[2] + A2[2]) / 2.0};
        const cdouble hi[3] = {Hi(t, 0), Hi(t, 1), Hi(t, 2)};
        edges.push_back(detail::edgeSetup(vx, vy, vz, zf, vi, hi, dim, wavelength, originPhase));
    }
    return edges;
}

inline void crossRC(const double w[3], const cdouble e[3], cdouble out[3]) {
    out[0] = w[1] * e[2] - w[2] * e[1];
    out[1] = w[2] * e[0] - w[0] * e[2];
    out[2] = w[0] * e[1] - w[1] * e[0];
}

// Sums the fields of every rim edge at each row of `points` (directions or
// observation points). `edgeAt(p, edge, scratch, e)` gives the edge's E at
// row p and returns the unit direction from the edge towards it, written
// into `scratch` when it differs per edge; H follows as w x E / eta for both
// zones.
template <class EdgeAt>
FieldsEHP sumEdges(const std::vector<detail::EdgeSetup>& edges, RealIn points, EdgeAt edgeAt) {
    const Eigen::Index n = points.rows();
    if (n > 0) detail::requireCols3(points.cols());
    FieldsEHP out;
    out.E = Eigen::MatrixXcd::Zero(n, 3);
    out.H = Eigen::MatrixXcd::Zero(n, 3);
#pragma omp parallel for schedule(dynamic, 8) num_threads(platform::threadTeam())
    for (Eigen::Index i = 0; i < n; ++i) {
        const double p[3] = {points(i, 0), points(i, 1), points(i, 2)};
        cdouble es[3] = {}, hs[3] = {};
        for (const auto& edge : edges) {
            double scratch[3];
            cdouble e[3], h[3];
            const double* w = edgeAt(p, edge, scratch, e);
            crossRC(w, e, h);
            for (int c = 0; c < 3; ++c) {
                es[c] += e[c];
                hs[c] += h[c] / kEta;
            }
        }
        for (int c = 0; c < 3; ++c) {
            out.E(i, c) = es[c];
            out.H(i, c) = hs[c];
        }
    }
    out.Poyn = detail::poyntingDirections(out.E, out.H);
    return out;
}

} // namespace

FieldsEHP ptd_sup_radiada_far(RealIn ind_Te, RealIn Aristas, RealIn Prad, RealIn Trad, RealIn p_i, ComplexIn Hi,
                              RealIn r, double wavelength) {
    const auto edges = rimEdges(ind_Te, Aristas, Prad, Trad, p_i, Hi, wavelength, true);
    // Every edge sees a far direction along the direction itself.
    return sumEdges(edges, r, [](const double* dir, const detail::EdgeSetup& edge, double*, cdouble e[3]) {
        detail::edgeField(edge, dir, e);
        return dir;
    });
}

FieldsEHP ptd_sup_radiada_near(RealIn ind_Te, RealIn Aristas, RealIn Prad, RealIn Trad, RealIn p_i, ComplexIn Hi,
                               RealIn Pco, double wavelength) {
    // Each edge's field is referred to its own midpoint: no origin phase.
    const auto edges = rimEdges(ind_Te, Aristas, Prad, Trad, p_i, Hi, wavelength, false);
    const double pk = kTwoPi / wavelength;
    return sumEdges(edges, Pco, [pk](const double* pt, const detail::EdgeSetup& edge, double* w, cdouble e[3]) {
        const double wr[3] = {pt[0] - edge.zf[0], pt[1] - edge.zf[1], pt[2] - edge.zf[2]};
        const double modw = std::sqrt((wr[0] * wr[0] + wr[1] * wr[1]) + wr[2] * wr[2]);
        for (int c = 0; c < 3; ++c) w[c] = wr[c] / modw;
        detail::edgeField(edge, w, e);
        const cdouble prop = cdouble(std::cos(pk * modw), -std::sin(pk * modw)) / modw;
        for (int c = 0; c < 3; ++c) e[c] *= prop;
        return static_cast<const double*>(w);
    });
}

} // namespace solver
