/*
 * Runs the near-field solver on small synthetic antennas and compares the result with reference
 * fields added up term by term. A test builds an antenna, turns it into a solver input, adjusts
 * the switches, ranges or records, and reads the field of each source and the level table back
 * from the analysis record. Surface terms come from the fixture's own sums and the direct feed
 * term from the pattern model, so a term that is lost, doubled or wrongly phased shows up.
 * Darkened antennas isolate the feed term, and the last test checks the wording of refused
 * requests.
 */
#include "solver/set_nearfield_array.hpp"

#include "solver/apertureradiation.hpp"

#include "antenna_fixture.hpp"

#include "feed/change_excitation.hpp"
#include "feed/f_cosq.hpp"

#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace solver_test;

::testing::AssertionResult close(const Eigen::VectorXcd& a, const Eigen::VectorXcd& e, double rel) {
    // Sizes are compared first because Eigen can't subtract vectors of different lengths.
    if (a.size() != e.size()) return ::testing::AssertionFailure() << "size " << a.size() << " vs " << e.size();
    const double err = (a - e).norm(), ref = e.norm();
    // The bound scales with the reference, so an all-zero reference is matched only by an exact
    // zero. A NaN in either vector makes this comparison false and ends in the failure below.
    if (err <= rel * ref) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "relative error " << err / ref << " (|e| = " << ref << ")";
}

// An XZ plane at y = 0.2 between the surfaces: 3 x 3 points.
const solver::NearRanges kPlane{-0.5, 0.5, 3, 0, 0.2, 1, 0.5, 1.2, 3};

// Cut 5 holds y fixed, cut 4 holds z, and cut 3 runs along z alone. A test that changes the cut
// therefore replaces the ranges too, since a held axis must have a count of 1. With that count the
// coordinate used is the second limit, which is why 0, 0.2, 1 means y = 0.2.
solver::NearFieldInput request(const Antenna& a, int feedKind = solver::kFeedCosqArray) {
    solver::NearFieldInput in;
    in.cut = 5;
    in.ranges = kPlane;
    in.surfacedata = a.surfacedata;
    in.feeddata = a.feeddata;
    in.analysis = a.analysis;
    in.feedKind = feedKind;
    return in;
}

// The direct field of cos-q source s at the points, from the pattern model:
// the pattern in the direction from the feed point times exp(-j k R) / R.
Eigen::MatrixXcd cosqDirect(const Antenna& a, std::size_t s, const Eigen::MatrixXd& P, int pol) {
    // Each source has a block of ten cells starting at 10 s + 1: source 1 has its feed point in
    // cell 11, its frame in 12 and its exponents in 17, and source 2 has them in 21, 22 and 27.
    const Value& el = a.feeddata.cell(11);
    const Eigen::Vector3d F = platform::toVector3(el.cell(10 * s + 1));
    feed::CosqElement e;
    e.frame = platform::toMatrix(el.cell(10 * s + 2));
    e.qx = el.cell(10 * s + 7)(1);
    e.qy = el.cell(10 * s + 7)(2);
    // The polarisation code is not read from the record, so the caller must pass the one the
    // antenna was built with.
    e.pol = pol;
    const double k = 2 * kPi / Antenna::kLambda;
    Eigen::MatrixXcd E(P.rows(), 3);
    for (Eigen::Index q = 0; q < P.rows(); ++q) {
        const Eigen::Vector3d d = P.row(q).transpose() - F;
        const double R = d.norm();
        // R must not be zero, so the points given here have to stay off the feed point.
        E.row(q) = (feed::cosq_field(e, d / R) * std::exp(cd(0, -k * R)) / R).transpose();
    }
    return E;
}

