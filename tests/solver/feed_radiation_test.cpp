/*
 * Checks the field radiated by a feed, first as a cos-q element and then as a flat aperture of
 * triangles carrying electric and magnetic currents. The direct calls are compared with closed
 * formulas or with the triangle kernels, on the axis, in and off the principal planes and behind
 * the source. The tests by name store the same kind of records in the UserData of hidden controls
 * and demand the same numbers as the direct calls. For these, the window and its holders must
 * exist and hold their records before a function is called.
 */
#include "solver/apertureradiation.hpp"
#include "solver/feedradiation.hpp"
#include "solver/set_sumhfield_window.hpp"
#include "solver/trian_far_j.hpp"
#include "solver/trian_near_he.hpp"

#include "helpers.hpp"

#include "platform/eigen.hpp"
#include "platform/graphics/graphics.hpp"

#include <gtest/gtest.h>

namespace {

using namespace solver_test;
using platform::Value;
namespace g = platform::graphics;

// A frame whose z column is the given unit vector.
Eigen::Matrix3d frameAlong(const Eigen::Vector3d& z) {
    // With U the chosen coordinate axis, (U x z) x z = z (U . z) - U, so -x is U projected onto
    // the plane across z and scaled to length 1. U becomes the y axis once |z(0)| reaches 0.9,
    // because the projection of the x axis shrinks towards 0 as z nears it and normalizing it
    // would lose accuracy.
    const Eigen::Vector3d x = (std::abs(z(0)) < 0.9 ? Eigen::Vector3d::UnitX() : Eigen::Vector3d::UnitY())
                                  .cross(z)
                                  .cross(z)
                                  .normalized();
    Eigen::Matrix3d f;
    f.col(0) = -x;
    // z x (-x) completes a right-handed set, which holds only if z has length 1, as z is stored
    // without being normalized. For z = (0, 0, 1) the frame comes out as the identity.
    f.col(1) = z.cross(-x);
    f.col(2) = z;
    return f;
}

solver::CosqElement element(const Eigen::Matrix3d& frame, const Eigen::Vector3d& feed, double qo, double qt) {
    solver::CosqElement e;
    e.frame = frame;
    e.feed = feed;
    e.qOff = qo;
    e.qTra = qt;
    return e;
}

// A feed record (wavelength 0.3) whose element cell holds element n, the
// elements before it left unfilled.
Value cosqFeedRecord(const Eigen::Matrix3d& frame, const Eigen::Vector3d& feed, int n, double qo, double qt, int pol) {
    // Element n owns the ten slots after 10 n. For n = 2 the feed point goes to slot 21, the frame
    // to 22 and the pair (qo, qt) to 27, in a cell of 30 slots.
    const std::size_t base = 10 * static_cast<std::size_t>(n);
    Value cellv = Value::cellArray(1, base + 10);
    cellv.setCell(base + 1, platform::fromMatrix(feed));
    cellv.setCell(base + 2, platform::fromMatrix(frame));
    cellv.setCell(base + 7, Value::row({qo, qt}));
    Value feeddata = Value::cellArray(1, 13);
    feeddata.setCell(2, Value(0.3));
    feeddata.setCell(3, Value(pol));
    feeddata.setCell(11, cellv);
    return feeddata;
}

TEST(FeedRadiation, UnitAmplitudeOnTheAxis) {
    const Eigen::Matrix3d f = frameAlong(Eigen::Vector3d(0.3, -0.2, 0.9).normalized());
    const solver::CosqElement e = element(f, Eigen::Vector3d::Zero(), 7.3, 11.1);
    // The direction is the frame's own z column. With the feed at the origin the position phase is
    // 1, so the bare polarization vector is left to compare.
    const Eigen::MatrixXd axis = f.col(2).transpose();
    const Eigen::Vector3cd x = f.col(0).cast<cd>(), y = f.col(1).cast<cd>();
    // Codes 3 and 4 add the two axes a quarter period apart, and the division by sqrt 2 keeps
    // their length at 1 like that of codes 1 and 2.
    const Eigen::Vector3cd expected[4] = {x, y, (x + cd(0, 1) * y) / std::sqrt(2.0), (x - cd(0, 1) * y) / std::sqrt(2.0)};
    for (int pol = 1; pol <= 4; ++pol)
        EXPECT_TRUE(rowsNear(solver::feedradiation(axis, 1.0, pol, e), Eigen::MatrixXcd(expected[pol - 1].transpose()),
                             1e-12))
            << "pol " << pol;
}

TEST(FeedRadiation, NothingBehindTheElement) {
    const Eigen::Matrix3d f = frameAlong(Eigen::Vector3d(0, 0, 1));
    const solver::CosqElement e = element(f, Eigen::Vector3d(0.1, 0.2, 0.3), 6.5, 2.7); // non-integer exponents
    Eigen::MatrixXd p(3, 3);
    // The cosines to the axis are -1, 0 and -0.8: straight back, exactly sideways and obliquely
    // back. std::pow of a negative cosine with a non-integer exponent is NaN, so the back
    // half-space has to be cut off before the power can spoil the result; isZero(0.0) fails on NaN
    // as on any nonzero value.
    p << 0, 0, -1, 1, 0, 0, 0.6, 0, -0.8;
    for (int pol = 1; pol <= 4; ++pol) {
        const Eigen::MatrixXcd Es = solver::feedradiation(p, 1.0, pol, e);
        EXPECT_TRUE(Es.isZero(0.0)) << "pol " << pol; // exactly 0, never NaN
    }
    // The polarization code must lie in 1 to 4; anything else is an error and not a zero field.
    EXPECT_THROW(solver::feedradiation(p, 1.0, 5, e), platform::RuntimeError);
    // No directions give a result with no rows, without an error.
    EXPECT_EQ(solver::feedradiation(Eigen::MatrixXd(0, 3), 1.0, 1, e).rows(), 0);
}

TEST(FeedRadiation, CosQInThePrincipalPlanes) {
    const Eigen::Matrix3d f = Eigen::Matrix3d::Identity();
    const double qo = 4.0, qt = 9.0;
    const solver::CosqElement e = element(f, Eigen::Vector3d::Zero(), qo, qt);
    for (double th : {0.2, 0.7, 1.3}) {
        Eigen::MatrixXd p(2, 3);
        // Row 0 lies in the frame's x-z plane, where qo rules, and row 1 in its y-z plane, where
        // qt does. At th = 0.7 the cosine is 0.765, so codes 1 and 2 must give 0.765^4 = 0.342 and
        // 0.765^9 = 0.090.
        p << std::sin(th), 0, std::cos(th), 0, std::sin(th), std::cos(th); // phi = 0 and 90 degrees
        for (int pol = 1; pol <= 2; ++pol) {
            const Eigen::MatrixXcd Es = solver::feedradiation(p, 1.0, pol, e);
            EXPECT_NEAR(Es.row(0).norm(), std::pow(std::cos(th), qo), 1e-12);
            EXPECT_NEAR(Es.row(1).norm(), std::pow(std::cos(th), qt), 1e-12);
        }
        // The circular codes use qo in both planes, so row 1 falls off as row 0 does and qt has no
        // influence.
        for (int pol = 3; pol <= 4; ++pol) {
            const Eigen::MatrixXcd Es = solver::feedradiation(p, 1.0, pol, e);
            EXPECT_NEAR(Es.row(0).norm(), std::pow(std::cos(th), qo), 1e-12);
            EXPECT_NEAR(Es.row(1).norm(), std::pow(std::cos(th), qo), 1e-12);
        }
    }
}

// Off the principal planes the pattern is, on the element's own theta-hat
// and phi-hat (C_off = cos^q_off, C_tra = cos^q_tra):
//   code 1: E_theta = C_off cos phi,            E_phi = -C_tra sin phi
//   code 2: E_theta = C_tra sin phi,            E_phi = C_off cos phi
//   code 3: E_theta = C_off e^{+j phi} / sqrt2, E_phi = j C_off e^{+j phi} / sqrt2
//   code 4: E_theta = C_off e^{-j phi} / sqrt2, E_phi = -j C_off e^{-j phi} / sqrt2
// with no radial part, in a tilted frame and with unequal, non-integer
// exponents.
TEST(FeedRadiation, ThetaPhiComponentsOffThePrincipalPlanes) {
    const Eigen::Matrix3d f = frameAlong(Eigen::Vector3d(-0.2, 0.4, 0.8).normalized());
    const double qo = 3.7, qt = 8.2;
    const solver::CosqElement e = element(f, Eigen::Vector3d::Zero(), qo, qt);
    const cd j(0, 1);
    for (const double th : {0.35, 0.9, 1.4})
        for (const double ph : {0.5, 2.2, -2.6, -0.8}) {
            // The direction is built from the frame's columns, so theta and phi are the element's
            // own angles although the frame is tilted. The four phi values fall in four different
            // quadrants, so a wrong sign of sin phi or cos phi cannot cancel out.
            const Eigen::Vector3d u = std::sin(th) * std::cos(ph) * f.col(0) + std::sin(th) * std::sin(ph) * f.col(1) +
                                      std::cos(th) * f.col(2);
            const Eigen::Vector3d thHat = std::cos(th) * std::cos(ph) * f.col(0) +
                                          std::cos(th) * std::sin(ph) * f.col(1) - std::sin(th) * f.col(2);
            // phi-hat has no z part, whatever theta is; together with theta-hat and u it forms a
            // right-handed set.
            const Eigen::Vector3d phHat = -std::sin(ph) * f.col(0) + std::cos(ph) * f.col(1);
            const double co = std::pow(std::cos(th), qo), ct = std::pow(std::cos(th), qt);
            const cd ep = std::exp(j * ph) / std::sqrt(2.0), em = std::exp(-j * ph) / std::sqrt(2.0);
            // Rows follow the polarization code less 1; the columns are the theta and phi
            // components.
            const cd want[4][2] = {{co * std::cos(ph), -ct * std::sin(ph)},
                                   {ct * std::sin(ph), co * std::cos(ph)},
                                   {co * ep, j * co * ep},
                                   {co * em, -j * co * em}};
            for (int pol = 1; pol <= 4; ++pol) {
                const Eigen::MatrixXcd Es = solver::feedradiation(u.transpose(), 1.0, pol, e);
                // All three Cartesian components are compared, so a radial part in the computed
                // field would fail here too.
                const Eigen::Vector3cd expected =
                    want[pol - 1][0] * thHat.cast<cd>() + want[pol - 1][1] * phHat.cast<cd>();
                EXPECT_TRUE(rowsNear(Es, Eigen::MatrixXcd(expected.transpose()), 1e-12))
                    << "pol " << pol << " theta " << th << " phi " << ph;
            }
        }
}

TEST(FeedRadiation, PositionPhase) {
    const Eigen::Matrix3d f = Eigen::Matrix3d::Identity();
    Eigen::MatrixXd p(2, 3);
    // Both rows have length 1, for example 0.09 + 0.16 + 0.75, so p(i, 2) is the cosine to the z
    // axis.
    p << 0.3, 0.4, std::sqrt(0.75), -0.1, 0.2, std::sqrt(0.95);
    const double h = 0.37, wave = 0.2;
    const Eigen::MatrixXcd at0 = solver::feedradiation(p, wave, 1, element(f, Eigen::Vector3d::Zero(), 3, 5));
    // Moving the feed by h along z multiplies the field by exp(+j 2 pi h cos(theta) / wave) and
    // leaves the pattern as it was. For row 0 that is 0.37 * 0.866 / 0.2 = 1.602 periods, so a
    // wrong sign or a missing division by the wavelength would show.
    const Eigen::MatrixXcd ath = solver::feedradiation(p, wave, 1, element(f, Eigen::Vector3d(0, 0, h), 3, 5));
    for (Eigen::Index i = 0; i < 2; ++i)
        EXPECT_TRUE(rowsNear(ath.row(i), Eigen::MatrixXcd(std::exp(cd(0, 2 * kPi * h * p(i, 2) / wave)) * at0.row(i)),
                             1e-12));
}

// A unit direction whose dot product with itself rounds above 1: the factor
// of the front half-space stays 1 there (a rounded-up ceiling would double
// the field on the axis).
TEST(FeedRadiation, AxisCosineJustAboveOne) {
    const Eigen::Vector3d u(0.39107188067239423, -0.4788004547819148, 0.7860107560638012);
    const double c = (u(0) * u(0) + u(1) * u(1)) + u(2) * u(2);
    // The case depends on how this sum rounds. If it came out at 1 or below, the check of the
    // field would prove nothing, hence ASSERT and not EXPECT.
    ASSERT_GT(c, 1.0);
    Eigen::Matrix3d f = frameAlong(u);
    f.col(2) = u;
    const Eigen::MatrixXcd Es = solver::feedradiation(u.transpose(), 1.0, 1, element(f, Eigen::Vector3d::Zero(), 8, 8));
    // A doubled factor would give 2, so the loose tolerance still tells the two outcomes apart.
    EXPECT_NEAR(Es.norm(), 1.0, 1e-6);
}

// The record reader takes the element's slots from the element cell.
TEST(FeedRadiation, ReadsTheFeedRecord) {
    const Eigen::Matrix3d f = frameAlong(Eigen::Vector3d(0.1, 0.1, 1).normalized());
    const Eigen::Vector3d feed(0.5, -0.2, 1.0);
    const Value feeddata = cosqFeedRecord(f, feed, 2, 5.5, 3.25, 2);
    const Eigen::MatrixXd p = directions(4, 3, 1.0);
    // Element 2 is used, and the slots of element 1 are empty, so reading at a wrong offset cannot
    // pass unnoticed. The wavelength 0.3 and the code 2 have to come from the record as well.
    EXPECT_TRUE(rowsNear(solver::feedradiation(p, 2, feeddata),
                         solver::feedradiation(p, 0.3, 2, element(f, feed, 5.5, 3.25)), 0.0));
    // The element cell ends at slot 30, while element 3 would need slots from 31 on.
    EXPECT_THROW(solver::feedradiation(p, 3, feeddata), platform::RuntimeError);
}

// An aperture of a few triangles in the plane z = 0 facing +z.
struct Aperture {
    // Declared first because the constructor sizes the currents by this mesh's triangle count.
    Mesh m = plate(2, 0.6);
    Eigen::MatrixXcd J, M;
    Eigen::MatrixXd Pc, ds;
    Value surfacedata, feeddata;
    Aperture(double type, bool zeroJ = false, bool zeroM = false) {
        const Eigen::Index n = m.T.rows();
        J.resize(n, 3);
        M.resize(n, 3);
        for (Eigen::Index t = 0; t < n; ++t) {
            // The currents change with t, so a kernel that paired a triangle with another one's
            // current would give a different sum.
            J.row(t) << 0, cd(0.01, 0.002 * t), 0;
            M.row(t) << cd(2.0, -0.1 * t), 0, 0;
        }
        if (zeroJ) J.setZero();
        if (zeroM) M.setZero();
        Pc = centroids(m);
        // One area per triangle: half of a 0.3 by 0.3 square, 0.045.
        ds = Eigen::MatrixXd::Constant(n, 1, 0.5 * 0.3 * 0.3);
        Value aper = Value::cellArray(1, 9);
        aper.setCell(2, platform::fromMatrix(m.P));
        aper.setCell(3, platform::fromMatrix(m.T));
        aper.setCell(5, platform::fromMatrix(J));
        aper.setCell(6, platform::fromMatrix(M));
        // The kind of current: 4 radiates J and M together, 3 radiates M alone and doubled, and 1
        // is refused.
        aper.setCell(7, Value(type));
        aper.setCell(8, platform::fromMatrix(Pc));
        aper.setCell(9, platform::fromMatrix(ds));
        feeddata = Value::cellArray(1, 13);
        feeddata.setCell(2, Value(0.25));
        feeddata.setCell(5, aper);
        Value surface = Value::cellArray(1, 9);
        // The origin and an identity frame put the front half-space at z > 0.
        surface.setCell(1, 1, platform::fromMatrix(Eigen::Vector3d(0, 0, 0)));
        surface.setCell(1, 2, platform::fromMatrix(Eigen::Matrix3d::Identity()));
        surfacedata = Value::cellArray(1, 4);
        surfacedata.setCell(1, surface);
        surfacedata.setCell(2, Value(1));
    }
};

TEST(ApertureRadiation, KernelsByCurrentKindAndTheFrontHalfSpace) {
    const double k = 2 * kPi / 0.25;
    Eigen::MatrixXd pts(4, 3);
    pts << 0.1, 0.2, 2.0, 0.3, 0.0, -1.0, 1.0, 1.0, 0.0, -0.2, 0.4, 0.7; // front, behind, in the plane, front
    Eigen::MatrixXd dirs(3, 3);
    dirs << 0, 0, 1, 0.6, 0, -0.8, 0.48, 0.6, 0.64;
    const Aperture both(4);
    const Eigen::MatrixXcd nearBoth = solver::apertureradiation(pts, "near", both.surfacedata, both.feeddata);
    const Eigen::MatrixXcd kernel = solver::trian_near_he_jm(both.J, both.M, pts, k, both.ds, both.Pc).E;
    // Exact equality holds because the front factor is 1, which leaves the kernel's numbers
    // untouched to the last bit.
    EXPECT_TRUE(nearBoth.row(0) == kernel.row(0));
    EXPECT_TRUE(nearBoth.row(3) == kernel.row(3));
    // A point in the aperture's own plane counts as not in front, so it gets 0 like the one
    // behind.
    EXPECT_TRUE(nearBoth.row(1).isZero(0.0) && nearBoth.row(2).isZero(0.0));

    const Eigen::MatrixXcd farBoth = solver::apertureradiation(dirs, "far_", both.surfacedata, both.feeddata);
    // The far kernels take the mesh itself, one for each kind of current, and their fields add;
    // the near kernel above works from centroids and areas.
    const Eigen::MatrixXcd farKernel = solver::trian_far_j(both.m.P, both.m.T, both.J, dirs, k).E +
                                       solver::trian_far_m(both.m.P, both.m.T, both.M, dirs, k).E;
    EXPECT_TRUE(farBoth.row(0) == farKernel.row(0));
    EXPECT_TRUE(farBoth.row(1).isZero(0.0));
    // Any four characters but "near", and a single character, mean far.
    EXPECT_TRUE(solver::apertureradiation(dirs, "nea ", both.surfacedata, both.feeddata) == farBoth);
    EXPECT_TRUE(solver::apertureradiation(dirs, "n", both.surfacedata, both.feeddata) == farBoth);
    // A longer word is refused and not cut down to its first four characters.
    EXPECT_THROW(solver::apertureradiation(dirs, "nearby", both.surfacedata, both.feeddata), platform::RuntimeError);

    // One kind alone is radiated doubled.
    const Aperture magnetic(3), onlyM(4, true, false);
    // The record of type 3 still holds a nonzero J. It must match twice the field of a type 4
    // record whose J is zero, which shows that type 3 ignores J and doubles M.
    for (const std::string cut : {"near", "far_"}) {
        const Eigen::MatrixXd& obs = cut == "near" ? pts : dirs;
        const Eigen::MatrixXcd a = solver::apertureradiation(obs, cut, magnetic.surfacedata, magnetic.feeddata);
        const Eigen::MatrixXcd b = solver::apertureradiation(obs, cut, onlyM.surfacedata, onlyM.feeddata);
        EXPECT_LT(relativeToPeak(a, Eigen::MatrixXcd(2.0 * b)), 1e-13) << cut;
    }
    Aperture bad(1);
    EXPECT_THROW(solver::apertureradiation(dirs, "far_", bad.surfacedata, bad.feeddata), platform::RuntimeError);
    // The feed point itself has no direction: its factor is 0.
    const Eigen::MatrixXcd at = solver::apertureradiation(Eigen::RowVector3d(0, 0, 0), "near", both.surfacedata,
                                                          both.feeddata);
    EXPECT_TRUE(at.isZero(0.0));
}

// By name, both read the records from the main window's holders at every
// call.
class RadiationByName : public ::testing::Test {
protected:
    // The reset comes first so that windows left by another test cannot be found by tag; the
    // figure comes before the two holders because it is their parent.
    void SetUp() override {
        g::resetAll();
        solver::registerSolverWindowFunctions();
        const g::Handle main = g::figure({Value("Tag"), Value("tovra")});
        for (const char* tag : {"surfacedata", "feeddata"})
            g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Visible"), Value("off")});
    }
    void TearDown() override { g::resetAll(); }
    // Takes the first object with the tag, so the tags must be unique among the open windows.
    void set(const char* tag, const Value& v) { g::set(g::findobj("Tag", Value(tag))(1), "UserData", v); }
    static std::string errorOf(const std::string& name, int nargout, const platform::Args& args) {
        try {
            platform::functions().call(name, nargout, args);
        } catch (const platform::RuntimeError& e) {
            return e.what();
        }
        // An empty text stands for no error, so a call that wrongly succeeds fails the comparison
        // with the expected message.
        return "";
    }
    // Both are declared with two inputs and one result, on line 1.
    static void expectCountMessages(const std::string& name) {
        const std::string head = "Run-time Error: File: " + name + " Line: 1 Column: 1 The function \"" + name +
                                 "\" was called with more than the declared number of ";
        // Two results are asked for where one is declared; the missing inputs do not matter, as
        // the message is about outputs.
        EXPECT_EQ(errorOf(name, 2, {}), head + "outputs (1).");
        EXPECT_EQ(errorOf(name, 1, platform::Args(3, Value(1.0))), head + "inputs (2).");
    }
    static Eigen::MatrixXcd call(const std::string& name, const platform::Args& args) {
        return platform::toComplexMatrix(platform::functions().call(name, 1, args)[0]);
    }
};

TEST_F(RadiationByName, FeedRadiationOnTheFeedRecord) {
    const Eigen::Matrix3d f = frameAlong(Eigen::Vector3d(0.1, -0.3, 1).normalized());
    const Eigen::Vector3d feed(0.2, 0.1, -0.4);
    Value feeddata = cosqFeedRecord(f, feed, 1, 4.5, 6.0, 1);
    set("feeddata", feeddata);
    const Eigen::MatrixXd p = directions(3, 4, 1.2);
    EXPECT_TRUE(rowsNear(call("feedradiation", {platform::fromMatrix(p), Value(1.0)}),
                         solver::feedradiation(p, 0.3, 1, element(f, feed, 4.5, 6.0)), 0.0));
    // A changed record counts at the next call.
    feeddata.setCell(3, Value(2));
    set("feeddata", feeddata);
    // The only change is code 1 to 2, so a record kept from the first call would give the wrong
    // polarization here.
    EXPECT_TRUE(rowsNear(call("feedradiation", {platform::fromMatrix(p), Value(1.0)}),
                         solver::feedradiation(p, 0.3, 2, element(f, feed, 4.5, 6.0)), 0.0));
    // The element number has to be whole; 0.5 is not rounded to an element.
    EXPECT_THROW(call("feedradiation", {platform::fromMatrix(p), Value(0.5)}), platform::RuntimeError);
    expectCountMessages("feedradiation");
}

TEST_F(RadiationByName, ApertureRadiationOnTheRecords) {
    const Aperture a(4);
    set("surfacedata", a.surfacedata);
    set("feeddata", a.feeddata);
    Eigen::MatrixXd pts(2, 3);
    pts << 0.1, 0.2, 2.0, 0.3, 0.0, -1.0;
    const Eigen::MatrixXd dirs = directions(3, 3, 1.0);
    // Both cuts run on the same stored records, so the text argument alone selects near or far.
    EXPECT_TRUE(call("apertureradiation", {platform::fromMatrix(pts), Value("near")}) ==
                solver::apertureradiation(pts, "near", a.surfacedata, a.feeddata));
    EXPECT_TRUE(call("apertureradiation", {platform::fromMatrix(dirs), Value("far_")}) ==
                solver::apertureradiation(dirs, "far_", a.surfacedata, a.feeddata));
    expectCountMessages("apertureradiation");
}

} // namespace
