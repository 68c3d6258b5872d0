#include "../platform/demo_window.hpp"
#include "../support/qt_runtime_folder.hpp"
#include "tovra_paths.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/progress.hpp"
#include "platform/qt/ending_signals.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/qt/image.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QFontMetrics>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "../support/print_value.hpp"
#include "../support/window_system_close.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

// The system's font library keeps a cache it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace qt = platform::qt;
using platform::Value;

// The screen as it stands (every window on it), kept when TOVRA_SHOTS names
// a folder.
void keepScreen(const std::string& name) {
    const char* dir = std::getenv("TOVRA_SHOTS");
    if (!dir) return;
    QCoreApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    shot.save(QString::fromStdString((std::filesystem::path(dir) / (name + ".png")).string()));
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "tovra_platform_qt_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics go first at process exit.
    static QApplication* a = (testsupport::removeQtsRuntimeFolderAtTheEnd(), new QApplication(argc, argv));
    return *a;
}

class QtFront : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        g::resetAll();
        gui::setLayoutDirectory(std::filesystem::path(TOVRA_FIXTURES_DIR) / "layouts");
        demo::registerDemo();
        demo::log() = demo::Log{};
        front = std::make_unique<qt::QtFrontend>();
    }
    void TearDown() override {
        g::resetAll();
        front.reset();
        QCoreApplication::processEvents();
        g::setCallbackErrorHandler(nullptr);
    }
    g::Handle openDemo() {
        const g::Handle fig = platform::functions().call("demo", 1, {})[0].scalar();
        QCoreApplication::processEvents();
        return fig;
    }
    g::Handle tag(g::Handle fig, const char* t) { return g::guidata(fig).field(t).scalar(); }
    template <typename W>
    W* widget(g::Handle h) {
        auto* w = qobject_cast<W*>(front->widget(h));
        EXPECT_NE(w, nullptr);
        return w;
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<qt::QtFrontend> front;
};

TEST_F(QtFront, AFigureBecomesAWindowWithAWidgetPerControl) {
    const g::Handle fig = openDemo();
    auto* win = qobject_cast<QMainWindow*>(front->window(fig));
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->windowTitle().toStdString(), "Figure 1: Demo window");
    EXPECT_EQ(win->centralWidget()->size(), QSize(440, 320));

    // Lower-left pixel positions, y up, map onto the client area.
    auto* ok = widget<QPushButton>(tag(fig, "ok"));
    EXPECT_EQ(ok->geometry(), QRect(319, 320 - 19 - 28, 90, 28));
    EXPECT_EQ(ok->text().toStdString(), "OK");
    EXPECT_EQ(widget<QLabel>(tag(fig, "label"))->text().toStdString(), "Two\nlines");
    EXPECT_EQ(widget<QComboBox>(tag(fig, "choice"))->count(), 3);
    EXPECT_EQ(widget<QListWidget>(tag(fig, "items"))->count(), 3);
    EXPECT_EQ(widget<QLineEdit>(tag(fig, "entry"))->text().toStdString(), "1.5");
    EXPECT_TRUE(widget<QRadioButton>(tag(fig, "radio_a"))->isChecked());
    EXPECT_FALSE(widget<QRadioButton>(tag(fig, "radio_a"))->autoExclusive());
    EXPECT_TRUE(widget<QPushButton>(tag(fig, "toggle"))->isCheckable());
    EXPECT_EQ(widget<QSlider>(tag(fig, "level"))->orientation(), Qt::Horizontal);
    EXPECT_FALSE(widget<QLabel>(tag(fig, "holder"))->isVisible()) << "hidden holders stay hidden";
    ASSERT_NE(front->widget(tag(fig, "axes1")), nullptr);
    EXPECT_EQ(win->menuBar()->actions().size(), 1);
}

