// The geometry, feed, analysis and recorded-result commands of the main window.
#include "main_window_fixture.hpp"

#include "app/panels.hpp"
#include "app/project_io.hpp"
#include "app/workflow.hpp"
#include "platform/error.hpp"

using namespace apptest;
using Strings = std::vector<std::string>;

namespace {

// Names that geometryDoubles registers. A test that needs one of the geometry windows without
// registering these gets the "not available in this build" error instead of a recorded call, and
// one test relies on that. plot_all, the tolerance functions and the save functions are not in the
// list, so tests that reach them register them themselves.
const char* kGeometryFunctions[] = {"parabolic",           "set_parabolic",   "enable_subreflector",
                                    "disable_subreflector", "set_subreflector", "plot_parabolic",
                                    "open_surface",        "set_surface",     "edit_open_surface",
                                    "set_edit_parabolic",  "update_subreflector"};
// Names that feedDoubles registers, covering both the new-feed fillers (set_...) and the fillers
// for an existing feed (set_edit_...). Tests tell the two routes apart by which of these names
// turns up in calls.
const char* kFeedFunctions[] = {"array",        "set_array",       "set_array_single",      "set_edit_array",
                                "set_edit_array_single", "feedfile", "set_feedfile",        "aperture",
                                "set_aperture", "set_edit_aperture"};


} // namespace

// Base for the command tests. Each test begins with a started project and an empty list of dialogs
// and waits. Function doubles are left to the test, because some tests depend on a function being
// absent from the table.
class CommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        startProject();
        // Dialogs and waits left over from starting the project are dropped here. Without this,
        // tests that compare the whole errors() list or an exact number of dialogs would also
        // count those from the start.
        frontend->shown.clear();
        frontend->waits.clear();
    }
    void geometryDoubles() {
        for (const char* n : kGeometryFunctions) registerDouble(n);
    }
    void feedDoubles() {
        for (const char* n : kFeedFunctions) registerDouble(n);
    }
    // Packs the Enable state of the workflow controls into one string, in the order of
    // app::kWorkflowControls: '1' for "on" and '0' for any other setting. The tests expect 14
    // characters; "11111100000000" is the geometry phase, with the first six controls on and the
    // other eight off. One string comparison thus checks the whole workflow and shows which
    // position differs.
    std::string workflowStates() const {
        std::string s;
        for (const char* t : app::kWorkflowControls) s += enable(t) == "on" ? '1' : '0';
        return s;
    }
};

// --- geometry ----------------------------------------------------------------------

// The radio only begins the choice of a kind: the stored design, its feed and
// its currents stay until a geometry window's OK replaces them.
TEST_F(CommandsTest, NewGeometryChangesNoRecordBeforeAWindowCommits) {
    // The second argument is the geometry kind, here 4, which the popup must show again at the
    // end. The third holds one triangle count for each surface, so {10, 6} is a dual system.
    defineGeometry(3, 4, {10, 6});
    defineFeed(2, true);
    // The displayed texts are brought in line with the records before the snapshot is taken, so
    // that a later refresh of the same records cannot show up as a change.
    app::gconfupdate();
    app::feedconfupdate();
    set("pushtolerance", "UserData", Value::cellRow({Value(1.0)}));
    // The snapshot covers the stored records and also the texts derived from them, so a command
    // that altered only the display would fail as well.
    const std::vector<testsupport::Holder> project{
        {"surfacedata", "UserData"}, {"g_configure", "Value"},   {"edit_surface", "UserData"},
        {"feeddata", "UserData"},    {"edit_feed", "UserData"},  {"pushtolerance", "UserData"},
        {"tag_text_geometry", "String"}, {"n_patch", "String"}, {"pushanalysis", "UserData"}};
    const auto before = holders(project);
    press("radiobutton_newgeometry");
    EXPECT_EQ(get("radiobutton_newgeometry", "Value"), Value(1.0));
    EXPECT_EQ(enable("popreflector"), "on");
    expectHolders(project, before);
    // Choosing the heading opens nothing: the workflow is what the stored
    // records allow, and the radio lets a new choice begin.
    choose("popreflector", 1);
    expectHolders(project, before);
    EXPECT_EQ(get("radiobutton_newgeometry", "Value"), Value(0.0));
    EXPECT_EQ(enable("popreflector"), "off");
    EXPECT_EQ(get("popreflector", "Value"), Value(4.0)) << "the popup shows the stored kind again";
    // All 14 controls are on because both a geometry and a feed with computed currents are stored.
    // Had the radio or the heading dropped either of them, some of the digits would be 0.
    EXPECT_EQ(workflowStates(), "11111111111111");
}

