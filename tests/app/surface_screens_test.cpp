// The file-surface window and the export window through the real Qt front
// end and renderer: a dish read from files, committed, then shown in the
// export window. With TOVRA_SHOTS naming a folder the pictures are kept.
#include "app/register_all.hpp"
#include "app/tovra.hpp"

#include "platform/graphics/events.hpp"
#include "platform/gui/frontend.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/text.hpp"

#include "qt_application.hpp"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

namespace {

// The Qt front end with the file dialogs answered from a list: everything
// else goes to the real front end.
class AnsweringFront : public gui::Frontend {
public:
    explicit AnsweringFront(gui::Frontend* real) : real_(real) { previous_ = gui::setFrontend(this); }
    ~AnsweringFront() override { gui::setFrontend(previous_); }
    std::deque<std::filesystem::path> answers;
    void wait(g::Handle f, const std::function<bool()>& done) override { real_->wait(f, done); }
    void pause(double s) override { real_->pause(s); }
    std::optional<std::filesystem::path> chooseFile(const gui::FileRequest&) override {
        if (answers.empty()) return std::nullopt;
        auto p = answers.front();
        answers.pop_front();
        return p;
    }
    void dialogOpened(g::Handle d, const gui::DialogInfo& i) override { real_->dialogOpened(d, i); }
    void progressMoved(g::Handle d, double f) override { real_->progressMoved(d, f); }
    void dialogClosed(g::Handle d) override { real_->dialogClosed(d); }

private:
    gui::Frontend* real_;
    gui::Frontend* previous_ = nullptr;
};

class SurfaceScreens : public apptest::QtWindowsTest {
protected:
    void SetUp() override {
        QtWindowsTest::SetUp();
        platform::render::connectObjectModel();
        platform::qt::QtFrontend::setAxesPainter([](QPainter& p, g::Handle axes, const QRect& area) {
            platform::render::paintAxesObject(p, axes, area.size());
        });
        front_ = std::make_unique<platform::qt::QtFrontend>();
        files_ = std::make_unique<AnsweringFront>(front_.get());
        app::registerAll();
        if (const char* dir = std::getenv("TOVRA_SHOTS")) shots_ = dir;
        dir_ = std::filesystem::temp_directory_path() / "tovra_surface_screens";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        g::resetAll();
        files_.reset();
        front_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::qt::QtFrontend::setAxesPainter(nullptr);
        std::filesystem::remove_all(dir_);
        QtWindowsTest::TearDown();
    }

    static g::Handle window(const char* tag) { return gui::openWindow(tag); }
    static g::Handle in(const char* win, const char* tag) { return gui::findInFigure(window(win), tag); }

    void look(const char* tag, const std::string& name) {
        const g::Handle f = window(tag);
        ASSERT_NE(f, 0) << tag << " is open";
        QCoreApplication::processEvents();
        const QImage shot = front_->grab(f);
        ASSERT_FALSE(shot.isNull()) << name;
        std::set<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) seen.insert(shot.pixel(x, y));
        EXPECT_GE(int(seen.size()), 24) << name << " looks empty";
        if (!shots_.empty()) platform::render::savePng(shot, (std::filesystem::path(shots_) / (name + ".png")).string());
    }

    // A paraboloidal dish z = (x^2 + y^2) / 8 over a 9 x 9 grid, x and y
    // from -2 to 2.
    void writeDish() {
        std::ofstream n(dir_ / "dish_nodes.txt");
        n << "// dish\nnode=\n";
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) {
                const double x = -2 + 0.5 * i, y = -2 + 0.5 * j;
                n << platform::shortestText(x) << " " << platform::shortestText(y) << " "
                  << platform::shortestText((x * x + y * y) / 8) << "\n";
            }
        n << "endnode;";
        std::ofstream t(dir_ / "dish_triangles.txt");
        t << "triangle=\n";
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                const int a = 9 * j + i + 1;
                t << a << " " << a + 1 << " " << a + 10 << "\n" << a << " " << a + 10 << " " << a + 9 << "\n";
            }
        t << "endtriangle;";
    }

    std::unique_ptr<platform::qt::QtFrontend> front_;
    std::unique_ptr<AnsweringFront> files_;
    std::string shots_;
    std::filesystem::path dir_;
};

} // namespace

TEST_F(SurfaceScreens, FileSurfaceAndExportWindowsAreDrawn) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (!window("ventana_disclaimer")) return;
        timer->stop();
        g::events::press(in("ventana_disclaimer", "pushbutton1"));
        timer->deleteLater();
    });
    timer->start();
    app::tovra(1, {});
    writeDish();

    g::events::press(in("tovra", "pushbutton_New"));
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    g::events::choose(in("tovra", "popreflector"), 5);
    ASSERT_NE(window("open_surface"), 0);
    look("open_surface", "20_file_surfaces_new");
    files_->answers = {dir_ / "dish_nodes.txt", dir_ / "dish_triangles.txt"};
    g::events::press(in("open_surface", "b_openode_1"));
    g::events::press(in("open_surface", "b_opentriangle_1"));
    g::events::type(in("open_surface", "e_openfeedz"), "2");
    EXPECT_EQ(g::get(in("open_surface", "b_ok_open"), "Enable").str(), "on");
    EXPECT_EQ(g::get(in("open_surface", "b_opensubtended_x"), "String").str(), "0.9273");
    look("open_surface", "21_file_surfaces_loaded");
    g::events::press(in("open_surface", "b_ok_open"));
    ASSERT_EQ(window("open_surface"), 0);

    g::events::press(in("tovra", "tag_gsave_surface"));
    ASSERT_NE(window("save_surfaces"), 0);
    look("save_surfaces", "22_export_surfaces");
    g::events::press(in("save_surfaces", "b_saveok_mainsub"));
    EXPECT_EQ(window("save_surfaces"), 0);

    // The warning a node file with four-number lines brings.
    std::ofstream(dir_ / "four.txt") << "node=\n0 0 1 7\n1 0 1\n0 1 1 7\nendnode;";
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    g::events::choose(in("tovra", "popreflector"), 5);
    files_->answers = {dir_ / "four.txt"};
    g::events::press(in("open_surface", "b_openode_1"));
    const g::Handle warning = gui::openWindow("warning_file");
    ASSERT_NE(warning, 0);
    EXPECT_EQ(g::get(gui::findInFigure(warning, "saveopenwarning"), "String").str(),
              "2 warning(s) found.It is possible that wrong value have been load.");
    look("warning_file", "23_file_warning");
}