TEST_F(QtFront, ClicksAndTypingRunTheCallbacksAndChangeTheModel) {
    const g::Handle fig = openDemo();
    auto& calls = demo::log().calls;
    calls.clear();
    auto* entry = widget<QLineEdit>(tag(fig, "entry"));
    entry->setFocus();
    entry->selectAll();
    QTest::keyClicks(entry, "2.5");
    QTest::keyClick(entry, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(g::get(tag(fig, "entry"), "String").str(), "2.5");
    EXPECT_EQ(g::get(tag(fig, "holder"), "UserData").scalar(), 2.5);

    click(widget<QPushButton>(tag(fig, "ok")));
    EXPECT_EQ(g::get(tag(fig, "label"), "String").str(), "2.5");
    EXPECT_EQ(widget<QLabel>(tag(fig, "label"))->text().toStdString(), "2.5") << "the widget follows the model";

    click(widget<QCheckBox>(tag(fig, "check")));
    EXPECT_EQ(g::get(tag(fig, "check"), "Value").scalar(), 1.0);
    click(widget<QRadioButton>(tag(fig, "radio_b")));
    EXPECT_EQ(g::get(tag(fig, "radio_a"), "Value").scalar(), 0.0);
    EXPECT_FALSE(widget<QRadioButton>(tag(fig, "radio_a"))->isChecked()) << "the window's code keeps the pair exclusive";
    EXPECT_TRUE(widget<QRadioButton>(tag(fig, "radio_b"))->isChecked());

    auto* combo = widget<QComboBox>(tag(fig, "choice"));
    emit combo->activated(2); // what a pick from the list sends
    EXPECT_EQ(g::get(tag(fig, "choice"), "Value").scalar(), 3.0);
    const std::vector<std::string> want{"entry", "ok", "check 1", "radio b", "choice 3"};
    EXPECT_EQ(calls, want);
}

TEST_F(QtFront, ASetFromCodeNeverRunsACallback) {
    const g::Handle fig = openDemo();
    demo::log().calls.clear();
    g::set(tag(fig, "check"), "Value", Value(1.0));
    g::set(tag(fig, "choice"), "Value", Value(7.0));
    g::set(tag(fig, "items"), "Value", Value(3.0));
    g::set(tag(fig, "level"), "Value", Value(50.0));
    g::set(tag(fig, "entry"), "String", Value("typed by code"));
    g::set(tag(fig, "toggle"), "Value", Value(1.0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(demo::log().calls.empty());
    EXPECT_TRUE(widget<QCheckBox>(tag(fig, "check"))->isChecked());
    EXPECT_EQ(widget<QComboBox>(tag(fig, "choice"))->currentIndex(), -1) << "an index beyond the list shows blank";
    EXPECT_EQ(g::get(tag(fig, "choice"), "Value").scalar(), 7.0);
    EXPECT_EQ(widget<QListWidget>(tag(fig, "items"))->currentRow(), 2);
    auto* slider = widget<QSlider>(tag(fig, "level"));
    EXPECT_EQ(slider->value(), slider->maximum()) << "only the drawn position is clamped";
    EXPECT_EQ(g::get(tag(fig, "level"), "Value").scalar(), 50.0);
    EXPECT_EQ(widget<QLineEdit>(tag(fig, "entry"))->text().toStdString(), "typed by code");
    EXPECT_TRUE(widget<QPushButton>(tag(fig, "toggle"))->isChecked());

    // Moving the slider is a user action: its callback runs.
    slider->setValue(slider->maximum() / 2);
    EXPECT_EQ(g::get(tag(fig, "level"), "Value").scalar(), 5.0);
    EXPECT_EQ(demo::log().calls, std::vector<std::string>{"level 5"});
}

TEST_F(QtFront, EnableStatesAndVisibility) {
    const g::Handle fig = openDemo();
    demo::log().calls.clear();
    const g::Handle ok = tag(fig, "ok");
    auto* button = widget<QPushButton>(ok);
    g::set(ok, "Enable", Value("Inactive"));
    EXPECT_TRUE(button->isEnabled()) << "inactive looks enabled";
    click(button);
    g::set(ok, "Enable", Value("OFF"));
    EXPECT_FALSE(button->isEnabled());
    click(button);
    EXPECT_TRUE(demo::log().calls.empty()) << "neither takes input";
    g::set(ok, "Enable", Value("on"));
    g::set(ok, "Visible", Value("off"));
    EXPECT_FALSE(button->isVisible());
    g::set(ok, "Visible", Value("on"), "Position", Value::row({11, 21, 50, 20}));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->geometry(), QRect(10, 320 - 20 - 20, 50, 20));
    EXPECT_TRUE(widget<QLineEdit>(tag(fig, "entry"))->isEnabled());
    g::set(tag(fig, "entry"), "Enable", Value("inactive"));
    EXPECT_TRUE(widget<QLineEdit>(tag(fig, "entry"))->isReadOnly());
}

TEST_F(QtFront, ADisabledControlReadsAsDisabledWhateverItsColours) {
    const g::Handle fig = openDemo();
    const g::Handle entry = tag(fig, "entry");
    g::set(entry, "ForegroundColor", Value::row({0, 0, 0}), "BackgroundColor", Value::row({1, 1, 1}));
    auto* edit = widget<QLineEdit>(entry);
    const QColor active = edit->palette().color(QPalette::Active, QPalette::Text);
    const QColor disabled = edit->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(active, QColor(Qt::black));
    EXPECT_NE(disabled, active);
    EXPECT_NE(disabled, QColor(Qt::white));
}

TEST_F(QtFront, MenusCarryCheckMarks) {
    const g::Handle fig = openDemo();
    auto* win = qobject_cast<QMainWindow*>(front->window(fig));
    ASSERT_NE(win, nullptr);
    QMenu* view = win->menuBar()->actions().at(0)->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title().toStdString(), "View");
    QAction* grid = view->actions().at(0);
    EXPECT_EQ(grid->text().toStdString(), "Grid");
    EXPECT_FALSE(grid->isChecked());
    // An item that is not checked draws no box at all.
    EXPECT_FALSE(grid->isCheckable());
    grid->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(g::get(tag(fig, "menu_grid"), "Checked").str(), "on");
    EXPECT_TRUE(grid->isCheckable());
    EXPECT_TRUE(grid->isChecked());
    g::set(tag(fig, "menu_grid"), "Checked", Value("off"));
    EXPECT_FALSE(grid->isChecked());
    EXPECT_FALSE(grid->isCheckable());
    g::set(tag(fig, "menu_grid"), "Enable", Value("off"));
    EXPECT_FALSE(grid->isEnabled());

    // New items appear once the event loop has run.
    g::create("uimenu", tag(fig, "menu_view"), {Value("Label"), Value("Box"), Value("Checked"), Value("on")});
    QCoreApplication::processEvents();
    view = win->menuBar()->actions().at(0)->menu();
    ASSERT_EQ(view->actions().size(), 2);
    EXPECT_TRUE(view->actions().at(1)->isChecked());
}

TEST_F(QtFront, MouseAndKeysReachTheFiguresHandlers) {
    const g::Handle fig = openDemo();
    std::vector<Value> points;
    platform::functions().add(platform::FunctionEntry{"qt_motion", 0, 0, [&](int, const platform::Args&) {
                                                          points.push_back(g::get(g::gcbf(), "CurrentPoint"));
                                                          return platform::Results{};
                                                      }});
    g::set(fig, "WindowButtonDownFcn", Value("qt_motion"));
    g::set(fig, "WindowButtonUpFcn", Value("qt_motion"));
    QWidget* canvas = qobject_cast<QMainWindow*>(front->window(fig))->centralWidget();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(4, 5));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(6, 7));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], Value::row({5, 315})) << "figure pixels from the lower left, y up";
    EXPECT_EQ(points[1], Value::row({7, 313}));

    demo::log().calls.clear();
    QTest::keyClick(front->window(fig), Qt::Key_Escape);
    QTest::keyClick(widget<QPushButton>(tag(fig, "ok")), Qt::Key_Return);
    EXPECT_EQ(demo::log().calls, (std::vector<std::string>{"key escape", "key return"}));
    EXPECT_EQ(qt::keyName(Qt::Key_Up, ""), "uparrow");
    EXPECT_EQ(qt::keyName(Qt::Key_A, "A"), "a");
}