// Runs each popup entry and checks three things: which functions are called and in what order,
// what arguments the fillers get, and how the radio, popup and workflow are left. Kinds 3 and 4
// make the same calls and differ only in the subreflector arguments.
TEST_F(CommandsTest, ChoosingAGeometryKindOpensAndFillsItsWindow) {
    struct Case {
        double kind;
        Strings calls;
    };
    const Case cases[] = {
        {1, {}},
        {2, {"parabolic", "set_parabolic", "disable_subreflector", "plot_parabolic"}},
        {3, {"parabolic", "set_parabolic", "enable_subreflector", "set_subreflector", "plot_parabolic"}},
        {4, {"parabolic", "set_parabolic", "enable_subreflector", "set_subreflector", "plot_parabolic"}},
        {5, {"open_surface", "set_surface"}},
    };
    geometryDoubles();
    double popupWhenDesigned = 0;
    // Takes the place of the plain set_parabolic double, so it has to be added after
    // geometryDoubles. It notes the popup's value at the moment of the call, which a check after
    // the command could not show. It also appends to both calls and callArgs, which keeps the
    // positions in the two lists matched.
    platform::functions().add({"set_parabolic", 4, 0, [&](int, const Args& a) {
                                   calls.push_back("set_parabolic");
                                   callArgs.push_back(a);
                                   popupWhenDesigned = get("popreflector", "Value").scalar();
                                   return Results{};
                               }});
    for (const auto& c : cases) {
        calls.clear();
        callArgs.clear();
        set("pushtolerance", "UserData", Value::cellRow({Value(1.0)}));
        // The case before may have left the whole workflow off, as if its window were still open.
        // Each case therefore starts again from enabled controls.
        app::enable_all();
        press("radiobutton_newgeometry");
        choose("popreflector", c.kind);
        ASSERT_EQ(calls, c.calls) << c.kind;
        EXPECT_EQ(get("radiobutton_newgeometry", "Value"), Value(0.0)) << c.kind;
        EXPECT_EQ(get("popreflector", "Value"), Value(c.kind == 1 ? 1.0 : c.kind));
        EXPECT_EQ(enable("popreflector"), "off");
        // The tolerance memory goes with the design it describes, at OK.
        EXPECT_EQ(get("pushtolerance", "UserData"), Value::cellRow({Value(1.0)}));
        // The workflow waits for the window; "Select Geometry" gives the
        // project back its workflow (here the geometry phase of a new one).
        EXPECT_EQ(workflowStates(), c.kind == 1 ? "11111100000000" : "00000000000000") << c.kind;
        // callArgs follows the order of calls, so index 1 is set_parabolic, the second call for
        // kinds 2 to 4. The popup must already hold the chosen kind when that function runs.
        if (c.kind >= 2 && c.kind <= 4) {
            EXPECT_EQ(popupWhenDesigned, c.kind);
            EXPECT_EQ(callArgs[1], (Args{Value(1.0), Value(0.0), Value(1.0), Value(1.0)}));
        }
        // Index 3 is set_subreflector, the fourth call of a dual design. Kind 3 passes 2.0 with
        // "cass" and kind 4 passes 0.5 with "greg"; the other two arguments are the same for both.
        if (c.kind == 3 || c.kind == 4) {
            EXPECT_EQ(callArgs[3],
                      (Args{Value(0.9), Value(c.kind == 3 ? 2.0 : 0.5), Value(0.0), Value(c.kind == 3 ? "cass" : "greg")}));
        }
    }
    // With the radio cleared the popup opens nothing.
    calls.clear();
    set("radiobutton_newgeometry", "Value", Value(0.0));
    set("popreflector", "Enable", Value("on"));
    choose("popreflector", 2);
    EXPECT_TRUE(calls.empty());
}

// Runs every entry twice from the same starting geometry, first through the radio and popup, then
// through the menu. The first run supplies the expected result for the second, so the test holds
// no call lists of its own and checks only that the two routes agree.
TEST_F(CommandsTest, GeometryMenuEntriesAreTheRadioAndThePopup) {
    geometryDoubles();
    const std::pair<const char*, double> entries[] = {{"Menu_Single_Parabolic", 2},
                                                      {"Menu_Dual_Cassegrain", 3},
                                                      {"Menu_Dual_Gregorian", 4},
                                                      {"Menu_single_file_defined", 5}};
    for (const auto& [menu, kind] : entries) {
        defineGeometry(1, 2);
        app::enable_all();
        press("radiobutton_newgeometry");
        calls.clear();
        choose("popreflector", kind);
        const Strings viaPopup = calls;
        // Four values are gathered into one cell row so that a single comparison covers the
        // geometry record, the edit record, the popup and the radio.
        const Value stateViaPopup = Value::cellRow({get("surfacedata", "UserData"), editSurface(),
                                                    get("popreflector", "Value"), get("radiobutton_newgeometry", "Value")});
        // The geometry is defined again so that the menu starts from the same record as the popup
        // did, not from what the popup run left behind.
        defineGeometry(1, 2);
        app::enable_all(); // the window the popup opened has gone
        calls.clear();
        press(menu);
        EXPECT_EQ(calls, viaPopup) << menu;
        EXPECT_EQ(Value::cellRow({get("surfacedata", "UserData"), editSurface(), get("popreflector", "Value"),
                                  get("radiobutton_newgeometry", "Value")}),
                  stateViaPopup)
            << menu;
    }
}

