// The enabling rules of the workflow controls, the new-project reset and the
// change flags.
#include "main_window_fixture.hpp"

#include "app/panels.hpp"
#include "app/workflow.hpp"
#include "feed/array_window.hpp"
#include "geometry/frame_rules.hpp"
#include "geometry/trian_parabolic.hpp"
#include "graphics/plot_all.hpp"
#include "platform/eigen.hpp"
#include "solver/set_sumhfield_window.hpp"
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

#include <array>

using namespace apptest;

namespace {

// The position of a control in this table is its position in the pattern strings below, so
// reordering the table changes what the patterns mean. The first six are what enable_geometry
// leaves on. The next eight are switched on by enable_all and off by enable_geometry. The last two
// keep their state under disable_all and enable_all, but enable_geometry switches them off.
const std::array<const char*, 16> kSwitched{
    "radiobutton_newgeometry", "edit_surface",    "Tag_gview_surface",         "tag_gsave_surface",
    "Tag_tolerances",          "radiobutton_setfeed", "popupmenu_choosefeed",  "edit_feed",
    "Tag_csetfeed",            "push_far_field",  "push_near_field",           "get_analysis",
    "popupmenu_select_farfield", "popupmenu_selectnearfield", "push_viewanalysis", "tag_processing"};

using Dialog = gui::DialogInfo::Kind;

} // namespace

class WorkflowTest : public MainWindowTest {
protected:
    // Reads the controls back as one character each in table order: '1' for an Enable of exactly
    // "on", '0' for anything else. After enable_geometry the result is 1111110000000000.
    std::string states() const {
        std::string s;
        for (const char* t : kSwitched) s += enable(t) == "on" ? '1' : '0';
        return s;
    }
    // The inverse of states(): each character goes to the control at the same index. The pattern
    // must have sixteen characters, since the loop runs over the table and does not look at the
    // length of the string.
    void setAll(const std::string& pattern) {
        for (std::size_t i = 0; i < kSwitched.size(); ++i)
            set(kSwitched[i], "Enable", Value(pattern[i] == '1' ? "on" : "off"));
    }
};

// Each row sets a start state, calls the routine by name and compares all sixteen switches with
// the expected string. Between them the rows show the last two controls both on and off where they
// must be left alone: disable_all ends in 11 from the first row and in 00 from the second, and
// enable_all does so from its two rows in the other order.
TEST_F(WorkflowTest, EnablingRules) {
    startProject();
    struct Case {
        const char* routine;
        const char* before;
        const char* after; // the sixteen controls in table order
    };
    const Case cases[] = {
        {"disable_all", "1111111111111111", "0000000000000011"},
        {"disable_all", "0101010101010100", "0000000000000000"},
        {"enable_all", "0000000000000000", "1111111111111100"},
        {"enable_all", "0000000000000011", "1111111111111111"},
        {"enable_geometry", "0000000000000000", "1111110000000000"},
        {"enable_geometry", "1111111111111111", "1111110000000000"},
    };
    // Taken before the first call, so the comparison after the loop covers all twelve calls and
    // the writes of setAll as well.
    const Value cellsBefore = Value::cellRow({editSurface(), editFeed()});
    for (const auto& c : cases) {
        for (int run = 0; run < 2; ++run) { // idempotent
            // The start state is written in the first round only; the second round calls the
            // routine on its own result and must get the same string.
            if (run == 0) setAll(c.before);
            platform::functions().call(c.routine, 0, {});
            EXPECT_EQ(states(), c.after) << c.routine << " from " << c.before << " run " << run;
        }
    }
    // Only Enable changes: the state cells held by two of the controls stay.
    EXPECT_EQ(Value::cellRow({editSurface(), editFeed()}), cellsBefore);
    // The kind popup, the method boxes, the project buttons and the menus are
    // never switched.
    set("popreflector", "Enable", Value("off"));
    set("Menu_postprocessing", "Enable", Value("off"));
    // Both controls were put to off just before: had enable_all reached them, they would now read
    // on.
    app::enable_all();
    EXPECT_EQ(enable("popreflector"), "off");
    EXPECT_EQ(enable("Menu_postprocessing"), "off");
    // The opposite probe: the seven controls below must still read on right after the switchable
    // ones went off.
    app::disable_all();
    for (const char* t : {"checkboxPO", "checkboxPTD", "pushbutton_New", "pushbutton_Open", "pushbutton_Help",
                          "push_about_tovra", "exit_tovra"})
        EXPECT_EQ(enable(t), "on") << t;
    // The routines take no argument and give no result, and asking for either must raise a
    // RuntimeError rather than be ignored.
    EXPECT_THROW(platform::functions().call("enable_all", 0, {Value(1.0)}), platform::RuntimeError);
    EXPECT_THROW(platform::functions().call("disable_all", 1, {}), platform::RuntimeError);
}

