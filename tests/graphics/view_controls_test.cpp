// The presentation controls of the graphics window: view sliders, drawing
// switches, box/grid/aspect, surface menu, axis-limit modes and the cursor
// readout switch.
#include "fixture.hpp"

#include "platform/graphics/events.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <tuple>

using namespace graphicstest;

namespace {

// Drives the window's controls as a user would and checks what the callbacks do to the other
// controls, the axes and the number of redraws. A test hands over a record or a geometry, opens
// the window, puts a value into a control with set and then runs its callback with click.
// ViewControlsTest holds the shared helpers; the fixtures for polarisation, axis limits and the
// cursor readout build on it. Some tests swap the redraw for a counter once the window is open,
// others keep the real redraw because its effect on the controls is what they check.
const Value kRed = Value::row({1, 0, 0});

class ViewControlsTest : public GraphicsTest {
protected:
    Value phiCut() { return farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30.2)); }

    // From here on the callbacks' redraws are counted and not drawn, so a
    // callback's own writes can be seen apart from the redraw's.
    void countRedraws() {
        // A function added under a name in use takes the place of the old one. Tests call this
        // after open, so that the plot has been drawn for real. The lambda holds this, so it must
        // not run once the test object is gone.
        platform::functions().add({"plot_all/tag_graphics_Callback", 3, 0, [this](int, const platform::Args&) {
                                       ++redraws;
                                       return platform::Results{};
                                   }});
    }

    double value(const char* tag) { return get(tag, "Value").scalar(); }
    // Turns the axes directly, as a mouse rotation does, and leaves the angle sliders where they
    // are.
    void setAxesView(double az, double el) { g::set(axes(), "View", Value::row({az, el})); }
    Value view() { return g::get(axes(), "View"); }

    int redraws = 0;
};

// --- view angles --------------------------------------------------------------

TEST_F(ViewControlsTest, SliderTurnsOnlyItsOwnAngleAndDoesNotRedraw) {
    geometry(*this, 2, 1);
    open();
    const std::string elText = str("tag_textEL");
    // A redraw would make new objects, so the same handles at the end show that the drawing was
    // left alone.
    const auto children = g::children(axes());
    const Value xl = g::get(axes(), "XLim");
    countRedraws();

    setAxesView(10, 20);
    set("t_AZ", "Value", Value(45.0));
    click("t_AZ", "t_AZ_Callback");
    // The 45 comes from the slider, the 20 from the axes themselves and not from the elevation
    // slider.
    EXPECT_EQ(view(), Value::row({45, 20}));
    EXPECT_EQ(str("tag_textAZ"), "Azimuth:45");
    EXPECT_EQ(str("tag_textEL"), elText);

    // A mouse rotation since the azimuth slider moved: elevation keeps it.
    setAxesView(-70, 20);
    set("t_EL", "Value", Value(60.0));
    click("t_EL", "t_EL_Callback");
    EXPECT_EQ(view(), Value::row({-70, 60}));
    EXPECT_EQ(str("tag_textEL"), "Elevation:60");
    EXPECT_EQ(str("tag_textAZ"), "Azimuth:45");

    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(g::children(axes()), children);
    EXPECT_EQ(g::get(axes(), "XLim"), xl);
}

TEST_F(ViewControlsTest, MapAfterACutTakesTheAnglesTheHiddenSlidersHeld) {
    // The kind computed last is the one shown, so the window opens on the cut, while the map stays
    // in the display list.
    computed(5, uvRecord(5, 5));
    computed(3, phiCut());
    open();
    EXPECT_EQ(view(), Value::row({0, 90}));
    set("tag_3dview", "Value", Value(1.0));
    set("t_AZ", "Value", Value(-120.0));
    set("t_EL", "Value", Value(25.0));
    // The list's UserData holds the kind of each entry in order, and indices count from 1; the
    // entry of kind 5 is looked up, not assumed.
    const Value kinds = get("tag_display", "UserData");
    for (std::size_t i = 1; i <= kinds.numel(); ++i)
        if (kinds(i) == 5) set("tag_display", "Value", Value(double(i)));
    click("tag_display", "tag_display_Callback");
    EXPECT_EQ(value("tag_graphics"), 5);
    // The redraw is the real one here, and it turns the cut's flat view to the angles the sliders
    // were given meanwhile.
    EXPECT_EQ(view(), Value::row({-120, 25}));
}

// --- display options ------------------------------------------------------------

