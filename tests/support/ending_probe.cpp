// A program set up for its end as the application is (a QApplication, the
// Qt front end, the ending signals running its endProgram, a resource
// copied out into the folder of copies) that runs one computation in a
// button's callback under a progress dialog: a move, then a step of
// argv[1] seconds with no move (as the back-field pass between two sources
// of a large mesh has none for seconds), then more moves, each touching
// the window as a computation does. With a file's name as argv[2], the
// step is a save of that file held up for those seconds after its fresh
// file is made, as a save to a slow disk is. It says on standard output
// what it reached ("step", "step over", "move <n>", "finished") and ends
// with the exit status the application would give.
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"
#include "platform/qt/ending_signals.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/registry.hpp"
#include "platform/replace_file.hpp"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    namespace g = platform::graphics;
    namespace gui = platform::gui;
    using platform::Value;
    QApplication qapp(argc, argv);
    platform::qt::QtFrontend front;
    platform::qt::EndingSignals ending([&] { front.endProgram(); });
    const double stepSeconds = argc > 1 ? std::stod(argv[1]) : 5.0;
    const std::string saved = argc > 2 ? argv[2] : "";

    gui::setResourceDirectory(":/resources");
    gui::setFileReader([](const std::filesystem::path& p) -> std::optional<std::string> {
        return "bytes of " + p.string();
    });
    std::cout << "copy " << gui::resourceOnDisk("help.html").string() << std::endl;

    const g::Handle fig = g::figure({Value("Name"), Value("Probe")});
    const g::Handle button = g::create("uicontrol", fig, {Value("Style"), Value("pushbutton"), Value("String"), Value("OK")});
    platform::functions().add({"probe_compute", platform::kVarargs, 0, [&](int, const platform::Args&) {
                                   platform::ProgressScope progress("Calculating PO fields");
                                   progress.update(0.1);
                                   const auto step = [stepSeconds](const std::filesystem::path&) {
                                       std::cout << "step" << std::endl;
                                       const auto end = std::chrono::steady_clock::now() +
                                                        std::chrono::duration<double>(stepSeconds);
                                       while (std::chrono::steady_clock::now() < end)
                                           std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   };
                                   if (saved.empty()) {
                                       step({});
                                   } else {
                                       platform::replace_hooks::setBeforeWrite(step);
                                       platform::replaceWithText(saved, "saved\n");
                                   }
                                   std::cout << "step over" << std::endl;
                                   for (int n = 2; n <= 10; ++n) {
                                       progress.update(n / 10.0);
                                       std::cout << "move " << n << std::endl;
                                       g::set(button, "String", Value("Step " + std::to_string(n)));
                                   }
                                   std::cout << "finished" << std::endl;
                                   return platform::Results{};
                               }});
    g::set(button, "Callback", Value("probe_compute"));
    QTimer::singleShot(0, [button] { g::events::press(button); });
    front.runUntilNoFigures();
    return ending.exitStatus(0);
}
