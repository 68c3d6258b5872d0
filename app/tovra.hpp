// The main window function: the program entry calls it once with the
// command-line arguments.
#pragma once

#include "platform/value.hpp"

#include <vector>

namespace app {

platform::Value tovra(const std::vector<platform::Value>& args);

// Enters `tovra` in the function table.
void registerTovra();

} // namespace app
