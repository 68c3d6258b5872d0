// The window dispatcher: how a window's public function opens its window or
// runs one of its local functions.
//
// A window module registers its local functions in the function table as
// "<module>/<local>" (platform/registry.hpp), so that only those names can
// be reached from a callback, with the table's count checks, and writes its
// public function as
//
//     Results parabolic(int nargout, const Args& args) {
//         return gui_mainfcn({"parabolic", true, parabolic_OpeningFcn, parabolic_OutputFcn}, nargout, args);
//     }
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include <string>

namespace platform::gui {

struct GuiState {
    std::string name;       // gui_Name: the module and its layout file
    bool singleton = true;  // gui_Singleton: an open window is reused
    Body openingFcn;        // (hObject, eventdata, handles, varargin...)
    Body outputFcn;         // (hObject, eventdata, handles) -> results
};

// The callback form: more than three arguments, the first a text, the second
// a live graphics handle.
bool isCallbackForm(const Args& args);

// `gui_mainfcn`:
// - callback form: runs "<name>/<args[0]>" from the function table with the
//   remaining arguments and returns its results;
// - any other call: opens the window from its layout (or, for a singleton,
//   reuses the open one, state kept, raised), stores guihandles with the new
//   figure, makes it the current figure, runs the opening step with (figure,
//   [], handles, all arguments) on every call, reuse included, makes the
//   window visible if it still exists, then runs the output step with
//   (figure, [], handles as stored, or [] when the window is gone) and returns
//   its results. The arguments are never applied to the window as property
//   pairs.
Results gui_mainfcn(const GuiState& state, int nargout, const Args& args);

// Set (as application data) on a window while its opening step runs.
extern const std::string kOpeningKey;

} // namespace platform::gui
