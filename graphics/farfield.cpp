/*
 * Draws the field table of the current analysis record into the current axes or a separate plot
 * window, as line cuts with draggable cursors, contour maps, surfaces or coloured meshes. Both
 * plotting entry points take the same path: plottedRecord fetches and checks the record,
 * fieldColumns splits it into magnitudes and phases, shownField picks the pair the switches ask
 * for, and one-dimensional data goes to drawCut. What is shown depends on the values of the
 * window's controls, read afresh in each call. A cut also leaves its data in the UserData of
 * `a_lobe`, and that has to happen before its cursors are made. View, labels and colour bar come
 * last, since they depend on which kind of plot was drawn.
 */
#include "graphics/common.hpp"
#include "graphics/plot_all.hpp"
#include "graphics/plot_pieces.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace graphics {

using namespace detail;
namespace g = platform::graphics;
namespace p = platform::plotting;

namespace {

// Radians in one degree: multiply degrees by it to get radians, divide radians by it to get
// degrees.
constexpr double kDeg = 0.017453292519943295;

// Copies one column out of a table stored column by column. `c` counts from 1, so with 5 rows
// column 3 starts at offset 10. The column is not checked here; plottedRecord has already made
// sure that there are at least four.
std::vector<double> column(const Value& table, std::size_t c) {
    const std::size_t n = table.rows();
    std::vector<double> out(n);
    for (std::size_t r = 0; r < n; ++r) out[r] = table.real()[(c - 1) * n + r];
    return out;
}

// Gives only the property name. The value "bold" has to follow it in the argument list, which is
// what `boldPair` supplies in plotw_farfield.
Value bold() { return Value("FontWeight"); }

// First index of the maximum (ties: the lowest).
std::size_t argmax(const std::vector<double>& x) {
    // The index counts from 0. An empty vector would give 0 as well, which is no valid position,
    // so drawCut returns on empty data before it asks.
    return static_cast<std::size_t>(std::max_element(x.begin(), x.end()) - x.begin());
}

// The current analysis record's sampling ranges, field table and cut kind,
// checked before anything is drawn.
struct PlottedRecord {
    // Three numbers per axis: first value, last value, number of points. A far-field record needs
    // two such triples (u, v), a near-field record three (x, y, z).
    Value ranges;
    // One row per sample: columns 1 and 3 are the magnitudes of the two components, columns 2 and
    // 4 their phases in radians.
    Value field;
    int cut;
};

// Raises an error when the record is too small, so the callers can index `ranges` up to
// `rangeCount` and the first four field columns without further checks. `kindName` serves only the
// error text.
PlottedRecord plottedRecord(std::size_t rangeCount, const std::string& kindName) {
    const Value c = gui::mainGet("pushanalysis", "UserData");
    const Value kindPair = element(c, 3);
    PlottedRecord r{element(c, 4), element(c, 5), 0};
    if (kindPair.numel() < 2 || r.ranges.numel() < rangeCount || !r.field.isNumeric() || r.field.cols() < 4)
        TOVRA_RAISE("The analysis record holds no " + kindName + " table to plot.");
    // Read only after the size check above, because the kind pair may hold fewer than two
    // elements; until then `cut` stays 0.
    r.cut = static_cast<int>(kindPair(2));
    return r;
}

// Draws one line object and returns its handle, taken as the first element of what plot gives
// back. One point makes a mark, two points make a straight line; both vectors need the same
// length.
Handle marker(Handle ax, const std::vector<double>& xs, const std::vector<double>& ys, const char* lineSpec) {
    const Value h = p::plot(ax, {Value::row(xs), Value::row(ys), Value(lineSpec)});
    return h(1);
}

// One cut: the curves, the legend, the limits with margins, the cursor
// objects of each shown curve and the cut-plot record (ranges in cells 3-4
// and 6-7) in this window's `a_lobe`.
void drawCut(Handle ax, const Value& farfield, const std::vector<double>& cop, const std::vector<double>& xtp,
             const std::string& measurement, bool showcop, bool showxtp, int cutvalue, double showmag,
             double angleMin, double angleMax, double v1, double v2, double u1, double u2, bool farField) {
    const std::size_t n = cop.size();
    // An empty cut leaves the axes and the record in `a_lobe` as they were. The peak and minimum
    // lookups below need at least one sample.
    if (n == 0) return;
    const std::size_t px = argmax(xtp), pc = argmax(cop);
    const double Mx = xtp[px], Mc = cop[pc];
    const double mx = *std::min_element(xtp.begin(), xtp.end());
    // The step is negative for a range swept downwards, and the peak positions below rely on that
    // sign.
    const double mc = *std::min_element(cop.begin(), cop.end());
    // A cut of one sample sits at its only angle.
    const double step = n > 1 ? (angleMax - angleMin) / double(n - 1) : 0.0;
    const double x0 = n > 1 ? angleMin : angleMax;
    const Value x = Value::row(platform::linspace(angleMin, angleMax, double(n)));
    std::vector<Value> leg;
    // A single shown curve sets these limits to its own range. With no curve shown they stay 0 and
    // set_axis opens them to -0.001..0.001.
    double ymin = 0, ymax = 0;
    auto curve = [&](const std::vector<double>& y, const char* colour, const char* name, double lo, double hi) {
        const Handle h =
            p::plot(ax, {x, Value::row(y), Value("-"), Value("Color"), Value(colour), Value("LineWidth"), Value(2.0)})(1);
        leg.emplace_back(name + measurement);
        // Hold goes on only after the first curve: that curve replaces the old plot, the second
        // one and the cursors are added to it.
        p::hold(ax, "on");
        ymin = lo;
        ymax = hi;
        return h;
    };
    // 0 stands for a curve that is not shown. It is never used as a handle, since a cursor is made
    // only under the same switch as its curve.
    const Handle copCurve = showcop ? curve(cop, "b", "Copolar ", mc, Mc) : 0;
    const Handle xtpCurve = showxtp ? curve(xtp, "r", "Crosspolar ", mx, Mx) : 0;
    p::grid(ax);
    if (!leg.empty()) p::legend(ax, Value::cellRow(leg), 0);
    // With both curves on view the limits must cover both, not just the crosspolar curve drawn
    // last.
    if (showcop && showxtp) {
        ymin = std::min(mx, mc);
        ymax = std::max(Mx, Mc);
    }
    // A range swept downwards keeps its samples in table order; the axis
    // itself always runs upwards.
    const std::vector<double> a =
        set_axis(std::min(angleMin, angleMax), std::max(angleMin, angleMax), ymin, ymax);
    p::axis(ax, {Value::row(a)});
    // Read back after the axis limits are set, so that the dotted cursor lines reach across the
    // whole plot.
    const Value xl = g::get(ax, "XLim");
    const Value yl = g::get(ax, "YLim");
    // Marks a peak at (xm, m) with a vertical and a horizontal dotted line, a cross and a circle.
    // The two lines and the circle get tags of their own, by which they can be found later; the
    // cross gets none.
    auto cursor = [&](double xm, double m, const char* cross, const char* circle, const char* tagV,
                      const char* tagH, const char* tagP, const char* which, Handle curve) {
        const Handle bv = marker(ax, {xm, xm}, {yl(1), yl(2)}, "g:");
        const Handle bh = marker(ax, {xl(1), xl(2)}, {m, m}, "g:");
        const Handle crossMark = marker(ax, {xm}, {m}, cross);
        const Handle hp = marker(ax, {xm}, {m}, circle);
        // The first readout fills the texts and puts the point label at the
        // maximum; the marks come after it, so it moves nothing yet.
        // By name, as the handler texts run them. Drawn with the graphics
        // window closed there is no record holder and no readout to fill.
        auto& table = platform::functions();
        // The handlers are looked up before they are called, so a cut can also be drawn where they
        // are not registered. Only far-field cuts call `hot_p` here.
        if (farField && table.has("hot_p")) table.call("hot_p", 0, {Value("")});
        if (window() && table.has("hot_point")) table.call("hot_point", 0, {Value(which)});
        g::set(bh, "UserData", Value(tagH));
        g::set(bv, "UserData", Value(tagV));
        g::set(hp, "UserData", Value(tagP));
        // The marker is small: its cross and the curve through it start the
        // same drag.
        const Value drag(std::string("hot_p('") + which + "')");
        for (Handle h : {hp, crossMark, curve}) g::set(h, "ButtonDownFcn", drag);
    };
    // Turns the 0-based peak index into an angle. For 181 samples from 90 down to -90 the step is
    // -1, so a peak at index 80 lies at 90 - 80 = 10.
    const double xc = x0 + double(pc) * step;
    const double xx = x0 + double(px) * step;
    // The record is written before the cursors get their labels, so the
    // readout never picks up half-made cursors.
    Value record = Value::cellArray(1, 9);
    // The whole four-column table is kept, magnitudes and phases alike, whatever the switches show
    // at the moment. Cells 2 and 5 stay empty.
    record.setCell(1, farfield);
    record.setCell(2, Value::zeros(0, 0));
    // For far-field cuts 1 and 2 these are the true v and u ranges. The other callers sweep one
    // axis only and pass its range for both pairs.
    record.setCell(3, Value(v1));
    record.setCell(4, Value(v2));
    record.setCell(5, Value::zeros(0, 0));
    record.setCell(6, Value(u1));
    record.setCell(7, Value(u2));
    record.setCell(8, Value(double(cutvalue)));
    record.setCell(9, Value(showmag));
    setOwn("a_lobe", "UserData", record);
    if (showcop) cursor(xc, Mc, "xb", "ob", "B_V_cop", "B_H_cop", "H_cop", "cop", copCurve);
    if (showxtp) cursor(xx, Mx, "xr", "or", "B_V_xtp", "B_H_xtp", "H_xtp", "xtp", xtpCurve);
    p::hold(ax, "off");
}

// What the window's switches ask the field plots to show.
struct Shown {
    // The switch value as read, kept beside `mag` because the cut record stores the number itself.
    double showmag;
    bool mag, showcop, showxtp;
};
Shown shownComponents() {
    const double showmag = number(getOwn("tag_magnitude", "Value"), 1);
    return {showmag, showmag == 1, number(getOwn("tag_copolar", "Value")) == 1,
            number(getOwn("tag_crosspolar", "Value")) == 1};
}

void fieldColorbar(Handle ax) { styledColorbar(ax, 0.03, "colorbar"); }

// The separate plot window, named after the chosen graphic.
Handle openPlotWindow() {
    // The callers ask for the current axes only after this call, so that the plot goes into the
    // new window.
    const Handle fig = g::figure({Value("Tag"), Value("plotsurfaces")});
    const Value names = getOwn("tag_graphics", "String");
    const auto i = static_cast<std::size_t>(number(getOwn("tag_graphics", "Value"), 1));
    // The menu value counts from 1. A value outside the list, or a list that is no cell array,
    // gives a blank name instead of an indexing error.
    const Value name = names.isCell() && i >= 1 && i <= names.numel() ? names.cell(i) : Value(" ");
    g::set(g::findobj("Tag", Value("plotsurfaces")), "Name", name);
    g::set(fig, "Renderer", Value("zbuffer"));
    return fig;
}

// A field table's two magnitudes and two phases (unwrapped along the table,
// in degrees), and the four as the table the cut record keeps.
struct FieldColumns {
    std::vector<double> e1m, e2m, p1, p2;
    // Column order is magnitude, magnitude, phase, phase, unlike the field table, where each
    // magnitude is followed by its phase.
    Value table;
};

FieldColumns fieldColumns(const Value& field) {
    // Unwrapping must come before the change to degrees, because it looks for jumps in radians.
    // Phases 3.1 and -3.1 become 3.1 and 3.183, which is 177.6 and 182.4 degrees, instead of a
    // drop of 355 degrees.
    FieldColumns c{column(field, 1), column(field, 3), platform::unwrap(column(field, 2)),
                   platform::unwrap(column(field, 4)), Value()};
    for (double& x : c.p1) x /= kDeg;
    for (double& x : c.p2) x /= kDeg;
    const std::size_t n = c.e1m.size();
    std::vector<double> all;
    all.reserve(4 * n);
    for (const std::vector<double>* col : std::array<const std::vector<double>*, 4>{&c.e1m, &c.e2m, &c.p1, &c.p2})
        all.insert(all.end(), col->begin(), col->end());
    c.table = Value::fromColumnMajor(n, 4, all);
    return c;
}

// What the switches show of the field: the magnitudes or the phases.
struct ShownField {
    Shown shown;
    // These refer into the FieldColumns given to shownField and copy nothing. That object must
    // outlive this one, so callers keep it in a named variable.
    const std::vector<double>& E1;
    const std::vector<double>& E2;
    std::string measurement;
};

ShownField shownField(const FieldColumns& c) {
    const Shown shown = shownComponents();
    return {shown, shown.mag ? c.e1m : c.p1, shown.mag ? c.e2m : c.p2, shown.mag ? "(Mag)" : "(Phase)"};
}

} // namespace

