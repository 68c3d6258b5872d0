/*
 * Turns tagged window controls into checked reads and writes, runs callbacks with rollback, and
 * turns surface rows into preview drawings. Window keeps no handle: figure() looks the window up
 * again on each call, and require(), control() and the text and value methods build on it, so a
 * window closed in between raises instead of leaving a stale handle in use. local() stores a
 * callback under the key that dispatch() later looks up. For a preview, rowMesh() builds the mesh,
 * drawMesh() draws it and finishView() sets the axes.
 */
#include "geometry/file_surface_detail.hpp"

#include "geometry/parabolic_access.hpp"
#include "geometry/surface_files.hpp"
#include "geometry/surface_record.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <iostream>

namespace geometry::fsw {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;

Handle Window::figure() const {
    const Handle w = gui::openWindow(module_);
    // A handle that no longer names a live object becomes 0 as well, so callers have one test for
    // a closed window.
    return w && g::isHandle(w) ? w : 0;
}

Handle Window::require() const {
    const Handle w = figure();
    if (!w) TOVRA_RAISE(std::string("The ") + title_ + " is not open.");
    return w;
}

Handle Window::control(const std::string& tag) const {
    const Handle h = gui::findInFigure(require(), tag);
    if (!h) TOVRA_RAISE(std::string("The ") + title_ + " has no control tagged '" + tag + "'.");
    return h;
}

Handle Window::axes() const {
    for (Handle h : g::allchild(require()))
        if (g::type(h) == "axes") return h;
    TOVRA_RAISE(std::string("The ") + title_ + " has no axes.");
}

std::string Window::text(const std::string& tag) const {
    const Value s = g::get(control(tag), "String");
    // A String that is not character data reads as empty, so callers cannot tell it from an empty
    // field.
    return s.isChar() ? s.str() : std::string();
}

void Window::setText(const std::string& tag, const std::string& s) const {
    g::set(control(tag), "String", Value(s));
}

double Window::value(const std::string& tag) const {
    const Value v = g::get(control(tag), "Value");
    // NaN stands for a missing, non-double or multi-element Value; comparisons with it are false,
    // so test with isnan.
    return v.isDouble() && v.numel() == 1 ? v.scalar() : std::nan("");
}

void Window::setValue(const std::string& tag, double v) const { g::set(control(tag), "Value", Value(v)); }

void Window::enable(const std::string& tag, bool on) const {
    g::set(control(tag), "Enable", Value(on ? "on" : "off"));
}

platform::Results dispatch(const Window& w, int nargout, const std::string& name, const platform::Args& rest,
                 const char* errorTitle) {
    const Handle fig = w.figure();
    std::optional<gui::WindowSnapshot> before;
    if (fig) before.emplace(gw::snapshot(fig));
    try {
        const std::string local = std::string(w.module()) + "/" + name;
        // Looked up inside the try, so an unknown name is reported through the same dialog as a
        // failing callback.
        if (!platform::functions().has(local))
            TOVRA_RAISE(std::string("The window '") + w.module() + "' has no callback named '" + name + "'.");
        return platform::functions().call(local, nargout, rest);
    } catch (const NotASurfaceFile& e) {
        // The callback may have closed the window before it raised, so the window is looked up
        // again before restoring.
        if (before && w.figure()) before->restore();
        std::cerr << e.what() << std::endl;
        gui::callIfDefined("error_file");
        return {};
    } catch (const std::exception& e) {
        if (before && w.figure()) before->restore();
        std::cerr << e.what() << std::endl;
        gui::errordlg(e.what(), errorTitle);
        return {};
    }
}

void local(platform::FunctionTable& table, const char* module, const std::string& name, platform::Body body,
           int nargin, int nargout) {
    table.add({std::string(module) + "/" + name, nargin, nargout, std::move(body), 1, 1});
}

std::optional<double> oneNumber(const std::string& text) {
    const std::vector<double> v = platform::decimalNumbers(text);
    // No number, two or more numbers, and a lone infinity or NaN all give nullopt.
    if (v.size() != 1 || !std::isfinite(v[0])) return std::nullopt;
    return v[0];
}

Mesh rowMesh(const Value& surface, std::size_t row) {
    const std::string which = "Surface " + std::to_string(row);
    // Rows count from 1: with three rows, row 3 passes this test and row 4 raises.
    if (!surface.isCell() || surface.rows() < row || surface.cols() < surface_col::kTriangle)
        TOVRA_RAISE(which + " has no mesh.");
    Mesh m;
    m.P = nodesFromValue(surface.cell(row, surface_col::kNode));
    if (m.P.rows() == 0) TOVRA_RAISE(which + " has no nodes: read its node file.");
    // The nodes must be converted first, because the triangle conversion takes their count.
    m.T = trianglesFromValue(surface.cell(row, surface_col::kTriangle), m.P.rows());
    if (m.T.rows() == 0) TOVRA_RAISE(which + " has no triangles: read its triangle file.");
    return m;
}

void drawMesh(Handle ax, const Mesh& m, const std::vector<Value>& pairs) {
    Eigen::MatrixXd v(m.P.rows(), 3);
    // A node at model (1, 2, 3) is plotted at (2, 3, 1). Only columns move; the row order stays,
    // so the triangle indices in m.T still fit.
    v.col(0) = m.P.col(1);
    v.col(1) = m.P.col(2);
    v.col(2) = m.P.col(0);
    plt::plot3(ax, {Value(0.0), Value(0.0), Value(0.0)});
    std::vector<Value> args = {Value("Vertices"), nodesToValue(v), Value("Faces"), trianglesToValue(m.T)};
    args.insert(args.end(), pairs.begin(), pairs.end());
    plt::patch(ax, args);
}

void finishView(Handle ax, bool toggleGrid) {
    if (toggleGrid) plt::grid(ax);
    plt::axis(ax, {Value("square")});
    plt::axis(ax, {Value("equal")});
    plt::view(ax, {Value::row({1, 1, 1})});
}

} // namespace geometry::fsw
