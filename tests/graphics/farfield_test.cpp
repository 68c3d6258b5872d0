/*
 * Draws far-field records in the plot window and checks the graphics objects that result: curves,
 * patches, surfaces, colour bars, labels, limits and the texts beside the plot. The tests hand a
 * small table with a known peak to computed(), open the window and compare positions and counts
 * worked out by hand. Switching a control takes two steps, set() for the value and click() for the
 * callback that redraws. Later tests save a dense map to picture files, send plots to separate
 * windows and check the limit margins directly.
 */
#include "fixture.hpp"

#include "graphics/records.hpp"

#include "platform/render/paint/painter.hpp"
#include "platform/text.hpp"

#include "../support/file_text.hpp"

#include <unistd.h>

#include <cctype>
#include <filesystem>

using namespace graphicstest;

namespace {

// Radians in one degree, so dividing an angle in radians by it gives degrees.
constexpr double kDeg = 0.017453292519943295;

class FarFieldTest : public GraphicsTest {
protected:
    Value phiCut(double gain = 30.2) {
        return farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), gain));
    }

    // Takes the u-v table as it is and relabels it as kind 6: the pair {1, 4}, then ranges of 0 to
    // 180 and 0 to 90 degrees. The counts nu and nv must stay the same, since they describe the
    // rows already in the table.
    Value xsymRecord(std::size_t nu, std::size_t nv) {
        Value r = uvRecord(nu, nv);
        r.setCell(3, Value::row({1, 4}));
        r.setCell(4, Value::row({0, 180, double(nu), 0, 90, double(nv)}));
        return r;
    }

    // Searches just the figure that holds the axes, so a colour bar in another window is not taken
    // for this one. Returns 0 when there is none; the axes must belong to a figure.
    Handle colorbarOf(Handle ax) {
        const Value bars = g::findobj({Value(g::figureOf(ax).value()), Value("Tag"), Value("colorbar")});
        return bars.numel() ? Handle(bars(1)) : 0;
    }
};

TEST_F(FarFieldTest, PhiCutShowsMainLobeAtZeroWithMaximumGain) {
    computed(3, phiCut());
    open();
    const Handle ax = axes();
    // Two curves, then for each polarisation two guide lines, the x mark and
    // the cursor circle.
    const auto lines = ofType(ax, "line");
    // Two curves plus four marks for each of two polarisations: 2 + 2 x 4 = 10. With one
    // polarisation shown it is 1 + 4 = 5.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:30.2 dbi");
    EXPECT_EQ(str("Title_label"), "Far Field: Phi constant cuts MAGNITUDE");
    EXPECT_EQ(g::get(Handle(g::get(ax, "XLabel").scalar()), "String").str(), "Theta (deg)");
    EXPECT_EQ(g::get(Handle(g::get(ax, "YLabel").scalar()), "String").str(), "dBi");
    EXPECT_EQ(g::get(ax, "View"), Value::row({0, 90}));
    const Value cursor = g::findobj({Value(ax), Value("UserData"), Value("H_cop")});
    ASSERT_EQ(cursor.numel(), 1u);
    EXPECT_NEAR(g::get(Handle(cursor(1)), "XData").scalar(), 0.0, 1e-12);
    EXPECT_NEAR(g::get(Handle(cursor(1)), "YData").scalar(), 30.2, 1e-12);
    EXPECT_EQ(g::get(Handle(cursor(1)), "ButtonDownFcn").str(), "hot_p('cop')");
    // Limits from the margins: x by 3 % of 90, y by 7 % of the larger end.
    const Value xl = g::get(ax, "XLim");
    EXPECT_NEAR(xl(1), -92.7, 1e-9);
    EXPECT_NEAR(xl(2), 92.7, 1e-9);
    const Value record = get("a_lobe", "UserData");
    ASSERT_TRUE(record.isCell());
    EXPECT_EQ(record.numel(), 9u);
    EXPECT_EQ(record.cell(1).cols(), 4u);
    EXPECT_EQ(record.cell(3).scalar(), -90);
    EXPECT_EQ(record.cell(8).scalar(), 1);
    // After the redraw: box and grid on, limits stored, dynamic cursor off
    // until its issue (the redraw switches it on only through its callback).
    EXPECT_EQ(g::get(ax, "Box").str(), "on");
    EXPECT_EQ(g::get(ax, "XGrid").str(), "on");
    EXPECT_EQ(str("tag_box", "Checked"), "on");
    EXPECT_EQ(get("checkbox_grid", "Value").scalar(), 1);
    EXPECT_EQ(get("X_axis", "UserData"), xl);
    EXPECT_EQ(str("tag_textEL"), "Elevation:90");
    EXPECT_EQ(str("tag_textAZ"), "Azimuth:0");
    EXPECT_EQ(g::get(ax, "Color"), Value::row({0.6, 0.773, 0.8}));
}

