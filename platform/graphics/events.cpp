/*
 * Turns reported user actions into property writes followed by callbacks. An action first checks
 * that its object exists and, for controls, that it is of the right kind and enabled; otherwise it
 * returns false and changes nothing. State is written before dispatchCallback runs, so the
 * callback reads the new values. Mouse actions also store the pointer position, using a point
 * mapper and a hit tester that are shared by all figures and may be unset.
 */
#include "platform/graphics/events.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/detail.hpp"

namespace platform::graphics::events {

namespace {

// The static is built on first use, so a mapper can be set during start-up whatever the
// initialisation order. The reference lets setPointMapper replace it in place.
PointMapper& mapper() {
    static PointMapper m;
    return m;
}

HitTester& tester() {
    static HitTester t;
    return t;
}

std::string prop(Handle h, const char* name) { return get(h, name).str(); }

void focusFigure(Handle h) {
    if (auto f = figureOf(h)) makeCurrent(*f);
}

// An object without an Enable property, such as a figure, counts as enabled.
bool takesInput(Handle h) {
    if (!isHandle(h)) return false;
    if (hasProperty(h, "Enable") && prop(h, "Enable") != "on") return false;
    return true;
}

bool isStyle(Handle h, std::initializer_list<const char*> styles) {
    if (graphics::type(h) != "uicontrol") return false;
    const std::string s = prop(h, "Style");
    for (const char* st : styles)
        if (s == st) return true;
    return false;
}

// The figure's point goes through set(), so observers hear of it; the axes' points go through
// storeComputed, which tells nobody. Without a mapper the axes keep their old points.
void placePointer(Handle fig, double x, double y) {
    const Value px = Value::row({x, y});
    const std::string units = prop(fig, "Units");
    const auto& o = detail::object(fig);
    set(fig, "CurrentPoint", detail::convertFigurePoint(o, px, "pixels", units));
    if (!mapper()) return;
    for (Handle k : allchild(fig)) {
        if (isHandle(k) && graphics::type(k) == "axes") storeComputed(k, "CurrentPoint", mapper()(k, x, y));
    }
}

} // namespace

bool press(Handle h) {
    if (!takesInput(h)) return false;
    focusFigure(h);
    const std::string t = graphics::type(h);
    if (t == "uicontrol") {
        if (isStyle(h, {"togglebutton", "checkbox", "radiobutton"})) {
            const double mx = get(h, "Max").scalar();
            const double mn = get(h, "Min").scalar();
            const Value v = get(h, "Value");
            // Anything but exactly Max switches to Max, an empty Value included. With Min 0 and
            // Max 1, 1 becomes 0, while 0 and 0.5 become 1.
            const bool atMax = v.numel() == 1 && v.scalar() == mx;
            set(h, "Value", Value(atMax ? mn : mx));
        } else if (!isStyle(h, {"pushbutton"})) {
            return false;
        }
    } else if (t != "uimenu") {
        return false;
    }
    return dispatchCallback(h, "Callback");
}

bool type(Handle edit, const std::string& text) {
    if (!takesInput(edit) || !isStyle(edit, {"edit"})) return false;
    focusFigure(edit);
    set(edit, "String", Value(text));
    return dispatchCallback(edit, "Callback");
}

bool choose(Handle h, double index) {
    if (!takesInput(h) || !isStyle(h, {"popupmenu", "listbox"})) return false;
    focusFigure(h);
    set(h, "Value", Value(index));
    return dispatchCallback(h, "Callback");
}

bool slide(Handle slider, double v) {
    if (!takesInput(slider) || !isStyle(slider, {"slider"})) return false;
    focusFigure(slider);
    set(slider, "Value", Value(v));
    return dispatchCallback(slider, "Callback");
}

bool key(Handle fig, const std::string& keyName, const std::string& character) {
    if (!isHandle(fig) || graphics::type(fig) != "figure") return false;
    // The key properties are set on each press, so a key without a character clears the one left
    // by the key before.
    makeCurrent(fig);
    set(fig, "CurrentKey", Value(keyName));
    set(fig, "CurrentCharacter", character.empty() ? Value::emptyText() : Value(character));
    return dispatchCallback(fig, "KeyPressFcn");
}

bool closeBox(Handle fig) {
    if (!isHandle(fig) || graphics::type(fig) != "figure") return false;
    return dispatchCallback(fig, "CloseRequestFcn");
}

bool mouseDown(Handle fig, double x, double y) {
    if (!isHandle(fig)) return false;
    makeCurrent(fig);
    placePointer(fig, x, y);
    // Stays empty without a hit tester, and the press then counts as one on the figure itself.
    std::optional<Handle> hit;
    if (tester()) hit = tester()(fig, x, y);
    set(fig, "CurrentObject", Value(hit && isHandle(*hit) ? *hit : fig));
    bool ok = dispatchCallback(fig, "WindowButtonDownFcn");
    // WindowButtonDownFcn may have deleted the hit object or the figure, so both are checked
    // again. If the hit object is gone, the figure's ButtonDownFcn runs instead. The dispatch
    // stands before "&& ok" so that it runs even when the first callback failed.
    if (hit && isHandle(*hit) && *hit != fig) ok = dispatchCallback(*hit, "ButtonDownFcn") && ok;
    else if (isHandle(fig)) ok = dispatchCallback(fig, "ButtonDownFcn") && ok;
    return ok;
}

bool mouseMove(Handle fig, double x, double y) {
    if (!isHandle(fig)) return false;
    placePointer(fig, x, y);
    return dispatchCallback(fig, "WindowButtonMotionFcn");
}

bool mouseUp(Handle fig, double x, double y) {
    if (!isHandle(fig)) return false;
    placePointer(fig, x, y);
    return dispatchCallback(fig, "WindowButtonUpFcn");
}

// An empty function removes the mapper, and placePointer then skips the axes.
void setPointMapper(PointMapper m) { mapper() = std::move(m); }

void setHitTester(HitTester t) { tester() = std::move(t); }

} // namespace platform::graphics::events
