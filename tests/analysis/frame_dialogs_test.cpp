// The feed and analysis coordinate-system dialogs, from the windows that open
// them to the records their OK writes.
#include "analysis_fixture.hpp"

#include "../solver/antenna_fixture.hpp"

#include "analysis/frame_dialog_fields.hpp"
#include "analysis/frame_rules.hpp"
#include "geometry/frame_rules.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/eigen.hpp"
#include "solver/set_farfield_array.hpp"

#include <cmath>

namespace analysis_test {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

Vector3d crossByHand(const Vector3d& a, const Vector3d& b) {
    return {a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0)};
}

// The axis labels at the tips of the frame axes (the axes' own labels are
// texts too).
Value tipLabels(Handle ax) {
    std::vector<double> hs;
    const Value all = g::findall({Value(ax), Value("Type"), Value("text")});
    for (std::size_t i = 1; i <= all.numel(); ++i) {
        const std::string s = g::get(all(i), "String").str();
        if (s == "Xf" || s == "Yf" || s == "Zf") hs.push_back(all(i));
    }
    return Value::row(hs);
}

// The aperture feed window as the feed dialog meets it: a figure tagged
// "aperture" whose control "surface" holds the working geometry record, and
// the six fields that show the feed point and the target.
class FeedFrameDialog : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        aperture = g::figure({Value("Tag"), Value("aperture"), Value("Visible"), Value("off")});
        Value record = antenna.surfacedata;
        Value surface = record.cell(1);
        surface.setCell(1, 1, Value::column({feed(0), feed(1), feed(2)}));
        surface.setCell(1, 2, platform::fromMatrix(storedFrame));
        surface.setCell(1, 3, Value::column({target(0), target(1), target(2)}));
        surface.setCell(1, 4, Value(0.3));
        record.setCell(1, surface);
        g::create("uicontrol", aperture, {Value("Style"), Value("text"), Value("Tag"), Value("surface"),
                                          Value("UserData"), record});
        for (const char* t : {"ap_feedx", "ap_feedy", "ap_feedz", "ap_targetx", "ap_targety", "ap_targetz"})
            g::create("uicontrol", aperture, {Value("Style"), Value("text"), Value("Tag"), Value(t)});
        // The window's button callback: open, then fill.
        addFunction("aperture/Set_axis_aperture_Callback", 3, 0, [](int, const Args&) {
            platform::functions().call("axisaperture", 0, {});
            platform::functions().call("setaxisaperture", 0, {});
            return Results{};
        });
    }

    Handle open() {
        platform::functions().call("aperture/Set_axis_aperture_Callback", 0, {Value(), Value(), Value()});
        return only(g::findall({Value("Type"), Value("figure"), Value("Tag"), Value("axis_aperture")}));
    }
    Value record() const {
        return g::get(gui::findInFigure(aperture, "surface"), "UserData");
    }
    Value row1(std::size_t col) const { return record().cell(1).cell(1, col); }
    // The vector the fields stand for: computed values are shown short and
    // kept exact beside their text.
    static Vector3d fields(Handle d, const std::string& prefix) {
        return analysis::frame_fields::readVector(d, prefix);
    }

    solver_test::Antenna antenna{1, 1};
    Handle aperture = 0;
    Vector3d feed{0.1, -0.2, -1.0};
    Vector3d target{0.3, 0.2, 2.0};
    // The stored frame is turned about its axis, as a former rotation left it.
    Matrix3d storedFrame = geometry::turnAboutAxis(geometry::aimFrame(feed, target), 25.0);
};

