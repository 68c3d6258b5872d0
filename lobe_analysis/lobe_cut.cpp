// The cut plot of far-field cuts and near-field axis samples, the finishing
// steps that every lobe plot ends with, and the axes the plots draw into.
#include "lobe_analysis/lobe_drawing.hpp"

#include "graphics/plot_all.hpp"
#include "graphics/view_tools.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace lobe_analysis::detail {

namespace g = platform::graphics;
namespace p = platform::plotting;

namespace {

// Index of the first largest value (NaN passed over; 0 when all are NaN).
std::size_t firstMax(const std::vector<double>& y) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < y.size(); ++k)
        if (y[k] > y[best] || (std::isnan(y[best]) && !std::isnan(y[k]))) best = k;
    return best;
}

double smallest(const std::vector<double>& y) {
    double m = NAN;
    for (double v : y) m = std::fmin(m, v);
    return m;
}

Handle line(Handle ax, double x1, double x2, double y1, double y2, const char* style) {
    return p::plot(ax, {Value::row({x1, x2}), Value::row({y1, y2}), Value(style)})(1);
}

Handle mark(Handle ax, double x, double y, const char* style) {
    return p::plot(ax, {Value(x), Value(y), Value(style)})(1);
}

Handle curve(Handle ax, double from, double to, const std::vector<double>& y, const char* colour) {
    return p::plot(ax, {Value::row(platform::linspace(from, to, double(y.size()))), Value::row(y), Value("-"),
                        Value("Color"), Value(colour), Value("LineWidth"), Value(2.0)})(1);
}

void show(const char* tag, double x) { setOwn(tag, "String", Value(platform::shownNumber(x))); }

} // namespace

Handle lobeTarget() {
    const Handle win = window();
    if (!win) TOVRA_RAISE("The lobe analysis window is not open.");
    if (ownNumber("togglebutton_export") != 0) {
        Handle fig = exportFigure();
        if (!fig) fig = g::figure({Value("Tag"), Value(kExportFigure)});
        g::set(fig, "Renderer", Value("zbuffer"));
        if (const Handle ax = plotAxesOf(fig)) return ax;
        return g::create("axes", fig, {});
    }
    const Handle ax = plotAxesOf(win);
    if (!ax) TOVRA_RAISE("The lobe analysis window has no plot axes.");
    return ax;
}

