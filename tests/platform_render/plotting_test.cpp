// The plotting functions on the object model, and the hooks through which
// the model reads automatic values, CurrentPoint and the object under the
// mouse from the renderer.
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"
#include "platform/render/view.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

namespace g = platform::graphics;
namespace pl = platform::plotting;
namespace r = platform::render;
using platform::Value;

namespace {

// Each test starts on an emptied object model holding one figure and its current axes. Handles are
// plain doubles, so fig and ax stay valid only until the next resetAll; a test that resets in the
// middle has to assign both again.
class Plotting : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        r::connectObjectModel();
        // The 560 by 420 size comes back as literals in many tests, passed to renderFigure,
        // makeProjection and figureFromDevice. If it changes here, those numbers have to change
        // with it, or pixels and data no longer match.
        fig = g::figure({Value("Position"), Value::row({100, 100, 560, 420})});
        ax = g::gca();
    }
    void TearDown() override { g::resetAll(); }

    std::string str(double h, const char* p) { return g::get(h, p).str(); }
    Value row(std::initializer_list<double> v) { return Value::row(v); }

    double fig = 0;
    double ax = 0;
};

// Needs n of at least 2, because the step divides by n - 1; one point would give 0/0. For example
// linspace(-1, 1, 21) steps by 0.1 and includes both ends.
Value linspace(double a, double b, int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = a + (b - a) * i / (n - 1);
    return Value::row(v);
}

// z = x^2 + y^2 on a grid of nx columns and ny rows.
Value bowl(const Value& x, const Value& y) {
    // Rows follow y and columns follow x, so z(i, j) belongs to the point (x(j), y(i)). Nine x
    // values and five y values give a 5 by 9 matrix. Value counts from 1, hence the loop bounds
    // below.
    Value z = Value::zeros(y.numel(), x.numel());
    for (std::size_t i = 1; i <= y.numel(); ++i)
        for (std::size_t j = 1; j <= x.numel(); ++j) z.set(i, j, x(j) * x(j) + y(i) * y(i));
    return z;
}

// Strict enough to leave out the blended pixels at a line's border: half red on white is about
// (255, 127, 127) and fails on green.
bool isRed(QColor c) { return c.red() > 170 && c.green() < 100 && c.blue() < 100; }

} // namespace

TEST_F(Plotting, TripletsGiveOneLineEachWithTheirSpecification) {
    // Nine arguments form three x, y, specification groups and so three handles. The second and
    // third groups are single points, and their colour letter stands once after the marker and
    // once before it, so both orders are covered.
    const Value h = pl::plot(ax, {linspace(0, 1, 5), linspace(0, 2, 5), Value("r"), Value(0.0), Value(0.0), Value("*r"),
                                  Value(0.0), Value(0.0), Value("or")});
    ASSERT_EQ(h.numel(), 3u);
    EXPECT_EQ(str(h(1), "LineStyle"), "-");
    EXPECT_EQ(str(h(1), "Marker"), "none");
    EXPECT_EQ(g::get(h(1), "Color"), row({1, 0, 0}));
    EXPECT_EQ(str(h(2), "LineStyle"), "none") << "a marker alone draws no line";
    EXPECT_EQ(str(h(2), "Marker"), "*");
    EXPECT_EQ(str(h(3), "Marker"), "o");
    EXPECT_EQ(g::get(h(1), "XData").numel(), 5u);
}

TEST_F(Plotting, PairsOverrideTheSpecificationAndColoursCycle) {
    // The specification asks for green and the pair after it for grey: the pair wins for the
    // colour, while the dashes stay since no pair speaks of them. The lower-case "color" also
    // shows that property names match without regard to case.
    const Value h = pl::plot(ax, {row({0, 1}), row({0, 1}), Value("g--"), Value("LineWidth"), Value(0.5), Value("color"),
                                  row({0.518, 0.514, 0.51})});
    EXPECT_EQ(g::get(h(1), "Color"), row({0.518, 0.514, 0.51}));
    EXPECT_EQ(str(h(1), "LineStyle"), "--");
    // Two lines without a colour take the colour order in turn; a matrix
    // gives one line per column.
    const Value y = Value::matrix({{1, 2}, {3, 4}, {5, 6}});
    // The columns of y are 1, 3, 5 and 2, 4, 6, both drawn over the same x. Blue and then dark
    // green are the first two entries of the colour order.
    const Value two = pl::plot(ax, {row({1, 2, 3}), y});
    ASSERT_EQ(two.numel(), 2u);
    EXPECT_EQ(g::get(two(1), "Color"), row({0, 0, 1}));
    EXPECT_EQ(g::get(two(2), "Color"), row({0, 0.5, 0}));
    EXPECT_EQ(g::get(two(2), "YData"), row({2, 4, 6}));
    // Both bad inputs have to throw: x and y of different lengths (2 against 3), and a
    // specification with a letter that is neither colour, marker nor line style.
    EXPECT_THROW(pl::plot(ax, {row({1, 2}), row({1, 2, 3})}), platform::RuntimeError);
    EXPECT_THROW(pl::plot(ax, {row({1, 2}), row({1, 2}), Value("q")}), platform::RuntimeError);
}

TEST_F(Plotting, AHighLevelCallWithHoldOffResetsTheAxes) {
    // Tag and Position are the two settings the reset must keep. What is changed from here to the
    // colour bar is there so that the second plot has something to undo, and the checks then go
    // through it property by property.
    g::set(ax, "Tag", Value("Plot"));
    g::set(ax, "Position", row({0.2, 0.2, 0.6, 0.6}));
    pl::plot(ax, {row({0, 1}), row({0, 1})});
    pl::grid(ax);
    pl::axis(ax, {row({-5, 5, -5, 5})});
    pl::view(ax, {Value(30.0), Value(40.0)});
    g::set(ax, "Color", row({1, 0, 0}));
    g::set(ax, "XColor", row({0, 0, 1}));
    g::set(ax, "Visible", Value("off"));
    pl::title(ax, Value("old"));
    pl::legend(ax, Value::cellRow({Value("a")}), 0);
    pl::colorbar(ax);
    // Hold was never turned on, so this call resets the axes before it draws. Of the children just
    // the new line may remain; the title is an object of its own that is not counted among them
    // and is read through its handle below.
    pl::plot(ax, {row({0, 2}), row({0, 3})});
    EXPECT_EQ(g::children(ax).size(), 1u);
    EXPECT_EQ(str(ax, "XGrid"), "off");
    EXPECT_EQ(str(ax, "XLimMode"), "auto");
    EXPECT_EQ(g::get(ax, "View"), row({0, 90}));
    EXPECT_EQ(g::get(ax, "Color"), row({1, 1, 1}));
    EXPECT_EQ(g::get(ax, "XColor"), row({0, 0, 0}));
    EXPECT_EQ(str(ax, "Visible"), "on");
    EXPECT_EQ(str(ax, "Tag"), "Plot");
    EXPECT_EQ(g::get(ax, "Position"), row({0.2, 0.2, 0.6, 0.6})) << "kept, with the bar's room given back";
    EXPECT_TRUE(g::get(g::get(ax, "Title").scalar(), "String").isEmpty());
    EXPECT_FALSE(r::colorbarOf(ax));
    // The legend is looked up by the name of its application data. This literal must stay the same
    // as the key the plotting functions store it under, because a name that was never set would
    // satisfy the check as well.
    EXPECT_FALSE(g::isappdata(ax, "tovraLegend"));
}

