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

#include "screen_test.hpp"
#include "../support/window_system_close.hpp"
#include "tovra_paths.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

namespace {


// The centre of a window on the screen, in pixels.
std::pair<double, double> centreOf(g::Handle fig) {
    const Value p = g::positionIn(fig, "pixels");
    return {p(1) + p(3) / 2, p(2) + p(4) / 2};
}

// The layout files the program ships, every one of them.
std::vector<std::filesystem::path> layoutFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(gui::layoutDirectory()))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The names of the properties that hold callback texts in any layout file.
std::set<std::string> callbackProperties() {
    std::set<std::string> names;
    std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& j) {
        if (j.is_array())
            for (const auto& e : j) visit(e);
        if (!j.is_object()) return;
        for (const auto& [key, value] : j.items()) {
            if (key == "Callback" || (key.size() > 3 && key.compare(key.size() - 3, 3, "Fcn") == 0)) names.insert(key);
            visit(value);
        }
    };
    for (const auto& file : layoutFiles()) visit(nlohmann::json::parse(std::ifstream(file)));
    return names;
}

// Every control and axes of every layout lies inside its window's client
// area (also those shown only later), and no two the user sees at once
// cover each other.
TEST(Layouts, EveryControlLiesInsideItsWindowClearOfTheOthers) {
    g::resetAll();
    const platform::FunctionTable saved = platform::functions();
    // Controls run their creation callbacks, which the window functions hold.
    app::registerAll();
    const auto files = layoutFiles();
    ASSERT_FALSE(files.empty()) << gui::layoutDirectory();
    for (const auto& file : files) {
        const std::string name = file.stem().string();
        SCOPED_TRACE(name);
        const g::Handle fig = gui::openfig(name);
        for (const std::string& fault : apptest::layoutFaults(fig, true)) ADD_FAILURE() << fault;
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
    const std::set<std::string> properties = callbackProperties();
    ASSERT_TRUE(properties.count("Callback"));
    for (const auto& file : layoutFiles()) {
        const std::string name = file.stem().string();
        SCOPED_TRACE(name);
        const g::Handle fig = gui::openfig(name);
        std::vector<g::Handle> objects{fig};
        for (std::size_t i = 0; i < objects.size(); ++i)
            for (g::Handle c : g::allchild(objects[i])) objects.push_back(c);
        for (g::Handle h : objects) {
            for (const std::string& property : properties) {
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

class WalkOnScreen : public apptest::ScreenTest {
protected:
    // A phi cut from -10 to 10 degrees in 21 points, from the main window's
    // list through the far-field window (`inWindow` acts there before OK),
    // looked at in the graphics window and held.
    void heldPhiCut(const std::string& shot, const std::function<void()>& inWindow = {}) {
        choose("tovra", "popupmenu_select_farfield", 2);
        press("tovra", "push_far_field");
        if (inWindow) inWindow();
        for (const auto& [tag, text] : {std::pair{"farv1", "-10"}, std::pair{"farv2", "10"}, std::pair{"farnv", "21"}})
            ASSERT_TRUE(type("analysis_far", tag, text));
        press("analysis_far", "farok");
        ASSERT_EQ(window("analysis_far"), 0);
        look("plot_all", shot, 24);
        press("plot_all", "hold_plot");
    }

    // The objects of a type drawn in a window's axes.
    static std::size_t drawn(const char* win, const char* type) {
        return g::findall({Value(window(win)), Value("Type"), Value(type)}).numel();
    }

    // The plots of the window, drawn alone, with their tick labels, leave the
    // column of controls beside them bare: no label runs under a control.
    void plotsClearOfControls(const char* win, const std::string& name) {
        const g::Handle fig = window(win);
        double controlsLeft = 1e9, plotsRight = 0;
        for (g::Handle h : g::children(fig)) {
            if (g::get(h, "Visible").str() != "on") continue;
            const Value p = g::positionIn(h, "pixels");
            if (g::type(h) == "axes") plotsRight = std::max(plotsRight, p(1) + p(3));
            else if (g::type(h) == "uicontrol") controlsLeft = std::min(controlsLeft, p(1));
        }
        ASSERT_GT(controlsLeft, plotsRight) << name << ": the controls stand right of the plots";
        const QImage plots = platform::render::renderFigureObject(fig);
        const QRgb bare = plots.pixel(plots.width() - 1, 0);
        int covered = 0;
        for (int y = 0; y < plots.height(); ++y)
            for (int x = int(controlsLeft); x < plots.width(); ++x) covered += plots.pixel(x, y) != bare;
        EXPECT_EQ(covered, 0) << name << ": the plot draws under the controls";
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

};

// Every edit of every layout holds the longest text the short form gives a
// number of its field's size ("-1.2346e-05") whole, in the font it is drawn
// with; the edits that only ever hold element or point counts hold "1000".
TEST_F(WalkOnScreen, EveryEditHoldsAShortNumberWhole) {
    static const std::set<std::string> counts = {
        "array_nelements", "active_surface", "active_tolerance", "t_zeros", "int_old_points", "int_new_points",
        "e_feednph",       "e_feednth"};
    for (const auto& file : layoutFiles()) {
        const std::string name = file.stem().string();
        const g::Handle fig = gui::openfig(name);
        g::set(fig, "Visible", Value("on")); // some windows are built hidden
        QCoreApplication::processEvents();
        for (double h : g::findall({Value(fig), Value("Type"), Value("uicontrol"), Value("Style"), Value("edit")}).toVector()) {
            const std::string tag = g::get(h, "Tag").str();
            if (g::get(h, "Max").scalar() - g::get(h, "Min").scalar() > 1) continue; // wraps its lines
            auto* e = qobject_cast<QLineEdit*>(front_->widget(h));
            ASSERT_NE(e, nullptr) << name << ": " << tag;
            const QString longest = counts.count(tag) ? QString("1000") : QString("-1.2346e-05");
            const int need = QFontMetrics(e->font()).horizontalAdvance(longest) + 8;
            EXPECT_LE(need, e->width()) << name << ": " << tag << " is " << e->width() << " pixels wide, "
                                        << longest.toStdString() << " needs " << need;
        }
        g::deleteObject(fig);
        QCoreApplication::processEvents();
    }
}

TEST_F(WalkOnScreen, EveryWindowOfTheMainRoadIsDrawn) {
    startProgram("01_disclaimer");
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
    const auto ellipse = answerInTurn({{"horn_blockage", "hb_ok", "04a_blocking_ellipse"}});
    press("array", "c_subreflectorblockage");
    ASSERT_EQ(*ellipse, 1u);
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
    // Its picture in a figure of its own, saved through that figure's menu.
    g::events::press(in("lobe_analysis", "togglebutton_export"));
    const Value pictures = g::findall({Value("Tag"), Value("Picture_Lobe")});
    ASSERT_EQ(pictures.numel(), 1u);
    const g::Handle picture = pictures(1);
    EXPECT_GE(int(colours(picture, "14a_lobe_export_picture")), 24);
    auto* pictureWindow = qobject_cast<QMainWindow*>(front_->window(picture));
    ASSERT_NE(pictureWindow, nullptr);
    ASSERT_EQ(pictureWindow->menuBar()->actions().size(), 1);
    QMenu* file = pictureWindow->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title().toStdString(), "File");
    files_->answers.push_back(dir_ / "lobe_picture");
    file->actions().at(0)->trigger();
    const QImage saved(QString::fromStdString((dir_ / "lobe_picture.png").string()));
    ASSERT_FALSE(saved.isNull()) << "Save As wrote the picture";
    const Value size = g::positionIn(picture, "pixels");
    EXPECT_EQ(saved.width(), int(size(3)));
    EXPECT_EQ(saved.height(), int(size(4)));
    g::events::press(in("lobe_analysis", "togglebutton_export"));
    file->actions().at(1)->trigger(); // Close
    QCoreApplication::processEvents();
    EXPECT_EQ(g::findall({Value("Tag"), Value("Picture_Lobe")}).numel(), 0u);
    choose("lobe_analysis", "lixtbox_lobe_analysis", 3);
    EXPECT_EQ(g::get(in("lobe_analysis", "text_lobe_analysis"), "String"),
              g::get(in("lobe_analysis", "lixtbox_lobe_analysis"), "String").cell(3));
    look("lobe_analysis", "15_lobe_near_plane", 24);
}

} // namespace

namespace {

// The windows off the main road, each opened where the user opens it, filled
// and closed with OK: a dish read from files and its export, the
// file-defined feed (and the file-error window), a far field in a turned
// analysis frame and its export, an aperture feed with its frame dialog, an
// array feed whose result is re-weighted and drawn in the lobe-analysis
// window, the refinement of a recorded cut and u-v grid, the tolerance
// editor, About, and the save and exit questions.
// On a single reflector the blocking box is off, and says why: in its
// tooltip and in a note beside it that fits the window.
TEST_F(WalkOnScreen, OnASingleReflectorTheBlockingBoxSaysWhyItIsOff) {
    startProgram();
    g::events::press(in("tovra", "pushbutton_New"));
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    choose("tovra", "popreflector", 2);
    press("parabolic", "pushokparabolic");
    ASSERT_EQ(window("parabolic"), 0);
    g::events::press(in("tovra", "radiobutton_setfeed"));
    choose("tovra", "popupmenu_choosefeed", 2);
    look("array", "04c_cosq_feed_single_reflector");
    QWidget* box = front_->widget(in("array", "c_subreflectorblockage"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().contains("two or more surfaces")) << box->toolTip().toStdString();
    EXPECT_LE(box->sizeHint().width(), box->width()) << "the box's caption is whole";
    auto* note = qobject_cast<QLabel*>(front_->widget(in("array", "text_blocking_note")));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_LE(QFontMetrics(note->font()).horizontalAdvance(note->text()), note->contentsRect().width())
        << note->text().toStdString();
    textsFit("array", {"text_blocking_note"}, "04c_cosq_feed_single_reflector");
}

// The main window's close box pressed while the feed window's OK computes
// the currents is answered once they are computed: the save question, and
// Cancel keeps the program and the computed project.
TEST_F(WalkOnScreen, TheMainWindowsCloseDuringAComputationIsAnsweredAfterIt) {
    startProgram();
    g::events::press(in("tovra", "pushbutton_New"));
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    choose("tovra", "popreflector", 2);
    press("parabolic", "pushokparabolic");
    g::events::press(in("tovra", "radiobutton_setfeed"));
    choose("tovra", "popupmenu_choosefeed", 2);
    ASSERT_NE(window("array"), 0);
    testsupport::WindowSystemClose closeBox(front_->window(window("tovra")));
    bool pressed = false;
    files_->onProgress = [&] {
        if (!pressed) pressed = closeBox();
    };
    // The save question, answered Cancel, noting what stood when it came.
    int asked = 0;
    bool computing = true, feedWindowOpen = true;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window("ventana_save")) return;
        ++asked;
        computing = !gui::openWaitbars().empty();
        feedWindowOpen = window("array") != 0;
        press("ventana_save", "pushbutton3");
    });
    poll.start();
    press("array", "array_ok");
    files_->onProgress = nullptr;
    EXPECT_TRUE(pressed) << "the close box reached the main window";
    for (int i = 0; i < 200 && asked == 0; ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    poll.stop();
    EXPECT_EQ(asked, 1) << "the close was answered";
    EXPECT_FALSE(computing) << "asked after the computation";
    EXPECT_FALSE(feedWindowOpen) << "asked after the feed window's OK";
    EXPECT_NE(window("tovra"), 0) << "Cancel keeps the program";
    EXPECT_EQ(g::get(in("tovra", "edit_feed"), "UserData").cell(3), Value(1.0)) << "the currents are computed";
}

TEST_F(WalkOnScreen, EveryFurtherWindowIsDrawn) {
    startProgram();
    press("tovra", "pushbutton_New");

    // A dish from node and triangle files, fed from its focus.
    apptest::writeDish(dir_);
    press("tovra", "radiobutton_newgeometry");
    choose("tovra", "popreflector", 5);
    files_->answers = {dir_ / "dish_nodes.txt", dir_ / "dish_triangles.txt"};
    press("open_surface", "b_openode_1");
    press("open_surface", "b_opentriangle_1");
    ASSERT_TRUE(type("open_surface", "e_openfeedz", "2"));
    look("open_surface", "30_file_surfaces_loaded", 24);
    press("open_surface", "b_ok_open");
    ASSERT_EQ(window("open_surface"), 0);
    EXPECT_EQ(textIn("tovra", "n_patch"), "128");

    // Its export, the node file written.
    press("tovra", "tag_gsave_surface");
    files_->answers = {dir_ / "exported_nodes.txt"};
    press("save_surfaces", "b_savenodefile_main");
    look("save_surfaces", "31_export_surfaces", 24);
    press("save_surfaces", "b_saveok_mainsub");
    ASSERT_EQ(window("save_surfaces"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "exported_nodes.txt"));

    // A feed from a sampled pattern file, its gain computed.
    press("tovra", "radiobutton_setfeed");
    choose("tovra", "popupmenu_choosefeed", 3);
    // A file that is no pattern first: the file-error window, nothing loaded.
    std::ofstream(dir_ / "not_a_pattern.txt") << "not a pattern\n";
    files_->answers = {dir_ / "not_a_pattern.txt"};
    press("feedfile", "b_openfeedfile");
    look("error_file", "32a_file_error");
    press("error_file", "pushbutton_ok");
    ASSERT_EQ(window("error_file"), 0);
    // A damaged pattern then: an error box with its line, and no file-error
    // window.
    std::ofstream(dir_ / "damaged_pattern.txt") << "feedfile=\n0 0 0 0\n";
    files_->answers = {dir_ / "damaged_pattern.txt"};
    press("feedfile", "b_openfeedfile");
    EXPECT_EQ(window("error_file"), 0);
    EXPECT_EQ(g::get(in("feedfile", "b_feedok"), "Enable").str(), "off");
    files_->answers = {std::filesystem::path(TOVRA_FIXTURES_DIR) / "feed_pattern_cos6.txt"};
    press("feedfile", "b_openfeedfile");
    press("feedfile", "e_feedcomputegain");
    EXPECT_EQ(g::get(in("feedfile", "b_feedok"), "Enable").str(), "on");
    look("feedfile", "32_file_feed", 24);
    textsFit("feedfile", {"e_nameopenfeedfile", "e_feednormfactor", "e_feedgain"}, "32_file_feed");
    press("feedfile", "b_feedok");
    ASSERT_EQ(window("feedfile"), 0);
    EXPECT_EQ(textIn("tovra", "tag_text_feed"), "File-defined");

    // A phi cut taken in an analysis frame turned by 30 degrees.
    heldPhiCut("34_graphics_file_feed_cut", [this] {
        press("analysis_far", "set_analysis_axis");
        // Over the far-field window whose item opened it, as far as the
        // screen allows: wider than the screen, it starts at its left edge.
        const auto [dx, dy] = centreOf(window("axisanalysis"));
        const auto [fx, fy] = centreOf(window("analysis_far"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect dialog = front_->window(window("axisanalysis"))->frameGeometry();
        if (dialog.width() <= area.width()) EXPECT_NEAR(dx, fx, 1.0);
        else EXPECT_EQ(dialog.left(), area.left());
        EXPECT_NEAR(dy, fy, 1.0);
        ASSERT_TRUE(type("axisanalysis", "axisan_phi_rotation", "30"));
        look("axisanalysis", "33_analysis_frame_turned_30", 24);
        press("axisanalysis", "axisan_ok");
        ASSERT_EQ(window("axisanalysis"), 0);
    });

    // Its field table written out from the Results menu, the name typed
    // without extension.
    press("tovra", "pushsaveEfield");
    files_->answers = {dir_ / "file_feed_cut"};
    press("save_efield", "b_save_electric_field");
    look("save_efield", "34a_save_field");
    press("save_efield", "b_save_electric_ok");
    ASSERT_EQ(window("save_efield"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "file_feed_cut.txt"));
    // And read back into the lobe window, opened with no record chosen.
    choose("tovra", "get_analysis", 1);
    press("tovra", "Menu_postprocessing");
    ASSERT_NE(window("lobe_analysis"), 0);
    EXPECT_EQ(g::get(in("lobe_analysis", "p_load_file"), "Visible").str(), "on");
    ASSERT_TRUE(type("lobe_analysis", "e_l_anle_min", "-10"));
    ASSERT_TRUE(type("lobe_analysis", "e_l_anle_max", "10"));
    files_->answers = {dir_ / "file_feed_cut.txt"};
    press("lobe_analysis", "p_load_file");
    look("lobe_analysis", "34e_lobe_field_file", 24);
    EXPECT_EQ(textIn("lobe_analysis", "e_load_file"), "file_feed_cut.txt");
    EXPECT_GE(drawn("lobe_analysis", "line"), 2u) << "the co- and cross-polar curves";
    press("lobe_analysis", "l_close");
    ASSERT_EQ(window("lobe_analysis"), 0);

    // An aperture feed, its axes looked at in the frame dialog; its cut held.
    press("tovra", "radiobutton_setfeed");
    choose("tovra", "popupmenu_choosefeed", 5);
    look("aperture", "34b_aperture_feed", 24);
    press("aperture", "Set_axis_aperture");
    look("axisaperture", "34c_aperture_frame", 24);
    press("axisaperture", "axisap_ok");
    ASSERT_EQ(window("axisaperture"), 0);
    press("aperture", "ap_ok");
    ASSERT_EQ(window("aperture"), 0);
    EXPECT_EQ(textIn("tovra", "tag_text_feed"), "Aperture");
    heldPhiCut("34d_graphics_aperture_cut");

    // A two-element cos-q array; its phi cut and a u-v grid (narrow enough
    // for ticks of two decimals), held.
    press("tovra", "radiobutton_setfeed");
    choose("tovra", "popupmenu_choosefeed", 4);
    press("array", "array_addnew");
    ASSERT_TRUE(type("array", "array_feedx", "0.05"));
    press("array", "array_ok");
    ASSERT_EQ(window("array"), 0);
    EXPECT_EQ(textIn("tovra", "af_nsources"), "2");
    struct Grid {
        double entry;
        std::vector<std::pair<const char*, const char*>> ranges;
    };
    const Grid grids[] = {
        {2, {{"faru1", "0"}, {"faru2", "0"}, {"farv1", "-10"}, {"farv2", "10"}, {"farnv", "21"}}},
        {4, {{"faru1", "-0.06"}, {"faru2", "0.06"}, {"farnu", "11"}, {"farv1", "-0.06"}, {"farv2", "0.06"}, {"farnv", "11"}}}};
    for (const Grid& grid : grids) {
        choose("tovra", "popupmenu_select_farfield", grid.entry);
        press("tovra", "push_far_field");
        for (const auto& [tag, text] : grid.ranges) ASSERT_TRUE(type("analysis_far", tag, text)) << tag;
        press("analysis_far", "farok");
        ASSERT_EQ(window("analysis_far"), 0);
        press("plot_all", "hold_plot");
    }
    // Records: the file feed's cut, the aperture's, the array's cut and grid.
    ASSERT_EQ(g::get(in("tovra", "get_analysis"), "String").numel(), 5u);

    // The array's cut with its second element at half weight.
    choose("tovra", "get_analysis", 4);
    press("tovra", "tag_processing");
    ASSERT_TRUE(type("lobe_analysis", "re_2", "0.5"));
    look("lobe_analysis", "35_lobe_excitation_half_weight", 24);
    EXPECT_GE(drawn("lobe_analysis", "line"), 2u) << "the co- and cross-polar curves";

    // Its refinement, three points for each sampled one.
    press("lobe_analysis", "interpolation_button");
    ASSERT_TRUE(type("interpolation", "int_factor", "3"));
    press("interpolation", "int_calculate_button");
    look("interpolation", "36_cut_interpolation", 24);
    plotsClearOfControls("interpolation", "36_cut_interpolation");
    textsFit("interpolation", {"int_old_points", "int_new_points"}, "36_cut_interpolation");
    press("interpolation", "int_save_button");
    ASSERT_EQ(g::get(in("tovra", "get_analysis"), "String").numel(), 6u);

    // The u-v grid drawn, then refined, calculated and saved at once.
    choose("lobe_analysis", "lixtbox_lobe_analysis", 5);
    look("lobe_analysis", "36a_lobe_uv_grid", 24);
    EXPECT_GE(drawn("lobe_analysis", "patch"), 1u) << "the grid as a 3-D polar surface";
    press("lobe_analysis", "interpolation_button");
    look("interpolation_uv", "37_grid_interpolation", 24);
    plotsClearOfControls("interpolation_uv", "37_grid_interpolation");
    press("interpolation_uv", "intuv_calculate_button");
    ASSERT_EQ(g::get(in("tovra", "get_analysis"), "String").numel(), 7u);
    press("lobe_analysis", "l_close");

    // The dish turned by 2 degrees about x in the tolerance editor.
    press("tovra", "Tag_tolerances");
    ASSERT_TRUE(type("tolerance", "rsubstep", "2"));
    const Value turn = g::findobj({Value(window("tolerance")), Value("String"), Value("+x"), Value("Callback"),
                                   Value(g::windowCallbackText("tolerance", "rsub_Callback", {Value(1.0), Value("x")}))});
    ASSERT_EQ(turn.numel(), 1u);
    g::events::press(turn(1));
    look("tolerance", "38_tolerance_turned", 24);
    press("tolerance", "pushbutton_OK");
    ASSERT_EQ(window("tolerance"), 0);
    // The currents no longer fit: after the warning the feed window is back
    // for them to be computed again.
    ASSERT_FALSE(files_->shown.empty());
    EXPECT_EQ(files_->shown.back().kind, gui::DialogInfo::Kind::Message);
    ASSERT_NE(window("array"), 0);
    press("array", "array_ok");
    ASSERT_EQ(window("array"), 0);

    // About, and Exit on the changed project: the save question answered
    // No, the exit question No, and the program stays.
    press("tovra", "push_about_tovra");
    look("ver_logotipo", "39_about");
    press("ver_logotipo", "Ok_about");
    ASSERT_EQ(window("ver_logotipo"), 0);
    const auto asked = answerInTurn({{"ventana_save", "pushbutton2", "40_save_question"},
                                     {"ventana_exit", "pushbutton2", "41_exit_question"}});
    press("tovra", "exit_tovra");
    EXPECT_EQ(*asked, 2u);
    EXPECT_NE(window("tovra"), 0);

    // One error dialog on the way, the damaged pattern's reason with its
    // line; the file that is no pattern opened the file-error window alone.
    const auto errors = files_->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("The feed pattern file is damaged at line 2"), std::string::npos) << errors.front();
}

} // namespace