TEST_F(QtFront, TheCloseBoxRunsTheCloseRequest) {
    const g::Handle fig = openDemo();
    QPointer<QWidget> win = front->window(fig);
    win->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(g::isHandle(fig));
    EXPECT_EQ(demo::log().calls.back(), "close");
    EXPECT_EQ(front->window(fig), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(win.isNull()) << "the window goes with its figure";

    // A close request that keeps the window keeps it on screen.
    const g::Handle keep = g::figure({Value("CloseRequestFcn"), Value("")});
    QCoreApplication::processEvents();
    front->window(keep)->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(g::isHandle(keep));
    EXPECT_TRUE(front->window(keep)->isVisible());
}

TEST_F(QtFront, AModalQuestionWaitsInANestedLoop) {
    QTimer::singleShot(0, [this] {
        const Value q = g::findall({Value("Tag"), Value("demo_question")});
        ASSERT_EQ(q.numel(), 1u);
        QWidget* w = front->window(q(1));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
        click(widget<QPushButton>(gui::findInFigure(q(1), "pushbutton2")));
    });
    const auto answer = platform::functions().call("demo_question", 1, {});
    EXPECT_EQ(answer.at(0).str(), "No");
    EXPECT_TRUE(g::findall({Value("Tag"), Value("demo_question")}).isEmpty());

    QTimer::singleShot(0, [this] {
        const Value q = g::findall({Value("Tag"), Value("demo_question")});
        QTest::keyClick(front->window(q(1)), Qt::Key_Escape);
    });
    EXPECT_EQ(platform::functions().call("demo_question", 1, {}).at(0).str(), "No");
}

TEST_F(QtFront, MessageDialogsAndWaitsOnThem) {
    const g::Handle e = gui::errordlg("Needs a value in Phi", "Error");
    QCoreApplication::processEvents();
    auto* box = qobject_cast<QMessageBox*>(front->dialog(e));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text().toStdString(), "Needs a value in Phi");
    EXPECT_EQ(front->window(e), nullptr) << "no figure window for a platform dialog";

    const g::Handle m = gui::msgbox("Please, recalculate", "Warning", "warn");
    auto* mbox = qobject_cast<QMessageBox*>(front->dialog(m));
    ASSERT_NE(mbox, nullptr);
    EXPECT_EQ(mbox->windowModality(), Qt::ApplicationModal);
    QTimer::singleShot(0, [mbox] { mbox->button(QMessageBox::Ok)->click(); });
    gui::uiwait(m);
    EXPECT_FALSE(g::isHandle(m)) << "OK ends the wait and the dialog";

    EXPECT_TRUE(g::close(e));
    QCoreApplication::processEvents();
    EXPECT_EQ(front->dialog(e), nullptr);
}