TEST_F(Plotting, HeldAxesAndLowLevelCallsOnlyAdd) {
    pl::plot(ax, {row({0, 1}), row({0, 1})});
    pl::grid(ax, "on");
    // Hold is still off here, yet patch, text and line add to the axes without a reset: with the
    // first plot that makes four children, and the grid stays on.
    pl::patch(ax, {Value("Vertices"), Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Value("Faces"), row({1, 2, 3})});
    pl::text(ax, {Value(0.5), Value(0.5), Value("x")});
    pl::line(ax, {row({0, 1}), row({1, 0})});
    EXPECT_EQ(g::children(ax).size(), 4u);
    EXPECT_EQ(str(ax, "XGrid"), "on");
    pl::hold(ax, "on");
    EXPECT_TRUE(pl::ishold(ax));
    pl::view(ax, {Value(10.0), Value(20.0)});
    pl::plot3(ax, {row({0, 1}), row({0, 1}), row({0, 1})});
    EXPECT_EQ(g::children(ax).size(), 5u);
    EXPECT_EQ(g::get(ax, "View"), row({10, 20})) << "held: no default 3-D view";
    pl::hold(ax, "off");
    // With hold off again the same plot3 call clears the five children, leaves its own line, and
    // takes the default 3-D view of -37.5 and 30 degrees that the held call had to leave alone.
    pl::plot3(ax, {row({0, 1}), row({0, 1}), row({0, 1})});
    EXPECT_EQ(g::children(ax).size(), 1u);
    EXPECT_EQ(g::get(ax, "View"), row({-37.5, 30}));
    pl::cla(ax);
    EXPECT_TRUE(g::children(ax).empty());
    EXPECT_TRUE(g::isHandle(g::get(ax, "Title").scalar())) << "cla keeps the title object";
}

TEST_F(Plotting, AxisLimitsRoundOutwardAndStayPutWithEqualAspect) {
    // Data chosen off the round numbers so that each end has to move outward: 0.13 goes down to 0,
    // 9.4 up to 10, -37.2 down to -40 and 1.5 up to 5.
    pl::plot(ax, {row({0.13, 9.4}), row({-37.2, 1.5})});
    EXPECT_EQ(pl::axis(ax), row({0, 10, -40, 5}));
    EXPECT_EQ(str(ax, "XLimMode"), "auto");
    pl::axis(ax, {Value("equal")});
    EXPECT_EQ(str(ax, "DataAspectRatioMode"), "manual");
    EXPECT_EQ(pl::axis(ax), row({0, 10, -40, 5}));
    // A window three times as wide as high puts the equal aspect under strain. The plot box has to
    // shrink to fit it; stretching the limits instead would show up in the next line.
    g::set(fig, "Position", row({100, 100, 900, 300}));
    EXPECT_EQ(pl::axis(ax), row({0, 10, -40, 5})) << "the window's size does not move the limits";
    // Tight takes the data's own extent without rounding and leaves the limits manual, so the
    // "auto" call that follows is needed to release them.
    pl::axis(ax, {Value("tight")});
    EXPECT_EQ(pl::axis(ax), row({0.13, 9.4, -37.2, 1.5}));
    EXPECT_EQ(str(ax, "XLimMode"), "manual");
    pl::axis(ax, {Value("auto")});
    EXPECT_EQ(str(ax, "YLimMode"), "auto");
    pl::axis(ax, {row({-1, 1, -2, 2, -3, 3})});
    EXPECT_EQ(g::get(ax, "ZLim"), row({-3, 3}));
    // The number of limits that axis returns follows the view: four in the flat view used so far,
    // six once the view is 3-D.
    pl::view(ax, {Value(3.0)});
    EXPECT_EQ(pl::axis(ax).numel(), 6u) << "a 3-D view reads six limits";
    // Square fixes the shape of the plot box and gives up the data aspect that "equal" had made
    // manual further up; "normal" then releases the box too.
    pl::axis(ax, {Value("square")});
    EXPECT_EQ(str(ax, "PlotBoxAspectRatioMode"), "manual");
    EXPECT_EQ(str(ax, "DataAspectRatioMode"), "auto");
    pl::axis(ax, {Value("normal")});
    EXPECT_EQ(str(ax, "PlotBoxAspectRatioMode"), "auto");
    EXPECT_THROW(pl::axis(ax, {Value("sideways")}), platform::RuntimeError);
    // The first pair runs from 1 down to 0, and limits must increase.
    EXPECT_THROW(pl::axis(ax, {row({1, 0, 0, 1})}), platform::RuntimeError);
}

TEST_F(Plotting, ViewForms) {
    struct Case {
        std::vector<Value> args;
        double az, el;
    };
    // A lone 2 or 3 picks a preset, two numbers are azimuth and elevation whether passed
    // separately or as a row, and three numbers are a direction towards the viewer. For (1, 1, 1)
    // that is 45 + 90 = 135 degrees of azimuth and atan(1/sqrt 2) = 35.26 of elevation. An
    // elevation of 140 is kept as it is and not folded back below 90.
    const Case cases[] = {
        {{Value(2.0)}, 0, 90},
        {{Value(3.0)}, -37.5, 30},
        {{Value(30.0), Value(140.0)}, 30, 140},
        {{Value(-60.0), Value(-30.0)}, -60, -30},
        {{row({15, 25})}, 15, 25},
        {{row({1, 1, 1})}, 135, 35.264389682754654},
    };
    for (const auto& c : cases) {
        pl::view(ax, c.args);
        const Value v = pl::view(ax);
        EXPECT_NEAR(v(1), c.az, 1e-12);
        EXPECT_NEAR(v(2), c.el, 1e-12);
    }
    EXPECT_THROW(pl::view(ax, {Value(4.0)}), platform::RuntimeError);
}

