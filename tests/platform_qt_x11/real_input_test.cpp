// The Qt front end on a real X server (an Xvfb of the test's own), with the
// user's input made as a user makes it: queued by the window system while
// a computation holds the program's thread. Events sent to a widget
// directly (QTest, sendEvent) take a road no user takes and cannot show
// what becomes of input waiting in the queue.
#include "../platform/demo_window.hpp"
#include "../support/qt_runtime_folder.hpp"
#include "tovra_paths.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"
#include "platform/qt/frontend.hpp"

#include "../support/xvfb.hpp"
#include "x_client.hpp"

#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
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
        testsupport::removeQtsRuntimeFolderAtTheEnd();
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

    // The OK button of a message box the front end shows for `box`.
    QWidget* boxButton(g::Handle box) {
        auto* m = qobject_cast<QMessageBox*>(front->dialog(box));
        return m ? m->button(QMessageBox::Ok) : nullptr;
    }
    // Moves the progress `moves` times, 10 ms apart.
    static void compute(platform::ProgressScope& scope, int moves) {
        for (int i = 1; i <= moves; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            scope.update(double(i) / moves);
        }
    }

    std::unique_ptr<qt::QtFrontend> front;
    std::unique_ptr<xtest::Client> x;
};

// What the callbacks of a window did: how often OK's computation ran, how
// often a run started inside another, and how often another control's
// callback ran.
struct Callbacks {
    int runs = 0;
    int depth = 0;
    int nested = 0;
    int other = 0;
    bool returned = false;

    // OK runs `body` (the computation) and `toggle` notes its run.
    void install(g::Handle fig, std::function<void()> body) {
        platform::functions().add(
            platform::FunctionEntry{"x_other", platform::kVarargs, 0, [this](int, const platform::Args&) {
                                        ++other;
                                        return platform::Results{};
                                    }});
        platform::functions().add(
            platform::FunctionEntry{"x_compute", platform::kVarargs, 0, [this, body](int, const platform::Args&) {
                                        ++runs;
                                        if (depth++ > 0) ++nested;
                                        body();
                                        --depth;
                                        returned = true;
                                        return platform::Results{};
                                    }});
        g::set(g::guidata(fig).field("ok").scalar(), "Callback", Value("x_compute"));
        g::set(g::guidata(fig).field("toggle").scalar(), "Callback", Value("x_other"));
    }
};

// The user clicks another control of the computing window and OK again,
// and the OK of a box left open over another window, while the
// computation moves its progress or in its last long step (no move, then
// the result shown with the event loop running). Nothing of it acts, then
// or afterwards, whatever box is open: OK's computation runs once and never
// inside itself, no other callback runs. Input made once the callback has
// returned works at once.
struct AfterwardsCase {
    const char* name;
    bool boxLeftOpen;  // a window-modal box open over another window of the program
    bool afterLastMove; // the clicks come in a long step after the last progress move
    friend void PrintTo(const AfterwardsCase& c, std::ostream* os) { *os << c.name; }
};

class InputDuringAComputation : public RealInput, public ::testing::WithParamInterface<AfterwardsCase> {};