TEST_F(ViewControlsTest, MagnitudeAndPhaseAreExclusiveAndAlwaysRedraw) {
    computed(3, phiCut());
    open();
    countRedraws();
    // Already on: stays on, still redraws.
    click("tag_magnitude", "tag_magnitude_Callback");
    EXPECT_EQ(value("tag_magnitude"), 1);
    EXPECT_EQ(value("tag_phase"), 0);
    click("tag_phase", "tag_phase_Callback");
    EXPECT_EQ(value("tag_magnitude"), 0);
    EXPECT_EQ(value("tag_phase"), 1);
    click("tag_magnitude", "tag_magnitude_Callback");
    EXPECT_EQ(value("tag_magnitude"), 1);
    EXPECT_EQ(value("tag_phase"), 0);
    EXPECT_EQ(redraws, 3);
}

struct PolarCase {
    const char* name;
    double kind;     // Value of tag_graphics
    double ownKind;  // tag_plot, read when kind is 13
    // Says which box the user clicks; used is that box and other the remaining one.
    bool copolarUsed;
    double used, other;          // states after the user's click
    double usedAfter, otherAfter;
    // This is 0 where the click is refused: the box goes back on and there is nothing new to draw.
    int redraws;
};

class PolarisationTest : public ViewControlsTest, public ::testing::WithParamInterface<PolarCase> {};

TEST_P(PolarisationTest, KeepsOneComponentAndExactlyOneOnMaps) {
    const PolarCase c = GetParam();
    computed(3, phiCut());
    open();
    countRedraws();
    set("tag_graphics", "Value", Value(c.kind));
    setMain("tag_plot", "Value", Value(c.ownKind));
    const char* used = c.copolarUsed ? "tag_copolar" : "tag_crosspolar";
    const char* other = c.copolarUsed ? "tag_crosspolar" : "tag_copolar";
    set(used, "Value", Value(c.used));
    set(other, "Value", Value(c.other));
    click(used, c.copolarUsed ? "tag_copolar_Callback" : "tag_crosspolar_Callback");
    EXPECT_EQ(value(used), c.usedAfter);
    EXPECT_EQ(value(other), c.otherAfter);
    EXPECT_EQ(redraws, c.redraws);
}

// Cuts (3) and near planes (10) may show both components; maps (5 and 6) show one, so ticking one
// box clears the other. Unticking the last box is undone: CutNoneLeft goes from 0, 0 to 1, 0
// without a redraw. Kind 13 follows tag_plot: with 6 it acts as a map, with 3 as a cut. The name
// field becomes part of the test name, so it must keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PolarisationTest,
    ::testing::Values(PolarCase{"CutBothOn", 3, 3, true, 1, 1, 1, 1, 1},
                      PolarCase{"CutCrossBoth", 3, 3, false, 1, 1, 1, 1, 1},
                      PolarCase{"CutCoOff", 3, 3, true, 0, 1, 0, 1, 1},
                      PolarCase{"CutNoneLeft", 3, 3, true, 0, 0, 1, 0, 0},
                      PolarCase{"UvCrossChecked", 5, 5, false, 1, 1, 1, 0, 1},
                      PolarCase{"UvCrossUncheckedAlone", 5, 5, false, 0, 0, 1, 0, 0},
                      PolarCase{"UvCoOffCrossOn", 5, 5, true, 0, 1, 0, 1, 1},
                      PolarCase{"XsymCoChecked", 6, 6, true, 1, 1, 1, 0, 1},
                      PolarCase{"RecordedXsym", 13, 6, true, 1, 1, 1, 0, 1},
                      PolarCase{"RecordedCut", 13, 3, true, 1, 1, 1, 1, 1},
                      PolarCase{"NearPlaneBoth", 10, 10, false, 1, 1, 1, 1, 1}),
    [](const ::testing::TestParamInfo<PolarCase>& i) { return std::string(i.param.name); });

TEST_F(ViewControlsTest, ThreeDSwitchClearsContourAndSetsTheLabel) {
    computed(5, uvRecord(5, 5));
    open();
    // Contour is ticked anew in each round, as it has to be cleared whether the 3-D view goes on
    // or off.
    for (double on : {1.0, 0.0}) {
        set("radiobutton_contour", "Value", Value(1.0));
        set("tag_3dview", "Value", Value(on));
        click("tag_3dview", "tag_3dview_Callback");
        EXPECT_EQ(value("radiobutton_contour"), 0) << on;
        EXPECT_EQ(str("text_3DPolar", "Enable"), on ? "off" : "on");
    }
}