// Zeroes the stored fields so that no surface radiates and only the feed's direct term can remain.
// The loop runs over the stored field rows, not over nsurf, because blockage reads a row beyond
// the surfaces, such as row 3 for two surfaces.
Antenna feedOnly(std::size_t nsurf, std::size_t nsource, int pol) {
    Antenna a(nsurf, nsource, pol);
    for (std::size_t j = 1; j <= a.incident.size(); ++j)
        for (std::size_t s = 1; s <= nsource; ++s) a.darken(j, s);
    return a;
}

// The last surface radiates in every setting. Spill-over adds the earlier surfaces and the feed,
// and blockage adds the last but one surface lit by the row after the last: nearPO(1, 3) for two
// surfaces, nearPO(2, 4) for three.
TEST(NearField, TermsOfEachSwitchSetting) {
    const Eigen::MatrixXd P = solver::nearfield_points(5, kPlane);
    using Terms = std::function<Eigen::MatrixXcd(const Antenna&, std::size_t)>;
    struct Case {
        const char* name;
        std::size_t nsurf;
        bool spill, block;
        Terms expected;
    };
    const Case cases[] = {
        {"single reflector: its PO field alone", 1, false, false,
         [&](const Antenna& a, std::size_t s) { return a.nearPO(1, 1, s, P); }},
        {"dual, switches off: the main reflector only", 2, false, false,
         [&](const Antenna& a, std::size_t s) { return a.nearPO(2, 2, s, P); }},
        {"dual, spill-over: both surfaces and the feed", 2, true, false,
         [&](const Antenna& a, std::size_t s) {
             // The sum is made into a matrix before the lambda returns. An Eigen sum is a lazy
             // expression that can refer to its operands, and temporaries would be gone by the
             // time the caller evaluated it.
             return Eigen::MatrixXcd(a.nearPO(1, 1, s, P) + a.nearPO(2, 2, s, P) + cosqDirect(a, s, P, 1));
         }},
        {"dual, blockage without spill-over", 2, false, true,
         [&](const Antenna& a, std::size_t s) { return Eigen::MatrixXcd(a.nearPO(2, 2, s, P) + a.nearPO(1, 3, s, P)); }},
        {"three surfaces, everything", 3, true, true,
         [&](const Antenna& a, std::size_t s) {
             return Eigen::MatrixXcd(a.nearPO(1, 1, s, P) + a.nearPO(2, 2, s, P) + a.nearPO(3, 3, s, P) +
                                     cosqDirect(a, s, P, 1) + a.nearPO(2, 4, s, P));
         }},
    };
    for (const Case& c : cases) {
        const Antenna a(c.nsurf, 2);
        solver::NearFieldInput in = request(a);
        in.spillover = c.spill;
        in.blockage = c.block;
        const Value out = solver::set_nearfield_array_core(in).analysis;
        // The sources are checked one by one, so a mix-up between them can't hide in a correct
        // total.
        for (std::size_t s = 1; s <= 2; ++s) {
            const Eigen::MatrixXcd e = c.expected(a, s);
            EXPECT_TRUE(close(unitField(out, s, 1), e.col(0), 1e-12)) << c.name << ", source " << s;
            EXPECT_TRUE(close(unitField(out, s, 2), e.col(1), 1e-12)) << c.name << ", source " << s;
        }
    }
}

