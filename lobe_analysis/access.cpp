#include "lobe_analysis/access.hpp"

#include "platform/gui/access.hpp"
#include "platform/gui/layout.hpp"
#include "platform/render/plotting.hpp"

#include <algorithm>

namespace lobe_analysis::detail {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace p = platform::plotting;

namespace {

Args callbackArgs(const Args& a) {
    Args out(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(a.size(), 3)));
    while (out.size() < 3) out.emplace_back(Value::zeros(0, 0));
    return out;
}

// The plot axes of a figure: its first axes that is no colour bar or tool
// axes (those carry a tag of their own; the rotation switch tags the plot
// axes `Lobe_axes`).
Handle plotAxesOf(Handle fig) {
    if (!fig) return 0;
    for (Handle h : g::allchild(fig)) {
        if (g::type(h) != "axes") continue;
        const std::string tag = g::get(h, "Tag").str();
        if (tag.empty() || tag == "Lobe_axes") return h;
    }
    return 0;
}

} // namespace

Handle window() { return platform::gui::openWindow(kWindow); }

Handle exportFigure() {
    for (Handle f : g::figures())
        if (g::get(f, "Tag").str() == kExportFigure) return f;
    return 0;
}

Value own(std::string_view tag) { return gui::objectsIn(window(), tag); }
Value getOwn(std::string_view tag, std::string_view property) { return gui::getIn(window(), tag, property); }
void setOwn(std::string_view tag, std::string_view property, const Value& v) { gui::setIn(window(), tag, property, v); }

Value getMain(std::string_view tag, std::string_view property) { return gui::mainGet(tag, property); }
void setMain(std::string_view tag, std::string_view property, const Value& v) { gui::mainSet(tag, property, v); }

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

Value element(const Value& record, std::size_t i) {
    if (record.isCell()) return i <= record.numel() ? record.cell(i) : Value::zeros(0, 0);
    if (record.isNumeric() && i <= record.numel()) return Value(record(i));
    return Value::zeros(0, 0);
}

Handle plotAxes() {
    if (ownNumber("togglebutton_export") == 1)
        if (const Handle f = exportFigure()) {
            const Value cur = g::get(f, "CurrentAxes");
            if (cur.isNumeric() && cur.numel() == 1 && g::isHandle(cur.scalar())) return cur.scalar();
            if (const Handle ax = plotAxesOf(f)) return ax;
        }
    return plotAxesOf(window());
}

bool defined(const std::string& name) { return gui::isDefined(name); }
void callIfDefined(const std::string& name, const Args& args) { gui::callIfDefined(name, args); }

void runLocal(const std::string& local, const Args& a) {
    platform::functions().call(std::string(kWindow) + "/" + local, 0, callbackArgs(a));
}

namespace {

} // namespace

void emptyPlot() {
    const Handle ax = plotAxes();
    if (!ax) return;
    p::cla(ax);
    p::view(ax, {Value(2.0)});
    p::title(ax, Value::cellColumn({Value(ownText("text_lobe_analysis")),
                                    Value("The lobe plots are not available in this build.")}));
    for (auto [holder, lim] : {std::pair{"t_X", "XLim"}, std::pair{"t_Y", "YLim"}, std::pair{"t_Z", "ZLim"}})
        setOwn(holder, "UserData", g::get(ax, lim));
}

void prepareAndDraw() {
    if (defined("set_wlobe_analysis")) platform::functions().call("set_wlobe_analysis", 0, {});
    else emptyPlot();
}

void redraw() {
    if (defined("plotw_lobe")) platform::functions().call("plotw_lobe", 0, {});
    else emptyPlot();
}

} // namespace lobe_analysis::detail
