#include "app/resources.hpp"

#include "app/main_window.hpp"
#include "app/pictures.hpp"

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/program.hpp"
#include "platform/qt/resources.hpp"

#include <QObject>
#include <QTimer>

#include <string>

// Outside any namespace, as Qt's resource initialiser must be.
static void initCompiledResources() { Q_INIT_RESOURCE(tovra); }

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

void useCompiledResources() {
    initCompiledResources();
    platform::qt::installResourceReader();
    gui::setLayoutDirectory(":/layouts");
    gui::setResourceDirectory(":/resources");
}

int startupCheck(platform::qt::QtFrontend& front, std::ostream& out) {
    bool opened = false;
    bool gaveUp = false;
    auto closeAll = [] {
        for (Handle f : g::figures()) g::deleteObject(f);
    };
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (const Handle d = gui::openWindow("ventana_disclaimer")) {
            if (const Handle ok = gui::findInFigure(d, "pushbutton1")) g::events::press(ok);
            return;
        }
        const Handle m = mainWindow();
        if (m && g::get(m, "Visible").str() == "on" && front.window(m)) {
            opened = true;
            poll.stop();
            closeAll();
        }
    });
    poll.start();
    // A start that hangs is a failed start, not a hung check.
    QTimer::singleShot(60000, [&] {
        gaveUp = true;
        poll.stop();
        closeAll();
    });
    const char* argv[] = {"tovra"};
    const int status = platform::runProgram(1, argv, {[&] { front.runUntilNoFigures(); }}, out);
    const bool pictures = readPicture(kStartPicture).has_value() && readPicture(kProjectPicture).has_value() &&
                          readPicture(kAboutPicture).has_value();
    // The icon is read through a copy on disk, which a full disk or a
    // file-size limit can stop while the rest starts: the verdict says why.
    std::string iconWhy;
    const bool icon = readQuestionIcon(&iconWhy).has_value();
    if (!iconWhy.empty() && iconWhy.back() == '.') iconWhy.pop_back();
    if (status == 0 && opened && pictures && icon) {
        out << "tovra: the main window opened and its pictures read" << std::endl;
        return 0;
    }
    // What failed, each cause once: the run's status only where it is no
    // success, since the check's own status is 1 whatever failed.
    std::string causes;
    auto cause = [&causes](const std::string& what) { causes += (causes.empty() ? "" : "; ") + what; };
    if (!opened) cause(gaveUp ? "no main window in 60 s" : "no main window");
    if (!pictures) cause("pictures not readable");
    if (!icon) cause("the question icon not readable: " + iconWhy);
    if (status != 0) cause("the program ended with status " + std::to_string(status));
    out << "tovra: start-up check failed (" << causes << ")" << std::endl;
    return 1;
}

} // namespace app
