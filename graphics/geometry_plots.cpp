/*
 * Draws the reflecting surfaces as triangle meshes, with their feeds, either in plain colour or
 * coloured by the strength of the incident field. Surfaces and incident fields come from the main
 * window's `surfacedata`, feeds from `feeddata`, and this window's menus choose which surface and
 * source to show. plot_feeds adds to the current axes and leaves hold on, so both surface plots
 * can call it in the middle of their own drawing. Field colours are painted only after
 * fieldsMatchSurfaces has confirmed that the fields fit the triangles.
 */
#include "graphics/common.hpp"
#include "graphics/geometry_plots.hpp"
#include "graphics/plot_all.hpp"
#include "graphics/plot_pieces.hpp"

#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>

namespace graphics {

using namespace detail;
namespace g = platform::graphics;
namespace p = platform::plotting;

namespace {

// Field of source `s` on surface `j`, both counted from 1. An absent entry gives a shared empty
// value, so a reference can be returned in each case; otherwise it points into `incident`, which
// must stay alive while it is used.
const Value& incidentCell(const Value& incident, std::size_t j, std::size_t s) {
    static const Value empty = Value::zeros(0, 0);
    if (!incident.isCell()) return empty;
    const auto& d = incident.dims();
    if (d.size() < 2 || d[0] < j || d[1] < s) return empty;
    if (d.size() == 2) return incident.cell(j, s);
    // A cell array with more than two dimensions is read on its first page.
    return incident.cell(platform::Dims{j, s, 1});
}

Handle separateFigure() {
    const Handle fig = g::figure({Value("Tag"), Value("plotsurfaces")});
    g::set(fig, "Renderer", Value("zbuffer"));
    const Value names = getOwn("tag_graphics", "String");
    const auto i = static_cast<std::size_t>(number(getOwn("tag_graphics", "Value"), 1));
    const Value name = names.isCell() && i >= 1 && i <= names.numel() ? names.cell(i) : Value(" ");
    g::set(g::findobj("Tag", Value("plotsurfaces")), "Name", name);
    p::view(g::gca(), {Value::row({number(getOwn("t_AZ", "Value")), number(getOwn("t_EL", "Value"))})});
    return fig;
}

} // namespace

// Sources count from 1 and take ten cells each, after ten leading ones: source 1 uses cells 11 and
// 13, source 2 cells 21 and 23. A source without a complete entry draws nothing, though hold is
// already on by then.
void plot_feeds(double source) {
    const Handle ax = currentAxes();
    const bool showFeed = getOwn("tag_show_feed", "Value").isTrue();
    const bool showTarget = getOwn("tag_view_target", "Value").isTrue();
    const Value A = surfaceCell(element(gui::mainGet("surfacedata", "UserData"), 1), 1, 2);
    const Value d = element(gui::mainGet("feeddata", "UserData"), 11);
    p::hold(ax, "on");
    const auto i = static_cast<std::size_t>(source);
    if (!d.isCell() || d.numel() < 10 * i + 3) return;
    const Value F = d.cell(10 * i + 1), G = d.cell(10 * i + 3);
    if (F.numel() < 3) return;
    if (showFeed && A.numel() >= 9) {
        // Components are plotted in the order 2, 3, 1, here and in the lines below; changing one
        // alone would pull the feed away from its axes and target line.
        p::plot3(ax, {Value(F(2)), Value(F(3)), Value(F(1)), Value("bo"), Value("LineWidth"), Value(0.5)});
        const char* lineSpec[3] = {"r", "g", "b"};
        for (std::size_t k = 1; k <= 3; ++k) {
            // Column k of the first surface's matrix is one axis direction, drawn 0.15 long if it
            // has unit length. Column (0, 0, 1) thus gives a line from F along the plot's second
            // axis.
            const double e1 = 0.15 * A(1, k), e2 = 0.15 * A(2, k), e3 = 0.15 * A(3, k);
            p::plot3(ax, {Value::row({F(2), F(2) + e2}), Value::row({F(3), F(3) + e3}),
                          Value::row({F(1), F(1) + e1}), Value(lineSpec[k - 1])});
        }
    }
    if (showTarget && G.numel() >= 3)
        p::plot3(ax, {Value::row({F(2), G(2)}), Value::row({F(3), G(3)}), Value::row({F(1), G(1)}), Value("g--"),
                      Value("LineWidth"), Value(0.5), Value("Color"), Value::row({0.518, 0.514, 0.51})});
}

void plot_surfacefiles() {
    if (number(getOwn("tag_show", "Value")) != 0) separateFigure();
    const Handle ax = currentAxes();
    p::cla(ax);
    const Value data = gui::mainGet("surfacedata", "UserData");
    const Value surface = element(data, 1);
    const double nSurf = number(element(data, 2));
    const double nSour = number(element(gui::mainGet("feeddata", "UserData"), 12));
    setOwn("text_superficie", "String", Value("Nº surfaces:" + platform::num2str(nSurf)));
    // The first menu entry means all surfaces and becomes 0; entry 3 selects surface 2. The source
    // menu below keeps its offset, so there 1 means all and entry k is source k - 1.
    const int selection = static_cast<int>(number(getOwn("i_surf", "Value"), 1)) - 1;
    const int allSour = static_cast<int>(number(getOwn("i_sour", "Value"), 1));
    auto draw = [&](int k) {
        const Value& P = surfaceCell(surface, std::size_t(k), 6);
        const Value& T = surfaceCell(surface, std::size_t(k), 7);
        // A surface without three columns of vertices or of triangle corners is passed over and
        // the others are still drawn.
        if (P.cols() < 3 || T.cols() < 3) return;
        p::patch(ax, {Value("Vertices"), displayOrder(P), Value("Faces"), firstThreeColumns(T),
                      Value("FaceVertexCData"), Value::row({0.1, 0.1, 0.9}), Value("FaceColor"), Value("flat"),
                      Value("EdgeColor"), Value("cyan"), Value("EdgeAlpha"), Value(1.0), Value("FaceAlpha"),
                      Value(1.0)});
    };
    // With all surfaces selected the last one is drawn first and the loop below adds the rest, so
    // three surfaces come in the order 3, 1, 2, each once.
    const int first = selection == 0 ? static_cast<int>(nSurf) : selection;
    draw(first);
    p::hold(ax, "on");
    if (selection == 0)
        for (int k = 1; k < static_cast<int>(nSurf); ++k) draw(k);
    if (allSour == 1) {
        for (int j = 1; j <= static_cast<int>(nSour); ++j) plot_feeds(j);
    } else {
        plot_feeds(allSour - 1);
    }
    p::hold(ax, "on");
    p::axis(ax, {Value("square")});
    p::axis(ax, {Value("equal")});
    p::hold(ax, "off");
    g::set(ax, "Color", Value::row({0.741, 0.855, 0.867}));
    for (const char* c : {"XColor", "YColor", "ZColor"}) g::set(ax, c, Value::row({0.502, 0.502, 0.502}));
    p::view(ax, {Value::row({number(getOwn("t_AZ", "Value")), number(getOwn("t_EL", "Value"))})});
    p::axis(ax, {Value("equal")});
}

// Turns each row of complex components into its total magnitude in dB below the largest row, cut
// off at -20. Half the maximum gives about -6, a tenth gives -20, and so does anything weaker.
Value get_hfield2plot(const Value& Hi) {
    const std::size_t m = Hi.rows();
    std::vector<double> a(m);
    for (std::size_t r = 1; r <= m; ++r) {
        const double h1 = std::abs(Hi.complexAt(r, 1)), h2 = std::abs(Hi.complexAt(r, 2)),
                     h3 = std::abs(Hi.complexAt(r, 3));
        a[r - 1] = std::sqrt((h1 * h1 + h2 * h2) + h3 * h3);
    }
    const double amax = m ? *std::max_element(a.begin(), a.end()) : 0.0;
    std::vector<double> out(m);
    for (std::size_t k = 0; k < m; ++k) {
        // The lower bound keeps a zero row away from the logarithm of 0. If all rows are zero the
        // division gives NaN, which the next line turns into -20.
        const double level = 20 * std::log10(std::max(a[k], amax * 1e-6) / amax);
        out[k] = std::isnan(level) ? -20.0 : std::max(level, -20.0);
    }
    return Value::column(out);
}

bool fieldsMatchSurfaces() {
    const Value data = gui::mainGet("surfacedata", "UserData");
    const Value surface = element(data, 1);
    const Value incident = element(data, 3);
    const auto nSurf = static_cast<std::size_t>(number(element(data, 2)));
    const auto nSour = static_cast<std::size_t>(number(element(gui::mainGet("feeddata", "UserData"), 12)));
    // Without this the loops below would have nothing to reject and would report a match.
    if (nSurf == 0 || nSour == 0) return false;
    for (std::size_t j = 1; j <= nSurf; ++j) {
        const Value& T = surfaceCell(surface, j, 7);
        if (T.cols() < 3) return false;
        for (std::size_t s = 1; s <= nSour; ++s) {
            const Value& H = incidentCell(incident, j, s);
            // One row per triangle and three components are required for each pair of surface and
            // source. An absent field comes back empty and fails here too.
            if (!H.isNumeric() || H.rows() != T.rows() || H.cols() < 3) return false;
        }
    }
    return true;
}

void enable_colorbar() { enable_colorbar(currentAxes()); }
void enable_colorbar(Handle ax) { styledColorbar(ax, 0.025, "Colorbar1"); }

void plot_fsurface_i(Handle w) {
    const double code = number(gui::mainGet("g_configure", "Value"));
    const Value data = gui::mainGet("surfacedata", "UserData");
    p::cla(currentAxes());
    const Value incident = element(data, 3), surface = element(data, 1);
    const auto nSurf = static_cast<std::size_t>(number(element(data, 2)));
    const auto nSour = static_cast<std::size_t>(number(element(gui::mainGet("feeddata", "UserData"), 12)));
    if (number(getOwn("tag_show", "Value")) == 1) {
        separateFigure();
        // From here on `w` means the new window's axes, so the hiding below applies to them and
        // not to the caller's.
        w = g::gca();
    }
    if (code == 0 && g::isHandle(w)) g::set(w, "Visible", Value("off"));
    const auto surf = static_cast<std::size_t>(number(getOwn("i_surf", "Value"), 1));
    const auto sour = static_cast<std::size_t>(number(getOwn("i_sour", "Value"), 1));
    const Handle ax = currentAxes();
    p::hold(ax, "on");
    // Fields that do not belong to the drawn triangles are never painted.
    if (code > 0 && fieldsMatchSurfaces()) {
        // Menu entry 1 covers all surfaces; entry 3 gives the range 2..2. The loop also stops at
        // nSurf, in case the menu value is larger than the number of surfaces.
        const std::size_t from = surf == 1 ? 1 : surf - 1, to = surf == 1 ? nSurf : surf - 1;
        for (std::size_t j = from; j <= to && j <= nSurf; ++j) {
            Value H;
            if (sour > 1) {
                H = incidentCell(incident, j, sour - 1);
                plot_feeds(double(sour - 1));
            } else {
                H = incidentCell(incident, j, 1);
                plot_feeds(1);
                for (std::size_t i = 2; i <= nSour; ++i) {
                    const Value& Hi = incidentCell(incident, j, i);
                    // Sources are added as complex numbers before the magnitude is taken, so their
                    // phases count: two equal fields of opposite sign cancel. The row counts agree
                    // because fieldsMatchSurfaces checked both against the same triangles.
                    Value sum = Value::complexZeros(H.rows(), H.cols());
                    for (std::size_t r = 1; r <= H.rows(); ++r)
                        for (std::size_t c = 1; c <= H.cols(); ++c)
                            sum.set(r, c, H.complexAt(r, c) + Hi.complexAt(r, c));
                    H = sum;
                    plot_feeds(double(i));
                }
            }
            if (H.isEmpty()) continue;
            // Levels are relative to the maximum of this surface alone, so equal colours on two
            // surfaces need not mean equal field strength.
            const Value L = get_hfield2plot(H);
            p::hold(ax, "on");
            // The colour data holds one level per triangle, not per vertex, which is why the faces
            // are coloured flat.
            p::patch(ax, {Value("Vertices"), displayOrder(surfaceCell(surface, j, 6)), Value("Faces"),
                          firstThreeColumns(surfaceCell(surface, j, 7)), Value("FaceVertexCData"), L,
                          Value("FaceColor"), Value("flat"), Value("EdgeColor"), Value::row({0.29, 0.435, 0.51}),
                          Value("EdgeAlpha"), Value(1.0), Value("FaceAlpha"), Value(1.0)});
            enable_colorbar();
        }
    }
    p::view(ax, {Value::row({number(getOwn("t_AZ", "Value")), number(getOwn("t_EL", "Value"))})});
    p::axis(ax, {Value("equal")});
    g::set(currentAxes(), "Color", Value("white"));
}

} // namespace graphics
