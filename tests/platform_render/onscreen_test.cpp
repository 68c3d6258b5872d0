// The renderer in the real windows of the Qt front end: what the plotting
// calls make shows in the window, and the mouse over it reads back the data.
#include "platform/graphics/graphics.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"
#include "platform/render/view.hpp"
#include "platform/qt/frontend.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace g = platform::graphics;
namespace pl = platform::plotting;
namespace r = platform::render;
using platform::Value;

namespace {

// Drives plotting calls through a live Qt front end and checks the resulting window by sampling
// pixels or by sending mouse events to it. Each test starts from an empty object model, one figure
// and one axes, built in SetUp once the model is connected and the axes painter installed. Window
// changes and repaints are handled in the Qt event loop, so events are processed before a window
// is grabbed or clicked. The figure is 500 by 500 pixels and the axes take the middle 80 percent,
// so the box spans pixels 50 to 450 both ways, and the fixed coordinates in the tests depend on
// this.
class OnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        r::connectObjectModel();
        // Only the size of the area is handed on, so the painting is relative to the painter's own
        // origin.
        platform::qt::QtFrontend::setAxesPainter(
            [](QPainter& p, g::Handle ax, const QRect& area) { r::paintAxesObject(p, ax, area.size()); });
        front = std::make_unique<platform::qt::QtFrontend>();
        fig = g::figure({Value("Position"), Value::row({50, 50, 500, 500}), Value("MenuBar"), Value("none")});
        ax = g::gca();
        g::set(ax, "Position", Value::row({0.1, 0.1, 0.8, 0.8}));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        g::resetAll();
        front.reset();
        QCoreApplication::processEvents();
        // The painter is set on the class, not on the instance, so it would outlast this front end
        // and reach later tests.
        platform::qt::QtFrontend::setAxesPainter(nullptr);
    }
    // The figure's client area (without a menu bar) as an image.
    QImage picture() {
        QCoreApplication::processEvents();
        QImage img = front->grab(fig);
        auto* win = qobject_cast<QMainWindow*>(front->window(fig));
        // The grab covers the whole window, so a menu bar that is not hidden would shift every
        // sampled row down by its height.
        const int menu = win && !win->menuBar()->isHidden() ? win->menuBar()->height() : 0;
        return img.copy(0, menu, img.width(), img.height() - menu);
    }

    std::unique_ptr<platform::qt::QtFrontend> front;
    double fig = 0, ax = 0;
};

// The margins let an antialiased red through but reject the white background and black text.
bool isRed(QColor c) { return c.red() > 170 && c.green() < 100 && c.blue() < 100; }

} // namespace

TEST_F(OnScreen, ARedLineShowsInTheWindowWhereItsDataSays) {
    pl::plot(ax, {Value::row({1, 9}), Value::row({2, 2}), Value("r"), Value("LineWidth"), Value(2.0)});
    // Fixed limits make the pixels predictable: 400 pixels for 10 units is 40 per unit, so y = 2
    // lies 80 above the bottom at 450, in row 370.
    pl::axis(ax, {Value::row({0, 10, 0, 10})});
    pl::title(ax, Value("Far Field"), {Value("FontWeight"), Value("bold")});
    const QImage img = picture();
    ASSERT_EQ(img.size(), QSize(500, 500));
    EXPECT_TRUE(isRed(img.pixelColor(250, 370)));
    EXPECT_FALSE(isRed(img.pixelColor(250, 250)));
    // Tick labels below the box and the title above it are drawn too: the
    // axes' picture is not cut at its Position.
    int dark = 0;
    // Starts just below the box edge at 450, so that the edge itself is not counted as label text.
    for (int y = 452; y < 475; ++y)
        for (int x = 40; x < 460; ++x)
            if (img.pixelColor(x, y).lightness() < 100) ++dark;
    EXPECT_GT(dark, 20);
    // A change of the data redraws the window.
    const Value h = g::findobj({Value(ax), Value("Type"), Value("line")});
    g::set(h, "YData", Value::row({8, 8}));
    const QImage moved = picture();
    EXPECT_FALSE(isRed(moved.pixelColor(250, 370)));
    EXPECT_TRUE(isRed(moved.pixelColor(250, 130)));
}

TEST_F(OnScreen, TheMouseOverTheWindowSetsCurrentPoint) {
    pl::plot(ax, {Value::row({0, 10}), Value::row({0, 10}), Value("k")});
    pl::axis(ax, {Value::row({0, 10, 0, 10})});
    QCoreApplication::processEvents();
    auto* win = qobject_cast<QMainWindow*>(front->window(fig));
    ASSERT_NE(win, nullptr);
    QWidget* canvas = win->centralWidget();
    ASSERT_NE(canvas, nullptr);
    // Data (2.5, 7.5) is drawn at (150, 150) of the client area.
    QTest::mouseMove(canvas, QPoint(150, 150));
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(150, 150));
    const Value cp = g::get(ax, "CurrentPoint");
    // Indices start at 1. The tolerance of 0.05 units is two pixels.
    EXPECT_NEAR(cp(1, 1), 2.5, 0.05);
    EXPECT_NEAR(cp(1, 2), 7.5, 0.05);
}

TEST_F(OnScreen, AColourBarShowsBesideItsAxes) {
    pl::patch(ax, {Value("Vertices"), Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Value("Faces"), Value::row({1, 2, 3}),
                   Value("FaceVertexCData"), Value::column({0, 1, 2}), Value("FaceColor"), Value("interp")});
    const double bar = pl::colorbar(ax);
    const Value pos = g::positionIn(bar, "normalized");
    const QImage img = picture();
    const int x = static_cast<int>((pos(1) + pos(3) / 2) * 500);
    // Position counts up from the bottom and image rows count down, hence the 1 minus. A bar with
    // bottom 0.2 and height 0.5 is sampled at rows 153 and 397, three pixels inside its ends to
    // miss the border.
    const QColor top = img.pixelColor(x, static_cast<int>((1 - pos(2) - pos(4)) * 500) + 3);
    const QColor bottom = img.pixelColor(x, static_cast<int>((1 - pos(2)) * 500) - 3);
    EXPECT_GT(top.red(), 100);
    EXPECT_LT(top.blue(), 40);
    EXPECT_GT(bottom.blue(), 100);
    EXPECT_LT(bottom.red(), 40);
}