TEST_F(FeedFrameDialog, OpensOnTheStoredFrameAndOkWithoutEditsChangesNothing) {
    const Value before = record();
    const Handle d = open();
    ASSERT_NE(d, 0.0);
    EXPECT_NE(std::find(journal().calls.begin(), journal().calls.end(), "centerw axis_aperture"),
              journal().calls.end());
    EXPECT_LT((fields(d, "axisap_xf") - storedFrame.col(0)).norm(), 1e-9);
    EXPECT_LT((fields(d, "axisap_zf") - storedFrame.col(2)).norm(), 1e-9);
    EXPECT_EQ(str(d, "axisap_norm"), "1");
    // The rotation shown is the turn from the unturned frame of that axis
    // (y_0 = (-z_2, z_1, 0) / s, x_0 = y_0 x z_f), clockwise seen from the tip
    // of z_f.
    const Vector3d z = storedFrame.col(2), x = storedFrame.col(0);
    const double s = std::hypot(z(0), z(1));
    const Vector3d y0(-z(1) / s, z(0) / s, 0), x0 = crossByHand(y0, z);
    const double clockwise =
        -std::atan2(x.dot(y0), x.dot(x0)) * 180 / 3.141592653589793;
    EXPECT_NEAR(analysis::frame_fields::readNumber(d, "axisap_phi_rotation"),
                clockwise < 0 ? clockwise + 360 : clockwise, 1e-9);
    // Pressing the button again keeps one dialog.
    EXPECT_EQ(open(), d);

    ASSERT_TRUE(ev::press(in(d, "axisap_ok")));
    ASSERT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(record(), before);
    EXPECT_FALSE(g::isHandle(d));
    EXPECT_EQ(platform::str2double(g::get(gui::findInFigure(aperture, "ap_targetz"), "String").str()), 2.0);
    EXPECT_EQ(g::get(aperture, "Visible").str(), "on");
}

TEST_F(FeedFrameDialog, RefusedEntriesKeepTheFieldAndTheFrame) {
    const Handle d = open();
    const std::string frameBefore = str(d, "axisap_xf_x") + str(d, "axisap_yf_y") + str(d, "axisap_zf_z");
    struct Case {
        const char* tag;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"axisap_feed_x", "abc", "La entrada ha de ser un numero"},
        {"axisap_target_y", "Inf", "La entrada ha de ser un numero"},
        {"axisap_target_z", "-Inf", "La entrada ha de ser un numero"},
        {"axisap_zf_x", "NaN", "La entrada ha de ser un numero"},
        {"axisap_theta_axis", "1 2", "La entrada ha de ser un numero"},
        {"axisap_phi_rotation", "", "La entrada ha de ser un numero"},
    };
    for (const Case& c : cases) {
        const std::string previous = str(d, c.tag);
        ASSERT_TRUE(ev::type(in(d, c.tag), c.typed));
        EXPECT_EQ(str(d, c.tag), previous) << c.tag << " " << c.typed;
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().back(), c.message);
    }
    EXPECT_EQ(str(d, "axisap_xf_x") + str(d, "axisap_yf_y") + str(d, "axisap_zf_z"), frameBefore);

    // A target on the feed point has no axis: refused with its reason.
    ASSERT_TRUE(ev::type(in(d, "axisap_target_x"), str(d, "axisap_feed_x")));
    ASSERT_TRUE(ev::type(in(d, "axisap_target_y"), str(d, "axisap_feed_y")));
    const std::string z = str(d, "axisap_target_z");
    ASSERT_TRUE(ev::type(in(d, "axisap_target_z"), str(d, "axisap_feed_z")));
    EXPECT_EQ(str(d, "axisap_target_z"), z);
    EXPECT_NE(errors().back().find("coincides"), std::string::npos);
    // So does an axis typed as zero, component by component.
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_x"), "0"));
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_y"), "0"));
    const std::string zfz = str(d, "axisap_zf_z");
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_z"), "0"));
    EXPECT_EQ(str(d, "axisap_zf_z"), zfz);
    // No field was left holding a coordinate without a value.
    for (const Value& h : {g::findall({Value(d), Value("Style"), Value("edit")})})
        for (std::size_t i = 1; i <= h.numel(); ++i)
            EXPECT_EQ(g::get(h(i), "String").str().find("NaN"), std::string::npos) << g::get(h(i), "Tag").str();
}

