#include "analysis/window_access.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

#include <vector>

namespace analysis {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

// Where each edit keeps the text it last accepted.
constexpr const char* kAcceptedKey = "analysis_accepted_text";

std::vector<Handle>& scopes() {
    static std::vector<Handle> s;
    return s;
}

Handle first(const Value& handles) { return handles.numel() > 0 ? handles(1) : 0.0; }

} // namespace

bool isAnalysisWindow(Handle figure) {
    const std::string layout = gui::layoutOf(figure);
    return layout == kFarWindow || layout == kNearWindow;
}

Handle openAnalysisWindow(const std::string& layout) { return gui::openWindow(layout); }

Handle activeWindow() {
    for (auto it = scopes().rbegin(); it != scopes().rend(); ++it)
        if (*it != 0 && g::isHandle(*it)) return *it;
    const Value cbf = g::gcbf();
    if (cbf.isDouble() && cbf.numel() == 1 && isAnalysisWindow(cbf.scalar())) return cbf.scalar();
    const std::vector<Handle> figs = g::figures();
    for (auto it = figs.rbegin(); it != figs.rend(); ++it)
        if (isAnalysisWindow(*it)) return *it;
    return 0;
}

ActiveWindowScope::ActiveWindowScope(Handle window) { scopes().push_back(window); }
ActiveWindowScope::~ActiveWindowScope() { scopes().pop_back(); }

Value controls(Handle window, std::string_view tag) {
    if (!window || !g::isHandle(window)) return Value::zeros(0, 1);
    return g::findall({Value(window), Value("Tag"), Value(std::string(tag))});
}

Value get(Handle window, std::string_view tag, std::string_view property) {
    const Value hs = controls(window, tag);
    return hs.numel() > 0 ? g::get(first(hs), property) : Value();
}

void set(Handle window, std::string_view tag, std::string_view property, const Value& v) {
    g::set(controls(window, tag), property, v);
}

double number(Handle window, std::string_view tag, double otherwise) {
    return numberOr(get(window, tag, "Value"), otherwise);
}

std::string text(Handle window, std::string_view tag) {
    const Value s = get(window, tag, "String");
    return s.isChar() ? s.str() : std::string();
}

// --- accepted texts ------------------------------------------------------------------

void setAccepted(Handle window, std::string_view tag, const Value& text) {
    const Value hs = controls(window, tag);
    for (std::size_t i = 1; i <= hs.numel(); ++i) {
        g::set(hs(i), "String", text);
        g::setappdata(hs(i), kAcceptedKey, g::get(hs(i), "String"));
    }
}

void acceptCurrent(Handle window, std::string_view tag) {
    const Value hs = controls(window, tag);
    for (std::size_t i = 1; i <= hs.numel(); ++i) g::setappdata(hs(i), kAcceptedKey, g::get(hs(i), "String"));
}

void restoreAccepted(Handle window, std::string_view tag) {
    const Value hs = controls(window, tag);
    for (std::size_t i = 1; i <= hs.numel(); ++i)
        if (g::isappdata(hs(i), kAcceptedKey)) g::set(hs(i), "String", g::getappdata(hs(i), kAcceptedKey));
}

// --- the main window -------------------------------------------------------------------

Handle mainWindow() {
    const Value hs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(kMainWindowTag)});
    return first(hs);
}

Value mainGet(std::string_view tag, std::string_view property) { return get(mainWindow(), tag, property); }

void mainSet(std::string_view tag, std::string_view property, const Value& v) {
    set(mainWindow(), tag, property, v);
}

// --- records -----------------------------------------------------------------------------

Value element(const Value& record, std::size_t i) {
    if (!record.isCell() || record.numel() < i) return Value();
    return record.cell(i);
}

double numberOr(const Value& v, double otherwise) {
    if ((v.isDouble() || v.isLogical()) && v.numel() > 0) return v(1);
    return otherwise;
}

// --- other subsystems -------------------------------------------------------------------

bool isDefined(const std::string& name) {
    const platform::FunctionEntry* e = platform::functions().find(name);
    return e && e->body;
}

Results callByName(const std::string& name, int nargout, const Args& args) {
    return platform::functions().call(name, nargout, args);
}

void callIfDefined(const std::string& name, const Args& args) {
    if (isDefined(name)) callByName(name, 0, args);
}

Results callRequired(const std::string& name, const std::string& what, int nargout, const Args& args) {
    if (!isDefined(name)) TOVRA_RAISE(what + " is not available in this build.");
    return callByName(name, nargout, args);
}

} // namespace analysis
