// The main window's geometry commands with the real geometry window: every
// geometry type created, committed, reopened for editing and cancelled, as a
// user does it.
#include "main_window_fixture.hpp"

#include "app/workflow.hpp"
#include "geometry/functions.hpp"
#include "platform/gui/layout.hpp"

using namespace apptest;

// Drives the main window and the real geometry window together through the same press, choose and
// type events a user's actions send. A design starts in the main window, is changed in the
// geometry window, and reaches the project only when that window's OK accepts it; the tests then
// read the result back from the main window's controls and their UserData. The geometry functions
// have to be registered before a design is opened, because the window's commands are found by
// name.
class GeometryFromTheMainWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        geometry::registerGeometryFunctions();
        startProject();
    }
    static Handle window() { return gui::openWindow("parabolic"); }
    // The window is looked up again on each call, so no handle is kept from a window that a commit
    // or cancel has closed.
    static Handle inWindow(const char* tag) { return gui::findInFigure(window(), tag); }
    static std::string windowText(const char* tag) { return g::get(inWindow(tag), "String").str(); }
    // New geometry, then a kind of the main window's popup.
    void newDesign(double kind) {
        press("radiobutton_newgeometry");
        choose("popreflector", kind);
        ASSERT_NE(window(), 0.0) << "the geometry window opens";
    }
    // One digit for each workflow control, in the order of the list, with 1 only for "on".
    // Comparing with a string of zeros therefore also fails when the number of controls changes.
    std::string workflowStates() const {
        std::string s;
        for (const char* t : app::kWorkflowControls) s += enable(t) == "on" ? '1' : '0';
        return s;
    }
};

