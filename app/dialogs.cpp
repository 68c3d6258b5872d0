/*
 * Runs the modal questions and opens a few plain windows that callers do not wait for. Each
 * question is described by one constant record. Its opening step stores the default answer in the
 * figure's guidata, fills and places the figure, then blocks in uiwait. Button, key and close
 * callbacks may replace that answer and call uiresume; the output step then reads it and deletes
 * the figure, so the figure has to outlive the wait. A plain window opens a new copy when called
 * without arguments, and runs a named callback when its first argument is text.
 */
#include "app/dialogs.hpp"

#include "app/centerw.hpp"
#include "app/main_window.hpp"
#include "app/pictures.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/window.hpp"

#include <cctype>
#include <exception>
#include <iostream>

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::FunctionEntry;

namespace {

// --- the question template ---------------------------------------------------

enum class TitleRule {
    ShortAfterPairs,  // "Disclaimer: " + short title, replacing a "title" pair
    ShortBeforePairs, // the short title, which a "title" pair replaces
    None,             // the layout's Name
};

// The opening step, the output step and the registered callbacks all read this one record, so a
// new question needs a new record and a registerQuestion call rather than new handlers.
struct Question {
    const char* module;
    // Used both to find the figure in the handles table and to build the names of the key and
    // close callbacks, so it must equal the figure's tag in the layout.
    const char* figureTag;
    const char* textTag;
    std::vector<const char*> buttons;
    // Stored before the wait begins, so Return, which stores nothing itself, gives this answer.
    const char* defaultAnswer;
    const char* escapeAnswer;
    // The answer a close box gives; nullptr keeps the current answer.
    const char* closeAnswer;
    TitleRule title;
    // Placed by centerw with the figure's tag (instead of the dialog's own
    // copy of the same rule).
    bool viaCenterw;
};

const Question kDisclaimer{"ventana_disclaimer",
                           "ventana_disclaimer",
                           "text1",
                           {"pushbutton1", "pushbutton2"},
                           "Yes",
                           "No",
                           nullptr,
                           TitleRule::ShortAfterPairs,
                           false};
// Placement by tag needs exactly one open window tagged "exit": centerw raises an error on none or
// several, and the question then never reaches its wait.
const Question kExit{"ventana_exit", "exit",        "answer_exit", {"Yes_exit", "pushbutton2"}, "NO", "No", nullptr,
                     TitleRule::ShortBeforePairs, true};
const Question kSave{"ventana_save",
                     "figure1",
                     "text1",
                     {"pushbutton1", "pushbutton2", "pushbutton3"},
                     "Yes",
                     "Cancel",
                     "Cancel",
                     TitleRule::None,
                     false};

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// can hold for non-ASCII text.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives 0 when the table, the tag or the handle is absent, so callers can test the result before
// using it; of several handles under one tag the first is taken.
g::Handle field(const Value& handles, const char* tag) {
    if (!handles.isStruct() || !handles.hasField(tag)) return 0;
    const Value& h = handles.field(tag);
    return h.isEmpty() ? 0 : h(1);
}

// The table is taken by value: the answer goes into a copy that guidata then stores, and the
// caller's own table does not change.
void storeAnswer(g::Handle fig, Value handles, const Value& answer) {
    handles.setField("output", answer);
    g::guidata(fig, handles);
}

// Keys match in any letter case. The test on k + 1 drops a last key without a value: with six
// arguments, 3 and 4 form a pair and 5 is ignored. A key that is not text skips its whole pair.
void applyPairs(const Question& q, g::Handle fig, const Value& handles, const Args& a) {
    // a[0..2] are the figure, the event value and the handles table.
    for (std::size_t k = 3; k + 1 < a.size(); k += 2) {
        if (!a[k].isChar()) continue;
        const std::string key = lower(a[k].str());
        if (key == "title") g::set(fig, "Name", a[k + 1]);
        else if (key == "string") {
            if (const g::Handle t = field(handles, q.textTag)) g::set(t, "String", a[k + 1]);
        }
    }
}

// The icon is optional: with no axes1 in the layout or no readable picture, the question opens
// without it.
void drawIcon(g::Handle fig, const Value& handles) {
    const g::Handle axes = field(handles, "axes1");
    if (!axes) return;
    auto icon = readQuestionIcon();
    // A single row or column is refused too, since the axis limits set below would run from 1 to
    // 1.
    if (!icon || icon->data.ndims() != 2 || icon->data.rows() < 2 || icon->data.cols() < 2) return;
    Value map = icon->map;
    if (map.rows() < 256) map.growTo({256, 3});
    const Value bg = g::get(fig, "Color");
    // Entry 256 takes the figure's background colour, so icon pixels using that entry blend into
    // the window. The map is grown first because a shorter one has no such row.
    for (std::size_t c = 1; c <= 3; ++c) map.set(256, c, bg(c));
    const double n = static_cast<double>(icon->data.cols());
    const double m = static_cast<double>(icon->data.rows());
    g::create("image", axes,
              {Value("CData"), icon->data, Value("XData"), Value::row({1, n}), Value("YData"), Value::row({1, m})});
    g::set(fig, "Colormap", map);
    g::set(Value(axes), {Value("Visible"), Value("off"), Value("YDir"), Value("reverse"), Value("XLim"),
                         Value::row({1, n}), Value("YLim"), Value::row({1, m})});
}

Results opening(const Question& q, const Args& a) {
    const g::Handle fig = a[0].scalar();
    Value handles = a[2];
    const std::string shortName = global("version1_name_short").isChar() ? global("version1_name_short").str() : "";
    if (q.title == TitleRule::ShortBeforePairs) g::set(fig, "Name", Value(shortName));
    storeAnswer(fig, handles, Value(q.defaultAnswer));
    // Read back because storeAnswer changed only its own copy; this table now includes the output
    // field.
    handles = g::guidata(fig);
    applyPairs(q, fig, handles, a);
    if (q.viaCenterw) centerw(q.figureTag);
    else centreFigure(fig);
    drawIcon(fig, handles);
    if (q.title == TitleRule::ShortAfterPairs) g::set(fig, "Name", Value("Disclaimer: " + shortName));
    g::set(fig, "WindowStyle", Value("modal"));
    // Blocks until a callback calls uiresume. Text, place, icon and title must all be set before
    // this point, as nothing after it prepares the window.
    gui::uiwait(fig);
    return {};
}

Results output(const Question& q, const Args& a) {
    const Value& handles = a[2];
    const g::Handle fig = field(handles, q.figureTag);
    // Used only if the handles table carries no stored answer. The close answer goes first, so the
    // save question falls back to "Cancel" and not to its default "Yes".
    Value answer(q.closeAnswer ? q.closeAnswer : q.defaultAnswer);
    if (handles.isStruct() && handles.hasField("output")) answer = handles.field("output");
    // The figure may already be gone by now, hence the check before deleting it.
    if (fig && g::isHandle(fig)) g::deleteObject(fig);
    return {answer};
}

// Uses the same opening and output functions that registerQuestion enters in the table, so a
// change to either affects both routes.
Results openQuestion(const Question& q, int nargout, const Args& args) {
    return gui::gui_mainfcn({q.module, true, [&q](int, const Args& a) { return opening(q, a); },
                             [&q](int, const Args& a) { return output(q, a); }},
                            nargout, args);
}

// The callbacks keep a reference to q, so it must live as long as the table; the constants above
// do. Names combine module and tag: the exit question gets "ventana_exit/Yes_exit_Callback" and
// "ventana_exit/exit_CloseRequestFcn".
void registerQuestion(platform::FunctionTable& table, const Question& q,
                      platform::Results (*open)(int, const Args&)) {
    const std::string m = q.module;
    table.add({m, platform::kVarargs, platform::kVarargs, open});
    table.add({m + "/" + m + "_OpeningFcn", -4, 0, [&q](int, const Args& a) { return opening(q, a); }});
    table.add({m + "/" + m + "_OutputFcn", 3, platform::kVarargs, [&q](int, const Args& a) { return output(q, a); }});
    for (const char* b : q.buttons) {
        table.add({m + "/" + b + "_Callback", 3, 0, [&q](int, const Args& a) {
                       const Value& handles = a[2];
                       const g::Handle fig = field(handles, q.figureTag);
                       // The answer is the button's visible label, so changing a label in the
                       // layout changes what callers receive.
                       storeAnswer(fig, handles, g::get(a[0].scalar(), "String"));
                       gui::uiresume(fig);
                       return Results{};
                   }});
    }
    table.add({m + "/" + q.figureTag + "_KeyPressFcn", 3, 0, [&q](int, const Args& a) {
                   const g::Handle fig = field(a[2], q.figureTag);
                   if (!fig) return Results{};
                   const std::string key = g::get(fig, "CurrentKey").str();
                   if (key == "escape") {
                       storeAnswer(fig, g::guidata(fig), Value(q.escapeAnswer));
                       gui::uiresume(fig);
                   }
                   // Nothing is stored here, so the answer already in guidata stands; for the save
                   // question that is "Yes".
                   if (key == "return") gui::uiresume(fig);
                   return Results{};
               }});
    table.add({m + "/" + q.figureTag + "_CloseRequestFcn", 3, 0, [&q](int, const Args& a) {
                   const g::Handle fig = a[0].scalar();
                   // While uiwait is blocking, closing only resumes it, because the output step
                   // still has to read the answer and deletes the figure itself. With nobody
                   // waiting, the figure is deleted here.
                   if (g::get(fig, "waitstatus").str() == "waiting") {
                       if (q.closeAnswer) storeAnswer(fig, g::guidata(fig), Value(q.closeAnswer));
                       gui::uiresume(fig);
                   } else {
                       g::deleteObject(fig);
                   }
                   return Results{};
               }});
}

// An empty string means that no text answer came back.
std::string firstAnswer(const Results& r) { return !r.empty() && r[0].isChar() ? r[0].str() : std::string(); }

// --- windows that open their layout themselves ---------------------------------

// The callback form of the About and file-error windows: the named function
// (the module's own first) runs inside a guard that prints any error's
// message on the console and returns normally.
Results guardedCall(const std::string& module, int nargout, const Args& args) {
    const std::string name = args[0].str();
    const Args rest(args.begin() + 1, args.end());
    try {
        const std::string local = module + "/" + name;
        // For example, "Ok_about_Callback" from the About window runs
        // "ver_logotipo/Ok_about_Callback"; a name the module lacks is looked up as it stands.
        return platform::functions().call(platform::functions().has(local) ? local : name, nargout, rest);
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        // A caller that asked for outputs gets none after an error.
        return {};
    }
}

g::Handle openOwnLayout(const std::string& window) {
    const g::Handle fig = gui::openfig(window, gui::OpenPolicy::New);
    g::set(fig, "Color", g::get(g::kRoot, "defaultUicontrolBackgroundColor"));
    // Stores the table of tagged controls with the figure, where guidata can fetch it later.
    g::guidata(fig, g::guihandles(fig));
    return fig;
}

} // namespace

