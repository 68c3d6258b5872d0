// A cos-q element as an obstacle: the disc of its aperture, at the feed
// point of a Cassegrain system, shadows the centre of the main reflector
// for the rays the subreflector sends down, and the boresight gain drops
// as aperture theory says for the shadowed part of the aperture.
#include "solver/set_blocknear.hpp"
#include "solver/set_farfield_array.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/acoplo.hpp"
#include "feed/horn_blockage.hpp"

#include "platform/eigen.hpp"

#include "designed_systems.hpp"
#include "focus_feed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using platform::Dims;
using platform::Value;
using cd = std::complex<double>;

// f = 10, D = 20 wavelengths, the feed at (0, 0, -9) looking up at the
// subreflector, whose rays reach the main reflector as from the focus at
// the origin.
struct System {
    Value surfacedata; // with the feed's field on the subreflector
    Value feeddata;
    Eigen::Vector3d feed;
    Eigen::Matrix3d frame;
};
const System& cassegrain() {
    static const System s = [] {
        const solver_test::FocusFeed f = solver_test::focusFeed(solver_test::centredCassegrain(10, 20, 24, 12), 1.0);
        return System{f.surfacedata, f.feeddata, platform::toVector3(f.feeddata.cell(11).cell(11)), f.position.frame};
    }();
    return s;
}

// The feed record with element 1 blocking through `ellipse`.
Value blockedBy(const Eigen::Matrix3d& ellipse) {
    Value feed = cassegrain().feeddata;
    Value cell = feed.cell(11);
    cell.setCell(20, feed::blockage_cell(ellipse));
    feed.setCell(11, cell);
    return feed;
}

Eigen::MatrixXd centroids(const Value& surfacedata, std::size_t row) {
    const Eigen::MatrixXd P = platform::toMatrix(surfacedata.cell(1).cell(row, 6));
    const Eigen::MatrixXd T = platform::toMatrix(surfacedata.cell(1).cell(row, 7));
    Eigen::MatrixXd c(T.rows(), 3);
    for (Eigen::Index t = 0; t < T.rows(); ++t)
        c.row(t) = (P.row(Eigen::Index(T(t, 0)) - 1) + P.row(Eigen::Index(T(t, 1)) - 1) + P.row(Eigen::Index(T(t, 2)) - 1)) / 3;
    return c;
}

// Boresight co-polar level (dBi) with the main reflector's currents alone.
double boresight(const Value& surfacedata, const Value& feeddata) {
    solver::FarFieldInput in;
    in.cut = 1;
    in.ranges = {0, 0, 1, 0, 0, 1};
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.surfacedata = surfacedata;
    in.feeddata = feed::acoplo_core(feeddata).feeddata;
    in.feedKind = solver::kFeedCosq;
    return platform::toMatrix(solver::set_farfield_array_core(in).analysis.cell(5))(0, 0);
}

TEST(FeedBlockage, TheBlockedPairsAreTheShadowOfTheDisc) {
    // A disc of diameter 3 at the feed point, across the element's axis.
    const System& s = cassegrain();
    const double rho = 1.5;
    const Eigen::Matrix3d disc = feed::blocking_ellipse(s.feed, s.frame, 0, 2 * rho, 2 * rho);
    const Eigen::MatrixXd sub = centroids(s.surfacedata, 1), main = centroids(s.surfacedata, 2);
    const Eigen::MatrixXd w = solver::blockageWeights(sub, main, {disc}).dense();
    ASSERT_EQ(w.rows(), sub.rows());
    ASSERT_EQ(w.cols(), main.rows());
    // Where the line from p to q meets the disc's plane z = -9: the radius
    // there, the parameter along p -> q, and the ray's angle to the axis.
    // The solver judges a line at its point nearest the disc's centre, whose
    // offset across the axis is at least rho0 cos^2(alpha); so every ray
    // that pierces the disc is blocked, and a blocked one pierces its plane
    // within rho / cos^2(alpha).
    Eigen::Index shadowed = 0, blocked = 0;
    for (Eigen::Index i = 0; i < sub.rows(); i += 3) // every third source point keeps the check quick
        for (Eigen::Index j = 0; j < main.rows(); ++j) {
            const Eigen::Vector3d p = sub.row(i), q = main.row(j), d = q - p;
            const double t = (s.feed(2) - p(2)) / d(2);
            const Eigen::Vector3d x = p + t * d;
            const double rho0 = std::hypot(x(0) - s.feed(0), x(1) - s.feed(1));
            const double cos2 = d(2) * d(2) / d.squaredNorm();
            const bool pierces = t > 0 && t < 1 && rho0 < rho;
            const bool isBlocked = w(i, j) != 1.0;
            if (pierces) {
                ++shadowed;
                EXPECT_EQ(w(i, j), 1e-6) << i << " " << j;
            }
            if (isBlocked) {
                ++blocked;
                EXPECT_LT(rho0 * cos2, rho) << i << " " << j;
            }
        }
    EXPECT_GT(shadowed, 1000) << "the disc shadows the centre of the main reflector";
    EXPECT_GE(blocked, shadowed);
}