TEST_F(Plotting, GridWithoutArgumentToggles) {
    // The checks read a different axis after each toggle, which shows that one call switches x, y
    // and z together. The word "on" given twice leaves the grid on, so an explicit state does not
    // toggle.
    pl::grid(ax);
    EXPECT_EQ(str(ax, "XGrid"), "on");
    EXPECT_EQ(str(ax, "ZGrid"), "on");
    pl::grid(ax);
    EXPECT_EQ(str(ax, "YGrid"), "off");
    pl::grid(ax, "on");
    pl::grid(ax, "on");
    EXPECT_EQ(str(ax, "XGrid"), "on");
}

TEST_F(Plotting, TheColourBarContract) {
    // The third element of Position is the width, the part of the axes that gives way to the bar.
    const double before = g::get(ax, "Position")(3);
    const double bar = pl::colorbar(ax);
    EXPECT_EQ(g::type(bar), "axes");
    EXPECT_EQ(str(bar, "Visible"), "on");
    EXPECT_FALSE(str(bar, "Tag").empty()) << "never found as an untagged axes";
    EXPECT_LT(g::get(ax, "Position")(3), before) << "the axes make room";
    EXPECT_EQ(pl::colorbar(ax), bar) << "a second call returns the same bar";
    EXPECT_EQ(g::get(fig, "CurrentAxes").scalar(), ax) << "the plot axes stay current";
    // What the plots then do with it.
    g::set(bar, "FontSize", Value(8.0));
    // Plots retag the bar and set its width by hand. Neither may cut it loose from its axes: the
    // scene built below still has to list it as a colour bar and not as plot axes.
    g::set(bar, "tag", Value("colorbar"));
    Value si = g::get(bar, "Position");
    si.set(3, 0.03);
    g::set(bar, "Position", si);
    EXPECT_DOUBLE_EQ(g::get(bar, "Position")(3), 0.03);
    // "flat" keeps the search to the handles passed in, and allchild passes in children with
    // hidden handles too, so a bar that merely hid its handle would still be counted.
    const Value untagged = g::findobj({g::allchild(Value(fig)), Value("flat"), Value("type"), Value("axes"), Value("tag"), Value("")});
    EXPECT_EQ(untagged.numel(), 1u);
    // The scene draws it over the axes' colour limits.
    pl::patch(ax, {Value("Vertices"), Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Value("Faces"), row({1, 2, 3}),
                   Value("FaceVertexCData"), Value::column({-20, 0.2, -3}), Value("FaceColor"), Value("interp")});
    const r::Figure scene = r::sceneOf(fig);
    ASSERT_EQ(scene.colorbars.size(), 1u);
    // The largest vertex colour sits in the middle of the list, so the limits must come from the
    // minimum and maximum and not from the first and last entries.
    EXPECT_EQ(scene.colorbars[0].limits, (std::array<double, 2>{-20, 0.2}));
    EXPECT_DOUBLE_EQ(scene.colorbars[0].fontSize, 8);
    EXPECT_EQ(scene.axes.size(), 1u) << "the bar is no plot axes";
    // Create, call again, delete: no bar is left, and the room comes back.
    g::deleteObject(bar);
    EXPECT_FALSE(r::colorbarOf(ax));
    EXPECT_DOUBLE_EQ(g::get(ax, "Position")(3), before);
    EXPECT_NE(pl::colorbar(ax), bar);
}

TEST_F(Plotting, FaceNumbersNoVertexCanHaveArePadding) {
    // A project can carry any number in a face; ones beyond int must not be
    // converted to int at all.
    pl::patch(ax, {Value("Vertices"), Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Value("Faces"),
                   Value::matrix({{1, 2, 3}, {1, 2, 3e9}, {2147483648.0, 2, 3}, {1, -4, 1e308}})});
    const r::Figure scene = r::sceneOf(fig);
    ASSERT_EQ(scene.axes.size(), 1u);
    ASSERT_EQ(scene.axes[0].children.size(), 1u);
    const auto& faces = std::get<r::Patch>(scene.axes[0].children[0]).faces;
    Eigen::MatrixXi expected(4, 3);
    // Scene faces count vertices from 0 and use -1 for an unused corner, so face (1, 2, 3) becomes
    // (0, 1, 2). The value 2147483648 is one more than the largest 32-bit int; it, 3e9, 1e308 and
    // the negative -4 all have to end as -1.
    expected << 0, 1, 2, 0, 1, -1, -1, 1, 2, 0, -1, -1;
    EXPECT_EQ(faces, expected);
}

TEST_F(Plotting, SubplotKeepsTheAxesExactlyThereAndDeletesOverlaps) {
    g::set(ax, "Tag", Value("keep"));
    // This one lies within the area that subplot(1, 1, 1) covers. The next one ends at 0.1 in both
    // directions, short of that area's corner at (0.13, 0.11), so it does not overlap.
    const double other = g::create("axes", fig, {Value("Position"), row({0.5, 0.5, 0.3, 0.3})});
    const double apart = g::create("axes", fig, {Value("Position"), row({0.0, 0.0, 0.1, 0.1})});
    const double hidden = g::create("axes", fig, {Value("Visible"), Value("off"), Value("HandleVisibility"), Value("off")});
    EXPECT_EQ(pl::subplot(fig, 1, 1, 1), ax);
    EXPECT_FALSE(g::isHandle(other));
    EXPECT_TRUE(g::isHandle(apart)) << "no overlap";
    EXPECT_TRUE(g::isHandle(hidden)) << "hidden aux axes are not the figure's plot axes";
    EXPECT_EQ(g::get(fig, "CurrentAxes").scalar(), ax);
    // An axes with a colour bar is no longer exactly there: both go.
    pl::colorbar(ax);
    // The colour bar has narrowed ax, so its position no longer equals this rectangle. It now
    // counts as an overlapping axes and is deleted together with its bar, and a new axes is
    // created.
    const double fresh = pl::subplot(fig, Value::row({0.13, 0.11, 0.775, 0.815}));
    EXPECT_NE(fresh, ax);
    EXPECT_FALSE(g::isHandle(ax));
    EXPECT_EQ(g::findobj("Tag", Value("Colorbar")).numel(), 0u);
    EXPECT_EQ(g::positionIn(fresh, "normalized"), row({0.13, 0.11, 0.775, 0.815}));
}