Results ventana_disclaimer(int nargout, const Args& args) { return openQuestion(kDisclaimer, nargout, args); }
Results ventana_exit(int nargout, const Args& args) { return openQuestion(kExit, nargout, args); }
Results ventana_save(int nargout, const Args& args) { return openQuestion(kSave, nargout, args); }

// No title or text pairs are passed, so the message shown is the layout's own.
std::string askDisclaimer() { return firstAnswer(ventana_disclaimer(1, {})); }
std::string askExit() { return firstAnswer(ventana_exit(1, {})); }
std::string askSave() { return firstAnswer(ventana_save(1, {})); }

// A first argument that is not text opens nothing and returns no result, even if one was
// requested.
Results ver_logotipo(int nargout, const Args& args) {
    if (!args.empty()) {
        if (args[0].isChar()) return guardedCall("ver_logotipo", nargout, args);
        return {};
    }
    const g::Handle fig = openOwnLayout("ver_logotipo");
    Results out;
    if (nargout >= 1) out.push_back(Value(fig));
    // Only the window just opened is sized and placed: earlier About windows
    // stay where they are.
    if (auto picture = readPicture(kAboutPicture)) {
        // Image arrays are rows by columns, so the second dimension is the width: 300 rows by 400
        // columns give a window 400 wide and 300 high.
        const double w = static_cast<double>(picture->dims()[1]);
        const double h = static_cast<double>(picture->dims()[0]);
        g::set(fig, "Position", Value::row({0, 0, w, h}));
        const Value icons = g::findall({Value(fig), Value("Tag"), Value("iconoprincipal")});
        if (!icons.isEmpty()) {
            g::set(icons, "Position", Value::row({0, 0, w, h}));
            g::set(icons, "CData", *picture);
        }
    }
    // Has to follow the sizing, since the place is computed from the current size: with no
    // callback running, a 400-pixel window on a 1000-pixel screen gets left edge 300. Without a
    // picture the layout's size is used.
    centreFigure(fig);
    return out;
}

