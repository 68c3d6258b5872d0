/*
 * Exercises the mouse rotation tool, the plot window's view and appearance switches, the camera
 * reset and the Fourier-refined u-v map. Most tests call registered functions by name, click
 * controls or send simulated mouse events, then read the outcome back from graphics properties.
 * Rotation keeps its state in a hidden object on the figure and in the figure's window handlers,
 * so its calls run in order: init, press, motion, release, fin. The graphics tree and the function
 * table are shared between tests, which is why the rotation and camera fixtures reset the one and
 * restore the other.
 */
#include "fixture.hpp"

#include "graphics/view_tools.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/render/plotting.hpp"

#include <cmath>

using namespace graphicstest;
namespace ev = platform::graphics::events;
namespace p = platform::plotting;

namespace {

// --- the rotation mapping ---------------------------------------------------------

TEST(RotatedView, TurnsByRoundedIncrementsAndWrapsWithTheSignKept) {
    // A starting azimuth and elevation, the pointer travel in pixels, and the view expected after
    // that travel.
    struct Case {
        double az, el, dx, dy, wantAz, wantEl;
    };
    // Each travel is multiplied by 0.3, rounded, then subtracted, with the elevation step doubled
    // after rounding. A dy of 7 gives 2.1, rounds to 2 and lowers the elevation by 4, from 30 to
    // 26. A dx of -40 gives -12, so 350 becomes 362 and wraps to 2. A dy of -10 gives -3, which
    // raises 88 by 6 to 94.
    const Case cases[] = {
        {-37.5, 30, 10, 0, -40.5, 30}, // right lowers the azimuth
        {-40.5, 30, 0, 7, -40.5, 26},  // up lowers the elevation, twice the rounded step
        {-37.5, 30, 1, 1, -37.5, 30},  // 0.3 degree rounds to nothing
        {-37.5, 30, 2, 0, -38.5, 30},  // 0.6 rounds to 1
        {0, 30, 0, 2, 0, 28},
        {350, 30, -40, 0, 2, 30},      // 362 wraps to 2
        {-350, 30, 40, 0, -2, 30},     // -362 wraps to -2, not 358
        {0, 88, 0, -10, 0, 94},        // the elevation is never clamped
        {0, 0, 5, 0, -2, 0},           // 1.5 rounds away from zero
    };
    for (const Case& c : cases) {
        const auto v = graphics::rotatedView({c.az, c.el}, 0.3, c.dx, c.dy);
        EXPECT_DOUBLE_EQ(v[0], c.wantAz) << c.az << " " << c.dx;
        EXPECT_DOUBLE_EQ(v[1], c.wantEl) << c.el << " " << c.dy;
    }
}

// --- the rotation tool on a figure of its own ---------------------------------------

class RotationTool : public ::testing::Test {
protected:
    // The function table is copied before registration so that TearDown can put back exactly what
    // was there. The three axes start from different views, so a test can tell whose view a drag
    // was built on. The closing axes call makes the untagged one current, whatever the creations
    // and view changes before it selected.
    void SetUp() override {
        g::resetAll();
        saved_ = platform::functions();
        graphics::registerGraphicsFunctions();
        fig = g::figure({Value("Units"), Value("normalized"), Value("Position"), Value::row({0, 0, 0.5, 0.5})});
        lobe1 = g::create("axes", fig, {Value("Tag"), Value("Lobe_axes")});
        lobe2 = g::create("axes", fig, {Value("Tag"), Value("Lobe_axes")});
        plain = g::create("axes", fig);
        p::view(lobe1, {Value::row({10, 10})});
        p::view(lobe2, {Value::row({20, 20})});
        p::view(plain, {Value::row({-37.5, 30})});
        g::axes(plain);
    }
    // The figures go first, and the table that their handler strings name is swapped back after
    // them.
    void TearDown() override {
        g::resetAll();
        platform::functions() = saved_;
    }
    // Goes through the function table by name, the same entry the handler strings use, with one
    // text argument and no results requested.
    void call(const std::string& action) { platform::functions().call("hot_plot_3d", 0, {Value(action)}); }
    std::string handler(const char* slot) { return g::get(fig, slot).str(); }
    // Walks allchild because the tool's state object has its HandleVisibility off and an ordinary
    // child listing would pass over it. Gives a column of the matches, so a count of 0 means no
    // tool is running and 1 means one is.
    Value rotaObj() {
        std::vector<double> found;
        for (Handle h : g::allchild(fig))
            if (g::get(h, "Tag").str() == "rotaObj") found.push_back(h);
        return Value::column(found);
    }
    Value view(Handle ax) { return g::get(ax, "View"); }

