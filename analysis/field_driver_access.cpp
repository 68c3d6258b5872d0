#include "analysis/field_driver_access.hpp"

#include "analysis/window_access.hpp"

namespace analysis {

namespace {

// The window that answers for a tag: the active analysis window when it
// carries one, else the main window.
Handle owner(const std::string& tag) {
    const Handle w = activeWindow();
    return controls(w, tag).numel() > 0 ? w : mainWindow();
}

} // namespace

solver::ControlAccess fieldDriverAccess() {
    solver::ControlAccess ui;
    ui.get = [](const std::string& tag, const std::string& property) { return get(owner(tag), tag, property); };
    ui.set = [](const std::string& tag, const std::string& property, const Value& v) {
        set(owner(tag), tag, property, v);
    };
    return ui;
}

} // namespace analysis
