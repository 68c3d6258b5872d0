// Every polarisation code of a cos-q feed puts the beam of a designed
// reflector system in the co-polar column of the field table: the hand of a
// circular feed must survive the incident field, the currents and the
// drivers' circular components.
#include "solver/set_farfield_array.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/acoplo.hpp"

#include "platform/eigen.hpp"

#include "designed_systems.hpp"
#include "focus_feed.hpp"

#include <gtest/gtest.h>

namespace {

using platform::Value;

struct Lit {
    Value surfacedata, feeddata;
};

// The system fed at its focus with code `pol`, currents computed.
Lit fed(const Value& surfacedata, int pol) {
    const solver_test::FocusFeed f = solver_test::focusFeed(surfacedata, 1.0, pol);
    return {solver::set_sumhfield(f.surfacedata, f.feeddata, {}), feed::acoplo_core(f.feeddata).feeddata};
}

// The field-table row of the boresight direction: [co dB, co phase, cross
// dB, cross phase].
Eigen::RowVector4d boresight(const Lit& s, bool spillover) {
    solver::FarFieldInput in;
    in.cut = 1;
    in.ranges = {0, 0, 1, 0, 0, 1};
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.surfacedata = s.surfacedata;
    in.feeddata = s.feeddata;
    in.feedKind = solver::kFeedCosq;
    in.spillover = spillover;
    const Eigen::MatrixXd t = platform::toMatrix(solver::set_farfield_array_core(in).analysis.cell(5));
    return t.row(0);
}

TEST(Polarisation, EveryCodeGivesTheBeamInTheCopolarColumnOfAParaboloid) {
    // A centred paraboloid of 20 wavelengths, f/D = 0.4: aperture theory
    // gives 36 dBi for uniform illumination, a little less with the feed's
    // taper and spill-over; a symmetric system radiates no cross-polar field
    // on its axis, whatever the feed's polarisation.
    const Value system = solver_test::centredParaboloid(8, 20, 16);
    double linear = 0;
    for (int pol = 1; pol <= 4; ++pol) {
        const Eigen::RowVector4d b = boresight(fed(system, pol), false);
        EXPECT_GT(b(0), 33.0) << "code " << pol;
        EXPECT_LT(b(0), 36.0) << "code " << pol;
        EXPECT_LT(b(2), b(0) - 40.0) << "code " << pol;
        if (pol == 1) linear = b(0);
        else EXPECT_NEAR(b(0), linear, 0.01) << "code " << pol;
    }
}

TEST(Polarisation, CassegrainSpilloverBoresightIsTheSameForEveryCode) {
    // With spill-over on, the feed's own radiation cancels the
    // subreflector's forward shadow; a circular feed is the sum of two
    // linear ones in quadrature, so on the axis of a symmetric system it
    // gives the linear level. The weak-triangle trim and the lit test judge
    // each triangle by the field's magnitude and power flow, which differ a
    // little between the two illuminations; the mesh is fine enough that
    // this stays below 0.001 dB (it is 0.002 dB with 18 and 10 rings).
    const Value system = solver_test::centredCassegrain(10, 20, 30, 20);
    double linear[2] = {0, 0};
    for (int pol = 1; pol <= 4; ++pol) {
        const Eigen::RowVector4d b = boresight(fed(system, pol), true);
        EXPECT_LT(b(2), b(0) - 40.0) << "code " << pol;
        if (pol <= 2) linear[pol - 1] = b(0);
        else {
            EXPECT_NEAR(b(0), linear[0], 0.001) << "code " << pol;
            EXPECT_NEAR(b(0), linear[1], 0.001) << "code " << pol;
        }
    }
}

} // namespace