TEST_F(ViewControlsTest, SeparateWindowSwitchLeavesRotationOff) {
    computed(3, phiCut());
    open();
    countRedraws();
    // Rotation ends off from either start, so the switch clears it and does not toggle it.
    for (double rotating : {1.0, 0.0}) {
        set("Checkbox_rotate", "Value", Value(rotating));
        click("tag_show", "tag_show_Callback");
        EXPECT_EQ(value("Checkbox_rotate"), 0);
    }
    EXPECT_EQ(redraws, 2);
}

TEST_F(ViewControlsTest, FeedSourceAndTargetSwitchesRedraw) {
    geometry(*this, 1, 2);
    open();
    countRedraws();
    click("tag_show_feed", "tag_show_feed_Callback");
    click("i_sour", "i_sour_Callback");
    click("tag_view_target", "tag_view_target_Callback");
    click("i_surf", "i_surf_Callback");
    EXPECT_EQ(redraws, 4);
}

TEST_F(ViewControlsTest, DisplayListChoosesTheEntrysKindAndRedrawsTheSameAgain) {
    computed(4, farRecord(2, {0, 90, 2, 0, 0, 1}, lobeTable({0, 90}, 10)));
    computed(3, phiCut());
    open();
    countRedraws();
    const Value kinds = get("tag_display", "UserData");
    // List indices count from 1, so 0 means that the kind was not found.
    double cut3 = 0, cut4 = 0;
    for (std::size_t i = 1; i <= kinds.numel(); ++i) {
        if (kinds(i) == 3) cut3 = double(i);
        if (kinds(i) == 4) cut4 = double(i);
    }
    ASSERT_EQ(value("tag_display"), cut3);
    // The entry is chosen again without a change; it still redraws, which makes two with the next
    // click.
    click("tag_display", "tag_display_Callback");
    EXPECT_EQ(value("tag_graphics"), 3);
    set("tag_display", "Value", Value(cut4));
    click("tag_display", "tag_display_Callback");
    EXPECT_EQ(value("tag_graphics"), 4);
    EXPECT_EQ(redraws, 2);
}

// --- box, grid and aspect ---------------------------------------------------------

TEST_F(ViewControlsTest, BoxAndGridMirrorTheMenuStateIntoEveryControl) {
    computed(3, phiCut());
    open();
    ASSERT_EQ(str("tag_box", "Checked"), "on");
    // One toggle must reach the two menu items, the check box and the axes together.
    click("set_box", "set_box_Callback");
    EXPECT_EQ(str("tag_box", "Checked"), "off");
    EXPECT_EQ(str("set_box", "Checked"), "off");
    EXPECT_EQ(value("checkbox_box"), 0);
    EXPECT_EQ(g::get(axes(), "Box").str(), "off");

    click("tag_grid", "tag_grid_Callback");
    ASSERT_EQ(str("tag_grid", "Checked"), "off");
    // The check box shows the user's tick before its callback toggles.
    set("checkbox_grid", "Value", Value(1.0));
    // The menu item's off is what is toggled, not the box's own 1; toggling the 1 would end in
    // off.
    click("checkbox_grid", "checkbox_grid_Callback");
    EXPECT_EQ(str("tag_grid", "Checked"), "on");
    EXPECT_EQ(str("set_grid", "Checked"), "on");
    EXPECT_EQ(value("checkbox_grid"), 1);
    for (const char* p : {"XGrid", "YGrid", "ZGrid"}) EXPECT_EQ(g::get(axes(), p).str(), "on") << p;

    // The state is read without regard to case.
    set("tag_box", "Checked", Value("ON"));
    click("tag_box", "tag_box_Callback");
    EXPECT_EQ(g::get(axes(), "Box").str(), "off");
}

TEST_F(ViewControlsTest, RedrawBringsGridAndBoxBack) {
    computed(3, phiCut());
    open();
    click("tag_grid", "tag_grid_Callback");
    click("checkbox_box", "checkbox_box_Callback");
    ASSERT_EQ(g::get(axes(), "XGrid").str(), "off");
    // A real redraw, as countRedraws is not called here; it sets grid and box on, whatever the
    // user chose before.
    click("tag_phase", "tag_phase_Callback");
    EXPECT_EQ(str("tag_grid", "Checked"), "on");
    EXPECT_EQ(str("set_grid", "Checked"), "on");
    EXPECT_EQ(str("tag_box", "Checked"), "on");
    EXPECT_EQ(value("checkbox_box"), 1);
    EXPECT_EQ(g::get(axes(), "XGrid").str(), "on");
    EXPECT_EQ(g::get(axes(), "Box").str(), "on");
}