    Handle fig = 0, lobe1 = 0, lobe2 = 0, plain = 0;

private:
    platform::FunctionTable saved_;
};

// Follows a whole session: start, press, two motions, release, a stray move and stop. Both tagged
// axes end up sharing one view although they began at [10 10] and [20 20].
TEST_F(RotationTool, DragTurnsEveryTaggedAxesFromTheCurrentAxesView) {
    call("Lobe_axes:init");
    EXPECT_EQ(handler("WindowButtonDownFcn"), "hot_plot_3d('PUSH_DOWN')");
    EXPECT_EQ(handler("WindowButtonUpFcn"), "hot_plot_3d('PUSH_UP')");
    // Starting the tool installs the press and release handlers only. The motion handler appears
    // with the press, so moves before it run nothing.
    EXPECT_EQ(handler("WindowButtonMotionFcn"), "");
    ASSERT_EQ(rotaObj().numel(), 1u);
    // Values are indexed from one, so this is the first and only match.
    const Handle aux = rotaObj()(1);
    EXPECT_EQ(g::get(aux, "HandleVisibility").str(), "off");
    EXPECT_EQ(g::get(aux, "Visible").str(), "off");
    // The hidden holder never takes over as the figure's current axes.
    EXPECT_EQ(g::gca(), plain);
    // The tool works in pixels, so the figure's normalized units are replaced at the start and the
    // old ones kept for restoring.
    EXPECT_EQ(g::get(fig, "Units").str(), "pixels");

    ev::mouseDown(fig, 100, 100);
    EXPECT_EQ(handler("WindowButtonMotionFcn"), "hot_plot_3d('MOTION')");
    // Ten pixels to the right make 3 degrees, so the azimuth goes from -37.5 to -40.5. The tagged
    // axes' own starting views play no part.
    ev::mouseMove(fig, 110, 100);
    // Built on the current (untagged) axes' view at the press.
    EXPECT_EQ(view(lobe1), Value::row({-40.5, 30}));
    EXPECT_EQ(view(lobe2), Value::row({-40.5, 30}));
    EXPECT_EQ(view(plain), Value::row({-37.5, 30}));
    // The figure is back in its own units between motion events, and the
    // next travel is measured from the last motion, not from the press.
    EXPECT_EQ(g::get(fig, "Units").str(), "normalized");
    // Only the 7 pixels upward since the last motion count: 2.1 rounds to 2 and lowers the
    // elevation by 4. If the travel were taken from the press on top of the turned view, the
    // azimuth would drop by another 3 degrees.
    ev::mouseMove(fig, 110, 107);
    EXPECT_EQ(view(lobe1), Value::row({-40.5, 26}));
    ev::mouseUp(fig, 110, 107);
    // Release removes the motion handler but leaves the press handler, so another drag can begin
    // without a new init.
    EXPECT_EQ(handler("WindowButtonMotionFcn"), "");
    EXPECT_EQ(handler("WindowButtonDownFcn"), "hot_plot_3d('PUSH_DOWN')");
    // Moving with no button held turns nothing.
    ev::mouseMove(fig, 300, 300);
    EXPECT_EQ(view(lobe1), Value::row({-40.5, 26}));

    call("fin");
    for (const char* slot : {"WindowButtonDownFcn", "WindowButtonUpFcn", "ButtonDownFcn", "WindowButtonMotionFcn"})
        EXPECT_EQ(handler(slot), "") << slot;
    // Stopping deletes the state object as well as clearing the handlers, while the axes keep the
    // view they were turned to.
    EXPECT_EQ(rotaObj().numel(), 0u);
    EXPECT_EQ(view(lobe2), Value::row({-40.5, 26}));
}

// Each motion is rounded by itself and the remainder is dropped. Thirty steps of 0.3 degree would
// add up to 9 if they were accumulated, yet every one rounds to 0.
TEST_F(RotationTool, OneByOnePixelTravelNeverTurns) {
    call("Lobe_axes:init");
    ev::mouseDown(fig, 50, 50);
    for (int k = 1; k <= 30; ++k) ev::mouseMove(fig, 50 + k, 50 + k);
    // The view still changes from [10 10], because a motion writes the view taken from the current
    // axes even when the increment is zero.
    EXPECT_EQ(view(lobe1), Value::row({-37.5, 30}));
}

TEST_F(RotationTool, PrefixSelectsAxesByExactTag) {
    // An empty prefix matches axes whose Tag is empty, which here is the plain one, and the tagged
    // axes stay put.
    call(":init");
    ev::mouseDown(fig, 0, 0);
    ev::mouseMove(fig, 10, 0);
    EXPECT_EQ(view(plain), Value::row({-40.5, 30}));
    EXPECT_EQ(view(lobe1), Value::row({10, 10}));

    // A second colon leaves "x:init" as the command, which is none of the five.
    call("fin");
    call("Lobe_axes:x:init");
    EXPECT_EQ(handler("WindowButtonDownFcn"), "");
    EXPECT_EQ(rotaObj().numel(), 0u);
}

TEST_F(RotationTool, RestartReplacesTheStateAndSavesPixelsAsTheUnits) {
    call("Lobe_axes:init");
    call("Lobe_axes:init");
    ASSERT_EQ(rotaObj().numel(), 1u);
    // The first init already switched the figure to pixels, so the second records pixels as the
    // units to restore. The original normalized setting is gone, and stopping the tool at the end
    // leaves the figure in pixels.
    EXPECT_EQ(g::get(Handle(rotaObj()(1)), "UserData").field("units").str(), "pixels");
    // A motion before any press only records the pointer and installs
    // nothing: the figure's motion handler is the press's to take.
    platform::functions().call("hot_plot_3d", 0, {Value("MOTION")});
    EXPECT_EQ(view(lobe1), Value::row({10, 10}));
    EXPECT_EQ(handler("WindowButtonMotionFcn"), "");
    // Installs by hand the handler that a press would set, to reach the motion code while no
    // starting view has been stored.
    g::set(fig, "WindowButtonMotionFcn", Value("hot_plot_3d('MOTION')"));
    // Run on the next moves with no press yet there is still no view to turn
    // from, and nothing fails.
    EXPECT_TRUE(ev::mouseMove(fig, 30, 30));
    // This 30 pixel move would be worth 9 degrees if there were a view to turn from, so an
    // unchanged lobe view shows that the motion was ignored.
    EXPECT_TRUE(ev::mouseMove(fig, 60, 30));
    EXPECT_EQ(view(lobe1), Value::row({10, 10}));
    // Stopping twice, or with no tool running, is harmless.
    call("fin");
    call("fin");
    EXPECT_EQ(rotaObj().numel(), 0u);
    EXPECT_EQ(g::get(fig, "Units").str(), "pixels");
}

// Commands are matched with their case, and an unmatched one is ignored without an error. Wrong
// argument counts do raise one, and a refused call must not leave a state object behind.
TEST_F(RotationTool, UnknownCommandsAndBadCallsChangeNothing) {
    call("INIT");
    call("Lobe_axes:Init");
    EXPECT_EQ(handler("WindowButtonDownFcn"), "");
    auto& t = platform::functions();
    EXPECT_THROW(t.call("hot_plot_3d", 0, {}), platform::RuntimeError);
    try {
        t.call("hot_plot_3d", 0, {Value("Lobe_axes:init"), Value(1.0)});
        FAIL() << "two arguments accepted";
    } catch (const platform::RuntimeError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("\"hot_plot_3d\" was called with more than the declared number of inputs (1)"),
                  std::string::npos)
            << what;
    }
    EXPECT_EQ(rotaObj().numel(), 0u);
    try {
        // The subfunction is reachable under its parent's name and a slash. Asking for two results
        // must fail, and the message has to carry the function name and line as written below.
        t.call("hot_plot_3d/mappingFunction", 2, {Value(), Value(1.0), Value(2.0)});
        FAIL() << "two results accepted";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("hot_plot_3d/mappingFunction Line: 102"), std::string::npos) << e.what();
    }
}

