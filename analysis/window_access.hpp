// How the analysis windows and their presets reach their controls, the main
// window's holders and the functions of other subsystems.
//
// The far-field window (layout `analysis_far`) and the near-field window
// (layout `analysis_near`) share many tags (the near window carries the far
// cut group, the display options and the axis-limit fields). Every function
// here therefore works on one analysis window, the active one, and finds its
// controls inside that figure only: a write never reaches a control of the
// same tag in another window (the geometry window has a `text21` too).
//
// The active analysis window is, in this order: the window whose callback
// the dispatcher is running (ActiveWindowScope); the analysis window whose
// control's callback is running (gcbf); the analysis window opened last. The
// main window's preparation steps, which run inside the main window's own
// callback right after opening one, reach the new window through the last
// rule.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace analysis {

using Handle = platform::graphics::Handle;
using platform::Args;
using platform::Results;
using platform::Value;

inline constexpr const char* kFarWindow = "analysis_far";
inline constexpr const char* kNearWindow = "analysis_near";
inline constexpr const char* kMainWindowTag = "tovra";

// --- the analysis windows ------------------------------------------------------

// Whether the figure was built from one of the two analysis layouts.
bool isAnalysisWindow(Handle figure);
// The open window built from this layout (0 when none).
Handle openAnalysisWindow(const std::string& layout);
// The active analysis window (see above), or 0 when none is open.
Handle activeWindow();

// Makes a window the active one while a dispatched callback runs; scopes nest.
class ActiveWindowScope {
public:
    explicit ActiveWindowScope(Handle window);
    ~ActiveWindowScope();
    ActiveWindowScope(const ActiveWindowScope&) = delete;
    ActiveWindowScope& operator=(const ActiveWindowScope&) = delete;
};

// The objects tagged `tag` inside the window (hidden ones included), a
// column of handles, 0 x 1 when none or when the window is 0.
Value controls(Handle window, std::string_view tag);
// A property of the first such object; [] when there is none.
Value get(Handle window, std::string_view tag, std::string_view property);
// Sets the property on every such object; nothing when there is none.
void set(Handle window, std::string_view tag, std::string_view property, const Value& v);
// A control's Value as one number, or `otherwise`.
double number(Handle window, std::string_view tag, double otherwise);
// A control's String as UTF-8 ("" when it holds no text).
std::string text(Handle window, std::string_view tag);

// --- range edits: the text each edit last accepted -------------------------------

// Writes an edit's String and records it as the text it accepted, so that a
// later refused entry can put it back.
void setAccepted(Handle window, std::string_view tag, const Value& text);
// Records what the edit shows now as accepted (at opening).
void acceptCurrent(Handle window, std::string_view tag);
// Puts the accepted text back into the edit (nothing when none was recorded).
void restoreAccepted(Handle window, std::string_view tag);

// --- the main window --------------------------------------------------------------

// The main window (the figure tagged `tovra`), or 0.
Handle mainWindow();
// A property of the main window's holder; [] when there is none.
Value mainGet(std::string_view tag, std::string_view property);
// Sets it; nothing when the main window or the holder is missing.
void mainSet(std::string_view tag, std::string_view property, const Value& v);

// --- records ------------------------------------------------------------------------

// Element i (1-based) of a record; [] when the record is no cell or shorter.
Value element(const Value& record, std::size_t i);
// The first element as a number; `otherwise` when there is none.
double numberOr(const Value& v, double otherwise);

// --- other subsystems -------------------------------------------------------------

// Whether the program has the function (an entry without a body has none).
bool isDefined(const std::string& name);
// Calls a function by name through the function table with its count checks.
Results callByName(const std::string& name, int nargout = 0, const Args& args = {});
// The same when the function exists; a build without it has nothing to do.
void callIfDefined(const std::string& name, const Args& args = {});
// The same, raising "<what> is not available in this build." when the
// function is missing.
Results callRequired(const std::string& name, const std::string& what, int nargout = 0,
                     const Args& args = {});

} // namespace analysis
