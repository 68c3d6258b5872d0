/*
 * Small helpers that tie lookups to the graphics window and turn loosely typed values into plain
 * numbers or elements, with a fallback when the data is absent.
 */
#include "graphics/common.hpp"

#include "platform/gui/layout.hpp"

namespace graphics::detail {

namespace g = platform::graphics;

Handle window() { return platform::gui::openWindow("plot_all"); }

Value own(std::string_view tag) { return gui::objectsIn(window(), tag); }

Value getOwn(std::string_view tag, std::string_view property) { return gui::getIn(window(), tag, property); }

void setOwn(std::string_view tag, std::string_view property, const Value& v) { gui::setIn(window(), tag, property, v); }

double number(const Value& v, double fallback) {
    if (v.numel() == 0 || v.isCell() || v.isStruct() || v.isChar()) return fallback;
    return v.scalar();
}

// i counts from 1, and only the upper bound is tested, so the caller must not pass 0.
Value element(const Value& record, std::size_t i) {
    if (record.isCell()) return i <= record.numel() ? record.cell(i) : Value::zeros(0, 0);
    if (record.isNumeric() && i <= record.numel()) return Value(record(i));
    return Value::zeros(0, 0);
}

Handle currentAxes() { return g::gca(); }

} // namespace graphics::detail