// --- the graphics window's switches and appearance ---------------------------------

class ViewControls : public GraphicsTest {
protected:
    // A record whose first range is the single value 0 and whose second runs from -90 to 90 in 181
    // samples, one per degree.
    Value phiCut() { return farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30)); }
    Handle fig() { return g::findobj("Tag", Value("figure1"))(1); }
    std::string handler(const char* slot) { return g::get(fig(), slot).str(); }
    // The comparison adds 1 for each match. Hidden children are included, since the tool's state
    // object does not show in an ordinary listing.
    std::size_t rotaObjs() {
        std::size_t n = 0;
        for (Handle h : g::allchild(fig())) n += g::get(h, "Tag").str() == "rotaObj";
        return n;
    }
    // Gathers the three axis colours into one cell row so that a single comparison against all()
    // covers them together.
    Value colours(Handle ax) {
        return Value::cellRow({g::get(ax, "XColor"), g::get(ax, "YColor"), g::get(ax, "ZColor")});
    }
    Value all(const Value& c) { return Value::cellRow({c, c, c}); }
    // The result is stored before the window opens, and the window is then made current so that
    // tools acting on the current figure find it.
    void openWithCut() {
        computed(3, phiCut());
        open();
        g::makeCurrent(fig());
    }
};

// Expected axis colours: grey with rotation off and blue while it is running.
const Value kGrey = Value::row({0.502, 0.502, 0.502});
const Value kBlue = Value::row({0, 0, 1});

