// The aperture feed window through the real Qt front end and renderer, with
// each of its two previews. With TOVRA_SHOTS naming a folder the pictures are
// written there.
#include "screen_test.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/trian_parabolic.hpp"

#include "platform/eigen.hpp"
#include "platform/gui/access.hpp"

#include <cmath>

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;
using ApertureOnScreen = apptest::ScreenTest;

TEST_F(ApertureOnScreen, TheWindowIsDrawnWithEitherPreview) {
    // A main window holding a paraboloid of 0.3 m fed from its focus.
    const g::Handle main = g::figure({Value("Tag"), Value(gui::mainWindowTag()), Value("Visible"), Value("off")});
    const geometry::Mesh dish = geometry::trian_parabolic(0.15, 0.15, 0.12, 0, 10);
    Value surface = Value::cellArray(1, 9);
    surface.setCell(1, 1, Value::column({0.0, 0.0, 0.0}));
    surface.setCell(1, 2, platform::fromMatrix(geometry::zReferenceFrame({0, 0, -1})));
    surface.setCell(1, 3, Value::column({0.0, 0.0, -0.12}));
    const double rim = 2 * std::atan(0.3 / (4 * 0.12));
    surface.setCell(1, 4, Value(rim));
    surface.setCell(1, 5, Value(rim));
    surface.setCell(1, 6, platform::fromMatrix(dish.P));
    surface.setCell(1, 7, platform::fromMatrix(Eigen::MatrixXd(dish.T.cast<double>())));
    Value feeddata = Value::cellArray(1, 12);
    feeddata.setCell(1, Value(4.0));
    for (const auto& [tag, v] : {std::pair<const char*, Value>{"surfacedata", Value::cellRow({surface, Value(1.0), Value(), Value()})},
                                 {"feeddata", feeddata}})
        g::create("uicontrol", main, {Value("Style"), Value("text"), Value("Tag"), Value(tag), Value("UserData"), v});

    platform::functions().call("aperture", 0, {});
    platform::functions().call("set_aperture", 0, {});
    look("aperture", "aperture_currents", 24);
    press("aperture", "ap_plot_amP");
    look("aperture", "aperture_phase_error", 24);
    choose("aperture", "ap_SelectAperture", 3);
    press("aperture", "ap_plot_currents");
    look("aperture", "aperture_patch_currents", 24);
    EXPECT_TRUE(files_->errors().empty());
}

} // namespace