TEST_F(ViewControlsTest, AspectItemsOfBothMenusCheckTheSameModeAndApplyIt) {
    computed(3, phiCut());
    open();
    // Two menus of three items in the same order, so the index modulo 3 is the mode: 0 normal, 1
    // square, 2 equal. s_square has index 4, and 4 % 3 = 1, the same as set_square.
    const std::vector<const char*> items{"Set_normal", "set_square", "Set_equal", "s_normal", "s_square", "s_equal"};
    const std::vector<std::string> callbacks{"Set_normal_Callback", "set_square_Callback", "Set_equal_Callback",
                                             "s_normal_Callback",   "s_square_Callback",   "s_equal_Callback"};
    for (std::size_t used = 0; used < items.size(); ++used) {
        // Spoil the axes so that the mode is seen to be applied again.
        g::set(axes(), "PlotBoxAspectRatio", Value::row({3, 1, 1}));
        g::set(axes(), "DataAspectRatio", Value::row({1, 5, 1}));
        click(items[used], callbacks[used]);
        const std::size_t mode = used % 3;
        for (std::size_t k = 0; k < items.size(); ++k)
            EXPECT_EQ(str(items[k], "Checked"), k % 3 == mode ? "on" : "off") << items[used] << " " << items[k];
        if (mode == 0) {
            // Setting a ratio by hand makes its mode manual, so auto shows that both spoilt ratios
            // were given up.
            EXPECT_EQ(g::get(axes(), "DataAspectRatioMode").str(), "auto") << items[used];
            EXPECT_EQ(g::get(axes(), "PlotBoxAspectRatioMode").str(), "auto") << items[used];
        } else if (mode == 1) {
            EXPECT_EQ(g::get(axes(), "PlotBoxAspectRatio"), Value::row({1, 1, 1})) << items[used];
        } else {
            EXPECT_EQ(g::get(axes(), "DataAspectRatio"), Value::row({1, 1, 1})) << items[used];
        }
    }
}

// --- surface selection --------------------------------------------------------

TEST_F(ViewControlsTest, SurfaceMenuMarksOneItemAndSelectsWhatItMarks) {
    geometry(*this, 2, 1);
    open();
    countRedraws();
    // Collects the checked items in menu order; a comparison with a list of one also shows that
    // the other eight are off.
    auto marked = [this] {
        std::vector<std::string> on;
        for (const char* t : {"p_all", "p_1", "p_2", "p_3", "p_4", "p_5", "p_6", "p_7", "p_8"})
            if (str(t, "Checked") == "on") on.push_back(t);
        return on;
    };
    // Surface 5 is past the two of this project, yet its item gets the mark, which the next click
    // has to take away.
    click("p_5", "p_5_Callback");
    click("p_2", "p_2_Callback");
    EXPECT_EQ(marked(), std::vector<std::string>{"p_2"});
    EXPECT_EQ(value("allsurfaces"), 0);
    // The menu's p_all leads to entry 1 of the list and surface n to entry n + 1, so p_2 gives 3.
    EXPECT_EQ(value("i_surf"), 3);
    // Past the project's surfaces: the marks move, the selection stays.
    click("p_3", "p_3_Callback");
    EXPECT_EQ(marked(), std::vector<std::string>{"p_3"});
    EXPECT_EQ(value("allsurfaces"), 0);
    EXPECT_EQ(value("i_surf"), 3);
    click("p_3", "p_3_Callback");
    EXPECT_EQ(marked(), std::vector<std::string>{"p_3"});
    click("p_all", "p_all_Callback");
    EXPECT_EQ(marked(), std::vector<std::string>{"p_all"});
    EXPECT_EQ(value("allsurfaces"), 1);
    EXPECT_EQ(value("i_surf"), 1);
    EXPECT_EQ(redraws, 5);
}