TEST_F(ViewControls, RotateBoxStartsAndStopsTheToolOnThePlot) {
    openWithCut();
    set("Checkbox_rotate", "Value", Value(1.0));
    click("Checkbox_rotate", "Checkbox_rotate_Callback");
    EXPECT_EQ(str("tag_movecamera", "Checked"), "on");
    EXPECT_EQ(get("Checkbox_rotate", "ForegroundColor"), Value::row({1, 0, 0}));
    EXPECT_EQ(colours(axes()), all(kBlue));
    EXPECT_EQ(handler("WindowButtonDownFcn"), "hot_plot_3d('PUSH_DOWN')");
    EXPECT_EQ(rotaObjs(), 1u);
    // The cut was drawn in the two-dimensional view; a drag turns it.
    ASSERT_EQ(g::get(axes(), "View"), Value::row({0, 90}));
    ev::mouseDown(fig(), 400, 300);
    ev::mouseMove(fig(), 420, 290);
    // The travel is 20 right and 10 down. That gives 6 degrees off the azimuth, and a step of -3
    // which, doubled and subtracted, lifts the elevation from 90 to 96.
    EXPECT_EQ(g::get(axes(), "View"), Value::row({-6, 96}));
    ev::mouseUp(fig(), 420, 290);

    // The menu item applies the box again and leaves its own check mark.
    click("tag_movecamera", "tag_movecamera_Callback");
    click("tag_movecamera", "tag_movecamera_Callback");
    EXPECT_EQ(str("tag_movecamera", "Checked"), "on");
    // Applying the box again restarts the tool, and the earlier state object must be replaced
    // instead of joined by a second one.
    EXPECT_EQ(rotaObjs(), 1u);

    set("Checkbox_rotate", "Value", Value(0.0));
    click("Checkbox_rotate", "Checkbox_rotate_Callback");
    EXPECT_EQ(str("tag_movecamera", "Checked"), "off");
    EXPECT_EQ(get("Checkbox_rotate", "ForegroundColor"), Value::row({0, 0, 0}));
    EXPECT_EQ(colours(axes()), all(kGrey));
    EXPECT_EQ(handler("WindowButtonDownFcn"), "");
    EXPECT_EQ(handler("WindowButtonUpFcn"), "");
    EXPECT_EQ(rotaObjs(), 0u);
}

// A redraw unticks the menu item even though the tool goes on, so the check mark alone does not
// tell whether rotation is active. The handlers, the axis colours and the state object do.
TEST_F(ViewControls, RedrawKeepsTheRotationRunningButClearsTheMenuCheck) {
    openWithCut();
    set("Checkbox_rotate", "Value", Value(1.0));
    click("Checkbox_rotate", "Checkbox_rotate_Callback");
    click("tag_view_target", "tag_view_target_Callback");
    EXPECT_EQ(str("tag_movecamera", "Checked"), "off");
    EXPECT_EQ(handler("WindowButtonDownFcn"), "hot_plot_3d('PUSH_DOWN')");
    // The window's own motion handler (the dynamic cursor) is left in place.
    EXPECT_EQ(handler("WindowButtonMotionFcn"), "plot_all('figure1_WindowButtonMotionFcn',gcbo,[],guidata(gcbo))");
    EXPECT_EQ(colours(axes()), all(kBlue));
    EXPECT_EQ(rotaObjs(), 1u);
    // Hold stops it through the camera switch.
    click("hold_plot", "hold_plot_Callback");
    EXPECT_EQ(get("Checkbox_rotate", "Value").scalar(), 0);
    EXPECT_EQ(rotaObjs(), 0u);
}

// This box starts the same tool without touching Checkbox_rotate. The redraw stops the tool but
// leaves checkbox_R ticked, so box and tool can disagree until it is clicked again.
TEST_F(ViewControls, AxesRotationLastsUntilTheNextRedraw) {
    openWithCut();
    set("checkbox_R", "Value", Value(1.0));
    click("checkbox_R", "checkbox_R_Callback");
    EXPECT_EQ(g::get(axes(), "Tag").str(), "Plot");
    EXPECT_EQ(rotaObjs(), 1u);
    EXPECT_EQ(get("Checkbox_rotate", "Value").scalar(), 0);
    click("tag_graphics", "tag_graphics_Callback");
    EXPECT_EQ(rotaObjs(), 0u);
    EXPECT_EQ(get("checkbox_R", "Value").scalar(), 1);
    set("checkbox_R", "Value", Value(0.0));
    click("checkbox_R", "checkbox_R_Callback");
    EXPECT_EQ(handler("WindowButtonDownFcn"), "");
}

