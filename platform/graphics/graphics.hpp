// The handle-graphics object model: a tree of objects under the root (the
// screen), each with typed properties addressed by case-insensitive names.
//
// Handles are numbers, as the system stores and compares them: the root is 0,
// figures are positive integers (the lowest one free, or the one asked for),
// every other object gets a unique non-integer number. Handle lists are
// double Values (columns, as searches return them).
//
// This model has no display. A front end (the Qt one, or none in tests)
// follows it through an Observer and feeds user actions back through
// platform/graphics/events.hpp.
#pragma once

#include "platform/value.hpp"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::graphics {

using Handle = double;
inline constexpr Handle kRoot = 0.0;

// --- creation ----------------------------------------------------------------

// `figure`: a new figure that becomes the current one, with property pairs.
Handle figure(const std::vector<Value>& pairs = {});
// `figure(n)`: makes figure n current (and raises it), creating it with that
// number when it does not exist.
Handle figure(double number);

// Any object type under a parent ("figure", "uicontrol", "uimenu", "axes",
// "line", "patch", "surface", "text", "image", "light", "hggroup", or a type
// added by defineType), with property/value pairs applied in order. Parent 0
// is only valid for figures. A figure created this way does not become
// current unless `makeCurrent` is set.
Handle create(std::string_view type, Handle parent, const std::vector<Value>& pairs = {},
              bool makeCurrent = false);

// --- life and death ----------------------------------------------------------

bool isHandle(Handle h);
// `ishandle` over a list: a logical array of the same shape.
Value ishandle(const Value& handles);
// The object's type name ("figure", "uicontrol", ...).
std::string type(Handle h);

// `delete`: deletes the objects and their descendants, running DeleteFcn of
// each first. Never runs a CloseRequestFcn. Handles already gone are skipped.
void deleteObjects(const Value& handles);
void deleteObject(Handle h);

// `close`: runs each figure's CloseRequestFcn, which decides about deletion
// (the default "closereq" deletes it). Objects that are not figures are left
// alone. Returns true when every figure named is gone afterwards.
bool close(const Value& handles);
bool close(Handle h);
// Figures of the root, oldest first (every figure, hidden handles included).
std::vector<Handle> figures();

// --- properties --------------------------------------------------------------

// `get` of one property. Unknown property names raise RuntimeError.
Value get(Handle h, std::string_view name);
// `get` over a handle list: empty list gives the empty value, one handle the
// value itself, several a cell column of values.
Value get(const Value& handles, std::string_view name);
// `set` of one property; never runs a callback. An empty list does nothing.
void set(Handle h, std::string_view name, const Value& v);
void set(const Value& handles, std::string_view name, const Value& v);
// Property/value pairs, applied in order (so Min, Max, Value stay unclamped).
void set(const Value& handles, const std::vector<Value>& pairs);
template <typename... Rest>
void set(const Value& handles, std::string_view name, const Value& v, std::string_view name2,
         const Value& v2, Rest&&... rest) {
    set(handles, name, v);
    set(handles, name2, v2, std::forward<Rest>(rest)...);
}
// Whether the object's type has this property (case-insensitive).
bool hasProperty(Handle h, std::string_view name);
// The canonical spelling of a property name, or "" when unknown.
std::string propertyName(Handle h, std::string_view name);
// A position rectangle [l b w h] of a figure, control or axes in other units
// ("pixels", "normalized", "points", "inches", "centimeters", "characters"),
// without touching the object's Units.
Value positionIn(Handle h, std::string_view units);
// Writes a rectangle given in other units into Position (converted to the
// object's Units); observers hear of a Position change.
void setPositionIn(Handle h, std::string_view units, const Value& rect);

// Writes a value the platform computed itself (an automatic axis limit, a
// camera setting in auto mode) without switching its mode to manual and
// without telling observers. For the renderer.
void storeComputed(Handle h, std::string_view name, const Value& v);
// Called before a property in automatic mode is read, so that the renderer
// can compute and store the value (nullptr removes it).
using AutoResolver = std::function<void(Handle axes)>;
void setAutoResolver(AutoResolver resolver);

// --- the tree and searches ---------------------------------------------------

Handle parentOf(Handle h);
// Children with visible handles (newest first), as get(h,'Children') gives them.
std::vector<Handle> children(Handle h);
// `allchild`: every child, hidden ones included (newest first).
std::vector<Handle> allchild(Handle h);
Value allchild(const Value& handles);
// The nearest ancestor of this type (the object itself when it has it), or
// nullopt.
std::optional<Handle> ancestor(Handle h, std::string_view type);
// The figure that holds h (h itself for a figure), or nullopt.
std::optional<Handle> figureOf(Handle h);

