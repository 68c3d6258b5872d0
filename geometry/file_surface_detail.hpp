// What the file-surface window and the export window share: their own
// controls by tag (never a search across windows, so tags that other windows
// also use, `allsurfaces` among them, mean this window's control), the
// all-or-nothing callback dispatch, and the drawing of a surface mesh.
#pragma once

#include "geometry/mesh.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <optional>
#include <string>

namespace geometry::fsw {

using Handle = platform::graphics::Handle;
using platform::Value;

// A window by its layout name, and its controls.
class Window {
public:
    Window(const char* module, const char* title) : module_(module), title_(title) {}
    const char* module() const { return module_; }
    // The open window, or 0.
    Handle figure() const;
    // Raises naming the window when it is not open.
    Handle require() const;
    Handle control(const std::string& tag) const;
    Handle axes() const;

    std::string text(const std::string& tag) const;
    void setText(const std::string& tag, const std::string& s) const;
    double value(const std::string& tag) const;
    void setValue(const std::string& tag, double v) const;
    void enable(const std::string& tag, bool on) const;

private:
    const char* module_;
    const char* title_;
};

// Runs "<module>/<name>" with `rest`; an error puts the window's controls
// back as they were, is written to standard error and shown in an error
// dialog titled `errorTitle`. A file of another kind opens the file-error
// window instead.
platform::Results dispatch(const Window& w, int nargout, const std::string& name, const platform::Args& rest,
                           const char* errorTitle);

// Registers "<module>/<name>".
void local(platform::FunctionTable& table, const char* module, const std::string& name, platform::Body body,
           int nargin = platform::kVarargs, int nargout = platform::kVarargs);

// The one finite number a text holds, if it holds exactly one.
std::optional<double> oneNumber(const std::string& text);

// The mesh of `row` of a surface matrix; raises naming the surface when its
// nodes or triangles are missing or damaged.
Mesh rowMesh(const Value& surface, std::size_t row);

// The mesh as the previews draw it, model (x, y, z) at plot (y, z, x): an
// invisible point at the origin keeps it inside the limits, then the patch
// with `pairs` after Vertices and Faces.
void drawMesh(Handle ax, const Mesh& m, const std::vector<Value>& pairs);
// grid, axis square then equal, view from (1, 1, 1).
void finishView(Handle ax, bool toggleGrid);

} // namespace geometry::fsw

namespace geometry {
void registerOpenSurface(platform::FunctionTable& table);
void registerSaveSurfaces(platform::FunctionTable& table);
} // namespace geometry
