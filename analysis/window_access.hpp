// Which analysis window the analysis functions act on, and the readings they
// share (the lookups themselves, the main window's holders and calls by name
// are platform/gui/access.hpp's).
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
#include "platform/gui/access.hpp"
#include "platform/gui/layout.hpp"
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
namespace gui = platform::gui;

using platform::gui::callByName;
using platform::gui::callIfDefined;
using platform::gui::callRequired;
using platform::gui::isDefined;
using platform::gui::mainGet;
using platform::gui::mainSet;
using platform::gui::mainWindow;

inline constexpr const char* kFarWindow = "analysis_far";
inline constexpr const char* kNearWindow = "analysis_near";

// --- the analysis windows ------------------------------------------------------

// Whether the figure was built from one of the two analysis layouts.
bool isAnalysisWindow(Handle figure);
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

// A control's Value as one number, or `otherwise`.
double number(Handle window, std::string_view tag, double otherwise);
// A control's String as UTF-8 ("" when it holds no text).
std::string text(Handle window, std::string_view tag);

// --- range edits: the text each edit last accepted -------------------------------

// The accepted values of platform/gui/access.hpp for every edit of the window
// carrying the tag.

// Records what the edit shows now as accepted (at opening).
void acceptCurrent(Handle window, std::string_view tag);
// Puts the accepted text back into the edit (nothing when none was recorded).
void restoreAccepted(Handle window, std::string_view tag);
// Writes an accepted entry shown short, with every digit of `text` kept
// behind it, and records it as accepted.
void acceptNumberText(Handle window, std::string_view tag, const std::string& text);

// --- records ------------------------------------------------------------------------

// Element i (1-based) of a record; [] when the record is no cell or shorter.
Value element(const Value& record, std::size_t i);
// The first element as a number; `otherwise` when there is none.
double numberOr(const Value& v, double otherwise);

} // namespace analysis
