#include "app/register_all.hpp"
#include "app/resources.hpp"
#include "platform/gui/url.hpp"
#include "platform/program.hpp"
#include "platform/qt/ending_signals.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    platform::setStartDispositions();
    QApplication qapp(argc, argv);
    platform::qt::QtFrontend front;
    // A session's end, a closed terminal or Ctrl-C ends the program as its
    // Exit does, without its questions, and through the normal exit path,
    // which removes the folder of resource copies.
    platform::qt::EndingSignals ending([&] { front.endProgram(); });
    app::useCompiledResources();
    // The help page is opened by the desktop's own browser, never a shell.
    platform::gui::setUrlOpener(
        [](const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
    platform::render::connectObjectModel();
    platform::qt::QtFrontend::setAxesPainter([](QPainter& p, platform::graphics::Handle axes, const QRect& area) {
        platform::render::paintAxesObject(p, axes, area.size());
    });
    app::registerAll();
    if (argc == 2 && std::string_view(argv[1]) == "--check") return app::startupCheck(front, std::cout);
    platform::ProgramHooks hooks{[&] { front.runUntilNoFigures(); }};
    return ending.exitStatus(platform::runProgram(argc, argv, hooks, std::cout));
}
