// What the on-screen tests share: the real Qt front end and renderer with the
// file dialogs answered from a list, the look at a window as it stands (a
// picture of it kept when TOVRA_SHOTS names a folder), and the files of a
// small dish for the file-defined surfaces.
#pragma once

#include "app/register_all.hpp"
#include "app/tovra.hpp"

#include "platform/graphics/events.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/frontend.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/text.hpp"

#include "dish_files.hpp"
#include "qt_application.hpp"
#include "../support/test_folder.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace apptest {

namespace sg = platform::graphics;
namespace sgui = platform::gui;

// The Qt front end with the file dialogs answered from a list: everything
// else goes to the real front end.
class AnsweringFront : public sgui::Frontend {
public:
    explicit AnsweringFront(sgui::Frontend* real) : real_(real) { previous_ = sgui::setFrontend(this); }
    ~AnsweringFront() override { sgui::setFrontend(previous_); }
    AnsweringFront(const AnsweringFront&) = delete;
    AnsweringFront& operator=(const AnsweringFront&) = delete;
    std::deque<std::filesystem::path> answers;
    // Every message and error shown, in order.
    std::vector<sgui::DialogInfo> shown;
    // A message box waited for is answered with its OK at once.
    void wait(sg::Handle f, const std::function<bool()>& done) override {
        if (sgui::dialogKind(f) == sgui::DialogInfo::Kind::Message) {
            sg::close(f);
            return;
        }
        real_->wait(f, done);
    }
    void pause(double s) override { real_->pause(s); }
    std::optional<std::filesystem::path> chooseFile(const sgui::FileRequest&) override {
        if (answers.empty()) return std::nullopt;
        auto p = answers.front();
        answers.pop_front();
        return p;
    }
    void dialogOpened(sg::Handle d, const sgui::DialogInfo& i) override {
        if (i.kind != sgui::DialogInfo::Kind::Progress) shown.push_back(i);
        real_->dialogOpened(d, i);
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& i : shown)
            if (i.kind == sgui::DialogInfo::Kind::Error) out.push_back(i.title + ": " + i.message);
        return out;
    }
    // Runs after each move of a progress dialog, inside the computation.
    std::function<void()> onProgress;
    void progressMoved(sg::Handle d, double f) override {
        real_->progressMoved(d, f);
        if (onProgress) onProgress();
    }
    void dialogClosed(sg::Handle d) override { real_->dialogClosed(d); }

private:
    sgui::Frontend* real_;
    sgui::Frontend* previous_ = nullptr;
};

// The controls and axes of a window the user can see that leave its client
// area or cover each other (with `hiddenInside`, hidden ones that would leave
// it when shown). Frames and captionless picture buttons lie behind the
// controls drawn on them.
inline std::vector<std::string> layoutFaults(sg::Handle fig, bool hiddenInside = false) {
    struct Box {
        std::string tag;
        double x, y, w, h;
    };
    std::vector<std::string> faults;
    const platform::Value size = sg::positionIn(fig, "pixels");
    std::vector<Box> boxes;
    for (sg::Handle h : sg::children(fig)) {
        const std::string type = sg::type(h);
        if (type != "uicontrol" && type != "axes") continue;
        const bool hidden = sg::get(h, "Visible").str() == "off";
        if (hidden && !hiddenInside) continue;
        std::string tag = sg::get(h, "Tag").str();
        if (tag.empty() && type == "uicontrol" && sg::get(h, "String").isChar())
            tag = "\"" + sg::get(h, "String").str() + "\"";
        const platform::Value p = sg::positionIn(h, "pixels");
        if (p(1) < 0 || p(2) < 0 || p(1) + p(3) > size(3) + 1e-9 || p(2) + p(4) > size(4) + 1e-9)
            faults.push_back(tag + " leaves the window");
        if (hidden) continue;
        if (type == "uicontrol") {
            const std::string style = sg::get(h, "Style").str();
            if (style == "frame" || (style == "pushbutton" && sg::get(h, "String").str().empty())) continue;
        }
        boxes.push_back({tag, p(1), p(2), p(3), p(4)});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                faults.push_back(a.tag + " and " + b.tag + " cover each other");
        }
    return faults;
}

// The edits and texts of a window that show a number with more digits than
// its short form has (a field filled with ten digits, "56.14497387").
inline std::vector<std::string> longNumbers(sg::Handle fig) {
    std::vector<std::string> faults;
    for (double h : sg::findall({platform::Value(fig), platform::Value("Type"), platform::Value("uicontrol")}).toVector()) {
        const std::string style = sg::get(h, "Style").str();
        if (style != "edit" && style != "text") continue;
        const platform::Value s = sg::get(h, "String");
        if (!s.isChar()) continue;
        const double x = platform::str2double(s.str());
        if (!std::isfinite(x) || s.str().size() <= platform::shownNumber(x).size()) continue;
        faults.push_back(sg::get(h, "Tag").str() + " shows \"" + s.str() + "\"");
    }
    return faults;
}