// No doubles are registered here, so each window function is missing from the table. Every attempt
// must give one error that names the function and leave the stored geometry, the workflow and the
// started choice as they were.
TEST_F(CommandsTest, AGeometryWindowMissingFromTheBuildChangesNothing) {
    defineGeometry(1, 2);
    const Value before = get("surfacedata", "UserData");
    press("Menu_Single_Parabolic");
    EXPECT_EQ(errors(), Strings{"The function 'parabolic' is not available in this build."});
    EXPECT_EQ(get("surfacedata", "UserData"), before);
    EXPECT_EQ(editSurface().cell(2), Value(1.0));
    press("radiobutton_newgeometry");
    const std::string states = workflowStates();
    choose("popreflector", 5);
    EXPECT_EQ(errors().back(), "The function 'open_surface' is not available in this build.");
    EXPECT_EQ(workflowStates(), states);
    // The radio stays on after the failure, unlike after a window that opens, so another kind can
    // be chosen at once.
    EXPECT_EQ(get("radiobutton_newgeometry", "Value"), Value(1.0));
    for (const char* b : {"Tag_gview_surface", "tag_gsave_surface", "Tag_tolerances", "edit_surface"}) {
        // Each button gets a fresh geometry of kind 2, which makes edit_surface ask for the
        // parabolic window and keeps one failure from affecting the next.
        defineGeometry(1, 2);
        set(b, "Enable", Value("on"));
        press(b);
    }
    // Two errors from the menu and the popup above plus one for each of the four buttons make six,
    // so no button fails silently or reports twice.
    EXPECT_EQ(errors().size(), 6u);
    EXPECT_EQ(get("tag_plot", "Value"), Value(1.0));
}

// Checks the commands that work on an existing geometry. The kind decides which editor
// edit_surface opens: 6 leads to the open surface editor, while 3 and 0 both lead to the parabolic
// one. The Menu_ entries must make the same calls as their buttons, and none of the commands may
// change the workflow.
TEST_F(CommandsTest, EditViewExportAndTolerances) {
    geometryDoubles();
    registerDoubles({"plot_all", "save_surfaces", "set_save_surfaces", "tolerance", "set_tolerance"});
    struct Case {
        const char* control;
        double geometryKind;
        Strings calls;
    };
    const Case cases[] = {
        {"edit_surface", 6, {"open_surface", "edit_open_surface"}},
        {"edit_surface", 3, {"parabolic", "set_edit_parabolic", "update_subreflector", "plot_parabolic"}},
        {"edit_surface", 0, {"parabolic", "set_edit_parabolic", "update_subreflector", "plot_parabolic"}},
        {"Tag_gview_surface", 2, {"plot_all"}},
        {"tag_gsave_surface", 2, {"save_surfaces", "set_save_surfaces"}},
        {"Tag_tolerances", 2, {"tolerance", "set_tolerance"}},
        {"Menu_gview_surface", 2, {"plot_all"}},
        {"Menu_g_save_surface", 2, {"save_surfaces", "set_save_surfaces"}},
        {"Menu_Tolerance", 2, {"tolerance", "set_tolerance"}},
    };
    for (const auto& c : cases) {
        defineGeometry(1, c.geometryKind);
        app::gconfupdate();
        set("tag_plot", "Value", Value(7.0));
        const std::string states = workflowStates();
        calls.clear();
        press(c.control);
        EXPECT_EQ(calls, c.calls) << c.control;
        EXPECT_EQ(workflowStates(), states) << c.control;
        // tag_plot was set to 7 before the command, so finding 1 shows that the surface view wrote
        // it. The feed view writes 2 to the same control.
        if (c.calls == Strings{"plot_all"}) {
            EXPECT_EQ(get("tag_plot", "Value"), Value(1.0));
        }
    }
    // The guarded menus do nothing without a defined surface.
    set("edit_surface", "UserData", Value::cellRow({Value(2.0), Value(0.0)}));
    // The edit record now has 0 as its second cell, which the commands take as no surface defined.
    // The menus then stay silent, while the button below reports an error.
    calls.clear();
    for (const char* m : {"Menu_gview_surface", "Menu_g_save_surface", "Menu_Tolerance"}) press(m);
    EXPECT_TRUE(calls.empty());
    // The export button, on while a new geometry is started, says why not.
    set("tag_gsave_surface", "Enable", Value("on"));
    press("tag_gsave_surface");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(errors().back(), "No surface defined");
}

// --- feed ---------------------------------------------------------------------------

