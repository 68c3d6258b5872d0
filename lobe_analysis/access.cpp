/*
 * Resolves controls, axes and figures by tag for the lobe-analysis code and turns their properties
 * into plain numbers and text. Lookups of the window's own controls start from window(), so the
 * handle is found afresh on each call and none is cached here. Drawing and local callbacks go out
 * by name, while limitText prepares axis limits for display.
 */
#include "lobe_analysis/access.hpp"

#include "platform/gui/access.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/render/plotting.hpp"

#include "platform/text.hpp"

#include <algorithm>
#include <cmath>

namespace lobe_analysis::detail {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace p = platform::plotting;


Handle plotAxesOf(Handle fig) {
    if (!fig) return 0;
    // Colour bars and tool axes carry a tag of their own; the rotation
    // switch tags the plot axes `Lobe_axes`.
    for (Handle h : g::allchild(fig)) {
        if (g::type(h) != "axes") continue;
        const std::string tag = g::get(h, "Tag").str();
        // An untagged axes counts as well, since the plot axes have no tag until rotation is
        // switched on; the first match in child order wins.
        if (tag.empty() || tag == "Lobe_axes") return h;
    }
    return 0;
}

Handle window() { return platform::gui::openWindow(kWindow); }

Handle exportFigure() {
    for (Handle f : g::figures())
        if (g::get(f, "Tag").str() == kExportFigure) return f;
    return 0;
}

Value own(std::string_view tag) { return gui::objectsIn(window(), tag); }
Value getOwn(std::string_view tag, std::string_view property) { return gui::getIn(window(), tag, property); }
void setOwn(std::string_view tag, std::string_view property, const Value& v) { gui::setIn(window(), tag, property, v); }
void setOwnNumber(std::string_view tag, double x) { gui::setNumberField(gui::controlIn(window(), tag), x); }
std::optional<double> writtenNumber(std::string_view tag) {
    const Handle h = gui::controlIn(window(), tag);
    if (!gui::showsWrittenNumber(h)) return std::nullopt;
    return gui::fieldNumber(h);
}

Value getMain(std::string_view tag, std::string_view property) { return gui::mainGet(tag, property); }
void setMain(std::string_view tag, std::string_view property, const Value& v) { gui::mainSet(tag, property, v); }

// Only type and count are tested, so a NaN scalar is returned as it is, not replaced by the
// fallback.
double number(const Value& v, double otherwise) {
    if (!v.isNumeric() || v.numel() != 1) return otherwise;
    return v.scalar();
}

double ownNumber(std::string_view tag, double otherwise) { return number(getOwn(tag, "Value"), otherwise); }

std::string ownText(std::string_view tag) {
    const Value s = getOwn(tag, "String");
    if (s.isChar()) return s.str();
    if (s.isCell() && s.numel() >= 1 && s.cell(1).isChar()) return s.cell(1).str();
    return {};
}

// Indexes count from 1 and only the upper end is checked. Element 3 of a two-element record gives
// an empty value, which number() then turns into its fallback.
Value element(const Value& record, std::size_t i) {
    if (record.isCell()) return i <= record.numel() ? record.cell(i) : Value::zeros(0, 0);
    if (record.isNumeric() && i <= record.numel()) return Value(record(i));
    return Value::zeros(0, 0);
}

// An export figure without plot axes also falls back to the window's own.
Handle plotAxes() {
    if (ownNumber("togglebutton_export") == 1)
        if (const Handle ax = plotAxesOf(exportFigure())) return ax;
    return plotAxesOf(window());
}

void runLocal(const std::string& local, const Args& a) {
    platform::gui::callLocal(kWindow, local, a);
}

void prepareAndDraw() { platform::functions().call("set_wlobe_analysis", 0, {}); }

void redraw() { platform::functions().call("plotw_lobe", 0, {}); }

std::string limitText(double x, bool lower) {
    const std::string shown = platform::shownNumber(x);
    if (!std::isfinite(x)) return shown;
    // A zero that reads back as 0 returns below, before log10 could be taken of it.
    const double back = platform::str2double(shown);
    // Digits lost below the last ulps of the limit clip nothing.
    if ((lower ? back <= x : back >= x) || std::abs(back - x) <= 1e-12 * std::abs(x)) return shown;
    // One unit of the last digit shown, outwards.
    const int digits = std::max(int(std::floor(std::log10(std::abs(x)))) + 5, 5);
    // For 12.34567 digits is 6 and unit 0.0001, so a lower limit becomes 12.3456 and an upper one
    // 12.3457.
    const double unit = std::pow(10.0, std::floor(std::log10(std::abs(x))) - digits + 1);
    return platform::shownNumber((lower ? std::floor(x / unit) : std::ceil(x / unit)) * unit);
}

} // namespace lobe_analysis::detail
