/*
 * Decides which analysis window a callback works on and reads or writes that window's controls by
 * tag. ActiveWindowScope objects push and pop handles on one shared stack, which activeWindow
 * consults before it falls back on the running callback's figure and then on the open figures.
 */
#include "analysis/window_access.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"

#include <vector>

namespace analysis {

namespace g = platform::graphics;

namespace {

std::vector<Handle>& scopes() {
    static std::vector<Handle> s;
    return s;
}

} // namespace

bool isAnalysisWindow(Handle figure) {
    const std::string layout = gui::layoutOf(figure);
    return layout == kFarWindow || layout == kNearWindow;
}

Handle activeWindow() {
    // The innermost scope wins; a handle that is 0 or whose window has closed meanwhile is passed
    // over for the next one out.
    for (auto it = scopes().rbegin(); it != scopes().rend(); ++it)
        if (*it != 0 && g::isHandle(*it)) return *it;
    // The type and count are tested first because scalar() needs exactly one number.
    const Value cbf = g::gcbf();
    if (cbf.isDouble() && cbf.numel() == 1 && isAnalysisWindow(cbf.scalar())) return cbf.scalar();
    const std::vector<Handle> figs = g::figures();
    for (auto it = figs.rbegin(); it != figs.rend(); ++it)
        if (isAnalysisWindow(*it)) return *it;
    return 0;
}

ActiveWindowScope::ActiveWindowScope(Handle window) { scopes().push_back(window); }
// Removes the top entry without checking whose it is, so scopes must end in the reverse order of
// their creation.
ActiveWindowScope::~ActiveWindowScope() { scopes().pop_back(); }

double number(Handle window, std::string_view tag, double otherwise) {
    return numberOr(gui::getIn(window, tag, "Value"), otherwise);
}

std::string text(Handle window, std::string_view tag) {
    const Value s = gui::getIn(window, tag, "String");
    return s.isChar() ? s.str() : std::string();
}

// --- accepted texts ------------------------------------------------------------------

void acceptCurrent(Handle window, std::string_view tag) {
    const Value hs = gui::objectsIn(window, tag);
    for (std::size_t i = 1; i <= hs.numel(); ++i) gui::accept(hs(i));
}

void restoreAccepted(Handle window, std::string_view tag) {
    const Value hs = gui::objectsIn(window, tag);
    for (std::size_t i = 1; i <= hs.numel(); ++i) gui::restoreAccepted(hs(i));
}

void acceptNumberText(Handle window, std::string_view tag, const std::string& text) {
    const Value hs = gui::objectsIn(window, tag);
    for (std::size_t i = 1; i <= hs.numel(); ++i) {
        gui::setNumberText(hs(i), Value(text));
        // Must follow the write, because accept records what the edit shows at that moment.
        gui::accept(hs(i));
    }
}

// --- records -----------------------------------------------------------------------------

Value element(const Value& record, std::size_t i) {
    if (!record.isCell() || record.numel() < i) return Value();
    return record.cell(i);
}

double numberOr(const Value& v, double otherwise) {
    // An array of several numbers gives its first; an empty one gives the fallback.
    if ((v.isDouble() || v.isLogical()) && v.numel() > 0) return v(1);
    return otherwise;
}

} // namespace analysis
