/*
 * Opens the plot window against a prepared main window and checks which kinds of result it offers,
 * which controls it enables and what it writes back. A test puts flags, kept records and the
 * chosen kind into the main window's controls, calls open(), and then drives the window through
 * set() and click(). State passes both ways: tag_plot names the kind to draw before opening, and
 * pushanalysis holds the record on view afterwards. The main window has to be prepared before
 * open(), so a test that changes it later opens again or triggers a redraw.
 */
#include "fixture.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"

using namespace graphicstest;

namespace {

// The six numbers are start, end and count for phi, then the same for theta: one cut at phi 0 with
// samples 1 degree apart. The count 181 must agree with the range() call, as the table has one row
// per sample.
Value phiCut() { return farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30.2)); }

TEST_F(GraphicsTest, KindListsFollowFlagsAndKeptRecords) {
    computed(3, phiCut());
    // A store row holds the name shown to the user, a pair that identifies the kind, and the
    // record. In these tests a pair {1, n} belongs to kind n + 2 and {2, n} to kind n + 6, so {1,
    // 1} is kind 3.
    Value store = Value::cellArray(1, 3);
    store.setCell(1, 1, Value("first"));
    store.setCell(1, 2, Value::row({1, 1}));
    store.setCell(1, 3, phiCut());
    setMain("hold_plot_data", "UserData", store);
    setMain("tag_plot", "Value", Value(3.0));
    open();
    // The full list keeps a slot for each of the 14 kinds, and a kind that is not on offer leaves
    // a blank there. Index 2 is therefore kind 3, and index 12 is kind 13.
    std::vector<std::string> hidden(14, " ");
    hidden[0] = "Geometry Surface";
    hidden[2] = "Far Field: Phi constant cuts";
    hidden[12] = "Select Recorded Data";
    EXPECT_EQ(cellTexts(get("tag_graphics", "String")), hidden);
    // The popup lists the offered kinds without gaps, so its UserData has to lead from a popup
    // position back to a kind: position 2 gives 3, position 3 gives 13. Unused places stay 0.
    EXPECT_EQ(get("tag_display", "UserData"), Value::row({1, 3, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cellTexts(get("tag_display", "String")),
              (std::vector<std::string>{"Geometry Surface", "Far Field: Phi constant cuts", "Select Recorded Data"}));
    EXPECT_EQ(get("tag_display", "Value").scalar(), 2);
    EXPECT_EQ(str("Title_label"), "Far Field: Phi constant cuts MAGNITUDE");
    EXPECT_EQ(g::get(Handle(g::findobj("Tag", Value("figure1"))(1)), "Name").str(),
              "Graphics: Far Field: Phi constant cuts");
    // Entry 1 is a heading, so held record r is entry r + 1.
    EXPECT_EQ(cellTexts(get("list_plot", "String")), (std::vector<std::string>{"Select Recorded Data", "first"}));
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:1");
}

// The geometry is offered although its own flag is 0, while flags 5, 8, 13 and 14 add no entry. A
// list built from the flags alone would offer kinds that have nothing to draw.
TEST_F(GraphicsTest, KindWithoutKeptRecordIsNotOffered) {
    // Flags say far and near results exist, but nothing was kept for them.
    Value flags = Value::zeros(1, 14);
    flags.set(5, 1.0);
    flags.set(8, 1.0);
    flags.set(13, 1.0);
    flags.set(14, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
}

// The source count is taken from cell 12 of the feed data and the surface count from cell 2 of the
// surface data. Both popups put "All" first, so a count of 2 gives three entries.
TEST_F(GraphicsTest, FeedSourcesAndSurfaceLists) {
    setMain("tag_text_feed", "Value", Value(1.0));
    Value feed = Value::cellArray(1, 12);
    feed.setCell(12, Value(2.0));
    setMain("feeddata", "UserData", feed);
    Value surfaces = Value::cellArray(1, 2);
    surfaces.setCell(2, Value(3.0));
    setMain("surfacedata", "UserData", surfaces);
    open();
    EXPECT_EQ(str("N_feeds"), "Nº Sources:2");
    EXPECT_EQ(cellTexts(get("i_sour", "String")), (std::vector<std::string>{"All", "1", "2"}));
    EXPECT_EQ(cellTexts(get("i_surf", "String")), (std::vector<std::string>{"All", "1", "2", "3"}));
    // No incident fields stored: no fed surface to show.
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:3");
}

// The two openings differ in the last argument of geometry() alone. It makes the stored fields
// disagree with the triangles, and the entry must then go instead of staying from the first
// opening.
TEST_F(GraphicsTest, FedSurfaceOnlyWhileFieldsMatchTheTriangles) {
    geometry(*this, 2, 1);
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface", "Fed Surface"}));
    geometry(*this, 2, 1, 5);
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
}

struct GroupCase {
    int kind;
    std::vector<std::pair<const char*, const char*>> enable;
    std::vector<std::pair<const char*, const char*>> visible;
};

class ControlStates : public GraphicsTest, public ::testing::WithParamInterface<GroupCase> {};

// Numbers the record within its family: a far-field kind passes kind - 2, so 5 becomes 3, and a
// near-field kind passes kind - 6, so 11 becomes 5. Kind 1 has no record, which is why callers
// test kind > 1 first.
Value recordFor(int kind) {
    if (kind <= 6) return farRecord(kind - 2, {0, 0, 1, -10, 10, 5}, lobeTable(range(-10, 10, 5), 20));
    // Five samples along each swept axis, a 5 x 5 grid on a plane.
    const bool plane = kind >= 10;
    Value r = farRecord(kind - 6, {-1, 1, 5, -1, 1, 5, 0, 1, plane ? 5.0 : 5.0},
                        lobeTable(range(-10, 10, plane ? 25 : 5), 20));
    // Replaces the far-field pair that farRecord leaves in cell 3. Kind 8 gets {2, 2}, the
    // near-field family and the number inside it.
    r.setCell(3, Value::row({2, double(kind - 6)}));
    return r;
}

TEST_P(ControlStates, GroupOfTheChosenKind) {
    const GroupCase& c = GetParam();
    if (c.kind > 1) computed(c.kind, recordFor(c.kind));
    // The states must not depend on what the layout started with.
    setMain("tag_plot", "Value", Value(double(c.kind)));
    open();
    for (const auto& [tag, state] : c.enable) EXPECT_EQ(str(tag, "Enable"), state) << c.kind << " " << tag;
    for (const auto& [tag, state] : c.visible) EXPECT_EQ(str(tag, "Visible"), state) << c.kind << " " << tag;
}

// One kind stands for each group: the geometry (1), a far-field cut (3), a far-field map (5), a
// near-field line (8) and a near-field plane (11). The line plots 3 and 8 enable dinamic and block
// rotation, whereas 1, 5 and 11 have dinamic off.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlStates,
    ::testing::Values(
        GroupCase{1,
                  {{"tag_show_feed", "on"}, {"tag_view_target", "on"}, {"i_surf", "on"}, {"tag_magnitude", "off"},
                   {"tag_copolar", "off"}, {"tag_3dview", "off"}, {"t_maxgain", "off"}, {"dinamic", "off"},
                   {"Checkbox_rotate", "on"}},
                  {{"eje_x", "off"}, {"t_EL", "on"}, {"tag_textAZ", "on"}}},
        GroupCase{3,
                  {{"tag_show_feed", "off"}, {"i_surf", "off"}, {"tag_magnitude", "on"}, {"tag_crosspolar", "on"},
                   {"tag_3dview", "off"}, {"radiobutton_contour", "off"}, {"i_sour", "off"}, {"dinamic", "on"},
                   {"allsurfaces", "off"}, {"Checkbox_rotate", "off"}},
                  {{"eje_x", "on"}, {"t_EL", "off"}, {"t_AZ", "off"}}},
        GroupCase{5,
                  {{"tag_3dview", "on"}, {"text_3DPolar", "on"}, {"radiobutton_contour", "on"}, {"dinamic", "off"},
                   {"Checkbox_rotate", "on"}, {"t_maxgain", "on"}},
                  {{"t_EL", "on"}, {"tag_textEL", "on"}}},
        GroupCase{8,
                  {{"tag_show_feed", "off"}, {"i_surf", "off"}, {"tag_magnitude", "on"}, {"tag_3dview", "off"},
                   {"dinamic", "on"}, {"Checkbox_rotate", "off"}},
                  {{"eje_y", "on"}, {"t_AZ", "off"}, {"tag_textEL", "off"}}},
        GroupCase{11,
                  {{"tag_view_target", "off"}, {"tag_3dview", "on"}, {"radiobutton_contour", "on"},
                   {"dinamic", "off"}, {"tag_chosen", "off"}},
                  {{"eje_x", "on"}}}));

// The cells the group tables leave alone keep whatever the window had,
// whichever way it was set.
TEST_F(GraphicsTest, ControlStatesLeaveTheirUntouchedCellsAlone) {
    struct Case {
        int kind;
        const char* tag;
        const char* property;
    };
    // None of these cells appears in the parameter cases above, because their value depends on
    // what was there before the redraw.
    const Case cases[] = {{1, "allsurfaces", "Enable"}, {1, "i_sour", "Enable"},
                          {8, "tag_view_target", "Enable"}, {11, "t_EL", "Visible"},
                          {11, "t_AZ", "Visible"},      {11, "tag_textEL", "Visible"},
                          {11, "tag_textAZ", "Visible"}};
    for (const Case& c : cases) {
        if (c.kind > 1) computed(c.kind, recordFor(c.kind));
        else setMain("tag_text_analysis", "Value", Value::row({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        setMain("tag_plot", "Value", Value(double(c.kind)));
        open();
        // Both starting states are needed: a table that wrote "on" would go unnoticed if the
        // control were already on.
        for (const char* before : {"on", "off"}) {
            set(c.tag, c.property, Value(before));
            click("tag_graphics", "tag_graphics_Callback");
            EXPECT_EQ(str(c.tag, c.property), before) << c.kind << " " << c.tag;
        }
    }
}

// The window keeps 13 as its own choice, while tag_plot in the main window changes to 3, derived
// from the pair {1, 1}. Control states and gain text follow the record's kind, but the title still
// names the chosen entry.
TEST_F(GraphicsTest, RecordedDataDrawsTheRecordsOwnKind) {
    Value store = Value::cellArray(1, 3);
    store.setCell(1, 1, Value("cut"));
    store.setCell(1, 2, Value::row({1, 1}));
    store.setCell(1, 3, phiCut());
    setMain("hold_plot_data", "UserData", store);
    setMain("tag_plot", "Value", Value(13.0));
    open();
    EXPECT_EQ(getMain("tag_plot", "Value").scalar(), 3);
    EXPECT_EQ(getMain("get_analysis", "Value").scalar(), 2);
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 13);
    EXPECT_EQ(get("list_plot", "Value").scalar(), 2);
    // Far-cut states although kind 13 is chosen.
    EXPECT_EQ(str("dinamic", "Enable"), "on");
    EXPECT_EQ(str("Title_label"), "Select Recorded Data MAGNITUDE");
    EXPECT_EQ(str("t_maxgain"), "Maximun Gain:30.2 dbi");
}

// Flag 13 is on but no plot is held, so the choice itself must change to 1. The single patch shows
// that the geometry was really drawn and not just selected.
TEST_F(GraphicsTest, RecordedDataWithoutRecordsFallsBackToGeometry) {
    setMain("tag_plot", "Value", Value(13.0));
    Value flags = Value::zeros(1, 14);
    flags.set(1, 1.0);
    flags.set(13, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    geometry(*this, 1, 1);
    open();
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 1);
    EXPECT_EQ(ofType(axes(), "patch").size(), 1u);
    EXPECT_EQ(str("Title_label"), "Geometry Surface");
    EXPECT_EQ(g::get(axes(), "Visible").str(), "on");
}

TEST_F(GraphicsTest, GeometryBeforeAnyIsDefinedHidesTheAxes) {
    // A new project: kind 1 is listed but its flag is 0, and there is no
    // surface to draw.
    setMain("surfacedata", "UserData", Value::zeros(0, 0));
    open();
    EXPECT_EQ(cellTexts(get("tag_display", "String")), (std::vector<std::string>{"Geometry Surface"}));
    EXPECT_EQ(g::get(axes(), "Visible").str(), "off");
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:0");
}

TEST_F(GraphicsTest, UnavailableKindHidesAndClearsTheAxes) {
    computed(3, phiCut());
    open();
    // Without something drawn first, the final check for no lines would pass without testing
    // anything.
    ASSERT_FALSE(g::children(axes()).empty());
    // Closing through the close request withdraws the field kinds.
    setMain("tag_plot", "Value", Value(3.0));
    Value flags = getMain("tag_text_analysis", "Value");
    flags.set(3, 0.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    EXPECT_EQ(g::get(axes(), "Visible").str(), "off");
    EXPECT_TRUE(ofType(axes(), "line").empty());
}

// The button leaves the whole row of flags as it was. g::close goes through the close request,
// which sets the flags of the computed fields to 0: of 1, 2, 3, 5, 7 and 13, the flags 1, 2 and 13
// survive.
TEST_F(GraphicsTest, CloseRequestWithdrawsFieldKindsCloseButtonDoesNot) {
    computed(3, phiCut());
    Value flags = getMain("tag_text_analysis", "Value");
    flags.set(1, 1.0);
    flags.set(2, 1.0);
    flags.set(5, 1.0);
    flags.set(7, 1.0);
    flags.set(13, 1.0);
    setMain("tag_text_analysis", "Value", flags);
    open();
    click("tag_close_graphics", "tag_close_graphics_Callback");
    EXPECT_EQ(g::findobj("Tag", Value("figure1")).numel(), 0u);
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), flags);
    const Handle f = open();
    g::close(f);
    EXPECT_EQ(g::findobj("Tag", Value("figure1")).numel(), 0u);
    EXPECT_EQ(getMain("tag_text_analysis", "Value"), Value::row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

// Another window's figure carries the same tag as the plot window. A lookup by tag alone could
// rename or close that figure, so its name is checked after opening and its handle after closing.
TEST_F(GraphicsTest, OtherWindowsFigure1IsLeftAlone) {
    const Handle question = g::figure({Value("Tag"), Value("figure1"), Value("Name"), Value("Save?")});
    open();
    EXPECT_EQ(g::get(question, "Name").str(), "Save?");
    const Handle own = platform::functions().call("plot_all", 1, {}).at(0).scalar();
    g::close(own);
    EXPECT_TRUE(g::isHandle(question));
}

TEST_F(GraphicsTest, DisplayPopupSwitchesKind) {
    computed(3, phiCut());
    setMain("tag_plot", "Value", Value(1.0));
    open();
    EXPECT_TRUE(ofType(axes(), "line").empty());
    set("tag_display", "Value", Value(2.0));
    click("tag_display", "tag_display_Callback");
    EXPECT_EQ(get("tag_graphics", "Value").scalar(), 3);
    EXPECT_FALSE(ofType(axes(), "line").empty());
}

// The error a call by name raises; "" when it runs.
std::string message(const std::string& name, int nargout, const platform::Args& args) {
    // RuntimeError alone becomes text; an exception of another type passes through and fails the
    // calling test.
    try {
        platform::functions().call(name, nargout, args);
    } catch (const platform::RuntimeError& e) {
        return std::string(e.what());
    }
    return std::string();
}

// The whole message is compared, so line and column are part of the behaviour to keep. The number
// in brackets is the declared maximum, not the count passed: four inputs are reported against 3,
// and three outputs against 2.
TEST_F(GraphicsTest, CountChecksOfLocalsAndPublicFunctions) {
    const Value x(1.0);
    EXPECT_EQ(message("plot_all/t_AZ_Callback", 0, {x, x, x, x}),
              "Run-time Error: File: plot_all/t_AZ_Callback Line: 239 Column: 1 The function "
              "\"plot_all/t_AZ_Callback\" was called with more than the declared number of inputs (3).");
    EXPECT_EQ(message("plot_all/currenthandles", 3, {}),
              "Run-time Error: File: plot_all/currenthandles Line: 1764 Column: 1 The function "
              "\"plot_all/currenthandles\" was called with more than the declared number of outputs (2).");
    EXPECT_EQ(message("set_display", 1, {}),
              "Run-time Error: File: set_display Line: 1 Column: 1 The function \"set_display\" was called with "
              "more than the declared number of outputs (0).");
    EXPECT_EQ(message("circular", 0, {x, x, x, x, x, x, x, x}),
              "Run-time Error: File: circular Line: 1 Column: 1 The function \"circular\" was called with more "
              "than the declared number of inputs (7).");
    // An empty callback reached with nothing runs and changes nothing.
    EXPECT_EQ(message("plot_all/pushbutton11_Callback", 0, {}), "");
}

// --- locals reached by name, the opening state, the camera reset, the limits ------------

TEST_F(GraphicsTest, LocalsOfTheDrawingFilesAnswerByNameWithTheirMessages) {
    const auto& t = platform::functions();
    auto text = [](const char* name, int line, int column, const char* which, int count) {
        return "Run-time Error: File: " + std::string(name) + " Line: " + std::to_string(line) +
               " Column: " + std::to_string(column) + " The function \"" + name +
               "\" was called with more than the declared number of " + which + " (" + std::to_string(count) + ").";
    };
    const Value x(1.0);
    struct Case {
        const char* name;
        int nargout;
        platform::Args args;
        int line, column;
        const char* which;
        int count;
    };
    // Each function has two rows, one asking for an output too many and one passing an input too
    // many. The other count stays within its limit, so a row can be refused for one reason only.
    const std::vector<Case> cases{
        {"plot_all/tag_manual_axis_Callback", 1, {}, 1065, 2, "outputs", 0},
        {"plot_all/tag_manual_axis_Callback", 0, {x, x, x, x}, 1065, 2, "inputs", 3},
        {"plotw_farfield/reset_display", 1, {}, 433, 1, "outputs", 0},
        {"plotw_farfield/reset_display", 0, {x}, 433, 1, "inputs", 0},
        {"plotw_farfield/currenthandles", 3, {}, 445, 1, "outputs", 2},
        {"plotw_farfield/currenthandles", 0, {x}, 445, 1, "inputs", 0},
        {"set_display/set_display_save_data2plot", 1, {}, 242, 1, "outputs", 0},
        {"set_display/set_display_save_data2plot", 0, {x}, 242, 1, "inputs", 0},
        {"set_display/enable_userdata", 1, {x}, 266, 1, "outputs", 0},
        {"set_display/enable_userdata", 0, {x, x}, 266, 1, "inputs", 1},
        {"plot_fsurface_i/enable_colorbar", 1, {}, 89, 1, "outputs", 0},
        {"plot_fsurface_i/enable_colorbar", 0, {x}, 89, 1, "inputs", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message(c.name, c.nargout, c.args), text(c.name, c.line, c.column, c.which, c.count)) << c.name;
    // Within their counts they run.
    open();
    EXPECT_EQ(message("set_display/enable_userdata", 0, {Value(1.0)}), "");
    EXPECT_EQ(str("list_plot", "Enable"), "on");
    EXPECT_EQ(message("set_display/set_display_save_data2plot", 0, {}), "");
    EXPECT_EQ(str("hold_plot", "Enable"), "on");
    EXPECT_EQ(t.call("plotw_farfield/currenthandles", 0, {}).size(), 1u);
}

// Hold is switched on by hand, and the next opening has nothing to draw, so drawing cannot be what
// resets it. The opening itself must restore "replace", or a later plot would be added to the old
// one.
TEST_F(GraphicsTest, OpeningLeavesHoldOffAndEqualAxesEvenWithNothingToDraw) {
    open();
    g::set(axes(), "NextPlot", Value("add"));
    // A far kind whose flag is 0: the redraw stops before drawing.
    setMain("tag_plot", "Value", Value(3.0));
    open();
    EXPECT_EQ(g::get(axes(), "Visible").str(), "off");
    EXPECT_EQ(g::get(axes(), "NextPlot").str(), "replace");
    EXPECT_EQ(g::get(axes(), "DataAspectRatioMode").str(), "manual");
    EXPECT_EQ(g::get(axes(), "DataAspectRatio"), Value::row({1, 1, 1}));
}

// The table has 25 rows and 4 columns stored column by column, so the loop fills the first column
// and the rest stay 0. The level drops by 1 per step along either axis: k = 0 gives 20, k = 7
// gives 20 - 2 - 1 = 17.
Value uvMap() {
    std::vector<double> t(4 * 25, 0.0);
    for (std::size_t k = 0; k < 25; ++k) t[k] = 20 - double(k % 5) - double(k / 5);
    return farRecord(3, {-0.5, 0.5, 5, -0.5, 0.5, 5}, Value::fromColumnMajor(25, 4, t));
}

// The axes being drawn need not belong to the figure whose callback is running. A manual view
// angle marks the axes that were reset, and an automatic one those that had to be left alone.
TEST_F(GraphicsTest, CameraResetActsOnTheAxesBeingDrawn) {
    // Opened from a main-window button: that callback's figure has no axes.
    computed(5, uvMap());
    const Handle view = g::create("uicontrol", main, {Value("Style"), Value("pushbutton")});
    g::runCallbackText(view, Value("plot_all"));
    ASSERT_TRUE(own("Plot").numel() > 0);
    EXPECT_EQ(g::get(axes(), "CameraViewAngleMode").str(), "manual");

    // With the separate-figure switch the window's own cut stays 2-D.
    computed(3, phiCut());
    setMain("tag_plot", "Value", Value(3.0));
    open();
    ASSERT_EQ(g::get(axes(), "View"), Value::row({0, 90}));
    set("tag_show", "Value", Value(1.0));
    set("tag_graphics", "Value", Value(5.0));
    click("tag_graphics", "tag_graphics_Callback");
    EXPECT_EQ(g::get(axes(), "View"), Value::row({0, 90}));
    EXPECT_EQ(g::get(axes(), "CameraViewAngleMode").str(), "auto");
    const Value separate = g::findobj("Tag", Value("plotsurfaces"));
    ASSERT_EQ(separate.numel(), 1u);
    const Handle sepAxes = g::get(Handle(separate(1)), "CurrentAxes").scalar();
    EXPECT_EQ(g::get(sepAxes, "CameraViewAngleMode").str(), "manual");
}

TEST_F(GraphicsTest, AxisLimitChoiceIsOfferedForEveryDrawnKind) {
    auto state = [&] { return std::make_pair(str("tag_Autoaxis", "Enable"), str("tag_manual_axis", "Enable")); };
    computed(3, phiCut());
    setMain("tag_plot", "Value", Value(3.0));
    open();
    EXPECT_EQ(state(), std::make_pair(std::string("on"), std::string("on")));
    // Zoom into the cut by typing its limits.
    set("Xmin", "String", Value("-10"));
    set("Xmax", "String", Value("10"));
    ASSERT_TRUE(platform::graphics::events::press(Handle(own("tag_manual_axis")(1))));
    EXPECT_EQ(g::get(axes(), "XLim"), Value::row({-10, 10}));
    // Nothing drawn: no limits to choose.
    setMain("tag_plot", "Value", Value(4.0));
    open();
    EXPECT_EQ(state(), std::make_pair(std::string("off"), std::string("off")));
}

// --- a result on view and the record of the current geometry ------------------------------

TEST_F(GraphicsTest, AnEarlierResultOnViewKeepsTheCurrentBoxAndItsOwnName) {
    // The shown record has two sources. Cells 1 and 2, the box and the frame, follow the current
    // geometry, while cells 3 and 5 come from the result on view. Returning to an older result
    // must change the second pair and keep the first.
    computed(3, phiCut());
    computed(5, uvMap());
    setMain("tag_plot", "Value", Value(5.0));
    open();
    set("Name_plot", "String", Value("Far Field: u-v plots(U: -0.5to0.5:5 pts. V: -0.5 to 0.5:5 pts."));
    // The geometry changes: the current record gets the new box and frame.
    const Value box = Value::row({-3, 3, -2, 2});
    const Value frame = Value::matrix({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
    Value current = getMain("pushanalysis", "UserData");
    current.setCell(1, box);
    current.setCell(2, frame);
    setMain("pushanalysis", "UserData", current);

    // Back to the phi cut computed before.
    set("tag_graphics", "Value", Value(3.0));
    click("tag_graphics", "tag_graphics_Callback");
    Value shown = getMain("pushanalysis", "UserData");
    EXPECT_EQ(shown.cell(1), box);
    EXPECT_EQ(shown.cell(2), frame);
    EXPECT_EQ(shown.cell(3), Value::row({1, 1}));
    EXPECT_EQ(shown.cell(5), phiCut().cell(5));
    // The name typed for the u-v map must not stick to the cut. It is rebuilt from the ranges: phi
    // 0 in brackets, then theta and its count.
    EXPECT_EQ(str("Name_plot"), "Far Field: Phi constant cuts(0\u00ba) Theta: -90 to 90:181 points.");
    // A redraw of the same result keeps a name the user typed.
    set("Name_plot", "String", Value("my cut"));
    click("tag_magnitude", "tag_magnitude_Callback");
    EXPECT_EQ(str("Name_plot"), "my cut");

    // Held and shown again from the store: still the current box.
    click("hold_plot", "hold_plot_Callback");
    const Value store = getMain("hold_plot_data", "UserData");
    ASSERT_EQ(store.rows(), 1u);
    EXPECT_EQ(store.cell(1, 1).str(), "my cut");
    current = getMain("pushanalysis", "UserData");
    const Value newer = Value::row({-4, 4, -1, 1});
    current.setCell(1, newer);
    setMain("pushanalysis", "UserData", current);
    setMain("get_analysis", "Value", Value(2.0));
    set("tag_graphics", "Value", Value(13.0));
    click("tag_graphics", "tag_graphics_Callback");
    shown = getMain("pushanalysis", "UserData");
    // The plot was held while the box was still {-3, 3, -2, 2}; showing it again must not bring
    // that box back.
    EXPECT_EQ(shown.cell(1), newer);
    EXPECT_EQ(shown.cell(3), Value::row({1, 1}));
}

// The gain text and t1 to t3 describe a far-field plot, so a near-field plane has to clear them
// instead of leaving the cut's numbers on show.
TEST_F(GraphicsTest, FarFieldTextsLeaveWithTheFarFieldPlot) {
    computed(3, phiCut());
    setMain("tag_plot", "Value", Value(3.0));
    open();
    ASSERT_NE(str("t_maxgain"), "");
    ASSERT_NE(str("t2"), "");
    // A near-field XY plane of 3 x 3 points.
    std::vector<double> t(4 * 9, 0.0);
    for (std::size_t k = 0; k < 9; ++k) t[k] = -double(k);
    // Start, end and count for x, y and z: 3 x 3 x 1 matches the nine rows of the table, all at
    // height 0.5.
    Value plane = farRecord(4, {-1, 1, 3, -1, 1, 3, 0.5, 0.5, 1}, Value::fromColumnMajor(9, 4, t));
    plane.setCell(3, Value::row({2, 4}));
    computed(10, plane);
    open();
    for (const char* tag : {"t_maxgain", "t1", "t2", "t3"}) EXPECT_EQ(str(tag), "") << tag;
}

} // namespace
