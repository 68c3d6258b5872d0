// The windows of the main road as the user sees them: every layout keeps its
// controls inside its window, and the walk through the real Qt front end and
// renderer shows every window with something drawn in it. With TOVRA_SHOTS
// naming a folder, the pictures are written there for a person to look at.
#include "app/main_window.hpp"
#include "app/register_all.hpp"
#include "app/tovra.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/registry.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"

#include "qt_application.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

namespace {


// Every control and axes the user can see lies inside its window's client
// area, and no two of them cover each other (frames and picture plates,
// captionless buttons that carry a picture, excepted: they lie behind the
// controls drawn on them).
TEST(Layouts, EveryVisibleControlLiesInsideItsWindowClearOfTheOthers) {
    g::resetAll();
    const platform::FunctionTable saved = platform::functions();
    // Controls run their creation callbacks, which the window functions hold.
    app::registerAll();
    struct Box {
        std::string tag;
        double x, y, w, h;
    };
    for (const auto& entry : std::filesystem::directory_iterator(gui::layoutDirectory())) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const g::Handle fig = gui::openfig(name);
        const Value size = g::get(fig, "Position");
        std::vector<Box> boxes;
        for (g::Handle h : g::children(fig)) {
            const std::string type = g::type(h);
            if (type != "uicontrol" && type != "axes") continue;
            if (g::get(h, "Visible").str() == "off") continue;
            const std::string tag = g::get(h, "Tag").str();
            ASSERT_EQ(g::get(h, "Units").str(), "pixels") << tag;
            const Value p = g::get(h, "Position");
            EXPECT_GE(p(1), 0) << tag;
            EXPECT_GE(p(2), 0) << tag;
            EXPECT_LE(p(1) + p(3), size(3)) << tag;
            EXPECT_LE(p(2) + p(4), size(4)) << tag;
            if (type == "uicontrol") {
                const std::string style = g::get(h, "Style").str();
                if (style == "frame" || (style == "pushbutton" && g::get(h, "String").str().empty())) continue;
            }
            boxes.push_back({tag, p(1), p(2), p(3), p(4)});
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
                EXPECT_FALSE(overlap) << a.tag << " and " << b.tag;
            }
        g::deleteObject(fig);
    }
    g::resetAll();
    platform::functions() = saved;
}

// Every callback a layout holds reaches a function of the program: a user
// who presses an enabled control never meets an undefined function.
TEST(Layouts, EveryCallbackReachesAFunctionOfTheProgram) {
    g::resetAll();
    const platform::FunctionTable saved = platform::functions();
    app::registerAll();
    const auto& table = platform::functions();
    for (const auto& entry : std::filesystem::directory_iterator(gui::layoutDirectory())) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const g::Handle fig = gui::openfig(name);
        std::vector<g::Handle> objects{fig};
        for (std::size_t i = 0; i < objects.size(); ++i)
            for (g::Handle c : g::allchild(objects[i])) objects.push_back(c);
        for (g::Handle h : objects) {
            for (const char* property : {"Callback", "CreateFcn", "DeleteFcn", "CloseRequestFcn", "KeyPressFcn",
                                         "ButtonDownFcn", "WindowButtonMotionFcn"}) {
                if (!g::hasProperty(h, property)) continue;
                const Value text = g::get(h, property);
                if (!text.isChar() || text.str().empty()) continue;
                const std::string what = g::get(h, "Tag").str() + "." + property;
                const auto call = platform::graphics::parseCallback(text.str());
                ASSERT_TRUE(call) << what << ": " << text.str();
                if (call->function == "closereq") continue; // the platform's own close request
                EXPECT_TRUE(table.has(call->function)) << what << " -> " << call->function;
                const bool local = !call->args.empty() &&
                                   call->args[0].kind == platform::graphics::CallbackArg::Kind::Literal &&
                                   call->args[0].literal.isChar();
                if (local) {
                    const std::string target = call->function + "/" + call->args[0].literal.str();
                    EXPECT_TRUE(table.has(target)) << what << " -> " << target;
                }
            }
        }
        g::deleteObject(fig);
    }
    g::resetAll();
    platform::functions() = saved;
}

