#include "app/main_window.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/text.hpp"

namespace app {

namespace g = platform::graphics;

Handle mainWindow() {
    for (Handle f : g::figures())
        if (g::get(f, "Tag").str() == kMainTag) return f;
    return 0;
}

Value mainObjects(std::string_view tag) {
    const Handle fig = mainWindow();
    if (!fig) return Value::zeros(0, 1);
    // The window's handles table names every tagged object of the layout;
    // a search of the window finds anything added later.
    const Value handles = g::guidata(fig);
    if (handles.isStruct() && handles.hasField(tag)) {
        const Value& h = handles.field(tag);
        if (h.isDouble() && !h.isEmpty() && g::ishandle(h).isTrue()) return h;
    }
    return g::findall({Value(fig), Value("Tag"), Value(std::string(tag))});
}

Value mainGet(std::string_view tag, std::string_view property) {
    const Value hits = mainObjects(tag);
    if (hits.isEmpty()) return Value();
    return g::get(hits(1), property);
}

void mainSet(std::string_view tag, std::string_view property, const Value& v) {
    const Value hits = mainObjects(tag);
    if (!hits.isEmpty()) g::set(hits, property, v);
}

Value asCell(const Value& v) { return v.isCell() ? v : Value::cellArray(0, 0); }

Value element(const Value& record, std::size_t i) {
    if (!record.isCell() || i < 1 || i > record.numel()) return Value();
    return record.cell(i);
}

bool equals(const Value& v, double x) {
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
    if ((v.isDouble() || v.isLogical()) && !v.isEmpty()) return Value(platform::num2str(v));
    return Value::emptyText();
}

Value& global(const std::string& name) { return platform::globals()[name]; }

double saveState() { return numberOr(global("Save_project"), 0.0); }

Results callByName(const std::string& name, int nargout, const Args& args) {
    return platform::functions().call(name, nargout, args);
}

bool available(std::initializer_list<const char*> names, const std::string& what) {
    for (const char* n : names) {
        if (!platform::functions().has(n)) {
            platform::gui::errordlg("The " + what + " is not available in this build.", "Window Not Available");
            return false;
        }
    }
    return true;
}

} // namespace app