// Shown numbers are rounded to six significant digits, so 38.92964904 reads 38.9296. Rounding is
// for display: values that are read back later must keep their precision.
TEST_F(FarFieldTest, ShownNumbersUseTheShortForm) {
    computed(3, phiCut(38.92964904));
    open();
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:38.9296 dbi");
    const Handle label = g::findobj({Value(axes()), Value("Tag"), Value("point_cop")})(1);
    const std::string text = g::get(label, "String").str();
    EXPECT_NE(text.find("[38.9296dB,"), std::string::npos) << text;
    for (const char* tag : {"t1", "t2", "t3"}) {
        const std::string shown = str(tag);
        // No readout carries more than the short form's digits.
        std::size_t digits = 0;
        for (char ch : shown) digits += std::isdigit(static_cast<unsigned char>(ch)) ? 1 : 0;
        EXPECT_LE(digits, 7u) << tag << ": " << shown;
    }
    // The summary line, a shown text, too; the limit edits, read back, not.
    EXPECT_EQ(*graphics::summaryLine(3, "c", Value::row({0, 0, 1, -12.3456789, 90, 181})),
              "c(0\u00ba) Theta: -12.3457 to 90:181 points.");
    // Exact equality is intended, as a rounded text would shift the limits when the edit is read
    // back.
    EXPECT_EQ(platform::str2double(str("Xmin")), g::get(axes(), "XLim")(1));
}

TEST_F(FarFieldTest, CrossPolarMaximumCountsForTheGainText) {
    // Columns 1 and 3 are the co-polar and cross-polar levels. Their maxima are 20 and 25, and the
    // gain text must say 25 even while the cross-polar curve is hidden.
    Value field = Value::matrix({{10, 0, 25, 0}, {20, 0, -5, 0}});
    computed(4, farRecord(2, {0, 90, 2, 0, 0, 1}, field));
    open();
    set("tag_crosspolar", "Value", Value(0.0));
    click("tag_crosspolar", "tag_crosspolar_Callback");
    // Turning one box off turns the other back on: never both off.
    EXPECT_EQ(get("tag_copolar", "Value").scalar(), 1);
    set("tag_copolar", "Value", Value(1.0));
    set("tag_crosspolar", "Value", Value(0.0));
    click("tag_magnitude", "tag_magnitude_Callback");
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:25 dbi");
    EXPECT_EQ(ofType(axes(), "line").size(), 5u);
    EXPECT_EQ(g::get(Handle(g::get(axes(), "XLabel").scalar()), "String").str(), "Phi (deg)");
}

