/*
 * Finds figure objects by tag, records the values controls last accepted, snapshots window
 * properties and calls functions by name. The tag helpers go through objectsIn, and the
 * main-window ones first resolve the registered tag to a handle, afresh on each call. Accepted
 * values live in the controls' own application data, which WindowSnapshot saves and restores
 * beside the listed properties. The by-name calls test isDefined first, so a missing function is
 * noticed before the function table is asked to run it.
 */
#include "platform/gui/access.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <utility>

namespace platform::gui {

namespace g = graphics;

namespace {

// The program's main function opens the main window from the layout of the
// same name, whose figure carries that name as its tag.
std::string& tagSetting() {
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed string.
    static std::string tag = "tovra";
    return tag;
}

constexpr const char* kAccepted = "accepted";

// The type is tested first, so Style is only read from a uicontrol.
bool isEdit(Handle h) { return g::type(h) == "uicontrol" && g::get(h, "Style").str() == "edit"; }

} // namespace

void setMainWindowTag(std::string tag) { tagSetting() = std::move(tag); }

const std::string& mainWindowTag() { return tagSetting(); }

Handle mainWindow() { return windowTagged(mainWindowTag()); }

Handle windowTagged(std::string_view tag) {
    for (Handle f : g::figures())
        if (g::get(f, "Tag").str() == tag) return f;
    return 0;
}

Value mainObjects(std::string_view tag) { return objectsIn(mainWindow(), tag); }

Value mainGet(std::string_view tag, std::string_view property) { return getIn(mainWindow(), tag, property); }

void mainSet(std::string_view tag, std::string_view property, const Value& v) {
    setIn(mainWindow(), tag, property, v);
}

Value objectsIn(Handle window, std::string_view tag) {
    if (!window || !g::isHandle(window)) return Value::zeros(0, 1);
    // The handles table names every tagged object of the layout; a search of
    // the window finds anything added later.
    const Value handles = g::guidata(window);
    if (handles.isStruct() && handles.hasField(tag)) {
        const Value& h = handles.field(tag);
        // A stale entry, such as one whose control was deleted, fails ishandle and falls through
        // to the search below. The result is a copy, since the table is local.
        if (h.isDouble() && !h.isEmpty() && g::ishandle(h).isTrue()) return h;
    }
    return g::findall({Value(window), Value("Tag"), Value(std::string(tag))});
}

Handle controlIn(Handle window, std::string_view tag) {
    const Value hs = objectsIn(window, tag);
    // Indices start at 1. The 0 returned for an empty result is what getIn tests for.
    return hs.isEmpty() ? 0 : hs(1);
}

Value getIn(Handle window, std::string_view tag, std::string_view property) {
    const Handle h = controlIn(window, tag);
    return h ? g::get(h, property) : Value();
}

void setIn(Handle window, std::string_view tag, std::string_view property, const Value& v) {
    // Unlike getIn, which reads the first match, this writes to all the objects found.
    const Value hs = objectsIn(window, tag);
    if (!hs.isEmpty()) g::set(hs, property, v);
}

void accept(Handle h) {
    if (!g::isHandle(h) || g::type(h) != "uicontrol") return;
    // restoreAccepted chooses the property by the same isEdit test, so a control's Style must not
    // change between the two calls.
    g::setappdata(h, kAccepted, g::get(h, isEdit(h) ? "String" : "Value"));
}

void setAccepted(Handle h, const Value& text) {
    if (!g::isHandle(h)) return;
    g::set(h, "String", text);
    // accept reads the property back, so for an edit it records what the control holds after the
    // write.
    accept(h);
}

void restoreAccepted(Handle h) {
    if (!g::isHandle(h) || g::type(h) != "uicontrol" || !g::isappdata(h, kAccepted)) return;
    g::set(h, isEdit(h) ? "String" : "Value", g::getappdata(h, kAccepted));
}

// Only the pointers to the property names are kept, so the names must outlive the snapshot, as
// string literals do.
WindowSnapshot::WindowSnapshot(Handle window, Properties properties)
    : window_(window), properties_(std::move(properties)) {
    if (!window_ || !g::isHandle(window_)) return;
    auto keep = [this](Handle h, int list) {
        const std::vector<const char*>& names = listOf(list);
        // An empty list leaves the object out altogether, its accepted value included.
        if (names.empty()) return;
        Kept k{h, list, {}, g::isappdata(h, kAccepted), Value()};
        // values[i] belongs to the i-th name of the list; restore relies on that pairing.
        for (const char* p : names) k.values.push_back(g::get(h, p));
        if (k.hadAccepted) k.accepted = g::getappdata(h, kAccepted);
        kept_.push_back(std::move(k));
    };
    keep(window_, 0);
    auto keepAll = [&](const char* type, int list) {
        if (listOf(list).empty()) return;
        const Value hs = g::findall({Value(window_), Value("Type"), Value(type)});
        for (std::size_t i = 1; i <= hs.numel(); ++i) keep(hs(i), list);
    };
    keepAll("uicontrol", 1);
    keepAll("uimenu", 2);
}

const std::vector<const char*>& WindowSnapshot::listOf(int list) const {
    return list == 0 ? properties_.figure : list == 1 ? properties_.controls : properties_.menus;
}

void WindowSnapshot::restore() const {
    for (const Kept& k : kept_) {
        if (!g::isHandle(k.h)) continue;
        for (std::size_t i = 0; i < k.values.size(); ++i) {
            const char* p = listOf(k.list)[i];
            // Properties go back in list order, and one that still has its old value is not set
            // again.
            if (g::get(k.h, p) != k.values[i]) g::set(k.h, p, k.values[i]);
        }
        // A value first accepted after the snapshot is removed, or restoreAccepted would later
        // bring back an entry from the undone callback.
        if (k.hadAccepted) g::setappdata(k.h, kAccepted, k.accepted);
        else if (g::isappdata(k.h, kAccepted)) g::rmappdata(k.h, kAccepted);
    }
}

bool isDefined(const std::string& name) {
    const FunctionEntry* e = functions().find(name);
    return e && e->body;
}

namespace {

[[noreturn]] void raiseMissing(const std::string& name) {
    TOVRA_RAISE("The function '" + name + "' is not available in this build.");
}

} // namespace

Results callByName(const std::string& name, int nargout, const Args& args) {
    if (!isDefined(name)) raiseMissing(name);
    return functions().call(name, nargout, args);
}

bool callIfDefined(const std::string& name, const Args& args) {
    if (!isDefined(name)) return false;
    callByName(name, 0, args);
    return true;
}

void callLocal(std::string_view window, std::string_view local, const Args& args) {
    // With one argument, one is copied and two 0 x 0 values are added; with five, the first three
    // are copied.
    Args three(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(args.size(), 3)));
    while (three.size() < 3) three.emplace_back(Value::zeros(0, 0));
    callByName(std::string(window) + "/" + std::string(local), 0, three);
}

Results callRequired(const std::string& name, const std::string& what, int nargout, const Args& args) {
    // Tested here so that the caller's wording is raised instead of callByName's.
    if (!isDefined(name)) TOVRA_RAISE(what + " is not available in this build.");
    return callByName(name, nargout, args);
}

void requireDefined(std::initializer_list<const char*> names) {
    // Names are checked in order and none is called.
    for (const char* n : names)
        if (!isDefined(n)) raiseMissing(n);
}

} // namespace platform::gui
