// The program with the Qt front end on the offscreen platform: the real
// event loop and modal waits.
#include "app/main_window.hpp"
#include "app/tovra.hpp"

#include "platform/graphics/events.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/program.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/registry.hpp"

#include "qt_application.hpp"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace g = platform::graphics;
using platform::Value;

namespace {


// Presses a control of the window tagged `figureTag` as soon as that window
// is open (checked from the running event loop, modal waits included).
// Runs `step` from the event loop every 20 ms until it returns true. The
// timer belongs to the application and deletes itself, so nothing outlives
// the test.
void pollUntil(std::function<bool()> step) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
        // Stopped while the step runs: a step may open a modal wait, whose
        // event loop must not run the step again.
        timer->stop();
        if (step()) timer->deleteLater();
        else timer->start();
    });
    timer->start();
}

// Presses a control of the window tagged `figureTag` as soon as that window
// is open (checked from the running event loop, modal waits included).
void pressWhenOpen(const std::string& figureTag, const std::string& control) {
    pollUntil([figureTag, control] {
        for (g::Handle f : g::figures()) {
            if (g::get(f, "Tag").str() == figureTag) {
                g::events::press(platform::gui::findInFigure(f, control));
                return true;
            }
        }
        return false;
    });
}

class QtProgramTest : public apptest::QtWindowsTest {
protected:
    void SetUp() override {
        QtWindowsTest::SetUp();
        app::registerTovra();
    }
    int run(platform::qt::QtFrontend& front, std::ostream& report) {
        const char* argv[] = {"tovra"};
        return platform::runProgram(1, argv, {[&] { front.runUntilNoFigures(); }}, report);
    }
};

} // namespace

TEST_F(QtProgramTest, DecliningTheDisclaimerEndsTheProgram) {
    platform::qt::QtFrontend front;
    bool mainWasHidden = false;
    QTimer::singleShot(0, [&] { mainWasHidden = g::get(app::mainWindow(), "Visible").str() == "off"; });
    pressWhenOpen("ventana_disclaimer", "pushbutton2");
    std::ostringstream report;
    EXPECT_EQ(run(front, report), 0);
    EXPECT_TRUE(mainWasHidden);
    EXPECT_TRUE(g::figures().empty());
    EXPECT_EQ(report.str(), "");
}

TEST_F(QtProgramTest, AcceptedDisclaimerShowsTheMainWindowUntilTheUserLeaves) {
    platform::qt::QtFrontend front;
    pressWhenOpen("ventana_disclaimer", "pushbutton1");
    // Once the main window is up, leave through the exit button and the
    // exit question.
    QImage shot;
    pollUntil([&] {
        const g::Handle m = app::mainWindow();
        if (!m || !front.window(m)) return false;
        shot = front.grab(m);
        pressWhenOpen("exit", "Yes_exit");
        g::events::press(platform::gui::findInFigure(m, "exit_tovra"));
        return true;
    });
    std::ostringstream report;
    EXPECT_EQ(run(front, report), 0);
    EXPECT_TRUE(g::figures().empty());
    ASSERT_FALSE(shot.isNull());
    // The client area of the layout, with the menu bar above it.
    EXPECT_EQ(shot.width(), 800);
    EXPECT_GE(shot.height(), 560);
}