TEST_F(CommandsTest, ChoosingAFeedKindOpensItsWindowForANewFeed) {
    struct Case {
        double kind;
        Strings calls;
    };
    const Case cases[] = {{2, {"array", "set_array_single"}},
                          {3, {"feedfile", "set_feedfile"}},
                          {4, {"array", "set_array"}},
                          {5, {"aperture", "set_aperture"}}};
    feedDoubles();
    for (const auto& c : cases) {
        defineGeometry(1, 2);
        defineFeed(2, true);
        app::enable_all();
        // The five globals start at 5 so that a reset can be seen. Only the file feed, kind 3,
        // sets them to 0; the other kinds must leave the 5 in place.
        for (const char* n : {"feed_nth", "feed_dth", "feed_nph", "feed_dph", "feed_gain"}) global(n) = Value(5.0);
        calls.clear();
        choose("popupmenu_choosefeed", c.kind);
        EXPECT_EQ(calls, c.calls) << c.kind;
        // The feed windows work on copies: the stored feed, its kind and its
        // currents stay until that window's OK.
        EXPECT_EQ(get("tag_text_feed", "Value"), Value(2.0));
        EXPECT_EQ(get("popupmenu_choosefeed", "Value"), Value(1.0));
        EXPECT_EQ(enable("popupmenu_choosefeed"), "off");
        EXPECT_EQ(get("radiobutton_setfeed", "Value"), Value(0.0));
        EXPECT_EQ(workflowStates(), "00000000000000") << c.kind;
        EXPECT_EQ(editFeed().cell(3), Value(1.0)) << c.kind;
        for (const char* n : {"feed_nth", "feed_dth", "feed_nph", "feed_dph", "feed_gain"})
            EXPECT_EQ(global(n), Value(c.kind == 3 ? 0.0 : 5.0)) << n;
    }
    // The heading opens nothing, keeps the stored feed kind and puts the
    // workflow into the geometry phase.
    defineFeed(2, true);
    calls.clear();
    set("popupmenu_choosefeed", "Enable", Value("on"));
    choose("popupmenu_choosefeed", 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(get("tag_text_feed", "Value"), Value(2.0));
    EXPECT_EQ(workflowStates(), "11111100000000");
    // Refreshing the text from the records shows that kind 2 is still stored: the label reads
    // "Cos-Q" although the heading was chosen.
    app::feedconfupdate();
    EXPECT_EQ(text("tag_text_feed"), "Cos-Q");
}

// The popup is disabled on each pass, so this also shows that a menu entry does not depend on the
// popup being enabled. Single and array feeds both open the array window and differ only in the
// function that fills it.
TEST_F(CommandsTest, FeedMenuEntriesArePicksOfThePopup) {
    feedDoubles();
    defineGeometry(1, 2);
    const std::pair<const char*, Strings> entries[] = {{"Menu_fcosq", {"array", "set_array_single"}},
                                                       {"Menu_ffiledefined", {"feedfile", "set_feedfile"}},
                                                       {"Menu_fcosq_array", {"array", "set_array"}},
                                                       {"Menu_f_electriccurrent", {"aperture", "set_aperture"}}};
    for (const auto& [menu, expected] : entries) {
        calls.clear();
        app::enable_geometry(); // as a geometry commit leaves it, the popup disabled
        press(menu);
        EXPECT_EQ(calls, expected) << menu;
    }
}

// A geometry that is begun but not committed does not count as a geometry. The choice is refused
// with one error, the popup returns to its heading and is disabled, and the stored feed kind
// stays.
TEST_F(CommandsTest, AFeedNeedsAGeometry) {
    feedDoubles();
    press("radiobutton_newgeometry"); // a geometry begun but not committed
    set("popupmenu_choosefeed", "Enable", Value("on"));
    const Value kindBefore = get("tag_text_feed", "Value");
    const std::string states = workflowStates();
    choose("popupmenu_choosefeed", 4);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(errors(), Strings{"ERROR: \u00a1No surfaces configurated!"});
    EXPECT_EQ(frontend->dialogs(gui::DialogInfo::Kind::Error)[0].info.title, "Currents Error");
    EXPECT_EQ(enable("popupmenu_choosefeed"), "off");
    EXPECT_EQ(get("popupmenu_choosefeed", "Value"), Value(1.0));
    EXPECT_EQ(get("tag_text_feed", "Value"), kindBefore);
    // Only the first six characters, the controls of the geometry phase, have to match. The other
    // eight are left out of the comparison.
    EXPECT_EQ(workflowStates().substr(0, 6), states.substr(0, 6));
}

// A new feed starts from the feed position that the geometry commit stored,
// which a feed editor may have moved since. The radio changes nothing; the
// new-feed window reads the committed position while it is open, and when it
// goes without publishing a feed the moved position is back.
TEST_F(CommandsTest, ANewFeedWindowStartsFromTheCommittedFeedPosition) {
    defineGeometry(1, 2, {4, 3});
    defineFeed(5, true);
    app::feedconfupdate();
    // The aperture feed's axes dialog moved row 1's feed.
    Value moved = get("surfacedata", "UserData");
    // committed is copied before the changes below, so it keeps the position as the geometry
    // commit stored it.
    const Value committed = moved;
    Value s = moved.cell(1);
    s.setCell(1, 1, Value::column({1, 2, 3}));
    s.setCell(1, 2, Value::zeros(3, 3));
    s.setCell(1, 3, Value::column({4, 5, 6}));
    s.setCell(2, 1, Value::column({9, 9, 9}));
    // s is a separate copy of the cell, so the changes reach moved only when it is put back here.
    // The same holds for es and expected below.
    moved.setCell(1, s);
    // Builds what the window should see: row 1 with the committed feed position, but row 2 with
    // the changed {9, 9, 9}. This catches code that puts back the whole cell instead of only the
    // feed's row.
    Value expected = committed;
    Value es = expected.cell(1);
    es.setCell(2, 1, Value::column({9, 9, 9})); // other rows stay as they are
    expected.setCell(1, es);
    set("surfacedata", "UserData", moved);

    press("radiobutton_setfeed"); // off -> on
    EXPECT_EQ(get("surfacedata", "UserData"), moved);
    EXPECT_EQ(editFeed().cell(3), Value(1.0)) << "the currents stay until a new feed's OK";
    EXPECT_EQ(enable("popupmenu_choosefeed"), "on");
    EXPECT_EQ(text("tag_text_feed"), "Aperture");
    EXPECT_EQ(enable("edit_feed"), "on");

    feedDoubles();
    // Registered after feedDoubles so that it replaces the plain double. This one opens a figure,
    // which the test needs because it looks the window up with editorWindow and then deletes it.
    registerDouble("aperture", platform::kVarargs, true);
    Value seen;
    // Saves surfacedata as it is while the window is being filled. Once the window has gone the
    // record may hold the moved position again, so a later look could not prove what the window
    // read.
    platform::functions().add({"set_aperture", 0, 0, [&](int, const Args&) {
                                   seen = get("surfacedata", "UserData");
                                   return Results{};
                               }});
    // The first pass closes the window without a new feed and the second publishes one. Both start
    // from the moved position, which is set again on each pass because the second would otherwise
    // depend on how the first ended.
    for (const bool publish : {false, true}) {
        SCOPED_TRACE(publish ? "a feed published" : "left without OK");
        set("surfacedata", "UserData", moved);
        set("popupmenu_choosefeed", "Enable", Value("on"));
        choose("popupmenu_choosefeed", 5);
        EXPECT_EQ(seen, expected) << "the window reads the committed position";
        const Handle window = app::editorWindow("aperture");
        ASSERT_NE(window, 0);
        // While the window is open the surfacedata control holds the committed position, but the
        // gathered project must still give the moved one. A save at this moment would otherwise
        // store a temporary state.
        EXPECT_EQ(app::gatherProject().cell(1), moved) << "a save while the window is open keeps the project";
        // Writing a new feeddata record is what counts as publishing here. When the window is then
        // deleted, a changed feed keeps the committed position, while an unchanged one brings the
        // moved position back.
        if (publish) set("feeddata", "UserData", Value::cellRow({Value(4.0), Value(0.05)}));
        g::deleteObject(window);
        EXPECT_EQ(get("surfacedata", "UserData"), publish ? expected : moved);
    }
    EXPECT_TRUE(errors().empty());
}

// Tries the radio and the menu with an empty surface record. Both must end in the same state, with
// the radio, popup, view and edit controls off and the record still empty, and each must show one
// error, hence two dialogs in total.
TEST_F(CommandsTest, NewFeedWithoutASurfaceIsRefused) {
    for (const char* how : {"radio", "menu"}) {
        set("surfacedata", "UserData", Value::cellArray(0, 0)); // no back_data either
        set("Tag_csetfeed", "Enable", Value("on"));
        set("popupmenu_choosefeed", "Enable", Value("on"));
        if (std::string(how) == "radio") press("radiobutton_setfeed");
        else press("Menu_set_feed");
        EXPECT_EQ(get("radiobutton_setfeed", "Value"), Value(0.0)) << how;
        EXPECT_EQ(enable("popupmenu_choosefeed"), "off");
        EXPECT_EQ(enable("Tag_csetfeed"), "off");
        EXPECT_EQ(enable("edit_feed"), "off");
        EXPECT_EQ(get("surfacedata", "UserData"), Value::cellArray(0, 0));
    }
    const auto shown = frontend->dialogs(gui::DialogInfo::Kind::Error);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].info.message, "ERROR: \u00a1No surfaces configurated!");
    EXPECT_FALSE(shown[0].closed); // the command does not wait for it
}

