// The plotting functions the system calls, on the object model. Each takes
// the axes it draws into (the caller's target, never whatever happens to be
// current) and its arguments as the platform's calls write them: data
// arrays, line styles and property/value pairs, all Values.
//
// The reset rule: with hold off (the axes' NextPlot "replace"), plot, plot3,
// surfc, contour and image first clear the axes and reset them (children, title and
// labels, colour bar and legend go; grid, box, limits, camera, aspect, view
// and colours return to their defaults; Position, Units, Tag, UserData and
// callbacks stay; Visible comes back on). plot3 and surfc then show the
// default 3-D view. patch, line and text only add.
#pragma once

#include "platform/graphics/graphics.hpp"

#include <string_view>
#include <vector>

namespace platform::plotting {

using graphics::Handle;

// plot(ax, {y}), plot(ax, {x, y}), plot(ax, {x, y, "r--", x2, y2, "ob", ...,
// "LineWidth", 2, ...}): one line per (x, y[, lineSpec]) group (per column of a
// matrix); the trailing pairs apply to every line and override the
// line style. A marker without a line style draws no line. Lines without
// a colour take the axes' ColorOrder in turn. Returns the handles (column).
// Raises RuntimeError for a bad line style or data of unequal lengths.
Value plot(Handle ax, const std::vector<Value>& args);
// plot3(ax, {x, y, z, lineSpec, ..., pairs...}).
Value plot3(Handle ax, const std::vector<Value>& args);

// line(ax, {x, y[, z], pairs...}) or line(ax, {pairs...}): adds one line.
Handle line(Handle ax, const std::vector<Value>& args);
// patch(ax, {pairs...}): adds a patch ("Vertices", "Faces", ...).
Handle patch(Handle ax, const std::vector<Value>& pairs);
// text(ax, {x, y[, z], string, pairs...}): adds a text.
Handle text(Handle ax, const std::vector<Value>& args);

// image(ax, cdata, {pairs...}): the picture (m x n indices into the figure's
// colour map, or m x n x 3 RGB) over x 1..n and y 1..m, row 1 at the top
// (YDir reverse), the limits fitted to its pixels. A high-level call.
Handle image(Handle ax, const Value& cdata, const std::vector<Value>& pairs = {});

// surfc(ax, x, y, z): the surface of z (x along its columns, y along its
// rows), coloured by height, with contour lines under it at the lower z
// limit. Returns [surface; contour].
Value surfc(Handle ax, const Value& x, const Value& y, const Value& z);
// [c, h] = contour(ax, x, y, z), or contour(ax, z) with x and y the column
// and row numbers: contour lines on automatic nice levels, coloured by
// level. c is the contour matrix.
struct ContourResult {
    Value c;
    Handle h = 0;
};
ContourResult contour(Handle ax, const Value& x, const Value& y, const Value& z);
ContourResult contour(Handle ax, const Value& z);
// clabel(c, h): the level values written on the lines of the contours h.
void clabel(const Value& c, const Value& h);

// colorbar(ax): the colour bar of the axes over their colour limits. The
// first call makes it: an axes tagged "Colorbar", Visible on, to the right of
// the axes, which give up the room it takes. Later calls return the same
// bar. Deleting the bar gives the axes their room back.
Handle colorbar(Handle ax);

// legend(ax, {"a", "b"}, location): the texts label the first plot objects
// of the axes in creation order. Location 0 finds the place that covers the
// least data; 1 to 4 are the corners from upper right anticlockwise; -1 the
// right of the axes. legendOff(ax): "legend off".
void legend(Handle ax, const Value& texts, double location = 1);
void legendOff(Handle ax);

// title(ax, "text", {"FontWeight", "bold", "color", "r"}): the axes' title
// text object, its String and the pairs set; returns it. The same for the
// axis labels.
Handle title(Handle ax, const Value& text, const std::vector<Value>& pairs = {});
Handle xlabel(Handle ax, const Value& text, const std::vector<Value>& pairs = {});
Handle ylabel(Handle ax, const Value& text, const std::vector<Value>& pairs = {});
Handle zlabel(Handle ax, const Value& text, const std::vector<Value>& pairs = {});

// axis(ax, {}) returns the limits [xmin xmax ymin ymax] (six values, z too,
// in a 3-D view). axis(ax, {"equal"}), "square", "normal", "tight", "auto",
// "on", "off", or a row of 4 or 6 limits; returns the empty value then.
// "equal" keeps the automatic limits and shrinks the plot box instead, so
// the limits do not depend on the window's size.
Value axis(Handle ax, const std::vector<Value>& args = {});

// view(ax, {}) returns [az el]; view(ax, {2}) is [0 90], view(ax, {3})
// [-37.5 30]; view(ax, {az, el}), view(ax, {[az el]}); view(ax, {[x y z]})
// looks from that direction: az = atan2(x, -y), el = atan2(z, hypot(x, y)).
// Any elevation is kept, beyond 90 and negative ones included. Setting a view
// returns the camera position and up vector to automatic, so the view takes
// effect.
Value view(Handle ax, const std::vector<Value>& args = {});

// grid(ax) toggles the grid lines of the three axes (on when XGrid is
// off); grid(ax, "on"/"off").
void grid(Handle ax, std::string_view state = {});
// hold(ax, "on"/"off"); ishold(ax).
void hold(Handle ax, std::string_view state);
bool ishold(Handle ax);
// cla(ax): deletes the axes' children (not the title and labels).
void cla(Handle ax);
// The reset of a high-level call with hold off (see the top of this file).
void resetAxes(Handle ax);

// subplot(fig, 1, 1, 1), subplot(fig, position): the axes at that place of
// the figure. Every other axes that overlaps the place (colour bars too) is
// deleted; one exactly there is kept; the result becomes current.
Handle subplot(Handle figure, int rows, int cols, int index);
Handle subplot(Handle figure, const Value& position);

// Camera and aspect: with no value they return the value in force (computed
// in automatic mode); "auto" and "manual" set the mode ("manual" keeps the
// present value); a numeric value sets it (manual from then on).
Value campos(Handle ax, const Value& v = Value());
Value camtarget(Handle ax, const Value& v = Value());
Value camup(Handle ax, const Value& v = Value());
Value camva(Handle ax, const Value& v = Value());
Value daspect(Handle ax, const Value& v = Value());

} // namespace platform::plotting