TEST_F(FarFieldTest, PhaseDisplayUnwrapsIntoDegrees) {
    // Co-polar phases 3 and -3 rad: the second unwraps to 2 pi - 3.
    Value field = Value::matrix({{30, 3, -10, 0}, {20, -3, -12, 0}});
    computed(3, farRecord(1, {0, 0, 1, 0, 10, 2}, field));
    open();
    click("tag_phase", "tag_phase_Callback");
    EXPECT_EQ(str("Title_label"), "Far Field: Phi constant cuts PHASE");
    const Value rec = get("a_lobe", "UserData");
    // The step from 3 to -3 is larger than pi, so 2 pi is added: 3.283 rad, or about 188.1
    // degrees. Without unwrapping the curve would jump down to -171.9.
    EXPECT_NEAR(rec.cell(1)(2, 3), (2 * M_PI - 3) / kDeg, 1e-9);
    EXPECT_EQ(rec.cell(9).scalar(), 0);
    EXPECT_EQ(g::get(Handle(g::get(axes(), "YLabel").scalar()), "String").str(), "Degs");
    const Value cop = g::findobj({Value(axes()), Value("UserData"), Value("H_cop")});
    // The cursor follows the quantity on display: the phase peaks at 10 degrees, although the
    // level peaks at 0. The gain text still reports the level, 30.
    EXPECT_NEAR(g::get(Handle(cop(1)), "XData").scalar(), 10, 1e-12);
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:30 dbi");
}

TEST_F(FarFieldTest, DescendingCutDrawsEachSampleAtItsOwnAngle) {
    // Theta from 90 down to -90 with the lobe at 30 degrees.
    std::vector<double> off = range(90, -90, 181);
    for (double& t : off) t -= 30;
    computed(3, farRecord(1, {0, 0, 1, 90, -90, 181}, lobeTable(off, 30.2)));
    open();
    const Handle ax = axes();
    const Value cop = g::findobj({Value(ax), Value("UserData"), Value("H_cop")});
    ASSERT_EQ(cop.numel(), 1u);
    EXPECT_NEAR(g::get(Handle(cop(1)), "XData").scalar(), 30, 1e-12);
    const Value xl = g::get(ax, "XLim");
    EXPECT_NEAR(xl(1), -92.7, 1e-9);
    EXPECT_NEAR(xl(2), 92.7, 1e-9);
    EXPECT_EQ(g::get(Handle(g::get(ax, "XLabel").scalar()), "String").str(), "Theta (deg)");
}

TEST_F(FarFieldTest, AGridOfOneRowIsALineAlongItsOtherAxis) {
    // u held at 0.2, v from -0.5 to 0.5 in 11 steps, peak at v = 0.1.
    std::vector<double> t(44);
    // The table is stored column by column with 11 rows, so index k is the co-polar level and 22 +
    // k the cross-polar level in column 3. The peak of 20 falls on k = 6, where v = -0.5 + 0.6 =
    // 0.1.
    for (std::size_t k = 0; k < 11; ++k) {
        const double v = -0.5 + 0.1 * double(k);
        t[k] = 20 - 100 * (v - 0.1) * (v - 0.1);
        t[22 + k] = -20;
    }
    computed(5, farRecord(3, {0.2, 0.2, 1, -0.5, 0.5, 11}, Value::fromColumnMajor(11, 4, t)));
    open();
    EXPECT_TRUE(ofType(axes(), "patch").empty());
    const Value cop = g::findobj({Value(axes()), Value("UserData"), Value("H_cop")});
    ASSERT_EQ(cop.numel(), 1u);
    EXPECT_NEAR(g::get(Handle(cop(1)), "XData").scalar(), 0.1, 1e-12);
    EXPECT_NEAR(g::get(Handle(cop(1)), "YData").scalar(), 20, 1e-12);
    EXPECT_EQ(g::get(Handle(g::get(axes(), "XLabel").scalar()), "String").str(), "v");
    EXPECT_EQ(g::get(Handle(g::get(axes(), "YLabel").scalar()), "String").str(), "dBi");
}