TEST_F(ViewControlsTest, AllSurfacesBoxByHandMovesOnlyTheAllMark) {
    geometry(*this, 2, 1);
    open();
    countRedraws();
    click("p_1", "p_1_Callback");
    set("allsurfaces", "Value", Value(1.0));
    // By hand the box moves the mark of p_all and nothing else: p_1 stays checked beside it and
    // i_surf stays at 2, unlike a click on p_all, which clears the other marks.
    click("allsurfaces", "allsurfaces_Callback");
    EXPECT_EQ(str("p_all", "Checked"), "on");
    EXPECT_EQ(str("p_1", "Checked"), "on");
    EXPECT_EQ(value("i_surf"), 2);
    set("allsurfaces", "Value", Value(0.0));
    click("allsurfaces", "allsurfaces_Callback");
    EXPECT_EQ(str("p_all", "Checked"), "off");
    EXPECT_EQ(str("p_1", "Checked"), "on");
    EXPECT_EQ(redraws, 3);
}

// --- axis limits ----------------------------------------------------------------

class LimitsTest : public ViewControlsTest {
protected:
    // Fills the edits as pairs of min and max for X, Y and Z without running a callback; the
    // limits change when a test then confirms an edit.
    void type(std::array<const char*, 6> texts) {
        const std::array<const char*, 6> edits{"Xmin", "Xmax", "Ymin", "Ymax", "Zmin", "Zmax"};
        for (std::size_t k = 0; k < 6; ++k) set(edits[k], "String", Value(texts[k]));
    }
    Value lim(const char* p) { return g::get(axes(), p); }
    // The edit shows the limit short and stands for it to the last bit.
    void showsLimit(const char* tag, double x) {
        // The edit's text is a rounded form of at most 11 characters, while fieldNumber gives back
        // the exact limit. Going by the text alone could shift the axes a little on a change of
        // mode.
        EXPECT_EQ(str(tag), platform::shownNumber(x)) << tag;
        EXPECT_LE(str(tag).size(), 11u) << tag;
        EXPECT_EQ(platform::gui::fieldNumber(Handle(own(tag)(1))), x) << tag;
    }
};

TEST_F(LimitsTest, ManualAppliesAllSixAndMarksTheEditsRedAutoBringsTheDrawingBack) {
    computed(3, phiCut());
    open();
    // The UserData of X_axis and Y_axis keeps the limits of the drawing, which automatic mode goes
    // back to.
    const Value xl = get("X_axis", "UserData"), yl = get("Y_axis", "UserData");
    EXPECT_EQ(lim("XLim"), xl);
    showsLimit("Xmin", xl(1));
    showsLimit("Ymax", yl(2));
    EXPECT_EQ(str("Xmin", "Enable"), "off");
    EXPECT_EQ(value("tag_Autoaxis"), 1);

    // Without typing, manual mode keeps what the edits show.
    click("tag_manual_axis", "tag_manual_axis_Callback");
    EXPECT_EQ(value("tag_manual_axis"), 1);
    EXPECT_EQ(value("tag_Autoaxis"), 0);
    EXPECT_EQ(lim("XLim"), xl);
    EXPECT_EQ(lim("YLim"), yl);
    for (const char* t : {"Xmin", "Ymin", "Zmin", "Xmax", "Ymax", "Zmax"}) {
        EXPECT_EQ(str(t, "Enable"), "on") << t;
        EXPECT_EQ(get(t, "ForegroundColor"), kRed) << t;
    }
    for (const char* t : {"X_axis", "Y_axis", "Z_axis"}) EXPECT_EQ(str(t, "Enable"), "on") << t;

    // Confirming one edit applies all six.
    type({"-30", "30", "-10", "40", "-2", "2"});
    click("Zmax", "Zmax_Callback");
    EXPECT_EQ(lim("XLim"), Value::row({-30, 30}));
    EXPECT_EQ(lim("YLim"), Value::row({-10, 40}));
    EXPECT_EQ(lim("ZLim"), Value::row({-2, 2}));
    EXPECT_EQ(str("Xmin"), "-30");

    click("tag_Autoaxis", "tag_Autoaxis_Callback");
    EXPECT_EQ(lim("XLim"), xl);
    EXPECT_EQ(lim("YLim"), yl);
    showsLimit("Xmin", xl(1));
    EXPECT_EQ(value("tag_Autoaxis"), 1);
    EXPECT_EQ(value("tag_manual_axis"), 0);
    for (const char* t : {"Xmin", "Zmax", "X_axis", "Z_axis"}) EXPECT_EQ(str(t, "Enable"), "off") << t;
    EXPECT_NE(get("Xmin", "ForegroundColor"), kRed);

    // Chosen again while on: the stored limits once more.
    g::set(axes(), "XLim", Value::row({0, 1}));
    // The axes were changed without the controls knowing; the mode is on already, and the click
    // must apply the stored limits all the same.
    click("tag_Autoaxis", "tag_Autoaxis_Callback");
    EXPECT_EQ(lim("XLim"), xl);
    EXPECT_EQ(value("tag_Autoaxis"), 1);
}

