// Defining a cos-q array from the main window on a geometry committed in the
// geometry window: the feed-kind popup opens the cos-q feed window, its OK
// computes the currents and the main window shows the feed; a geometry change
// brings the stored array back; Cancel leaves the project alone.
#include "main_window_fixture.hpp"

#include "app/workflow.hpp"

#include "feed/array_window.hpp"
#include "geometry/functions.hpp"
#include "solver/set_sumhfield_window.hpp"

#include "platform/gui/layout.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <utility>

namespace {

using namespace apptest;

class CosqFeedFromMainWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        geometry::registerGeometryFunctions();
        feed::registerFeedFunctions();
        solver::registerSolverWindowFunctions();
        previous = platform::setProgress(&progress);
        startProject();
        commitGeometry();
    }
    void TearDown() override {
        platform::setProgress(previous);
        MainWindowTest::TearDown();
    }

    // A Cassegrain system designed and committed in the geometry window.
    void commitGeometry() {
        press("radiobutton_newgeometry");
        choose("popreflector", 3);
        ASSERT_NE(gui::openWindow("parabolic"), 0.0);
        g::events::press(gui::findInFigure(gui::openWindow("parabolic"), "pushokparabolic"));
        ASSERT_EQ(gui::openWindow("parabolic"), 0.0);
        ASSERT_TRUE(errors().empty()) << errors()[0];
        press("radiobutton_setfeed");
    }

    Handle array() const { return gui::openWindow("array"); }
    // The feed point of element 1 of the stored feed.
    Value feedPointOfElementOne() const { return get("feeddata", "UserData").cell(11).cell(11); }
    void pressIn(const char* tag) { g::events::press(gui::findInFigure(array(), tag)); }

    gui::WaitbarProgress progress;
    platform::ProgressReporter* previous = nullptr;
};

TEST_F(CosqFeedFromMainWindow, AnArrayIsDefinedAndItsCurrentsComputed) {
    choose("popupmenu_choosefeed", 4);
    ASSERT_NE(array(), 0.0) << (errors().empty() ? "" : errors()[0]);
    EXPECT_EQ(enable("push_far_field"), "off") << "the workflow waits for the feed window";
    pressIn("array_addnew");
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(array(), 0.0);
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(1.0)) << "currents computed";
    EXPECT_EQ(get("tag_text_feed", "Value"), Value(4.0));
    EXPECT_EQ(text("tag_text_feed"), "Cos-Q Array");
    EXPECT_EQ(text("af_nsources"), "2");
    EXPECT_EQ(text("af_wave"), "0.03");
    EXPECT_EQ(get("feeddata", "UserData").cell(13).rows(), 2u);
    EXPECT_EQ(enable("push_far_field"), "on");
    EXPECT_EQ(title().back(), '*');
    EXPECT_EQ(global("Save_project"), Value(1.0));
    EXPECT_EQ(get("surfacedata", "UserData").cell(3).dims(), (platform::Dims{3, 2, 2}))
        << "both surfaces and the back-radiated field, for both elements";
}

TEST_F(CosqFeedFromMainWindow, AGeometryChangeReopensTheStoredArray) {
    choose("popupmenu_choosefeed", 4);
    pressIn("array_addnew");
    pressIn("array_addnew");
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // A new focal length: the currents no longer fit, the user is warned and
    // the cos-q window comes back with the stored array of three elements.
    press("edit_surface");
    const Handle geo = gui::openWindow("parabolic");
    ASSERT_NE(geo, 0.0);
    g::events::type(gui::findInFigure(geo, "focal"), "1.2");
    g::events::press(gui::findInFigure(geo, "pushokparabolic"));
    ASSERT_TRUE(errors().empty()) << errors()[0];
    ASSERT_NE(array(), 0.0);
    EXPECT_EQ(g::get(gui::findInFigure(array(), "n_source"), "UserData"), Value(3.0));
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(0.0));
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(1.0));
    EXPECT_EQ(get("feeddata", "UserData").cell(12), Value(3.0));
    EXPECT_EQ(text("af_nsources"), "3");
}

