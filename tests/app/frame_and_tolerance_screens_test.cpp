// The coordinate-system dialogs and the tolerance editor through the real Qt
// front end and renderer: each is drawn with its sketch, and an edit redraws
// it. With TOVRA_SHOTS naming a folder the pictures are written there.
#include "platform/eigen.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/layout.hpp"
#include "platform/registry.hpp"

#include "screen_test.hpp"

#include "../support/window_names.hpp"

#include <gtest/gtest.h>

namespace {

using namespace testsupport::window_names;
using FrameDialogsOnScreen = apptest::ScreenTest;

TEST_F(FrameDialogsOnScreen, BothDialogsAreDrawnWithTheirSketch) {
    // The aperture feed window as the feed dialog meets it: a plate lit
    // from below, aimed at its centre.
    const g::Handle aperture = g::figure({Value("Tag"), Value("aperture"), Value("Visible"), Value("off")});
    Value surface = Value::cellArray(1, 9);
    surface.setCell(1, 1, Value::column({0.0, 0.0, -1.0}));
    const Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
    surface.setCell(1, 2, platform::fromMatrix(frame));
    surface.setCell(1, 3, Value::column({0.0, 0.0, 1.0}));
    surface.setCell(1, 6, Value::matrix({{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}));
    surface.setCell(1, 7, Value::matrix({{1, 2, 3}, {1, 3, 4}}));
    g::create("uicontrol", aperture,
              {Value("Style"), Value("text"), Value("Tag"), Value("surface"), Value("UserData"),
               Value::cellRow({surface, Value(1.0), Value(), Value()})});
    platform::functions().call("axisaperture", 0, {});
    platform::functions().call("setaxisaperture", 0, {});
    const g::Handle feed = gui::openWindow("axisaperture");
    ASSERT_NE(feed, 0);
    EXPECT_GE(colours(feed, "axisaperture_opened"), 12u);
    ASSERT_TRUE(g::events::type(gui::findInFigure(feed, "axisap_theta_axis"), "30"));
    ASSERT_TRUE(g::events::type(gui::findInFigure(feed, "axisap_phi_axis"), "-60"));
    EXPECT_GE(colours(feed, "axisaperture_theta_30_phi_300"), 12u);

    platform::functions().call("axisanalysis", 0, {});
    platform::functions().call("setaxisanalysis", 0, {});
    const g::Handle an = gui::openWindow("axisanalysis");
    ASSERT_NE(an, 0);
    ASSERT_TRUE(g::events::type(gui::findInFigure(an, "axisan_phi_rotation"), "30"));
    EXPECT_GE(colours(an, "axisanalysis_rotated_30"), 12u);
}

TEST_F(FrameDialogsOnScreen, TheToleranceWindowIsDrawnWithItsSketch) {
    // A main window holding a dual geometry: a dish below a small mirror.
    const g::Handle main = g::figure({Value("Tag"), Value("tovra"), Value("Visible"), Value("off")});
    Value surface = Value::cellArray(2, 9);
    for (std::size_t r = 1; r <= 2; ++r) {
        const double z = r == 1 ? 3.0 : -1.0, s = r == 1 ? 0.6 : 2.0;
        surface.setCell(r, 1, Value::column({0.0, 0.0, 0.0}));
        surface.setCell(r, 2, platform::fromMatrix(Eigen::Matrix3d::Identity()));
        surface.setCell(r, 3, Value::column({0.0, 0.0, z}));
        surface.setCell(r, 6, Value::matrix({{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, s, z}}));
        surface.setCell(r, 7, Value::matrix({{1, 2, 3}, {1, 3, 4}}));
    }
    g::create("uicontrol", main,
              {Value("Tag"), Value("surfacedata"), Value("UserData"),
               Value::cellRow({surface, Value(2.0), Value(), Value()})});
    platform::functions().call("tolerance", 0, {});
    platform::functions().call("set_tolerance", 0, {});
    const g::Handle w = gui::openWindow("tolerance");
    ASSERT_NE(w, 0);
    ASSERT_TRUE(g::events::type(gui::findInFigure(w, "rsubstep"), "20"));
    platform::functions().call("tolerance", 0,
                               {Value("rsub_Callback"), Value(gui::findInFigure(w, "pushbutton_OK")), Value(),
                                g::guidata(w), Value(1.0), Value("x")});
    EXPECT_GE(colours(w, "tolerance_surface_1_turned_20_about_x"), 12u);
}

} // namespace