TEST_F(Plotting, ViewResetFreezesAspectAndAngleSoTurningKeepsTheSize) {
    const Value x = linspace(-1, 1, 21), y = linspace(-1, 1, 11);
    pl::surfc(ax, x, y, bowl(x, y));
    // The camera reset of the field plots.
    for (auto f : {pl::camva, pl::campos, pl::camtarget, pl::daspect, pl::camup}) f(ax, Value("auto"));
    pl::view(ax, {Value(3.0)});
    // Writing back the value just read changes no number but turns the mode from auto to manual,
    // which freezes it. The same is done for the view angle below. The camera position stays
    // automatic, so later view calls can still turn the plot.
    pl::daspect(ax, pl::daspect(ax));
    pl::camva(ax, pl::camva(ax));
    pl::axis(ax, {Value("tight")});
    EXPECT_EQ(str(ax, "DataAspectRatioMode"), "manual");
    EXPECT_EQ(str(ax, "CameraViewAngleMode"), "manual");
    EXPECT_EQ(str(ax, "CameraPositionMode"), "auto");
    // Zero means not measured yet: the first azimuth sets the reference scale and the others are
    // compared with it. An automatic view angle would fit the box anew at each azimuth and change
    // the scale.
    double scale = 0;
    for (double az : {-37.5, 10.0, 100.0, -170.0}) {
        pl::view(ax, {Value(az), Value(30.0)});
        const r::Projection p = r::makeProjection(r::axesSceneOf(ax), 560, 420);
        if (scale == 0) scale = p.sx;
        EXPECT_NEAR(p.sx, scale, 1e-9 * scale) << az;
    }
    // Reading the camera and writing it back changes nothing.
    const Value pos = pl::campos(ax), up = pl::camup(ax), target = pl::camtarget(ax);
    const r::Projection before = r::makeProjection(r::axesSceneOf(ax), 560, 420);
    pl::campos(ax, pos);
    pl::camup(ax, up);
    pl::camtarget(ax, target);
    EXPECT_EQ(str(ax, "CameraPositionMode"), "manual");
    const r::Projection after = r::makeProjection(r::axesSceneOf(ax), 560, 420);
    // A point away from the centre on all three axes, so that a shift, a turn or a change of size
    // of the camera would move its pixel.
    const Eigen::Vector3d pt{0.3, -0.2, 1.1};
    EXPECT_NEAR(before.toPixel(pt).x(), after.toPixel(pt).x(), 1e-6);
    EXPECT_NEAR(before.toPixel(pt).y(), after.toPixel(pt).y(), 1e-6);
}

// A dense grid (the 181 x 361 maps) has cells of a pixel or two on screen:
// edges drawn round each would cover the colours. The reference is the same
// surface drawn without edges: a dense grid looks like it, a coarse grid
// still shows its edges.
TEST_F(Plotting, DenseSurfacesShowTheirColoursCoarseOnesKeepTheirEdges) {
    struct Look {
        std::size_t dark = 0;
        std::set<QRgb> colours;
    };
    // Rebuilds the whole model on every call and points the fixture's fig and ax at the new
    // figure, so handles from an earlier call must not be used afterwards. The images and counts
    // it returns are independent of the model.
    auto drawn = [&](int nx, int ny, bool edges) {
        g::resetAll();
        fig = g::figure({Value("Position"), Value::row({100, 100, 560, 420})});
        ax = g::gca();
        const Value x = linspace(-1, 1, nx), y = linspace(-1, 1, ny);
        const Value h = pl::surfc(ax, x, y, bowl(x, y));
        // Only the surface, the first handle, loses its edges. The contour lines under it stay in
        // both pictures, so they do not count as a difference.
        if (!edges) g::set(h(1), "EdgeColor", Value("none"));
        pl::view(ax, {Value(-37.5), Value(30.0)});
        const QImage img = r::renderFigure(r::sceneOf(fig), QSize(560, 420));
        if (const char* shots = std::getenv("TOVRA_SHOTS"); shots && edges)
            r::savePng(img, std::string(shots) + "/surface_" + std::to_string(nx) + "x" + std::to_string(ny) + ".png");
        Look l;
        for (int yy = 0; yy < img.height(); ++yy)
            for (int xx = 0; xx < img.width(); ++xx) {
                const QColor c = img.pixelColor(xx, yy);
                // Axis lines and text are dark as well. That is why the tests below compare two
                // counts and never judge one alone.
                if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++l.dark;
                l.colours.insert(img.pixel(xx, yy));
            }
        return l;
    };
    // The grid has 360 x 180 = 64800 cells on a picture of 235200 pixels, fewer than four pixels
    // for a cell even if the surface filled the window.
    const Look dense = drawn(361, 181, true), denseBare = drawn(361, 181, false);
    // The colour map's 64 entries all appear on the bowl.
    EXPECT_GE(dense.colours.size(), 64u);
    // The allowance is 560 * 420 / 50 = 4704 pixels, two percent of the picture. The coarse grid
    // below, with 10 x 8 = 80 cells, must on the contrary gain more than 1000 dark pixels from its
    // edges.
    EXPECT_LT(dense.dark, denseBare.dark + 560 * 420 / 50) << "the dense surface is drawn dark";
    const Look coarse = drawn(11, 9, true), coarseBare = drawn(11, 9, false);
    EXPECT_GT(coarse.dark, coarseBare.dark + 1000) << "a coarse grid keeps its edges";
}