class ScreenTest : public QtWindowsTest {
protected:
    void SetUp() override {
        QtWindowsTest::SetUp();
        platform::render::connectObjectModel();
        platform::qt::QtFrontend::setAxesPainter([](QPainter& p, sg::Handle axes, const QRect& area) {
            platform::render::paintAxesObject(p, axes, area.size());
        });
        front_ = std::make_unique<platform::qt::QtFrontend>();
        files_ = std::make_unique<AnsweringFront>(front_.get());
        app::registerAll();
        if (const char* dir = std::getenv("TOVRA_SHOTS")) shots_ = dir;
        dir_ = testsupport::folderForThisTest("tovra_screens");
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        sg::resetAll();
        files_.reset();
        front_.reset();
        // The windows go with deferred deletes, which only an event loop
        // level runs by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::qt::QtFrontend::setAxesPainter(nullptr);
        std::filesystem::remove_all(dir_);
        QtWindowsTest::TearDown();
    }

    // A window to answer once it opens (a modal one opens inside a wait),
    // looked at first when `shot` names a picture.
    struct Answer {
        const char* window;
        const char* button;
        std::string shot;
    };
    // Answers the windows in turn from the event loop; the count answered so
    // far.
    std::shared_ptr<std::size_t> answerInTurn(std::vector<Answer> answers) {
        auto done = std::make_shared<std::size_t>(0);
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, done, answers] {
            const Answer& a = answers[*done];
            if (!window(a.window)) return;
            if (!a.shot.empty()) look(a.window, a.shot);
            ++*done;
            if (*done == answers.size()) {
                timer->stop();
                timer->deleteLater();
            }
            press(a.window, a.button);
        });
        timer->start();
        return done;
    }

    // Starts the program as the user does, the disclaimer accepted from the
    // event loop while it waits (and looked at when `shot` names a picture).
    void startProgram(const std::string& shot = {}) {
        const auto done = answerInTurn({{"ventana_disclaimer", "pushbutton1", shot}});
        app::tovra(1, {});
        ASSERT_EQ(*done, 1u) << "the disclaimer was shown";
    }

    static sg::Handle window(const char* tag) { return sgui::openWindow(tag); }
    static sg::Handle in(const char* win, const char* tag) { return sgui::findInFigure(window(win), tag); }
    static void press(const char* win, const char* tag) { sg::events::press(in(win, tag)); }
    static void choose(const char* win, const char* tag, double entry) { sg::events::choose(in(win, tag), entry); }
    static bool type(const char* win, const char* tag, const std::string& text) {
        return sg::events::type(in(win, tag), text);
    }
    static std::string textIn(const char* win, const char* tag) { return sg::get(in(win, tag), "String").str(); }

    // The distinct colours of the figure as drawn now, on every other pixel
    // (a drawn window has many, an empty frame a few), its picture taken at
    // the figure's own width and kept under `name` when asked for.
    std::size_t colours(sg::Handle f, const std::string& name) {
        QCoreApplication::processEvents();
        const QImage shot = front_->grab(f);
        EXPECT_FALSE(shot.isNull()) << name;
        const platform::Value pos = sg::get(f, "Position");
        EXPECT_EQ(shot.width(), int(pos(3))) << name;
        std::set<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) seen.insert(shot.pixel(x, y));
        if (!shots_.empty()) platform::render::savePng(shot, (std::filesystem::path(shots_) / (name + ".png")).string());
        return seen.size();
    }

    // The window as it stands, with enough colours in it to be a drawn
    // window rather than an empty frame, and every control the user sees
    // inside it and clear of the others.
    void look(const char* tag, const std::string& name, int least = 12) {
        const sg::Handle f = window(tag);
        ASSERT_NE(f, 0) << tag << " is open";
        EXPECT_GE(int(colours(f, name)), least) << name << " looks empty";
        for (const std::string& fault : layoutFaults(f)) ADD_FAILURE() << name << ": " << fault;
        for (const std::string& fault : longNumbers(f)) ADD_FAILURE() << name << ": " << fault;
        onScreen(f, name);
    }

    // The window's title bar can be reached: its frame lies within the
    // screen's available area, or, larger than the area, starts inside it.
    void onScreen(sg::Handle f, const std::string& name) {
        const QWidget* w = front_->window(f);
        ASSERT_NE(w, nullptr) << name;
        const QScreen* s = w->screen();
        ASSERT_NE(s, nullptr) << name;
        const QRect area = s->availableGeometry(), frame = w->frameGeometry();
        EXPECT_TRUE(area.contains(frame.topLeft())) << name << " starts at " << frame.x() << ", " << frame.y();
        if (frame.width() <= area.width() && frame.height() <= area.height()) {
            EXPECT_TRUE(area.contains(frame)) << name << " ends at " << frame.right() << ", " << frame.bottom();
        }
    }

    std::unique_ptr<platform::qt::QtFrontend> front_;
    std::unique_ptr<AnsweringFront> files_;
    std::string shots_;
    std::filesystem::path dir_;
};

} // namespace apptest
