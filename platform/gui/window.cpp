/*
 * Runs a window's main function, which serves two kinds of call. A callback call is forwarded to
 * the named local function; any other call opens or reuses the window, runs the opening step while
 * a new figure is still hidden, shows it and collects the output. Either step may delete the
 * figure, so its handle is checked again before later uses.
 */
#include "platform/gui/window.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

namespace platform::gui {

namespace g = graphics;

const std::string kOpeningKey = "InGUIInitialization";

// At least four arguments are needed, such as ("ok_Callback", h, [], handles), with a live handle
// second. A plain opening call whose first argument is a text is thus not mistaken for a callback.
bool isCallbackForm(const Args& args) {
    return args.size() > 3 && args[0].isChar() && args[1].isDouble() && args[1].numel() == 1 &&
           g::isHandle(args[1].scalar());
}

Results gui_mainfcn(const GuiState& s, int nargout, const Args& args) {
    if (isCallbackForm(args)) {
        // The function name is dropped, so the callback's arguments start with the handle.
        const Args rest(args.begin() + 1, args.end());
        return functions().call(s.name + "/" + args[0].str(), nargout, rest);
    }
    Handle fig = s.singleton ? openWindow(s.name) : 0;
    if (fig) {
        g::raise(fig);
    } else {
        fig = openfig(s.name, OpenPolicy::New, Visibility::Invisible);
        // The handles table, merged over anything a CreateFcn already stored.
        Value data = g::guidata(fig);
        const Value handles = g::guihandles(fig);
        if (!data.isStruct()) {
            data = handles;
        } else {
            // Where both have a field of the same name, the handle replaces what a CreateFcn
            // stored.
            for (const auto& f : handles.fieldNames()) data.setField(f, handles.field(f));
        }
        g::guidata(fig, data);
    }
    g::makeCurrent(fig);

    // The opening function gets the figure, an empty event and the handles table, followed by the
    // caller's own arguments.
    Args opening{Value(fig), Value(), g::guidata(fig)};
    opening.insert(opening.end(), args.begin(), args.end());
    // While the opening step runs, a modal wait on the window shows it first.
    g::setappdata(fig, kOpeningKey, Value(1.0));
    try {
        if (s.openingFcn) s.openingFcn(0, opening);
    } catch (...) {
        // The mark must go on failure too, or later waits would still treat the window as opening.
        if (g::isHandle(fig)) g::rmappdata(fig, kOpeningKey);
        throw;
    }
    if (g::isHandle(fig)) g::rmappdata(fig, kOpeningKey);

    if (g::isHandle(fig)) g::set(fig, "Visible", Value("on"));

    if (!s.outputFcn) return {};
    const bool alive = g::isHandle(fig);
    // The table is read again because the opening step may have changed it; a deleted figure gives
    // an empty value.
    const Args output{Value(fig), Value(), alive ? g::guidata(fig) : Value()};
    Results r = s.outputFcn(nargout, output);
    // Extra results are cut to the number asked for, and a negative nargout keeps them all.
    if (static_cast<int>(r.size()) > nargout && nargout >= 0) r.resize(static_cast<std::size_t>(nargout));
    return r;
}

} // namespace platform::gui
