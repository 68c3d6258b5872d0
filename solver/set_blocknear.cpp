/*
 * Decides which straight paths between two point sets are cut by elliptical obstacles and gives
 * each cut path a weight of 1e-6. Each 3 x 3 matrix is first unpacked into an Ellipse, which the
 * parallel loops then only read while testing every pair of points. One entry point fills a dense
 * matrix for a single ellipse; the other multiplies the weights of several and keeps only runs of
 * rows that differ from 1. Both split the work by column, so threads never write to the same one.
 */
#include "solver/set_blocknear.hpp"

#include "platform/error.hpp"
#include "platform/thread_team.hpp"

#include <cmath>

namespace solver {

namespace {

// Centre, semi-axis vectors and the fourth powers of the axis lengths, computed once per ellipse
// and not for every pair.
struct Ellipse {
    double c[3], a[3], b[3], a4, b4;
};

Ellipse ellipse(const Eigen::Matrix3d& m) {
    Ellipse e;
    for (int i = 0; i < 3; ++i) {
        e.c[i] = m(i, 0);
        e.a[i] = m(i, 1);
        e.b[i] = m(i, 2);
    }
    // The fourth power arises because a . ro carries one factor |a| and the offset is measured in
    // units of |a|, all squared. With a = (2,0,0) and ro = (1,0,0), 2^2 / 16 = 0.25, which is
    // (1/2)^2.
    e.a4 = std::pow(std::sqrt((e.a[0] * e.a[0] + e.a[1] * e.a[1]) + e.a[2] * e.a[2]), 4.0);
    e.b4 = std::pow(std::sqrt((e.b[0] * e.b[0] + e.b[1] * e.b[1]) + e.b[2] * e.b[2]), 4.0);
    return e;
}

inline double dot3(const double x[3], const double y[3]) { return (x[0] * y[0] + x[1] * y[1]) + x[2] * y[2]; }

// For p = (0,0,0), q = (0,0,10) and centre (1,0,5), along is 5 and ro is (1,0,0); with semi-axes
// of 2 along x and y, E is 0.25 and the path is blocked. Moving the centre to z = 12 makes along
// exceed len = 10, so it is free.
inline bool blocked(const double p[3], const double q[3], const Ellipse& e) {
    const double r[3] = {e.c[0] - p[0], e.c[1] - p[1], e.c[2] - p[2]};
    const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double len = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
    const double u[3] = {d[0] / len, d[1] / len, d[2] / len};
    const double along = dot3(r, u);
    const double ro[3] = {r[0] - u[0] * along, r[1] - u[1] * along, r[2] - u[2] * along};
    const double pa = dot3(e.a, ro), pb = dot3(e.b, ro);
    // A zero length or zero axis turns E into NaN, and since NaN < 1.0 is false the pair counts as
    // free.
    const double E = (pa * pa) / e.a4 + (pb * pb) / e.b4;
    // Only an obstacle between the two points blocks their path.
    return E < 1.0 && along > 0.0 && along < len;
}

void requirePoints(RealIn X) {
    if (X.rows() == 0) TOVRA_RAISE("One or more output arguments not assigned during call to \"set_blocknear\".");
    detail::requireCols3(X.cols());
}

} // namespace

Eigen::MatrixXd set_blocknear(RealIn Pc, RealIn Pcp, const Eigen::Matrix3d& blockellipse) {
    // Checks run before the parallel loop, since an exception must not leave an OpenMP region.
    requirePoints(Pc);
    requirePoints(Pcp);
    const Ellipse e = ellipse(blockellipse);
    Eigen::MatrixXd BL(Pc.rows(), Pcp.rows());
#pragma omp parallel for schedule(static) num_threads(platform::threadTeam())
    for (Eigen::Index m = 0; m < Pcp.rows(); ++m) {
        const double q[3] = {Pcp(m, 0), Pcp(m, 1), Pcp(m, 2)};
        for (Eigen::Index n = 0; n < Pc.rows(); ++n) {
            const double p[3] = {Pc(n, 0), Pc(n, 1), Pc(n, 2)};
            BL(n, m) = blocked(p, q, e) ? 1e-6 : 1.0;
        }
    }
    return BL;
}

PairWeights blockageWeights(RealIn Pcr, RealIn Pco, const std::vector<Eigen::Matrix3d>& ellipses) {
    const std::size_t nr = static_cast<std::size_t>(Pcr.rows());
    const std::size_t no = static_cast<std::size_t>(Pco.rows());
    // Unlike set_blocknear, an empty set is accepted here and no ellipse or point is examined.
    if (ellipses.empty() || nr == 0 || no == 0) return PairWeights(nr, no);
    detail::requireCols3(Pcr.cols());
    detail::requireCols3(Pco.cols());
    std::vector<Ellipse> es;
    for (const auto& m : ellipses) es.push_back(ellipse(m));
    // Sized up front, so each thread grows only its own column's list and the outer vector never
    // moves.
    std::vector<std::vector<detail::WeightRun>> cols(no);
#pragma omp parallel for schedule(dynamic, 16) num_threads(platform::threadTeam())
    for (std::size_t m = 0; m < no; ++m) {
        const Eigen::Index mi = static_cast<Eigen::Index>(m);
        const double q[3] = {Pco(mi, 0), Pco(mi, 1), Pco(mi, 2)};
        auto& col = cols[m];
        for (std::size_t n = 0; n < nr; ++n) {
            const Eigen::Index ni = static_cast<Eigen::Index>(n);
            const double p[3] = {Pcr(ni, 0), Pcr(ni, 1), Pcr(ni, 2)};
            // As blo = blo .* factor, element after element.
            double w = 1.0;
            // Factors multiply, so a path cut by two ellipses gets about 1e-12.
            for (const auto& e : es) w *= blocked(p, q, e) ? 1e-6 : 1.0;
            // The exact comparison works because multiplying by 1.0 leaves w unchanged.
            if (w == 1.0) continue;
            const auto row = static_cast<std::uint32_t>(n);
            // Runs are half-open: blocked rows 4, 5 and 6 of equal weight become {4, 7, w}. A gap
            // or a different weight starts a new run, and rising n keeps the runs sorted and
            // disjoint.
            if (!col.empty() && col.back().end == row && col.back().w == w) ++col.back().end;
            else col.push_back({row, row + 1, w});
        }
    }
    return PairWeights(nr, std::move(cols));
}

} // namespace solver
