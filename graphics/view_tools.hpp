// Viewing aids of the plots: mouse rotation of 3-D axes and the graphics
// window's rotation and camera switches (rotation.cpp), the axes appearance
// controls and the refined u-v map (appearance.cpp), and the cursor readouts
// of cut plots with their drag switches (cursors.cpp).
//
// All of them run inside callbacks, act on objects found by tag or by the
// UserData marks of the cursor objects, and change no project record.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace graphics {

using platform::Args;
using platform::Results;
using platform::Value;
using Handle = platform::graphics::Handle;

// Registers hot_plot_3d (with its locals mappingFunction and destroyRotaObj),
// hot_point, hot_p, hot_lobe, hot_lobe_cop, hot_lobe_xtp, enable_hotpoint,
// disable_hotpoint, and the graphics window's local functions of rotation,
// camera, appearance, interpolation and the do-nothing controls.
void registerViewTools(platform::FunctionTable& table);

// --- mouse rotation --------------------------------------------------------

// `action` is "tag:init" (start turning the current figure's axes tagged
// `tag`), "PUSH_DOWN", "MOTION", "PUSH_UP" (the handlers it installs) or
// "fin" (stop). Anything else does nothing.
void hot_plot_3d(const std::string& action);

// The view after a pointer travel of (dx, dy) pixels (x right, y up) from
// the view [az el]: each axis turns by -gain x travel rounded to whole
// degrees, the elevation twice that; both wrap by a truncated remainder of
// 360 (sign of the value kept, no clamping of the elevation).
std::array<double, 2> rotatedView(const std::array<double, 2>& azel, double gain, double dx, double dy);

// --- graphics window's appearance -----------------------------------------------

// reset_display is declared in graphics/plot_all.hpp (the redraw calls it).

// The figure to act on and its current axes (the callback figure while a
// callback runs, else the current figure). The axes is 0 when it has none.
struct FigureAxes {
    Handle figure = 0;
    Handle axes = 0;
};
FigureAxes currenthandles();
// Its results when called by name: the figure always, the axes ([] when
// none) when two are asked.
Results currenthandlesResults(int nargout);

// A u-v level map refined by Fourier interpolation: `levels` holds nu*nv
// values, u fastest; L points are inserted into every interval along u and
// along v, giving (nu-1)L+nu rows and (nv-1)L+nv columns that lie on the
// sampled ranges (a single v sample gives a map constant along v, as many
// columns as rows). R is rows along u, columns along v; x holds the v
// values, y the u values of the drawing.
// nullopt when L is not a whole number from 1 to kMaxRefinement, nu < 2, the
// table does not have nu*nv values or the map would pass 4e7 values.
inline constexpr double kMaxRefinement = 1000;
struct RefinedMap {
    Value R;
    Value x;
    Value y;
};
std::optional<RefinedMap> refinedLevelMap(const std::vector<double>& ranges, const std::vector<double>& levels,
                                          double L);

// --- cursor readouts ---------------------------------------------------------

// The sample a cursor reads for a pointer at abscissa x over n samples spaced
// evenly from amin to amax: the one at or left of the pointer, the last one
// at or past amax (placed at amax itself). Left of amin: the first sample
// when `clampLeft`, else none. A degenerate range (fewer than two samples,
// no positive step) only ever gives the last sample, at or past amax. A
// range with amin above amax is read the same way from its last row up.
struct CursorSample {
    std::size_t row = 1; // 1-based
    double abscissa = 0;
};
std::optional<CursorSample> cursorSample(double x, double amin, double amax, std::size_t n, bool clampLeft);

// The graphics window's readout of one curve ("cop", "xtp"); "off" removes
// the window's pointer-motion handler; anything else does nothing.
void hot_point(const std::string& action);
// Drag switches: "cop"/"xtp" install the motion handler of that curve and
// the release text on the current figure, "fin" (and for hot_p the empty
// text) empties the motion handler.
void hot_p(const std::string& action);
void hot_lobe(const std::string& action);
// The lobe-analysis window's hot points.
void hot_lobe_cop();
void hot_lobe_xtp();
// The lobe-analysis window's hot-point fields, on and off as one group.
void enable_hotpoint();
void disable_hotpoint();

namespace detail {

// The declaration line of a local function of the graphics window.
int plotAllLocalLine(const std::string& local);

// Registers a local function of the graphics window taking the three
// callback arguments.
inline void addPlotAllLocal(platform::FunctionTable& table, const std::string& local,
                            std::function<void(const Args&)> body) {
    platform::FunctionEntry e{"plot_all/" + local, 3, 0, [body = std::move(body)](int, const Args& args) {
                                  body(args);
                                  return Results{};
                              }};
    e.line = plotAllLocalLine(local);
    table.add(std::move(e));
}

// Runs another local function of the graphics window with the caller's
// callback arguments (padded to three).
void runPlotAllLocal(const std::string& local, const Args& a);

// The text argument of a public function called by name.
std::string actionArgument(const Args& a);

void registerRotation(platform::FunctionTable& table);
void registerAppearance(platform::FunctionTable& table);
void registerCursors(platform::FunctionTable& table);

} // namespace detail

} // namespace graphics