std::vector<double> set_axis(double xmin, double xmax, double ymin, double ymax) {
    const double X = 0.03 * std::max(std::abs(xmin), std::abs(xmax));
    const double Y = 0.07 * std::max(std::abs(ymin), std::abs(ymax));
    if (xmax == 0) xmax += 0.001;
    if (ymax == 0) ymax += 0.001;
    if (xmin == 0) xmin -= 0.001;
    if (ymin == 0) ymin -= 0.001;
    return {xmin - X, xmax + X, ymin - Y, ymax + Y};
}

// Cuts 1 and 2 are lines, 3 and 4 are maps, or lines when one axis has a single point. `op`
// decides only whether the display is reset at the end; what is drawn follows from the record and
// the switches.
void plotw_farfield(double op) {
    const double showWindow = number(getOwn("tag_show", "Value"));
    if (showWindow == 1) {
        openPlotWindow();
        p::view(g::gca(), {Value::row({number(getOwn("t_AZ", "Value")), number(getOwn("t_EL", "Value"))})});
    }
    bool plotColorbar = false;
    const PlottedRecord rec = plottedRecord(6, "far-field");
    const Value& ranges = rec.ranges;
    const Value& field = rec.field;
    const int cutvalue = rec.cut;
    const double u1 = ranges(1), u2 = ranges(2), nu = ranges(3), v1 = ranges(4), v2 = ranges(5), nv = ranges(6);
    const Handle ax = currentAxes();
    p::hold(ax, "off");

    const FieldColumns columns = fieldColumns(field);
    const Value& farfield = columns.table;
    // The maximum runs over both magnitude columns, even when a component is hidden or the phases
    // are on view.
    double gaindbi = -HUGE_VAL;
    for (double x : columns.e1m) gaindbi = std::max(gaindbi, x);
    for (double x : columns.e2m) gaindbi = std::max(gaindbi, x);

    const ShownField sf = shownField(columns);
    const double showmag = sf.shown.showmag;
    const bool mag = sf.shown.mag, showcop = sf.shown.showcop, showxtp = sf.shown.showxtp;
    const std::vector<double>& E1 = sf.E1;
    const std::vector<double>& E2 = sf.E2;
    const std::string& measurement = sf.measurement;

    double contours = number(getOwn("radiobutton_contour", "Value"));
    std::string lineLabel; // set when a grid is drawn as a line
    if (cutvalue == 1 || cutvalue == 2) {
        // Cut 2 sweeps u and cut 1 sweeps v; the closing steps label them Phi and Theta
        // accordingly.
        drawCut(ax, farfield, E1, E2, measurement, showcop, showxtp, cutvalue, showmag, cutvalue == 2 ? u1 : v1,
                cutvalue == 2 ? u2 : v2, v1, v2, u1, u2, true);
    } else if ((cutvalue == 3 || cutvalue == 4) && (showcop || showxtp)) {
        // A map has room for one component, and the copolar one wins when both are on. For cut 3
        // the other switch is then turned off so that the window agrees with the picture; cut 4
        // leaves the switches alone.
        const std::vector<double>& Ex = showcop ? E1 : E2;
        if (cutvalue == 3) setOwn(showcop ? "tag_crosspolar" : "tag_copolar", "Value", Value(0.0));
        const auto nU = static_cast<std::size_t>(nu), nV = static_cast<std::size_t>(nv);
        // The grid counts must also multiply to the number of samples. If they do not, neither
        // branch draws, but the closing steps still run.
        if ((nU == 1 || nV == 1) && nU * nV == Ex.size()) {
            // A grid with one point on an axis is a line along the other.
            const bool alongV = nU == 1;
            const double a1 = alongV ? v1 : u1, a2 = alongV ? v2 : u2;
            // `showxtp` was read before the switch was cleared above, so cut 3 has to drop the
            // crosspolar curve here itself. Cut 4 may show both curves.
            drawCut(ax, farfield, E1, E2, measurement, showcop, cutvalue == 3 ? showxtp && !showcop : showxtp,
                    cutvalue, showmag, a1, a2, a1, a2, a1, a2, true);
            lineLabel = cutvalue == 3 ? (alongV ? "v" : "u") : (alongV ? "Beta (deg)" : "Alpha (deg)");
        } else if (nU >= 2 && nV >= 2 && nU * nV == Ex.size()) {
            // In the table u runs fastest, so it fills the rows and v the columns. That is why v
            // is passed as the horizontal axis and u as the vertical one.
            const Value E = Value::fromColumnMajor(nU, nV, Ex);
            const Value u = Value::row(platform::linspace(u1, u2, nu));
            const Value v = Value::row(platform::linspace(v1, v2, nv));
            const double show3d = number(getOwn("tag_3dview", "Value"));
            // The contour switch takes precedence over the 3D switch; the coloured mesh is what
            // remains when both are off.
            if (contours == 1) {
                const p::ContourResult r = p::contour(ax, v, u, E);
                p::clabel(r.c, Value(r.h));
            } else if (show3d == 1) {
                p::surfc(ax, v, u, E);
                plotColorbar = true;
            } else {
                // The ranges are in degrees for cut 4 and the sphere needs radians; note that it
                // takes v first, while the circular mesh takes u first.
                const Mesh mesh = cutvalue == 3 ? circular(u1, u2, nu, v1, v2, nv)
                                                : spherical(v1 * kDeg, v2 * kDeg, nv, u1 * kDeg, u2 * kDeg, nu);
                // The sphere keeps radius 1 at each sample, so there the level shows in the
                // colours alone.
                const std::vector<double> radius =
                    cutvalue == 3 ? normalisedRadius(Ex) : std::vector<double>(Ex.size(), 1.0);
                // A patch is added to what the axes already hold, so the old plot has to be
                // cleared first.
                p::cla(ax);
                fieldPatch(ax, displayOrder(mesh.P, radius), mesh.T, Ex, cutvalue == 4 ? "fig3d" : "");
                p::axis(ax, {Value(cutvalue == 3 ? "normal" : "equal")});
                plotColorbar = true;
                p::grid(ax, "on");
            }
        }
    }

    // Closing steps: final view, labels, titles, maximum gain, colour bar.
    if ((op == 3 || op == 4 || op == 5) && contours != 1) reset_display(ax);
    const double az = number(getOwn("t_AZ", "Value")), el = number(getOwn("t_EL", "Value"));
    // The stored angles are meant for maps. Cuts and lines replace them just below with the flat
    // two-dimensional view.
    p::view(ax, {Value::row({az, el})});
    p::hold(ax, "off");
    const Value boldPair = Value("bold");
    if (cutvalue == 1) {
        p::xlabel(ax, Value("Theta (deg)"), {bold(), boldPair});
        p::view(ax, {Value(2.0)});
    } else if (cutvalue == 2) {
        p::xlabel(ax, Value("Phi (deg)"), {bold(), boldPair});
        p::view(ax, {Value(2.0)});
    } else if (!lineLabel.empty()) {
        p::xlabel(ax, Value(lineLabel), {bold(), boldPair});
        p::view(ax, {Value(2.0)});
    } else if (cutvalue == 3) {
        p::xlabel(ax, Value("v"), {bold(), boldPair});
        p::ylabel(ax, Value("u"), {bold(), boldPair});
    } else if (cutvalue == 4) {
        // The sphere's axes carry direction components, not u and v: labels
        // left from an earlier map must not stay on it.
        p::xlabel(ax, Value(""));
        p::ylabel(ax, Value(""));
    }
    const Value level(mag ? "dBi" : "Degs");
    // A map has its level along z, a line along y. `lineLabel` tells the two apart for cuts 3 and
    // 4.
    if ((cutvalue == 3 || cutvalue == 4) && lineLabel.empty()) p::zlabel(ax, level, {bold(), boldPair});
    else p::ylabel(ax, level, {bold(), boldPair});
    const std::string s1 = mag ? "MAGNITUDE" : "PHASE";
    if (number(getOwn("tag_graphics", "Value")) == 13) p::title(ax, getOwn("Name_plot", "String"));
    const Value label = getOwn("Title_label", "String");
    // The quantity is appended to the text now in the label, and the result goes back there: "Cut"
    // becomes "Cut MAGNITUDE". A fresh label is therefore expected before each call.
    const std::string s = (label.isChar() ? label.str() : std::string()) + " " + s1;
    if (showWindow == 1) p::title(ax, Value(s), {bold(), boldPair, Value("Color"), Value("r")});
    setOwn("Title_label", "String", Value(s));
    setOwn("t_maxgain", "String", Value("Maximun Gain:" + platform::shownNumber(gaindbi) + " dbi"));
    if (plotColorbar) fieldColorbar(ax);
    g::set(ax, "Color", Value::row({0.6, 0.773, 0.8}));
}

