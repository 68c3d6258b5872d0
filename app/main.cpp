#include "app/tovra.hpp"
#include "platform/program.hpp"

#include <iostream>

int main(int argc, char** argv) {
    app::registerTovra();
    return platform::runProgram(argc, argv, platform::ProgramHooks{}, std::cout);
}