// Editing a stored feed uses the set_edit_ fillers, except for the file feed, where set_feedfile
// serves both a new and a stored feed. Kinds 0 and 1 name no feed and open nothing. Opening an
// editor must not change the feed record or its currents.
TEST_F(CommandsTest, FeedViewAndEditing) {
    feedDoubles();
    registerDouble("plot_all");
    struct Case {
        double kind;
        Strings calls;
    };
    const Case cases[] = {{2, {"array", "set_edit_array_single"}},
                          {3, {"feedfile", "set_feedfile"}},
                          {4, {"array", "set_edit_array"}},
                          {5, {"aperture", "set_edit_aperture"}},
                          {0, {}},
                          {1, {}}};
    for (const auto& c : cases) {
        defineFeed(c.kind, true);
        set("edit_feed", "Enable", Value("on"));
        const Value feedBefore = get("feeddata", "UserData");
        calls.clear();
        press("edit_feed");
        EXPECT_EQ(calls, c.calls) << c.kind;
        EXPECT_EQ(get("feeddata", "UserData"), feedBefore);
        EXPECT_EQ(editFeed().cell(3), Value(1.0));
    }
    set("edit_feed", "UserData", Value::cellRow({Value(), Value(), Value(0.0)}));
    calls.clear();
    press("edit_feed");
    EXPECT_TRUE(calls.empty());
    set("Tag_csetfeed", "Enable", Value("on"));
    set("tag_plot", "Value", Value(9.0));
    press("Tag_csetfeed");
    EXPECT_EQ(calls, Strings{"plot_all"});
    // The feed view selects plot 2. The value was 9 before the press, so the command itself must
    // have written it.
    EXPECT_EQ(get("tag_plot", "Value"), Value(2.0));
}

// --- field analysis -----------------------------------------------------------------

class AnalysisTest : public CommandsTest {
protected:
    Handle analysisWindow = 0;
    void SetUp() override {
        CommandsTest::SetUp();
        for (const char* opener : {"analysis_far", "analysis_near"}) {
            // The opener creates the five controls that the tests read back, each with Value 1. A
            // 0 found later was therefore written by the command, and a 1 means that the window's
            // own setting was kept. opener is captured by value, since the function runs after the
            // loop has ended.
            platform::functions().add({opener, 0, 1, [this, opener](int, const Args&) {
                                           calls.push_back(opener);
                                           analysisWindow = g::figure({Value("Tag"), Value(opener)});
                                           for (const char* t : {"farcuts", "nearcuts", "checkspillover",
                                                                 "checkblockage", "framespillblock"})
                                               g::create("uicontrol", analysisWindow,
                                                         {Value("Tag"), Value(t), Value("Value"), Value(1.0)});
                                           return Results{Value(analysisWindow)};
                                       }});
        }
        registerDoubles({"set_farcuts", "set_nearcuts", "disable_axisfield", "set_farfieldmenu", "set_nearfieldmenu"});
    }
    // Searches by tag inside the analysis window only, so a control of the main window with the
    // same tag cannot be picked up. An analysis window must have been opened first, because the
    // handle is 0 until then.
    Value inWindow(const char* tag, const char* property) const {
        return g::get(gui::findInFigure(analysisWindow, tag), property);
    }
    // Stores all that an analysis needs: a geometry, and a feed with computed currents. The number
    // of entries in triangles is the number of surfaces, so {4} is a single reflector and {4, 6} a
    // dual one. The text "kept" in the third cell of the analysis record shows whether a command
    // replaced more than it should.
    void ready(std::vector<std::size_t> triangles = {4}) {
        defineGeometry(1, 2, triangles);
        defineFeed(2, true);
        set("pushanalysis", "UserData", Value::cellRow({Value::row({-1, 1, -1, 1}), Value(2.0), Value("kept")}));
    }
};

