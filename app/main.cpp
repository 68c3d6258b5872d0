#include "app/tovra.hpp"
#include "feed/array_window.hpp"
#include "platform/gui/url.hpp"
#include "platform/program.hpp"
#include "platform/qt/frontend.hpp"
#include "solver/register_functions.hpp"
#include "solver/set_sumhfield_window.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <iostream>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    platform::qt::QtFrontend front;
    // The help page is opened by the desktop's own browser, never a shell.
    platform::gui::setUrlOpener(
        [](const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
    app::registerTovra();
    feed::registerFeedFunctions();
    solver::registerSolverFunctions();
    solver::registerSolverWindowFunctions();
    platform::ProgramHooks hooks{[&] { front.runUntilNoFigures(); }};
    return platform::runProgram(argc, argv, hooks, std::cout);
}
