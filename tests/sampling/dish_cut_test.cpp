// A far-field cut of a 20-wavelength aperture computed coarsely and refined
// by band-limited interpolation agrees with the same cut computed directly
// at the fine angles.
#include "sampling/band_limited.hpp"
#include "sampling/range_bookkeeping.hpp"

#include "geometry/trian_parabolic.hpp"
#include "geometry/trian_surfaces.hpp"
#include "geometry/trianedge.hpp"
#include "solver/set_farfield_array.hpp"

#include "platform/eigen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using platform::Dims;
using platform::Value;
constexpr double kEta = 376.99111843077515;

// A flat disc of 20 wavelengths under a normally incident plane wave, the
// aperture whose pattern 2 J1(x) / x is known; lengths in wavelengths.
solver::FarFieldInput disc() {
    geometry::Mesh m = geometry::trian_parabolic(10, 10, 1.0, 0.0, 30);
    m.P.col(2).setZero();
    const geometry::RimEdges rim = geometry::trianedge(m.P, m.T);
    const Eigen::Index nt = m.T.rows();
    Eigen::MatrixXcd H = Eigen::MatrixXcd::Zero(nt, 3);
    H.col(1).setConstant(-1.0 / kEta);
    Eigen::MatrixXd p = Eigen::MatrixXd::Zero(nt, 3);
    p.col(2).setConstant(-1.0);
    Value surface = Value::cellArray(1, 9);
    surface.setCell(1, 6, geometry::nodesToValue(m.P));
    surface.setCell(1, 7, geometry::trianglesToValue(m.T));
    surface.setCell(1, 9, Value::cellRow({geometry::rimTrianglesToValue(rim), geometry::rimEdgesToValue(rim)}));
    Value incident = Value::cellArray(Dims{1, 1, 2});
    incident.setCell(Dims{1, 1, 1}, platform::fromMatrix(H));
    incident.setCell(Dims{1, 1, 2}, platform::fromMatrix(p));
    Value feeddata = Value::cellArray(1, 13);
    feeddata.setCell(2, Value(1.0));
    feeddata.setCell(3, Value(1.0));
    feeddata.setCell(4, Value(1.0));
    feeddata.setCell(12, Value(1.0));
    solver::FarFieldInput in;
    in.cut = 1;
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.surfacedata = Value::cellRow({surface, Value(1.0), incident, Value()});
    in.feeddata = feeddata;
    in.feedKind = solver::kFeedCosq;
    return in;
}

Eigen::MatrixXd cut(solver::FarFieldInput in, double a, double b, double n) {
    in.ranges = {0, 0, 1, a, b, n};
    return platform::toMatrix(solver::set_farfield_array_core(in).analysis.cell(5));
}

// The pattern is sampled every 1.5 degrees over the visible half-space
// (about twice the Nyquist rate of a 20-wavelength aperture near the axis);
// the refined points within 25 degrees of the axis are compared down to
// 30 dB below the peak.
TEST(DishCut, RefinedCutMatchesTheDirectComputation) {
    const solver::FarFieldInput in = disc();
    const Eigen::MatrixXd coarse = cut(in, -90, 90, 121);
    Eigen::VectorXcd co(coarse.rows());
    for (Eigen::Index i = 0; i < coarse.rows(); ++i) co(i) = std::polar(std::pow(10.0, coarse(i, 0) / 20), coarse(i, 1));

    const int M = 4; // 0.1667-degree steps
    const auto plan = sampling::calculos_interpolacion1d(M, 121, -25, 25, -90, 90);
    ASSERT_NEAR(plan.theta_min_real, -25, 1e-9);
    const Eigen::RowVectorXcd y = sampling::interpolacion_c(co, 60, M, static_cast<int>(plan.K));
    const auto kept = y.segment(static_cast<Eigen::Index>(plan.off_iz_fin), static_cast<Eigen::Index>(plan.num_puntos));
    const Eigen::MatrixXd fine = cut(in, plan.theta_min_real, plan.theta_max_real, plan.num_puntos);
    ASSERT_EQ(fine.rows(), kept.size());
    const double peak = fine.col(0).maxCoeff();
    double worst = 0;
    int compared = 0;
    for (Eigen::Index i = 0; i < kept.size(); ++i) {
        if (fine(i, 0) < peak - 30) continue;
        ++compared;
        worst = std::max(worst, std::abs(20 * std::log10(std::abs(kept(i))) - fine(i, 0)));
    }
    EXPECT_GT(compared, 100);
    // Measured: 4e-6 dB; 0.005 dB leaves room for other meshes of the disc.
    EXPECT_LT(worst, 0.005) << worst;
}

} // namespace
