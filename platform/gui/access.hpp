// How a window module reaches the main window's record holders, its own
// controls and the functions of other modules.
//
// Several windows reuse tags (`figure1`, `edit_feed`, `text21`), so every
// lookup here is scoped to one figure: the window's handles table first
// (hidden objects included, a tag carried twice in creation order), then a
// search of that figure for anything added after opening. A tag the figure
// does not carry reads as the empty value and ignores writes, as setting a
// property on no objects does.
//
// The main window is the figure carrying the main window's tag, which the
// program registers at start-up (`setMainWindowTag`); until then it is the
// tag of the program's main function, so folder tests that build a stand-in
// main window need no registration.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gui {

using graphics::Handle;

// --- the main window ---------------------------------------------------------------

void setMainWindowTag(std::string tag);
const std::string& mainWindowTag();
// The main window, or 0 when it is not open.
Handle mainWindow();
// The first open figure carrying `tag`, or 0 (a window that is not built
// from a layout of that name, a test's stand-in among them).
Handle windowTagged(std::string_view tag);
// The main window's objects tagged `tag`, a column (0 x 1 when none; the
// figure itself for the main window's own tag).
Value mainObjects(std::string_view tag);
// A property of the first such object; [] when there is none.
Value mainGet(std::string_view tag, std::string_view property);
// Sets the property on every such object; nothing when there is none.
void mainSet(std::string_view tag, std::string_view property, const Value& v);

// --- a window's own controls ---------------------------------------------------------

// The objects of `window` tagged `tag` (0 x 1 when none or when the window
// is 0 or gone).
Value objectsIn(Handle window, std::string_view tag);
// The first of them, or 0.
Handle controlIn(Handle window, std::string_view tag);
Value getIn(Handle window, std::string_view tag, std::string_view property);
void setIn(Handle window, std::string_view tag, std::string_view property, const Value& v);

// --- accepted values -------------------------------------------------------------------

// An entry keeps the value it last accepted (an edit's String, any other
// control's Value), so that a refused entry can go back to it.
void accept(Handle control);
// Writes an edit's String and accepts it.
void setAccepted(Handle control, const Value& text);
// Puts the accepted value back; nothing when none was recorded.
void restoreAccepted(Handle control);

// --- all-or-nothing callbacks ------------------------------------------------------------

// What a callback may change in a window, kept so that a callback failing
// half way can be undone: the named properties of the figure itself, of every
// uicontrol (with its accepted value) and of every menu.
class WindowSnapshot {
public:
    struct Properties {
        std::vector<const char*> figure;
        std::vector<const char*> controls;
        std::vector<const char*> menus;
    };
    WindowSnapshot(Handle window, Properties properties);
    // Puts every kept property back where it differs; objects deleted since
    // are passed over.
    void restore() const;

private:
    struct Kept {
        Handle h;
        // Which of the three lists: an index, so that a snapshot can be moved.
        int list;
        std::vector<Value> values;
        bool hadAccepted = false;
        Value accepted;
    };
    const std::vector<const char*>& listOf(int list) const;
    Handle window_;
    Properties properties_;
    std::vector<Kept> kept_;
};

// --- working copies ------------------------------------------------------------------------

// An editor works on a copy of a main-window record held in one of its own
// hidden controls: taken when the window is asked for, written into the main
// window only by the commit, so Cancel or the close box leave the project as
// it was.
struct WorkingCopy {
    const char* holder;       // the window's hidden control
    const char* property;     // which of its properties holds the copy
    const char* mainHolder;   // the main window's holder it copies
    const char* mainProperty;

    Value read(Handle window) const { return getIn(window, holder, property); }
    void write(Handle window, const Value& v) const { setIn(window, holder, property, v); }
    // Copies the main window's record into the window.
    void take(Handle window) const { write(window, mainGet(mainHolder, mainProperty)); }
    // Writes the window's copy into the main window.
    void commit(Handle window) const { mainSet(mainHolder, mainProperty, read(window)); }
};

// --- other modules ---------------------------------------------------------------------------

// Whether the program has the function (an entry without a body has none).
bool isDefined(const std::string& name);
// Calls a function by name through the function table with its count checks.
// A function the program lacks raises "The function '<name>' is not
// available in this build.": this is the one place that message is made, so
// no window needs a guard of its own.
Results callByName(const std::string& name, int nargout = 0, const Args& args = {});
// The same when the function exists; a build without it has nothing to do.
// Returns whether it ran.
bool callIfDefined(const std::string& name, const Args& args = {});
// The same, raising "<what> is not available in this build." when the
// function is missing.
Results callRequired(const std::string& name, const std::string& what, int nargout = 0, const Args& args = {});
// Raises callByName's message for the first named function the program
// lacks, before anything has been changed: for a step that would otherwise
// leave its work half done when a later call fails.
void requireDefined(std::initializer_list<const char*> names);
// Runs the local callback "<window>/<local>" with exactly the three callback
// arguments (missing ones empty, extra ones dropped), whatever the caller was
// given: callbacks that call each other pass on what they received.
void callLocal(std::string_view window, std::string_view local, const Args& args);

} // namespace platform::gui
