// The geometry and feed summary panels and the modified mark.
#include "main_window_fixture.hpp"

#include "app/panels.hpp"

using namespace apptest;

// Drives gconfupdate and feedconfupdate on a started main window and compares what the controls
// hold afterwards. A test writes records into the Value and UserData properties of controls,
// mostly through defineGeometry and defineFeed, calls a refresh and reads texts, colours and
// enable states back. Writing a record does not redraw a panel, so the checks come after an
// explicit refresh.
class PanelsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        startProject();
    }
    Value flags() const { return get("tag_text_analysis", "Value"); }
    // Positions count from 1: row14({1, 3}) is a 1 x 14 row with ones in columns 1 and 3 and zeros
    // elsewhere.
    static Value row14(std::initializer_list<std::size_t> ones) {
        Value v = Value::zeros(1, 14);
        for (std::size_t i : ones) v.set(1, i, 1.0);
        return v;
    }
};

// The text follows from the pair of codes, not from one of them: code 6 reads "File-defined" with
// kind 6 but "Dual Cassegrain" with kind 3, and kind 3 reads "Inverse Cassegrain" with code 4.
// defineGeometry marks the surface as defined even for code 0, which gives "No Defined" with a
// capital D; an undefined surface reads "No defined".
TEST_F(PanelsTest, GeometryKindTexts) {
    struct Case {
        double code, kind;
        const char* text;
    };
    const Case cases[] = {{0, 0, "No Defined"},         {1, 2, "Single Parabolic"},  {2, 3, "Dual Cassegrain"},
                          {3, 4, "Dual Gregorian"},     {4, 3, "Inverse Cassegrain"}, {5, 4, "Inverse Gregorian"},
                          {6, 6, "File-defined"},
                          // The paraboloidal subreflectors, whose codes 6 and 7 follow the
                          // geometry window's list, are dual systems.
                          {6, 3, "Dual Cassegrain"},    {7, 4, "Dual Gregorian"}};
    for (const auto& c : cases) {
        defineGeometry(c.code, c.kind);
        app::gconfupdate();
        EXPECT_EQ(text("tag_text_geometry"), c.text) << c.code << " " << c.kind;
        EXPECT_EQ(get("tag_text_geometry", "ForegroundColor"), Value::row({0, 0, 1}));
        EXPECT_EQ(get("text_n_surfaces", "ForegroundColor"), Value::row({0, 0, 1}));
    }
}