class WalkOnScreen : public apptest::QtWindowsTest {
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
        // The windows go with deferred deletes, which only an event loop
        // level runs by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::qt::QtFrontend::setAxesPainter(nullptr);
        QtWindowsTest::TearDown();
    }

    static g::Handle window(const char* tag) { return gui::openWindow(tag); }
    static g::Handle in(const char* win, const char* tag) { return gui::findInFigure(window(win), tag); }

    // The window as it stands, with enough colours in it to be a drawn
    // window rather than an empty frame; kept under `name` when asked for.
    void look(const char* tag, const std::string& name, int colours = 12) {
        const g::Handle f = window(tag);
        ASSERT_NE(f, 0) << tag << " is open";
        QCoreApplication::processEvents();
        const QImage shot = front_->grab(f);
        ASSERT_FALSE(shot.isNull()) << name;
        const Value pos = g::get(f, "Position");
        EXPECT_EQ(shot.width(), int(pos(3))) << name;
        std::set<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) seen.insert(shot.pixel(x, y));
        EXPECT_GE(int(seen.size()), colours) << name << " looks empty";
        if (!shots_.empty()) platform::render::savePng(shot, (std::filesystem::path(shots_) / (name + ".png")).string());
    }

    // The window's title and name texts are read whole at the window's size:
    // a label's wrapped text fits its height, an edit's line its width.
    void textsFit(const char* win, std::initializer_list<const char*> tags, const std::string& name) {
        for (const char* tag : tags) {
            QWidget* w = front_->widget(in(win, tag));
            ASSERT_NE(w, nullptr) << tag;
            const QFontMetrics fm(w->font());
            if (auto* l = qobject_cast<QLabel*>(w)) {
                const QRect need = fm.boundingRect(QRect(0, 0, l->contentsRect().width(), 1000),
                                                   Qt::TextWordWrap | int(l->alignment()), l->text());
                EXPECT_LE(need.height(), l->contentsRect().height()) << name << ": " << tag << " \"" << l->text().toStdString() << "\"";
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                EXPECT_LE(fm.horizontalAdvance(e->text()) + 8, e->width())
                    << name << ": " << tag << " \"" << e->text().toStdString() << "\"";
            }
        }
    }

    void press(const char* win, const char* tag) { g::events::press(in(win, tag)); }
    void choose(const char* win, const char* tag, double entry) { g::events::choose(in(win, tag), entry); }

    std::unique_ptr<platform::qt::QtFrontend> front_;
    std::string shots_;
};