// A box raised by a window's callback is that window's: over it, modal to
// it and centred on it, also when the window is itself modal.
TEST_F(QtFront, ADialogIsParentedModalAndCentredOnItsWindow) {
    for (const char* style : {"normal", "modal"}) {
        const g::Handle fig = openDemo();
        g::set(fig, "WindowStyle", Value(style));
        QCoreApplication::processEvents();
        QWidget* win = front->window(fig);
        ASSERT_NE(win, nullptr);
        g::Handle box = 0;
        platform::functions().add(platform::FunctionEntry{"qt_refuse", 0, 0, [&](int, const platform::Args&) {
                                                              box = gui::errordlg("Diameter must be positive",
                                                                                  "Blocking Ellipse");
                                                              return platform::Results{};
                                                          }});
        g::set(tag(fig, "ok"), "Callback", Value("qt_refuse"));
        click(widget<QPushButton>(tag(fig, "ok")));
        auto* mb = qobject_cast<QMessageBox*>(front->dialog(box));
        ASSERT_NE(mb, nullptr) << style;
        EXPECT_EQ(mb->parentWidget(), win) << style;
        EXPECT_NE(mb->windowModality(), Qt::NonModal) << style;
        EXPECT_TRUE(mb->isVisible()) << style;
        const QPoint off = mb->frameGeometry().center() - win->frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 2) << style;
        EXPECT_LE(std::abs(off.y()), 2) << style;
        // The box outlives its window: the message is still there to read,
        // and its OK still ends a wait on it.
        g::close(fig);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        ASSERT_TRUE(g::isHandle(box)) << style;
        mb = qobject_cast<QMessageBox*>(front->dialog(box));
        ASSERT_NE(mb, nullptr) << style;
        EXPECT_TRUE(mb->isVisible()) << style;
        QTimer::singleShot(0, [mb] { mb->button(QMessageBox::Ok)->click(); });
        gui::uiwait(box);
        EXPECT_FALSE(g::isHandle(box)) << style;
    }
}

TEST_F(QtFront, TheProgressDialogRepaintsDuringACallback) {
    const g::Handle fig = openDemo();
    int seen = 0;
    int width = 0;
    std::string title;
    QWidget* owner = nullptr;
    platform::functions().add(platform::FunctionEntry{"qt_long", platform::kVarargs, 0, [&](int, const platform::Args&) {
                                                          platform::ProgressScope scope("Calculating PO fields");
                                                          for (int i = 1; i <= 4; ++i) {
                                                              scope.update(i / 4.0);
                                                              auto bars = gui::openWaitbars();
                                                              auto* pd = qobject_cast<QProgressDialog*>(
                                                                  front->dialog(bars.back()));
                                                              if (pd && pd->isVisible() && i == 2) keepScreen("qt_progress");
                                                              if (pd && pd->isVisible()) {
                                                                  seen = pd->value();
                                                                  title = pd->windowTitle().toStdString();
                                                                  owner = pd->parentWidget();
                                                                  width = pd->frameGeometry().width();
                                                              }
                                                          }
                                                          return platform::Results{};
                                                      }});
    g::set(tag(fig, "ok"), "Callback", Value("qt_long"));
    click(widget<QPushButton>(tag(fig, "ok")));
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(title, "Calculating PO fields") << "titled with its task";
    // The title fits: the width of its text in the title bar's bold font,
    // and room for the window's icon and buttons beside it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(title)) + 4 * bar);
    EXPECT_EQ(owner, front->window(fig));
    EXPECT_TRUE(gui::openWaitbars().empty());
    EXPECT_EQ(g::gcf(), fig) << "the progress dialog never became current";
}

// The title fits in the title bar a window manager draws: beside it an
// icon and three buttons (a window manager may show them whatever the
// dialog asks for) with their spacing, which under openbox's default theme
// took 4.4 of Qt's title-bar heights beyond the title's bold width (it cut
// "Calculating near fields" at 248 px, showed it whole from about 256), so
// 5; and the title in a font that may be a size larger than the program's
// bold (a tenth wider). The system's progress titles and a longer one.
TEST_F(QtFront, TheProgressDialogIsWideEnoughForItsTitle) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const char* title : {"Calculating PO fields", "Calculating far fields", "Calculating near fields",
                              "Calculating the currents on every surface of the reflector system"}) {
        const g::Handle h = gui::waitbar(0, title);
        QWidget* pd = front->dialog(h);
        ASSERT_NE(pd, nullptr) << title;
        EXPECT_EQ(pd->windowTitle().toStdString(), title);
        const double text = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(title));
        EXPECT_GE(pd->frameGeometry().width(), 1.1 * text + 5 * bar) << title << ": bar " << bar << ", text " << text;
        g::close(h);
    }
}