TEST_F(PanelsTest, DefinedGeometryShowsItsCountsAndEnablesItsCommands) {
    set("n_patch", "ForegroundColor", Value::row({0.5, 0, 0}));
    set("tag_text_analysis", "Value", Value::row({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    // Two surfaces of 120 and 48 triangle rows, so the panel must show 2 surfaces and 120 + 48 =
    // 168 patches.
    defineGeometry(2, 3, {120, 48});
    app::gconfupdate();
    EXPECT_EQ(text("text_n_surfaces"), "2");
    EXPECT_EQ(text("n_patch"), "168");
    // The colour set beforehand survives: the refresh rewrites the patch count but does not turn
    // it blue as it does the kind and the surface count.
    EXPECT_EQ(get("n_patch", "ForegroundColor"), Value::row({0.5, 0, 0}));
    for (const char* b : {"edit_surface", "Tag_gview_surface", "tag_gsave_surface", "Tag_tolerances"})
        EXPECT_EQ(enable(b), "on") << b;
    EXPECT_EQ(get("tag_plot", "Value"), Value(1.0));
    // The row began with ones in 3, 13 and 14. The refresh sets 1, clears 14 and leaves 3 and 13
    // alone.
    EXPECT_EQ(flags(), row14({1, 3, 13}));
    // A record naming more surfaces than it holds counts the rows it has.
    Value s = get("surfacedata", "UserData");
    s.setCell(2, Value(3.0));
    set("surfacedata", "UserData", s);
    app::gconfupdate();
    EXPECT_EQ(text("n_patch"), "168");
    // An empty flag row grows to fourteen.
    set("tag_text_analysis", "Value", Value());
    app::gconfupdate();
    EXPECT_EQ(flags(), row14({1}));
}

TEST_F(PanelsTest, UndefinedGeometryShowsNothingAndTouchesNoDisplayState) {
    for (const Value& flag : {Value(0.0), Value()}) {
        // Leaves the surface marked as defined; the write below replaces that mark with 0 or an
        // empty value, and both must count as undefined. The 30 triangles stay in surfacedata, so
        // the panel has to go by the mark and not by the stored rows.
        defineGeometry(1, 2, {30});
        set("edit_surface", "UserData", Value::cellRow({Value(2.0), flag}));
        set("tag_plot", "Value", Value(5.0));
        set("tag_text_analysis", "Value", row14({5}));
        app::gconfupdate();
        for (const char* t : {"tag_text_geometry", "text_n_surfaces", "n_patch"}) EXPECT_EQ(text(t), "No defined");
        for (const char* b : {"edit_surface", "Tag_gview_surface", "tag_gsave_surface", "Tag_tolerances"})
            EXPECT_EQ(enable(b), "off") << b;
        // A defined surface would have turned the 5 into 1 and set flag 1, so unchanged values
        // show that this path skips both.
        EXPECT_EQ(get("tag_plot", "Value"), Value(5.0));
        EXPECT_EQ(flags(), row14({5}));
    }
}

TEST_F(PanelsTest, AutomaticDisplayRedrawsTheGraphicsWindow) {
    registerDouble("plot_all");
    registerDouble("set_display");
    defineGeometry(1, 2);
    set("auto_display", "Value", Value(0.0));
    app::gconfupdate();
    EXPECT_TRUE(calls.empty());
    set("auto_display", "Value", Value(1.0));
    app::gconfupdate();
    // Comparing the whole list fixes the order as well as the count: one plot_all, then one
    // set_display.
    EXPECT_EQ(calls, (std::vector<std::string>{"plot_all", "set_display"}));
    calls.clear();
    set("edit_surface", "UserData", Value::cellRow({Value(2.0), Value(0.0)}));
    app::gconfupdate();
    // Automatic display is still on here, so the missing definition alone holds the redraw back.
    EXPECT_TRUE(calls.empty());
}

TEST_F(PanelsTest, ModifiedMarkIsAddedOnceByWhicheverRefreshComesFirst) {
    struct Case {
        Value state;
        bool marks;
    };
    // Of these states -1 alone asks for a mark. A project already at 1 gets no star even though
    // the title "T" lacks one, and an empty state is left empty.
    const Case cases[] = {{Value(-1.0), true}, {Value(0.0), false}, {Value(1.0), false}, {Value(), false}};
    for (const auto& c : cases) {
        for (void (*refresh)() : {app::gconfupdate, app::feedconfupdate}) {
            g::set(main, "Name", Value("T"));
            global("Save_project") = c.state;
            // The first call turns "T" into "T*" and moves the state from -1 to 1. The two calls
            // after it, one of them always gconfupdate, then find 1 and must not add a second
            // star.
            refresh();
            refresh();
            app::gconfupdate();
            EXPECT_EQ(title(), c.marks ? "T*" : "T");
            EXPECT_EQ(global("Save_project"), c.marks ? Value(1.0) : c.state);
        }
    }
}

TEST_F(PanelsTest, FeedPanelByKindAndCurrents) {
    struct Case {
        double kind;
        bool computed;
        const char* kindText;
        bool shown; // the summary texts, popups and buttons follow the feed
    };
    // The rows share one window, so the undefined feeds at the end must overwrite the texts and
    // buttons that the shown feeds before them left behind. Kinds 2 and 3 come both ways to show
    // that the currents flag decides, not the kind alone.
    const Case cases[] = {{2, true, "Cos-Q", true},          {3, true, "File-defined", true},
                          {4, true, "Cos-Q Array", true},    {5, true, "Aperture", true},
                          {2, false, "No Defined", false},   {3, false, "No Defined", false},
                          {0, false, "No Defined", false}};
    for (const auto& c : cases) {
        defineFeed(c.kind, c.computed);
        set("tag_text_analysis", "Value", row14({3, 14}));
        set("tag_plot", "Value", Value(5.0));
        set("popupmenu_select_farfield", "Value", Value(4.0));
        app::feedconfupdate();
        EXPECT_EQ(text("tag_text_feed"), c.kindText) << c.kind;
        EXPECT_EQ(get("tag_text_feed", "ForegroundColor"), Value::row({0, 0, 1}));
        EXPECT_EQ(enable("radiobutton_setfeed"), "on");
        if (c.shown) {
            EXPECT_EQ(text("af_nsources"), "1");
            EXPECT_EQ(text("af_wave"), "0.030"); // as typed, not reformatted
            EXPECT_EQ(text("af_freq"), "10");
            EXPECT_EQ(text("af_pol"), "Linear X");
            EXPECT_EQ(text("u_freq"), "GHz");
            EXPECT_EQ(text("u_wave"), "m");
            for (const char* t : {"af_pol", "af_wave", "af_freq", "af_nsources", "u_freq", "u_wave", "af_horn"})
                EXPECT_EQ(get(t, "ForegroundColor"), Value::row({0, 0, 1})) << t;
            EXPECT_EQ(get("popupmenu_choosefeed", "Value"), Value(c.kind));
            // Starts at 4, so the 2 is written by the refresh; without computed currents the 4
            // stays, as checked in the other branch.
            EXPECT_EQ(get("popupmenu_select_farfield", "Value"), Value(2.0));
            EXPECT_EQ(get("popupmenu_selectnearfield", "Value"), Value(2.0));
            EXPECT_EQ(enable("Tag_csetfeed"), "on");
            EXPECT_EQ(enable("edit_feed"), "on");
            EXPECT_EQ(get("tag_plot", "Value"), Value(2.0));
            // From ones in 3 and 14 the refresh sets 1 and 2, clears 14 and keeps 3.
            EXPECT_EQ(flags(), row14({1, 2, 3}));
        } else {
            for (const char* t : {"af_nsources", "af_wave", "af_freq", "af_pol", "u_freq", "u_wave"})
                EXPECT_EQ(text(t), "No Defined") << t;
            EXPECT_EQ(get("popupmenu_choosefeed", "Value"), Value(1.0));
            EXPECT_EQ(enable("Tag_csetfeed"), "off");
            EXPECT_EQ(enable("edit_feed"), "off");
            EXPECT_EQ(get("popupmenu_select_farfield", "Value"), Value(4.0));
            EXPECT_EQ(get("tag_plot", "Value"), Value(5.0));
            EXPECT_EQ(flags(), row14({3, 14}));
        }
        EXPECT_EQ(text("af_horn"), "Feed parameters");
    }
}

TEST_F(PanelsTest, NumericFeedValuesShowInTheShortForm) {
    defineFeed(2, true);
    // A summary record holding numbers instead of the typed texts.
    set("text_feed_g", "UserData",
        Value::cellRow({Value(2.0), Value(0.0299792458), Value(10.00000001), Value("No"), Value("Linear X"),
                        Value("GHz"), Value("m")}));
    app::feedconfupdate();
    EXPECT_EQ(text("af_nsources"), "2");
    EXPECT_EQ(text("af_wave"), "0.029979"); // five significant digits
    EXPECT_EQ(text("af_freq"), "10"); // six, of which the rest are zeros
}

// The kind text is chosen by the Value of tag_text_feed, while the currents flag sits in the third
// cell of edit_feed. Changing the first to 1 and leaving the flag at 1 fits neither a known feed
// nor the undefined case, so the values of the earlier refresh must stay.
TEST_F(PanelsTest, ComputedCurrentsWithoutAFeedKindChangeOnlyTheKindText) {
    defineFeed(2, true);
    app::feedconfupdate();
    set("tag_text_feed", "Value", Value(1.0));
    set("tag_plot", "Value", Value(6.0));
    app::feedconfupdate();
    EXPECT_EQ(text("tag_text_feed"), "No Defined");
    EXPECT_EQ(text("af_pol"), "Linear X");
    EXPECT_EQ(get("popupmenu_choosefeed", "Value"), Value(2.0));
    // A feed of a known kind would have set this to 2.
    EXPECT_EQ(get("tag_plot", "Value"), Value(6.0));
    EXPECT_EQ(enable("edit_feed"), "on");
}

TEST_F(PanelsTest, PanelsReadIncompleteRecordsWithoutFailing) {
    // A feed summary that is not seven texts, and a feed cell too short to
    // hold the currents flag, as a hand-made project file could carry.
    set("tag_text_feed", "Value", Value(2.0));
    set("edit_feed", "UserData", Value::cellRow({Value(2.0), Value(1.0), Value(1.0)}));
    set("text_feed_g", "UserData", Value::cellRow({Value(2.0), Value::cellRow({Value(1.0)})}));
    app::feedconfupdate();
    EXPECT_EQ(text("af_nsources"), "2");
    // The second cell of the summary is itself a cell and not a text or number, so it shows as an
    // empty string.
    EXPECT_EQ(text("af_wave"), "");
    set("edit_feed", "UserData", Value());
    app::feedconfupdate();
    EXPECT_EQ(text("af_nsources"), "No Defined");
    set("edit_surface", "UserData", Value::cellRow({Value(2.0), Value(1.0)}));
    set("surfacedata", "UserData", Value::cellArray(0, 0));
    app::gconfupdate();
    // The surface is marked as defined but the record is 0 x 0, so neither a count cell nor a
    // triangle row exists to read.
    EXPECT_EQ(text("n_patch"), "0");
}