TEST_F(FarFieldTest, UvPolarPatternDrawsOneComponentWithColourBar) {
    computed(5, uvRecord(11, 9));
    open();
    const auto patches = ofType(axes(), "patch");
    ASSERT_EQ(patches.size(), 1u);
    // A grid of 11 x 9 nodes has 10 x 8 cells, each split into two triangles: 160 faces.
    EXPECT_EQ(g::get(patches[0], "Faces").rows(), 2u * 10 * 8);
    EXPECT_EQ(get("tag_crosspolar", "Value").scalar(), 0);
    EXPECT_EQ(get("tag_copolar", "Value").scalar(), 1);
    EXPECT_NE(colorbarOf(axes()), 0.0);
    EXPECT_EQ(g::get(Handle(g::get(axes(), "XLabel").scalar()), "String").str(), "v");
    EXPECT_EQ(g::get(Handle(g::get(axes(), "ZLabel").scalar()), "String").str(), "dBi");
    // The node of the highest level keeps unit radius; the lowest sits at 0.
    const Value vtx = g::get(patches[0], "Vertices");
    double maxR = 0, minR = 10;
    for (std::size_t k = 1; k <= vtx.rows(); ++k) {
        const double r = std::hypot(vtx(k, 1), vtx(k, 2), vtx(k, 3));
        maxR = std::max(maxR, r);
        minR = std::min(minR, r);
    }
    EXPECT_NEAR(minR, 0, 1e-12);
    EXPECT_NEAR(maxR, 1, 1e-12);
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:25 dbi");
}

TEST_F(FarFieldTest, ContourMapHasLabelsAndNoColourBar) {
    computed(5, uvRecord(11, 9));
    open();
    set("radiobutton_contour", "Value", Value(1.0));
    click("radiobutton_contour", "radiobutton_contour_Callback");
    EXPECT_TRUE(ofType(axes(), "patch").empty());
    EXPECT_FALSE(ofType(axes(), "contour").empty() && ofType(axes(), "line").empty() &&
                 ofType(axes(), "hggroup").empty());
    EXPECT_EQ(colorbarOf(axes()), 0.0);
    // The map limits follow the grid: v across, u up.
    const Value xl = g::get(axes(), "XLim");
    EXPECT_NEAR(xl(1), -0.5, 1e-9);
    EXPECT_NEAR(xl(2), 0.5, 1e-9);
}

TEST_F(FarFieldTest, SurfaceFormWhenThreeDViewIsOn) {
    // The 3-D view and the contour map exclude each other. With both boxes set, the 3-D callback
    // must clear the contour box and draw a surface.
    computed(5, uvRecord(6, 5));
    open();
    set("tag_3dview", "Value", Value(1.0));
    set("radiobutton_contour", "Value", Value(1.0));
    click("tag_3dview", "tag_3dview_Callback");
    EXPECT_EQ(get("radiobutton_contour", "Value").scalar(), 0);
    EXPECT_EQ(ofType(axes(), "surface").size(), 1u);
    EXPECT_NE(colorbarOf(axes()), 0.0);
    EXPECT_EQ(str("text_3DPolar", "Enable"), "off");
}

TEST_F(FarFieldTest, XSymmetrySphereKeepsBothBoxesAndUnitRadius) {
    // Drawing the u-v map first switches the cross-polar box off, so the box can be turned on
    // again by hand. Kind 6 must then leave it on, unlike kind 5.
    computed(5, uvRecord(6, 5));
    open();
    // The u-v map left only the co-polar box on.
    set("tag_crosspolar", "Value", Value(1.0));
    computed(6, xsymRecord(7, 5));
    open();
    EXPECT_EQ(g::get(Handle(g::get(axes(), "XLabel").scalar()), "String").str(), "");
    EXPECT_EQ(g::get(Handle(g::get(axes(), "YLabel").scalar()), "String").str(), "");
    const auto patches = ofType(axes(), "patch");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(g::get(patches[0], "Tag").str(), "fig3d");
    EXPECT_EQ(get("tag_crosspolar", "Value").scalar(), 1);
    const Value vtx = g::get(patches[0], "Vertices");
    for (std::size_t k = 1; k <= vtx.rows(); ++k)
        EXPECT_NEAR(std::hypot(vtx(k, 1), vtx(k, 2), vtx(k, 3)), 1, 1e-12);
    // The first sample (u = 0, v = 0) is the x direction, drawn along z.
    EXPECT_NEAR(vtx(1, 3), 1, 1e-12);
    EXPECT_EQ(g::get(Handle(g::get(axes(), "ZLabel").scalar()), "String").str(), "dBi");
}