// All cases run in one project, so from the second on each commit replaces the geometry of the
// case before.
TEST_F(GeometryFromTheMainWindow, EveryTypeIsDesignedAndCommitted) {
    struct Case {
        int type;
        double kind; // the main window's popup entry that starts it
        const char* panel;
        const char* surfaces;
        const char* triangles;
    };
    // The popup entry fixes only the starting type: entry 3 opens type 2 and entry 4 opens type 3.
    // The other dual types are reached inside the window. Each surface has 600 triangles, hence
    // 1200 for a dual design.
    const Case cases[] = {{1, 2, "Single Parabolic", "1", "600"},    {2, 3, "Dual Cassegrain", "2", "1200"},
                          {3, 4, "Dual Gregorian", "2", "1200"},     {4, 3, "Inverse Cassegrain", "2", "1200"},
                          {5, 4, "Inverse Gregorian", "2", "1200"},  {6, 3, "Dual Cassegrain", "2", "1200"},
                          {7, 4, "Dual Gregorian", "2", "1200"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        newDesign(c.kind);
        EXPECT_EQ(workflowStates(), "00000000000000");
        if (c.type == 4 || c.type == 5) g::events::choose(inWindow("popsubreflector"), c.type);
        // Types 6 and 7 are not chosen but follow from the eccentricity: entry 3 opens type 2, and
        // typing 1 moves the type popup to 6, while the main window's panel still reads Dual
        // Cassegrain.
        if (c.type >= 6) g::events::type(inWindow("eccen"), "1");
        EXPECT_EQ(g::get(inWindow("popsubreflector"), "Value"), Value(static_cast<double>(c.type)));
        g::events::press(inWindow("pushokparabolic"));
        EXPECT_EQ(window(), 0.0);
        EXPECT_EQ(errors(), std::vector<std::string>{});
        EXPECT_EQ(text("tag_text_geometry"), c.panel);
        EXPECT_EQ(text("text_n_surfaces"), c.surfaces);
        EXPECT_EQ(text("n_patch"), c.triangles);
        EXPECT_EQ(editSurface().cell(2), Value(1.0));
        EXPECT_EQ(enable("edit_surface"), "on");
        EXPECT_EQ(enable("radiobutton_setfeed"), "on");
        EXPECT_EQ(enable("push_far_field"), "off") << "the feed comes next";
        EXPECT_EQ(title().back(), '*');
    }
}

// The focal length typed here differs from the preset of 1, so finding 1.5 on reopening shows that
// the window loads the stored design and not its presets.
TEST_F(GeometryFromTheMainWindow, AStoredDesignIsEditedOrLeftAlone) {
    newDesign(3);
    g::events::type(inWindow("focal"), "1.5");
    g::events::press(inWindow("pushokparabolic"));
    const Value stored = get("surfacedata", "UserData");
    const Value typed = get("text_properties", "UserData");

    // Edit, change the type, and cancel: the project stays as it was.
    press("edit_surface");
    ASSERT_NE(window(), 0.0);
    EXPECT_EQ(windowText("focal"), "1.5");
    EXPECT_EQ(g::get(inWindow("popsubreflector"), "Value"), Value(2.0));
    EXPECT_EQ(g::get(inWindow("eccen"), "Enable").str(), "on");
    EXPECT_EQ(workflowStates(), "00000000000000") << "editing holds the workflow";
    g::events::choose(inWindow("popsubreflector"), 1);
    EXPECT_EQ(g::get(inWindow("eccen"), "Enable").str(), "off");
    g::events::press(inWindow("close_parabolic"));
    EXPECT_EQ(window(), 0.0);
    // Both records are compared, the surfaces and the typed properties, since a change of type in
    // the window must reach neither before OK.
    EXPECT_EQ(get("surfacedata", "UserData"), stored);
    EXPECT_EQ(get("text_properties", "UserData"), typed);
    EXPECT_EQ(text("tag_text_geometry"), "Dual Cassegrain");
    EXPECT_EQ(enable("radiobutton_newgeometry"), "on");

    // Edit again and commit a single paraboloid.
    press("edit_surface");
    g::events::choose(inWindow("popsubreflector"), 1);
    g::events::press(inWindow("pushokparabolic"));
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_EQ(text("tag_text_geometry"), "Single Parabolic");
    EXPECT_EQ(text("text_n_surfaces"), "1");
    EXPECT_EQ(get("g_configure", "Value"), Value(1.0));
    EXPECT_EQ(get("text_properties", "UserData").numel(), 1u);
}

TEST_F(GeometryFromTheMainWindow, AnOpenerOfTheWindowSetsTheTypeOfItsKind) {
    newDesign(3);
    EXPECT_EQ(g::get(inWindow("popsubreflector"), "Value"), Value(2.0));
    // While the window is open no menu entry starts another design.
    for (const char* m : {"Menu_Single_Parabolic", "Menu_Dual_Gregorian", "Menu_set_feed", "Menu_farfield"})
        EXPECT_EQ(enable(m), "off") << m;
    press("Menu_Single_Parabolic");
    EXPECT_EQ(g::get(inWindow("popsubreflector"), "Value"), Value(2.0)) << "the menu road is closed";

    // The single-paraboloid opener on the window that shows a dual design.
    set("radiobutton_newgeometry", "Value", Value(1.0));
    set("popreflector", "Value", Value(2.0));
    // Calling the callback by its registered name reaches the opener while the window is already
    // up; the window must be reused, not opened twice.
    platform::functions().call("tovra/popreflector_Callback", 0, {Value(control("popreflector")), Value(), Value()});
    EXPECT_EQ(g::findobj("Tag", Value("parabolic")).numel(), 1u);
    EXPECT_EQ(g::get(inWindow("popsubreflector"), "Value"), Value(1.0));
    EXPECT_EQ(g::get(inWindow("eccen"), "Enable").str(), "off");
    g::events::press(inWindow("pushokparabolic"));
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_EQ(text("tag_text_geometry"), "Single Parabolic");
    EXPECT_EQ(get("g_configure", "Value"), Value(1.0));
    const Value surface = get("surfacedata", "UserData").cell(1);
    // The array has a row for each surface, so a second row left from the dual design would show
    // here.
    ASSERT_EQ(surface.rows(), 1u);
    EXPECT_EQ(surface.cell(1, 1).numel(), 3u);
}

// Setting the popup's value directly, without the choose event used elsewhere, leaves the design
// as made, so type and surfaces disagree at OK.
TEST_F(GeometryFromTheMainWindow, TheCommitRefusesASurfaceWithoutItsFeed) {
    newDesign(2);
    // The type popup says dual while the design was made for one surface.
    g::set(inWindow("popsubreflector"), "Value", Value(2.0));
    const Value before = get("surfacedata", "UserData");
    g::events::press(inWindow("pushokparabolic"));
    EXPECT_NE(window(), 0.0) << "the window stays for the user to mend the design";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(get("surfacedata", "UserData"), before);
    // Nothing was committed earlier in this project, so the flag must still be 0; a successful
    // commit sets it to 1.
    EXPECT_EQ(editSurface().cell(2), Value(0.0));
}