TEST_F(LimitsTest, TypedLimitsThatAreNoIncreasingPairLeaveThatAxisAlone) {
    computed(3, phiCut());
    open();
    click("tag_manual_axis", "tag_manual_axis_Callback");
    const Value x0 = lim("XLim"), y0 = lim("YLim");
    // In each row the X and Y pairs are unusable in different ways and the Z pair is good, which
    // shows that an axis is judged on its own.
    const std::vector<std::array<const char*, 6>> bad{
        {"abc", "30", "5", "5", "-1", "1"},    // not a number; min == max
        {"", "30", "8", "2", "-1", "1"},       // empty; min above max
        {"1 2", "30", "1+2i", "9", "-1", "1"}, // two numbers; complex
        {"-Inf", "30", "NaN", "9", "-1", "1"}, // not finite
        {"exit", "30", "1,2", "9", "-1", "1"}, // never evaluated; a row
    };
    for (const auto& texts : bad) {
        type(texts);
        click("Xmin", "Xmin_Callback");
        EXPECT_EQ(lim("XLim"), x0) << texts[0];
        EXPECT_EQ(lim("YLim"), y0) << texts[2];
        EXPECT_EQ(lim("ZLim"), Value::row({-1, 1})) << texts[0];
        EXPECT_EQ(str("Xmin"), texts[0]);
        EXPECT_EQ(str("Ymin"), texts[2]);
    }
}

TEST_F(LimitsTest, RedrawAfterManualLimitsReturnsToAutomaticMode) {
    computed(3, phiCut());
    open();
    click("tag_manual_axis", "tag_manual_axis_Callback");
    type({"-30", "30", "-10", "40", "-2", "2"});
    click("Xmin", "Xmin_Callback");
    click("tag_phase", "tag_phase_Callback");
    EXPECT_EQ(value("tag_Autoaxis"), 1);
    EXPECT_EQ(value("tag_manual_axis"), 0);
    EXPECT_EQ(str("Xmin", "Enable"), "off");
    // Read after the redraw, because the redraw stores new limits here.
    const Value yl = get("Y_axis", "UserData");
    EXPECT_EQ(lim("YLim"), yl);
    // Without this the check above could pass with the typed limits left in place.
    EXPECT_NE(yl, Value::row({-10, 40}));
    showsLimit("Ymax", yl(2));
}

struct ViewRuleCase {
    const char* name;
    bool manual;
    // contour and threeD go into the two map switches; ownKind goes into tag_plot and counts for
    // kind 13.
    double kind, ownKind, contour, threeD;
    bool turned;    // whether the view changes from [30 40]
    double az, el;  // the view it becomes
};

class LimitViewTest : public LimitsTest, public ::testing::WithParamInterface<ViewRuleCase> {};

TEST_P(LimitViewTest, EachModeSetsTheViewByTheEffectiveKind) {
    const ViewRuleCase c = GetParam();
    // The drawing stays a cut in each case; just the values of the controls say which kind holds,
    // and these are what the rule reads.
    computed(3, phiCut());
    open();
    set("tag_graphics", "Value", Value(c.kind));
    setMain("tag_plot", "Value", Value(c.ownKind));
    set("radiobutton_contour", "Value", Value(c.contour));
    set("tag_3dview", "Value", Value(c.threeD));
    // [30 40] is none of the views a mode sets, so a view left alone can be told from one that was
    // set.
    setAxesView(30, 40);
    if (c.manual) click("tag_manual_axis", "tag_manual_axis_Callback");
    else click("tag_Autoaxis", "tag_Autoaxis_Callback");
    EXPECT_EQ(view(), c.turned ? Value::row({c.az, c.el}) : Value::row({30, 40}));
}