// The interpolated X-symmetry map of 361 x 181 samples (130,000 triangles)
// saved from the window as SVG and PDF: a few hundred kilobytes each, its
// faces held as one image, its axes and texts as vectors.
TEST_F(FarFieldTest, ADenseXSymmetryMapSavesAsSmallPictures) {
    computed(6, xsymRecord(361, 181));
    open();
    const Handle fig = *g::figureOf(axes());
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("tovra_xsym_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"map.svg", "map.pdf"}) {
        const std::filesystem::path file = dir / name;
        platform::render::saveFigurePicture(fig, file.string());
        // The grid gives 2 x 360 x 180 = 129,600 triangles, so the limit allows about 31 bytes for
        // each.
        EXPECT_LT(std::filesystem::file_size(file), 4'000'000u) << name;
        const std::string bytes = testsupport::readAll(file);
        EXPECT_TRUE(bytes.find("<image") != std::string::npos || bytes.find("/Subtype /Image") != std::string::npos)
            << name;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(FarFieldTest, EachKindDrawsItsOwnKeptRecord) {
    computed(3, phiCut(30.2));
    computed(5, uvRecord(6, 5));
    setMain("tag_plot", "Value", Value(3.0));
    open();
    EXPECT_EQ(ofType(axes(), "line").size(), 10u);
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:30.2 dbi");
    set("tag_display", "Value", Value(3.0));
    // Popup position 3 is kind 5 here, because the list holds kinds 1, 3 and 5. The gain text must
    // change along with the plot, from 30.2 to 24.6.
    click("tag_display", "tag_display_Callback");
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 5);
    EXPECT_EQ(ofType(axes(), "patch").size(), 1u);
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:24.6 dbi");
}

TEST_F(FarFieldTest, SeparateWindowGetsThePlotAndTheKindName) {
    computed(3, phiCut());
    open();
    set("tag_show", "Value", Value(1.0));
    click("tag_show", "tag_show_Callback");
    click("tag_show", "tag_show_Callback");
    const Value separate = g::findobj("Tag", Value("plotsurfaces"));
    // Each click opens a further window and leaves the earlier one in place, hence two. The last
    // one opened is the current figure, where gca() finds the plot.
    ASSERT_EQ(separate.numel(), 2u);
    EXPECT_EQ(g::get(Handle(separate(1)), "Name").str(), "Far Field: Phi constant cuts");
    const Handle ax = g::gca();
    EXPECT_EQ(g::figureOf(ax).value(), g::gcf());
    EXPECT_EQ(ofType(ax, "line").size(), 10u);
    const Handle t = g::get(ax, "Title").scalar();
    EXPECT_EQ(g::get(t, "String").str(), "Far Field: Phi constant cuts MAGNITUDE");
}

TEST(SetAxis, MarginsAndZeroEnds) {
    struct Case {
        std::vector<double> in, out;
    };
    // The margin is 3 % of the larger absolute end for x and 7 % for y: 90 gives 2.7 and 30 gives
    // 2.1. It also widens a range with equal ends, 10 to 10 becoming 9.7 to 10.3. Where both ends
    // are 0 the margin would vanish, so 0.001 is used.
    for (const Case& c : std::vector<Case>{{{-90, 90, -10, 30}, {-92.7, 92.7, -12.1, 32.1}},
                                           {{0, 0, 0, 0}, {-0.001, 0.001, -0.001, 0.001}},
                                           {{10, 10, 5, 5}, {9.7, 10.3, 4.65, 5.35}}}) {
        const auto a = graphics::set_axis(c.in[0], c.in[1], c.in[2], c.in[3]);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(a[k], c.out[k], 1e-12) << k;
    }
}

} // namespace