// A plane of many points is computed in blocks with the progress dialog
// moving between them; the blocks give the same field as the whole.
TEST(NearField, LargePlanesShowProgressAndKeepTheirField) {
    // 40 points in x times 1 in y times 25 in z gives the 1000 points asserted below.
    const solver::NearRanges plane{-0.5, 0.5, 40, 0, 0.2, 1, 0.5, 1.2, 25};
    const Eigen::MatrixXd P = solver::nearfield_points(5, plane);
    ASSERT_EQ(P.rows(), 1000);
    const Antenna a(3, 2);
    solver::NearFieldInput in = request(a);
    in.ranges = plane;
    in.spillover = true;
    in.blockage = true;
    RecordingProgress progress;
    Value out;
    {
        // Both guards end with this block, before any check runs, while out is declared outside it
        // and outlives them.
        const FixedThreads four(4);
        ProgressInstalled installed(progress);
        out = solver::set_nearfield_array_core(in).analysis;
    }
    for (std::size_t s = 1; s <= 2; ++s) {
        // Five terms are summed here: three surfaces, the feed and the blockage. With two sources
        // that gives the 2 x 5 steps which the progress count below has to exceed.
        const Eigen::MatrixXcd e = a.nearPO(1, 1, s, P) + a.nearPO(2, 2, s, P) + a.nearPO(3, 3, s, P) +
                                   cosqDirect(a, s, P, 1) + a.nearPO(2, 4, s, P);
        EXPECT_TRUE(close(unitField(out, s, 1), e.col(0), 1e-12)) << "source " << s;
        EXPECT_TRUE(close(unitField(out, s, 2), e.col(1), 1e-12)) << "source " << s;
    }
    // Several steps per source and term, not one at the end.
    EXPECT_GT(expectOneProgressRun(progress, "Calculating near fields"), 2u * 5u);
    // The table, made after the last block, moves the bar once more.
    ASSERT_GE(progress.events.size(), 3u);
    // The size assertion above must come first, since end() - 3 is undefined on a shorter list.
    EXPECT_EQ(std::vector<std::string>(progress.events.end() - 3, progress.events.end()),
              (std::vector<std::string>{"bar 1", "bar 1", "close"}));
}

TEST(NearField, DirectFeedFieldIsOneSphericalWaveFromTheFeedPoint) {
    Antenna a = feedOnly(1, 1, 2);
    Value el = a.feeddata.cell(11);
    el.setCell(12, platform::fromMatrix(Eigen::Matrix3d(Eigen::AngleAxisd(0.3, Eigen::Vector3d(1, 2, 0).normalized()))));
    a.feeddata.setCell(11, el);
    solver::NearFieldInput in = request(a, solver::kFeedCosq);
    in.cut = 3;
    in.ranges = {0, 0.3, 1, 0, 0.1, 1, -1, 1, 5};
    in.spillover = true;
    const Value out = solver::set_nearfield_array_core(in).analysis;
    // The five points stand at x = 0.3, y = 0.1 with z = -1, -0.5, 0, 0.5 and 1.
    const Eigen::MatrixXd P = solver::nearfield_points(3, in.ranges);
    const Eigen::MatrixXcd e = cosqDirect(a, 1, P, 2);
    EXPECT_TRUE(close(unitField(out, 1, 1), e.col(0), 1e-13));
    EXPECT_TRUE(close(unitField(out, 1, 2), e.col(1), 1e-13));
    // Behind the element (below its feed point at z = -0.1, axis tilted
    // little from +z) there is no direct field.
    for (int q : {0, 1}) {
        // The comparison is exact because the field must be absent, not merely small. For the
        // second point the offset from the feed point is (0.23, 0.07, -0.4) and the tilted axis is
        // about (0.26, -0.13, 0.96). Their dot product is about -0.33, so the point lies behind
        // the element.
        EXPECT_EQ(unitField(out, 1, 1)(q), cd(0, 0));
        EXPECT_EQ(unitField(out, 1, 2)(q), cd(0, 0));
    }
    // The point at z = 1 lies in front of the element, so a result that is zero everywhere can't
    // pass.
    EXPECT_GT(std::abs(unitField(out, 1, 2)(4)), 0.0);

    // An observation point at the feed point: the direct field is not defined there.
    in.ranges = {0, 0.07, 1, 0, 0.03, 1, 0, -0.1, 1};
    // The single point falls on (0.07, 0.03, -0.1), the feed point itself. A try block is used
    // instead of EXPECT_THROW because the text, which names the element, is checked as well.
    try {
        solver::set_nearfield_array_core(in);
        ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& err) {
        EXPECT_NE(std::string(err.what()).find("feed point of element 1"), std::string::npos) << err.what();
    }
}

