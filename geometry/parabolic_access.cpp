/*
 * Reads and writes the geometry window's controls by tag, and holds the working record and kind in
 * two of those controls. Lookups go through window(), which asks for the window again on each
 * call, so no handle is cached between calls. Access by tag mostly passes through requireControl
 * and raises when the control is missing, while the routines that show the type and its note
 * return silently. Text fields become numbers through oneNumber, so a caller gets one finite
 * number or nothing.
 */
#include "geometry/parabolic_access.hpp"

#include <vector>

#include "geometry/parabolic_rules.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <limits>

namespace geometry::gw {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

const gui::WorkingCopy kRecord{kRecordHolder, "UserData", "surfacedata", "UserData"};

} // namespace

Handle window() {
    const Handle w = platform::gui::openWindow(kWindowTag);
    // A handle that is no longer a live graphics object counts as no window, so callers need only
    // test for 0.
    return w && g::isHandle(w) ? w : 0;
}

Handle requireWindow() {
    const Handle w = window();
    if (!w) TOVRA_RAISE("The geometry window is not open.");
    return w;
}

Handle control(std::string_view tag) { return gui::controlIn(window(), tag); }

Handle requireControl(std::string_view tag) {
    const Handle h = control(tag);
    if (!h) {
        // This call comes first so that a closed window raises its own message; the text about the
        // tag is reached only when the window is open.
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

std::optional<double> number(std::string_view tag) { return oneNumber(gui::fieldNumbers(requireControl(tag))); }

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
    // The full list is put back only if it has an entry for the type and the shown list is
    // shorter: type 7 needs at least 7 entries in UserData.
    if (type > 5 && full.isCell() && full.numel() >= static_cast<std::size_t>(type) &&
        (!shown.isCell() || shown.numel() < full.numel())) {
        g::set(popup, "String", full);
    } else if (type >= 1 && type <= 5 && shown.isCell() && shown.numel() > 5) {
        std::vector<Value> five;
        for (std::size_t k = 1; k <= 5; ++k) five.push_back(shown.cell(k));
        g::set(popup, "String", Value::cellColumn(five));
    }
    // The Value follows the String, so that the list already has the entry when it is selected.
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
    // Exact comparison turns NaN, 2.5 or 8 into 0 without a cast.
    for (int k = 1; k <= 7; ++k)
        if (v == k) return k;
    return 0;
}

void setText(std::string_view tag, const Value& t) {
    const Handle h = requireControl(tag);
    gui::setAccepted(h, t);
}

void setNumber(std::string_view tag, double x) { gui::setAcceptedNumbers(requireControl(tag), Value(x)); }

Value storedText(std::string_view tag) { return Value(gui::fieldText(requireControl(tag))); }

void setValue(std::string_view tag, double v) {
    const Handle h = requireControl(tag);
    g::set(h, "Value", Value(v));
    gui::accept(h);
}

void set(std::string_view tag, std::string_view property, const Value& v) {
    g::set(requireControl(tag), property, v);
}

Value chosenEntry(std::string_view tag) {
    const Value list = get(tag, "String");
    const double k = value(tag);
    // Written as !(k >= 1) so that NaN is refused before the cast. A fraction fails the round
    // trip: 2.5 casts to 2, which differs, and gives empty text.
    if (!(k >= 1) || k != static_cast<double>(static_cast<std::size_t>(k))) return Value::emptyText();
    const auto i = static_cast<std::size_t>(k);
    if (list.isCell()) return i <= list.numel() ? list.cell(i) : Value::emptyText();
    if (list.isChar() && i == 1) return list;
    return Value::emptyText();
}

Value workingRecord() {
    // Raises on a missing window or holder before the working copy is touched.
    requireControl(kRecordHolder);
    return kRecord.read(window());
}

void setWorkingRecord(const Value& record) {
    requireControl(kRecordHolder);
    kRecord.write(window(), record);
}

double workingKind() {
    const double k = value(kKindHolder);
    // Anything but 3 or 4, NaN included, reads as a single paraboloid.
    return (k == 3 || k == 4) ? k : 2.0;
}

void setWorkingKind(double kind) { set(kKindHolder, "Value", Value(kind)); }

gui::WindowSnapshot snapshot(Handle window) {
    return gui::WindowSnapshot(window, {{}, {"String", "Value", "Min", "Max", "Enable", "UserData"}, {}});
}

} // namespace geometry::gw
