// The surface export window: the surface number, the preview of the chosen
// surface among the others, and the node, triangle and contour writers.
#include "geometry/file_surface_detail.hpp"
#include "geometry/file_surface_window.hpp"
#include "geometry/parabolic_access.hpp"
#include "geometry/surface_files.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <iostream>

namespace geometry {

using platform::Args;
using platform::Results;
using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;

namespace {

constexpr const char* kModule = "save_surfaces";
// The chosen row is kept nowhere but in the `active_surface` text, which the preview and the mesh
// exports each read anew through this object.
const fsw::Window win(kModule, "surface export window");

// The geometry's surface matrix and its number of rows; a project without
// surfaces is refused, so nothing is drawn or written for it.
struct Geometry {
    Value surface;
    // 0 marks a record that cannot be used; geometryRecord raises instead of returning it.
    std::size_t n = 0;
};

Geometry geometryRecord() {
    const Value record = gui::mainGet("surfacedata", "UserData");
    Geometry geo;
    if (record.isCell() && record.numel() >= surfacedata::kCount) {
        geo.surface = record.cell(surfacedata::kSurface);
        const Value& n = record.cell(surfacedata::kCount);
        // The count must be a whole number of at least 1 that the surface cell has rows for; extra
        // rows are allowed. If a test fails, n stays 0 and the project is refused below.
        if (n.isDouble() && n.numel() == 1 && n.scalar() >= 1 && n.scalar() == std::floor(n.scalar()) &&
            geo.surface.isCell() && geo.surface.rows() >= n.scalar())
            geo.n = static_cast<std::size_t>(n.scalar());
    }
    if (geo.n == 0) TOVRA_RAISE("The project has no surfaces to export.");
    return geo;
}

// The chosen row: a whole number from 1 to n, else 1.
std::size_t chosen(const std::string& text, std::size_t n) {
    const auto v = fsw::oneNumber(text);
    // With n = 3, "2" gives 2, while "0", "4" and "2.5" give 1. The range is tested before the
    // cast because converting a negative or too large double to std::size_t is undefined; a NaN
    // fails the last test, being unequal to itself.
    if (!v || *v <= 0 || *v > static_cast<double>(n) || *v != std::floor(*v)) return 1;
    return static_cast<std::size_t>(*v);
}

Results active_surface_Callback(int, const Args&) {
    const Geometry geo = geometryRecord();
    // The row actually used is written back, so a typed "2.5" turns into 1. This has to come
    // before the plot, which takes its row from the field.
    win.setText("active_surface", platform::num2str(static_cast<double>(chosen(win.text("active_surface"), geo.n))));
    plot_save_surfaces();
    return {};
}

std::optional<gui::FileChoice> pickTarget() { return gui::uiputfile({{"*.txt", "Text files"}}, "Pick a file"); }

// The name the dialog returned with ".txt" added unless it already ends so.
std::filesystem::path withTxt(const gui::FileChoice& c) {
    std::string name = c.name;
    // The length is tested first because size() - 4 would wrap round for a shorter name and make
    // compare throw. "dish" becomes "dish.txt" and "dish.TXT" stays, but a mixed-case "dish.Txt"
    // becomes "dish.Txt.txt".
    const bool has = name.size() >= 4 && (name.compare(name.size() - 4, 4, ".txt") == 0 ||
                                          name.compare(name.size() - 4, 4, ".TXT") == 0);
    if (!has) name += ".txt";
    return std::filesystem::path(c.folder) / name;
}

// Resolves the field through the same fallback as the preview, so an invalid entry exports row 1,
// the row the preview would draw for it.
Mesh chosenMesh() {
    const Geometry geo = geometryRecord();
    return fsw::rowMesh(geo.surface, chosen(win.text("active_surface"), geo.n));
}

// The text is made before the dialog opens, so a surface that cannot be
// written is refused before the user names a file.
Results writeChosen(const std::string& text, const char* nameField) {
    const auto c = pickTarget();
    // No choice from the dialog ends the export quietly, with no file written and the name field
    // unchanged.
    if (!c) return {};
    writeTextFile(withTxt(*c), text);
    // Comes after the write, so an error raised there leaves the old name showing.
    win.setText(nameField, c->name);
    return {};
}

Results b_savenodefile_main_Callback(int, const Args&) {
    return writeChosen(nodeFileText(chosenMesh().P), "t_savenodefile");
}

Results b_savetrianglefile_main_Callback(int, const Args&) {
    return writeChosen(triangleFileText(chosenMesh().T), "t_savetrianglefile_main");
}

Results b_savecontourfile_main_Callback(int, const Args&) {
    std::cout << "salvar fichero de contorno" << std::endl;
    const auto c = pickTarget();
    if (!c) return {};
    writeTextFile(c->path(), contourFileText());
    win.setText("t_savecontourfile_main", c->name);
    return {};
}

// Serves both the OK and the Cancel button: the export callbacks write their files at once, which
// leaves nothing to commit or undo here. Without a figure it does nothing.
Results closeWindow(int, const Args&) {
    if (const g::Handle fig = win.figure()) g::deleteObject(fig);
    return {};
}

Results openingFcn(int, const Args&) { return {}; }

// When an output is asked for, the argument list must hold at least one value, which is handed
// back.
Results outputFcn(int nargout, const Args& a) {
    if (nargout < 1) return {};
    return {a[0]};
}

} // namespace

// The field is reset before plotting because the plot reads its row from there.
void set_save_surfaces() {
    win.setText("active_surface", "1");
    plot_save_surfaces();
}

// Draws the chosen surface in opaque red with black edges and the others in half-transparent blue
// without edges, so that it stays visible behind them. Record, mesh and feed are all read before
// the axes are cleared, so a project without surfaces leaves the old picture in place.
void plot_save_surfaces() {
    const Geometry geo = geometryRecord();
    const std::size_t r = chosen(win.text("active_surface"), geo.n);
    const Mesh m = fsw::rowMesh(geo.surface, r);
    const Eigen::Vector3d f = platform::toVector3(geo.surface.cell(r, surface_col::kFeed));
    const g::Handle ax = win.axes();
    plt::hold(ax, "off");
    plt::cla(ax);
    fsw::drawMesh(ax, m,
                  {Value("FaceVertexCData"), Value::row({1, 0, 0}), Value("FaceColor"), Value("flat"),
                   Value("EdgeColor"), Value("black")});
    plt::hold(ax, "on");
    // The feed's components go in the order y, z, x: a feed at (1, 2, 3) is marked at plot
    // position (2, 3, 1).
    plt::plot3(ax, {Value(f(1)), Value(f(2)), Value(f(0)), Value("ro")});
    fsw::finishView(ax, true);
    plt::hold(ax, "off");
    for (std::size_t i = 1; i <= geo.n; ++i) {
        if (i == r) continue;
        // Each pass turns hold on to add to the picture and off again at its end, so the axes are
        // left with hold off however many surfaces there are.
        plt::hold(ax, "on");
        fsw::drawMesh(ax, fsw::rowMesh(geo.surface, i),
                      {Value("FaceVertexCData"), Value::row({0, 0, 1}), Value("FaceColor"), Value("flat"),
                       Value("FaceAlpha"), Value(0.5), Value("EdgeColor"), Value("none"), Value("FaceLighting"),
                       Value("gouraud")});
        fsw::finishView(ax, false);
        plt::hold(ax, "off");
    }
}

Results save_surfaces(int nargout, const Args& args) {
    if (args.empty()) return gui::gui_mainfcn({kModule, true, openingFcn, outputFcn}, nargout, args);
    // A first argument that is not text names no callback, so the call does nothing and returns no
    // results.
    if (!args[0].isChar()) return {};
    return fsw::dispatch(win, nargout, args[0].str(), Args(args.begin() + 1, args.end()), "Export Error");
}

void registerSaveSurfaces(platform::FunctionTable& table) {
    using platform::kVarargs;
    table.add({"save_surfaces", kVarargs, kVarargs, save_surfaces, 1, 1});
    // The table needs a body that returns Results, so the two void functions are wrapped in
    // lambdas returning an empty list.
    table.add({"set_save_surfaces", 0, 0, [](int, const Args&) {
                   set_save_surfaces();
                   return Results{};
               }, 1, 1});
    table.add({"plot_save_surfaces", 0, 0, [](int, const Args&) {
                   plot_save_surfaces();
                   return Results{};
               }, 1, 1});
    table.add({"save_surfaces/active_surface_Callback", 3, 0, active_surface_Callback, 215, 1});
    auto add = [&](const char* name, platform::Body body) { fsw::local(table, kModule, name, std::move(body)); };
    add("b_savenodefile_main_Callback", b_savenodefile_main_Callback);
    add("b_savetrianglefile_main_Callback", b_savetrianglefile_main_Callback);
    add("b_savecontourfile_main_Callback", b_savecontourfile_main_Callback);
    add("b_saveok_mainsub_Callback", closeWindow);
    add("b_savecancel_mainsub_Callback", closeWindow);
    // Does nothing, but keeps the name callable through the table.
    add("save_surfaces_DeleteFcn", [](int, const Args&) { return Results{}; });
}

} // namespace geometry