TEST_F(ViewControls, UntaggedAxesBecomeThePlotWhenNoneCarriesTheTag) {
    openWithCut();
    // With the tag cleared, no axes in the window is called Plot, which is the condition that
    // makes the callback adopt the untagged ones.
    g::set(axes(), "Tag", Value(""));
    const Handle first = g::findobj({Value(fig()), Value("Type"), Value("axes"), Value("Tag"), Value("")})(1);
    const Handle second = g::create("axes", fig());
    // Makes the first axes current again before the callback runs, whatever creating the second
    // did to the selection.
    g::axes(first);
    set("Checkbox_rotate", "Value", Value(1.0));
    // The menu's callback is run from the check box here, with the box already set to 1.
    click("Checkbox_rotate", "tag_movecamera_Callback");
    for (Handle h : {first, second}) {
        EXPECT_EQ(g::get(h, "Tag").str(), "Plot");
        EXPECT_EQ(colours(h), all(kBlue));
    }
    Value state;
    for (Handle h : g::allchild(fig()))
        if (g::get(h, "Tag").str() == "rotaObj") state = g::get(h, "UserData");
    ASSERT_TRUE(state.isStruct());
    // Both adopted axes must be in the tool's list, or a drag would turn just one of them.
    EXPECT_EQ(state.field("axes").numel(), 2u);
}

// The choice is applied to the axes and stored in the popup's UserData, while its Value springs
// back to 1. Redraws therefore have to take the colour from UserData, not from the visible
// selection.
TEST_F(ViewControls, BackgroundChoicesAreKeptAndAppliedByEveryRedraw) {
    openWithCut();
    const Value window = g::get(fig(), "Color");
    ASSERT_EQ(window, Value::row({0.753, 0.753, 0.753}));
    struct Case {
        double code;
        Value colour; // empty: left as it was
    };
    // Codes 2 to 4 are fixed colours and 5 is the window's own colour. Codes 1, 6 and 9 leave the
    // axes colour alone, though the code is still recorded.
    const Case cases[] = {{2, Value::row({1, 1, 1})}, {3, Value::row({1, 0, 0})}, {4, Value::row({0.6, 0.773, 0.8})},
                          {5, window},               {1, Value()},              {6, Value()},
                          {9, Value()}};
    for (const Case& c : cases) {
        // A colour that none of the codes produces is put in before each case, so a result left
        // over from the previous one cannot pass for a fresh change.
        g::set(axes(), "Color", Value::row({0.1, 0.2, 0.3}));
        set("popupmenu_colorfondo", "Value", Value(c.code));
        click("popupmenu_colorfondo", "popupmenu_colorfondo_Callback");
        EXPECT_EQ(g::get(axes(), "Color"), c.colour.isEmpty() ? Value::row({0.1, 0.2, 0.3}) : c.colour) << c.code;
        EXPECT_EQ(get("popupmenu_colorfondo", "Value").scalar(), 1) << c.code;
        EXPECT_EQ(get("popupmenu_colorfondo", "UserData").scalar(), c.code);
    }
    set("popupmenu_colorfondo", "Value", Value(4.0));
    click("popupmenu_colorfondo", "popupmenu_colorfondo_Callback");
    // A new drawing (another cut) gets the same background.
    computed(4, farRecord(2, {0, 90, 91, 0, 0, 1}, lobeTable(range(0, 90, 91), 20)));
    click("tag_graphics", "tag_graphics_Callback");
    EXPECT_EQ(g::get(axes(), "Color"), Value::row({0.6, 0.773, 0.8}));
    EXPECT_EQ(get("popupmenu_colorfondo", "UserData").scalar(), 4);
}

// The clicks do not set the box's Value first. The new state is the opposite of the menu's check
// mark, and the callback then writes it to the axes, both menu items and the box.
TEST_F(ViewControls, BoxCheckBoxTogglesThroughTheMenuState) {
    openWithCut();
    ASSERT_EQ(str("tag_box", "Checked"), "on");
    click("checkbox_box", "checkbox_box_Callback");
    EXPECT_EQ(g::get(axes(), "Box").str(), "off");
    EXPECT_EQ(str("tag_box", "Checked"), "off");
    EXPECT_EQ(str("set_box", "Checked"), "off");
    EXPECT_EQ(get("checkbox_box", "Value").scalar(), 0);
    click("checkbox_box", "checkbox_box_Callback");
    EXPECT_EQ(g::get(axes(), "Box").str(), "on");
    EXPECT_EQ(str("set_box", "Checked"), "on");
    EXPECT_EQ(get("checkbox_box", "Value").scalar(), 1);
    click("checkbox_grid", "checkbox_grid_Callback");
    EXPECT_EQ(g::get(axes(), "XGrid").str(), "off");
    EXPECT_EQ(get("checkbox_grid", "Value").scalar(), 0);
}

