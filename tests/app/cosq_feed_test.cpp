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
