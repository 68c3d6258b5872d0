// Peak directivities from the far-field driver against aperture theory:
// D = eta (pi D / lambda)^2, the efficiency eta integrated numerically here.
#include "solver/set_farfield_array.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/acoplo.hpp"
#include "feed/f_cosq.hpp"
#include "feed/set_cosq_feed.hpp"
#include "feed/set_position.hpp"
#include "geometry/set_parabolic.hpp"
#include "geometry/trian_parabolic.hpp"
#include "geometry/trian_surfaces.hpp"
#include "geometry/trianedge.hpp"

#include "platform/eigen.hpp"

#include "aperture_theory.hpp"
#include "focus_feed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using platform::Dims;
using platform::Value;
constexpr double kPi = std::numbers::pi;
constexpr double kEta = 376.99111843077515;
constexpr double kLambda = 1.0; // lengths in wavelengths
constexpr double kDiameter = 20.0;

double dB(double x) { return 10 * std::log10(x); }

// Largest co-polar level of a far-field result (dBi).
double peakCopolar(const Value& analysis) { return platform::toMatrix(analysis.cell(5)).col(0).maxCoeff(); }

// A small u-v grid around boresight, where both antennas have their peak.
solver::FarFieldInput boresight(const Value& surfacedata, const Value& feeddata) {
    solver::FarFieldInput in;
    in.cut = 3;
    in.ranges = {-0.004, 0.004, 5, -0.004, 0.004, 5};
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.surfacedata = surfacedata;
    in.feeddata = feeddata;
    in.feedKind = solver::kFeedCosq;
    return in;
}

TEST(Directivity, UniformlyLitCircularAperture) {
    // A flat disc of diameter 20 wavelengths under a normally incident plane
    // wave. The feed power is what the disc intercepts, so eta = 1 and the
    // normalisation is c^2 = 4 pi / (eta0^2 |H|^2 A) in the drivers' units
    // (|E|^2 of a far field without 1/R is 2 eta0 times its intensity).
    geometry::Mesh m = geometry::trian_parabolic(kDiameter / 2, kDiameter / 2, 1.0, 0.0, 30);
    m.P.col(2).setZero();
    const geometry::RimEdges rim = geometry::trianedge(m.P, m.T);
    const Eigen::Index nt = m.T.rows();
    double area = 0;
    for (Eigen::Index t = 0; t < nt; ++t) {
        const Eigen::Vector3d a = m.P.row(m.T(t, 0) - 1), b = m.P.row(m.T(t, 1) - 1), c = m.P.row(m.T(t, 2) - 1);
        area += 0.5 * (b - a).cross(c - a).norm();
    }
    Eigen::MatrixXcd H = Eigen::MatrixXcd::Zero(nt, 3);
    H.col(1).setConstant(-1.0 / kEta); // E along x, travelling down -z
    Eigen::MatrixXd p = Eigen::MatrixXd::Zero(nt, 3);
    p.col(2).setConstant(-1.0);

    Value surface = Value::cellArray(1, 9);
    surface.setCell(1, 6, geometry::nodesToValue(m.P));
    surface.setCell(1, 7, geometry::trianglesToValue(m.T));
    surface.setCell(1, 9, Value::cellRow({geometry::rimTrianglesToValue(rim), geometry::rimEdgesToValue(rim)}));
    Value incident = Value::cellArray(Dims{1, 1, 2});
    incident.setCell(Dims{1, 1, 1}, platform::fromMatrix(H));
    incident.setCell(Dims{1, 1, 2}, platform::fromMatrix(p));
    const Value surfacedata = Value::cellRow({surface, Value(1.0), incident, Value()});
    Value feeddata = Value::cellArray(1, 13);
    feeddata.setCell(2, Value(kLambda));
    feeddata.setCell(3, Value(1.0));
    feeddata.setCell(4, Value(std::sqrt(4 * kPi / (kEta * kEta * H.row(0).squaredNorm() * area))));
    feeddata.setCell(12, Value(1.0));

    const double theory = dB(std::pow(kPi * kDiameter / kLambda, 2));
    const solver::FarFieldOutput out = solver::set_farfield_array_core(boresight(surfacedata, feeddata));
    EXPECT_NEAR(peakCopolar(out.analysis), theory, 0.3);
    EXPECT_NEAR(out.gaindbi, theory, 0.3);

    // The pattern of the uniform disc: the first side lobe 17.6 dB down, at
    // sin theta = 1.635 lambda / D (u = 5.136).
    solver::FarFieldInput cut = boresight(surfacedata, feeddata);
    cut.cut = 1;
    cut.ranges = {0, 0, 1, 0, 8, 161};
    const Eigen::MatrixXd t = platform::toMatrix(solver::set_farfield_array_core(cut).analysis.cell(5));
    double lobe = -100, at = 0;
    for (Eigen::Index k = 75; k < 161; ++k) // beyond the first null at 3.5 degrees
        if (t(k, 0) > lobe) {
            lobe = t(k, 0);
            at = 8.0 * static_cast<double>(k) / 160;
        }
    EXPECT_NEAR(lobe - t(0, 0), -17.57, 0.3);
    EXPECT_NEAR(std::sin(at * kPi / 180), 1.635 * kLambda / kDiameter, 0.003);
}

TEST(Directivity, OffsetParaboloidFedByACosqFeed) {
    // A 20-wavelength offset paraboloid, f = 14, aperture centre 12
    // wavelengths off the axis, meshed with the geometry cores.
    const double f = 14, xo = 12;
    geometry::SetParabolicInput design;
    design.f = f;
    design.hoff = xo;
    design.dx = design.dy = kDiameter;
    design.popreflector = 2;
    geometry::TrianSurfacesInput mesh;
    mesh.focal = f;
    mesh.offset = xo;
    mesh.sizex = mesh.sizey = kDiameter;
    mesh.nrings = 30;
    mesh.popsubreflector = 1;
    mesh.surfacedata = geometry::set_parabolic_core(design).surfacedata;
    Value surfacedata = geometry::trian_surfaces_core(mesh).surfacedata;

    // The cos-q element at the focus aimed at the design's aim point, 12 dB
    // down at the nearer rim edge in both planes, as the feed window does.
    const solver_test::FocusFeed lit = solver_test::focusFeed(surfacedata, kLambda);
    Value feeddata = lit.feeddata;
    surfacedata = solver::set_sumhfield(lit.surfacedata, feeddata, {});
    feeddata = feed::acoplo_core(feeddata).feeddata;

    const feed::CosqElement e{lit.position.frame, lit.position.qoff, lit.position.qtra, 1};
    const solver_test::ApertureTheory eta = solver_test::apertureTheory(e, f, xo, kDiameter);
    // A 12 dB feed taper (about 13.5 dB at the edge with the space loss):
    // plausible efficiencies, so the test compares with a sane design.
    EXPECT_GT(eta.illumination, 0.8);
    EXPECT_LT(eta.illumination, 0.95);
    EXPECT_GT(eta.spillover, 0.8);
    EXPECT_LT(eta.spillover, 0.97);
    const double theory = dB(eta.illumination * eta.spillover * std::pow(kPi * kDiameter / kLambda, 2));

    solver::FarFieldInput in = boresight(surfacedata, feeddata);
    const solver::FarFieldOutput po = solver::set_farfield_array_core(in);
    EXPECT_NEAR(peakCopolar(po.analysis), theory, 0.3);
    // The rim's edge terms change the peak little.
    in.ptd = true;
    EXPECT_NEAR(peakCopolar(solver::set_farfield_array_core(in).analysis), theory, 0.3);
}

} // namespace