TEST(NearField, CircularPairAboutTheApertureBoxCentre) {
    // Without spill-over the fields do not depend on the polarisation code,
    // so the linear run gives Ex and Ey for the circular one.
    solver::NearRanges plane{-0.6, 0.6, 3, -0.4, 0.4, 3, 0, 0.8, 1};
    const Eigen::MatrixXd P = solver::nearfield_points(4, plane);
    Antenna lin(2, 1, 1), circ(2, 1, 3);
    circ.analysis.setCell(1, Value::row({-0.25, 0.75, -0.5, 1.0})); // centre (0.25, 0.25)
    solver::NearFieldInput a = request(lin), b = request(circ);
    a.cut = b.cut = 4;
    a.ranges = b.ranges = plane;
    const Value oa = solver::set_nearfield_array_core(a).analysis, ob = solver::set_nearfield_array_core(b).analysis;
    const Eigen::VectorXcd Ex = unitField(oa, 1, 1), Ey = unitField(oa, 1, 2);
    const cd j(0, 1);
    Eigen::VectorXcd E1(P.rows()), E2(P.rows());
    for (Eigen::Index q = 0; q < P.rows(); ++q) {
        // The azimuth is taken about the box centre, not the origin. For the point (0.6, 0.4) it
        // is atan2(0.15, 0.35), about 0.405 rad, where the origin would give 0.588, so using the
        // wrong centre changes the phases.
        const double phin = std::atan2(P(q, 1) - 0.25, P(q, 0) - 0.25);
        E1(q) = (Ex(q) - j * Ey(q)) * std::exp(-j * phin) / std::sqrt(2.0);
        E2(q) = (Ex(q) + j * Ey(q)) * std::exp(j * phin) / std::sqrt(2.0);
    }
    EXPECT_TRUE(close(unitField(ob, 1, 1), E1, 1e-13));
    EXPECT_TRUE(close(unitField(ob, 1, 2), E2, 1e-13));
    // On the axis through the centre the azimuth is 0.
    b.ranges = {0, 0.25, 1, 0, 0.25, 1, 0, 0.8, 1};
    a.ranges = b.ranges;
    const Value pa = solver::set_nearfield_array_core(a).analysis, pb = solver::set_nearfield_array_core(b).analysis;
    // At azimuth 0 both phase factors are 1, which leaves E1 = (Ex - j Ey) / sqrt(2).
    EXPECT_LT(std::abs(unitField(pb, 1, 1)(0) - (unitField(pa, 1, 1)(0) - j * unitField(pa, 1, 2)(0)) / std::sqrt(2.0)),
              1e-14 * std::abs(unitField(pa, 1, 1)(0)));
    // Code 3 on two surfaces: E1 is co-polar.
    EXPECT_EQ(ob.cell(8), Value(1));
    // Without the aperture box the circular components have no axis.
    b.analysis = Value::cellRow({Value()});
    EXPECT_THROW(solver::set_nearfield_array_core(b), platform::RuntimeError);
    a.analysis = Value::cellRow({Value()});
    // The linear run has to succeed with the same emptied record: the box is required only where
    // an azimuth is formed.
    EXPECT_NO_THROW(solver::set_nearfield_array_core(a));
}

