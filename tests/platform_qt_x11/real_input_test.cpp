// The Qt front end on a real X server (an Xvfb of the test's own), with the
// user's input made as a user makes it: queued by the window system while
// a computation holds the program's thread. Events sent to a widget
// directly (QTest, sendEvent) take a road no user takes and cannot show
// what becomes of input waiting in the queue.
#include "../platform/demo_window.hpp"
#include "tovra_paths.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"
#include "platform/qt/frontend.hpp"

#include "../support/xvfb.hpp"
#include "x_client.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

// The system's font and message-bus libraries keep what they set up once for
// the whole process and never free it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace qt = platform::qt;
using platform::Value;

// One X server and one application on it for the whole test program; the
// application goes before the server, and both before Qt's own globals.
class RealX : public ::testing::Environment {
public:
    void SetUp() override {
        server = std::make_unique<testsupport::Xvfb>();
        if (!server->started()) return;
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "tovra_platform_qt_x11_tests";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        server.reset();
    }
    static inline std::unique_ptr<testsupport::Xvfb> server;
    static inline QApplication* app = nullptr;
};

const bool kRealXRegistered = (::testing::AddGlobalTestEnvironment(new RealX), true);

// Notes the close events that reach a window, and whether a computation
// was running when each came.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(QWidget* w) { w->installEventFilter(this); }
    int during = 0;
    int total = 0;
    bool computing = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            ++total;
            if (computing) ++during;
        }
        return false;
    }
};

class RealInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealX::app) GTEST_SKIP() << "no X server: Xvfb could not be started";
        g::resetAll();
        gui::setLayoutDirectory(std::filesystem::path(TOVRA_FIXTURES_DIR) / "layouts");
        demo::registerDemo();
        demo::log() = demo::Log{};
        front = std::make_unique<qt::QtFrontend>();
        x = std::make_unique<xtest::Client>(RealX::server->display());
        ASSERT_TRUE(x->ok()) << "no XTEST extension on " << RealX::server->display();
    }
    void TearDown() override {
        if (!RealX::app) return;
        g::resetAll();
        front.reset();
        QCoreApplication::processEvents();
        g::setCallbackErrorHandler(nullptr);
    }
    g::Handle openDemo() {
        const g::Handle fig = platform::functions().call("demo", 1, {})[0].scalar();
        QWidget* win = front->window(fig);
        EXPECT_TRUE(win && QTest::qWaitForWindowExposed(win));
        return fig;
    }
    QWidget* control(g::Handle fig, const char* tag) { return front->widget(g::guidata(fig).field(tag).scalar()); }
    // A click where a user clicks: through the X server, at the widget's
    // middle on the screen.
    void click(QWidget* w) {
        const QPoint p = w->mapToGlobal(w->rect().center());
        x->click(p.x(), p.y());
        x->sync();
    }
    QProgressDialog* progressDialog() {
        const auto bars = gui::openWaitbars();
        return bars.empty() ? nullptr : qobject_cast<QProgressDialog*>(front->dialog(bars.back()));
    }
    // Runs the event loop until `done` holds or `seconds` have gone.
    static bool waitFor(const std::function<bool()>& done, int seconds = 10) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < seconds * 1000) QTest::qWait(10);
        return done();
    }

    std::unique_ptr<qt::QtFrontend> front;
    std::unique_ptr<xtest::Client> x;
};

// While a computation runs inside OK's callback, the user clicks another
// button, clicks OK again and closes the window. None of it may act once
// the computation is over: the clicks are dropped (the other callback never
// runs, the computation runs once) and the close is answered once, after
// the callback has shown its result, with the window's own close request.
TEST_F(RealInput, InputDuringAComputationDoesNotActAfterwards) {
    const g::Handle fig = openDemo();
    QWidget* win = front->window(fig);
    ASSERT_NE(win, nullptr);
    QWidget* ok = control(fig, "ok");
    QWidget* other = control(fig, "toggle");
    ASSERT_TRUE(ok && other);
    CloseWatch closes(win);

    int runs = 0;
    int otherRuns = 0;
    bool shown = false;
    long closeRequestsBeforeShown = -1;
    unsigned long transientFor = 0;
    unsigned long starter = 0;
    platform::functions().add(platform::FunctionEntry{"x_other", platform::kVarargs, 0, [&](int, const platform::Args&) {
                                                          ++otherRuns;
                                                          return platform::Results{};
                                                      }});
    platform::functions().add(platform::FunctionEntry{
        "x_compute", platform::kVarargs, 0, [&](int, const platform::Args&) {
            ++runs;
            {
                platform::ProgressScope scope("Calculating near fields");
                closes.computing = true;
                click(other);
                click(ok);
                x->closeRequest(win->winId());
                x->sync();
                // Computes, reporting progress, until the program has taken
                // the close request (sent last) from the window system, and
                // with it the clicks before it; at most a few seconds.
                QElapsedTimer t;
                t.start();
                for (int i = 0; (closes.during == 0 || i < 20) && t.elapsed() < 4000; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    scope.update(std::min(1.0, i / 200.0));
                }
                closes.computing = false;
                if (QProgressDialog* pd = progressDialog()) transientFor = x->transientFor(pd->winId());
                starter = win->winId();
            }
            // The result is shown with the event loop running, as the
            // analysis windows' OK does (a pause, then the graphics window).
            gui::pause(0.3);
            const auto& calls = demo::log().calls;
            closeRequestsBeforeShown = std::count(calls.begin(), calls.end(), "close");
            shown = true;
            return platform::Results{};
        }});
    g::set(g::guidata(fig).field("ok").scalar(), "Callback", Value("x_compute"));
    g::set(g::guidata(fig).field("toggle").scalar(), "Callback", Value("x_other"));

    click(ok);
    ASSERT_TRUE(waitFor([&] { return shown; })) << "OK's computation never ended";
    EXPECT_GT(closes.during, 0) << "the close request reached the program during the computation";
    EXPECT_TRUE(waitFor([&] { return !g::isHandle(fig); }, 3)) << "the close request was never answered";
    QTest::qWait(300);

    EXPECT_EQ(runs, 1) << "a second click on OK started a second computation";
    EXPECT_EQ(otherRuns, 0) << "a click on another button during the computation ran its callback";
    EXPECT_EQ(closeRequestsBeforeShown, 0) << "the close request ran before the result was shown";
    const auto& calls = demo::log().calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "close"), 1) << "the close request is answered once";
    EXPECT_EQ(transientFor, starter) << "the progress dialog is transient for the window that started the computation";
}

