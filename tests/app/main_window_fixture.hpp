// The main window started headless with the scripted front end, and test
// doubles of the windows that later folders provide, registered in the
// function table for one test only.
#pragma once

#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/tovra.hpp"

#include "../support/main_window_fixture.hpp"

#include <memory>
#include <string>
#include <vector>

namespace apptest {

using namespace testsupport::window_names;
using Handle = g::Handle;

class MainWindowTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        app::registerTovra();
        reportCallbackErrors();
    }

    // Starts the program's main window and accepts the disclaimer.
    Handle start() {
        frontend->answerWait(gui::ScriptedFrontend::press("pushbutton1"));
        const Results r = app::tovra(1, {});
        main = r.at(0).scalar();
        return main;
    }

    // Starts it and runs New, so that a project is open.
    Handle startProject() {
        start();
        press("pushbutton_New");
        return main;
    }

    Value get(const std::string& tag, const char* property) const { return mainGet(tag, property); }
    void set(const std::string& tag, const char* property, const Value& v) const { setMain(tag, property, v); }
    std::string title() const { return g::get(main, "Name").str(); }

    // A window function of a later folder: records its call and, for an
    // opener, returns a figure of its own.
    void registerDouble(const std::string& name, int nargin = platform::kVarargs, bool opensFigure = false) {
        platform::functions().add({name, nargin, opensFigure ? 1 : 0, [this, name, opensFigure](int, const Args& a) {
                                       calls.push_back(name);
                                       callArgs.push_back(a);
                                       if (!opensFigure) return Results{};
                                       const Handle f = g::figure({Value("Tag"), Value(name)});
                                       return Results{Value(f)};
                                   }});
    }

    void registerDoubles(std::initializer_list<const char*> names) {
        for (const char* n : names) registerDouble(n);
    }

    Value& global(const char* name) { return platform::globals()[name]; }

    // A committed geometry as the geometry window's OK leaves it: one row per
    // surface with `triangles[i]` triangles, the feed position kept in
    // back_data, the surface marked as defined.
    void defineGeometry(double code, double kind, std::vector<std::size_t> triangles = {4}) {
        Value surface = Value::cellArray(triangles.size(), 9);
        for (std::size_t i = 1; i <= triangles.size(); ++i) {
            surface.setCell(i, 1, Value::column({0, 0, 0}));
            surface.setCell(i, 2, Value::eye(3));
            surface.setCell(i, 3, Value::column({0, 0, 1}));
            surface.setCell(i, 4, Value(0.5));
            surface.setCell(i, 5, Value(0.4));
            surface.setCell(i, 6, Value::zeros(3, 3));
            surface.setCell(i, 7, Value::ones(triangles[i - 1], 3));
        }
        const Value back = Value::cellRow({Value::column({0, 0, 0}), Value::eye(3), Value::column({0, 0, 1})});
        set("surfacedata", "UserData",
            Value::cellRow({surface, Value(static_cast<double>(triangles.size())), Value::cellArray(1, 2), back}));
        set("g_configure", "Value", Value(code));
        set("edit_surface", "UserData", Value::cellRow({Value(kind), Value(1.0)}));
    }

    static Value elementCell(double x) { return Value::cellRow({Value::column({x, 0, 0}), Value::eye(3)}); }

    // A stored feed of a kind, with its currents computed or not.
    void defineFeed(double kind, bool computed) {
        set("tag_text_feed", "Value", Value(kind));
        set("edit_feed", "UserData",
            Value::cellRow({Value(kind), Value(1.0), Value(computed ? 1.0 : 0.0), elementCell(7)}));
        set("feeddata", "UserData", Value::cellRow({Value(4.0), Value(0.03)}));
        set("text_feed_g", "UserData",
            Value::cellRow({Value("1"), Value("0.030"), Value("10"), Value("No"), Value("Linear X"), Value("GHz"),
                            Value("m")}));
    }

    // The last push button of a window with this caption whose callback
    // names `callback` (the tolerance window has one "+x" per kind of move).
    static Handle buttonIn(Handle fig, const std::string& caption, const std::string& callback) {
        const Value buttons = g::findall({Value(fig), Value("Style"), Value("pushbutton")});
        Handle found = 0;
        for (std::size_t i = 1; i <= buttons.numel(); ++i)
            if (g::get(buttons(i), "String").str() == caption &&
                g::get(buttons(i), "Callback").str().find(callback) != std::string::npos)
                found = buttons(i);
        return found;
    }

    Value editFeed() const { return get("edit_feed", "UserData"); }
    Value editSurface() const { return get("edit_surface", "UserData"); }

    std::vector<std::string> calls;
    std::vector<Args> callArgs;
};

} // namespace apptest
