// How the graphics window's plot looks: background colour, box and grid
// switches, the contour switch, the camera reset, the creation colours of a
// few controls, the refined u-v map in plot figure 5, and the controls whose
// callbacks do nothing.
#include "graphics/view_tools.hpp"

#include "graphics/common.hpp"
#include "graphics/plot_all.hpp"

#include "platform/builtins.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <iostream>

namespace graphics {

namespace g = platform::graphics;
namespace p = platform::plotting;
using namespace detail;

namespace {

#ifdef _WIN32
constexpr bool kIsPc = true;
#else
constexpr bool kIsPc = false;
#endif

// The popup keeps the last pick in its UserData and always shows entry 1, so
// that every redraw can apply the pick again.
void popupmenu_colorfondo_Callback(const Args&) {
    const Value code = getOwn("popupmenu_colorfondo", "Value");
    const double choice = number(code, 0);
    const Handle ax = g::gca();
    if (choice == 2) g::set(ax, "Color", Value("white"));
    else if (choice == 3) g::set(ax, "Color", Value("red"));
    else if (choice == 4) g::set(ax, "Color", Value::row({0.6, 0.773, 0.8}));
    else if (choice == 5 && window()) g::set(ax, "Color", g::get(window(), "Color"));
    setOwn("popupmenu_colorfondo", "UserData", code);
    setOwn("popupmenu_colorfondo", "Value", Value(1.0));
}

void whiteOnPc(const Args& a) {
    if (a.empty()) return;
    g::set(a[0], "BackgroundColor",
           kIsPc ? Value("white") : g::get(g::kRoot, "defaultUicontrolBackgroundColor"));
}

void lightGrey(const Args& a) {
    if (!a.empty()) g::set(a[0], "BackgroundColor", Value::row({0.9, 0.9, 0.9}));
}

std::vector<double> numbers(const Value& v) {
    if (!v.isNumeric()) return {};
    return v.toVector();
}

constexpr const char* kRefinedMapTag = "refined_uv_map";

void Interpolate_Callback(const Args&) {
    const Value record = gui::mainGet("pushanalysis", "UserData");
    const std::vector<double> ranges = numbers(element(record, 4));
    const Value table = element(record, 5);
    const std::string text = getOwn("t_zeros", "String").str();
    const Value L = platform::str2num(text);
    std::cout << text << "\n" << platform::num2str(L) << std::endl;
    // Only one factor makes one refined grid.
    if (L.numel() != 1 || !table.isNumeric() || table.rows() == 0) return;
    std::vector<double> levels(table.rows());
    for (std::size_t r = 0; r < table.rows(); ++r) levels[r] = table.real()[r];
    const auto map = refinedLevelMap(ranges, levels, L.scalar());
    if (!map) return;
    // A figure number could be any window's (the graphics window's own among
    // them); the refined map keeps a figure of its own, found by its tag.
    const Value mine = g::findobj("Tag", Value(kRefinedMapTag));
    Handle fig = 0;
    if (mine.numel() > 0) {
        fig = mine(1);
        g::figure(double(fig));
        for (Handle h : g::allchild(fig))
            if (g::isHandle(h) && g::type(h) == "axes") g::deleteObject(h);
    } else {
        fig = g::figure({Value("Tag"), Value(kRefinedMapTag), Value("Name"), Value("Interpolated u-v map"),
                         Value("NumberTitle"), Value("off")});
    }
    const Handle ax = g::gca();
    p::surfc(ax, map->x, map->y, map->R);
    p::colorbar(ax);
}

} // namespace

FigureAxes currenthandles() {
    const Value cbf = g::gcbf();
    FigureAxes out;
    out.figure = cbf.numel() > 0 && g::isHandle(cbf.scalar()) ? cbf.scalar() : g::gcf();
    const Value ax = g::get(out.figure, "CurrentAxes");
    out.axes = ax.numel() > 0 ? ax.scalar() : 0;
    return out;
}

Results currenthandlesResults(int nargout) {
    const FigureAxes h = currenthandles();
    const Value ax = h.axes ? Value(h.axes) : Value::zeros(0, 0);
    if (nargout >= 2) return Results{Value(h.figure), ax};
    return Results{Value(h.figure)};
}

void reset_display() { reset_display(currenthandles().axes); }

void reset_display(Handle ax) {
    if (!ax || !g::isHandle(ax)) return; // a figure without axes has no camera
    p::camva(ax, Value("auto"));
    p::campos(ax, Value("auto"));
    p::camtarget(ax, Value("auto"));
    p::daspect(ax, Value("auto"));
    p::camup(ax, Value("auto"));
    p::view(ax, {Value(3.0)});
    p::daspect(ax, p::daspect(ax));
    p::camva(ax, p::camva(ax));
    p::axis(ax, {Value("tight")});
}

namespace {

// n samples of one period refined by L points per interval: interpft spreads
// its output over the whole period, so resampling to (L + 1) n values and
// keeping the first (n - 1) L + n puts them on the first to the last sample.
std::vector<double> refinedSamples(const std::vector<double>& samples, std::size_t L) {
    const std::size_t n = samples.size();
    if (n < 2) return samples;
    std::vector<double> fine = platform::interpft(samples, double((L + 1) * n));
    fine.resize((n - 1) * L + n);
    return fine;
}

} // namespace

std::optional<RefinedMap> refinedLevelMap(const std::vector<double>& ranges, const std::vector<double>& levels,
                                          double L) {
    if (ranges.size() < 6 || !std::isfinite(L)) return std::nullopt;
    const double u1 = ranges[0], u2 = ranges[1], nu = ranges[2], v1 = ranges[3], v2 = ranges[4], nv = ranges[5];
    if (!(nu >= 2 && nv >= 1) || nu != std::floor(nu) || nv != std::floor(nv)) return std::nullopt;
    // Points are inserted between samples: only a whole, positive count
    // makes a grid, and a mistyped one must not exhaust the memory.
    if (!(L >= 1) || L != std::floor(L) || L > kMaxRefinement) return std::nullopt;
    const auto mu = static_cast<std::size_t>(nu), mv = static_cast<std::size_t>(nv);
    if (levels.size() != mu * mv) return std::nullopt;
    const auto factor = static_cast<std::size_t>(L);
    const std::size_t ru = (mu - 1) * factor + mu;
    // A single v sample (a theta-constant cut) still shows as a map, constant
    // along v with as many columns as rows.
    const std::size_t rv = mv > 1 ? (mv - 1) * factor + mv : ru;
    if (double(ru) * double(rv) > 4e7) return std::nullopt;
    // Along u: every column of the nu x nv map.
    std::vector<double> step1(ru * mv);
    for (std::size_t c = 0; c < mv; ++c) {
        const std::vector<double> col(levels.begin() + static_cast<std::ptrdiff_t>(c * mu),
                                      levels.begin() + static_cast<std::ptrdiff_t>((c + 1) * mu));
        const std::vector<double> fine = refinedSamples(col, factor);
        std::copy(fine.begin(), fine.end(), step1.begin() + static_cast<std::ptrdiff_t>(c * ru));
    }
    // Then along v: every row of that.
    std::vector<double> R(ru * rv);
    for (std::size_t r = 0; r < ru; ++r) {
        std::vector<double> row(mv);
        for (std::size_t c = 0; c < mv; ++c) row[c] = step1[c * ru + r];
        const std::vector<double> fine = mv > 1 ? refinedSamples(row, factor) : std::vector<double>(rv, row[0]);
        for (std::size_t c = 0; c < rv; ++c) R[c * ru + r] = fine[c];
    }
    return RefinedMap{Value::fromColumnMajor(ru, rv, std::move(R)), Value::row(platform::linspace(v1, v2, double(rv))),
                      Value::row(platform::linspace(u1, u2, double(ru)))};
}

namespace detail {

void runPlotAllLocal(const std::string& local, const Args& a) {
    Args args(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(a.size(), 3)));
    while (args.size() < 3) args.emplace_back(Value::zeros(0, 0));
    platform::functions().call("plot_all/" + local, 0, args);
}

void registerAppearance(platform::FunctionTable& table) {
    addPlotAllLocal(table, "popupmenu_colorfondo_Callback", popupmenu_colorfondo_Callback);
    // The check boxes are another face of the Box and Grid menu items.
    addPlotAllLocal(table, "checkbox_box_Callback", [](const Args& a) { runPlotAllLocal("tag_box_Callback", a); });
    addPlotAllLocal(table, "checkbox_grid_Callback", [](const Args& a) { runPlotAllLocal("tag_grid_Callback", a); });
    addPlotAllLocal(table, "radiobutton_contour_Callback",
                    [](const Args& a) { runPlotAllLocal("tag_graphics_Callback", a); });
    addPlotAllLocal(table, "Interpolate_Callback", Interpolate_Callback);
    for (const char* name : {"tag_graphics_CreateFcn", "tag_display_CreateFcn", "t_zeros_CreateFcn"})
        addPlotAllLocal(table, name, whiteOnPc);
    for (const char* name : {"t_EL_CreateFcn", "t_AZ_CreateFcn"}) addPlotAllLocal(table, name, lightGrey);
    for (const char* name :
         {"Tag_mgraphics_Callback", "tag_g1_Callback", "tag_g2_Callback", "tag_settings_Callback",
          "Untitled_13_Callback", "Surfaces__Callback", "togglebutton1_Callback", "edit4_Callback", "edit5_Callback",
          "radiobutton6_Callback", "edit6_Callback", "edit7_Callback", "radiobutton7_Callback", "V_target_Callback",
          "V_feed_Callback", "Name_plot_Callback", "pushbutton11_Callback", "pushbutton12_Callback",
          "pushbutton13_Callback", "pushbutton15_Callback", "tag_ceros_Callback", "t_zeros_Callback"})
        addPlotAllLocal(table, name, [](const Args&) {});
    {
        platform::FunctionEntry e{"plot_all/reset_display", 0, 0, [](int, const Args&) {
                                      reset_display();
                                      return Results{};
                                  }};
        e.line = plotAllLocalLine("reset_display");
        table.add(std::move(e));
        platform::FunctionEntry c{"plot_all/currenthandles", 0, 2,
                                  [](int nargout, const Args&) { return currenthandlesResults(nargout); }};
        c.line = plotAllLocalLine("currenthandles");
        table.add(std::move(c));
    }
}

} // namespace detail

void registerViewTools(platform::FunctionTable& table) {
    detail::registerRotation(table);
    detail::registerAppearance(table);
    detail::registerCursors(table);
}

} // namespace graphics