// A flat disk meshed ring by ring, as reflectors and apertures are: ring r
// of 6 r nodes, six sectors of triangles with their own orientations.
struct RingMesh {
    // One row per node and one row per triangle; the faces hold row numbers of vertices, counted
    // from 1.
    Value vertices, faces;
};
RingMesh ringDisk(int rings, double radius) {
    // The centre plus rings of 6, 12, 18 and so on give 1 + 3R(R + 1) nodes. Ring r adds 6(2r - 1)
    // triangles, in total 6R^2. Ten rings make 331 nodes and 600 triangles. The loops below must
    // fill exactly these rows.
    const int nodes = 1 + 3 * rings * (rings + 1), tris = 6 * rings * rings;
    Eigen::MatrixXd v = Eigen::MatrixXd::Zero(nodes, 3), f(tris, 3);
    // Plot axes (y, z, x) of a disk in the global x-y plane, as the feed
    // previews draw it.
    auto put = [&](int node, double x, double y) {
        v(node - 1, 0) = y;
        v(node - 1, 2) = x;
    };
    put(1, 0, 0);
    // The number of the first node on ring r, after the centre (node 1) and the smaller rings: 2
    // for ring 1, 8 for ring 2, 20 for ring 3.
    auto first = [](int r) { return 3 * r * (r - 1) + 2; }; // 1-based
    for (int r = 1; r <= rings; ++r)
        for (int k = 0; k < 6 * r; ++k) {
            const double t = k * std::acos(-1.0) / (3.0 * r), a = radius * r / rings;
            put(first(r) + k, a * std::cos(t), a * std::sin(t));
        }
    Eigen::Index row = 0;
    auto tri = [&](int a, int b, int c) {
        f.row(row++) << a, b, c;
    };
    // The innermost ring is a fan round the centre. The modulo closes it: for k = 5 the triangle
    // is (1, 7, 2).
    for (int k = 0; k < 6; ++k) tri(1, 2 + k, 2 + (k + 1) % 6);
    for (int r = 2; r <= rings; ++r) {
        // Both helpers wrap round their ring, so the last sector joins up with the first: on ring
        // 2, outer(12) is node 8 again.
        auto outer = [&](int m) { return first(r) + m % (6 * r); };
        auto inner = [&](int m) { return first(r - 1) + m % (6 * (r - 1)); };
        for (int s = 0; s < 6; ++s) {
            // A sector of ring r has r triangles with their base on the outer ring and, in the
            // next line, r - 1 with their base on the inner one. Sector 0 of ring 2 gives (8, 9,
            // 2) and (9, 10, 3), then (9, 3, 2) between them.
            for (int j = 0; j < r; ++j) tri(outer(s * r + j), outer(s * r + j + 1), inner(s * (r - 1) + j));
            for (int j = 0; j + 1 < r; ++j) tri(outer(s * r + j + 1), inner(s * (r - 1) + j + 1), inner(s * (r - 1) + j));
        }
    }
    return {platform::fromMatrix(v), platform::fromMatrix(f)};
}

// A mesh drawn with black edges shows them all over or nowhere: when its
// triangles are about as wide as the edges need, the narrower triangles of
// one sector of the rings must not lose theirs while the rest keep them (a
// lighter wedge in the feed previews). Measured at several sizes, as the
// window is resized: the share of each sector's pixels that the edges
// darken, against the same mesh drawn without edges.
TEST_F(Plotting, AMeshKeepsItsEdgesInEverySectorOrInNone) {
    const RingMesh disk = ringDisk(10, 0.5);
    for (int side = 160; side <= 440; side += 20) {
        auto drawn = [&](bool edges) {
            g::resetAll();
            fig = g::figure({Value("Position"), Value::row({100, 100, double(side), double(side)})});
            ax = g::gca();
            pl::patch(ax, {Value("Vertices"), disk.vertices, Value("Faces"), disk.faces, Value("FaceVertexCData"),
                           Value(0.5), Value("FaceColor"), Value("flat"), Value("EdgeColor"),
                           Value(edges ? "black" : "none")});
            pl::axis(ax, {Value("equal")});
            pl::view(ax, {Value::row({1, 1, 1})});
            return r::renderFigure(r::sceneOf(fig), QSize(side, side));
        };
        const QImage with = drawn(true), without = drawn(false);
        // Each pixel's point on the disk, and the sector of the rings it
        // lies in.
        const r::Projection proj = r::makeProjection(r::sceneOf(fig).axes.at(0), side, side);
        // The two rows are points on the line of sight through a pixel. The disk lies where the
        // second plot coordinate is 0, so t is the share of the way at which that coordinate
        // vanishes: from 2 to -2 it is 0.5. The line must not run parallel to the disk, which the
        // view along (1, 1, 1) ensures.
        auto onDisk = [&](double x, double y) {
            const Eigen::Matrix<double, 2, 3> sight = r::currentPoint(proj, x, y);
            const double t = sight(0, 1) / (sight(0, 1) - sight(1, 1));
            return Eigen::RowVector3d(sight.row(0) + t * (sight.row(1) - sight.row(0)));
        };
        // The view is orthographic: the point moves in proportion to the pixel.
        const Eigen::RowVector3d o = onDisk(0.5, 0.5), dx = onDisk(1.5, 0.5) - o, dy = onDisk(0.5, 1.5) - o;
        std::array<long, 6> inside{}, darkened{};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const Eigen::RowVector3d on = o + x * dx + y * dy;
                const double rho = std::hypot(on(0), on(2));
                // Leaves out the centre, where a sector is narrow, and the rim near 0.5, where
                // pixels are partly background and would blur the comparison.
                if (rho < 0.1 || rho > 0.45) continue;
                // Column 0 holds the disk's y and column 2 its x, as ringDisk stores them. Adding
                // a full turn for negative y gives angles from 0 to 2 pi, so x = 0, y = -0.3 is at
                // 3 pi / 2 and in sector 4. The clamp catches an angle that rounds up to a full
                // turn.
                const double angle = std::atan2(on(0), on(2)) + (on(0) < 0 ? 2 * M_PI : 0);
                const int sector = std::clamp(int(angle / (M_PI / 3)), 0, 5);
                ++inside[sector];
                // A pixel counts as darkened when the edges lower its grey value by more than 15
                // of 255, which ignores slight differences.
                darkened[sector] += qGray(with.pixel(x, y)) + 15 < qGray(without.pixel(x, y));
            }
        double lo = 1, hi = 0;
        for (int s = 0; s < 6; ++s) {
            const double share = inside[s] ? double(darkened[s]) / inside[s] : 0;
            lo = std::min(lo, share);
            hi = std::max(hi, share);
        }
        // If no sector has more than five percent darkened, the edges count as dropped everywhere,
        // which is allowed. Otherwise the weakest sector needs more than half the share of the
        // strongest: with 0.3 at the top, above 0.15.
        if (hi > 0.05) {
            EXPECT_GT(lo, 0.5 * hi) << "at " << side << " pixels one sector lost its edges: " << lo << " against " << hi;
        }
        if (const char* shots = std::getenv("TOVRA_SHOTS"))
            r::savePng(with, std::string(shots) + "/ring_mesh_" + std::to_string(side) + ".png");
    }
}