TEST_F(ViewControls, CreationColoursFollowThePlatform) {
    // A default unlike both white and the 0.9 grey, so each of the three possible outcomes can be
    // told apart.
    g::set(g::kRoot, "defaultUicontrolBackgroundColor", Value::row({0.3, 0.4, 0.5}));
    const Handle f = g::figure();
    // Runs a control's creation function directly on a fresh edit control and returns the
    // background colour it leaves.
    auto made = [&](const char* local) {
        const Handle h = g::create("uicontrol", f, {Value("Style"), Value("edit")});
        platform::functions().call("plot_all/" + std::string(local), 0, {Value(h), Value(), Value()});
        return g::get(h, "BackgroundColor");
    };
#ifdef _WIN32
    const Value pcColour = Value::row({1, 1, 1});
#else
    const Value pcColour = Value::row({0.3, 0.4, 0.5});
#endif
    for (const char* local : {"tag_graphics_CreateFcn", "tag_display_CreateFcn", "t_zeros_CreateFcn"})
        EXPECT_EQ(made(local), pcColour) << local;
    for (const char* local : {"t_EL_CreateFcn", "t_AZ_CreateFcn"})
        EXPECT_EQ(made(local), Value::row({0.9, 0.9, 0.9})) << local;
}

// --- camera reset ---------------------------------------------------------------------

class CameraReset : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        saved_ = platform::functions();
        graphics::registerGraphicsFunctions();
    }
    void TearDown() override {
        g::resetAll();
        platform::functions() = saved_;
    }
    // An axes with data from (1, 2, 0) to (3, 5, 4) and a camera moved by hand.
    Handle tiltedAxes(Handle fig) {
        // The camera position, up vector, aspect ratio and view are all set by hand, so each has
        // something for a reset to undo. The view angles of [10 80] also serve as the mark of an
        // axes that was not reset.
        const Handle ax = g::create("axes", fig);
        p::plot3(ax, {Value::row({1, 3}), Value::row({2, 5}), Value::row({0, 4})});
        p::campos(ax, Value::row({40, 40, 40}));
        p::camup(ax, Value::row({1, 0, 0}));
        p::daspect(ax, Value::row({1, 2, 3}));
        p::view(ax, {Value::row({10, 80})});
        return ax;
    }

private:
    platform::FunctionTable saved_;
};

TEST_F(CameraReset, DefaultViewFrozenAspectAndTightLimits) {
    const Handle ax = tiltedAxes(g::figure());
    // The helper sets the view after the camera position, so the camera is placed by hand once
    // more to be sure the reset starts from a moved one.
    p::campos(ax, Value::row({40, 40, 40}));
    graphics::reset_display();
    EXPECT_EQ(g::get(ax, "View"), Value::row({-37.5, 30}));
    EXPECT_EQ(g::get(ax, "CameraPositionMode").str(), "auto");
    EXPECT_EQ(g::get(ax, "CameraUpVectorMode").str(), "auto");
    EXPECT_EQ(g::get(ax, "CameraTargetMode").str(), "auto");
    // Manual mode together with a ratio other than [1 2 3] shows that the hand-set ratio was
    // dropped and the one replacing it was then frozen.
    EXPECT_EQ(g::get(ax, "DataAspectRatioMode").str(), "manual");
    EXPECT_EQ(g::get(ax, "CameraViewAngleMode").str(), "manual");
    EXPECT_NE(g::get(ax, "DataAspectRatio"), Value::row({1, 2, 3}));
    // The limits equal the extent of the three data vectors, with no rounding outward to tick
    // values.
    EXPECT_EQ(g::get(ax, "XLim"), Value::row({1, 3}));
    EXPECT_EQ(g::get(ax, "YLim"), Value::row({2, 5}));
    EXPECT_EQ(g::get(ax, "ZLim"), Value::row({0, 4}));
}

TEST_F(CameraReset, ActsOnTheCallbackFigureWhileACallbackRuns) {
    const Handle other = g::figure();
    const Handle busy = tiltedAxes(other);
    const Handle fig = g::figure();
    const Handle shown = tiltedAxes(fig);
    const Handle button = g::create("uicontrol", other, {Value("Style"), Value("pushbutton")});
    // Registers a function taking no inputs and giving no results, so the reset can run from
    // inside a callback. TearDown's table restore removes it again.
    platform::functions().add({"reset_here", 0, 0, [](int, const platform::Args&) {
                                   graphics::reset_display();
                                   return platform::Results{};
                               }});
    ASSERT_EQ(g::gcf(), fig);
    // The button sits in the older figure while the newer one is current. The reset must follow
    // the button's figure, so the busy axes turn and the shown ones keep [10 80].
    g::runCallbackText(button, Value("reset_here"));
    EXPECT_EQ(g::get(busy, "View"), Value::row({-37.5, 30}));
    EXPECT_EQ(g::get(shown, "View"), Value::row({10, 80}));
    // Outside a callback the same lookup falls back to the current figure and its axes.
    const auto r = platform::functions().call("plot_all/currenthandles", 2, {});
    EXPECT_EQ(r.at(0).scalar(), fig);
    EXPECT_EQ(r.at(1).scalar(), shown);
}

