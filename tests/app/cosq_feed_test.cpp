// Defining a cos-q array from the main window on a committed geometry: the
// feed-kind popup opens the cos-q feed window, its OK computes the currents
// and the main window shows the feed; Cancel leaves the project alone.
#include "main_window_fixture.hpp"

#include "app/workflow.hpp"

#include "feed/array_window.hpp"
#include "geometry/set_parabolic.hpp"
#include "geometry/trian_surfaces.hpp"
#include "solver/set_sumhfield_window.hpp"

#include "platform/gui/layout.hpp"

namespace {

using namespace apptest;

class CosqFeedFromMainWindow : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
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

    // A single offset paraboloid, meshed, as the geometry window's OK stores it.
    void commitGeometry() {
        geometry::SetParabolicInput p;
        p.f = 1;
        p.hoff = 0.7;
        p.popreflector = 2;
        p.surfacedata = get("surfacedata", "UserData");
        geometry::TrianSurfacesInput in;
        in.offset = 0.7;
        in.nrings = 4;
        in.surfacedata = geometry::set_parabolic_core(p).surfacedata;
        const Value record = geometry::trian_surfaces_core(in).surfacedata;
        set("surfacedata", "UserData", record);
        const Value& surface = record.cell(1);
        Value elements = Value::cellArray(1, 20);
        for (std::size_t c = 1; c <= 3; ++c) elements.setCell(10 + c, surface.cell(1, c));
        elements.setCell(20, Value::cellRow({Value(0.0)}));
        Value feed = Value::cellArray(1, 12);
        feed.setCell(1, Value(4.0));
        feed.setCell(11, elements);
        feed.setCell(12, Value(1.0));
        set("feeddata", "UserData", feed);
        set("edit_surface", "UserData", Value::cellRow({Value(1.0), Value(1.0)}));
        set("g_configure", "Value", Value(1.0));
        app::enable_all();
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