TEST_F(Plotting, SurfcPutsTheContoursUnderTheSurface) {
    const Value x = linspace(-2, 2, 9), y = linspace(-1, 1, 5);
    const Value z = bowl(x, y);
    const Value h = pl::surfc(ax, x, y, z);
    ASSERT_EQ(h.numel(), 2u);
    EXPECT_EQ(g::type(h(1)), "surface");
    EXPECT_EQ(g::type(h(2)), "contour");
    EXPECT_EQ(g::get(h(1), "CData"), z);
    // The bowl's minimum is 0, at the middle of the grid, so the lower limit cannot lie above it.
    // The contour is expected exactly on that floor of the plot box.
    const double zlo = g::get(ax, "ZLim")(1);
    EXPECT_LE(zlo, 0);
    EXPECT_EQ(g::get(h(2), "ZLocation").scalar(), zlo);
    EXPECT_GT(g::get(h(2), "ContourMatrix").cols(), 0u);
    EXPECT_THROW(pl::surfc(ax, x, y, row({1, 2, 3})), platform::RuntimeError);
}

TEST_F(Plotting, ContourWithNiceLevelsAndLabels) {
    const Value x = linspace(-3, 3, 31), y = linspace(-3, 3, 31);
    const auto [c, h] = pl::contour(ax, x, y, bowl(x, y));
    // The data run from 0 at the centre to 9 + 9 = 18 in the corners. The levels go in steps of 2
    // strictly between those extremes, so 0 and 18 do not appear.
    EXPECT_EQ(g::get(h, "LevelList"), row({2, 4, 6, 8, 10, 12, 14, 16}));
    ASSERT_EQ(c.rows(), 2u);
    EXPECT_EQ(c(1, 1), 2) << "the first line's level";
    // The contour matrix strings its lines together, each led by a column with the level above the
    // number of points. The first line's points thus fill columns 2 to n + 1, and more columns
    // after them mean that further lines follow. A point on level 2 lies at radius sqrt(2).
    const std::size_t n = static_cast<std::size_t>(c(2, 1));
    EXPECT_NEAR(std::hypot(c(1, 2), c(2, 2)), std::sqrt(2.0), 0.05) << "its first point";
    EXPECT_LT(n + 1, c.cols());
    EXPECT_EQ(str(h, "ShowText"), "off");
    pl::clabel(c, Value(h));
    EXPECT_EQ(str(h, "ShowText"), "on");
    // New data, new lines.
    g::set(h, "ZData", Value::zeros(31, 31));
    EXPECT_EQ(g::get(h, "ContourMatrix").cols(), 0u);
}

TEST_F(Plotting, LegendLabelsTheFirstPlotObjects) {
    pl::plot(ax, {row({0, 1}), row({0, 1}), Value("Color"), Value("b"), Value("LineWidth"), Value(2.0)});
    pl::hold(ax, "on");
    pl::plot(ax, {row({0, 1}), row({1, 0}), Value("Color"), Value("r")});
    pl::legend(ax, Value::cellRow({Value("Copolar (Mag)"), Value("Crosspolar (Mag)")}), 0);
    // Drawn after the legend, which has two strings: this third line must not gain an entry.
    pl::plot(ax, {row({0.5, 0.5}), row({0, 1}), Value("g:")});
    const r::Axes a = r::axesSceneOf(ax);
    ASSERT_TRUE(a.legend);
    ASSERT_EQ(a.legend->entries.size(), 2u);
    EXPECT_EQ(a.legend->entries[1].text, "Crosspolar (Mag)");
    EXPECT_EQ(a.legend->entries[1].color, r::Rgb(1, 0, 0));
    EXPECT_EQ(a.legend->location, 0);
    pl::legendOff(ax);
    EXPECT_FALSE(r::axesSceneOf(ax).legend);
}

TEST_F(Plotting, TitleAndLabelsTakeBoldAndColour) {
    const double t = pl::title(ax, Value("Far Field"), {Value("FontWeight"), Value("bold"), Value("color"), Value("r")});
    EXPECT_EQ(str(t, "FontWeight"), "bold");
    EXPECT_EQ(g::get(t, "Color"), row({1, 0, 0}));
    pl::xlabel(ax, Value("Theta (deg)"), {Value("FontWeight"), Value("bold")});
    pl::zlabel(ax, Value("dBi"));
    const r::Axes a = r::axesSceneOf(ax);
    EXPECT_EQ(a.title.text, "Far Field");
    EXPECT_TRUE(a.title.bold);
    EXPECT_EQ(*a.title.color, r::Rgb(1, 0, 0));
    EXPECT_EQ(a.x.label.text, "Theta (deg)");
    EXPECT_TRUE(a.x.label.bold);
    EXPECT_EQ(a.z.label.text, "dBi");
    // A black label follows its axis colour.
    g::set(ax, "XColor", row({0, 0, 1}));
    EXPECT_EQ(*r::axesSceneOf(ax).x.label.color, r::Rgb(0, 0, 1));
}

TEST_F(Plotting, AutomaticValuesReadBackWithoutTurningManual) {
    // The data already end on round numbers, so the automatic limits equal them. There are no z
    // data, which gives -1 to 1, and the camera target is the middle of the limits: (0 + 180) / 2
    // = 90, then -20 and 0.
    pl::plot(ax, {row({0, 180}), row({-40, 0})});
    EXPECT_EQ(g::get(ax, "XLim"), row({0, 180}));
    EXPECT_EQ(g::get(ax, "YLim"), row({-40, 0}));
    EXPECT_EQ(str(ax, "XLimMode"), "auto");
    EXPECT_EQ(g::get(ax, "ZLim"), row({-1, 1}));
    EXPECT_EQ(g::get(ax, "CameraTarget"), row({90, -20, 0}));
    EXPECT_EQ(str(ax, "CameraTargetMode"), "auto");
    // Had one of the reads above turned the limits manual, 0 to 180 would still stand here.
    pl::plot(ax, {row({0, 1}), row({0, 1})});
    EXPECT_EQ(g::get(ax, "XLim"), row({0, 1})) << "recomputed for the new data";
}