// A close box pressed while a computation runs inside a callback (the
// progress dialog repainting) is neither lost nor run in the middle of the
// computation: the close request runs once the computation is over.
TEST_F(QtFront, ACloseDuringAComputationRunsWhenItEnds) {
    const g::Handle fig = openDemo();
    QWidget* win = front->window(fig);
    ASSERT_NE(win, nullptr);
    testsupport::WindowSystemClose closeBox(win);
    std::vector<std::string> during;
    int otherClicks = 0;
    platform::functions().add(platform::FunctionEntry{"qt_other", platform::kVarargs, 0, [&](int, const platform::Args&) {
                                                          ++otherClicks;
                                                          return platform::Results{};
                                                      }});
    g::set(tag(fig, "toggle"), "Callback", Value("qt_other"));
    platform::functions().add(platform::FunctionEntry{"qt_long", platform::kVarargs, 0, [&](int, const platform::Args&) {
                                                          platform::ProgressScope scope("Calculating PO fields");
                                                          scope.update(0.25);
                                                          closeBox();
                                                          // The other controls take no input meanwhile.
                                                          QTest::mouseClick(widget<QPushButton>(tag(fig, "toggle")),
                                                                            Qt::LeftButton);
                                                          for (int i = 2; i <= 4; ++i) scope.update(i / 4.0);
                                                          during = demo::log().calls;
                                                          return platform::Results{};
                                                      }});
    g::set(tag(fig, "ok"), "Callback", Value("qt_long"));
    demo::log().calls.clear();
    click(widget<QPushButton>(tag(fig, "ok")));
    EXPECT_TRUE(during.empty()) << "the close request waited for the computation";
    EXPECT_EQ(otherClicks, 0);
    for (int i = 0; i < 50 && g::isHandle(fig); ++i) QTest::qWait(10);
    EXPECT_EQ(demo::log().calls, std::vector<std::string>{"close"}) << "the close was answered afterwards";
    EXPECT_FALSE(g::isHandle(fig));
}

// Tooltips are the model's, set before the window shows or after.
TEST_F(QtFront, TooltipsFollowTheModel) {
    const g::Handle fig = g::figure({Value("Visible"), Value("off")});
    const g::Handle early = g::create("uicontrol", fig, {Value("Style"), Value("checkbox"), Value("String"), Value("Box"),
                                                         Value("TooltipString"), Value("Set before the window shows")});
    g::set(fig, "Visible", Value("on"));
    QCoreApplication::processEvents();
    QWidget* box = front->widget(early);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toolTip().toStdString(), "Set before the window shows");

    g::set(early, "TooltipString", Value("Changed while shown"));
    EXPECT_EQ(box->toolTip().toStdString(), "Changed while shown");
    // Hovering shows it.
    const QPoint at(box->width() / 2, box->height() / 2);
    QHelpEvent hover(QEvent::ToolTip, at, box->mapToGlobal(at));
    QCoreApplication::sendEvent(box, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Changed while shown");
    QToolTip::hideText();

    g::set(early, "TooltipString", Value(""));
    EXPECT_TRUE(box->toolTip().isEmpty());
}

// Every new window can be reached by its title bar: a position the program
// gives beyond the screen's available area is pulled inside it (a window
// larger than the area keeps its top-left corner inside), and the figure's
// Position says where the window stands.
TEST_F(QtFront, NewWindowsStayOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const double sh = QGuiApplication::primaryScreen()->geometry().height();
    const double aw = area.width(), ah = area.height(), ar = area.right();
    struct Case {
        const char* what;
        double left, bottom, width, height;
    };
    const double top = sh + 1; // a bottom edge there puts the whole window above the screen
    const Case cases[] = {
        {"title bar above the screen", 200, sh - 250, 400, 300},
        {"left of the screen", -70, 200, 400, 300},
        {"right of the screen", ar - 100, 200, 400, 300},
        {"below the screen", 200, -250, 400, 300},
        {"entirely above", 100, top, 300, 200},
        {"larger than the screen", -40, -40, aw + 200, ah + 200},
    };
    for (const Case& c : cases) {
        const g::Handle fig = g::figure({Value("Visible"), Value("off"), Value("Units"), Value("pixels"), Value("Position"),
                                         Value::row({c.left, c.bottom, c.width, c.height})});
        g::set(fig, "Visible", Value("on"));
        QCoreApplication::processEvents();
        auto* win = qobject_cast<QMainWindow*>(front->window(fig));
        ASSERT_NE(win, nullptr) << c.what;
        const QRect frame = win->frameGeometry();
        EXPECT_TRUE(area.contains(frame.topLeft())) << c.what << ": top-left at " << frame.x() << ", " << frame.y();
        if (c.width < aw && c.height < ah) {
            EXPECT_TRUE(area.contains(frame)) << c.what << ": right/bottom at " << frame.right() << ", " << frame.bottom();
        }
        EXPECT_EQ(win->centralWidget()->size(), QSize(int(c.width), int(c.height))) << c.what << ": the size is kept";
        // The model follows: its Position is where the client area stands.
        const Value pos = g::positionIn(fig, "pixels");
        const QPoint client = win->centralWidget()->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(pos(1), client.x() + 1) << c.what;
        EXPECT_EQ(pos(2), sh - client.y() - c.height + 1) << c.what;
        g::deleteObject(fig);
        QCoreApplication::processEvents();
    }
}