TEST(NearField, LevelsAreRelativeToTheLargestSample) {
    const Antenna one(2, 1);
    solver::NearFieldInput in = request(one);
    in.spillover = true;
    const Value out = solver::set_nearfield_array_core(in).analysis;
    const Eigen::MatrixXd t = fieldTable(out);
    // Exact equality is meant, because the largest sample is measured against itself and its ratio
    // of 1 is 0 dB.
    EXPECT_EQ(std::max(t.col(0).maxCoeff(), t.col(2).maxCoeff()), 0.0);
    // Code 1: columns 1, 2 are the x component, 3, 4 the y component.
    const Eigen::VectorXcd Ex = unitField(out, 1, 1), Ey = unitField(out, 1, 2);
    // Both components share one reference, which keeps their relative strength. A sample a tenth
    // of emax reads -20 dB, and anything below a thousandth stays at the -60 floor.
    const double emax = std::max(Ex.cwiseAbs().maxCoeff(), Ey.cwiseAbs().maxCoeff());
    for (Eigen::Index q = 0; q < t.rows(); ++q) {
        EXPECT_NEAR(t(q, 0), std::max(20 * std::log10(std::abs(Ex(q)) / emax), -60.0), 1e-12);
        EXPECT_NEAR(t(q, 1), std::arg(Ex(q)), 1e-15);
        EXPECT_NEAR(t(q, 2), std::max(20 * std::log10(std::abs(Ey(q)) / emax), -60.0), 1e-12);
        EXPECT_NEAR(t(q, 3), std::arg(Ey(q)), 1e-15);
    }
    // Two equal sources: the same levels, since they are relative.
    const Antenna two = withSourceTwice(one);
    in = request(two);
    in.spillover = true;
    const Eigen::MatrixXd t2 = fieldTable(solver::set_nearfield_array_core(in).analysis);
    // Doubling the field doubles the reference too, so the ratios and the phases stay put and the
    // whole table can be compared.
    EXPECT_LT((t2 - t).cwiseAbs().maxCoeff(), 1e-12);
    // A field that is zero everywhere: -60 and phase 0 everywhere.
    const Antenna dark = feedOnly(2, 1, 1);
    // With no nonzero sample a plain ratio would be 0 / 0. A NaN from it would fail the equalities
    // below.
    const Eigen::MatrixXd tz = fieldTable(solver::set_nearfield_array_core(request(dark)).analysis);
    EXPECT_TRUE((tz.col(0).array() == -60).all() && (tz.col(2).array() == -60).all());
    EXPECT_TRUE((tz.col(1).array() == 0).all() && (tz.col(3).array() == 0).all());
}

TEST(NearField, FileDefinedAndApertureFeedTerms) {
    const Eigen::MatrixXd P = solver::nearfield_points(5, kPlane);
    Antenna a = feedOnly(1, 1, 1);
    // The pattern takes one unit vector per row. Its components differ, are complex and vary with
    // direction, so swapped columns or a wrong direction change the result.
    auto pattern = [](const Eigen::MatrixXd& u) {
        Eigen::MatrixXcd E(u.rows(), 3);
        for (Eigen::Index k = 0; k < u.rows(); ++k) E.row(k) << cd(u(k, 2), 0.1), cd(0.3 * u(k, 0), 0), cd(-u(k, 0), 0.2);
        return E;
    };
    solver::NearFieldInput in = request(a, solver::kFeedFile);
    in.spillover = true;
    in.sampledPattern = pattern;
    const Eigen::Vector3d F(0.07, 0.03, -0.1);
    Eigen::MatrixXcd e(P.rows(), 3);
    for (Eigen::Index q = 0; q < P.rows(); ++q) {
        const Eigen::Vector3d d = P.row(q).transpose() - F;
        const double R = d.norm();
        // The reference asks for one direction at a time, from the feed point to the observation
        // point, and then applies the spherical wave factor.
        e.row(q) = pattern(Eigen::MatrixXd((d / R).transpose())).row(0) * std::exp(cd(0, -2 * kPi / Antenna::kLambda * R)) / R;
    }
    Value out = solver::set_nearfield_array_core(in).analysis;
    EXPECT_TRUE(close(unitField(out, 1, 1), e.col(0), 1e-13));
    EXPECT_TRUE(close(unitField(out, 1, 2), e.col(1), 1e-13));

    // This changes the antenna's records, so the request is built again from them afterwards.
    useApertureFeed(a, Value::row({0, 0, 0}), Value::row({0.2, 1, 0}), 3);
    in = request(a, solver::kFeedAperture);
    in.spillover = true;
    out = solver::set_nearfield_array_core(in).analysis;
    // The reference is the solver's own aperture routine, so this part tests that its field
    // reaches the record, not the radiation formula.
    const Eigen::MatrixXcd ea = solver::apertureradiation(P, "near", a.surfacedata, a.feeddata);
    EXPECT_GT(ea.norm(), 0);
    EXPECT_TRUE(close(unitField(out, 1, 1), ea.col(0), 1e-13));
    EXPECT_TRUE(close(unitField(out, 1, 2), ea.col(1), 1e-13));
}