TEST_F(Plotting, CurrentPointOfTheDrawnPointThroughTheMouse) {
    pl::plot(ax, {row({-4, 13}), row({-30, 8}), Value("k")});
    pl::hold(ax, "on");
    pl::plot(ax, {Value(3.7), Value(-12.4), Value("rs"), Value("MarkerFaceColor"), Value("r")});
    const QImage img = r::renderFigure(r::sceneOf(fig), QSize(560, 420));
    // The marker's place is found from the picture alone, as the mean of its red pixels. The half
    // added to each index moves it to the pixel's centre.
    double sx = 0, sy = 0;
    int n = 0;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx)
            if (isRed(img.pixelColor(xx, yy))) {
                sx += xx + 0.5;
                sy += yy + 0.5;
                ++n;
            }
    // Has to stop the test and not merely record a failure, since the mean divides by n.
    ASSERT_GT(n, 10);
    // The mouse reports figure pixels from the lower left, y up.
    const auto at = r::figureFromDevice(420, sx / n, sy / n);
    g::events::mouseMove(fig, at[0], at[1]);
    // CurrentPoint has two rows, the points where the line of sight meets the front and the back
    // of the plot box. Seen straight from above, both have the same x and y.
    const Value cp = g::get(ax, "CurrentPoint");
    ASSERT_EQ(cp.rows(), 2u);
    EXPECT_NEAR(cp(1, 1), 3.7, 0.05);
    EXPECT_NEAR(cp(1, 2), -12.4, 0.15);
    EXPECT_EQ(cp(1, 1), cp(2, 1));
    EXPECT_EQ(cp(1, 2), cp(2, 2));
}

TEST_F(Plotting, APressOnAMarkerHitsItsLine) {
    pl::plot(ax, {row({0, 10}), row({5, 5}), Value("g:")});
    pl::hold(ax, "on");
    const double handle = pl::plot(ax, {Value(3.0), Value(5.0), Value("ob")})(1);
    const double hidden = pl::plot(ax, {Value(8.0), Value(5.0), Value("ob"), Value("HitTest"), Value("off")})(1);
    pl::axis(ax, {row({0, 10, 0, 10})});
    const r::Projection p = r::makeProjection(r::axesSceneOf(ax), 560, 420);
    auto press = [&](const Eigen::Vector3d& q) {
        const auto f = r::figureFromDevice(420, q.x(), q.y());
        g::events::mouseDown(fig, f[0], f[1]);
    };
    // The dotted line passes through this point as well; the marker was drawn later and lies on
    // top, so it is the one hit.
    press(p.toPixel({3, 5, 0}));
    EXPECT_EQ(g::get(fig, "CurrentObject").scalar(), handle);
    press(p.toPixel({8, 5, 0}));
    EXPECT_NE(g::get(fig, "CurrentObject").scalar(), hidden) << "HitTest off";
    // Data point (5, 8) is empty space inside the axes, so the axes are hit. The press at figure
    // pixel (5, 5) after it is in the window's corner, outside the axes, and falls to the figure.
    press(p.toPixel({5, 8, 0}));
    EXPECT_EQ(g::get(fig, "CurrentObject").scalar(), ax);
    g::events::mouseDown(fig, 5, 5);
    EXPECT_EQ(g::get(fig, "CurrentObject").scalar(), fig);
}

TEST_F(Plotting, TheSceneDrawsWhatTheObjectsSay) {
    pl::plot(ax, {row({1, 9}), row({2, 2}), Value("Color"), Value("red"), Value("LineWidth"), Value(2.0)});
    pl::axis(ax, {row({0, 10, 0, 10})});
    g::set(ax, "Position", row({0.1, 0.1, 0.8, 0.8}));
    g::set(fig, "Position", row({0, 0, 500, 500}));
    const QImage img = r::renderFigure(r::sceneOf(fig), QSize(500, 500));
    // The axes span pixels 50 to 450. The line's y = 2 of 10 is 50 + 80 = 130 pixels above the
    // bottom, which is row 500 - 130 = 370 counted from the top. Row 250 is y = 5, where nothing
    // is drawn.
    EXPECT_TRUE(isRed(img.pixelColor(250, 370)));
    EXPECT_FALSE(isRed(img.pixelColor(250, 250)));
}

namespace {

// Saves a picture for looking at when the environment variable names a directory; without it
// nothing is rendered. No check depends on it.
void dump(double fig, const char* name) {
    if (const char* dir = std::getenv("TOVRA_RENDER_DUMP")) {
        const auto size = r::figurePixels(fig);
        r::savePng(r::renderFigure(r::sceneOf(fig), QSize(static_cast<int>(size[0]), static_cast<int>(size[1]))),
                   std::string(dir) + "/" + name + ".png");
    }
}

} // namespace

// A cut plot as the field plots draw it: two curves, the grid toggled on,
// the legend, limits with margins, the cursor guides on the limits read back.
TEST_F(Plotting, ACutPlotAsTheFieldPlotsDrawIt) {
    const int n = 181;
    std::vector<double> th(n), co(n), xp(n);
    for (int k = 0; k < n; ++k) {
        th[k] = -90 + k;
        const double u = 0.1 * th[k] + 1e-9;
        co[k] = 20 * std::log10(std::abs(std::sin(u) / u) + 1e-3) + 30;
        xp[k] = co[k] - 25;
    }
    pl::hold(ax, "off");
    pl::plot(ax, {Value::row(th), Value::row(co), Value("Color"), Value("b"), Value("LineWidth"), Value(2.0)});
    pl::hold(ax, "on");
    pl::plot(ax, {Value::row(th), Value::row(xp), Value("Color"), Value("r"), Value("LineWidth"), Value(2.0)});
    pl::grid(ax);
    pl::legend(ax, Value::cellRow({Value("Copolar (Mag)"), Value("Crosspolar (Mag)")}), 0);
    pl::axis(ax, {row({-92.7, 92.7, -33, 32.1})});
    const Value xl = g::get(ax, "XLim"), yl = g::get(ax, "YLim");
    pl::plot(ax, {row({0, 0}), Value::row({yl(1), yl(2)}), Value("g:")});
    pl::plot(ax, {Value::row({xl(1), xl(2)}), row({30, 30}), Value("g:")});
    pl::plot(ax, {Value(0.0), Value(30.0), Value("xb")});
    // Plotted last and on the same point as the cross, the guides' crossing and nearly the curve's
    // peak. The press at the end relies on this order to reach the circle. Two curves, two guides
    // and two markers make the six children counted below.
    const double cursor = pl::plot(ax, {Value(0.0), Value(30.0), Value("ob")})(1);
    g::set(cursor, "ButtondownFcn", Value("hot_p('cop')"));
    pl::hold(ax, "off");
    pl::view(ax, {Value(2.0)});
    pl::xlabel(ax, Value("Theta (deg)"), {Value("FontWeight"), Value("bold")});
    pl::ylabel(ax, Value("dBi"), {Value("FontWeight"), Value("bold")});
    g::set(ax, "Color", row({0.6, 0.773, 0.8}));
    EXPECT_EQ(str(ax, "XGrid"), "on");
    EXPECT_EQ(g::children(ax).size(), 6u);
    dump(fig, "model_cut");
    const r::Projection p = r::makeProjection(r::axesSceneOf(ax), 560, 420);
    const Eigen::Vector3d at = p.toPixel({0, 30, 0});
    const auto f = r::figureFromDevice(420, at.x(), at.y());
    g::events::mouseDown(fig, f[0], f[1]);
    EXPECT_EQ(g::get(fig, "CurrentObject").scalar(), cursor) << "the cursor marker lies on top";
}

