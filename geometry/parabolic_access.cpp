#include "geometry/parabolic_access.hpp"

#include <vector>

#include "geometry/parabolic_rules.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/text.hpp"

#include <limits>

namespace geometry::gw {

namespace g = platform::graphics;

namespace {

constexpr const char* kAccepted = "accepted";
// The properties a callback of the window may change on its controls.
constexpr const char* kKeptProperties[] = {"String", "Value", "Min", "Max", "Enable", "UserData"};

Handle firstHandle(const Value& hs) {
    for (double h : hs.toVector())
        if (g::isHandle(h)) return h;
    return 0;
}

bool isEdit(Handle h) { return g::type(h) == "uicontrol" && g::get(h, "Style").str() == "edit"; }

std::vector<Handle> controlsOf(Handle fig) {
    std::vector<Handle> out;
    for (Handle h : g::allchild(fig))
        if (g::type(h) == "uicontrol") out.push_back(h);
    return out;
}

} // namespace

Handle window() {
    const Handle w = platform::gui::openWindow(kWindowTag);
    return w && g::isHandle(w) ? w : 0;
}

Handle requireWindow() {
    const Handle w = window();
    if (!w) TOVRA_RAISE("The geometry window is not open.");
    return w;
}

Handle control(std::string_view tag) {
    const Handle w = window();
    if (!w) return 0;
    const Value handles = g::guidata(w);
    if (handles.isStruct() && handles.hasField(tag)) {
        const Handle h = firstHandle(handles.field(tag));
        if (h) return h;
    }
    return firstHandle(g::findobj({Value(w), Value("Tag"), Value(std::string(tag))}));
}

Handle requireControl(std::string_view tag) {
    const Handle h = control(tag);
    if (!h) {
        requireWindow();
        TOVRA_RAISE("The geometry window has no control tagged '" + std::string(tag) + "'.");
    }
    return h;
}

Handle sketchAxes() {
    const Handle w = requireWindow();
    for (Handle h : g::allchild(w))
        if (g::type(h) == "axes") return h;
    TOVRA_RAISE("The geometry window has no sketch axes.");
}

Value get(std::string_view tag, std::string_view property) { return g::get(requireControl(tag), property); }

std::string text(std::string_view tag) {
    const Value s = get(tag, "String");
    return s.isChar() ? s.str() : std::string();
}

std::optional<double> number(std::string_view tag) { return oneNumberInText(text(tag)); }

double numberOrNaN(std::string_view tag) {
    return number(tag).value_or(std::numeric_limits<double>::quiet_NaN());
}

double value(std::string_view tag) {
    const Value v = get(tag, "Value");
    return v.isDouble() && v.numel() == 1 ? v.scalar() : std::numeric_limits<double>::quiet_NaN();
}

void showSubreflectorType(int type) {
    const Handle popup = control("popsubreflector");
    if (!popup) return;
    const Value full = g::get(popup, "UserData");
    const Value shown = g::get(popup, "String");
    if (type > 5 && full.isCell() && full.numel() >= static_cast<std::size_t>(type) &&
        (!shown.isCell() || shown.numel() < full.numel())) {
        g::set(popup, "String", full);
    } else if (type >= 1 && type <= 5 && shown.isCell() && shown.numel() > 5) {
        std::vector<Value> five;
        for (std::size_t k = 1; k <= 5; ++k) five.push_back(shown.cell(k));
        g::set(popup, "String", Value::cellColumn(five));
    }
    g::set(popup, "Value", Value(static_cast<double>(type)));
}

void noteTypeChange(const std::string& text) {
    const Handle note = control("text_typechange");
    if (!note) return;
    g::set(note, "String", Value(text));
    g::set(note, "Visible", Value(text.empty() ? "off" : "on"));
}

int subreflectorTypeCode() {
    const double v = value("popsubreflector");
    for (int k = 1; k <= 7; ++k)
        if (v == k) return k;
    return 0;
}

void setText(std::string_view tag, const Value& t) {
    const Handle h = requireControl(tag);
    g::set(h, "String", t);
    accept(h);
}

void setNumber(std::string_view tag, double x) { setText(tag, Value(platform::num2str(x))); }

void setValue(std::string_view tag, double v) {
    const Handle h = requireControl(tag);
    g::set(h, "Value", Value(v));
    accept(h);
}

void set(std::string_view tag, std::string_view property, const Value& v) {
    g::set(requireControl(tag), property, v);
}

void accept(Handle h) {
    if (!g::isHandle(h) || g::type(h) != "uicontrol") return;
    g::setappdata(h, kAccepted, g::get(h, isEdit(h) ? "String" : "Value"));
}

void restoreAccepted(Handle h) {
    if (!g::isHandle(h) || g::type(h) != "uicontrol" || !g::isappdata(h, kAccepted)) return;
    g::set(h, isEdit(h) ? "String" : "Value", g::getappdata(h, kAccepted));
}

Value chosenEntry(std::string_view tag) {
    const Value list = get(tag, "String");
    const double k = value(tag);
    if (!(k >= 1) || k != static_cast<double>(static_cast<std::size_t>(k))) return Value::emptyText();
    const auto i = static_cast<std::size_t>(k);
    if (list.isCell()) return i <= list.numel() ? list.cell(i) : Value::emptyText();
    if (list.isChar() && i == 1) return list;
    return Value::emptyText();
}

Value workingRecord() { return get(kRecordHolder, "UserData"); }

void setWorkingRecord(const Value& record) { set(kRecordHolder, "UserData", record); }

double workingKind() {
    const double k = value(kKindHolder);
    return (k == 3 || k == 4) ? k : 2.0;
}

void setWorkingKind(double kind) { set(kKindHolder, "Value", Value(kind)); }

Handle mainWindow() {
    return firstHandle(g::findobj({Value("Type"), Value("figure"), Value("Tag"), Value(kMainWindowTag)}));
}

Value mainHandles(std::string_view tag) {
    const Handle m = mainWindow();
    if (!m) return Value::zeros(0, 1);
    return g::findobj({Value(m), Value("Tag"), Value(std::string(tag))});
}

Value mainGet(std::string_view tag, std::string_view property) {
    const Handle h = firstHandle(mainHandles(tag));
    return h ? g::get(h, property) : Value();
}

void mainSet(std::string_view tag, std::string_view property, const Value& v) {
    g::set(mainHandles(tag), property, v);
}

void callIfDefined(const std::string& name, const platform::Args& args) {
    if (platform::functions().has(name)) platform::functions().call(name, 0, args);
}

Snapshot::Snapshot(Handle window) {
    for (Handle h : controlsOf(window)) {
        Kept k{h, {}, g::isappdata(h, kAccepted), Value()};
        for (const char* p : kKeptProperties) k.values.push_back(g::get(h, p));
        if (k.hadAccepted) k.accepted = g::getappdata(h, kAccepted);
        kept_.push_back(std::move(k));
    }
}

void Snapshot::restore() const {
    for (const Kept& k : kept_) {
        if (!g::isHandle(k.h)) continue;
        for (std::size_t i = 0; i < k.values.size(); ++i) {
            const char* p = kKeptProperties[i];
            if (g::get(k.h, p) != k.values[i]) g::set(k.h, p, k.values[i]);
        }
        if (k.hadAccepted) g::setappdata(k.h, kAccepted, k.accepted);
        else if (g::isappdata(k.h, kAccepted)) g::rmappdata(k.h, kAccepted);
    }
}

} // namespace geometry::gw