// Cuts turn to the flat view [0 90] in both modes, and so do maps that are not in 3-D. For a 3-D
// map the modes differ: automatic leaves [30 40] alone, manual sets [-37.5 30]. Near planes (10 to
// 12) and the geometry keep their view. Kind 13 goes by tag_plot: with 3 it turns flat, with 12 it
// stays. Where turned is false, the last two numbers are not used.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LimitViewTest,
    ::testing::Values(ViewRuleCase{"AutoCut", false, 3, 3, 0, 0, true, 0, 90},
                      ViewRuleCase{"AutoNearAxis", false, 9, 9, 0, 0, true, 0, 90},
                      ViewRuleCase{"AutoContourMap", false, 5, 5, 1, 0, true, 0, 90},
                      ViewRuleCase{"AutoSurfaceMap", false, 6, 6, 0, 1, false, 0, 0},
                      ViewRuleCase{"AutoPlane", false, 10, 10, 1, 1, false, 0, 0},
                      ViewRuleCase{"AutoGeometry", false, 1, 1, 1, 1, false, 0, 0},
                      ViewRuleCase{"AutoRecordedCut", false, 13, 3, 0, 0, true, 0, 90},
                      ViewRuleCase{"ManualCut", true, 4, 4, 0, 0, true, 0, 90},
                      ViewRuleCase{"ManualSurfaceMap", true, 5, 5, 0, 1, true, -37.5, 30},
                      ViewRuleCase{"ManualFlatMap", true, 6, 6, 1, 0, true, 0, 90},
                      ViewRuleCase{"ManualPlane", true, 11, 11, 0, 1, false, 0, 0},
                      ViewRuleCase{"ManualRecordedCut", true, 13, 3, 0, 0, true, 0, 90},
                      ViewRuleCase{"ManualRecordedPlane", true, 13, 12, 0, 1, false, 0, 0}),
    [](const ::testing::TestParamInfo<ViewRuleCase>& i) { return std::string(i.param.name); });

// --- live cursor readout ---------------------------------------------------------

class ReadoutTest : public ViewControlsTest {
protected:
    // Puts a recorder in place of hot_point before a test opens the window, so that the readout
    // calls can be listed in order. The recorder itself moves no cursor and writes no label.
    void SetUp() override {
        ViewControlsTest::SetUp();
        platform::functions().add({"hot_point", 1, 0, [this](int, const platform::Args& a) {
                                       readouts.push_back(a.at(0).str());
                                       return platform::Results{};
                                   }});
    }
    // Finds a curve's cursor parts by the three marks in UserData and the label by its tag, in
    // other windows too. Parts come first and labels last; a mark that is absent adds nothing.
    std::vector<Handle> marked(const std::string& pol) {
        std::vector<Handle> out;
        for (const char* m : {"H_", "B_H_", "B_V_"}) {
            const Value h = g::findobj("UserData", Value(m + pol));
            for (std::size_t i = 1; i <= h.numel(); ++i) out.push_back(h(i));
        }
        const Value label = g::findobj("Tag", Value("point_" + pol));
        for (std::size_t i = 1; i <= label.numel(); ++i) out.push_back(label(i));
        return out;
    }
    // One sign for each object, so a string such as +++ checks count and state at once.
    std::string visibility(const std::string& pol) {
        std::string s;
        for (Handle h : marked(pol)) s += g::get(h, "Visible").str() == "on" ? '+' : '-';
        return s;
    }
    std::vector<std::string> readouts;
};

TEST_F(ReadoutTest, SwitchHidesAndShowsTheCursorsOfTheCurvesOnShow) {
    computed(3, phiCut());
    open();
    readouts.clear(); // the drawing's own readouts
    // The point labels as the readout leaves them, and a lobe-window cut
    // whose marker carries the same mark.
    for (const char* pol : {"point_cop", "point_xtp"})
        g::create("text", axes(), {Value("Tag"), Value(pol), Value("String"), Value("0")});
    const Handle lobe = g::figure({Value("Tag"), Value("lobe_analysis"), Value("Visible"), Value("off")});
    const Handle lobeAxes = g::create("axes", lobe);
    g::create("line", lobeAxes, {Value("UserData"), Value("H_cop")});
    // Five: the three parts in the plot, the added label and the marker of the lobe window. The
    // cross-polar curve has no marker there, so it has four.
    ASSERT_EQ(marked("cop").size(), 5u);
    ASSERT_EQ(visibility("xtp"), "++++");
    ASSERT_EQ(value("dinamic"), 1);

    set("dinamic", "Value", Value(0.0));
    click("dinamic", "dinamic_Callback");
    EXPECT_EQ(visibility("cop"), "-----");
    EXPECT_EQ(visibility("xtp"), "----");

    // Only the cross-polar curve on show: only its cursor comes back.
    set("tag_copolar", "Value", Value(0.0));
    set("dinamic", "Value", Value(1.0));
    click("dinamic", "dinamic_Callback");
    EXPECT_EQ(visibility("cop"), "-----");
    EXPECT_EQ(visibility("xtp"), "++++");
    // hot_point just records here, so the marker's x = 0 comes from the drawing and not from a
    // readout.
    const Value x = g::get(Handle(g::findobj("UserData", Value("H_xtp"))(1)), "XData");
    EXPECT_NEAR(x.scalar(), 0.0, 1e-12);

    // Any value other than 1 counts as off.
    set("dinamic", "Value", Value(2.0));
    click("dinamic", "dinamic_Callback");
    EXPECT_EQ(visibility("xtp"), "----");
    EXPECT_TRUE(readouts.empty());
}

