// Cursor readouts of cut plots: the graphics window's cursor (cross-hair
// lines, circle marker, point label and three texts), the lobe-analysis
// window's two hot points and their fields, the drag switches that install
// and remove the pointer handlers, and the hot-point field switches.
//
// Both windows use the same holder tag `a_lobe` and the same six UserData
// marks for their cursor objects, so every lookup here is confined to the
// window (or its separate plot figure) that the readout serves.
#include "graphics/view_tools.hpp"

#include "graphics/common.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <limits>

namespace graphics {

namespace g = platform::graphics;
namespace p = platform::plotting;
using namespace detail;

namespace {

struct Marks {
    const char* horizontal;
    const char* vertical;
    const char* marker;
};
constexpr Marks kCopMarks{"B_H_cop", "B_V_cop", "H_cop"};
constexpr Marks kXtpMarks{"B_H_xtp", "B_V_xtp", "H_xtp"};

const std::string kDegree = "\u00BA";

Value marked(Handle fig, const char* mark) {
    return g::findobj({Value(fig), Value("UserData"), Value(mark)});
}

// First maximum, NaN ignored; index 0 for an all-NaN column.
std::size_t firstMax(const std::vector<double>& y) {
    std::size_t best = 0;
    double m = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (std::size_t k = 0; k < y.size(); ++k)
        if (!std::isnan(y[k]) && (!any || y[k] > m)) {
            m = y[k];
            best = k;
            any = true;
        }
    return best;
}

std::vector<double> tableColumn(const Value& table, std::size_t c) {
    const std::size_t n = table.rows();
    return {table.real().begin() + static_cast<std::ptrdiff_t>((c - 1) * n),
            table.real().begin() + static_cast<std::ptrdiff_t>(c * n)};
}

// The current axes without making one: the readouts only act on a plot.
std::optional<Handle> currentAxesIfAny() {
    const auto fig = g::currentFigure();
    if (!fig) return std::nullopt;
    const Value ax = g::get(*fig, "CurrentAxes");
    if (ax.numel() == 0 || !g::isHandle(ax.scalar())) return std::nullopt;
    return ax.scalar();
}

// --- the graphics window's readout ------------------------------------------------

void readout(bool cop) {
    const Value record = getOwn("a_lobe", "UserData");
    const Value table = element(record, 1);
    // The pointer handler runs this on every move, whatever is drawn: without
    // a cut there is nothing to read, and nothing to say about it.
    if (!record.isCell() || record.numel() < 9 || !table.isNumeric() || table.rows() == 0 || table.cols() < 4)
        return;
    const Handle ax = g::gca();
    const double x = g::get(ax, "CurrentPoint")(1);
    const bool mag = number(element(record, 9)) != 0;
    const std::size_t shown = (mag ? 1 : 3) + (cop ? 0 : 1);
    const std::size_t other = (mag ? 3 : 1) + (cop ? 0 : 1);
    const std::vector<double> Y = tableColumn(table, shown), W = tableColumn(table, other);
    const std::string valuePrefix = mag ? "Mag(dB): " : "Ph(deg): ";
    const std::string relativePrefix = mag ? "Mag(dBi): " : "Ph(deg): ";
    const std::string unit1 = mag ? "dB" : kDegree, unit2 = mag ? kDegree : "dB";
    const bool first = number(element(record, 8)) == 1;
    const double amin = number(element(record, first ? 3 : 6));
    const double amax = number(element(record, first ? 4 : 7));
    const std::string abscissaPrefix = first ? "Theta(deg):" : (cop ? "phi(deg):" : "Phi(deg):");
    const std::size_t n = Y.size();
    const double maxY = Y[firstMax(Y)];

    // Only the plot this readout serves: the window's own axes or its
    // separate plot figure, never the lobe window's look-alike objects.
    const auto fig = g::figureOf(ax);
    const bool ours = fig && (*fig == window() || g::get(*fig, "Tag").str() == "plotsurfaces");
    const Marks& marks = cop ? kCopMarks : kXtpMarks;

    const char* tag = cop ? "point_cop" : "point_xtp";
    const Value label = ours ? g::findobj({Value(*fig), Value("Tag"), Value(tag)}) : Value::zeros(0, 0);
    // Before the label exists the readout belongs to a new drawing: it shows
    // the sample the marker sits on, the maximum, not whatever lies under the
    // pointer's last position.
    const bool fresh = ours && label.numel() == 0;
    const std::size_t top = firstMax(Y);
    const double step = n > 1 ? (amax - amin) / double(n - 1) : 0.0;
    const auto pick = fresh ? std::optional<CursorSample>(CursorSample{top + 1, amin + double(top) * step})
                            : cursorSample(x, amin, amax, n, true);
    double xs = 0, v = 0, w = 0;
    if (pick) {
        xs = pick->abscissa;
        v = Y[pick->row - 1];
        w = W[pick->row - 1];
        p::hold(ax, "on");
        if (ours && !fresh) {
            g::set(marked(*fig, marks.horizontal), "YData", Value::row({v, v}));
            g::set(marked(*fig, marks.vertical), "XData", Value::row({xs, xs}));
            const Value m = marked(*fig, marks.marker);
            g::set(m, "XData", Value(xs));
            g::set(m, "YData", Value(v));
        }
        setOwn("t3", "String", Value(valuePrefix + platform::shownNumber(v)));
        setOwn("t1", "String", Value(relativePrefix + platform::shownNumber(v - maxY)));
        setOwn("t2", "String", Value(abscissaPrefix + platform::shownNumber(xs)));
    }
    if (!ours) return;
    const Value visible(number(getOwn("dinamic", "Value")) == 1 ? "on" : "off");
    // Right of the middle the label points back from the marker's left, so
    // that it stays inside the plot.
    const Value xl = g::get(ax, "XLim");
    const bool leftSide = xl.numel() >= 2 && xs > (xl(1) + xl(2)) / 2;
    auto labelText = [&](double a, double b) {
        const std::string first = platform::shownNumber(a);
        const std::string values = "[" + first + unit1 + "," + platform::shownNumber(b) + unit2 + "]";
        return Value(leftSide ? values + " \\rightarrow " : " \\leftarrow " + values);
    };
    const Value align(leftSide ? "right" : "left");
    if (!fresh) {
        if (!pick) return;
        g::set(label, {Value("String"), labelText(v, w), Value("Position"), Value::row({xs, v, 0}),
                       Value("HorizontalAlignment"), align, Value("FontSize"), Value(10.0), Value("Visible"), visible});
        return;
    }
    // The label sits beside the marker and would take a press meant for it:
    // it starts the same drag.
    p::text(ax, {Value(xs), Value(v), labelText(v, w), Value("HorizontalAlignment"), align, Value("FontSize"),
                 Value(10.0), Value("Tag"), Value(tag), Value("FontWeight"), Value("bold"), Value("Visible"), visible,
                 Value("ButtonDownFcn"), Value(std::string("hot_p('") + (cop ? "cop" : "xtp") + "')")});
}

// --- the lobe-analysis window's hot points ----------------------------------------

void lobeReadout(bool cop) {
    const Handle lobe = gui::windowTagged("lobe_analysis");
    const Handle holder = gui::controlIn(lobe, "a_lobe");
    if (!holder) return;
    const Value record = g::get(holder, "UserData");
    const Value copolar = element(record, 1);
    const Value curve = element(record, cop ? 1 : 2);
    // Anything but a lobe curve record leaves the window as it is.
    if (!record.isCell() || record.numel() < 8 || !copolar.isNumeric() || copolar.numel() == 0 ||
        !curve.isNumeric() || curve.numel() < copolar.numel())
        return;
    const auto ax = currentAxesIfAny();
    if (!ax) return;
    const auto fig = g::figureOf(*ax);
    if (!fig || (*fig != lobe && g::get(*fig, "Tag").str() != "Picture_Lobe")) return;
    const double x = g::get(*ax, "CurrentPoint")(1);
    const bool first = number(element(record, 8)) == 1;
    const double amin = number(element(record, first ? 3 : 6));
    const double amax = number(element(record, first ? 4 : 7));
    const std::vector<double> ref = copolar.toVector();
    // Left of the range the hot point stays where the last update left it.
    const auto pick = cursorSample(x, amin, amax, ref.size(), false);
    if (!pick) return;
    const double a = pick->abscissa;
    const double y = curve.toVector()[pick->row - 1];
    p::hold(*ax, "on");
    const Marks& marks = cop ? kCopMarks : kXtpMarks;
    g::set(marked(*fig, marks.horizontal), "YData", Value::row({y, y}));
    g::set(marked(*fig, marks.vertical), "XData", Value::row({a, a}));
    const Value m = marked(*fig, marks.marker);
    g::set(m, "XData", Value(a));
    g::set(m, "YData", Value(y));
    if (cop) g::set(m, "Visible", Value("on"));
    const std::string side = cop ? "cop" : "xtp";
    auto field = [&](const std::string& tag, double number) {
        gui::setIn(lobe, tag, "String", Value(platform::shownNumber(number)));
    };
    field("e_l_" + side + "_amp_h", y);
    field("e_l_" + side + "_ampr_h", y - ref[firstMax(ref)]);
    field("e_l_" + side + "_ang_h", a);
}

// --- switches ---------------------------------------------------------------------

// A drag takes the pointer slots under its own name and its end gives back
// what they held, so the window's own motion handler (the dynamic cursor)
// or a running rotation carries on after it.
void dragSwitch(const std::string& action, const char* copMotion, const char* xtpMotion, const char* release) {
    constexpr const char* kOwner = "cursor drag";
    const Handle fig = g::gcf();
    if (action == "cop" || action == "xtp") {
        g::takeHandler(fig, "WindowButtonMotionFcn", Value(action == "cop" ? copMotion : xtpMotion), kOwner);
        g::takeHandler(fig, "WindowButtonUpFcn", Value(release), kOwner);
    } else if (action == "fin" || action.empty()) {
        g::releaseHandler(fig, "WindowButtonMotionFcn", kOwner);
        g::releaseHandler(fig, "WindowButtonUpFcn", kOwner);
    }
}

void hotpointFields(const char* state) {
    for (const char* tag : {"e_l_cop_ang", "e_l_cop_amp_h", "e_l_cop_ampr_h", "e_l_cop_ang_h", "e_l_xtp_ang",
                            "e_l_xtp_amp_h", "e_l_xtp_ampr_h", "e_l_xtp_ang_h", "t_l_hotpoint"})
        g::set(g::findobj("Tag", Value(tag)), "Enable", Value(state));
}

void addPublic(platform::FunctionTable& table, const std::string& name, int nargin, int column,
               std::function<void(const Args&)> body) {
    platform::FunctionEntry e{name, nargin, 0, [body = std::move(body)](int, const Args& a) {
                                  body(a);
                                  return Results{};
                              }};
    e.column = column;
    table.add(std::move(e));
}

} // namespace

std::optional<CursorSample> cursorSample(double x, double amin, double amax, std::size_t n, bool clampLeft) {
    if (n == 0 || std::isnan(x)) return std::nullopt;
    if (amin > amax) {
        // A range swept downwards: the same rule on its samples read from
        // the last row up.
        const auto s = cursorSample(x, amax, amin, n, clampLeft);
        if (!s) return std::nullopt;
        return CursorSample{n + 1 - s->row, s->abscissa};
    }
    if (x < amin) {
        if (!clampLeft) return std::nullopt;
        x = amin;
    }
    if (x >= amax) return CursorSample{n, amax};
    const double step = n > 1 ? (amax - amin) / double(n - 1) : 0.0;
    if (!(step > 0) || !std::isfinite(step)) return std::nullopt;
    const double offset = std::floor((x - amin) / step);
    const auto indice = static_cast<std::size_t>(std::min(offset, double(n - 1)));
    return CursorSample{indice + 1, amin + double(indice) * step};
}

void hot_point(const std::string& action) {
    if (action == "cop") readout(true);
    else if (action == "xtp") readout(false);
    else if (action == "off") {
        if (const Handle w = window()) g::set(w, "WindowButtonMotionFcn", Value(""));
    }
}

void hot_p(const std::string& action) { dragSwitch(action, "hot_point('cop')", "hot_point('xtp')", "hot_p('fin')"); }

// The lobe window never sends the empty text; it is taken like "fin" so the
// two switches answer the same words alike.
void hot_lobe(const std::string& action) { dragSwitch(action, "hot_lobe_cop", "hot_lobe_xtp", "hot_lobe('fin')"); }

void hot_lobe_cop() { lobeReadout(true); }
void hot_lobe_xtp() { lobeReadout(false); }

void enable_hotpoint() { hotpointFields("on"); }
void disable_hotpoint() { hotpointFields("off"); }

namespace detail {

void registerCursors(platform::FunctionTable& table) {
    addPublic(table, "hot_point", 1, 1, [](const Args& a) { hot_point(actionArgument(a)); });
    addPublic(table, "hot_p", 1, 1, [](const Args& a) { hot_p(actionArgument(a)); });
    addPublic(table, "hot_lobe", 1, 1, [](const Args& a) { hot_lobe(actionArgument(a)); });
    addPublic(table, "hot_lobe_cop", 0, 1, [](const Args&) { hot_lobe_cop(); });
    addPublic(table, "hot_lobe_xtp", 0, 1, [](const Args&) { hot_lobe_xtp(); });
    addPublic(table, "enable_hotpoint", 0, 3, [](const Args&) { enable_hotpoint(); });
    addPublic(table, "disable_hotpoint", 0, 3, [](const Args&) { disable_hotpoint(); });
}

} // namespace detail

} // namespace graphics
