// The main window module: the public function `tovra`, its opening, output
// and close-request steps and its local callbacks, and the registration of
// everything the app folder offers in the function table.
#pragma once

#include "platform/registry.hpp"

#include <functional>
#include <string>

namespace app {

// `tovra`: sets the program titles, then opens the single main window (its
// opening step asks the disclaimer) or, in the callback form, runs the named
// local callback. Returns the output step's result, the main window's handle
// ([] once a declined disclaimer has closed it).
platform::Results tovra(int nargout, const platform::Args& args);

// Enters every public and local function of the app folder in the function
// table: the main window, its workflow functions, panels and dialogs, and the
// project file functions.
void registerTovra(platform::FunctionTable& table = platform::functions());

// A local callback of the main window: (hObject, eventdata, handles).
using MainCallback = std::function<void(const platform::Args&)>;

// Registers "tovra/<name>" with three inputs and no output. If the callback
// fails, the main window's controls, record holders, title and project
// globals are put back as they were before it ran, and the error goes on to
// the dispatcher's report.
void addMainLocal(platform::FunctionTable& table, const std::string& name, MainCallback body, int line = 1);

// The command groups of the main window.
void registerGeometryCommands(platform::FunctionTable& table);
void registerFeedCommands(platform::FunctionTable& table);
void registerAnalysisCommands(platform::FunctionTable& table);
void registerProjectCommands(platform::FunctionTable& table);

} // namespace app