TEST_F(ReadoutTest, FieldRedrawTurnsTheReadoutBackOn) {
    computed(3, phiCut());
    open();
    set("dinamic", "Value", Value(0.0));
    click("dinamic", "dinamic_Callback");
    click("tag_magnitude", "tag_magnitude_Callback");
    EXPECT_EQ(value("dinamic"), 1);
    // Three signs and not four: the label is made by the readout, which is replaced here.
    EXPECT_EQ(visibility("cop"), "+++");
}

TEST_F(ReadoutTest, SwitchWithoutACutChangesNothing) {
    geometry(*this, 1, 1);
    open();
    const auto before = g::children(axes());
    std::vector<std::string> visible;
    for (Handle h : before) visible.push_back(g::get(h, "Visible").str());
    for (double v : {0.0, 1.0}) {
        set("dinamic", "Value", Value(v));
        click("dinamic", "dinamic_Callback");
    }
    ASSERT_EQ(g::children(axes()), before);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(g::get(before[i], "Visible").str(), visible[i]);
}

TEST_F(ReadoutTest, PointerMotionMovesTheCursorsOnShowWhileTheSwitchIsOn) {
    computed(3, phiCut());
    open();
    // The cut plot and the rotation switch leave the window's own
    // pointer-motion handler in place, also after a rotation came and went.
    const std::string own = "plot_all('figure1_WindowButtonMotionFcn',gcbo,[],guidata(gcbo))";
    const Handle fig = g::findobj("Tag", Value("figure1"))(1);
    EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), own);
    set("Checkbox_rotate", "Value", Value(1.0));
    click("Checkbox_rotate", "Checkbox_rotate_Callback");
    // With rotation on, the press swaps in the rotation's motion handler, and the release must
    // bring back the window's own one.
    platform::graphics::events::mouseDown(fig, 400, 300);
    EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), "hot_plot_3d('MOTION')");
    platform::graphics::events::mouseUp(fig, 400, 300);
    EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), own);
    set("Checkbox_rotate", "Value", Value(0.0));
    click("Checkbox_rotate", "Checkbox_rotate_Callback");
    EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), own);
    // The press handler has to go when rotation is switched off, or a click would start another
    // turn.
    EXPECT_EQ(g::get(fig, "WindowButtonDownFcn").str(), "");
    readouts.clear();
    // Goes the whole way from the pointer event through the window's handler to the readout; the
    // cases below run the handler directly.
    platform::graphics::events::mouseMove(fig, 410, 300);
    EXPECT_FALSE(readouts.empty());
    using Case = std::tuple<double, double, double, std::vector<std::string>>;
    // Columns are the co-polar, cross-polar and readout switches, then the calls expected, with
    // cop before xtp. The 2 in the last case counts as off.
    const std::vector<Case> cases{
        {1, 1, 1, {"cop", "xtp"}}, {0, 1, 1, {"xtp"}}, {1, 0, 1, {"cop"}},
        {0, 0, 1, {}},             {1, 1, 0, {}},      {1, 1, 2, {}},
    };
    for (const auto& [co, cross, on, calls] : cases) {
        set("tag_copolar", "Value", Value(co));
        set("tag_crosspolar", "Value", Value(cross));
        set("dinamic", "Value", Value(on));
        readouts.clear();
        click("figure1", "figure1_WindowButtonMotionFcn");
        EXPECT_EQ(readouts, calls) << co << cross << on;
    }
    // Only a cut has a cursor: over any other kind no readout runs.
    set("tag_graphics", "Value", Value(1.0));
    set("tag_copolar", "Value", Value(1.0));
    set("tag_crosspolar", "Value", Value(0.0));
    set("dinamic", "Value", Value(1.0));
    // The drawing on the axes is still the cut; the kind in tag_graphics alone stops the readout.
    readouts.clear();
    click("figure1", "figure1_WindowButtonMotionFcn");
    EXPECT_TRUE(readouts.empty());
}

} // namespace