// A window that only shows its layout: a new copy on each call, its
// callbacks run through the guarded call form.
Results layoutWindow(const char* name, int nargout, const Args& args) {
    if (!args.empty()) {
        if (args[0].isChar()) return guardedCall(name, nargout, args);
        return {};
    }
    const g::Handle fig = openOwnLayout(name);
    if (nargout >= 1) return {Value(fig)};
    return {};
}

Results error_file(int nargout, const Args& args) { return layoutWindow("error_file", nargout, args); }

// The file-warning window: a non-blocking window whose text `saveopenwarning`
// the file readers fill with their count of unreadable lines.
Results warning_file(int nargout, const Args& args) { return layoutWindow("warning_file", nargout, args); }

void registerDialogs(platform::FunctionTable& table) {
    registerQuestion(table, kDisclaimer, ventana_disclaimer);
    registerQuestion(table, kExit, ventana_exit);
    registerQuestion(table, kSave, ventana_save);

    table.add({"ver_logotipo", platform::kVarargs, platform::kVarargs, ver_logotipo});
    // Does nothing on purpose; without this entry guardedCall would look for a function named just
    // "iconoprincipal_Callback".
    table.add({"ver_logotipo/iconoprincipal_Callback", -4, platform::kVarargs,
               [](int, const Args&) { return Results{}; }});
    FunctionEntry ok{"ver_logotipo/Ok_about_Callback", 3, 0, [](int, const Args&) {
                         // The search is by tag and not from the clicked window, so every open
                         // window with this tag is passed to close.
                         g::close(g::findobj("Tag", Value("logo_principal")));
                         return Results{};
                     }};
    ok.line = 108;
    table.add(ok);
    table.add({"error_file", platform::kVarargs, platform::kVarargs, error_file});
    table.add({"warning_file", platform::kVarargs, platform::kVarargs, warning_file});
}

} // namespace app
