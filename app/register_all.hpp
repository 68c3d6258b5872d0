// Everything the program reaches by name, registered once at start-up.
#pragma once

#include "platform/registry.hpp"

namespace app {

// The main window and its commands, the numeric functions of every folder and
// the windows built so far, in the function table.
void registerAll(platform::FunctionTable& table = platform::functions());

} // namespace app