// The program ending during the power integral of the feed's OK (what an
// ending signal does at a progress move): the computation stops at that
// move, inside the integral's parallel region, and ends the callback with
// no error shown; the currents are not marked computed, nothing of the new
// feed is stored, and no progress dialog is left open.
TEST_F(CosqFeedFromMainWindow, AnOkAbandonedAtAProgressMoveEndsQuietly) {
    choose("popupmenu_choosefeed", 4);
    pressIn("array_addnew");
    const Value storedFeed = get("feeddata", "UserData");
    // The program's end is asked for at the second move.
    struct EndingAtAMove final : platform::ProgressReporter {
        platform::ProgressReporter* inner = nullptr;
        int moves = 0;
        void open(const std::string& m, double f) override { inner->open(m, f); }
        void update(double f) override {
            inner->update(f);
            if (++moves == 2) platform::abandonComputations(true);
        }
        void close() override { inner->close(); }
    } ending;
    ending.inner = &progress;
    platform::setProgress(&ending);
    pressIn("array_ok");
    platform::abandonComputations(false);
    platform::setProgress(&progress);
    EXPECT_GE(ending.moves, 2);
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_TRUE(gui::openWaitbars().empty());
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(0.0)) << "currents marked computed";
    EXPECT_EQ(get("feeddata", "UserData"), storedFeed);
}

// Row 1 of the stored geometry: the surface the feed illuminates.
Value rowOne(const Value& surfacedata, std::size_t column) { return surfacedata.cell(1).cell(1, column); }

TEST_F(CosqFeedFromMainWindow, AGeometryChangeMovesTheFeedToTheNewFeedPoint) {
    choose("popupmenu_choosefeed", 2);
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    // The Cassegrain feed sits at the second focus, one interfocal distance
    // (0.9) below the main focus at the origin.
    EXPECT_NEAR(feedPointOfElementOne()(3), -0.9, 1e-12);

    press("edit_surface");
    const Handle geo = gui::openWindow("parabolic");
    ASSERT_NE(geo, 0.0);
    g::events::type(gui::findInFigure(geo, "interfocal"), "1.2");
    g::events::press(gui::findInFigure(geo, "pushokparabolic"));
    ASSERT_TRUE(errors().empty()) << errors()[0];
    ASSERT_NE(array(), 0.0);
    EXPECT_EQ(g::get(gui::findInFigure(array(), "array_feedz"), "String").str(), "-1.2");
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(0.0));
    EXPECT_EQ(enable("radiobutton_newgeometry"), "off") << "the feed window holds the workflow";
    EXPECT_EQ(enable("edit_surface"), "off");
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const Value surfaces = get("surfacedata", "UserData");
    EXPECT_NEAR(feedPointOfElementOne()(3), -1.2, 1e-12);
    EXPECT_EQ(get("feeddata", "UserData").cell(11).cell(11), rowOne(surfaces, 1));
    EXPECT_EQ(get("feeddata", "UserData").cell(11).cell(13), rowOne(surfaces, 3));
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(1.0));
}

TEST_F(CosqFeedFromMainWindow, AChangeOfKindStillCommitsTheGeometryAndPlacesTheFeedAnew) {
    choose("popupmenu_choosefeed", 2);
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    press("edit_surface");
    const Handle geo = gui::openWindow("parabolic");
    ASSERT_NE(geo, 0.0);
    g::events::choose(gui::findInFigure(geo, "popsubreflector"), 1);
    g::events::press(gui::findInFigure(geo, "pushokparabolic"));
    EXPECT_EQ(gui::openWindow("parabolic"), 0.0);
    EXPECT_EQ(text("tag_text_geometry"), "Single Parabolic");
    EXPECT_EQ(text("text_n_surfaces"), "1");
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(0.0));
    EXPECT_EQ(text("tag_text_feed"), "No Defined");
    EXPECT_EQ(enable("push_far_field"), "off");
    // The single paraboloid is fed from its focus, the origin.
    ASSERT_NE(array(), 0.0) << (errors().empty() ? "" : errors()[0]);
    EXPECT_EQ(g::get(gui::findInFigure(array(), "array_feedz"), "String").str(), "0");
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    EXPECT_NEAR(feedPointOfElementOne()(3), 0.0, 1e-12);
    EXPECT_EQ(enable("push_far_field"), "on");
}

