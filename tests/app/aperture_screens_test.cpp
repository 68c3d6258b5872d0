// The aperture feed window through the real Qt front end and renderer, with
// each of its two previews. With TOVRA_SHOTS naming a folder the pictures are
// written there.
#include "app/register_all.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/trian_parabolic.hpp"

#include "platform/eigen.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/registry.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"

#include "qt_application.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

class ApertureOnScreen : public apptest::QtWindowsTest {
protected:
    void SetUp() override {
        QtWindowsTest::SetUp();
        platform::render::connectObjectModel();
        platform::qt::QtFrontend::setAxesPainter([](QPainter& p, g::Handle axes, const QRect& area) {
            platform::render::paintAxesObject(p, axes, area.size());
        });
        front_ = std::make_unique<platform::qt::QtFrontend>();
        app::registerAll();
        if (const char* dir = std::getenv("TOVRA_SHOTS")) shots_ = dir;
    }
    void TearDown() override {
        g::resetAll();
        front_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::qt::QtFrontend::setAxesPainter(nullptr);
        QtWindowsTest::TearDown();
    }

    // The distinct colours of the window's picture, with the share of
    // pixels that are not the window's background.
    std::size_t look(g::Handle f, const std::string& name) {
        QCoreApplication::processEvents();
        const QImage shot = front_->grab(f);
        EXPECT_FALSE(shot.isNull()) << name;
        std::set<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) seen.insert(shot.pixel(x, y));
        if (!shots_.empty()) platform::render::savePng(shot, (std::filesystem::path(shots_) / (name + ".png")).string());
        return seen.size();
    }

    std::unique_ptr<platform::qt::QtFrontend> front_;
    std::string shots_;
};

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
    const g::Handle w = gui::openWindow("aperture");
    ASSERT_NE(w, 0);
    EXPECT_GE(look(w, "aperture_currents"), 20u);
    ASSERT_TRUE(g::events::press(gui::findInFigure(w, "ap_plot_amP")));
    EXPECT_GE(look(w, "aperture_phase_error"), 20u);
    ASSERT_TRUE(g::events::choose(gui::findInFigure(w, "ap_SelectAperture"), 3));
    ASSERT_TRUE(g::events::press(gui::findInFigure(w, "ap_plot_currents")));
    EXPECT_GE(look(w, "aperture_patch_currents"), 20u);
}

} // namespace