TEST_F(FeedFrameDialog, TypedAxisRotationAndAnglesReachTheRecordAsShown) {
    const Handle d = open();
    const Value before = record();
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_x"), "2"));
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_y"), "0"));
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_z"), "0"));
    EXPECT_EQ(str(d, "axisap_norm"), "2");
    EXPECT_EQ(str(d, "axisap_zf_x"), "2");
    EXPECT_LT((fields(d, "axisap_target") - (feed + Vector3d(1, 0, 0))).norm(), 1e-9);
    EXPECT_EQ(fields(d, "axisap_xf"), Vector3d(0, 0, -1));
    EXPECT_EQ(fields(d, "axisap_yf"), Vector3d(0, 1, 0));

    // A rotation by 90 turns x_f onto -y_f about the typed axis and shows
    // the unit axis with norm 1.
    ASSERT_TRUE(ev::type(in(d, "axisap_phi_rotation"), "90"));
    EXPECT_EQ(fields(d, "axisap_xf"), Vector3d(0, -1, 0));
    EXPECT_EQ(fields(d, "axisap_yf"), Vector3d(0, 0, -1));
    EXPECT_EQ(fields(d, "axisap_zf"), Vector3d(1, 0, 0));
    EXPECT_EQ(str(d, "axisap_norm"), "1");
    ASSERT_TRUE(errors().empty()) << errors().front();

    ASSERT_TRUE(ev::press(in(d, "axisap_ok")));
    ASSERT_TRUE(errors().empty()) << errors().front();
    const Matrix3d stored = platform::toMatrix(row1(2));
    EXPECT_EQ(stored.col(0), Vector3d(0, -1, 0));
    EXPECT_EQ(stored.col(1), Vector3d(0, 0, -1));
    EXPECT_EQ(stored.col(2), Vector3d(1, 0, 0));
    EXPECT_EQ(crossByHand(stored.col(0), stored.col(1)), stored.col(2));
    EXPECT_LT((platform::toVector3(row1(3)) - (feed + Vector3d(1, 0, 0))).norm(), 1e-9);
    // The rest of the record is as it was.
    EXPECT_EQ(row1(4), before.cell(1).cell(1, 4));
    EXPECT_EQ(row1(6), before.cell(1).cell(1, 6));
    EXPECT_EQ(record().cell(3), before.cell(3));
}

