#include "solver/set_farfield_array.hpp"

#include "solver/apertureradiation.hpp"
#include "solver/feedradiation.hpp"
#include "solver/set_sumhfield.hpp"

#include "antenna_fixture.hpp"
#include "designed_systems.hpp"
#include "focus_feed.hpp"

#include "feed/acoplo.hpp"
#include "feed/change_excitation.hpp"
#include "geometry/surface_record.hpp"

#include "platform/error.hpp"
#include "platform/text.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace solver_test;
constexpr double kDeg = 0.017453292519943295;

struct Pair {
    Eigen::VectorXcd E1, E2;
};

// The theta and phi components of E on the unit vectors of each direction,
// then the polarisation pair, written from their definitions.
Pair pairOf(const Eigen::MatrixXcd& E, const Eigen::VectorXd& th, const Eigen::VectorXd& ph, int pol) {
    Pair p{Eigen::VectorXcd(E.rows()), Eigen::VectorXcd(E.rows())};
    for (Eigen::Index k = 0; k < E.rows(); ++k) {
        const Eigen::Vector3cd thHat(std::cos(th(k)) * std::cos(ph(k)), std::cos(th(k)) * std::sin(ph(k)), -std::sin(th(k)));
        const Eigen::Vector3cd phHat(-std::sin(ph(k)), std::cos(ph(k)), 0);
        const cd Eth = (E.row(k) * thHat)(0), Eph = (E.row(k) * phHat)(0);
        const cd j(0, 1);
        if (pol <= 2) {
            p.E1(k) = std::cos(ph(k)) * Eth - std::sin(ph(k)) * Eph;
            p.E2(k) = std::sin(ph(k)) * Eth + std::cos(ph(k)) * Eph;
        } else {
            p.E1(k) = (Eth - j * Eph) * std::exp(-j * ph(k)) / std::sqrt(2.0);
            p.E2(k) = (Eth + j * Eph) * std::exp(j * ph(k)) / std::sqrt(2.0);
        }
    }
    return p;
}

::testing::AssertionResult close(const Eigen::VectorXcd& a, const Eigen::VectorXcd& e, double rel) {
    if (a.size() != e.size()) return ::testing::AssertionFailure() << "size " << a.size() << " vs " << e.size();
    const double err = (a - e).norm(), ref = e.norm();
    if (err <= rel * ref) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "relative error " << err / ref << " (|e| = " << ref << ")";
}

// A phi = 30 degree cut from theta -40 to 40 degrees in 9 directions.
struct Cut {
    Eigen::VectorXd th = Eigen::VectorXd::LinSpaced(9, -40 * kDeg, 40 * kDeg);
    Eigen::VectorXd ph = Eigen::VectorXd::Constant(9, 30 * kDeg);
    Eigen::MatrixXd r{9, 3};
    Cut() {
        for (int k = 0; k < 9; ++k) r.row(k) << std::sin(th(k)) * std::cos(ph(k)), std::sin(th(k)) * std::sin(ph(k)), std::cos(th(k));
    }
};

solver::FarFieldInput request(const Antenna& a, int feedKind = solver::kFeedCosqArray) {
    return farCutRequest(a, feedKind);
}

// Element frame of source s.
void setElementFrame(Antenna& a, std::size_t s, const Eigen::Matrix3d& F) {
    Value elements = a.feeddata.cell(11);
    elements.setCell(10 * s + 2, platform::fromMatrix(F));
    a.feeddata.setCell(11, elements);
}

