/*
 * Reads loosely typed record values as cells, numbers or text, with a fallback for each wrong
 * kind. elementNumber chains element and numberOr, so a missing, empty or non-numeric element
 * gives the caller's default. setFlags reads the whole flag row, changes the listed positions and
 * writes the row back.
 */
#include "app/main_window.hpp"

#include "platform/text.hpp"

namespace app {

Value asCell(const Value& v) { return v.isCell() ? v : Value::cellArray(0, 0); }

Value element(const Value& record, std::size_t i) {
    if (!record.isCell() || i < 1 || i > record.numel()) return Value();
    return record.cell(i);
}

bool equals(const Value& v, double x) {
    // The emptiness test is needed because the loop below would run zero times and report an empty
    // value as equal.
    if (v.isEmpty() || !(v.isDouble() || v.isLogical())) return false;
    for (std::size_t i = 1; i <= v.numel(); ++i)
        if (v.complexAt(i) != platform::cdouble(x, 0.0)) return false;
    return true;
}

double numberOr(const Value& v, double otherwise) {
    if (v.isEmpty() || !(v.isDouble() || v.isLogical())) return otherwise;
    return v(1);
}

double elementNumber(const Value& record, std::size_t i, double otherwise) {
    return numberOr(element(record, i), otherwise);
}

Value displayText(const Value& v) {
    if (v.isChar()) return v;
    if ((v.isDouble() || v.isLogical()) && !v.isEmpty()) return Value(platform::shownNumber(v));
    return Value::emptyText();
}

void setFlags(std::initializer_list<std::pair<std::size_t, double>> changes) {
    Value flags = mainGet("tag_text_analysis", "Value");
    if (!flags.isDouble()) flags = Value();
    for (auto [i, v] : changes) flags.set(1, i, v);
    mainSet("tag_text_analysis", "Value", flags);
}

Value& global(const std::string& name) { return platform::globals()[name]; }

double saveState() { return numberOr(global("Save_project"), 0.0); }

} // namespace app