// A box is centred on its window at the size it shows with: a long message
// wraps only once the box is shown. Near the screen's edge it stays on the
// screen.
TEST_F(QtFront, MessageBoxesAreCentredAtTheirShownSize) {
    const std::string wrapped =
        "The surface is wound: its rim crosses itself, so no triangle mesh can follow it. Check the order of "
        "the rim points in the file and that the file describes one surface whose rim goes round once.";
    const g::Handle fig = openDemo();
    QWidget* win = front->window(fig);
    for (const std::string& message : {std::string("Diameter must be positive"), wrapped}) {
        g::Handle box = 0;
        platform::functions().add(platform::FunctionEntry{"qt_refuse", 0, 0, [&](int, const platform::Args&) {
                                                              box = gui::errordlg(message, "Error");
                                                              return platform::Results{};
                                                          }});
        g::set(tag(fig, "ok"), "Callback", Value("qt_refuse"));
        click(widget<QPushButton>(tag(fig, "ok")));
        auto* mb = qobject_cast<QMessageBox*>(front->dialog(box));
        ASSERT_NE(mb, nullptr);
        QCoreApplication::processEvents();
        const QPoint off = mb->frameGeometry().center() - win->frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 2) << message;
        EXPECT_LE(std::abs(off.y()), 2) << message;
        keepScreen(message == wrapped ? "qt_box_wrapped_centred" : "qt_box_one_line_centred");
        g::close(box);
        QCoreApplication::processEvents();
    }

    // The window at the top-left corner of the screen: its box would stand
    // above and left of the screen when centred.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    g::set(fig, "Position", Value::row({1, double(QGuiApplication::primaryScreen()->geometry().height() - 120), 160, 100}));
    QCoreApplication::processEvents();
    const g::Handle box = gui::errordlg(wrapped, "Error", fig);
    auto* mb = qobject_cast<QMessageBox*>(front->dialog(box));
    ASSERT_NE(mb, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(mb->frameGeometry())) << mb->frameGeometry().x() << ", " << mb->frameGeometry().y();
    keepScreen("qt_box_kept_on_screen");
}

TEST_F(QtFront, TheEventLoopEndsWhenTheLastFigureCloses) {
    const g::Handle a = openDemo();
    const g::Handle b = g::figure();
    QCoreApplication::processEvents();
    QTimer::singleShot(0, [a] { g::events::closeBox(a); });
    QTimer::singleShot(10, [b] { g::close(b); });
    front->runUntilNoFigures();
    EXPECT_TRUE(g::figures().empty());
    front->runUntilNoFigures(); // no figure: returns at once
}

TEST_F(QtFront, AWindowGrabsIntoAnImage) {
    const g::Handle fig = openDemo();
    const QImage img = front->grab(fig);
    ASSERT_FALSE(img.isNull());
    const int menu = qobject_cast<QMainWindow*>(front->window(fig))->menuBar()->height();
    EXPECT_EQ(img.width(), 440);
    EXPECT_EQ(img.height(), 320 + menu);
    // Outside the frame the figure's own colour shows.
    EXPECT_EQ(img.pixelColor(3, img.height() - 3), QColor(192, 192, 192));
    // The axes placeholder is white while the renderer is not installed.
    EXPECT_EQ(img.pixelColor(170 + 100, menu + 320 - 70 - 80), QColor(255, 255, 255));
}

TEST_F(QtFront, FileDialogsAnswerWithNameAndFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("result.txt");
    // The dialog opens inside the call; answer it once it is on screen.
    auto answer = [target](bool accept) {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, target, accept] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            EXPECT_EQ(d->windowTitle().toStdString(), "Pick a file");
            EXPECT_TRUE(d->nameFilters().contains("Text files (*.txt)"));
            if (accept) {
                d->selectFile(target);
                QMetaObject::invokeMethod(d, "accept");
            } else {
                d->reject();
            }
        });
        poll->start();
    };
    answer(true);
    const auto c = gui::uiputfile({{"*.txt", "Text files"}}, "Pick a file");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "result.txt");
    EXPECT_EQ(c->folder, dir.path().toStdString() + "/");
    answer(false);
    EXPECT_FALSE(gui::uigetfile({{"*.txt", "Text files"}}, "Pick a file"));
}