// --- the refined u-v map ----------------------------------------------------------------

// Harmonics of the sampled period are reproduced exactly by the Fourier
// interpolant, so the refined values must be the harmonic at the positions
// the drawing gives them: rows from u1 to u2, columns from v1 to v2.
TEST(RefinedLevelMap, RefinedValuesLieOnTheSampledRanges) {
    struct Case {
        std::size_t nu, nv;
        double L;
    };
    for (const Case c : {Case{3, 3, 2}, Case{4, 3, 1}, Case{21, 21, 1}, Case{5, 8, 3}}) {
        const double u1 = -0.5, u2 = 0.5, v1 = -0.2, v2 = 0.4;
        // The spacing uses one interval fewer than the samples, whereas the period spans a full nu
        // or nv intervals. For three samples from -0.5 to 0.5 the spacing is 0.5 and the period
        // 1.5, so u2 is not a repeat of u1.
        const double du = (u2 - u1) / double(c.nu - 1), dv = (v2 - v1) / double(c.nv - 1);
        // One period is nu (nv) sample spacings.
        auto f = [&](double u, double v) {
            return 10 + std::cos(2 * M_PI * (u - u1) / (du * double(c.nu))) +
                   0.5 * std::sin(2 * M_PI * (v - v1) / (dv * double(c.nv)));
        };
        std::vector<double> levels;
        // The u index runs fastest, which is the column-major order the refined matrix keeps, with
        // u down the rows and v across the columns.
        for (std::size_t j = 0; j < c.nv; ++j)
            for (std::size_t i = 0; i < c.nu; ++i) levels.push_back(f(u1 + double(i) * du, v1 + double(j) * dv));
        const auto map = graphics::refinedLevelMap({u1, u2, double(c.nu), v1, v2, double(c.nv)}, levels, c.L);
        ASSERT_TRUE(map) << c.nu << "x" << c.nv;
        // L new points go into each gap between samples and both ends are kept. Four samples with
        // L of 1 give 3 + 4 = 7 rows, and 21 samples give 41.
        const std::size_t rows = (c.nu - 1) * std::size_t(c.L) + c.nu, cols = (c.nv - 1) * std::size_t(c.L) + c.nv;
        ASSERT_EQ(map->R.rows(), rows);
        ASSERT_EQ(map->R.cols(), cols);
        ASSERT_EQ(map->y.numel(), rows);
        ASSERT_EQ(map->x.numel(), cols);
        EXPECT_DOUBLE_EQ(map->y(1), u1);
        EXPECT_DOUBLE_EQ(map->y(rows), u2);
        EXPECT_DOUBLE_EQ(map->x(1), v1);
        EXPECT_DOUBLE_EQ(map->x(cols), v2);
        double worst = 0;
        // Checks each refined value against the harmonic at the position reported for it, so a
        // shift or a wrong scale in x or y shows up as a large error.
        for (std::size_t r = 1; r <= rows; ++r)
            for (std::size_t k = 1; k <= cols; ++k)
                worst = std::max(worst, std::abs(map->R(r, k) - f(map->y(r), map->x(k))));
        EXPECT_LT(worst, 1e-9) << c.nu << "x" << c.nv << " L=" << c.L;
    }
}

TEST(RefinedLevelMap, KeepsTheFirstSampleAndConstantMaps) {
    std::vector<double> levels(21 * 21, -3.5);
    levels[0] = 7;
    // Index 5 is the sixth sample along u. With one point added per gap it lands on refined row 2
    // * 5 + 1 = 11.
    levels[5] = 1;
    auto map = graphics::refinedLevelMap({-1, 1, 21, -1, 1, 21}, levels, 1);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->R.rows(), 41u);
    EXPECT_EQ(map->R.cols(), 41u);
    EXPECT_NEAR(map->R(1, 1), 7, 1e-12);
    // Every other refined value along u is a sample.
    EXPECT_NEAR(map->R(11, 1), 1, 1e-12);
    map = graphics::refinedLevelMap({-1, 1, 21, -1, 1, 21}, std::vector<double>(21 * 21, -3.5), 1);
    for (double v : map->R.real()) EXPECT_NEAR(v, -3.5, 1e-12);
    // A single v sample (a theta-constant cut) gives a map constant along v.
    std::vector<double> cut{1, 2, 3, 4};
    map = graphics::refinedLevelMap({0, 1, 4, 0, 0, 1}, cut, 1);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->R.rows(), 7u);
    // With a single v sample the column count follows the seven rows, since the usual formula
    // would leave one column.
    EXPECT_EQ(map->R.cols(), 7u);
    EXPECT_EQ(map->x.numel(), 7u);
    for (std::size_t r = 1; r <= 7; ++r)
        for (std::size_t c = 2; c <= 7; ++c) EXPECT_NEAR(map->R(r, c), map->R(r, 1), 1e-12);
    EXPECT_NEAR(map->R(1, 1), 1, 1e-12);
    EXPECT_NEAR(map->R(7, 1), 4, 1e-12);
    // Two v samples refine to three columns of their own.
    map = graphics::refinedLevelMap({0, 1, 4, 0, 1, 2}, std::vector<double>(8, 1.0), 1);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->R.rows(), 7u);
    EXPECT_EQ(map->R.cols(), 3u);
}