// Fills the holders with values that differ from the reset state, presses New, then checks them. A
// new holder of project data needs a line in both halves: without the first, its check could pass
// even if New did not touch it.
TEST_F(WorkflowTest, NewResetsEveryHolderOfTheProject) {
    startProject();
    // A project with everything a project file carries, plus the display
    // state derived from it.
    defineGeometry(3, 4, {10, 6});
    // The true marks the currents as computed, so that New has a set flag to clear in the third
    // cell of edit_feed.
    defineFeed(4, true);
    set("text_properties", "UserData", Value::cellRow({Value("1"), Value("0")}));
    set("frame_feeds", "UserData", Value::cellRow({Value("10")}));
    set("pushanalysis", "UserData", Value::cellRow({Value::row({-1, 1, -1, 1}), Value::eye(3)}));
    set("pushtolerance", "UserData", Value::cellRow({Value(1.0)}));
    set("hold_plot_data", "UserData", Value::cellRow({Value("far 1"), Value::row({1, 1}), Value::cellArray(1, 7)}));
    set("get_analysis", "String", Value::cellColumn({Value("Select Recorded Data"), Value("far 1")}));
    set("get_analysis", "Value", Value(2.0));
    set("push_viewanalysis", "Enable", Value("on"));
    set("tag_processing", "Enable", Value("on"));
    set("tag_text_analysis", "Value", Value::row({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    set("tag_text_analysis", "UserData", Value::cellRow({Value(1.0)}));
    set("tag_plot", "Value", Value(3.0));
    set("checkboxPO", "Value", Value(0.0));
    set("checkboxPTD", "Value", Value(1.0));
    set("g_configure", "UserData", Value("layout's own"));
    // The title and project_name are separate holders and New has to reset both: the file name
    // leaves the title, and the variable becomes a single space, not an empty text.
    g::set(main, "Name", Value(std::string(app::kProgramName) + " : old.mat"));
    global("project_name") = Value("/tmp/old.mat");

    press("pushbutton_New");

    EXPECT_EQ(title(), app::kProgramName);
    EXPECT_EQ(global("project_name"), Value(" "));
    EXPECT_EQ(global("Save_project"), Value(0.0));
    EXPECT_EQ(global("New_project"), Value(1.0));
    for (const char* h : {"surfacedata", "feeddata", "hold_plot_data"})
        EXPECT_EQ(get(h, "UserData"), Value::cellArray(0, 0)) << h;
    // The empty second cell tells a fresh project from one whose method was changed: a change of
    // box writes 1 there, giving {0, 1} after PTD and {1, 1} after PO.
    EXPECT_EQ(get("edit_options", "UserData"), Value::cellRow({Value(0.0), Value()}));
    EXPECT_EQ(editSurface(), Value::cellRow({Value(), Value(0.0)}));
    // The third cell is the flag for computed currents and goes to 0; the fourth, which keeps the
    // element cell of the feed, becomes empty.
    EXPECT_EQ(editFeed(), Value::cellRow({Value(), Value(), Value(0.0), Value()}));
    EXPECT_EQ(get("g_configure", "Value"), Value(0.0));
    // Only the Value of this control belongs to the project. Its UserData has to survive the
    // reset.
    EXPECT_EQ(get("g_configure", "UserData"), Value("layout's own"));
    EXPECT_EQ(get("tag_text_feed", "Value"), Value(0.0));
    for (const char* h : {"text_feed_g", "text_properties", "frame_feeds", "pushanalysis"})
        EXPECT_TRUE(get(h, "UserData").isEmpty()) << h;
    EXPECT_EQ(get("pushtolerance", "UserData"), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(get("tag_text_analysis", "Value"), Value::zeros(1, 14));
    EXPECT_TRUE(get("tag_text_analysis", "UserData").isEmpty());
    EXPECT_EQ(get("tag_plot", "Value"), Value(1.0));
    EXPECT_EQ(get("get_analysis", "String"), Value::cellColumn({Value("Select Recorded Data")}));
    // The selection must go back together with the list: the 2 set above would point past a list
    // of one entry.
    EXPECT_EQ(get("get_analysis", "Value"), Value(1.0));
    EXPECT_EQ(enable("push_viewanalysis"), "off");
    EXPECT_EQ(enable("tag_processing"), "off");
    // The panels show nothing defined.
    for (const char* t : {"tag_text_geometry", "text_n_surfaces", "n_patch"}) EXPECT_EQ(text(t), "No defined") << t;
    for (const char* t : {"tag_text_feed", "af_nsources", "af_wave", "af_freq", "af_pol", "u_freq", "u_wave"})
        EXPECT_EQ(text(t), "No Defined") << t;
    for (const char* t : {"edit_surface", "Tag_gview_surface", "tag_gsave_surface", "Tag_tolerances", "Tag_csetfeed",
                          "edit_feed"})
        EXPECT_EQ(enable(t), "off") << t;
    // This button stays on while the surface controls are off, so the state after New is not the
    // one enable_geometry gives, where the first six of the table are all on.
    EXPECT_EQ(enable("radiobutton_setfeed"), "on");
    // Menus and popups shown, start picture hidden, kind popups disabled.
    for (const char* t : {"Menu_Project", "Menu_geometry", "Menu_Feed", "Menu_Tolerance", "Menu_POanalysis",
                          "Menu_Graphics", "popreflector", "popupmenu_choosefeed", "popupmenu_select_farfield",
                          "popupmenu_selectnearfield", "get_analysis"})
        EXPECT_EQ(get(t, "Visible").str(), "on") << t;
    EXPECT_EQ(get("frame_logo", "Visible").str(), "off");
    EXPECT_EQ(enable("popreflector"), "off");
    EXPECT_EQ(enable("popupmenu_choosefeed"), "off");
    EXPECT_EQ(get("popupmenu_choosefeed", "Value"), Value(1.0));
    // The method boxes are the user's and stay.
    EXPECT_EQ(get("checkboxPTD", "Value"), Value(1.0));
    // The project picture, at 38.5 pixels from the left and its own size.
    EXPECT_EQ(get("frame88", "Visible").str(), "on");
    EXPECT_EQ(get("frame88", "Position"), Value::row({38.5, 450, 100, 90}));
}

// An update routine called with Save_project at -1 puts a star in the title. Here a starred
// project is dropped by New, and the next change has to add one star to the plain title.
TEST_F(WorkflowTest, NewOnAMarkedProjectGivesAPlainTitleThatTheNextChangeMarksOnce) {
    startProject();
    global("Save_project") = Value(-1.0);
    app::gconfupdate();
    EXPECT_EQ(title(), std::string(app::kProgramName) + "*");
    // Queued before New is pressed, because the question about saving is answered from inside the
    // wait it starts.
    frontend->answerWait(gui::ScriptedFrontend::press("pushbutton2")); // don't save
    press("pushbutton_New");
    EXPECT_EQ(title(), app::kProgramName);
    global("Save_project") = Value(-1.0);
    app::feedconfupdate();
    // A second update routine after the same change: the star must not be doubled, and the flag
    // has gone from -1 to 1.
    app::gconfupdate();
    EXPECT_EQ(title(), std::string(app::kProgramName) + "*");
    EXPECT_EQ(global("Save_project"), Value(1.0));
}

// Calls flag_feed first with a surface defined and then without. The third feed cell goes to 1 in
// the first case; in the second it goes back to 0 and an error dialog appears.
TEST_F(WorkflowTest, FeedFlagNeedsADefinedSurface) {
    startProject();
    defineGeometry(1, 2);
    defineFeed(2, false);
    app::flag_feed();
    EXPECT_EQ(editFeed().cell(3), Value(1.0));
    EXPECT_TRUE(frontend->dialogs(Dialog::Error).empty());

    set("edit_surface", "UserData", Value::cellRow({Value(), Value(0.0)}));
    const Value surfaceBefore = editSurface();
    // Switched off first, so that push_far_field reading on at the end is the work of flag_feed,
    // which enables it even when it reports the missing surface.
    app::disable_all();
    app::flag_feed();
    EXPECT_EQ(editFeed().cell(3), Value(0.0));
    EXPECT_EQ(editSurface(), surfaceBefore);
    const auto errors = frontend->dialogs(Dialog::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].info.message, "ERROR: \u00a1no surfaces configurated!");
    EXPECT_EQ(errors[0].info.title, "Currents Error");
    EXPECT_FALSE(errors[0].closed); // not waited for
    EXPECT_EQ(enable("push_far_field"), "on");
}

// With the currents flag at 0 there is nothing to withdraw: flag_surface turns the second surface
// cell from 0 to 1, keeps the 2 beside it, and neither opens a dialog nor touches the stored feed.
TEST_F(WorkflowTest, SurfaceFlagWithoutComputedCurrentsOnlyMarksTheSurface) {
    startProject();
    defineFeed(2, false);
    set("edit_surface", "UserData", Value::cellRow({Value(2.0), Value(0.0)}));
    const Value feedBefore = get("feeddata", "UserData");
    // Both logs are emptied so that the checks below see just what flag_surface adds to them.
    frontend->waits.clear();
    frontend->shown.clear();
    app::flag_surface();
    EXPECT_EQ(editSurface(), Value::cellRow({Value(2.0), Value(1.0)}));
    EXPECT_EQ(get("feeddata", "UserData"), feedBefore);
    EXPECT_TRUE(frontend->shown.empty());
    EXPECT_TRUE(frontend->waits.empty());
}

// Takes both triggers through four feed kinds whose currents are computed. Each time the currents
// flag is cleared, a warning is waited for, the feed window is opened and its initialiser called.
// The window depends on the kind, with 2 and 4 sharing array. The initialiser depends on the
// trigger too: kind 4 gives set_array after a geometry change and set_edit_array after a change of
// method, while kind 3 uses set_feedfile for both.
TEST_F(WorkflowTest, StaleCurrentsReopenTheFeedWindow) {
    struct Case {
        const char* trigger;
        double kind;
        const char* window;
        const char* initialiser;
    };
    // A geometry change fills the window as a new feed on the new geometry;
    // a change of method refills it with the stored feed.
    const Case cases[] = {{"flag_surface", 2, "array", "set_array_single"},
                          {"flag_surface", 3, "feedfile", "set_feedfile"},
                          {"flag_surface", 4, "array", "set_array"},
                          {"flag_surface", 5, "aperture", "set_aperture"},
                          {"flag_options", 2, "array", "set_edit_array_single"},
                          {"flag_options", 3, "feedfile", "set_feedfile"},
                          {"flag_options", 4, "array", "set_edit_array"},
                          {"flag_options", 5, "aperture", "set_edit_aperture"}};
    {
        for (const auto& c : cases) {
            const char* trigger = c.trigger;
            // Objects, calls and dialogs of the previous case must not carry over, since the
            // counts below are per case.
            g::resetAll();
            calls.clear();
            // Destroys the old front end before the new one is constructed; assigning the new one
            // straight to the pointer would have both alive for a moment.
            frontend.reset();
            frontend = std::make_unique<gui::ScriptedFrontend>();
            startProject();
            defineGeometry(1, 2);
            defineFeed(c.kind, true);
            Value elementsWhenOpened;
            // Recorders stand in for the three windows. They note their name in calls and copy the
            // eleventh feed cell at the moment of opening, which shows what elements a window
            // would have found.
            for (const char* n : {"array", "feedfile", "aperture"}) {
                platform::functions().add({n, 0, 1, [&, n](int, const Args&) {
                                               calls.push_back(n);
                                               elementsWhenOpened = app::element(get("feeddata", "UserData"), 11);
                                               // The panel was refreshed before the window opened.
                                               EXPECT_EQ(text("tag_text_feed"), "No Defined");
                                               return Results{Value()};
                                           }});
            }
            for (const char* n : {"set_edit_array_single", "set_edit_array", "set_feedfile", "set_edit_aperture",
                                  "set_array", "set_array_single", "set_aperture"})
                registerDouble(n);
            // Another window changes the kept element cell while the warning waits.
            frontend->answerWait([&](Handle dialog) {
                // Runs inside the wait: the kept element cell is replaced, then the dialog is
                // deleted to end the wait. The array window must afterwards find elementCell(9) in
                // the stored feed, so edit_feed has to be read after the wait; a copy taken before
                // it would bring back the old elements.
                Value ef = editFeed();
                ef.setCell(4, elementCell(9));
                set("edit_feed", "UserData", ef);
                g::deleteObject(dialog);
            });
            platform::functions().call(trigger, 0, {});
            const auto messages = frontend->dialogs(Dialog::Message);
            ASSERT_EQ(messages.size(), 1u) << trigger << " " << c.kind;
            EXPECT_EQ(messages[0].info.message, "Please, recalculate the equivalent currents (feed_configuration "
                                                "window) before making field analysis");
            EXPECT_EQ(messages[0].info.title, "Warning");
            EXPECT_EQ(messages[0].info.icon, "warn");
            EXPECT_EQ(editFeed().cell(3), Value(0.0));
            EXPECT_EQ(editSurface().cell(2), Value(1.0));
            // The order counts as well as the names: the window has to be there before the
            // initialiser fills it.
            EXPECT_EQ(calls, (std::vector<std::string>{c.window, c.initialiser})) << trigger << " " << c.kind;
            if (c.kind == 2 || c.kind == 4) {
                EXPECT_EQ(elementsWhenOpened, elementCell(9)) << trigger << " " << c.kind;
            }
            // A second call finds the currents stale already.
            calls.clear();
            // The currents flag is 0 by now, so the trigger opens no window and the message count
            // stays at the one from the first call.
            platform::functions().call(trigger, 0, {});
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(frontend->dialogs(Dialog::Message).size(), 1u);
        }
    }
}

// No function named aperture is registered here, so the call by name fails. flag_surface puts the
// reason into an error dialog and returns normally, with the currents withdrawn all the same.
TEST_F(WorkflowTest, StaleCurrentsWithoutTheFeedWindowInThisBuild) {
    startProject();
    defineGeometry(1, 2);
    defineFeed(5, true);
    app::flag_surface();
    EXPECT_EQ(editFeed().cell(3), Value(0.0));
    const auto errors = frontend->dialogs(Dialog::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].info.message, "The stored feed does not fit the reflector system: The function 'aperture' is "
                                      "not available in this build. Choose a new feed.");
}

// With the aperture window in the build, a geometry change starts the
// aperture feed again on the new geometry.
TEST_F(WorkflowTest, AGeometryChangeReopensTheApertureWindowForANewFeed) {
    startProject();
    defineGeometry(1, 2);
    // The surface is taken out, changed, put back into the geometry, and the geometry stored in
    // the control again; without both write-backs the new cells would not reach the project.
    Value a = get("surfacedata", "UserData");
    Value surface = a.cell(1);
    // This case runs the registered feed and solver functions instead of doubles, so the surface
    // is given a generated mesh in cells 6 and 7.
    const geometry::Mesh dish = geometry::trian_parabolic(0.5, 0.5, 0.4, 0, 6);
    surface.setCell(1, 1, Value::column({0, 0, 0}));
    surface.setCell(1, 2, platform::fromMatrix(geometry::zReferenceFrame({0, 0, -1})));
    surface.setCell(1, 3, Value::column({0, 0, -0.4}));
    surface.setCell(1, 6, platform::fromMatrix(dish.P));
    // The triangle indices are stored as doubles; the MatrixXd evaluates the cast into a plain
    // matrix before it is handed on.
    surface.setCell(1, 7, platform::fromMatrix(Eigen::MatrixXd(dish.T.cast<double>())));
    a.setCell(1, surface);
    set("surfacedata", "UserData", a);
    defineFeed(5, true);
    const Value stored = get("feeddata", "UserData");
    feed::registerFeedFunctions();
    solver::registerSolverWindowFunctions();
    app::flag_surface();
    EXPECT_EQ(editFeed().cell(3), Value(0.0));
    EXPECT_TRUE(frontend->dialogs(Dialog::Error).empty());
    const g::Handle w = gui::openWindow("aperture");
    // openWindow gives 0 when no window has the tag, so this ends the test before controls are
    // looked up in a missing window.
    ASSERT_NE(w, 0);
    EXPECT_EQ(g::get(gui::findInFigure(w, "ap_freq"), "String").str(), "10");
    EXPECT_EQ(g::get(gui::findInFigure(w, "feed"), "UserData").numel(), 13u);
    EXPECT_EQ(get("feeddata", "UserData"), stored); // the window works on copies
    // The first six controls of the table are off while the feed window is open, so a new geometry
    // cannot be started from them meanwhile.
    EXPECT_EQ(states().substr(0, 6), "000000");
}

// The initialiser raises after the window was opened. flag_surface must not pass the exception on,
// or the commit that called it would be cut short; the surface mark, the cleared flag and the
// refreshed panel have to be in place regardless.
TEST_F(WorkflowTest, AFeedWindowThatCannotBeFilledStopsNoCommit) {
    startProject();
    defineGeometry(1, 2);
    defineFeed(2, true);
    registerDouble("array", platform::kVarargs, true);
    platform::functions().add({"set_array_single", 0, 0, [](int, const Args&) -> Results {
                                   TOVRA_RAISE("The rim lies more than 90 degrees off the feed axis.");
                               }});
    EXPECT_NO_THROW(app::flag_surface());
    EXPECT_EQ(editSurface().cell(2), Value(1.0));
    EXPECT_EQ(editFeed().cell(3), Value(0.0));
    EXPECT_EQ(gui::openWindow("array"), 0.0);
    for (Handle f : g::figures()) EXPECT_NE(g::get(f, "Tag").str(), "array") << "no half-filled feed window";
    const auto shown = errors();
    ASSERT_EQ(shown.size(), 1u);
    // The dialog joins the initialiser's reason with the advice to choose a new feed. Both are
    // looked for as fragments, so the wording around them may change.
    EXPECT_NE(shown[0].find("90 degrees"), std::string::npos);
    EXPECT_NE(shown[0].find("new feed"), std::string::npos);
    EXPECT_EQ(text("tag_text_feed"), "No Defined");
}

TEST_F(WorkflowTest, ARecomputationOrAGeometryChangeWithdrawsTheKeptResults) {
    startProject();
    for (const char* trigger : {"flag_feed", "flag_surface"}) {
        defineGeometry(1, 2);
        defineFeed(2, false);
        set("tag_text_analysis", "Value", Value::row({1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0}));
        set("tag_text_analysis", "UserData", Value::cellArray(3, 2));
        const Value store = Value::cellRow({Value("far 1"), Value::row({1, 1}), Value::cellArray(1, 7)});
        set("hold_plot_data", "UserData", store);
        platform::functions().call(trigger, 0, {});
        // Of the fourteen flags, 1, 2 and 13 stay set while 3, 5, 8 and 12 go from 1 to 0, with
        // the same outcome for both triggers.
        EXPECT_EQ(get("tag_text_analysis", "Value"), Value::row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}))
            << trigger;
        EXPECT_TRUE(get("tag_text_analysis", "UserData").isEmpty()) << trigger;
        EXPECT_EQ(get("hold_plot_data", "UserData"), store) << trigger << ": held records stay";
    }
    // An open graphics window rebuilds its lists at once.
    graphics::registerGraphicsFunctions();
    // Registered after the graphics functions, so that the double is the one found under this name
    // and a rebuild shows up in calls.
    registerDouble("set_display");
    calls.clear();
    app::flag_feed();
    EXPECT_TRUE(calls.empty()) << "no graphics window open";
    // The same flag_feed that made no call a moment ago must now call set_display once, the open
    // figure being the difference.
    const Handle graphicsWindow = gui::openfig("plot_all");
    app::flag_feed();
    EXPECT_EQ(calls, std::vector<std::string>{"set_display"});
    g::deleteObject(graphicsWindow);
}