// Acts on the next file dialog once it is on screen: it opens inside the
// call that asks for it.
void whenFileDialogOpens(std::function<void(QFileDialog*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

// Ending the program (what the ending signals do) asks nothing: a file
// dialog open at that moment is dismissed as cancelled, every figure goes
// with the wait on it, a question asked after that returns its default at
// once, and the event loop ends though a figure is left.
TEST_F(QtFront, EndingTheProgramAsksNothing) {
    openDemo();
    whenFileDialogOpens([this](QFileDialog*) { front->endProgram(); });
    EXPECT_FALSE(gui::uiputfile({{"*.txt", "Text files"}}, "Pick a file"));
    EXPECT_TRUE(g::figures().empty());
    // Its default answer, with nobody asked.
    EXPECT_EQ(platform::functions().call("demo_question", 1, {}).at(0).str(), "Yes");
    EXPECT_FALSE(gui::uigetfile({{"*.txt", "Text files"}}, "Pick a file"));
    g::figure();
    front->runUntilNoFigures(); // returns at once
}

// The ending signals reach the event loop through a pipe: the program's
// end runs once the loop reads it, and the exit status names the signal.
// The handler stays after it goes: the program's end is still to come, and
// a signal then ends the program at once (the program itself shows that).
TEST_F(QtFront, TheEndingSignalsRunTheEndFromTheEventLoop) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction during {};
        int ends = 0;
        {
            qt::EndingSignals ending([&ends] { ++ends; });
            ::sigaction(signal, nullptr, &during);
            EXPECT_NE(during.sa_handler, SIG_DFL);
            EXPECT_EQ(ending.exitStatus(0), 0);
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_EQ(ends, 0) << "the end ran inside the signal handler";
            for (int k = 0; k < 100 && ends == 0; ++k) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            EXPECT_EQ(ends, 1);
            EXPECT_EQ(ending.received(), signal);
            EXPECT_EQ(ending.exitStatus(0), 128 + signal);
        }
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, during.sa_handler);
    }
}

// A signal during a computation under a progress dialog: the computation
// ends at its next move as if cancelled, with no error raised, reported or
// shown (it went on into the deleted windows and ended on "Invalid handle
// object."), and then the program, every figure gone and the loop left.
TEST_F(QtFront, ASignalDuringAComputationAbandonsItAtItsNextMove) {
    const g::Handle fig = openDemo();
    const g::Handle entry = tag(fig, "entry");
    qt::EndingSignals ending([this] { front->endProgram(); });
    int signalledAt = 0, lastMove = 0;
    bool finished = false;
    platform::functions().add(platform::FunctionEntry{"qt_long", platform::kVarargs, 0, [&](int, const platform::Args&) {
                                                          platform::ProgressScope scope("Calculating PO fields");
                                                          for (int i = 1; i <= 8; ++i) {
                                                              if (i == 3) {
                                                                  signalledAt = i;
                                                                  std::raise(SIGTERM);
                                                              }
                                                              scope.update(i / 8.0);
                                                              lastMove = i;
                                                              // What a computation reads of its window.
                                                              g::set(entry, "String", Value(std::to_string(i)));
                                                          }
                                                          finished = true;
                                                          return platform::Results{};
                                                      }});
    g::set(tag(fig, "ok"), "Callback", Value("qt_long"));
    int errorsShown = 0;
    g::setCallbackErrorHandler([&](const std::exception&, g::Handle, const std::string&) { ++errorsShown; });
    ::testing::internal::CaptureStderr();
    click(widget<QPushButton>(tag(fig, "ok")));
    front->runUntilNoFigures();
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(signalledAt, 3);
    EXPECT_EQ(lastMove, signalledAt - 1) << "the move after the signal returned";
    EXPECT_FALSE(finished);
    EXPECT_EQ(errorsShown, 0);
    // The offscreen platform's own notes go there too.
    EXPECT_EQ(reported.find("Exception"), std::string::npos) << reported;
    EXPECT_EQ(reported.find("Invalid handle object."), std::string::npos) << reported;
    EXPECT_TRUE(g::figures().empty()) << "the program did not end";
    EXPECT_EQ(ending.exitStatus(0), 128 + SIGTERM);
}

TEST_F(QtFront, ASaveDialogAddsTheFiltersExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString typed = dir.filePath("dish");
    whenFileDialogOpens([typed](QFileDialog* d) {
        EXPECT_EQ(d->defaultSuffix().toStdString(), "mat");
        d->selectFile(typed);
        QMetaObject::invokeMethod(d, "accept");
    });
    const auto c = gui::uiputfile({{"*.mat", "TOVRA FILES"}, {"*.*", "ALL FILES"}}, "Pick a file", true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "dish.mat");
}

