#include "app/tovra.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/program.hpp"

#include <iostream>

int main(int argc, char** argv) {
    app::registerTovra();
    // An error that escapes a callback is reported, shown and the program goes on.
    platform::gui::installCallbackErrorHandler();
    return platform::runProgram(argc, argv, platform::ProgramHooks{}, std::cout);
}
