// The file-surface and export windows against a stand-in main window: the
// record holders they read and write, doubles of the workflow functions that
// note their calls, files written into a temporary folder and picked through
// the scripted file dialog.
#pragma once

#include "geometry/functions.hpp"
#include "geometry/surface_files.hpp"

#include "platform/render/model.hpp"
#include "platform/text.hpp"

#include "../support/main_window_fixture.hpp"
#include "../support/test_folder.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fsw_test {

using namespace testsupport::window_names;

inline std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

class SurfaceWindows : public testsupport::MainWindowFixture {
protected:
    SurfaceWindows() : MainWindowFixture("open_surface") {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        geometry::registerGeometryFunctions();
        calls().clear();
        recordCalls({"enable_all", "gconfupdate", "centerw", "flag_surface", "error_file"}, calls());
        // The warning window as the readers expect it: a window holding a
        // text tagged `saveopenwarning`.
        platform::functions().add({"warning_file", 0, 1, [](int, const Args&) {
                                       calls().push_back("warning_file");
                                       const g::Handle f = g::figure({Value("Tag"), Value("warning_file")});
                                       g::create("uicontrol", f,
                                                 {Value("Style"), Value("text"), Value("Tag"), Value("saveopenwarning")});
                                       return Results{Value(f)};
                                   }});
        buildStandIn({"surfacedata", "feeddata", "pushanalysis", "g_configure", "tag_text_feed"}, {"edit_surface"});
        // A project after the new-geometry step.
        stand.set("surfacedata", "UserData", Value::cellRow({Value(), Value(0.0), Value::cellRow({Value(), Value()})}));
        stand.set("feeddata", "UserData", Value::cellRow({Value(2.0), Value(0.03)}));
        stand.set("edit_surface", "UserData", Value::cellRow({Value(0.0), Value(0.0)}));
        stand.set("g_configure", "Value", Value(0.0));
        stand.set("tag_text_feed", "Value", Value(3.0));
        stand.set("pushanalysis", "UserData", Value::cellRow({Value(7.0), Value::eye(3)}));
        platform::render::connectObjectModel();
        dir = testsupport::folderForThisTest("tovra_fsw");
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        std::filesystem::remove_all(dir);
    }

    // --- files ----------------------------------------------------------------------
    std::filesystem::path file(const std::string& name, const std::string& text) const {
        const auto p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // A 2 x 2 plate at z = 1 on a 3 x 3 grid of nodes, x and y from -1 to 1
    // (node 3 j + i + 1 at x = i - 1, y = j - 1), shifted by dx along x,
    // eight triangles.
    static std::string plateNodes(double dx = 0) {
        std::string s = "node=\n";
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) s += platform::num2str(i - 1 + dx) + " " + std::to_string(j - 1) + " 1\n";
        return s + "endnode;";
    }
    static std::string plateTriangles() {
        std::string s = "triangle=\n";
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = 3 * j + i + 1;
                s += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 4) + "\n";
                s += std::to_string(a) + " " + std::to_string(a + 4) + " " + std::to_string(a + 3) + "\n";
            }
        return s + "endtriangle;";
    }

    // --- the main window's commands ------------------------------------------------------
    g::Handle openNew() {
        auto& t = platform::functions();
        const g::Handle fig = t.call("open_surface", 1, {})[0].scalar();
        t.call("set_surface", 0, {});
        return fig;
    }
    g::Handle openEdit() {
        auto& t = platform::functions();
        const g::Handle fig = t.call("open_surface", 1, {})[0].scalar();
        t.call("edit_open_surface", 0, {});
        return fig;
    }

    Value working() const { return g::get(control("open_surface_surfacedata"), "UserData"); }
    Value row(std::size_t n, std::size_t col) const { return working().cell(1).cell(n, col); }

    void load(const char* button, const std::filesystem::path& p) {
        script.answerFile(p);
        press(button);
    }
    void loadPlate(const char* name = "plate", double dx = 0) {
        load("b_openode_1", file(std::string(name) + "_nodes.txt", plateNodes(dx)));
        load("b_opentriangle_1", file(std::string(name) + "_triangles.txt", plateTriangles()));
    }

    double flag(const char* name) const {
        const Value& v = platform::globals()[name];
        return v.isDouble() && v.numel() == 1 ? v.scalar() : -1;
    }

    // Every main-window holder the windows may write.
    std::vector<Value> holders() const {
        return {stand.get("surfacedata", "UserData"), stand.get("feeddata", "UserData"),
                stand.get("pushanalysis", "UserData"), stand.get("g_configure", "Value"),
                stand.get("tag_text_feed", "Value"),     stand.get("edit_surface", "UserData"),
                platform::globals()["Save_project"]};
    }

    gui::ScriptedFrontend& script = *frontend;
    std::filesystem::path dir;
};

} // namespace fsw_test
