// Blocking ellipses of cos-q elements: the aperture a horn of a given taper
// has, the ellipse it casts, and the dialog of the cos-q feed window that
// defines it on the window's copy of the elements.
#include "feed/horn_blockage.hpp"

#include "array_fixture.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>
#include <numbers>

namespace {

using platform::Value;

// The diameter comes out as D = 2 sqrt(q) lambda / pi, so u = k (D / 2) sin(theta) is about 2
// sqrt(q) theta. The disc's pattern falls as u^2 / 8 and the lobe as q theta^2 / 2, which are then
// the same: for q = 10 and theta = 1e-3 both are 5e-6.
TEST(HornBlockage, ApertureHasTheOnAxisCurvatureOfTheCosqLobe) {
    // The uniform circular aperture's pattern 2 J1(u) / u, u = k a sin(theta),
    // against cos^q(theta): near the axis both fall by the same amount.
    for (double q : {2.0, 10.0, 40.0}) {
        const double lambda = 0.03;
        const double a = feed::aperture_diameter(q, lambda) / 2;
        const double k = 2 * std::numbers::pi / lambda;
        // The angle has to be small, because the two falls differ in their next terms by a share
        // of order q theta^2, at most 4e-5 for q = 40, inside the 1e-4 allowed. A far smaller
        // angle would lose the fall to rounding in the subtraction from 1.
        const double theta = 1e-3;
        const double u = k * a * std::sin(theta);
        const double uniform = 1 - 2 * std::cyl_bessel_j(1.0, u) / u;
        const double cosq = 1 - std::pow(std::cos(theta), q);
        EXPECT_NEAR(uniform / cosq, 1.0, 1e-4) << q;
    }
    // The square root gives zero for q = 0 and nothing real below it, so both cases fall back on
    // the wavelength itself, returned unchanged and therefore compared exactly.
    EXPECT_EQ(feed::aperture_diameter(0, 0.03), 0.03) << "no taper: one wavelength";
    EXPECT_EQ(feed::aperture_diameter(-3, 2.0), 2.0);
}

TEST(HornBlockage, TheEllipseLiesAcrossTheElementsAxis) {
    // A frame turned about y by 30 degrees, then the ellipse 0.2 in front.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    Eigen::Matrix3d frame;
    frame << c, 0, s, 0, 1, 0, -s, 0, c;
    const Eigen::Vector3d feed(0.1, -0.2, 0.3);
    // The result holds the centre in column 0 and the semi-axes a and b in columns 1 and 2. The
    // diameters are halved on the way, 0.08 to 0.04 and 0.05 to 0.025, and the centre is the feed
    // moved 0.2 along the frame's third column (0.5, 0, 0.866), about (0.2, -0.2, 0.473).
    const Eigen::Matrix3d m = feed::blocking_ellipse(feed, frame, 0.2, 0.08, 0.05);
    EXPECT_LT((m.col(0) - (feed + 0.2 * frame.col(2))).norm(), 1e-15);
    EXPECT_NEAR(m.col(1).norm(), 0.04, 1e-15);
    EXPECT_NEAR(m.col(2).norm(), 0.025, 1e-15);
    for (int k = 1; k <= 2; ++k) EXPECT_NEAR(m.col(k).dot(frame.col(2)), 0.0, 1e-15) << "across the axis";
    EXPECT_NEAR(m.col(1).dot(m.col(2)), 0.0, 1e-15);
    EXPECT_FALSE(feed::ellipse_refusal(m));
    // The stored form has to give back the matrix bit for bit, as the comparison is exact. A cell
    // with the single entry 0 is how an element without an ellipse is stored, and it yields none.
    EXPECT_EQ(feed::stored_ellipse(feed::blockage_cell(m)), m);
    EXPECT_FALSE(feed::stored_ellipse(Value::cellRow({Value(0.0)})));
}

TEST(HornBlockage, EllipsesThatBlockNothingAreRefused) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        Eigen::Matrix3d m;
        const char* part;
    };
    auto ellipse = [](Eigen::Vector3d c, Eigen::Vector3d a, Eigen::Vector3d b) {
        Eigen::Matrix3d m;
        m << c, a, b;
        return m;
    };
    const Eigen::Vector3d o(0, 0, 1), x(0.1, 0, 0), y(0, 0.1, 0);
    // Each row spoils one thing and leaves the others valid, so the word looked for names the part
    // at fault. With 1e300 each component is finite, but its square exceeds the double range and
    // the length becomes infinite. The last row has two good lengths, yet x and -2x span no area.
    const Case cases[] = {
        {ellipse({nan, 0, 1}, x, y), "centre"},
        {ellipse({0, inf, 1}, x, y), "centre"},
        {ellipse(o, Eigen::Vector3d::Zero(), y), "semi-axis a"},
        {ellipse(o, x, {0, inf, 0}), "semi-axis b"},
        {ellipse(o, x, {0, 1e300, 1e300}), "semi-axis b"},
        {ellipse(o, x, -2 * x), "parallel"},
    };
    for (const Case& c : cases) {
        const auto why = feed::ellipse_refusal(c.m);
        ASSERT_TRUE(why) << c.part;
        EXPECT_NE(why->find(c.part), std::string::npos) << *why;
    }
}