// Covers each way of lacking a geometry, currents or both, with the two buttons and the two menu
// entries. A refused command shows one error, waits until it is closed, opens no window and leaves
// the analysis record alone.
TEST_F(AnalysisTest, AnalysisNeedsAGeometryAndComputedCurrents) {
    struct Case {
        bool geometry, currents;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        for (const char* command : {"push_far_field", "push_near_field", "Menu_farfield", "Menu_nearfield"}) {
            if (c.geometry) defineGeometry(1, 2);
            else set("edit_surface", "UserData", Value::cellRow({Value(), Value(0.0)}));
            defineFeed(2, c.currents);
            const Value record = get("pushanalysis", "UserData");
            // The whole workflow is switched off first, apart from the tested command. The all-on
            // state expected at the end can then only come from the refused command itself.
            app::disable_all();
            set(command, "Enable", Value("on"));
            frontend->shown.clear();
            frontend->waits.clear();
            calls.clear();
            press(command);
            const auto shown = frontend->dialogs(gui::DialogInfo::Kind::Error);
            ASSERT_EQ(shown.size(), 1u) << command;
            EXPECT_EQ(shown[0].info.message, "Please, configure antenna data: Geometry / Feed)");
            EXPECT_EQ(shown[0].info.title, "Configuration Error");
            EXPECT_TRUE(shown[0].closed);               // waited for
            EXPECT_EQ(frontend->waits.size(), 1u);
            EXPECT_TRUE(calls.empty()) << command;
            EXPECT_EQ(get("pushanalysis", "UserData"), record);
            EXPECT_EQ(workflowStates(), "11111111111111") << command;
        }
    }
}

TEST_F(AnalysisTest, FarFieldOpensThePresetWindow) {
    ready();
    set("kindofanalysis", "Value", Value(2.0));
    set("popupmenu_select_farfield", "Value", Value(5.0));
    app::enable_all();
    press("push_far_field");
    EXPECT_EQ(calls, (Strings{"analysis_far", "set_farcuts", "set_nearcuts", "disable_axisfield", "set_farfieldmenu"}));
    // The popup has a heading as its first entry and the window's list has none, so entry 5 of the
    // popup becomes cut 4 in the window.
    EXPECT_EQ(inWindow("farcuts", "Value"), Value(4.0));
    EXPECT_EQ(get("kindofanalysis", "Value"), Value(1.0));
    // Only the second cell changes, from 2.0 to the 3 by 3 identity matrix. The range in the first
    // cell and the text in the third must survive.
    EXPECT_EQ(get("pushanalysis", "UserData"),
              Value::cellRow({Value::row({-1, 1, -1, 1}), Value::eye(3), Value("kept")}));
    // One surface: no spill-over and no blockage.
    EXPECT_EQ(inWindow("checkspillover", "Value"), Value(0.0));
    EXPECT_EQ(inWindow("checkspillover", "Enable").str(), "off");
    EXPECT_EQ(inWindow("checkblockage", "Value"), Value(0.0));
    EXPECT_EQ(inWindow("checkblockage", "Enable").str(), "off");
    EXPECT_EQ(inWindow("framespillblock", "Enable").str(), "off");
    EXPECT_EQ(workflowStates(), "00000000000000");
}

TEST_F(AnalysisTest, NearFieldLeavesTheAnalysisRecordAndKind) {
    ready({4, 6});
    set("kindofanalysis", "Value", Value(1.0));
    const Value record = get("pushanalysis", "UserData");
    set("popupmenu_selectnearfield", "Value", Value(7.0));
    app::enable_all();
    press("push_near_field");
    EXPECT_EQ(calls, (Strings{"analysis_near", "set_farcuts", "set_nearcuts", "disable_axisfield", "set_nearfieldmenu"}));
    // The same shift by one as for the far field: popup entry 7 becomes cut 6.
    EXPECT_EQ(inWindow("nearcuts", "Value"), Value(6.0));
    EXPECT_EQ(get("kindofanalysis", "Value"), Value(1.0));
    EXPECT_EQ(get("pushanalysis", "UserData"), record);
    // A dual system keeps the window's own spill-over and blockage settings.
    EXPECT_EQ(inWindow("checkspillover", "Value"), Value(1.0));
    EXPECT_EQ(inWindow("checkblockage", "Enable").str(), "on");
    // Once that window has gone, the near menu item sets the kind, then
    // runs the button's command.
    g::deleteObject(analysisWindow);
    // The button switched the workflow off when it opened its window, so the controls are switched
    // on again before the menu is tried.
    app::enable_all();
    calls.clear();
    press("Menu_nearfield");
    EXPECT_EQ(get("kindofanalysis", "Value"), Value(2.0));
    EXPECT_EQ(calls.front(), "analysis_near");
}