Eigen::Matrix3d rotation(double ax, double ay, double az) {
    return (Eigen::AngleAxisd(az, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(ay, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(ax, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// An antenna whose stored fields are all zero, so that with spill-over on the
// result is the feed's direct radiation alone.
Antenna feedOnly(std::size_t nsurf, std::size_t nsource, int pol) {
    Antenna a(nsurf, nsource, pol);
    for (std::size_t j = 1; j <= a.incident.size(); ++j)
        for (std::size_t s = 1; s <= nsource; ++s) a.darken(j, s);
    return a;
}

TEST(FarField, TermsOfEachSwitchSetting) {
    const Cut cut;
    using Terms = std::function<Eigen::MatrixXcd(const Antenna&, std::size_t, const Eigen::MatrixXd&)>;
    auto feedTerm = [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
        return solver::feedradiation(r, static_cast<int>(s), a.feeddata);
    };
    struct Case {
        const char* name;
        std::size_t nsurf;
        bool spill, ptd, block;
        Terms expected;
    };
    const Case cases[] = {
        {"one surface, PO: trimmed", 1, false, false, false,
         [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) { return a.farPO(1, 1, s, r, true); }},
        {"one surface, PO + PTD: whole list and rim", 1, false, true, false,
         [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
             return Eigen::MatrixXcd(a.farPO(1, 1, s, r, false) + a.farPTD(1, s, r));
         }},
        {"two surfaces, switches off: the last surface only", 2, false, false, false,
         [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) { return a.farPO(2, 2, s, r, true); }},
        // A rim term corrects its own surface's PO field: without that field
        // it is not radiated either.
        {"two surfaces, PTD, no spill-over: the last surface with its rim", 2, false, true, false,
         [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
             return Eigen::MatrixXcd(a.farPO(2, 2, s, r, false) + a.farPTD(2, s, r));
         }},
        {"three surfaces, PTD, no spill-over: the last surface with its rim", 3, false, true, false,
         [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
             return Eigen::MatrixXcd(a.farPO(3, 3, s, r, false) + a.farPTD(3, s, r));
         }},
        {"two surfaces, spill-over: both surfaces and the feed", 2, true, false, false,
         [&](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
             return Eigen::MatrixXcd(a.farPO(1, 1, s, r, true) + a.farPO(2, 2, s, r, true) + feedTerm(a, s, r));
         }},
        {"two surfaces, everything: blockage trimmed with PTD on", 2, true, true, true,
         [&](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
             return Eigen::MatrixXcd(a.farPO(1, 1, s, r, false) + a.farPTD(1, s, r) + a.farPO(2, 2, s, r, false) +
                                     a.farPTD(2, s, r) + feedTerm(a, s, r) + a.farPO(1, 3, s, r, true));
         }},
        {"three surfaces, blockage only: surface 2 lit by the back row", 3, false, false, true,
         [](const Antenna& a, std::size_t s, const Eigen::MatrixXd& r) {
             return Eigen::MatrixXcd(a.farPO(3, 3, s, r, true) + a.farPO(2, 4, s, r, true));
         }},
    };
    for (const Case& c : cases) {
        const Antenna a(c.nsurf, 2);
        solver::FarFieldInput in = request(a);
        in.spillover = c.spill;
        in.ptd = c.ptd;
        in.blockage = c.block;
        const Value out = solver::set_farfield_array_core(in).analysis;
        for (std::size_t s = 1; s <= 2; ++s) {
            const Pair e = pairOf(c.expected(a, s, cut.r), cut.th, cut.ph, 1);
            EXPECT_TRUE(close(unitField(out, s, 1), e.E1, 1e-12)) << c.name << ", source " << s;
            EXPECT_TRUE(close(unitField(out, s, 2), e.E2, 1e-12)) << c.name << ", source " << s;
        }
    }
}

// A Cassegrain system (f = 10, D = 20 wavelengths) whose main reflector's
// currents include the subreflector's rim field. With spill-over off the
// subreflector radiates nothing directly, neither its PO field nor the rim
// term that corrects it: the far field is that of the main reflector's
// currents and rim alone, and the beam is that of the whole system. Each
// claim is a comparison of runs whose records differ in one term.
TEST(FarField, WithoutSpillOverTheSubreflectorRimRadiatesOnlyThroughTheMainReflector) {
    const FocusFeed lit = focusFeed(centredCassegrain(10, 20, 12, 6), 1.0);
    solver::SolverHooks hooks;
    hooks.ptdOn = [] { return true; };
    const Value surfacedata = solver::set_sumhfield(lit.surfacedata, lit.feeddata, hooks);
    const int n = 181;

    solver::FarFieldInput in;
    in.cut = 1;
    in.ranges = {0, 0, 1, -90, 90, double(n)};
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.feeddata = feed::acoplo_core(lit.feeddata).feeddata;
    in.feedKind = solver::kFeedCosq;
    in.ptd = true;
    auto farCut = [&](const Value& surfaces, bool spillover) {
        solver::FarFieldInput run = in;
        run.surfacedata = surfaces;
        run.spillover = spillover;
        const Value out = solver::set_farfield_array_core(run).analysis;
        return Pair{unitField(out, 1, 1), unitField(out, 1, 2)};
    };
    // The record with surface row j's stored field (the one its currents
    // and its rim term are formed from) set to zero.
    auto darkened = [&](std::size_t j) {
        Value rec = surfacedata;
        Value inc = rec.cell(geometry::surfacedata::kIncident);
        const Eigen::Index m = platform::toComplexMatrix(inc.cell(Dims{j, 1, 1})).rows();
        inc.setCell(Dims{j, 1, 1}, Value::complexZeros(static_cast<std::size_t>(m), 3));
        rec.setCell(geometry::surfacedata::kIncident, inc);
        return rec;
    };
    // The record with surface row j's rim list emptied: no edge term.
    auto withoutRim = [&](std::size_t j) {
        Value rec = surfacedata;
        Value rows = rec.cell(geometry::surfacedata::kSurface);
        rows.setCell(j, geometry::surface_col::kRim, Value::cellRow({Value::zeros(1, 0), Value::zeros(0, 2)}));
        rec.setCell(geometry::surfacedata::kSurface, rows);
        return rec;
    };

    const Pair system = farCut(surfacedata, false);
    ASSERT_GT(system.E1.norm(), 0.0);
    // Nothing of the subreflector's own field reaches the far field ...
    const Pair subDark = farCut(darkened(1), false);
    EXPECT_TRUE(close(subDark.E1, system.E1, 1e-13));
    EXPECT_TRUE(close(subDark.E2, system.E2, 1e-13));
    // ... the main reflector's is all of it ...
    const Pair mainDark = farCut(darkened(2), false);
    EXPECT_LE(mainDark.E1.norm() + mainDark.E2.norm(), 1e-13 * system.E1.norm());
    // ... its rim term included: far out, where the PO field is weak, it
    // moves the levels.
    const Pair mainNoRim = farCut(withoutRim(2), false);
    EXPECT_GT((mainNoRim.E1 - system.E1).head(31).norm(), 0.1 * system.E1.head(31).norm());

    // The subreflector's rim term on its own (spill-over on, with and
    // without that rim) would have raised the far-out levels (theta -90 to
    // -60 degrees) markedly, and left the beam alone.
    const Eigen::VectorXcd subRim = farCut(surfacedata, true).E1 - farCut(withoutRim(1), true).E1;
    ASSERT_GT(subRim.norm(), 0.0);
    const Eigen::VectorXcd withSubRim = system.E1 + subRim;
    const double farOut = system.E1.head(31).norm(), farOutWithSubRim = withSubRim.head(31).norm();
    EXPECT_GT(std::abs(20 * std::log10(farOutWithSubRim / farOut)), 1.0);
    EXPECT_LT(std::abs(20 * std::log10(std::abs(withSubRim(90)) / std::abs(system.E1(90)))), 0.05);
}

// A long cut is computed in blocks with the progress dialog moving between
// them; the blocks give the same field as the whole.
TEST(FarField, LongCutsShowProgressAndKeepTheirField) {
    const int n = 601;
    Eigen::VectorXd th = Eigen::VectorXd::LinSpaced(n, -60 * kDeg, 60 * kDeg);
    Eigen::VectorXd ph = Eigen::VectorXd::Constant(n, 30 * kDeg);
    Eigen::MatrixXd r(n, 3);
    for (int k = 0; k < n; ++k)
        r.row(k) << std::sin(th(k)) * std::cos(ph(k)), std::sin(th(k)) * std::sin(ph(k)), std::cos(th(k));
    const Antenna a(2, 2);
    solver::FarFieldInput in = request(a);
    in.ranges = {0, 30, 1, -60, 60, double(n)};
    in.spillover = true;
    in.ptd = true;
    in.blockage = true;
    RecordingProgress progress;
    Value out;
    {
        const FixedThreads four(4);
        ProgressInstalled installed(progress);
        out = solver::set_farfield_array_core(in).analysis;
    }
    for (std::size_t s = 1; s <= 2; ++s) {
        const Eigen::MatrixXcd field = a.farPO(1, 1, s, r, false) + a.farPTD(1, s, r) + a.farPO(2, 2, s, r, false) +
                                       a.farPTD(2, s, r) + solver::feedradiation(r, int(s), a.feeddata) +
                                       a.farPO(1, 3, s, r, true);
        const Pair e = pairOf(field, th, ph, 1);
        EXPECT_TRUE(close(unitField(out, s, 1), e.E1, 1e-12)) << "source " << s;
        EXPECT_TRUE(close(unitField(out, s, 2), e.E2, 1e-12)) << "source " << s;
    }
    // Several steps per source and term, not one at the end.
    EXPECT_GT(expectOneProgressRun(progress, "Calculating far fields"), 2u * 4u);
    // The table, made after the last block, moves the bar once more.
    ASSERT_GE(progress.events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(progress.events.end() - 3, progress.events.end()),
              (std::vector<std::string>{"bar 1", "bar 1", "close"}));
}

TEST(FarField, LinearPairAtPhiZeroAndNinety) {
    // A feed turned 20 degrees about z, so both spherical components are
    // present in every direction.
    Antenna a = feedOnly(1, 1, 1);
    setElementFrame(a, 1, rotation(0, 0, 20 * kDeg));
    for (double phi : {0.0, 90.0}) {
        solver::FarFieldInput in = request(a, solver::kFeedCosq);
        in.ranges = {0, phi, 1, 5, 60, 12};
        in.spillover = true;
        const Value out = solver::set_farfield_array_core(in).analysis;
        const solver::FarGrid g = solver::farfield_grid(1, in.ranges, Eigen::Matrix3d::Identity());
        const Eigen::MatrixXcd E = solver::feedradiation(g.r, 1, a.feeddata);
        const Eigen::VectorXcd E1 = unitField(out, 1, 1), E2 = unitField(out, 1, 2);
        for (Eigen::Index k = 0; k < g.r.rows(); ++k) {
            const double th = (5.0 + 5.0 * static_cast<double>(k)) * kDeg, ph = phi * kDeg;
            const Eigen::Vector3cd thHat(std::cos(th) * std::cos(ph), std::cos(th) * std::sin(ph), -std::sin(th));
            const Eigen::Vector3cd phHat(-std::sin(ph), std::cos(ph), 0);
            const cd Eth = (E.row(k) * thHat)(0), Eph = (E.row(k) * phHat)(0);
            ASSERT_GT(std::abs(Eph), 0.1 * std::abs(Eth));
            const cd w1 = phi == 0 ? Eth : -Eph, w2 = phi == 0 ? Eph : Eth;
            EXPECT_LT(std::abs(E1(k) - w1), 1e-14 * std::abs(Eth)) << "phi " << phi << " row " << k;
            EXPECT_LT(std::abs(E2(k) - w2), 1e-14 * std::abs(Eth)) << "phi " << phi << " row " << k;
        }
    }
}

TEST(FarField, CopolarColumnsForEveryCodeAndSurfaceCount) {
    struct Case {
        int pol;
        std::size_t nsurf;
        int copolar; // 1: E1 in columns 1 and 2
    };
    const Case cases[] = {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 2, 2}, {2, 3, 2},
                          {3, 1, 2}, {3, 2, 1}, {3, 3, 2}, {4, 1, 1}, {4, 2, 2}, {4, 3, 1}};
    for (const Case& c : cases) {
        Antenna a = feedOnly(c.nsurf, 1, c.pol);
        setElementFrame(a, 1, rotation(0.1, -0.2, 0.3)); // both components present
        solver::FarFieldInput in = request(a, solver::kFeedCosq);
        in.cut = 4;
        in.ranges = {0, 180, 5, 20, 160, 4};
        in.spillover = true;
        const Value out = solver::set_farfield_array_core(in).analysis;
        EXPECT_EQ(out.cell(8).scalar(), c.copolar) << "code " << c.pol << ", " << c.nsurf << " surfaces";
        const Eigen::MatrixXd t = fieldTable(out);
        const Eigen::VectorXcd co = unitField(out, 1, c.copolar == 1 ? 1 : 2);
        const Eigen::VectorXcd cross = unitField(out, 1, c.copolar == 1 ? 2 : 1);
        for (Eigen::Index k = 0; k < t.rows(); ++k) {
            auto level = [](cd z) { return std::max(20 * std::log10(std::abs(z) * Antenna::kGcons), -60.0); };
            auto phase = [](cd z) { return z == cd(0, 0) ? 0.0 : std::arg(z); };
            EXPECT_NEAR(t(k, 0), level(co(k)), 1e-12);
            EXPECT_NEAR(t(k, 1), phase(co(k)), 1e-12);
            EXPECT_NEAR(t(k, 2), level(cross(k)), 1e-12);
            EXPECT_NEAR(t(k, 3), phase(cross(k)), 1e-12);
        }
    }
}

TEST(FarField, CircularPairOfACircularFeed) {
    // Code 3 along the axis of an on-axis feed is all E1; the code-3 rule
    // puts E2 in the co-polar columns on a single reflector.
    const Antenna a = feedOnly(1, 1, 3);
    solver::FarFieldInput in = request(a, solver::kFeedCosq);
    in.ranges = {0, 40, 1, 0, 30, 4};
    in.spillover = true;
    const Value out = solver::set_farfield_array_core(in).analysis;
    const Eigen::VectorXcd E1 = unitField(out, 1, 1), E2 = unitField(out, 1, 2);
    for (Eigen::Index k = 0; k < 4; ++k) EXPECT_LT(std::abs(E2(k)), 1e-14 * std::abs(E1(k)));
    const Eigen::MatrixXd t = fieldTable(out);
    EXPECT_EQ(t(0, 0), -60.0);
    EXPECT_NEAR(t(0, 2), 20 * std::log10(Antenna::kGcons), 1e-12); // unit pattern on the axis
}

TEST(FarField, SourcesAddAndLevelsAreFlooredGains) {
    Antenna one(2, 1);
    // The same source twice.
    const Antenna two = withSourceTwice(one);
    solver::FarFieldInput in1 = request(one), in2 = request(two);
    in1.spillover = in2.spillover = true;
    const solver::FarFieldOutput o1 = solver::set_farfield_array_core(in1), o2 = solver::set_farfield_array_core(in2);
    const Eigen::MatrixXd t1 = fieldTable(o1.analysis), t2 = fieldTable(o2.analysis);
    for (Eigen::Index k = 0; k < t1.rows(); ++k) {
        for (int c : {0, 2}) {
            if (t1(k, c) > -50) {
                EXPECT_NEAR(t2(k, c) - t1(k, c), 20 * std::log10(2.0), 1e-10);
            }
        }
        for (int c : {1, 3}) EXPECT_NEAR(t2(k, c), t1(k, c), 1e-12);
    }
    // The maximum gain is the largest level of either column, as text.
    const double mx = std::max(t2.col(0).maxCoeff(), t2.col(2).maxCoeff());
    EXPECT_EQ(o2.gaindbi, mx);
    // Shown in the short form: at most five digits after the point, and
    // reading back to the level within half a unit of the last digit.
    EXPECT_NEAR(platform::str2double(o2.gaindbiText), mx, 0.5e-4 * std::max(1.0, std::abs(mx)));
    EXPECT_LE(o2.gaindbiText.size(), 11u) << o2.gaindbiText;
    EXPECT_EQ(o2.analysis.cell(7), Value::ones(1, 2));
    EXPECT_GE(t2.col(0).minCoeff(), -60.0);
    EXPECT_GE(t2.col(2).minCoeff(), -60.0);

    // A field that is zero everywhere: -60 and phase 0 in every row.
    Antenna dark = feedOnly(1, 1, 1);
    const solver::FarFieldOutput z = solver::set_farfield_array_core(request(dark));
    const Eigen::MatrixXd tz = fieldTable(z.analysis);
    EXPECT_TRUE((tz.col(0).array() == -60).all() && (tz.col(2).array() == -60).all());
    EXPECT_TRUE((tz.col(1).array() == 0).all() && (tz.col(3).array() == 0).all());
    EXPECT_EQ(z.gaindbiText, "-60");
}

TEST(FarField, UvPointsOutsideVisibleSpaceStayAtTheFloor) {
    Antenna a = feedOnly(1, 1, 1);
    // A feed looking along +x, strongest towards the horizon of the u-v plane.
    Eigen::Matrix3d F;
    F << 0, 0, 1, 0, 1, 0, -1, 0, 0;
    setElementFrame(a, 1, F);
    solver::FarFieldInput in = request(a, solver::kFeedCosq);
    in.cut = 3;
    in.ranges = {0.1, 1.2, 5, 0, 0.9, 4};
    in.spillover = true;
    const solver::FarFieldOutput out = solver::set_farfield_array_core(in);
    const solver::FarGrid g = solver::farfield_grid(3, in.ranges, Eigen::Matrix3d::Identity());
    const Eigen::MatrixXd t = fieldTable(out.analysis);
    const Eigen::VectorXcd E1 = unitField(out.analysis, 1, 1), E2 = unitField(out.analysis, 1, 2);
    double visibleMax = -60;
    int outside = 0;
    for (Eigen::Index k = 0; k < t.rows(); ++k) {
        if (g.r(k, 0) * g.r(k, 0) + g.r(k, 1) * g.r(k, 1) > 1) {
            ++outside;
            EXPECT_EQ(t.row(k), Eigen::RowVector4d(-60, 0, -60, 0)) << k;
            EXPECT_EQ(E1(k), cd(0, 0));
            EXPECT_EQ(E2(k), cd(0, 0));
        } else {
            visibleMax = std::max({visibleMax, t(k, 0), t(k, 2)});
            EXPECT_GT(std::max(t(k, 0), t(k, 2)), -60) << k;
        }
    }
    EXPECT_EQ(outside, 7);
    EXPECT_EQ(out.gaindbi, visibleMax);
}

TEST(FarField, TurnedAnalysisFrameSeesTheTurnedAntennaAsTheOriginal) {
    // Turning the feed and the analysis frame together leaves every cut,
    // polarisation included, as it was.
    const Eigen::Matrix3d R = rotation(0.4, -0.3, 1.1);
    const Eigen::Matrix3d Ff = rotation(0.1, 0.2, 0.35);
    Antenna a = feedOnly(1, 1, 2), b = feedOnly(1, 1, 2);
    setElementFrame(a, 1, Ff);
    setElementFrame(b, 1, R * Ff);
    Value elements = b.feeddata.cell(11);
    elements.setCell(11, platform::fromMatrix(Eigen::Vector3d(R * platform::toVector3(elements.cell(11)))));
    b.feeddata.setCell(11, elements);
    b.analysis.setCell(2, platform::fromMatrix(R));
    for (int cut : {1, 2}) {
        solver::FarFieldInput ia = request(a, solver::kFeedCosq), ib = request(b, solver::kFeedCosq);
        ia.cut = ib.cut = cut;
        ia.ranges = ib.ranges = cut == 1 ? solver::FarRanges{0, 25, 1, -60, 60, 13} : solver::FarRanges{0, 360, 13, 0, 35, 1};
        ia.spillover = ib.spillover = true;
        const Value oa = solver::set_farfield_array_core(ia).analysis, ob = solver::set_farfield_array_core(ib).analysis;
        for (std::size_t c : {1, 2}) EXPECT_TRUE(close(unitField(ob, 1, c), unitField(oa, 1, c), 1e-12)) << cut;
        // The frame is read, never written.
        EXPECT_EQ(ob.cell(2), platform::fromMatrix(R));
    }
}

TEST(FarField, FileDefinedAndApertureFeedTerms) {
    const Cut cut;
    // File-defined: the sampled pattern (feed at the origin) moved to the
    // feed point of element 1.
    Antenna a = feedOnly(1, 1, 1);
    auto pattern = [](const Eigen::MatrixXd& r) {
        Eigen::MatrixXcd E(r.rows(), 3);
        for (Eigen::Index k = 0; k < r.rows(); ++k) E.row(k) << cd(r(k, 2), 0.1), cd(0.3 * r(k, 0), 0), cd(-r(k, 0), 0.2);
        return E;
    };
    solver::FarFieldInput in = request(a, solver::kFeedFile);
    in.spillover = true;
    in.sampledPattern = pattern;
    Eigen::MatrixXcd expected = pattern(cut.r);
    const Eigen::Vector3d F(0.07, 0.03, -0.1);
    for (Eigen::Index k = 0; k < 9; ++k)
        expected.row(k) *= std::exp(cd(0, 2 * kPi / Antenna::kLambda * cut.r.row(k).dot(F)));
    Value out = solver::set_farfield_array_core(in).analysis;
    Pair e = pairOf(expected, cut.th, cut.ph, 1);
    EXPECT_TRUE(close(unitField(out, 1, 1), e.E1, 1e-12));
    EXPECT_TRUE(close(unitField(out, 1, 2), e.E2, 1e-12));
    in.sampledPattern = nullptr;
    EXPECT_THROW(solver::set_farfield_array_core(in), platform::RuntimeError);

    // Aperture: one electric current element facing +z from the feed point.
    useApertureFeed(a, Value::row({1, 0.5, 0}), Value::row({0, 0, 0}), 2);
    in = request(a, solver::kFeedAperture);
    in.spillover = true;
    out = solver::set_farfield_array_core(in).analysis;
    e = pairOf(solver::apertureradiation(cut.r, "far_", a.surfacedata, a.feeddata), cut.th, cut.ph, 1);
    EXPECT_GT(e.E1.norm(), 0);
    EXPECT_TRUE(close(unitField(out, 1, 1), e.E1, 1e-12));
    EXPECT_TRUE(close(unitField(out, 1, 2), e.E2, 1e-12));
}

TEST(FarField, AnalysisRecord) {
    const Antenna a(2, 2, 3);
    solver::FarFieldInput in = request(a);
    in.cut = 3;
    in.ranges = {-0.2, 0.2, 3, -0.1, 0.1, 2};
    in.analysis = Value::cellRow({Value::row({1, 2, 3, 4}), Value("kept as found")});
    const Value out = solver::set_farfield_array_core(in).analysis;
    ASSERT_EQ(out.numel(), 9u);
    EXPECT_EQ(out.cell(1), Value::row({1, 2, 3, 4}));
    EXPECT_EQ(out.cell(2), Value("kept as found"));
    EXPECT_EQ(out.cell(3), Value::row({1, 3}));
    EXPECT_EQ(out.cell(4), Value::row({-0.2, 0.2, 3, -0.1, 0.1, 2}));
    EXPECT_EQ(fieldTable(out).rows(), 6);
    EXPECT_EQ(fieldTable(out).cols(), 4);
    EXPECT_EQ(out.cell(6).numel(), 22u);
    for (std::size_t c : {1u, 2u, 3u, 13u}) EXPECT_TRUE(out.cell(6).cell(c).isEmpty()) << c;
    EXPECT_EQ(unitField(out, 2, 2).size(), 6);
    EXPECT_EQ(out.cell(7), Value::ones(1, 2));
    EXPECT_EQ(out.cell(8), Value(feed::copolar_component(3, 2)));
    EXPECT_EQ(out.cell(9), a.feeddata.cell(13));
    // The unused ranges of a cut are stored as given.
    in.cut = 1;
    in.ranges = {123, 0, 7, 0, 10, 3};
    in.analysis = a.analysis;
    EXPECT_EQ(solver::set_farfield_array_core(in).analysis.cell(4), Value::row({123, 0, 7, 0, 10, 3}));
}

TEST(FarField, ResultDoesNotDependOnTheThreadCount) {
    // Beta = 0 (+x) runs along the x edges of the plates' rims: their edge
    // terms give no field along their own line, so the grid is finite.
    const Antenna a(2, 2);
    solver::FarFieldInput in = request(a);
    in.cut = 4;
    in.ranges = {0, 360, 9, 0, 180, 7};
    in.spillover = in.blockage = in.ptd = true;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const Value one = solver::set_farfield_array_core(in).analysis;
    omp_set_num_threads(3);
    const Value three = solver::set_farfield_array_core(in).analysis;
    omp_set_num_threads(threads);
    EXPECT_TRUE(one == three);
}

TEST(FarField, RefusedRequests) {
    struct Case {
        const char* name;
        std::function<void(solver::FarFieldInput&)> change;
        const char* message; // part of the error text
    };
    const Case cases[] = {
        {"count 0", [](solver::FarFieldInput& in) { in.ranges.nv = 0; }, "whole number of at least 1"},
        {"blockage on one surface",
         [](solver::FarFieldInput& in) {
             in.surfacedata.setCell(2, Value(1.0));
             in.blockage = true;
         },
         "two or more surfaces"},
        {"spill-over without a feed",
         [](solver::FarFieldInput& in) {
             in.spillover = true;
             in.feedKind = 0;
         },
         "No feed is defined"},
        {"missing currents of a source",
         [](solver::FarFieldInput& in) { in.feeddata.setCell(12, Value(3.0)); }, "currents are missing"},
        {"no analysis frame for a phi cut", [](solver::FarFieldInput& in) { in.analysis = Value::cellRow({Value()}); },
         "analysis frame"},
        {"no normalisation", [](solver::FarFieldInput& in) { in.feeddata.setCell(4, Value()); }, "normalisation"},
        {"not a finite field",
         [](solver::FarFieldInput& in) {
             // The untrimmed PO of PTD keeps a NaN field row.
             Value inc = in.surfacedata.cell(3);
             Eigen::MatrixXcd H = platform::toComplexMatrix(inc.cell(Dims{2, 1, 1}));
             H(3, 1) = std::numeric_limits<double>::quiet_NaN();
             inc.setCell(Dims{2, 1, 1}, platform::fromMatrix(H));
             in.surfacedata.setCell(3, inc);
             in.ptd = true;
         },
         "not a finite number at observation direction"},
    };
    for (const Case& c : cases) {
        const Antenna a(2, 2);
        solver::FarFieldInput in = request(a);
        c.change(in);
        try {
            solver::set_farfield_array_core(in);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const platform::RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

} // namespace