// --- the dialog in the cos-q feed window -------------------------------------------------

using S = arraytest::gui::ScriptedFrontend;

// The window is opened on two surfaces, since the box is offered there and not on a single one.
// The elements cell it works on is indexed from 1 with ten slots per element: for the first, slot
// 11 is its position, 12 its frame, 17 its two exponents and 20 its blockage, either {0} or a flag
// of 1, a middle entry and the 3 x 3 matrix.
class BlockageDialog : public arraytest::ArrayWindow {
protected:
    void SetUp() override {
        ArrayWindow::SetUp();
        commitGeometry(2);
        open("set_array_single");
    }
    static std::string field(arraytest::g::Handle fig, const char* tag) {
        return arraytest::g::get(arraytest::gui::findInFigure(fig, tag), "String").str();
    }
    // The ellipse the dialog's fields stand for (each shown short).
    static Eigen::Matrix3d shown(arraytest::g::Handle fig) {
        const char* tags[9] = {"hb_cx", "hb_cy", "hb_cz", "hb_ax", "hb_ay", "hb_az", "hb_bx", "hb_by", "hb_bz"};
        Eigen::Matrix3d m;
        for (int k = 0; k < 9; ++k) {
            const arraytest::g::Handle h = arraytest::gui::findInFigure(fig, tags[k]);
            // Only the text is short: fieldNumber returns more digits than that, which the 1e-9
            // comparisons below rely on. The check must be an EXPECT, as gtest's fatal assertions
            // need a function returning void.
            EXPECT_LE(arraytest::g::get(h, "String").str().size(), 11u) << tags[k];
            // Tags run centre, a, b with x, y, z inside each, so k % 3 is the row and k / 3 the
            // column: k = 5, hb_az, goes to row 2 of column 1.
            m(k % 3, k / 3) = arraytest::gui::fieldNumber(h);
        }
        return m;
    }
    static Value numbers(arraytest::g::Handle fig, const char* tag) {
        return arraytest::gui::fieldNumbers(arraytest::gui::findInFigure(fig, tag));
    }
    Eigen::Vector3d feedPoint() const { return platform::toVector3(cell().cell(11)); }
    Eigen::Matrix3d frame() const { return platform::toMatrix(cell().cell(12)); }
    std::vector<arraytest::g::Handle> ellipseLines() const {
        std::vector<arraytest::g::Handle> out;
        const Value hits = arraytest::g::findobj({Value(previewAxes()), Value("Tag"), Value("blocking_ellipse")});
        for (std::size_t i = 1; i <= hits.numel(); ++i) out.push_back(hits(i));
        return out;
    }
};

