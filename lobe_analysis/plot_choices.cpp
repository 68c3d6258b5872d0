// Magnitude or phase, the plot-type toggles, the field axis, the automatic
// and manual axis limits, the marker switch and mouse rotation.
//
// Limits and views go to the lobe plot's own axes (the export picture's
// while that is on), never to whatever figure happens to be current.
#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/excitation.hpp"
#include "lobe_analysis/lobe_analysis.hpp"

#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace lobe_analysis {

using namespace detail;
namespace g = platform::graphics;
namespace p = platform::plotting;

namespace {

constexpr std::array<const char*, 8> kFieldAxis{"textfieldmin_l", "textfieldmax_l", "textabscissa_l", "textdbdegs_l",
                                                "xminfield_l",    "xmaxfield_l",    "yminfield_l",    "ymaxfield_l"};

void fieldAxisVisible(const char* state) {
    for (const char* t : kFieldAxis) setOwn(t, "Visible", Value(state));
}

// The magnitude/phase pair after a click on `self`, whose Value the click
// has switched: the pair follows it, unless the record cannot show the
// choice, in which case the click is undone and the reason shown.
void magnitudeOrPhase(const char* self, const char* partner, bool selfIsMagnitude) {
    const bool selfOn = ownNumber(self) != 0;
    const bool levels = selfIsMagnitude ? selfOn : !selfOn;
    if (const auto refusal = curvesRefusal()) {
        setOwn(self, "Value", Value(selfOn ? 0.0 : 1.0));
        refuse(*refusal);
        return;
    }
    setOwn(partner, "Value", Value(selfOn ? 0.0 : 1.0));
    setOwn("textdbdegs_l", "String", Value(levels ? "Ordinate (dB)" : "Ordinate (degs)"));
    setOwn("radiofieldman_l", "Value", Value(0.0));
    setOwn("radiofieldauto_l", "Value", Value(1.0));
    disable_axisfield_l();
    showCurves(levels);
    redraw();
}

void plotType(const char* on) {
    setOwn(on, "Value", Value(1.0));
    for (const char* t : {"plot3d", "plot3dpolar", "contourplot", "sphereplot"})
        if (std::string(t) != on) setOwn(t, "Value", Value(0.0));
}

// One end of the x or y limits of the lobe plot from its edit: the limits in
// force are frozen first, and a text that is not one number, or that would
// not leave the lower limit below the upper one, is replaced by the limit in
// force.
void fieldLimit(const char* edit, const char* limit, std::size_t end) {
    const Handle ax = plotAxes();
    if (!ax) return;
    g::set(ax, std::string(limit) + "Mode", Value("manual"));
    const Value lim = g::get(ax, limit);
    const Value typed = platform::str2num(ownText(edit));
    double pair[2] = {lim(1), lim(2)};
    const bool one = typed.isNumeric() && typed.numel() == 1 && typed.isReal() && std::isfinite(typed.scalar());
    if (one) pair[end - 1] = typed.scalar();
    if (!one || !(pair[0] < pair[1])) {
        setOwnNumber(edit, lim(end));
        return;
    }
    g::set(ax, limit, Value::row({pair[0], pair[1]}));
}

// A [min max] pair that axes accept.
std::optional<std::array<double, 2>> limitPair(const Value& v) {
    if (!v.isNumeric() || !v.isReal() || v.numel() != 2) return std::nullopt;
    const double a = v(1), b = v(2);
    if (!std::isfinite(a) || !std::isfinite(b) || !(a < b)) return std::nullopt;
    return std::array<double, 2>{a, b};
}

constexpr std::array<const char*, 9> kLimitControls{"t_xmin", "t_ymin", "t_zmin", "t_xmax", "t_ymax",
                                                    "t_zmax", "t_X",    "t_Y",    "t_Z"};

bool flatView(bool contour) {
    const Kind k = currentKind();
    if (k.isCut()) return true;
    const bool grid = k.farNear == 1 ? (k.cut == 3 || k.cut == 4) : (k.cut >= 4 && k.cut <= 6);
    return grid && contour;
}

bool contourChosen() {
    const Value v = getOwn("contourplot", "Value");
    return v.isNumeric() && !v.isEmpty() && v(1) != 0;
}

// The objects marked `label` in the lobe window and its export picture
// (the graphics window marks its cursors the same way).
Value marked(const char* label) {
    std::vector<double> out;
    for (const Handle f : {window(), exportFigure()}) {
        if (!f) continue;
        const Value hs = g::findall({Value(f), Value("UserData"), Value(label)});
        for (std::size_t i = 1; i <= hs.numel(); ++i) out.push_back(hs(i));
    }
    return Value::column(out);
}

} // namespace

bool Kind::isCut() const { return farNear == 1 ? (cut == 1 || cut == 2) : (cut >= 1 && cut <= 3); }

Kind detail::currentKind() {
    const Value pair = element(getMain("pushanalysis", "UserData"), 3);
    if (!pair.isNumeric() || pair.numel() < 2) return {};
    return {pair(1), pair(2)};
}

void disable_axisfield_l() { fieldAxisVisible("off"); }
void enable_axisfield_l() { fieldAxisVisible("on"); }