TEST(RefinedLevelMap, RefusesWhatGivesNoFinerGrid) {
    const std::vector<double> nine(9, 1.0);
    // The factor must be a whole number of at least 1, which rules out zero, negatives, fractions
    // and NaN. 1e6 is whole but would ask for about 4e12 values.
    for (double L : {0.0, -1.0, 0.25, 1.5, 1e6, std::nan("")})
        EXPECT_FALSE(graphics::refinedLevelMap({0, 1, 3, 0, 1, 3}, nine, L)) << L;
    EXPECT_FALSE(graphics::refinedLevelMap({0, 0, 1, 0, 90, 9}, nine, 2)); // a single row along u
    // Eight levels do not fill a three by three grid, and the next call gives a range of three
    // numbers where six are needed.
    EXPECT_FALSE(graphics::refinedLevelMap({0, 1, 3, 0, 1, 3}, std::vector<double>(8, 1.0), 1));
    EXPECT_FALSE(graphics::refinedLevelMap({0, 1, 3}, nine, 1));
    // 4e7 values at most.
    EXPECT_FALSE(graphics::refinedLevelMap({0, 1, 21, 0, 1, 21}, std::vector<double>(441, 1.0), 400));
    // 2 * 99 + 3 = 201 points a side is about 40 thousand values, well inside the limit. The
    // factor 400 above gives 8021 a side, about 64 million.
    EXPECT_TRUE(graphics::refinedLevelMap({0, 1, 3, 0, 1, 3}, nine, 99));
}

class Interpolation : public GraphicsTest {
protected:
    // Only the first of the four columns is filled. It falls by 1 for each step along either
    // direction from 20 at the first sample, so that corner is the known peak.
    Value uvRecord(std::size_t n) {
        std::vector<double> t(4 * n * n, 0.0);
        for (std::size_t k = 0; k < n * n; ++k) t[k] = 20 - double(k % n) - double(k / n);
        return farRecord(3, {-0.5, 0.5, double(n), -0.5, 0.5, double(n)}, Value::fromColumnMajor(n * n, 4, t));
    }
    // Colour bars are axes too, so they are passed over to count just the surfaces drawn as maps.
    std::vector<Handle> surfaces(Handle fig) {
        std::vector<Handle> out;
        for (Handle ax : g::children(fig))
            if (g::type(ax) == "axes" && g::get(ax, "Tag").str() != "Colorbar")
                for (Handle h : g::children(ax))
                    if (g::type(h) == "surface") out.push_back(h);
        return out;
    }
};

TEST_F(Interpolation, DrawsTheRefinedMapInAFigureOfItsOwnOnce) {
    computed(5, uvRecord(21));
    open();
    // Figure 5 is another window's: the refined map must not take it.
    const Handle other = g::figure(5.0);
    const Handle otherAxes = g::create("axes", other);
    p::plot(otherAxes, {Value::row({1, 2}), Value::row({3, 4})});
    const std::size_t figures = g::figures().size();
    // Text that is not a single whole number of at least 1 must be refused without opening a
    // figure.
    for (const char* text : {"0", "-2", "", "two", "1 2", "0.5"}) {
        set("t_zeros", "String", Value(text));
        click("Interpolate", "Interpolate_Callback");
        EXPECT_EQ(g::figures().size(), figures) << text;
    }
    set("t_zeros", "String", Value("1"));
    click("Interpolate", "Interpolate_Callback");
    click("Interpolate", "Interpolate_Callback");
    // Two clicks add one figure between them, so the second draws into the figure of the first,
    // which is found by its tag.
    EXPECT_EQ(g::figures().size(), figures + 1);
    const Value mine = g::findobj("Tag", Value("refined_uv_map"));
    ASSERT_EQ(mine.numel(), 1u);
    const auto s = surfaces(mine(1));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(g::get(s[0], "ZData").rows(), 41u);
    EXPECT_EQ(g::get(s[0], "ZData").cols(), 41u);
    // The first sample survives the refinement, so the corner still holds the peak of 20.
    EXPECT_NEAR(g::get(s[0], "ZData")(1, 1), 20, 1e-9);
    EXPECT_EQ(g::gcf(), mine(1));
    EXPECT_EQ(g::children(otherAxes).size(), 1u);
    EXPECT_TRUE(surfaces(5).empty());
}

} // namespace