// A 3-D pattern as the field plots draw it: the patch, the camera reset,
// the view from the sliders, the colour bar with its width set.
TEST_F(Plotting, APatternWithItsColourBar) {
    const int nth = 19, nph = 37;
    Value v = Value::zeros(nth * nph, 3), c = Value::zeros(nth * nph, 1);
    for (int i = 0; i < nth; ++i)
        for (int j = 0; j < nph; ++j) {
            const double t = i * M_PI / (nth - 1), f = j * 2 * M_PI / (nph - 1);
            // The added 1e-2 bounds the level: -40 dB at t = pi, where the cosine vanishes, and 20
            // log10(1.01), about 0.09 dB, at t = 0. The radius below therefore runs from 0 to just
            // over 1 and does not turn negative.
            const double level = 20 * std::log10(std::pow(std::cos(t / 2), 4) + 1e-2);
            const double radius = (level + 40) / 40;
            const std::size_t k = static_cast<std::size_t>(i * nph + j) + 1;
            v.set(k, 1, radius * std::sin(t) * std::cos(f));
            v.set(k, 2, radius * std::sin(t) * std::sin(f));
            v.set(k, 3, radius * std::cos(t));
            c.set(k, 1, level);
        }
    std::vector<double> faces;
    int rowsF = 0;
    for (int i = 0; i + 1 < nth; ++i)
        for (int j = 0; j + 1 < nph; ++j) {
            // Nodes are numbered from 1 with the second angle running fastest, so a + 1 is the
            // next node in that angle and a + nph the next in the first. Each cell is split in
            // two: for a = 1 into (1, 38, 2) and (2, 38, 39).
            const int a = i * nph + j + 1;
            faces.insert(faces.end(), {double(a), double(a + nph), double(a + 1), double(a + 1), double(a + nph), double(a + nph + 1)});
            rowsF += 2;
        }
    Value f = Value::zeros(static_cast<std::size_t>(rowsF), 3);
    for (int k = 0; k < rowsF; ++k)
        for (int m = 0; m < 3; ++m) f.set(static_cast<std::size_t>(k) + 1, static_cast<std::size_t>(m) + 1, faces[static_cast<std::size_t>(k * 3 + m)]);
    pl::cla(ax);
    pl::patch(ax, {Value("Vertices"), v, Value("Faces"), f, Value("FaceVertexCData"), c, Value("FaceColor"), Value("interp"),
                   Value("FaceAlpha"), Value(0.8), Value("EdgeColor"), Value("none"), Value("FaceLighting"), Value("gouraud"),
                   Value("Tag"), Value("fig3d")});
    pl::axis(ax, {Value("equal")});
    pl::grid(ax, "on");
    for (auto fn : {pl::camva, pl::campos, pl::camtarget, pl::daspect, pl::camup}) fn(ax, Value("auto"));
    pl::view(ax, {Value(3.0)});
    pl::daspect(ax, pl::daspect(ax));
    pl::camva(ax, pl::camva(ax));
    pl::axis(ax, {Value("tight")});
    pl::view(ax, {Value(30.0), Value(140.0)});
    const double bar = pl::colorbar(ax);
    g::set(bar, "Visible", Value("on"));
    g::set(bar, "FontSize", Value(8.0));
    g::set(bar, "tag", Value("colorbar"));
    Value si = g::get(bar, "Position");
    si.set(3, 0.03);
    g::set(bar, "Position", si);
    g::set(ax, "Color", row({0.6, 0.773, 0.8}));
    dump(fig, "model_pattern");
    const r::Figure scene = r::sceneOf(fig);
    ASSERT_EQ(scene.colorbars.size(), 1u);
    EXPECT_NEAR(scene.colorbars[0].limits[0], 20 * std::log10(1e-2), 1e-9);
    EXPECT_NEAR(scene.colorbars[0].limits[1], 20 * std::log10(1 + 1e-2), 1e-9);
    // The bar is in the picture: the top of its strip has the map's last colour.
    const QImage img = r::renderFigure(scene, QSize(560, 420));
    const Value pos = g::positionIn(bar, "normalized");
    // Position counts from the lower left but image rows count from the top, so the bar's upper
    // end is at 1 - bottom - height. Two pixels further down the sample is inside the strip and
    // off its border.
    const QColor top = img.pixelColor(static_cast<int>((pos(1) + pos(3) / 2) * 560), static_cast<int>((1 - pos(2) - pos(4)) * 420) + 2);
    EXPECT_GT(top.red(), 100);
    EXPECT_LT(top.blue(), 30);
}

TEST_F(Plotting, AnImageFillsItsAxesRowOneOnTop) {
    // Indices into the figure's map: 1 (first colour) on row 1, 64 on row 2.
    const Value c = Value::matrix({{1, 1, 1}, {64, 64, 64}});
    // Cells are centred on whole numbers, so three columns and two rows give limits of 0.5 to 3.5
    // and 0.5 to 2.5. The reversed y direction puts row 1 on top.
    const double h = pl::image(ax, c);
    EXPECT_EQ(g::type(h), "image");
    EXPECT_EQ(str(ax, "YDir"), "reverse");
    EXPECT_EQ(g::get(ax, "XLim"), row({0.5, 3.5}));
    EXPECT_EQ(g::get(ax, "YLim"), row({0.5, 2.5}));
    g::set(ax, "Visible", Value("off"));
    // With the axes hidden and stretched over the whole window, row 1 covers the upper 210 pixel
    // rows and row 2 the lower 210. The samples at 100 and 320 are well inside them.
    g::set(ax, "Position", row({0, 0, 1, 1}));
    const QImage img = r::renderFigure(r::sceneOf(fig), QSize(560, 420));
    const Value map = g::get(fig, "Colormap");
    const QColor top = img.pixelColor(280, 100), bottom = img.pixelColor(280, 320);
    EXPECT_NEAR(top.blueF(), map(1, 3), 0.01);
    EXPECT_NEAR(bottom.redF(), map(64, 1), 0.01);
}