TEST_F(WorkflowTest, TheStartStateHoldsTheWorkflowAndTheEditorMenus) {
    // Uses start() without startProject(): no project has been begun yet, and the workflow
    // controls stay off until one is.
    start();
    for (const char* t : app::kWorkflowControls) EXPECT_EQ(enable(t), "off") << t;
    for (const char* m : {"Menu_Single_Parabolic", "Menu_set_feed", "Menu_fcosq", "Menu_farfield", "Menu_nearfield"})
        EXPECT_EQ(enable(m), "off") << m;
}

TEST_F(WorkflowTest, EditorMenusFollowTheWorkflowControls) {
    startProject();
    struct Case {
        const char* routine;
        const char* geometry; // the new-geometry entries
        const char* feed;     // the feed entries
        const char* analysis; // far and near field
    };
    // The rows follow one another without a reset: all off, then the geometry and feed menus, then
    // the analysis menus too. Under enable_geometry the feed menus are on although
    // popupmenu_choosefeed is off; they agree with radiobutton_setfeed.
    const Case cases[] = {{"disable_all", "off", "off", "off"},
                          {"enable_geometry", "on", "on", "off"},
                          {"enable_all", "on", "on", "on"}};
    for (const auto& c : cases) {
        platform::functions().call(c.routine, 0, {});
        for (const char* m : {"Menu_Single_Parabolic", "Menu_Dual_Cassegrain", "Menu_Dual_Gregorian",
                              "Menu_single_file_defined"})
            EXPECT_EQ(enable(m), c.geometry) << c.routine << " " << m;
        for (const char* m : {"Menu_set_feed", "Menu_fcosq", "Menu_ffiledefined", "Menu_fcosq_array",
                              "Menu_f_electriccurrent"})
            EXPECT_EQ(enable(m), c.feed) << c.routine << " " << m;
        for (const char* m : {"Menu_farfield", "Menu_nearfield"}) EXPECT_EQ(enable(m), c.analysis) << c.routine << m;
    }
}

