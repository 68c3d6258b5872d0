// A small stand-in for the main window: a figure tagged `tovra` with the
// record holders and controls the geometry window reads and writes, and
// test doubles of the main window's workflow functions that record their
// calls. The geometry window tests drive the real geometry window against it.
#pragma once

#include "geometry/functions.hpp"
#include "tovra_paths.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/registry.hpp"
#include "platform/render/model.hpp"
#include "platform/render/view.hpp"
#include "platform/text.hpp"

#include "../support/stand_in_main.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace geowin_test {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;
using platform::Results;
using platform::Value;

// What the workflow doubles saw, in call order.
struct Calls {
    std::vector<std::string> names;
    // Whether the geometry window was still open when flag_surface ran.
    bool windowOpenAtFlagSurface = false;
};

inline Calls& calls() {
    static Calls c;
    return c;
}

// The holders of the main window that a project keeps.
inline const std::vector<std::pair<std::string, std::string>>& holderProperties() {
    // The order of the pairs matters: holders() reads them in this order, and expectHolders
    // compares by index and takes the holder's name from the same index.
    static const std::vector<std::pair<std::string, std::string>> p = {
        {"surfacedata", "UserData"}, {"feeddata", "UserData"},   {"text_properties", "UserData"},
        {"edit_surface", "UserData"}, {"g_configure", "Value"},  {"tag_text_feed", "Value"},
        {"tag_dfeed", "Value"},       {"pushanalysis", "UserData"}, {"popreflector", "Value"},
        {"pushtolerance", "UserData"}, {"MS_option", "UserData"}};
    return p;
}

