// The cos-q feed window and its dialogs against a stand-in main window (the
// record holders they read and write), test doubles of the main window's
// workflow functions, and committed geometries to put feeds on. The window
// tests drive the real windows against it, as a user would: typing,
// choosing, pressing.
#pragma once

#include "feed/array_window.hpp"
#include "feed/records.hpp"
#include "feed/set_cosq_feed.hpp"

#include "solver/set_sumhfield_window.hpp"

#include "platform/gui/number_field.hpp"
#include "platform/progress.hpp"
#include "platform/text.hpp"

#include "../support/designed_system.hpp"
#include "../support/main_window_fixture.hpp"

#include <string>
#include <vector>

namespace arraytest {

using namespace testsupport::window_names;
using platform::Dims;
using Strings = std::vector<std::string>;

// The holders of the main window that the project keeps, with the property
// that carries each.
inline const std::vector<std::pair<std::string, std::string>>& projectHolders() {
    static const std::vector<std::pair<std::string, std::string>> p = {
        {"surfacedata", "UserData"}, {"feeddata", "UserData"},   {"edit_feed", "UserData"},
        {"frame_feeds", "UserData"}, {"text_feed_g", "UserData"}, {"tag_text_feed", "Value"},
        {"pushanalysis", "Enable"},  {"edit_surface", "UserData"}};
    return p;
}

struct Geometry {
    Value surfacedata;
    Value feeddata; // as the geometry's OK leaves it
};

// A committed geometry: a single offset paraboloid (type 1) or a Cassegrain
// system (type 2), meshed, with the feed record the geometry's OK writes.
inline Geometry committedGeometry(int type, int rings, double unit = 4) {
    // From the record of a new project.
    const Value start = Value::cellRow({Value(), Value(0.0), Value::cellArray(1, 2)});
    const geometry::TrianSurfacesInput in = testsupport::designedSystem(type, rings, rings, 0.7, 1, 1, 2.5, start);
    Geometry out;
    out.surfacedata = geometry::trian_surfaces_core(in).surfacedata;
    const Value& surface = out.surfacedata.cell(1);
    Value elements = Value::cellArray(1, 20);
    elements.setCell(11, surface.cell(1, 1));
    elements.setCell(12, surface.cell(1, 2));
    elements.setCell(13, surface.cell(1, 3));
    elements.setCell(20, Value::cellRow({Value(0.0)}));
    out.feeddata = Value::cellArray(1, 12);
    out.feeddata.setCell(1, Value(unit));
    out.feeddata.setCell(11, elements);
    out.feeddata.setCell(12, Value(1.0));
    return out;
}

class ArrayWindow : public testsupport::MainWindowFixture {
protected:
    ArrayWindow() : MainWindowFixture("array") {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        feed::registerFeedFunctions();
        solver::registerSolverWindowFunctions();
        reportCallbackErrors();
        previousProgress = platform::setProgress(&progress);
        calls.clear();
        recordCalls({"enable_all", "disable_all", "centerw", "feedconfupdate"}, calls);
        // flag_feed as the workflow functions define it: the currents are
        // marked computed unless no surface is defined.
        platform::functions().add({"flag_feed", 0, 0, [this](int, const Args&) {
                                       calls.push_back("flag_feed");
                                       Value editFeed = mainGet("edit_feed", "UserData");
                                       const Value surface = mainGet("edit_surface", "UserData");
                                       const bool defined = surface.isCell() && surface.numel() >= 2 &&
                                                            surface.cell(2) == Value(1.0);
                                       editFeed.setCell(3, Value(defined ? 1.0 : 0.0));
                                       if (!defined) gui::errordlg("ERROR: \u00a1no surfaces configurated!", "Currents Error");
                                       setMain("edit_feed", "UserData", editFeed);
                                       return Results{};
                                   }});
        buildMainWindow();
    }

    void TearDown() override {
        platform::setProgress(previousProgress);
        MainWindowFixture::TearDown();
    }

    void buildMainWindow() {
        buildStandIn({"surfacedata", "feeddata", "frame_feeds", "text_feed_g", "tag_text_feed", "edit_surface"},
                     {"edit_feed", "pushanalysis"});
        g::create("uicontrol", main, {Value("Style"), Value("checkbox"), Value("Tag"), Value("checkboxPTD")});
        setMain("edit_feed", "UserData", Value::cellRow({Value(0.0), Value(0.0), Value(0.0), Value()}));
        setMain("edit_surface", "UserData", Value::cellRow({Value(1.0), Value(1.0)}));
        setMain("tag_text_feed", "Value", Value(0.0));
    }

    // A committed geometry in the main window's holders.
    void commitGeometry(int type, int rings = 4, double unit = 4) {
        const Geometry geo = committedGeometry(type, rings, unit);
        setMain("surfacedata", "UserData", geo.surfacedata);
        setMain("feeddata", "UserData", geo.feeddata);
    }

    std::vector<Value> project() const { return holders(projectHolders()); }
    void expectProject(const std::vector<Value>& want) const { expectHolders(projectHolders(), want); }

    // What the main window's feed commands do: open the window, then fill it.
    g::Handle open(const char* initialiser) {
        auto& t = platform::functions();
        const g::Handle fig = t.call("array", 1, {})[0].scalar();
        t.call(initialiser, 0, {});
        return fig;
    }

    Value cell() const { return g::get(window(), "UserData"); }
    double count() const { return g::get(control("n_source"), "UserData").scalar(); }
    Value working() const { return g::get(control("array_feeddata"), "UserData"); }

    // The preview objects of the window's axes.
    g::Handle previewAxes() const { return control("axes_off"); }
    std::vector<g::Handle> previewLines(const std::string& marker, const std::string& style) const {
        std::vector<g::Handle> out;
        for (g::Handle h : g::allchild(previewAxes()))
            if (g::type(h) == "line" && g::get(h, "Marker").str() == marker && g::get(h, "LineStyle").str() == style)
                out.push_back(h);
        return out;
    }

    // Element i's feed point in display coordinates (global y, z, x).
    static Eigen::Vector3d displayOf(const Eigen::Vector3d& p) { return {p(1), p(2), p(0)}; }

    Strings calls;
    gui::ScriptedFrontend& script = *frontend;
    gui::WaitbarProgress progress;
    platform::ProgressReporter* previousProgress = nullptr;
};

} // namespace arraytest