// `findobj` in its argument form: an optional list of start handles (a
// double Value), an optional "flat", then property/value pairs. Without start
// handles the search begins at the root and covers every figure. Objects with
// HandleVisibility "off" (and "callback" outside callbacks) are found only
// when named in the start list. Property names are case-insensitive;
// enumerated values compare without regard to case, other values with
// isequal. An object without a named property does not match. Result: a
// column of handles, 0 x 1 when none.
Value findobj(const std::vector<Value>& args);
// Shorthand: findobj('Tag', tag) over all figures.
Value findobj(std::string_view property, const Value& value);
// `findall`: like findobj, hidden handles included.
Value findall(const std::vector<Value>& args);

// --- current objects -----------------------------------------------------------

// The current figure, or nullopt. Never a figure with HandleVisibility "off".
std::optional<Handle> currentFigure();
// `gcf`: the current figure, created when there is none.
Handle gcf();
// `gca`: the current axes of the current figure, created there when it has none.
Handle gca();
// `axes(h)`: makes h its figure's current axes and that figure current.
void axes(Handle h);
// Makes a figure current (figures with HandleVisibility "off" never become
// current; the call does nothing for them).
void makeCurrent(Handle figure);
// `gcbo`: the object whose callback is running, or the empty value.
Value gcbo();
// `gcbf`: the figure holding that object, or the empty value.
Value gcbf();

// --- application data ------------------------------------------------------------

void setappdata(Handle h, const std::string& name, const Value& v);
Value getappdata(Handle h, const std::string& name); // empty when absent
bool isappdata(Handle h, const std::string& name);
void rmappdata(Handle h, const std::string& name);

// `guihandles`: a struct with one field per tag in h's figure (hidden objects
// included, the figure's own tag among them); tags shared by several objects
// of the figure give a column of handles. Tags that are no valid field name
// are skipped.
Value guihandles(Handle h);
// `guidata(h, data)`: stores data with h's figure.
void guidata(Handle h, const Value& data);
// `guidata(h)`: the data stored with h's figure, empty when none.
Value guidata(Handle h);

// --- figure mouse handlers -------------------------------------------------------

// The slots are the figure's WindowButtonDownFcn, WindowButtonMotionFcn and
// WindowButtonUpFcn (texts). A plain set() writes a slot as any property; a
// tool that wants its handler back out of the way takes the slot under an
// owner name and later releases it, which restores what the slot held when
// the owner took it, even when other owners came and went in between.
void takeHandler(Handle figure, std::string_view slot, const Value& text, const std::string& owner);
void releaseHandler(Handle figure, std::string_view slot, const std::string& owner);
// The owner currently holding a slot ("" when no taken handler is in force).
std::string handlerOwner(Handle figure, std::string_view slot);

// --- observers -------------------------------------------------------------------

class Observer {
public:
    virtual ~Observer() = default;
    // After the object exists with its initial properties.
    virtual void created(Handle) {}
    // After a property changed by set() (never after storeComputed).
    virtual void changed(Handle, const std::string& /*canonicalName*/) {}
    // Before the object is removed (its children first).
    virtual void deleting(Handle) {}
    // A figure was brought forward (figure(n), a reused window).
    virtual void raised(Handle) {}
};
void addObserver(Observer* o);
void removeObserver(Observer* o);
// Brings a figure forward on screen (tells the observers).
void raise(Handle figure);

// --- the type system -------------------------------------------------------------

// What a property accepts; set() validates and normalises into this form.
enum class PropKind {
    Any,        // any Value
    Text,       // a character row or empty
    Callback,   // a callback text (character row or empty)
    Enum,       // one of `choices`, matched without case, stored as written there
    Color,      // RGB row in [0,1], or a colour name / letter (stored as RGB)
    ColorOrEnum,// a colour, or one of `choices` ("none", "flat", "interp", ...)
    Handle,     // one handle or empty
    Numeric,    // double (logical accepted), with `numel` elements when > 0
    Limits,     // two increasing numbers
    Colormap,   // m x 3 in [0,1]
    StringList, // uicontrol String: character array, or a cell read back as a column
};

struct PropDef {
    std::string name;                 // canonical spelling
    Value defaultValue;
    PropKind kind = PropKind::Any;
    std::vector<std::string> choices; // Enum / ColorOrEnum
    std::size_t numel = 0;            // Numeric: required element count (0: any)
    bool readOnly = false;
    std::string modeProperty;         // set() turns this Enum property to "manual"
};

// Registers a new object type with its own properties (on top of the common
// ones every object has: Type, Parent, Children, Tag, UserData, Visible,
// HandleVisibility, ButtonDownFcn, CreateFcn, DeleteFcn, BusyAction,
// Interruptible, Selected, HitTest, Clipping, UIContextMenu).
void defineType(const std::string& type, const std::vector<PropDef>& properties);
// Adds or replaces one property of an existing type.
void defineProperty(const std::string& type, const PropDef& def);
bool isType(std::string_view type);
// The canonical spelling of a property of a type, or "" when it has none.
std::string canonicalPropertyName(std::string_view type, std::string_view name);

// --- test support ----------------------------------------------------------------

// Deletes every object without running any callback, forgets current objects,
// handler owners, root defaults set by code, and restores the root.
void resetAll();

} // namespace platform::graphics
