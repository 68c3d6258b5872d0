// The graphics window `plot_all`: display selection, the redraw dispatcher,
// the far-field plots and the mesh builders they use.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include <vector>

namespace graphics {

using platform::Args;
using platform::Results;
using platform::Value;
using Handle = platform::graphics::Handle;

// Public function of the window: no arguments opens (or takes) the window
// and redraws it; a local function's name plus three callback arguments runs
// that local function. Returns the window's figure when one output is asked.
Results plot_all(int nargout, const Args& args);

// The kind lists, record selection and control states of the window.
void set_display();
// "Nº surfaces:" + the number of surfaces into `text_superficie`.
void init_plot_all();

// Draws the current analysis record (a far-field result) into the current
// axes; `op` is the display kind - 2 and only picks the final view.
void plotw_farfield(double op);

// Draws the current analysis record (a near-field result): axis samples as
// cuts, planes as a surface or contour map; `op` is the display kind - 6.
void plotw_nearfield(double op);

// Widens [xmin xmax ymin ymax] by 3 % (x) and 7 % (y) of the larger end
// magnitude; ends at 0 first move 0.001 outwards.
std::vector<double> set_axis(double xmin, double xmax, double ymin, double ymax);

// Camera back to automatic, default 3-D view, aspect and view angle then
// frozen, tight limits, on `ax`. The plots pass the axes they draw into:
// the callback figure's axes may be another window's (the main window's
// View opens this one) or the window's own while a separate figure is drawn.
void reset_display(Handle ax);
// By name: on the current axes of the callback figure, else of the current
// figure.
void reset_display();

struct Mesh {
    Value P; // nodes, n x 3
    Value T; // triangles, m x 3, 1-based
};
// Node (iu, iv) is row (iv-1)*nu + iu: (u, v, sqrt|1 - u^2 - v^2|).
Mesh circular(double u1, double u2, double nu, double v1, double v2, double nv);
// 3 x M triangles over the nu x nv node grid of `circular`, two per cell.
Value circular_c(double nu, double nv);
// Theta-phi grid on the unit sphere, phi fastest; T is empty below 2 x 2.
Mesh spherical(double th1, double th2, double nth, double ph1, double ph2, double nph);
// A flat grid at height z, y fastest: node (i, j) is row (i-1)*ny + j,
// (x(i), y(j), z); T as in `spherical` (normals +z for rising ranges),
// empty below 2 x 2.
Mesh plane(double x1, double x2, double nx, double y1, double y2, double ny, double z);

// Registers plot_all (with its local functions), set_display,
// init_plot_all, plotw_farfield (with set_axis, reset_display,
// currenthandles), circular, circular_c, spherical, and the recorded
// analyses (analysisupdate, save_efield).
void registerGraphicsFunctions(platform::FunctionTable& table = platform::functions());

} // namespace graphics