TEST_F(WorkflowTest, MethodBoxesAreAPairWithExactlyOneTicked) {
    startProject();
    struct Step {
        const char* press;
        double po, ptd;
        Value options;
    };
    const Value untouched = get("edit_options", "UserData");
    // Each row holds the state after its press. The first options cell is 1 for PO and 0 for PTD;
    // the second becomes 1 with the first change and stays so, which is why returning to PO gives
    // {1, 1} and not the untouched value.
    const Step steps[] = {
        {"checkboxPO", 1, 0, untouched},                         // already ticked: nothing changes
        {"checkboxPTD", 0, 1, Value::cellRow({Value(0.0), Value(1.0)})},
        {"checkboxPTD", 0, 1, Value::cellRow({Value(0.0), Value(1.0)})},
        {"checkboxPO", 1, 0, Value::cellRow({Value(1.0), Value(1.0)})},
    };
    for (const auto& s : steps) {
        press(s.press);
        EXPECT_EQ(get("checkboxPO", "Value"), Value(s.po)) << s.press;
        EXPECT_EQ(get("checkboxPTD", "Value"), Value(s.ptd)) << s.press;
        EXPECT_EQ(get("edit_options", "UserData"), s.options) << s.press;
    }
    // Without a defined surface nothing is shown, and the project stays clean.
    EXPECT_TRUE(frontend->shown.empty());
    EXPECT_EQ(global("Save_project"), Value(0.0));
}

// A surface is defined but the currents flag is 0. The options follow the box, and with nothing to
// recalculate edit_feed keeps its value and no warning is shown.
TEST_F(WorkflowTest, MethodChangeWithADefinedSurfaceButNoCurrents) {
    startProject();
    defineGeometry(1, 2);
    defineFeed(2, false);
    const Value feedBefore = editFeed();
    press("checkboxPTD");
    EXPECT_EQ(get("edit_options", "UserData"), Value::cellRow({Value(0.0), Value(1.0)}));
    EXPECT_EQ(editFeed(), feedBefore);
    EXPECT_TRUE(frontend->shown.empty());
}
