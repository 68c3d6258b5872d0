// The lobe plots: one far-field or near-field result drawn in the
// lobe-analysis window (or, while its export toggle is down, in the export
// picture `Picture_Lobe`). Cuts show both components with their maxima,
// guide lines and draggable hot points; grids a 3-D surface, 3-D polar
// pattern, contour map or sphere; near-field planes a 3-D surface, the plane
// among the reflectors or a labelled contour map.
//
// Every drawing step acts on the axes it draws into, never on whatever
// figure is current and never on another window's objects.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <optional>

namespace lobe_analysis {

using platform::Value;

// Puts the current analysis record into the lobe window: builds and draws
// its curves, offers the plot types its kind allows, hides the field-file
// group and, for an array feed, shows the first four source positions.
void set_wlobe_analysis();
// Draws what the lobe curve record holds, as the current analysis record's
// kind says.
void plotw_lobe();
// Enables the plot-type toggles, the rotation switch and the hot-point
// switch that the cut kind allows; a kind it does not know changes nothing.
void kind_plot_avaliable(double cutvalue, double farnear);

// The lobe curve record of an analysis record: {co, cross, u1, u2, nu, v1,
// v2, nv} for far kinds 1 to 4; for near kinds 1 to 6 the three (first,
// last, count) triples of x, y and z in the kind's order. nullopt for a
// kind outside those; raises when the record lacks its ranges or table.
// The curves are the table's levels, or with `phases` its phases in
// degrees, unwrapped along the table.
std::optional<Value> lobeCurveRecord(const Value& analysis, bool phases = false);

// The plot types of a grid or plane.
enum PlotType { kNoType = 0, kSurface = 1, kPolar = 2, kContour = 3, kSphere = 4 };
// What a grid or plane is drawn as when `chosen` is selected: the 3-D polar
// pattern when none is, and when the sphere is chosen where it is not
// offered.
PlotType drawnPlotType(PlotType chosen, bool sphereOffered);

// Registers set_wlobe_analysis, plotw_lobe with its locals, and plane.
void registerLobePlotFunctions(platform::FunctionTable& table);

} // namespace lobe_analysis