TEST_P(InputDuringAComputation, RunsNoCallback) {
    const AfterwardsCase c = GetParam();
    const g::Handle fig = openDemo();
    const g::Handle otherFig = g::figure({Value("Name"), Value("Lobe window"), Value("Position"),
                                          Value::row({600, 200, 400, 300})});
    QWidget* otherWin = front->window(otherFig);
    ASSERT_TRUE(otherWin && QTest::qWaitForWindowExposed(otherWin));
    g::Handle box = 0;
    if (c.boxLeftOpen) {
        box = gui::errordlg("Interpolation needs two points.", "Interpolation", otherFig);
        ASSERT_TRUE(front->dialog(box) && QTest::qWaitForWindowExposed(front->dialog(box)));
        ASSERT_TRUE(front->dialog(box)->isModal()) << "the box is modal to its window";
    }
    QWidget* ok = control(fig, "ok");
    QWidget* other = control(fig, "toggle");
    QWidget* boxOk = box ? boxButton(box) : nullptr;
    ASSERT_TRUE(ok && other && (!box || boxOk));

    Callbacks cb;
    auto clicks = [&] {
        // Once: a run inside a run must not click again.
        if (cb.runs > 1) return;
        click(other);
        click(ok);
        if (boxOk) click(boxOk);
        x->sync();
    };
    cb.install(fig, [&] {
        {
            platform::ProgressScope scope("Calculating near fields");
            if (c.afterLastMove) {
                compute(scope, 10);
                clicks();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                clicks();
                compute(scope, 40);
            }
        }
        gui::pause(0.2);
    });

    click(ok);
    ASSERT_TRUE(waitFor([&] { return cb.returned; })) << "OK's computation never ended";
    QTest::qWait(300);
    EXPECT_EQ(cb.runs, 1) << "a second click on OK started a second computation";
    EXPECT_EQ(cb.nested, 0) << "OK's computation ran inside itself";
    EXPECT_EQ(cb.other, 0) << "a click on another control during the computation ran its callback";

    // Input works again the moment the callback has returned.
    click(other);
    EXPECT_TRUE(waitFor([&] { return cb.other == 1; }, 3)) << "a click after the computation did nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, InputDuringAComputation,
                         ::testing::Values(AfterwardsCase{"NoBoxBetweenMoves", false, false},
                                           AfterwardsCase{"BoxLeftOpenBetweenMoves", true, false},
                                           AfterwardsCase{"NoBoxAfterTheLastMove", false, true},
                                           AfterwardsCase{"BoxLeftOpenAfterTheLastMove", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box the computation raises (a message it shows, modal to the computing
// window or to the whole program) takes the user's click on its OK while
// the computation runs, also where a window manager keeps the progress
// dialog over the program's windows (the box is not under it).
struct RaisedBoxCase {
    const char* name;
    bool applicationModal;
    bool windowManager;
    friend void PrintTo(const RaisedBoxCase& c, std::ostream* os) { *os << c.name; }
};

class ABoxTheComputationRaises : public RealInput, public ::testing::WithParamInterface<RaisedBoxCase> {};

TEST_P(ABoxTheComputationRaises, TakesItsClick) {
    std::optional<xtest::WindowManager> wm;
    if (GetParam().windowManager) {
        wm.emplace(RealX::server->display());
        if (!wm->running()) GTEST_SKIP() << "no window manager: openbox could not be started";
    }
    const g::Handle fig = openDemo();
    Callbacks cb;
    bool shown = false;
    bool dismissed = false;
    cb.install(fig, [&] {
        platform::ProgressScope scope("Calculating near fields");
        compute(scope, 3);
        const g::Handle box = GetParam().applicationModal ? gui::msgbox("Half way.", "Near field")
                                                          : gui::errordlg("Half way.", "Near field", fig);
        QWidget* w = front->dialog(box);
        shown = w && QTest::qWaitForWindowExposed(w);
        QWidget* boxOk = boxButton(box);
        if (!shown || !boxOk) return;
        click(boxOk);
        QElapsedTimer t;
        t.start();
        while (g::isHandle(box) && t.elapsed() < 3000) compute(scope, 1);
        dismissed = !g::isHandle(box);
    });
    click(control(fig, "ok"));
    ASSERT_TRUE(waitFor([&] { return cb.returned; })) << "OK's computation never ended";
    ASSERT_TRUE(shown) << "the box was never shown";
    EXPECT_TRUE(dismissed) << "the click on the box's OK was lost";
    EXPECT_EQ(cb.runs, 1);
    EXPECT_EQ(cb.other, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ABoxTheComputationRaises,
                         ::testing::Values(RaisedBoxCase{"ModalToItsWindow", false, false},
                                           RaisedBoxCase{"ApplicationModal", true, false},
                                           RaisedBoxCase{"ModalToItsWindowUnderAWindowManager", false, true},
                                           RaisedBoxCase{"ApplicationModalUnderAWindowManager", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a window manager, a click on the title bar of another window of
// the program during a computation (the manager raises that window and
// activates it) never covers the progress dialog: it stays above every
// window of the program, as the manager stacks them, until the end.
TEST_F(RealInput, UnderAWindowManagerTheProgressDialogStaysOnTop) {
    xtest::WindowManager wm(RealX::server->display());
    if (!wm.running()) GTEST_SKIP() << "no window manager: openbox could not be started";
    const g::Handle fig = openDemo();
    const g::Handle mainFig = g::figure({Value("Name"), Value("Main window"), Value("Position"),
                                         Value::row({300, 150, 600, 450})});
    QWidget* win = front->window(fig);
    QWidget* mainWin = front->window(mainFig);
    ASSERT_TRUE(win && mainWin && QTest::qWaitForWindowExposed(mainWin));
    int tx = 0, ty = 0;
    ASSERT_TRUE(waitFor([&] { return x->titleBarPoint(mainWin->winId(), tx, ty); }, 5)) << "the window was not framed";

    Callbacks cb;
    int samples = 0;
    int covered = 0;
    bool raised = false;
    cb.install(fig, [&] {
        platform::ProgressScope scope("Calculating near fields");
        QProgressDialog* pd = progressDialog();
        if (!pd) return;
        const unsigned long dialog = pd->winId();
        const std::vector<unsigned long> program{win->winId(), mainWin->winId()};
        auto onTop = [&] {
            const auto s = x->managedStack();
            const auto d = std::find(s.begin(), s.end(), dialog);
            if (d == s.end()) return false;
            for (unsigned long w : program)
                if (std::find(d, s.end(), w) != s.end()) return false;
            return true;
        };
        auto look = [&] {
            x->sync();
            const auto s = x->managedStack();
            // The manager has taken the click once the main window is over
            // the one that started the computation.
            const auto m = std::find(s.begin(), s.end(), mainWin->winId());
            const auto w = std::find(s.begin(), s.end(), win->winId());
            if (m != s.end() && w != s.end() && m > w) raised = true;
            ++samples;
            if (!onTop()) ++covered;
        };
        x->click(tx, ty);
        x->sync();
        // A long step first, in which nothing of the program runs, then
        // steps that move the progress.
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            look();
        }
        for (int i = 1; i <= 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            scope.update(i / 100.0);
            look();
        }
    });
    click(control(fig, "ok"));
    ASSERT_TRUE(waitFor([&] { return cb.returned; })) << "OK's computation never ended";
    ASSERT_GT(samples, 0) << "no progress dialog";
    EXPECT_TRUE(raised) << "the title-bar click did not bring the main window to the front";
    EXPECT_EQ(covered, 0) << "of " << samples
                          << " looks at the stacking, the progress dialog was under a window of the program";
}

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
    EXPECT_EQ(transientFor, x->root()) << "the progress dialog is transient for all the windows of the program";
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
