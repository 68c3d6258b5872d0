// Two small window modules written the way the system's windows are, on the
// layout fixtures tests/fixtures/layouts/demo.json and demo_question.json:
// "demo" (one of every control, a menu and an axes) and "demo_question" (a
// modal question that waits for its answer). Shared by the headless and the
// Qt tests.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/window.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include "../support/window_names.hpp"

#include <string>
#include <vector>

namespace demo {

using namespace testsupport::window_names;

// What the demo windows did, kept for tests to read: the notes of the callbacks in the order they
// ran, and the number of times demo's opening function ran.
struct Log {
    std::vector<std::string> calls;
    int openings = 0;
    // The arguments the last opening received after its first three, which are the figure, the
    // event and the handles.
    std::vector<Value> openingArgs;
    // The answer the question window returned last.
    std::string answer;
};

// The static sits in an inline function, so all source files of one test program share a single
// Log. Nothing here clears it, so a test that counts must reset it first.
inline Log& log() {
    static Log l;
    return l;
}

inline double handleOf(const Value& handles, const char* tag) { return handles.field(tag).scalar(); }

inline Results demoWindow(int nargout, const Args& args);
inline Results questionWindow(int nargout, const Args& args);

// Files the body under "module/name", the key that find() uses below, with no outputs declared.
inline void local(const std::string& module, const std::string& name, int nargin, platform::Body body) {
    platform::functions().add(platform::FunctionEntry{module + "/" + name, nargin, 0, std::move(body)});
}

// Fills the function table with both windows and their callbacks. A callback gets the object in
// a[0], the event in a[1] and the handles record in a[2]; extra arguments follow from a[3].
inline void registerDemo() {
    platform::functions().add(platform::FunctionEntry{"demo", platform::kVarargs, platform::kVarargs, demoWindow});
    platform::functions().add(
        platform::FunctionEntry{"demo_question", platform::kVarargs, platform::kVarargs, questionWindow});
    // Captured by copy in the callbacks, which outlive this function. It holds no state of its own
    // and looks up log() on each call.
    auto note = [](const std::string& what) { log().calls.push_back(what); };

    local("demo", "ok_Callback", 3, [note](int, const Args& a) {
        // OK copies the typed text into the label.
        const Value& h = a[2];
        g::set(handleOf(h, "label"), "String", g::get(handleOf(h, "entry"), "String"));
        note("ok");
        return Results{};
    });
    // Leaves the parsed number in holder's UserData. Text that is no number is stored as NaN.
    local("demo", "entry_Callback", 3, [note](int, const Args& a) {
        const double x = platform::str2double(g::get(a[0].scalar(), "String").str());
        g::set(handleOf(a[2], "holder"), "UserData", Value(x));
        note("entry");
        return Results{};
    });
    local("demo", "choice_Callback", 3, [note](int, const Args& a) {
        note("choice " + platform::num2str(g::get(a[0].scalar(), "Value").scalar()));
        return Results{};
    });
    local("demo", "check_Callback", 3, [note](int, const Args& a) {
        note("check " + platform::num2str(g::get(a[0].scalar(), "Value").scalar()));
        return Results{};
    });
    local("demo", "radio_Callback", 4, [note](int, const Args& a) {
        // The window keeps its radio pair exclusive itself.
        const std::string which = a[3].str();
        // Both buttons are written from the argument, so a press on the one already lit leaves it
        // lit. A name other than a or b would clear both.
        g::set(handleOf(a[2], "radio_a"), "Value", Value(which == "a" ? 1.0 : 0.0));
        g::set(handleOf(a[2], "radio_b"), "Value", Value(which == "b" ? 1.0 : 0.0));
        note("radio " + which);
        return Results{};
    });
    local("demo", "toggle_Callback", 3, [note](int, const Args& a) {
        note("toggle " + platform::num2str(g::get(a[0].scalar(), "Value").scalar()));
        return Results{};
    });
    local("demo", "level_Callback", 3, [note](int, const Args& a) {
        note("level " + platform::num2str(g::get(a[0].scalar(), "Value").scalar()));
        return Results{};
    });
    local("demo", "level_CreateFcn", 3, [note](int, const Args& a) {
        g::set(a[0].scalar(), "BackgroundColor", Value::row({0.9, 0.9, 0.9}));
        // The note tells a test whether the handles record existed when the control was created.
        note(std::string("level create, handles ") + (a[2].isEmpty() ? "empty" : "set"));
        return Results{};
    });
    local("demo", "items_Callback", 3, [note](int, const Args& a) {
        note("items " + platform::num2str(g::get(a[0].scalar(), "Value").scalar()));
        return Results{};
    });
    local("demo", "menu_grid_Callback", 3, [note](int, const Args& a) {
        const double item = a[0].scalar();
        // Checked reads "on" or "off", and the second letter alone tells them apart.
        const bool on = g::get(item, "Checked").str().at(1) == 'n';
        g::set(item, "Checked", Value(on ? "off" : "on"));
        note(std::string("grid ") + (on ? "off" : "on"));
        return Results{};
    });
    local("demo", "demo_KeyPressFcn", 3, [note](int, const Args& a) {
        note("key " + g::get(a[0].scalar(), "CurrentKey").str());
        return Results{};
    });
    local("demo", "demo_CloseRequestFcn", 3, [note](int, const Args& a) {
        note("close");
        // deleteObject does not run the close request again, so this cannot recurse.
        g::deleteObject(a[0].scalar());
        return Results{};
    });

    // The question: the modal template of the system's question dialogs.
    local("demo_question", "pushbutton1_Callback", 3, [](int, const Args& a) {
        // Arguments are const, so the record is copied, changed and stored with guidata. That must
        // happen before uiresume, so that the answer is in place when the wait ends.
        Value h = a[2];
        h.setField("output", g::get(a[0].scalar(), "String"));
        g::guidata(a[0].scalar(), h);
        gui::uiresume(handleOf(h, "demo_question"));
        return Results{};
    });
    // The second button shares the first one's body, which takes the answer from the String of
    // whichever button was pressed. The first must already be registered, since the result of
    // find() is dereferenced.
    platform::functions().add(
        platform::FunctionEntry{"demo_question/pushbutton2_Callback", 3, 0,
                                platform::functions().find("demo_question/pushbutton1_Callback")->body});
    local("demo_question", "demo_question_KeyPressFcn", 3, [](int, const Args& a) {
        const double fig = a[0].scalar();
        const std::string key = g::get(fig, "CurrentKey").str();
        // Escape stores "No" before resuming. Return resumes without touching output, so the "Yes"
        // set at opening stands.
        if (key == "escape") {
            Value h = g::guidata(fig);
            h.setField("output", Value("No"));
            g::guidata(fig, h);
            gui::uiresume(fig);
        }
        if (key == "return") gui::uiresume(fig);
        return Results{};
    });
    local("demo_question", "demo_question_CloseRequestFcn", 3, [](int, const Args& a) {
        const double fig = a[0].scalar();
        // During the wait the figure must survive until the output function has read the answer
        // and deletes it itself, so closing just ends the wait.
        if (g::get(fig, "waitstatus").str() == "waiting") gui::uiresume(fig);
        else g::deleteObject(fig);
        return Results{};
    });
}

// Hands gui_mainfcn an opening and an output function. The opening stores the figure handle as
// output, and the output function returns it, or an empty value when there are no handles.
inline Results demoWindow(int nargout, const Args& args) {
    return gui::gui_mainfcn(
        {"demo", true,
         [](int, const Args& a) {
             ++log().openings;
             log().openingArgs.assign(a.begin() + 3, a.end());
             Value h = a[2];
             h.setField("output", a[0]);
             g::guidata(a[0].scalar(), h);
             return Results{};
         },
         [](int, const Args& a) { return Results{a[2].isEmpty() ? Value() : a[2].field("output")}; }},
        nargout, args);
}

// The opening function stores the default answer and then blocks in uiwait. Once a callback
// resumes it, the output function reads the answer, logs it and deletes the figure.
inline Results questionWindow(int nargout, const Args& args) {
    return gui::gui_mainfcn(
        {"demo_question", true,
         [](int, const Args& a) {
             const double fig = a[0].scalar();
             Value h = a[2];
             h.setField("output", Value("Yes"));
             // Stored before the wait, because the callbacks read and change this record while
             // uiwait is blocking.
             g::guidata(fig, h);
             g::set(fig, "WindowStyle", Value("modal"));
             gui::uiwait(fig);
             return Results{};
         },
         [](int, const Args& a) {
             const Value answer = a[2].isEmpty() ? Value("Yes") : a[2].field("output");
             log().answer = answer.str();
             // The figure may already be gone by now, so the handle is tested first.
             if (g::isHandle(a[0].scalar())) g::deleteObject(a[0].scalar());
             return Results{answer};
         }},
        nargout, args);
}

} // namespace demo