// Each test starts from a freshly built main window. openNew and openEdit reach the geometry
// window through the function table by name, as the main window does, and the small helpers below
// then type, press and read by control tag.
class GeometryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        platform::globals().reset();
        // Set after the reset, so that the test starts from 0 and can see a change made by the
        // code it drives.
        platform::globals()["Save_project"] = Value(0.0);
        gui::setLayoutDirectory(std::filesystem::path(TOVRA_SOURCE_DIR) / "layouts");
        geometry::registerGeometryFunctions();
        // Empties the log of the test before. It has to come before the doubles are registered and
        // before a window opens, or their first calls would be lost.
        calls() = Calls{};
        for (const char* name : {"enable_all", "disable_all", "enable_geometry", "gconfupdate", "centerw"})
            testsupport::recordingDouble(name, calls().names);
        // flag_surface gets a double of its own because the log of names cannot tell whether the
        // geometry window was still open at the time of the call. That has to be asked during the
        // call itself.
        platform::functions().add({"flag_surface", 0, 0, [](int, const Args&) {
                                       calls().names.push_back("flag_surface");
                                       calls().windowOpenAtFlagSurface = gui::openWindow("parabolic") != 0;
                                       return Results{};
                                   }});
        buildMainWindow();
        // The renderer's mouse mapping and hit testing, as on screen.
        platform::render::connectObjectModel();
    }
    void TearDown() override {
        // The handler is set through a free function and not through the fixture, so it is cleared
        // here; one installed by a test would otherwise still be in place for the next.
        g::setCallbackErrorHandler(nullptr);
        g::resetAll();
    }

    void buildMainWindow() {
        main = stand.build({"surfacedata", "feeddata", "text_properties", "g_configure", "tag_text_feed", "tag_dfeed",
                            "pushanalysis", "MS_option"},
                           {"edit_surface", "pushtolerance", "popfeed", "pushsavesurfice", "pushsavesurface1"});
        // The five entries are needed because openNew chooses a kind by its position counted from
        // 1: 2 is "Parabolic: Single", 3 is "Parabolic: Cassegrain" and 4 is "Parabolic:
        // Gregorian".
        g::create("uicontrol", main,
                  {Value("Style"), Value("popupmenu"), Value("Tag"), Value("popreflector"), Value("String"),
                   Value::cellColumn({Value("Select Geometry"), Value("Parabolic: Single"),
                                      Value("Parabolic: Cassegrain"), Value("Parabolic: Gregorian"),
                                      Value("File Defined")}),
                   Value("Value"), Value(1.0)});
        // The start state of a project.
        setMain("surfacedata", "UserData", Value::cellRow({Value(), Value(0.0), Value::cellArray(1, 2)}));
        setMain("edit_surface", "UserData", Value::cellRow({Value(0.0), Value(0.0)}));
        setMain("pushtolerance", "UserData", Value::cellRow({Value(0.0)}));
        setMain("g_configure", "Value", Value(0.0));
    }

    g::Handle holderOf(const std::string& tag) const { return stand.holderOf(tag); }
    Value mainGet(const std::string& tag, const char* property) const { return stand.get(tag, property); }
    void setMain(const std::string& tag, const char* property, const Value& v) { stand.set(tag, property, v); }

    // Every project holder as it stands.
    std::vector<Value> holders() const {
        std::vector<Value> out;
        for (const auto& [tag, property] : holderProperties()) out.push_back(mainGet(tag, property.c_str()));
        return out;
    }

    // Meant for a list taken earlier with holders(). The loop runs over want, so an empty list
    // would check nothing and a longer one would read past the end of now. EXPECT_EQ lets the loop
    // go on, so each holder that differs is reported.
    void expectHolders(const std::vector<Value>& want) const {
        const std::vector<Value> now = holders();
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(now[k], want[k]) << "holder " << holderProperties()[k].first;
    }

    // The main window's new-design commands: choose a kind, open, preset.
    g::Handle openNew(int kind) {
        // A kind is a position in the popreflector list. Below, 2 opens a single paraboloid, 3
        // presets a "cass" subreflector with 2.0, and other values a "greg" one with 0.5.
        setMain("popreflector", "Value", Value(static_cast<double>(kind)));
        auto& t = platform::functions();
        t.call("disable_all", 0, {});
        const g::Handle fig = t.call("parabolic", 1, {})[0].scalar();
        t.call("set_parabolic", 0, {Value(1.0), Value(0.0), Value(1.0), Value(1.0)});
        if (kind == 2) {
            t.call("disable_subreflector", 0, {});
        } else {
            t.call("enable_subreflector", 0, {});
            t.call("set_subreflector", 0,
                   {Value(0.9), Value(kind == 3 ? 2.0 : 0.5), Value(0.0), Value(kind == 3 ? "cass" : "greg")});
        }
        // Drawn last, after the main reflector and the subreflector are preset, so that the sketch
        // has both to work from.
        t.call("plot_parabolic", 0, {});
        return fig;
    }

    // The main window's edit command.
    g::Handle openEdit() {
        // Unlike openNew, this neither sets popreflector nor calls disable_all itself; what the
        // window shows has to come from what the main window already holds.
        auto& t = platform::functions();
        const g::Handle fig = t.call("parabolic", 1, {})[0].scalar();
        t.call("set_edit_parabolic", 0, {});
        t.call("update_subreflector", 0, {});
        t.call("plot_parabolic", 0, {});
        return fig;
    }

    g::Handle window() const { return gui::openWindow("parabolic"); }
    // Takes the search result as one handle, so it relies on the window being open with a single
    // axes in it.
    g::Handle sketchAxes() const { return g::findobj({Value(window()), Value("Type"), Value("axes")}).scalar(); }
    // The figure pixel (as the mouse reports it) over a point (z, x) of the sketch.
    std::pair<double, double> pixelOf(double z, double x) const {
        // The way of a point: data (z, x, 0), with z as the first plot coordinate, through the
        // projection to a device pixel, then to a figure pixel. The projection is built on each
        // call, so it follows a changed axis range or figure size.
        const g::Handle fig = window();
        const auto size = platform::render::figurePixels(fig);
        const auto p = platform::render::makeProjection(platform::render::axesSceneOf(sketchAxes()), size[0], size[1]);
        const Eigen::Vector3d d = p.toPixel({z, x, 0});
        const auto f = platform::render::figureFromDevice(size[1], d(0), d(1));
        return {f[0], f[1]};
    }
    // Looked up anew on each call, so the helpers still work after a test closes the window and
    // opens it again.
    g::Handle control(const char* tag) const { return gui::findInFigure(window(), tag); }
    std::string text(const char* tag) const { return g::get(control(tag), "String").str(); }
    double value(const char* tag) const { return g::get(control(tag), "Value").scalar(); }
    std::string enable(const char* tag) const { return g::get(control(tag), "Enable").str(); }
    // The window's own working copy, kept in one of its controls and apart from the main window's
    // surfacedata holder.
    Value working() const { return g::get(control("parabolic_surfacedata"), "UserData"); }

    bool type(const char* tag, const std::string& s) { return g::events::type(control(tag), s); }
    bool press(const char* tag) { return g::events::press(control(tag)); }
    bool choose(const char* tag, double v) { return g::events::choose(control(tag), v); }

    std::size_t errorDialogs() const { return script.dialogs(gui::DialogInfo::Kind::Error).size(); }
    // An empty string when no error dialog has been shown, so that a comparison fails with a
    // readable message and back() is not called on an empty list.
    std::string lastError() const {
        const auto d = script.dialogs(gui::DialogInfo::Kind::Error);
        return d.empty() ? std::string() : d.back().info.message;
    }

    testsupport::StandInMain stand;
    g::Handle main = 0;
    gui::ScriptedFrontend script;
};

} // namespace geowin_test