TEST_F(CosqFeedFromMainWindow, ADeepDishOpensTheFeedWindowForTheUserToMoveTheFeed) {
    // A paraboloid of focal length 0.2 and diameter 2: seen from its focus
    // the rim lies 180 - atan(1 / 1.05) = 133.6 degrees off the aim at the
    // vertex, beyond what a cos-q pattern can illuminate.
    press("radiobutton_newgeometry");
    choose("popreflector", 2);
    const Handle geo = gui::openWindow("parabolic");
    ASSERT_NE(geo, 0.0);
    for (const auto& [tag, typed] : {std::pair{"focal", "0.2"}, {"sizex", "2"}, {"sizey", "2"}})
        g::events::type(gui::findInFigure(geo, tag), typed);
    g::events::press(gui::findInFigure(geo, "pushokparabolic"));
    ASSERT_TRUE(errors().empty()) << errors()[0];
    set("radiobutton_setfeed", "Value", Value(0.0)); // the press sets it
    press("radiobutton_setfeed");
    choose("popupmenu_choosefeed", 2);
    ASSERT_NE(array(), 0.0) << "the window stays for the user to follow the advice"
                            << (errors().empty() ? "" : errors()[0]);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("90 degrees"), std::string::npos) << errors()[0];
    const Handle z = gui::findInFigure(array(), "array_feedz");
    EXPECT_EQ(g::get(z, "Enable").str(), "on");
    EXPECT_EQ(g::get(z, "String").str(), "0");
    // OK refuses an element that could not be placed.
    pressIn("array_ok");
    EXPECT_NE(array(), 0.0);
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_NE(errors()[1].find("move its feed point"), std::string::npos) << errors()[1];
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(0.0));
    // Two lengths above the rim plane the rim is 46.5 degrees off the axis.
    g::events::type(z, "2");
    EXPECT_EQ(errors().size(), 2u) << errors().back();
    EXPECT_NEAR(platform::str2double(g::get(gui::findInFigure(array(), "array_suboff"), "String").str()),
                std::acos(0.95 / std::hypot(1.0, 0.95)) * 180 / 3.141592653589793, 0.5);
    pressIn("array_ok");
    EXPECT_EQ(array(), 0.0);
    EXPECT_EQ(errors().size(), 2u) << errors().back();
    EXPECT_EQ(get("edit_feed", "UserData").cell(3), Value(1.0));
}

TEST_F(CosqFeedFromMainWindow, CancelLeavesTheStoredFeed) {
    choose("popupmenu_choosefeed", 2);
    pressIn("array_ok");
    ASSERT_TRUE(errors().empty()) << errors()[0];
    const std::vector<Value> before{get("feeddata", "UserData"), get("surfacedata", "UserData"),
                                    get("edit_feed", "UserData"), get("tag_text_feed", "Value"),
                                    get("text_feed_g", "UserData")};
    choose("popupmenu_choosefeed", 4);
    ASSERT_NE(array(), 0.0);
    pressIn("array_addnew");
    pressIn("pushbutton_cancel_array");
    EXPECT_EQ(array(), 0.0);
    const std::vector<Value> after{get("feeddata", "UserData"), get("surfacedata", "UserData"),
                                   get("edit_feed", "UserData"), get("tag_text_feed", "Value"),
                                   get("text_feed_g", "UserData")};
    EXPECT_EQ(after, before);
    EXPECT_EQ(text("tag_text_feed"), "Cos-Q");
    EXPECT_EQ(enable("push_far_field"), "on");

    // Editing the stored single feed opens it with its element.
    press("edit_feed");
    ASSERT_NE(array(), 0.0);
    EXPECT_EQ(g::get(gui::findInFigure(array(), "array_addnew"), "Visible").str(), "off");
    EXPECT_TRUE(errors().empty());
}

} // namespace