TEST_F(BlockageDialog, OpensWithTheElementsApertureAndCancelLeavesTheBoxCleared) {
    const Value before = cell();
    const Eigen::Vector2d q = platform::toMatrix(before.cell(17)).reshaped();
    const double dx = 2 * std::sqrt(q(0)) * 0.03 / std::numbers::pi, dy = 2 * std::sqrt(q(1)) * 0.03 / std::numbers::pi;
    Eigen::Matrix3d seen = Eigen::Matrix3d::Zero();
    std::string distance, diameter, name;
    Value diameters;
    // Answers are queued before the press because the dialog waits inside it, and each wait takes
    // the next answer in order. This one only reads the fields, and the locals it fills by
    // reference are valid once press returns.
    script.answerWait([&](arraytest::g::Handle fig) {
        seen = shown(fig);
        distance = field(fig, "hb_distance");
        diameter = field(fig, "hb_diameter");
        diameters = numbers(fig, "hb_diameter");
        name = arraytest::g::get(fig, "Name").str();
    });
    script.answerWait(S::press("hb_cancel"));
    press("c_subreflectorblockage");
    EXPECT_EQ(name, "Blocking Ellipse");
    EXPECT_EQ(distance, "0");
    // Both diameters shown short, each kept exactly.
    EXPECT_EQ(diameters, dx == dy ? Value(dx) : Value::row({dx, dy}));
    EXPECT_EQ(diameter, dx == dy ? "0.15145" : "0.15145  0.15145");
    EXPECT_LT((seen.col(0) - feedPoint()).norm(), 1e-9);
    EXPECT_LT((seen.col(1) - dx / 2 * frame().col(0)).norm(), 1e-9);
    EXPECT_LT((seen.col(2) - dy / 2 * frame().col(1)).norm(), 1e-9);
    EXPECT_EQ(value("c_subreflectorblockage"), 0.0);
    EXPECT_EQ(cell(), before);
    EXPECT_EQ(arraytest::gui::openWindow("horn_blockage"), 0.0) << "the dialog is gone";
    EXPECT_TRUE(ellipseLines().empty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(BlockageDialog, OkStoresTheEllipseInTheWindowsCopyAndThePreviewShowsIt) {
    // Taken before the dialog runs, to show that its OK changes the window's copy and leaves the
    // project as it was.
    const std::vector<Value> project = this->project();
    script.answerWait(S::type("hb_distance", "0.05"));
    script.answerWait(S::type("hb_diameter", "0.1 0.06"));
    script.answerWait(S::press("hb_ok"));
    press("c_subreflectorblockage");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(value("c_subreflectorblockage"), 1.0);
    const Value b = cell().cell(20);
    ASSERT_TRUE(b.isCell());
    ASSERT_EQ(b.numel(), 3u);
    EXPECT_EQ(b.cell(1), Value(1.0));
    const Eigen::Matrix3d m = platform::toMatrix(b.cell(3));
    EXPECT_LT((m.col(0) - (feedPoint() + 0.05 * frame().col(2))).norm(), 1e-9);
    EXPECT_LT((m.col(1) - 0.05 * frame().col(0)).norm(), 1e-9);
    EXPECT_LT((m.col(2) - 0.03 * frame().col(1)).norm(), 1e-9);
    expectProject(project);

    // The preview: one closed line through c + a, in display axes (y, z, x).
    const auto lines = ellipseLines();
    ASSERT_EQ(lines.size(), 1u);
    const Value xs = arraytest::g::get(lines[0], "XData"), ys = arraytest::g::get(lines[0], "YData"),
                zs = arraytest::g::get(lines[0], "ZData");
    const Eigen::Vector3d first = displayOf(m.col(0) + m.col(1));
    EXPECT_NEAR(xs(1), first(0), 1e-12);
    EXPECT_NEAR(ys(1), first(1), 1e-12);
    EXPECT_NEAR(zs(1), first(2), 1e-12);
    EXPECT_NEAR(xs(xs.numel()), first(0), 1e-12) << "closed";

    // Clearing the box drops the ellipse and its drawing.
    press("c_subreflectorblockage");
    EXPECT_EQ(cell().cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_TRUE(ellipseLines().empty());
}

TEST_F(BlockageDialog, RefusedEntriesComeBackAndAnEmptyEllipseIsNotStored) {
    Value diameter, cx;
    bool stillOpen = false;
    // The entries run in order: two refused ones, a look at what the fields hold afterwards, three
    // zeros that are each accepted, then an OK that fails because semi-axis a has no length. A
    // single zero cannot be refused on entry, since an axis lying along x has two of them.
    script.answerWait(S::type("hb_diameter", "-1"));
    script.answerWait(S::type("hb_cx", "abc"));
    script.answerWait([&](arraytest::g::Handle fig) {
        diameter = numbers(fig, "hb_diameter");
        cx = numbers(fig, "hb_cx");
    });
    for (const char* t : {"hb_ax", "hb_ay", "hb_az"}) script.answerWait(S::type(t, "0"));
    script.answerWait(S::press("hb_ok"));
    script.answerWait([&](arraytest::g::Handle fig) { stillOpen = arraytest::g::isHandle(fig); });
    script.answerWait(S::press("hb_cancel"));
    const Value before = cell();
    press("c_subreflectorblockage");
    // The refused entries went back to the numbers the dialog had written.
    const double d0 = 2 * std::sqrt(platform::toMatrix(before.cell(17))(0)) * 0.03 / std::numbers::pi;
    const double d1 = 2 * std::sqrt(platform::toMatrix(before.cell(17))(1)) * 0.03 / std::numbers::pi;
    EXPECT_EQ(diameter, d0 == d1 ? Value(d0) : Value::row({d0, d1}));
    EXPECT_EQ(cx, Value(feedPoint()(0)));
    EXPECT_TRUE(stillOpen) << "a refused OK keeps the dialog for a correction";
    const arraytest::Strings e = errors();
    // Exactly three: one for each refused entry and one for the OK, in that order. Fatal, since
    // the lines below index them.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(e[0].find("positive diameter"), std::string::npos) << e[0];
    EXPECT_NE(e[1].find("one finite number"), std::string::npos) << e[1];
    EXPECT_NE(e[2].find("semi-axis a"), std::string::npos) << e[2];
    EXPECT_EQ(value("c_subreflectorblockage"), 0.0);
    EXPECT_EQ(cell(), before);
}

TEST_F(BlockageDialog, AStoredFeedReopensWithItsEllipse) {
    script.answerWait(S::type("hb_diameter", "0.08"));
    script.answerWait(S::press("hb_ok"));
    press("c_subreflectorblockage");
    const Value blocking = cell().cell(20);
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(mainGet("feeddata", "UserData").cell(11).cell(20), blocking) << "OK publishes the ellipse";
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(4), Value("Yes"));

    // The edit window builds its copy from the stored feed, so the box, the slot and the drawing
    // must all be restored without the dialog running again.
    open("set_edit_array_single");
    EXPECT_EQ(value("c_subreflectorblockage"), 1.0);
    EXPECT_EQ(cell().cell(20), blocking);
    EXPECT_EQ(ellipseLines().size(), 1u);
}

TEST_F(BlockageDialog, BetweenTwoSurfacesTheBoxIsOffered) {
    EXPECT_EQ(enable("c_subreflectorblockage"), "on");
    EXPECT_EQ(visible("text_blocking_note"), "off");
}

// A blocking element weakens the rays from one surface to the next: a single
// reflector has none, so the element would act on nothing.
class SingleSurfaceBlockage : public arraytest::ArrayWindow {
protected:
    void SetUp() override {
        ArrayWindow::SetUp();
        commitGeometry(1);
    }
    std::string tooltip(const char* tag) const { return arraytest::g::get(control(tag), "TooltipString").str(); }
    // The box set and its callback run, as a click on it would.
    void setTheBox() {
        // Setting the property and calling the callback by name does not depend on the box being
        // enabled, so the callback's own refusal is reached as well.
        arraytest::g::set(control("c_subreflectorblockage"), "Value", Value(1.0));
        platform::functions().call("array/c_subreflectorblockage_Callback", 0,
                                   {Value(control("c_subreflectorblockage")), Value(), Value()});
    }
};

TEST_F(SingleSurfaceBlockage, TheBoxIsOffWithANoteAndRefusesToBeSet) {
    open("set_array_single");
    EXPECT_EQ(value("c_subreflectorblockage"), 0.0);
    EXPECT_EQ(enable("c_subreflectorblockage"), "off");
    EXPECT_NE(tooltip("c_subreflectorblockage").find("two or more surfaces"), std::string::npos)
        << tooltip("c_subreflectorblockage");
    // The reason shows beside the box too, not only while hovering.
    EXPECT_EQ(visible("text_blocking_note"), "on");
    EXPECT_NE(text("text_blocking_note").find("two or more surfaces"), std::string::npos) << text("text_blocking_note");
    const Value before = cell();
    try {
        setTheBox();
        ADD_FAILURE() << "the box was set on a single surface";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "The blocking element needs two or more surfaces.");
    }
    // setTheBox had put the value to 1, so the callback must reset it before it throws.
    EXPECT_EQ(value("c_subreflectorblockage"), 0.0);
    EXPECT_EQ(cell(), before);
    EXPECT_EQ(arraytest::gui::openWindow("horn_blockage"), 0.0) << "no ellipse is asked for";
}

TEST_F(SingleSurfaceBlockage, AnEllipseKeptFromAnotherGeometryIsNeitherShownNorStored) {
    open("set_array");
    press("array_addnew");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // Element 2 as a copy restored after a change from two surfaces would
    // hold it: flagged, with its ellipse.
    Value withEllipse = cell();
    Eigen::Matrix3d m;
    // Filled row by row: centre (0, 0, 0.3), a = (0.05, 0, 0), b = (0, 0.05, 0). It is a valid
    // ellipse, so only the single surface can be the reason it is dropped. It goes to slot 30, ten
    // past the blockage slot of element 1.
    m << 0, 0.05, 0, 0, 0, 0.05, 0.3, 0, 0;
    withEllipse.setCell(30, feed::blockage_cell(m));
    arraytest::g::set(window(), "UserData", withEllipse);
    type("array_nelements", "2");
    EXPECT_EQ(value("c_subreflectorblockage"), 0.0);
    EXPECT_EQ(enable("c_subreflectorblockage"), "off");
    press("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const Value stored = mainGet("feeddata", "UserData").cell(11);
    EXPECT_EQ(stored.cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(stored.cell(30), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(4), Value("No"));
}

} // namespace