TEST(FeedBlockage, BoresightLossIsTheShadowedShareOfTheApertureField) {
    // Aperture theory: removing the shadowed part of the aperture field
    // lowers the boresight field by the share that part contributes. Each
    // main-reflector triangle contributes A n x H e^{jkz} (x component) on
    // the axis, with the unblocked illumination; it is in the shadow when
    // the ray from the focus (where the subreflector's rays seem to come
    // from) to its centroid crosses the disc. Disc radii for about 1 % and
    // 4 % of the aperture's area.
    const System& s = cassegrain();
    const Value lit = solver::set_sumhfield(s.surfacedata, s.feeddata, {});
    const double open = boresight(lit, s.feeddata);
    const Eigen::MatrixXd P = platform::toMatrix(lit.cell(1).cell(2, 6));
    const Eigen::MatrixXd T = platform::toMatrix(lit.cell(1).cell(2, 7));
    const Eigen::MatrixXcd H = platform::toComplexMatrix(lit.cell(3).cell(Dims{2, 1, 1}));
    const double k = 2 * std::numbers::pi;
    struct Case {
        double rho, tolerance; // dB
    };
    for (const Case c : {Case{0.9, 0.02}, Case{1.8, 0.03}}) {
        cd all = 0, shadow = 0;
        double shadowArea = 0;
        for (Eigen::Index t = 0; t < T.rows(); ++t) {
            const Eigen::Vector3d a = P.row(Eigen::Index(T(t, 0)) - 1), b = P.row(Eigen::Index(T(t, 1)) - 1),
                                  m = P.row(Eigen::Index(T(t, 2)) - 1);
            const Eigen::Vector3d cen = (a + b + m) / 3, an = 0.5 * (b - a).cross(m - a);
            const double area = an.norm();
            const Eigen::Vector3d n = an / area;
            // (n x H)_x = n_y H_z - n_z H_y
            const cd jx = n(1) * H(t, 2) - n(2) * H(t, 1);
            const cd term = area * jx * std::exp(cd(0, k * cen(2)));
            all += term;
            const double rho0 = std::hypot(cen(0), cen(1)) * s.feed(2) / cen(2);
            if (rho0 < c.rho) {
                shadow += term;
                shadowArea += std::abs(an(2));
            }
        }
        const double theory = 20 * std::log10(std::abs(1.0 - shadow / all));
        const double share = shadowArea / (std::numbers::pi * 100);
        EXPECT_GT(share, c.rho < 1 ? 0.007 : 0.03) << c.rho;
        EXPECT_LT(share, c.rho < 1 ? 0.015 : 0.05) << c.rho;

        const Value feed = blockedBy(feed::blocking_ellipse(s.feed, s.frame, 0, 2 * c.rho, 2 * c.rho));
        const double blocked = boresight(solver::set_sumhfield(s.surfacedata, feed, {}), feed);
        EXPECT_LT(blocked, open) << c.rho;
        EXPECT_NEAR(blocked - open, theory, c.tolerance) << "disc radius " << c.rho << ", area share " << share;
    }
}

TEST(FeedBlockage, ADiscNoRayCrossesChangesNothing) {
    const System& s = cassegrain();
    const Value open = solver::set_sumhfield(s.surfacedata, s.feeddata, {});
    Eigen::Matrix3d aside = feed::blocking_ellipse(s.feed, s.frame, 0, 2, 2);
    aside.col(0) += Eigen::Vector3d(60, 0, 0);
    const Value feed = blockedBy(aside);
    const Value blocked = solver::set_sumhfield(s.surfacedata, feed, {});
    const Eigen::MatrixXcd a = platform::toComplexMatrix(open.cell(3).cell(Dims{2, 1, 1}));
    const Eigen::MatrixXcd b = platform::toComplexMatrix(blocked.cell(3).cell(Dims{2, 1, 1}));
    EXPECT_LE((a - b).cwiseAbs().maxCoeff(), 1e-12 * a.cwiseAbs().maxCoeff());
    EXPECT_NEAR(boresight(blocked, feed), boresight(open, s.feeddata), 1e-12);
}

} // namespace