namespace detail {

void radiomag_l_Callback(const Args&) { magnitudeOrPhase("radiomag_l", "radiophase_l", true); }
void radiophase_l_Callback(const Args&) { magnitudeOrPhase("radiophase_l", "radiomag_l", false); }

void radiofieldauto_l_Callback(const Args&) {
    const bool on = ownNumber("radiofieldauto_l") == 1;
    setOwn("radiofieldman_l", "Value", Value(on ? 0.0 : 1.0));
    on ? disable_axisfield_l() : enable_axisfield_l();
}

void radiofieldman_l_Callback(const Args&) {
    const bool on = ownNumber("radiofieldman_l") == 1;
    setOwn("radiofieldauto_l", "Value", Value(on ? 0.0 : 1.0));
    on ? enable_axisfield_l() : disable_axisfield_l();
}

void plot3d_Callback(const Args& a) {
    plotType("plot3d");
    stopRotation(a);
    redraw();
}
void plot3dpolar_Callback(const Args&) {
    plotType("plot3dpolar");
    redraw();
}
void contourplot_Callback(const Args&) {
    plotType("contourplot");
    redraw();
}
void sphereplot_Callback(const Args&) {
    // Pressing the chosen sphere again falls back to the 3-D surface.
    plotType(ownNumber("sphereplot") == 1 ? "sphereplot" : "plot3d");
    redraw();
}

void xminfield_l_Callback(const Args&) { fieldLimit("xminfield_l", "XLim", 1); }
void xmaxfield_l_Callback(const Args&) { fieldLimit("xmaxfield_l", "XLim", 2); }
void yminfield_l_Callback(const Args&) { fieldLimit("yminfield_l", "YLim", 1); }
void ymaxfield_l_Callback(const Args&) { fieldLimit("ymaxfield_l", "YLim", 2); }

void tag_axisauto_Callback(const Args&) {
    setOwn("tag_axisauto", "Value", Value(1.0));
    setOwn("tag_axismanual", "Value", Value(0.0));
    for (const char* t : kLimitControls) setOwn(t, "Enable", Value("off"));
    const Handle ax = plotAxes();
    // A holder without a usable pair leaves its axis and edits as they are.
    for (auto [holder, lo, hi, limit] : {std::array<const char*, 4>{"t_Z", "t_zmin", "t_zmax", "ZLim"},
                                         std::array<const char*, 4>{"t_X", "t_xmin", "t_xmax", "XLim"},
                                         std::array<const char*, 4>{"t_Y", "t_ymin", "t_ymax", "YLim"}}) {
        const auto pair = limitPair(getOwn(holder, "UserData"));
        if (!pair) continue;
        if (ax) g::set(ax, limit, Value::row({(*pair)[0], (*pair)[1]}));
        setOwn(lo, "String", Value(limitText((*pair)[0], true)));
        setOwn(hi, "String", Value(limitText((*pair)[1], false)));
    }
    if (ax && flatView(contourChosen())) {
        p::view(ax, {Value(2.0)});
        p::axis(ax, {Value("normal")});
    }
}

void tag_axismanual_Callback(const Args&) {
    setOwn("tag_axismanual", "Value", Value(1.0));
    setOwn("tag_axisauto", "Value", Value(0.0));
    for (const char* t : kLimitControls) setOwn(t, "Enable", Value("ON"));
    const Handle ax = plotAxes();
    if (!ax) return;
    // A pair that is not two numbers with the lower below the upper leaves
    // that axis as it is; the texts stay as typed.
    for (auto [lo, hi, limit] : {std::array<const char*, 3>{"t_zmin", "t_zmax", "ZLim"},
                                 std::array<const char*, 3>{"t_xmin", "t_xmax", "XLim"},
                                 std::array<const char*, 3>{"t_ymin", "t_ymax", "YLim"}}) {
        const Value a = platform::str2num(ownText(lo)), b = platform::str2num(ownText(hi));
        if (a.numel() != 1 || b.numel() != 1) continue;
        if (const auto pair = limitPair(Value::row({a(1), b(1)})); pair && a.isReal() && b.isReal())
            g::set(ax, limit, Value::row({(*pair)[0], (*pair)[1]}));
    }
    if (flatView(contourChosen())) p::view(ax, {Value(2.0)});
}

void radiobutton_H_view_Callback(const Args&) {
    const char* state = ownNumber("radiobutton_H_view") != 0 ? "on" : "off";
    for (const char* label : {"B_H_cop", "B_V_cop", "B_H_xtp", "B_V_xtp", "H_cop", "H_xtp"}) {
        const Value hs = marked(label);
        if (hs.numel() > 0) g::set(hs, "Visible", Value(state));
    }
}

void checkbox_rotate3D_Callback(const Args&) {
    const bool on = ownNumber("checkbox_rotate3D") != 0;
    setOwn("checkbox_rotate3D", "ForegroundColor", Value::row({on ? 1.0 : 0.0, 0, 0}));
    const Handle fig = window();
    Value axes = own("Lobe_axes");
    if (axes.numel() == 0 && fig) {
        std::vector<double> found;
        for (const Handle h : g::allchild(fig))
            if (g::type(h) == "axes" && g::get(h, "Tag").str().empty()) found.push_back(h);
        axes = Value::column(found);
        if (!found.empty()) g::set(axes, "Tag", Value("Lobe_axes"));
    }
    const Value colour = Value::row({0, 0, on ? 1.0 : 0.0});
    for (const char* c : {"XColor", "YColor", "ZColor"})
        if (axes.numel() > 0) g::set(axes, c, colour);
    // The rotation tool works on the current figure: this window's.
    if (fig) g::makeCurrent(fig);
    if (on) {
        callIfDefined("hot_plot_3d", {Value("Lobe_axes:init")});
        return;
    }
    callIfDefined("hot_plot_3d", {Value("fin")});
    if (axes.numel() > 0) {
        const Value v = g::get(Handle(axes(1)), "View");
        setOwn("el_az", "UserData", Value::row({v(1), v(2)}));
    }
}

void stopRotation(const Args& a) {
    setOwn("checkbox_rotate3D", "Value", Value(0.0));
    checkbox_rotate3D_Callback(a);
}

} // namespace detail

} // namespace lobe_analysis