TEST_F(WalkOnScreen, EveryWindowOfTheMainRoadIsDrawn) {
    // The disclaimer waits modally: look at it and accept it from the loop.
    bool disclaimerSeen = false;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        if (!window("ventana_disclaimer")) return;
        timer->stop();
        look("ventana_disclaimer", "01_disclaimer");
        disclaimerSeen = true;
        press("ventana_disclaimer", "pushbutton1");
        timer->deleteLater();
    });
    timer->start();
    app::tovra(1, {});
    ASSERT_TRUE(disclaimerSeen);
    look("tovra", "02_main_start");

    g::events::press(in("tovra", "pushbutton_New"));
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    choose("tovra", "popreflector", 3);
    look("parabolic", "03_geometry_cassegrain");
    press("parabolic", "pushokparabolic");
    ASSERT_EQ(window("parabolic"), 0);

    g::events::press(in("tovra", "radiobutton_setfeed"));
    choose("tovra", "popupmenu_choosefeed", 2);
    look("array", "04_cosq_feed");
    // The blocking-ellipse dialog waits modally: look at it and accept its
    // defaults from the loop; the preview then shows the ellipse.
    bool ellipseSeen = false;
    auto* dialogTimer = new QTimer(QCoreApplication::instance());
    dialogTimer->setInterval(20);
    QObject::connect(dialogTimer, &QTimer::timeout, dialogTimer, [&, dialogTimer] {
        if (!window("horn_blockage")) return;
        dialogTimer->stop();
        look("horn_blockage", "04a_blocking_ellipse");
        ellipseSeen = true;
        press("horn_blockage", "hb_ok");
        dialogTimer->deleteLater();
    });
    dialogTimer->start();
    press("array", "c_subreflectorblockage");
    ASSERT_TRUE(ellipseSeen);
    EXPECT_EQ(g::get(in("array", "c_subreflectorblockage"), "Value"), Value(1.0));
    look("array", "04b_cosq_feed_blocking");
    press("array", "c_subreflectorblockage"); // the rest of the walk without it
    press("array", "array_ok");
    ASSERT_EQ(window("array"), 0);
    look("tovra", "05_main_project");

    // A far-field phi cut and a near-field XY plane, each held.
    struct Analysis {
        const char *list, *command, *window, *ok, *windowShot, *plotShot;
        double entry;
    };
    const Analysis analyses[] = {
        {"popupmenu_select_farfield", "push_far_field", "analysis_far", "farok", "06_far_field_window",
         "07_graphics_far_phi_cuts", 2},
        {"popupmenu_selectnearfield", "push_near_field", "analysis_near", "nearok", "08_near_field_window",
         "09_graphics_near_xy_plane", 5}};
    for (const Analysis& a : analyses) {
        choose("tovra", a.list, a.entry);
        g::events::press(in("tovra", a.command));
        look(a.window, a.windowShot);
        press(a.window, a.ok);
        look("plot_all", a.plotShot, 24);
        textsFit("plot_all", {"Title_label", "Name_plot", "t_maxgain", "t1", "t2", "t3"}, a.plotShot);
        press("plot_all", "hold_plot");
    }

    // The geometry and the fed surface in the same graphics window.
    const Value kinds = g::get(in("plot_all", "tag_display"), "UserData");
    for (double entry = 1; entry <= 2; ++entry) {
        ASSERT_EQ(kinds(std::size_t(entry)), entry);
        choose("plot_all", "tag_display", entry);
        look("plot_all", entry == 1 ? "10_graphics_geometry" : "11_graphics_fed_surface", 24);
    }
    // The fed surface turned with the mouse.
    const g::Handle plot = in("plot_all", "Plot");
    const Value before = g::get(plot, "View");
    g::events::press(in("plot_all", "Checkbox_rotate"));
    ASSERT_EQ(g::get(in("plot_all", "Checkbox_rotate"), "Value"), Value(1.0));
    auto* win = qobject_cast<QMainWindow*>(front_->window(window("plot_all")));
    ASSERT_NE(win, nullptr);
    QWidget* canvas = win->centralWidget();
    const Value box = g::get(plot, "Position"); // pixels of the client area, from its lower left
    const QPoint centre(int(box(1) + box(3) / 2), int(canvas->height() - box(2) - box(4) / 2));
    // What the window system sends for a drag: a press, moves with the
    // button held, a release.
    auto send = [canvas](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(canvas->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &e);
    };
    send(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 8; ++step)
        send(QEvent::MouseMove, centre + QPoint(10 * step, 4 * step), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre + QPoint(80, 32), Qt::LeftButton, Qt::NoButton);
    const Value after = g::get(plot, "View");
    EXPECT_NE(after(1), before(1)) << "the drag turns the azimuth";
    EXPECT_NE(after(2), before(2)) << "and the elevation";
    look("plot_all", "12_graphics_fed_surface_turned", 24);
    // A held result on view again, with the record controls in use.
    const Value offered = g::get(in("plot_all", "tag_display"), "UserData");
    double recorded = 0;
    for (std::size_t i = 1; i <= offered.numel(); ++i)
        if (offered(i) == 13) recorded = double(i);
    ASSERT_GT(recorded, 0) << "recorded data is offered once results are held";
    choose("plot_all", "tag_display", recorded);
    look("plot_all", "13_graphics_recorded_far_cut", 24);
    EXPECT_EQ(g::get(in("plot_all", "list_plot"), "String").numel(), 3u);

    // The held far cut in the lobe-analysis window, then the held near plane
    // chosen in its own list.
    choose("tovra", "get_analysis", 2);
    g::events::press(in("tovra", "tag_processing"));
    ASSERT_NE(window("lobe_analysis"), 0);
    EXPECT_EQ(g::get(in("lobe_analysis", "lixtbox_lobe_analysis"), "Value"), Value(2.0));
    look("lobe_analysis", "14_lobe_far_cut", 24);
    choose("lobe_analysis", "lixtbox_lobe_analysis", 3);
    EXPECT_EQ(g::get(in("lobe_analysis", "text_lobe_analysis"), "String"),
              g::get(in("lobe_analysis", "lixtbox_lobe_analysis"), "String").cell(3));
    look("lobe_analysis", "15_lobe_near_plane", 24);
}

} // namespace