// Cuts 1 to 3 are lines and 4 to 6 are planes. `op` affects only the final view, and unlike the
// far-field plot no axis labels or titles are set.
void plotw_nearfield(double op) {
    const double showWindow = number(getOwn("tag_show", "Value"));
    double az = 0, ez = 0;
    if (showWindow != 0) {
        openPlotWindow();
        // Kept until the end, because the views set while drawing would otherwise replace these
        // angles.
        az = number(getOwn("t_AZ", "Value"));
        ez = number(getOwn("t_EL", "Value"));
    }
    bool plotColorbar = false;
    const PlottedRecord rec = plottedRecord(9, "near-field");
    const Value& ap = rec.ranges;
    const Value& field = rec.field;
    const int cutvalue = rec.cut;
    const std::vector<double> x = platform::linspace(ap(1), ap(2), ap(3));
    const std::vector<double> y = platform::linspace(ap(4), ap(5), ap(6));
    const std::vector<double> z = platform::linspace(ap(7), ap(8), ap(9));
    const FieldColumns columns = fieldColumns(field);
    const Value& nearfield = columns.table;
    const std::size_t n = columns.e1m.size();
    const ShownField sf = shownField(columns);
    const double showmag = sf.shown.showmag;
    const bool showcop = sf.shown.showcop, showxtp = sf.shown.showxtp;
    const std::vector<double>& E1 = sf.E1;
    const std::vector<double>& E2 = sf.E2;
    const std::string& measurement = sf.measurement;
    const Handle ax = currentAxes();
    p::hold(ax, "off");
    double show3dview = 0;
    if (cutvalue >= 1 && cutvalue <= 3 && n > 0) {
        // Cut 1 runs along y, cut 2 along x and cut 3 along z.
        const std::vector<double>& swept = cutvalue == 1 ? y : cutvalue == 2 ? x : z;
        if (!swept.empty()) {
            const double a1 = swept.front(), a2 = swept.back();
            drawCut(ax, nearfield, E1, E2, measurement, showcop, showxtp, cutvalue, showmag, a1, a2, a1, a2, a1, a2,
                    false);
        }
    } else if (cutvalue >= 4 && cutvalue <= 6 && (showcop || showxtp)) {
        // Cut 4 is the x-y plane, 5 the x-z plane and 6 the y-z plane; `a` goes along the
        // horizontal axis and `b` along the vertical one.
        const std::vector<double>& a = cutvalue == 6 ? y : x;
        const std::vector<double>& b = cutvalue == 4 ? y : z;
        const std::vector<double>& Ex = showcop ? E1 : E2;
        show3dview = number(getOwn("tag_3dview", "Value"));
        // Surface and contour plots need a grid of at least 2 x 2; a plane
        // with one point on an axis is a line along the other.
        if ((a.size() == 1 || b.size() == 1) && a.size() * b.size() == Ex.size()) {
            const std::vector<double>& line = a.size() == 1 ? b : a;
            const double a1 = line.front(), a2 = line.back();
            drawCut(ax, nearfield, E1, E2, measurement, showcop, showxtp, cutvalue, showmag, a1, a2, a1, a2, a1, a2,
                    false);
            // A line is no surface: clearing this lets the closing steps choose the view from
            // above for `op` 4 to 6 too.
            show3dview = 0;
        } else if (a.size() >= 2 && b.size() >= 2 && a.size() * b.size() == Ex.size()) {
            // `b` runs fastest in the table. With 2 values of b and 3 of a, sample index 2 is the
            // first b at the second a, hence b.size() rows.
            const Value E = Value::fromColumnMajor(b.size(), a.size(), Ex);
            if (show3dview == 1) {
                p::surfc(ax, Value::row(a), Value::row(b), E);
                p::view(ax, {Value(-60.0), Value(30.0)});
                plotColorbar = true;
            } else {
                p::contour(ax, Value::row(a), Value::row(b), E);
            }
        }
    }
    p::hold(ax, "off");
    // The order matters: the view from above replaces the surface's tilted one, except for `op` 4
    // to 6 with 3D on, and a separate window's own angles override both.
    if (op >= 1 && op <= 3) p::view(ax, {Value(0.0), Value(90.0)});
    else if (op >= 4 && op <= 6 && show3dview < 1) p::view(ax, {Value(0.0), Value(90.0)});
    if (showWindow != 0) p::view(ax, {Value::row({az, ez})});
    if (plotColorbar) fieldColorbar(ax);
    g::set(currentAxes(), "Color", Value::row({0.6, 0.773, 0.8}));
}

} // namespace graphics