TEST_F(FeedFrameDialog, ThetaWithoutPhiBuildsNothingAndAVerticalAxisNeedsNone) {
    const Handle d = open();
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_x"), "0"));
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_y"), "0"));
    ASSERT_TRUE(ev::type(in(d, "axisap_zf_z"), "3"));
    EXPECT_EQ(str(d, "axisap_phi_axis"), " ");
    const std::string xf = str(d, "axisap_xf_x") + str(d, "axisap_xf_z");
    ASSERT_TRUE(ev::type(in(d, "axisap_theta_axis"), "45"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Needs a value in Phi");
    EXPECT_EQ(str(d, "axisap_xf_x") + str(d, "axisap_xf_z"), xf);
    ASSERT_TRUE(ev::type(in(d, "axisap_phi_axis"), "-90"));
    EXPECT_EQ(str(d, "axisap_phi_axis"), "270");
    const double r = std::sqrt(0.5);
    EXPECT_LT((fields(d, "axisap_zf") - Vector3d(0, -r, r)).norm(), 1e-9);
    EXPECT_LT((fields(d, "axisap_target") - feed - Vector3d(0, -r, r)).norm(), 1e-9);
}

TEST_F(FeedFrameDialog, OkRefusesAFrameThatIsNotOrthonormalAndCancelWritesNothing) {
    const Handle d = open();
    const Value before = record();
    // The display fields take no typing, but a text there still reaches OK.
    g::set(in(d, "axisap_xf_x"), "String", Value("0.5"));
    ASSERT_TRUE(ev::press(in(d, "axisap_ok")));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("right angles"), std::string::npos);
    EXPECT_EQ(record(), before);
    EXPECT_TRUE(g::isHandle(d));

    ASSERT_TRUE(ev::type(in(d, "axisap_feed_x"), "7"));
    ASSERT_TRUE(ev::press(in(d, "axisap_cancel")));
    EXPECT_FALSE(g::isHandle(d));
    EXPECT_EQ(record(), before);

    // Cancel with the aperture feed window gone still closes the dialog.
    const Handle again = open();
    g::deleteObject(aperture);
    ASSERT_TRUE(ev::press(in(again, "axisap_cancel")));
    EXPECT_FALSE(g::isHandle(again));
}

TEST_F(FeedFrameDialog, TheSketchDrawsTheFrameFromTheFeedPoint) {
    // The plate spans 1.6 in x and y: the axes are 0.4 long, drawn at
    // plot coordinates (y, z, x).
    const Handle d = open();
    const Handle ax = in(d, "axisap_axes");
    const Value texts = tipLabels(ax);
    ASSERT_EQ(texts.numel(), 3u);
    const double reduc = 0.4;
    for (std::size_t i = 1; i <= 3; ++i) {
        const std::string label = g::get(texts(i), "String").str();
        const int k = label == "Xf" ? 0 : label == "Yf" ? 1 : 2;
        const Vector3d tip = feed + reduc * storedFrame.col(k);
        const Value p = g::get(texts(i), "Position");
        EXPECT_NEAR(p(1), tip(1), 1e-9) << label;
        EXPECT_NEAR(p(2), tip(2), 1e-9) << label;
        EXPECT_NEAR(p(3), tip(0), 1e-9) << label;
    }
    EXPECT_EQ(g::findall({Value(ax), Value("Type"), Value("patch")}).numel(), 1u);
    // A redraw replaces the sketch rather than adding to it.
    ASSERT_TRUE(ev::type(in(d, "axisap_phi_rotation"), "10"));
    EXPECT_EQ(tipLabels(ax).numel(), 3u);
    EXPECT_EQ(g::findall({Value(ax), Value("Type"), Value("patch")}).numel(), 1u);
}

// The feed aimed straight up, stored unturned.
class FeedFrameDialogOnTheZLine : public FeedFrameDialog {
protected:
    FeedFrameDialogOnTheZLine() {
        feed = Vector3d(0, 0, 0);
        target = Vector3d(0, 0, 5);
        storedFrame = Matrix3d::Identity();
    }
};

TEST_F(FeedFrameDialogOnTheZLine, Rotation390TurnsXTowardsMinusY) {
    const Handle d = open();
    ASSERT_TRUE(ev::type(in(d, "axisap_phi_rotation"), "390"));
    ASSERT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(str(d, "axisap_phi_rotation"), "30");
    EXPECT_EQ(str(d, "axisap_xf_x"), "0.86603");
    EXPECT_EQ(str(d, "axisap_xf_y"), "-0.5");
    EXPECT_EQ(str(d, "axisap_yf_x"), "0.5");
    EXPECT_EQ(str(d, "axisap_yf_y"), "0.86603");
    EXPECT_EQ(str(d, "axisap_xf_z"), "0");
    EXPECT_EQ(str(d, "axisap_yf_z"), "0");
}

// An aim point computed with rounding noise off the z line, as a
// file-defined surface can leave it; the stored frame is the aim rule's.
class FeedFrameDialogWithNoise : public FeedFrameDialog {
protected:
    FeedFrameDialogWithNoise() {
        feed = Vector3d(0, 0, -0.9);
        target = Vector3d(-7.035205016e-18, 0, 0.1);
        storedFrame = geometry::aimFrame(feed, target);
    }
};

TEST_F(FeedFrameDialogWithNoise, OpensWithNoAzimuthAndNoRotation) {
    const Handle d = open();
    ASSERT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(str(d, "axisap_phi_rotation"), "0");
    EXPECT_EQ(str(d, "axisap_phi_axis"), " ");
    EXPECT_EQ(str(d, "axisap_theta_axis"), "0");
    // A rotation turns the frame of the z axis, not one half a turn away.
    ASSERT_TRUE(ev::type(in(d, "axisap_phi_rotation"), "30"));
    EXPECT_EQ(str(d, "axisap_xf_x"), "0.86603");
    EXPECT_EQ(str(d, "axisap_xf_y"), "-0.5");
    // So does an edit of a point that leaves the noise in the target.
    ASSERT_TRUE(ev::type(in(d, "axisap_feed_z"), "-0.9"));
    EXPECT_EQ(str(d, "axisap_phi_axis"), " ");
    EXPECT_EQ(str(d, "axisap_xf_x"), "1");
    EXPECT_EQ(str(d, "axisap_yf_y"), "1");
}

// --- the analysis dialog ------------------------------------------------------------

class AnalysisFrameDialog : public AnalysisTest {
protected:
    Handle openDialog(Handle far) {
        EXPECT_TRUE(ev::press(in(far, "set_analysis_axis")));
        return only(g::findall({Value("Type"), Value("figure"), Value("Tag"), Value("axis_analysis")}));
    }
    Value frameStored() const { return analysis::element(analysis::mainGet("pushanalysis", "UserData"), 2); }
};

TEST_F(AnalysisFrameDialog, TheFarWindowsItemOpensItOnTheStoredFrame) {
    Value record = analysis::mainGet("pushanalysis", "UserData");
    // Turned 70 degrees clockwise seen from the tip of its axis.
    const Matrix3d turned = geometry::turnAboutAxis(geometry::zReferenceFrame(Vector3d(1, -2, 2) / 3.0), -70.0);
    record.setCell(2, platform::fromMatrix(turned));
    analysis::mainSet("pushanalysis", "UserData", record);
    const Handle d = openDialog(openFar(1));
    ASSERT_NE(d, 0.0);
    ASSERT_TRUE(errors().empty()) << errors().front();
    EXPECT_NEAR(analysis::frame_fields::readNumber(d, "axisan_phi_rotation"), 70.0, 1e-6);
    EXPECT_NEAR(analysis::frame_fields::readNumber(d, "axisan_phi_axis"),
                std::atan2(-2.0, 1.0) * 180 / 3.141592653589793, 1e-6);
    ASSERT_TRUE(ev::press(in(d, "axisan_ok")));
    EXPECT_EQ(frameStored(), record.cell(2));
    EXPECT_FALSE(g::isHandle(d));
}

TEST_F(AnalysisFrameDialog, IdentityOpensWithNoAzimuthAndThetaRangeIsChecked) {
    const Handle d = openDialog(openFar(1));
    EXPECT_EQ(str(d, "axisan_theta_axis"), "0");
    EXPECT_EQ(str(d, "axisan_phi_axis"), "0");
    EXPECT_EQ(str(d, "axisan_phi_rotation"), "0");
    for (const char* t : {"180.5", "-0.5"}) {
        ASSERT_TRUE(ev::type(in(d, "axisan_theta_axis"), t));
        EXPECT_EQ(str(d, "axisan_theta_axis"), "0");
        EXPECT_EQ(errors().back(), "La entrada ha de estar entre 0 y 180");
    }
    ASSERT_TRUE(ev::type(in(d, "axisan_theta_axis"), "Inf"));
    EXPECT_EQ(errors().back(), "La entrada ha de ser un numero");
    // 180 is the -z axis.
    ASSERT_TRUE(ev::type(in(d, "axisan_theta_axis"), "180"));
    EXPECT_EQ(str(d, "axisan_zf_z"), "-1");
    EXPECT_EQ(str(d, "axisan_yf_y"), "-1");
    ASSERT_TRUE(ev::press(in(d, "axisan_cancel")));
    EXPECT_FALSE(g::isHandle(d));
    EXPECT_TRUE(frameStored().isEmpty());
}

TEST_F(AnalysisFrameDialog, TypedAxisIsStoredAsItsUnitVector) {
    const Handle d = openDialog(openFar(1));
    ASSERT_TRUE(ev::type(in(d, "axisan_zf_x"), "-1"));
    ASSERT_TRUE(ev::type(in(d, "axisan_zf_z"), "0"));
    EXPECT_EQ(str(d, "axisan_norm"), "1");
    EXPECT_EQ(str(d, "axisan_phi_axis"), "180");
    ASSERT_TRUE(ev::type(in(d, "axisan_zf_y"), "1"));
    EXPECT_EQ(str(d, "axisan_phi_axis"), "135");
    // Theta alone keeps the azimuth towards -x.
    ASSERT_TRUE(ev::type(in(d, "axisan_theta_axis"), "60"));
    ASSERT_TRUE(ev::press(in(d, "axisan_ok")));
    ASSERT_TRUE(errors().empty()) << errors().front();
    const Matrix3d f = platform::toMatrix(frameStored());
    const double s = std::sin(60 * 3.141592653589793 / 180) * std::sqrt(0.5);
    EXPECT_LT((f.col(2) - Vector3d(-s, s, 0.5)).norm(), 1e-9);
    EXPECT_LT((crossByHand(f.col(0), f.col(1)) - f.col(2)).norm(), 1e-9);
}

// The computed axes are shown at the program's short precision, and what OK
// stores is the frame they were computed as, not the shown digits read back.
TEST_F(AnalysisFrameDialog, ComputedAxesAreShownShortAndStoredExact) {
    const Handle d = openDialog(openFar(1));
    // Rotation 390 is shown as 30 and turns +x towards -y.
    ASSERT_TRUE(ev::type(in(d, "axisan_phi_rotation"), "390"));
    EXPECT_EQ(str(d, "axisan_phi_rotation"), "30");
    EXPECT_EQ(str(d, "axisan_xf_x"), "0.86603");
    EXPECT_EQ(str(d, "axisan_xf_y"), "-0.5");
    EXPECT_EQ(str(d, "axisan_yf_x"), "0.5");
    EXPECT_EQ(str(d, "axisan_yf_y"), "0.86603");
    ASSERT_TRUE(ev::press(in(d, "axisan_ok")));
    ASSERT_TRUE(errors().empty()) << errors().front();
    const Matrix3d f = platform::toMatrix(frameStored());
    const double c = std::sqrt(3.0) / 2;
    EXPECT_NEAR(f(0, 0), c, 1e-15);
    EXPECT_NEAR(f(1, 0), -0.5, 1e-15);
    EXPECT_NEAR(f(0, 1), 0.5, 1e-15);
    EXPECT_NEAR(f(1, 1), c, 1e-15);
    EXPECT_NEAR(f(2, 2), 1.0, 1e-15);
}

// A frame turned by 30 degrees is turned clockwise seen from +z, so a cut
// at phi in it is the global cut at phi - 30: same directions, same
// spherical components.
class AnalysisFrameCut : public AnalysisFrameDialog {};

TEST_F(AnalysisFrameCut, PhiCutInAFrameTurnedAboutZIsTheGlobalCutAtPhiMinus30) {
    const solver_test::Antenna antenna{1, 1};
    analysis::mainSet("pushanalysis", "UserData", antenna.analysis);
    const Handle d = openDialog(openFar(1));
    ASSERT_TRUE(ev::type(in(d, "axisan_phi_rotation"), "30"));
    ASSERT_TRUE(ev::press(in(d, "axisan_ok")));
    ASSERT_TRUE(errors().empty()) << errors().front();

    // The table holds co- and cross-polar levels in dBi against the cut's
    // own x axis; their power sum is the whole field's and must agree.
    auto power = [&](const Value& record, double phi) {
        solver::FarFieldInput in;
        in.cut = 1;
        in.ranges = {phi, phi, 1, 0, 60, 7};
        in.analysis = record;
        in.surfacedata = antenna.surfacedata;
        in.feeddata = antenna.feeddata;
        in.feedKind = 4;
        const Eigen::MatrixXd t =
            platform::toMatrix(analysis::element(solver::set_farfield_array_core(in).analysis, 5));
        Eigen::VectorXd p(t.rows());
        for (Eigen::Index k = 0; k < t.rows(); ++k) p(k) = std::pow(10.0, t(k, 0) / 10) + std::pow(10.0, t(k, 2) / 10);
        return p;
    };
    const Eigen::VectorXd turned = power(analysis::mainGet("pushanalysis", "UserData"), 10.0);
    const Eigen::VectorXd global = power(antenna.analysis, -20.0);
    const Eigen::VectorXd elsewhere = power(antenna.analysis, 10.0);
    ASSERT_EQ(turned.size(), 7);
    EXPECT_LT((turned - global).cwiseAbs().maxCoeff(), 1e-9 * global.maxCoeff());
    // The antenna is not round: the comparison can tell the cuts apart.
    EXPECT_GT((turned - elsewhere).cwiseAbs().maxCoeff(), 1e-3 * global.maxCoeff());
}

} // namespace
} // namespace analysis_test
