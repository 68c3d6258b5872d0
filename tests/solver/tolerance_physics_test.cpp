// The tolerance editor's steps seen through the physical-optics far field:
// a rigid move of the whole system only shifts the phase reference, and a
// feed moved off the focus of a paraboloid squints the beam the other way.
#include "helpers.hpp"

#include "geometry/tolerance_steps.hpp"
#include "geometry/trian_parabolic.hpp"
#include "solver/trian_farpo.hpp"

#include "platform/eigen.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace solver_test;
using Eigen::Vector3d;
using platform::Value;

Value rowOf(const Mesh& m, const Vector3d& feed, const Vector3d& target) {
    Value s = Value::cellArray(1, 9);
    s.setCell(1, 1, platform::fromMatrix(feed));
    s.setCell(1, 3, platform::fromMatrix(target));
    s.setCell(1, 6, platform::fromMatrix(m.P));
    s.setCell(1, 7, platform::fromMatrix(m.T));
    return s;
}

Mesh meshOf(const Value& s) { return {platform::toMatrix(s.cell(1, 6)), platform::toMatrix(s.cell(1, 7))}; }

TEST(TolerancePhysics, TranslatingTheWholeSystemOnlyShiftsThePhaseReference) {
    const double wl = 0.25, k = 2 * kPi / wl;
    const Mesh m = plate(6, 1.5, 2.0);
    const Vector3d feed(0.05, -0.02, 0.0), d(0.13, -0.07, 0.31);
    const Value moved = geometry::translateSurfaceRow(rowOf(m, feed, Vector3d(0, 0, 2)), 1, d);
    const Mesh mm = meshOf(moved);
    const Vector3d movedFeed = platform::toVector3(moved.cell(1, 1));
    const Incident a = pointSource(m, feed, Vector3d(1, 0, 0), wl);
    const Incident b = pointSource(mm, movedFeed, Vector3d(1, 0, 0), wl);
    const Eigen::MatrixXd r = directions(7, 8, 0.6);
    const Eigen::MatrixXcd E = solver::trian_farpo(wl, m.P, m.T, a.H, a.dir, r);
    const Eigen::MatrixXcd Em = solver::trian_farpo(wl, mm.P, mm.T, b.H, b.dir, r);
    double worst = 0, peak = 0;
    for (Eigen::Index q = 0; q < r.rows(); ++q) {
        const cd shift = std::exp(cd(0, k * r.row(q).dot(d.transpose())));
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(Em(q, c) - E(q, c) * shift));
            peak = std::max(peak, std::abs(E(q, c)));
        }
    }
    EXPECT_LT(worst, 1e-9 * peak);
}

// A prime-focus paraboloid, D = 12 wavelengths, f/D = 0.5, lit by an
// isotropic source. Moving the feed by delta across the axis turns the beam
// to the other side by BDF * delta / f. For f/D = 0.5 the beam-deviation
// factor of a lightly tapered dish is about 0.85 (Lo's estimate
// (1 + 0.36 (D/4f)^2) / (1 + (D/4f)^2) = 0.87); a uniform source lights
// the edge more and gives a little less. The test asks for 0.75 to 0.95.
TEST(TolerancePhysics, FeedMovedOffTheFocusSquintsTheBeamTheOtherWay) {
    const double wl = 1.0, D = 12.0, f = 6.0, delta = 0.6;
    const geometry::Mesh dish = geometry::trian_parabolic(D / 2, D / 2, f, 0.0, 24);
    const Mesh m{dish.P, dish.T.cast<double>()};
    const Value moved = geometry::moveFeedPoint(rowOf(m, Vector3d::Zero(), Vector3d(0, 0, -f)), Vector3d(delta, 0, 0));
    const Vector3d feed = platform::toVector3(moved.cell(1, 1));
    ASSERT_EQ(feed, Vector3d(delta, 0, 0));
    const Incident in = pointSource(m, feed, Vector3d(0, 1, 0), wl);
    // A cut in the xz plane around +z, 0.05 degree apart.
    const int n = 401;
    Eigen::MatrixXd r(n, 3);
    for (int i = 0; i < n; ++i) {
        const double t = (-10.0 + 0.05 * i) * kPi / 180;
        r.row(i) << std::sin(t), 0, std::cos(t);
    }
    const Eigen::MatrixXcd E = solver::trian_farpo(wl, m.P, m.T, in.H, in.dir, r);
    int best = 0;
    for (int i = 0; i < n; ++i)
        if (E.row(i).norm() > E.row(best).norm()) best = i;
    const double squint = -10.0 + 0.05 * best;
    const double offset = std::atan(delta / f) * 180 / kPi;
    EXPECT_LT(squint, 0.0) << "the beam moves against the feed";
    EXPECT_GT(-squint / offset, 0.75) << squint;
    EXPECT_LT(-squint / offset, 0.95) << squint;
}

} // namespace