// Taking one from the heading's value 1 would give 0, which is no entry of the window's list. The
// cut must be held at 1 instead.
TEST_F(AnalysisTest, AHeadingCutStartsOnTheFirstCutKind) {
    ready();
    set("popupmenu_select_farfield", "Value", Value(1.0));
    app::enable_all();
    press("Menu_farfield");
    EXPECT_EQ(inWindow("farcuts", "Value"), Value(1.0));
}

// Entry 1 is the heading and names no cut, so it switches the button off. A real entry such as 3
// switches it on again.
TEST_F(AnalysisTest, CutPopupsSwitchTheirButtons) {
    const std::pair<const char*, const char*> pairs[] = {{"popupmenu_select_farfield", "push_far_field"},
                                                         {"popupmenu_selectnearfield", "push_near_field"}};
    app::enable_all();
    for (const auto& [popup, button] : pairs) {
        choose(popup, 1);
        EXPECT_EQ(enable(button), "off");
        choose(popup, 3);
        EXPECT_EQ(enable(button), "on");
    }
}

TEST_F(AnalysisTest, AnalysisWindowMissingFromTheBuild) {
    ready();
    // The same table without the near-field window.
    platform::FunctionTable without;
    // Copies every function but one into a new table. The lookup needs no check because the names
    // come from the same table, which must stay in place until the loop has finished and is
    // replaced only afterwards.
    for (const auto& n : platform::functions().names())
        if (n != "analysis_near") without.add(*platform::functions().find(n));
    platform::functions() = without;
    const Value record = get("pushanalysis", "UserData");
    app::enable_all();
    press("push_near_field");
    EXPECT_EQ(errors(), Strings{"The function 'analysis_near' is not available in this build."});
    // The failed opening must not leave the workflow off, as a window that did open would.
    EXPECT_EQ(workflowStates(), "11111111111111");
    EXPECT_EQ(get("pushanalysis", "UserData"), record);
}

// --- recorded results -----------------------------------------------------------------

TEST_F(CommandsTest, RecordedDataListSwitchesItsCommands) {
    set("get_analysis", "String", Value::cellColumn({Value("Select Recorded Data"), Value("a"), Value("b")}));
    app::enable_all();
    choose("get_analysis", 3);
    EXPECT_EQ(enable("push_viewanalysis"), "on");
    EXPECT_EQ(enable("tag_processing"), "on");
    choose("get_analysis", 1);
    EXPECT_EQ(enable("push_viewanalysis"), "off");
    EXPECT_EQ(enable("tag_processing"), "off");
}

TEST_F(CommandsTest, ViewAndPostProcessTheChosenRecord) {
    registerDoubles({"plot_all", "lobe_analysis", "setup_lobe_analysis", "set_wlobe_analysis"});
    set("get_analysis", "String", Value::cellColumn({Value("Select Recorded Data"), Value("a"), Value("b")}));
    set("push_viewanalysis", "Enable", Value("on"));
    set("tag_processing", "Enable", Value("on"));
    set("tag_text_analysis", "Value", Value::row({1, 0, 1}));
    set("get_analysis", "Value", Value(1.0));
    // The heading names no record: nothing to view; post-processing opens
    // the lobe window with nothing to prepare, where a field file loads.
    for (const char* c : {"push_viewanalysis", "tag_processing", "Menu_postprocessing"}) press(c);
    // Three presses give two calls: the view button adds none, and the two post-processing
    // commands each open the lobe window without the two setup functions.
    EXPECT_EQ(calls, (Strings{"lobe_analysis", "lobe_analysis"}));
    calls.clear();
    set("get_analysis", "Value", Value(3.0));
    double plotWhenDrawn = 0;
    // Replaces the plain double to read tag_plot during the call. The plot number has to be set
    // before plot_all runs, because the drawing function takes no arguments here.
    platform::functions().add({"plot_all", 0, 1, [&](int, const Args&) {
                                   calls.push_back("plot_all");
                                   plotWhenDrawn = get("tag_plot", "Value").scalar();
                                   return Results{};
                               }});
    press("push_viewanalysis");
    EXPECT_EQ(calls, Strings{"plot_all"});
    EXPECT_EQ(plotWhenDrawn, 13);
    Value flags = Value::row({1, 0, 1});
    // With list entry 3 chosen the plot number is 13, and the same number is the column of the
    // flag set to 1. The row had three entries before; they must stay as they were while it grows
    // to reach column 13.
    flags.set(1, 13, 1.0);
    EXPECT_EQ(get("tag_text_analysis", "Value"), flags);
    for (const char* c : {"tag_processing", "Menu_postprocessing"}) {
        calls.clear();
        press(c);
        EXPECT_EQ(calls, (Strings{"lobe_analysis", "setup_lobe_analysis", "set_wlobe_analysis"})) << c;
    }
    // A selection beyond the list names no record.
    set("get_analysis", "Value", Value(5.0));
    // The list has three entries, so the value 5 lies past its end. The command must treat it like
    // the heading and draw nothing.
    calls.clear();
    press("push_viewanalysis");
    EXPECT_TRUE(calls.empty());
}

// --- failures -------------------------------------------------------------------------