void drawLobeCut(LobeScene& s) {
    s.flat = true;
    const Handle ax = s.ax;
    // One sample of the second coordinate: the cut runs along the first.
    const bool alongFirst = s.nv == 1;
    const double from = alongFirst ? s.u1 : s.v1, to = alongFirst ? s.u2 : s.v2;
    const std::vector<double>& cop = s.cop;
    const std::vector<double>& xtp = s.xtp;
    const std::size_t n = cop.size();
    // The abscissa of sample k is from + k step, with the step of the
    // co-polar curve, as the hot-point readouts take it. A single sample
    // lies at the end of the range, where the curve draws it.
    const double step = n > 1 ? (to - from) / double(n - 1) : 0.0;
    const double first = n > 1 ? from : to;

    p::hold(ax, "off");
    curve(ax, from, to, cop, "b");
    p::grid(ax, "on");
    p::hold(ax, "on");
    curve(ax, from, to, xtp, "r");

    const std::size_t pc = firstMax(cop), px = firstMax(xtp);
    const double Mc = cop[pc], Mx = xtp[px];
    const double ymin = std::fmin(smallest(cop), smallest(xtp)), ymax = std::fmax(Mc, Mx);
    // Axes need increasing limits; a range swept downwards keeps its samples
    // in table order.
    p::axis(ax, {Value::row(graphics::set_axis(std::min(from, to), std::max(from, to), ymin, ymax))});
    const Value xl = g::get(ax, "XLim"), yl = g::get(ax, "YLim");
    const double atCop = first + double(pc) * step, atXtp = first + double(px) * step;

    const Handle vCop = line(ax, atCop, atCop, yl(1), yl(2), "g:");
    const Handle hCop = line(ax, xl(1), xl(2), Mc, Mc, "g:");
    const Handle vXtp = line(ax, atXtp, atXtp, yl(1), yl(2), "g:");
    const Handle hXtp = line(ax, xl(1), xl(2), Mx, Mx, "g:");
    mark(ax, atCop, Mc, "xb");
    mark(ax, atXtp, Mx, "xr");
    // Drawn last: on top of the marks and lines, they take the press.
    const Handle hotCop = mark(ax, atCop, Mc, "ob");
    const Handle hotXtp = mark(ax, atXtp, Mx, "or");
    const std::pair<Handle, const char*> labels[] = {{hCop, "B_H_cop"}, {vCop, "B_V_cop"}, {hXtp, "B_H_xtp"},
                                                     {vXtp, "B_V_xtp"}, {hotCop, "H_cop"}, {hotXtp, "H_xtp"}};
    for (const auto& [h, label] : labels) g::set(h, "UserData", Value(label));
    p::hold(ax, "off");

    show("e_l_cop_amp", Mc);
    show("e_l_cop_ang", atCop);
    show("e_l_cop_amp_h", Mc);
    show("e_l_cop_ampr_h", Mc - Mc);
    show("e_l_cop_ang_h", atCop);
    show("e_l_xtp_amp", Mx);
    show("e_l_xtp_ang", atXtp);
    show("e_l_xtp_amp_h", Mx);
    show("e_l_xtp_ampr_h", Mx - Mc);
    show("e_l_xtp_ang_h", atXtp);
    g::set(hotCop, "ButtonDownFcn", Value("hot_lobe('cop')"));
    g::set(hotXtp, "ButtonDownFcn", Value("hot_lobe('xtp')"));
    // New marks follow the switch that shows or hides them.
    if (ownNumber("radiobutton_H_view", 1) == 0)
        for (const auto& [h, label] : labels) g::set(h, "Visible", Value("off"));
    graphics::enable_hotpoint();
}

void gridMaxima(const LobeScene& s) {
    graphics::disable_hotpoint();
    show("e_l_cop_amp", s.cop[firstMax(s.cop)]);
    show("e_l_xtp_amp", s.xtp[firstMax(s.xtp)]);
    p::grid(s.ax, "on");
}

void finishLobePlot(const LobeScene& s) {
    const Handle ax = s.ax;
    if (s.flat) {
        p::view(ax, {Value(2.0)});
        p::axis(ax, {Value("normal")});
    } else {
        graphics::reset_display(ax);
        p::view(ax, {Value::row({s.az, s.el})});
    }
    const Value xl = g::get(ax, "XLim"), yl = g::get(ax, "YLim"), zl = g::get(ax, "ZLim");
    setOwn("t_X", "UserData", xl);
    setOwn("t_Y", "UserData", yl);
    setOwn("t_Z", "UserData", zl);
    setOwn("t_zmin", "String", Value(limitText(zl(1), true)));
    setOwn("t_zmax", "String", Value(limitText(zl(2), false)));
    setOwn("t_xmin", "String", Value(limitText(xl(1), true)));
    setOwn("t_xmax", "String", Value(limitText(xl(2), false)));
    setOwn("t_ymin", "String", Value(limitText(yl(1), true)));
    setOwn("t_ymax", "String", Value(limitText(yl(2), false)));
    // The limits just written are the automatic ones: the pair of radios
    // says so together.
    setOwn("tag_axisauto", "Value", Value(1.0));
    setOwn("tag_axismanual", "Value", Value(0.0));
    g::set(ax, "Color", Value::row({0.741, 0.855, 0.867}));
    g::set(ax, "Box", Value("on"));
    p::title(ax, Value(ownText("text_lobe_analysis")),
             {Value("FontWeight"), Value("bold"), Value("Color"), Value(s.far ? "k" : "b")});
}

} // namespace lobe_analysis::detail