// Another window of the program brought to the front during a computation
// (its title bar clicked: the window manager raises it and gives it the
// focus) does not hide the progress: the dialog, and the window that
// started the computation under it, come back over it.
TEST_F(RealInput, TheProgressDialogComesBackOverAWindowBroughtToTheFront) {
    const g::Handle fig = openDemo();
    QWidget* win = front->window(fig);
    const g::Handle otherFig = g::figure({Value("Name"), Value("Other window"), Value("Position"),
                                          Value::row({60, 200, 500, 400})});
    QWidget* other = front->window(otherFig);
    ASSERT_TRUE(win && other && QTest::qWaitForWindowExposed(other));

    auto above = [this](unsigned long upper, unsigned long lower) {
        const auto s = x->stack();
        const auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
        return u != s.end() && l != s.end() && u > l;
    };
    bool covered = false;
    bool dialogOnTop = false;
    bool starterOverOther = false;
    platform::functions().add(platform::FunctionEntry{
        "x_compute", platform::kVarargs, 0, [&](int, const platform::Args&) {
            platform::ProgressScope scope("Calculating near fields");
            QProgressDialog* pd = progressDialog();
            if (!pd) return platform::Results{};
            const unsigned long dialog = pd->winId();
            x->bringToFront(other->winId());
            x->sync();
            covered = above(other->winId(), dialog);
            QElapsedTimer t;
            t.start();
            for (int i = 0; t.elapsed() < 3000; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                scope.update(std::min(1.0, i / 300.0));
                x->sync();
                dialogOnTop = above(dialog, other->winId());
                starterOverOther = above(win->winId(), other->winId());
                if (dialogOnTop && starterOverOther && i >= 20) break;
            }
            return platform::Results{};
        }});
    g::set(g::guidata(fig).field("ok").scalar(), "Callback", Value("x_compute"));
    click(control(fig, "ok"));
    ASSERT_TRUE(waitFor([&] { return gui::openWaitbars().empty() && (covered || dialogOnTop); }));
    EXPECT_TRUE(covered) << "the other window was not brought over the progress dialog";
    EXPECT_TRUE(dialogOnTop) << "the progress dialog stayed under the window brought to the front";
    EXPECT_TRUE(starterOverOther) << "the window that started the computation stayed under the other";
}

// The progress dialog is on the screen, drawn, before the computation
// holds the thread: a computation whose first step is long would
// otherwise show an empty frame until that step ends. What the X server
// shows of the dialog right after it opened, with no move of its bar yet,
// against the dialog's own drawing.
TEST_F(RealInput, TheProgressDialogIsDrawnBeforeTheComputationGoesOn) {
    const g::Handle fig = openDemo();
    double drawn = -1;
    bool ran = false;
    platform::functions().add(platform::FunctionEntry{
        "x_compute", platform::kVarargs, 0, [&](int, const platform::Args&) {
            ran = true;
            platform::ProgressScope scope("Calculating near fields");
            QProgressDialog* pd = progressDialog();
            if (!pd) return platform::Results{};
            // The computation holds the thread from here: nothing is
            // processed while the screen is read.
            int w = 0, h = 0;
            const auto shown = x->pixels(pd->winId(), w, h);
            const QImage own = pd->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (shown.empty() || w != own.width() || h != own.height()) return platform::Results{};
            std::size_t same = 0;
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < w; ++c)
                    if ((own.pixel(c, y) & 0xffffffu) == shown[std::size_t(y) * std::size_t(w) + std::size_t(c)]) ++same;
            drawn = double(same) / double(shown.size());
            return platform::Results{};
        }});
    g::set(g::guidata(fig).field("ok").scalar(), "Callback", Value("x_compute"));
    click(control(fig, "ok"));
    ASSERT_TRUE(waitFor([&] { return ran && gui::openWaitbars().empty(); })) << "OK's computation never ran";
    EXPECT_GE(drawn, 0.95) << "share of the dialog's pixels on the screen that are its own drawing";
}

} // namespace