TEST_F(CommandsTest, AWindowWhoseFillingFailsIsClosedAgain) {
    struct Case {
        const char* window;
        const char* failing;
        const char* command;
        double entry; // popup entry chosen, or 0 for a press
    };
    const Case cases[] = {{"parabolic", "set_edit_parabolic", "edit_surface", 0},
                          {"parabolic", "set_parabolic", "popreflector", 3},
                          {"array", "set_array_single", "popupmenu_choosefeed", 2},
                          {"array", "set_edit_array", "edit_feed", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // Registering all doubles again on each pass replaces the failing function of the case
        // before, so only one function fails at a time. The order matters: plain doubles first,
        // then the window that opens a figure, then the failing function.
        geometryDoubles();
        feedDoubles();
        registerDouble(c.window, platform::kVarargs, true);
        if (std::string(c.window) == "parabolic")
            platform::functions().add({"parabolic", platform::kVarargs, 1, [](int, const Args&) {
                                           // The window's own copy of the geometry record.
                                           const Handle f = g::figure({Value("Tag"), Value("parabolic")});
                                           g::create("uicontrol", f,
                                                     {Value("Tag"), Value("parabolic_surfacedata"),
                                                      Value("Visible"), Value("off")});
                                           return Results{Value(f)};
                                       }});
        platform::functions().add({c.failing, platform::kVarargs, 0, [](int, const Args&) -> Results {
                                       TOVRA_RAISE("nothing to fill the window with");
                                   }});
        // Kind 3 sends edit_surface to the parabolic editor and feed kind 4 sends edit_feed to the
        // array editor, so these records lead each edit command to the function that fails.
        defineGeometry(3, 3);
        defineFeed(4, true);
        app::enable_all();
        if (c.entry > 0) {
            // The popup opens a geometry window only while the radio is on, so that case needs the
            // radio pressed first. The workflow is recorded after this step so that the press
            // itself is not taken for an effect of the failure.
            if (std::string(c.command) == "popreflector") press("radiobutton_newgeometry");
            set(c.command, "Enable", Value("on"));
        }
        const std::string states = workflowStates();
        // Errors add up over the cases, so the check compares with the count before the command
        // and not with 1.
        const std::size_t shown = errors().size();
        testing::internal::CaptureStderr();
        if (c.entry > 0) choose(c.command, c.entry);
        else press(c.command);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_TRUE(g::findobj("Tag", Value(c.window)).isEmpty()) << "no half-filled window is left";
        ASSERT_EQ(errors().size(), shown + 1);
        EXPECT_EQ(errors().back(), "nothing to fill the window with");
        EXPECT_EQ(workflowStates(), states);
    }
}

// A figure that carries an editor's tag is enough to count as an open editor. While one exists,
// the geometry, feed, analysis and tolerance menus must call nothing and leave the stored records
// untouched.
TEST_F(CommandsTest, NoMenuOpensASecondEditor) {
    geometryDoubles();
    feedDoubles();
    defineGeometry(1, 2);
    defineFeed(2, true);
    registerDouble("analysis_far", platform::kVarargs, true);
    registerDoubles({"set_farcuts", "set_nearcuts", "disable_axisfield", "set_farfieldmenu", "set_nearfieldmenu"});
    for (const char* editor : {"parabolic", "array", "analysis_far"}) {
        SCOPED_TRACE(editor);
        const Handle open = g::figure({Value("Tag"), Value(editor)});
        app::enable_all(); // the callbacks refuse even where the entries are on
        calls.clear();
        for (const char* menu : {"Menu_Single_Parabolic", "Menu_Dual_Cassegrain", "Menu_Dual_Gregorian",
                                 "Menu_single_file_defined", "Menu_set_feed", "Menu_fcosq", "Menu_ffiledefined",
                                 "Menu_fcosq_array", "Menu_f_electriccurrent", "Menu_farfield", "Menu_nearfield",
                                 "Menu_Tolerance"})
            press(menu);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(get("surfacedata", "UserData").cell(2), Value(1.0)) << "the stored geometry stays";
        EXPECT_EQ(editFeed().cell(3), Value(1.0)) << "the currents stay";
        // The figure is removed so that the next pass tests its own editor alone and not the one
        // left from this pass.
        g::deleteObject(open);
    }
}

TEST_F(CommandsTest, AFailingCommandLeavesTheWindowAndProjectAsTheyWere) {
    geometryDoubles();
    // Replaces the double of the same name, so the failure comes from opening the window itself
    // and not from filling it as in the test above.
    platform::functions().add({"parabolic", 0, 1, [](int, const Args&) -> Results {
                                   throw platform::RuntimeError("the geometry window broke");
                               }});
    defineGeometry(1, 2);
    press("radiobutton_newgeometry");
    const std::string states = workflowStates();
    const Value surfacedata = get("surfacedata", "UserData");
    testing::internal::CaptureStderr();
    choose("popreflector", 2);
    // The failure is reported in two places: stderr gets a report that includes the source file,
    // while the dialog shows the bare message.
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Exception!  File: "), std::string::npos);
    EXPECT_EQ(errors(), Strings{"the geometry window broke"});
    EXPECT_EQ(workflowStates(), states);
    EXPECT_EQ(get("surfacedata", "UserData"), surfacedata);
    // The radio and popup stay on, so the user can choose a kind again without starting over.
    EXPECT_EQ(get("radiobutton_newgeometry", "Value"), Value(1.0));
    EXPECT_EQ(enable("popreflector"), "on");
}