TEST(NearField, AnalysisRecord) {
    // Directly after a file-surface geometry OK the record holds the box alone.
    const Antenna a(2, 2, 4);
    solver::NearFieldInput in = request(a);
    in.analysis = Value::cellRow({Value::row({-1, 1, -0.5, 0.5})});
    const Value out = solver::set_nearfield_array_core(in).analysis;
    ASSERT_EQ(out.numel(), 9u);
    EXPECT_EQ(out.cell(1), Value::row({-1, 1, -0.5, 0.5}));
    // The record arrives with one cell. Cell 2 must still exist, to keep the later cells in place,
    // but stays empty because a near field needs no analysis frame.
    EXPECT_TRUE(out.cell(2).isEmpty());
    // The first number is 2 here and 1 in a far-field record; the second is the cut.
    EXPECT_EQ(out.cell(3), Value::row({2, 5}));
    EXPECT_EQ(out.cell(4), Value::row({-0.5, 0.5, 3, 0, 0.2, 1, 0.5, 1.2, 3}));
    EXPECT_EQ(fieldTable(out).rows(), 9);
    EXPECT_EQ(out.cell(6).numel(), 22u);
    EXPECT_EQ(out.cell(7), Value::ones(1, 2));
    EXPECT_EQ(out.cell(8), Value(feed::copolar_component(4, 2)));
    EXPECT_EQ(out.cell(9), a.feeddata.cell(13));
}

TEST(NearField, RefusedRequests) {
    struct Case {
        const char* name;
        // The antenna is passed along with the input so that a case can take coordinates from its
        // meshes.
        std::function<void(solver::NearFieldInput&, const Antenna&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"held axis with two points", [](solver::NearFieldInput& in, const Antenna&) { in.ranges.ny = 2; },
         "number of points must be 1"},
        {"blockage on one surface",
         [](solver::NearFieldInput& in, const Antenna&) {
             // Only the surface count in the record is lowered to 1; the antenna itself still has
             // two surfaces.
             in.surfacedata.setCell(2, Value(1.0));
             in.blockage = true;
         },
         "two or more surfaces"},
        {"file-defined feed without its pattern",
         [](solver::NearFieldInput& in, const Antenna&) {
             // Spill-over must be on, since the feed's pattern is needed only for its direct term.
             in.feedKind = solver::kFeedFile;
             in.spillover = true;
         },
         "pattern is not available"},
        {"a point at a triangle centroid",
         [](solver::NearFieldInput& in, const Antenna& a) {
             // meshes counts from 0, so this is surface 2, the last one, which radiates in every
             // switch setting. At a centroid the distance to that triangle's sample is zero and
             // the field is not finite.
             const Eigen::MatrixXd c = centroids(a.meshes[1]);
             in.cut = 3;
             in.ranges = {0, c(0, 0), 1, 0, c(0, 1), 1, 0, c(0, 2), 1};
         },
         "not a finite number at observation point 1 of 1"},
        {"no geometry", [](solver::NearFieldInput& in, const Antenna&) { in.surfacedata = Value(); }, "No geometry"},
    };
    for (const Case& c : cases) {
        // Each case gets a new antenna and request, so one case's change can't carry over to the
        // next.
        const Antenna a(2, 1);
        solver::NearFieldInput in = request(a);
        c.change(in, a);
        try {
            solver::set_nearfield_array_core(in);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const platform::RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

} // namespace