// The save dialog gives a typed name the extension of the type chosen in
// it, not always the first one offered.
TEST_F(QtFront, ASaveDialogAddsTheChosenFiltersExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString typed = dir.filePath("pattern");
    whenFileDialogOpens([typed](QFileDialog* d) {
        const QString svg = "SVG drawing (*.svg)";
        ASSERT_TRUE(d->nameFilters().contains(svg));
        d->selectNameFilter(svg);
        emit d->filterSelected(svg); // as the user's choice in the type list
        EXPECT_EQ(d->defaultSuffix().toStdString(), "svg");
        d->selectFile(typed);
        QMetaObject::invokeMethod(d, "accept");
    });
    const auto c = gui::uiputfile({{"*.png", "PNG image"}, {"*.svg", "SVG drawing"}, {"*.pdf", "PDF document"}},
                                  "Save As", true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "pattern.svg");
}

// A figure the program draws into, with no menu of its own, gets the
// standard File menu; the program's laid-out windows and figures with menus
// keep theirs.
TEST_F(QtFront, AFigureWithoutAMenuGetsTheStandardFigureMenu) {
    const g::Handle picture = g::figure();
    g::create("axes", picture);
    const g::Handle bare = g::figure({Value("MenuBar"), Value("none")});
    const g::Handle demo = openDemo();
    QCoreApplication::processEvents();
    auto menuTitles = [this](g::Handle f) {
        std::vector<std::string> out;
        auto* win = qobject_cast<QMainWindow*>(front->window(f));
        if (!win || win->menuBar()->isHidden()) return out;
        for (QAction* a : win->menuBar()->actions()) out.push_back(a->text().toStdString());
        return out;
    };
    ASSERT_EQ(menuTitles(picture), std::vector<std::string>{"File"});
    EXPECT_TRUE(menuTitles(bare).empty());
    EXPECT_EQ(menuTitles(demo), std::vector<std::string>{"View"});
    QMenu* file = qobject_cast<QMainWindow*>(front->window(picture))->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    std::vector<std::string> items;
    for (QAction* a : file->actions()) items.push_back(a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Save As...", "Close"}));

    // A menu of its own replaces the standard one.
    const g::Handle own = g::create("uimenu", picture, {Value("Label"), Value("Tools")});
    QCoreApplication::processEvents();
    EXPECT_EQ(menuTitles(picture), std::vector<std::string>{"Tools"});
    g::deleteObject(own);
    QCoreApplication::processEvents();
    ASSERT_EQ(menuTitles(picture), std::vector<std::string>{"File"});

    // Close goes the way of the close box.
    g::set(picture, "CloseRequestFcn", Value("closereq"));
    file = qobject_cast<QMainWindow*>(front->window(picture))->menuBar()->actions().at(0)->menu();
    file->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(g::isHandle(picture));
}

TEST_F(QtFront, ImagesReadIntoCData) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage pic(3, 2, QImage::Format_RGB888);
    pic.fill(QColor(255, 0, 0));
    pic.setPixelColor(2, 1, QColor(0, 0, 255));
    ASSERT_TRUE(pic.save(dir.filePath("p4.bmp")));
    ASSERT_TRUE(pic.save(dir.filePath("logo3.jpg"), "JPEG", 100));
    gui::setResourceDirectory(dir.path().toStdString());
    const Value bmp = qt::imread("p4", "BMP");
    EXPECT_EQ(bmp.dims(), (platform::Dims{2, 3, 3}));
    EXPECT_EQ(bmp(1), 1.0) << "red at the top left";
    EXPECT_EQ(bmp(2 + 2 * 2 + 2 * 6), 1.0) << "blue at row 2, column 3";
    const Value jpg = qt::imread("logo3", "JPEG");
    EXPECT_EQ(jpg.dims(), (platform::Dims{2, 3, 3}));
    EXPECT_THROW(qt::imread("p6", "bmp"), platform::RuntimeError);
    EXPECT_THROW(qt::imread("p4", "tiffy"), platform::RuntimeError);
    gui::setResourceDirectory(std::filesystem::path(TOVRA_SOURCE_DIR) / "resources");

    // A picture on a push button.
    const g::Handle fig = openDemo();
    g::set(tag(fig, "ok"), "CData", bmp);
    EXPECT_FALSE(widget<QPushButton>(tag(fig, "ok"))->icon().isNull());
    EXPECT_EQ(qt::imageToCData(qt::cdataToImage(bmp)), bmp);
    const Value indexed = Value::matrix({{1, 2}});
    const QImage mapped = qt::cdataToImage(indexed, Value::matrix({{0, 0, 0}, {1, 1, 1}}));
    EXPECT_EQ(mapped.pixelColor(1, 0), QColor(255, 255, 255));
}

} // namespace
