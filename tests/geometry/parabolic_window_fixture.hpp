// The geometry window against a stand-in main window: the record holders
// and controls it reads and writes, and test doubles of the main window's
// workflow functions that record their calls.
#pragma once

#include "geometry/functions.hpp"

#include "platform/gui/number_field.hpp"
#include "platform/render/model.hpp"
#include "platform/render/view.hpp"
#include "platform/text.hpp"

#include "../support/main_window_fixture.hpp"

#include <string>
#include <vector>

namespace geowin_test {

using namespace testsupport::window_names;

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
    static const std::vector<std::pair<std::string, std::string>> p = {
        {"surfacedata", "UserData"}, {"feeddata", "UserData"},   {"text_properties", "UserData"},
        {"edit_surface", "UserData"}, {"g_configure", "Value"},  {"tag_text_feed", "Value"},
        {"tag_dfeed", "Value"},       {"pushanalysis", "UserData"}, {"popreflector", "Value"},
        {"pushtolerance", "UserData"}, {"MS_option", "UserData"}};
    return p;
}

class GeometryWindow : public testsupport::MainWindowFixture {
protected:
    GeometryWindow() : MainWindowFixture("parabolic") {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        geometry::registerGeometryFunctions();
        calls() = Calls{};
        recordCalls({"enable_all", "disable_all", "enable_geometry", "gconfupdate", "centerw"}, calls().names);
        platform::functions().add({"flag_surface", 0, 0, [](int, const Args&) {
                                       calls().names.push_back("flag_surface");
                                       calls().windowOpenAtFlagSurface = gui::openWindow("parabolic") != 0;
                                       return Results{};
                                   }});
        buildMainWindow();
        // The renderer's mouse mapping and hit testing, as on screen.
        platform::render::connectObjectModel();
    }

    void buildMainWindow() {
        buildStandIn({"surfacedata", "feeddata", "text_properties", "g_configure", "tag_text_feed", "tag_dfeed",
                      "pushanalysis", "MS_option"},
                     {"edit_surface", "pushtolerance", "popfeed", "pushsavesurfice", "pushsavesurface1"});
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

    // Every project holder as it stands.
    std::vector<Value> holders() const { return MainWindowFixture::holders(holderProperties()); }
    void expectHolders(const std::vector<Value>& want) const {
        MainWindowFixture::expectHolders(holderProperties(), want);
    }

    // The main window's new-design commands: choose a kind, open, preset.
    g::Handle openNew(int kind) {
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
        t.call("plot_parabolic", 0, {});
        return fig;
    }

    // The main window's edit command.
    g::Handle openEdit() {
        auto& t = platform::functions();
        const g::Handle fig = t.call("parabolic", 1, {})[0].scalar();
        t.call("set_edit_parabolic", 0, {});
        t.call("update_subreflector", 0, {});
        t.call("plot_parabolic", 0, {});
        return fig;
    }

    g::Handle sketchAxes() const { return g::findobj({Value(window()), Value("Type"), Value("axes")}).scalar(); }
    // The figure pixel (as the mouse reports it) over a point (z, x) of the sketch.
    std::pair<double, double> pixelOf(double z, double x) const {
        const g::Handle fig = window();
        const auto size = platform::render::figurePixels(fig);
        const auto p = platform::render::makeProjection(platform::render::axesSceneOf(sketchAxes()), size[0], size[1]);
        const Eigen::Vector3d d = p.toPixel({z, x, 0});
        const auto f = platform::render::figureFromDevice(size[1], d(0), d(1));
        return {f[0], f[1]};
    }
    Value working() const { return g::get(control("parabolic_surfacedata"), "UserData"); }

    gui::ScriptedFrontend& script = *frontend;
};

} // namespace geowin_test
