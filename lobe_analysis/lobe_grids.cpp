// The grid and plane recipes of the lobe plots: far-field u-v and
// X-symmetry grids as 3-D surface, 3-D polar pattern, contour map or
// sphere; near-field planes as 3-D surface, the plane among the reflectors
// or a labelled contour map.
#include "lobe_analysis/lobe_drawing.hpp"

#include "graphics/geometry_plots.hpp"
#include "graphics/plot_all.hpp"
#include "graphics/plot_pieces.hpp"

#include "platform/builtins.hpp"
#include "platform/render/plotting.hpp"

#include <cmath>

namespace lobe_analysis::detail {

namespace g = platform::graphics;
namespace p = platform::plotting;

namespace {

constexpr double kDeg = 0.017453292519943295;

// The node counts of a grid whose values fill it; nullopt when the counts
// are not whole or the curves have another number of values.
std::optional<std::pair<std::size_t, std::size_t>> gridCounts(const LobeScene& s) {
    const double n = double(s.cop.size());
    if (!(s.nu >= 1 && s.nu <= n) || !(s.nv >= 1 && s.nv <= n) || s.nu != std::floor(s.nu) ||
        s.nv != std::floor(s.nv))
        return std::nullopt;
    const auto a = std::size_t(s.nu), b = std::size_t(s.nv);
    if (a * b != s.cop.size() || a * b != s.xtp.size()) return std::nullopt;
    return std::pair{a, b};
}

// A grid of one row is a line of samples: drawn as a cut along it (the
// curve record's abscissa rule picks that row's range).
bool drawnAsLine(LobeScene& s) {
    const auto counts = gridCounts(s);
    if (!counts || (counts->first >= 2 && counts->second >= 2)) return false;
    drawLobeCut(s);
    return true;
}

// The levels as a matrix with the samples of both axes; nullopt when the
// curves do not fill the grid (nothing is drawn then but the maxima).
struct LevelGrid {
    Value E, u, v;
};
std::optional<LevelGrid> levelGrid(const LobeScene& s, bool secondFastest) {
    const auto counts = gridCounts(s);
    if (!counts) return std::nullopt;
    const auto [nu, nv] = *counts;
    // Far grids run u fastest (a column per v); planes their second axis.
    return LevelGrid{secondFastest ? Value::fromColumnMajor(nv, nu, s.cop) : Value::fromColumnMajor(nu, nv, s.cop),
                     Value::row(platform::linspace(s.u1, s.u2, s.nu)), Value::row(platform::linspace(s.v1, s.v2, s.nv))};
}

void viewAt(const LobeScene& s) {
    p::axis(s.ax, {Value("normal")});
    p::axis(s.ax, {Value("auto")});
    p::view(s.ax, {Value::row({s.az, s.el})});
}

// Columns of `P` taken in the order given (1-based).
Value columns(const Value& P, std::size_t a, std::size_t b, std::size_t c) {
    const std::size_t n = P.rows();
    std::vector<double> out(3 * n);
    const std::size_t from[3] = {a, b, c};
    for (std::size_t k = 0; k < 3; ++k)
        std::copy_n(P.real().begin() + std::ptrdiff_t((from[k] - 1) * n), n, out.begin() + std::ptrdiff_t(k * n));
    return Value::fromColumnMajor(n, 3, out);
}

// The reflectors of the geometry record, in the same display order as the
// field plane, each from its own nodes.
void reflectors(Handle ax) {
    const Value data = getMain("surfacedata", "UserData");
    const Value surface = element(data, 1);
    const double count = number(element(data, 2));
    for (std::size_t i = 1; double(i) <= count; ++i) {
        const Value& node = graphics::surfaceCell(surface, i, 6);
        const Value& triangle = graphics::surfaceCell(surface, i, 7);
        if (!node.isNumeric() || !triangle.isNumeric() || node.cols() < 3 || triangle.cols() < 3) continue;
        p::patch(ax, {Value("Vertices"), graphics::displayOrder(node), Value("Faces"),
                      graphics::firstThreeColumns(triangle), Value("FaceVertexCData"), Value(0.2), Value("FaceColor"),
                      Value("flat"), Value("EdgeColor"), Value("Black"), Value("FaceAlpha"), Value(1.0), Value("Tag"),
                      Value("srr3d")});
    }
}

} // namespace

void drawFarGrid(LobeScene& s) {
    if (drawnAsLine(s)) return;
    const Handle ax = s.ax;
    const bool uv = s.cut == 3;
    if (const auto grid = levelGrid(s, false)) {
        const Value &E = grid->E, &u = grid->u, &v = grid->v;
        switch (s.type) {
        case kSurface:
            p::surfc(ax, v, u, E);
            viewAt(s);
            graphics::enable_colorbar(ax);
            break;
        case kContour: {
            const p::ContourResult r = p::contour(ax, v, u, E);
            if (!uv) p::clabel(r.c, Value(r.h));
            graphics::enable_colorbar(ax);
            if (!uv) viewAt(s);
            break;
        }
        case kSphere:
        case kPolar: {
            const graphics::Mesh m =
                uv ? graphics::circular(s.u1, s.u2, s.nu, s.v1, s.v2, s.nv)
                   : graphics::spherical(s.v1 * kDeg, s.v2 * kDeg, s.nv, s.u1 * kDeg, s.u2 * kDeg, s.nu);
            const std::vector<double> radius =
                s.type == kPolar ? graphics::normalisedRadius(s.cop) : std::vector<double>(s.cop.size(), 1.0);
            graphics::fieldPatch(ax, graphics::displayOrder(m.P, radius), graphics::firstThreeColumns(m.T), s.cop,
                                 "fig3d");
            viewAt(s);
            graphics::enable_colorbar(ax);
            if (s.type == kSphere) p::axis(ax, {Value("equal")});
            break;
        }
        case kNoType: break;
        }
        p::grid(ax, "on");
    }
    gridMaxima(s);
}

void drawNearPlane(LobeScene& s) {
    if (drawnAsLine(s)) return;
    const Handle ax = s.ax;
    if (const auto grid = levelGrid(s, true)) {
        const Value &E = grid->E, &u = grid->u, &v = grid->v;
        switch (s.type) {
        case kSurface: p::surfc(ax, u, v, E); break;
        case kContour: {
            const p::ContourResult r = p::contour(ax, u, v, E);
            p::clabel(r.c, Value(r.h));
            break;
        }
        case kSphere:
        case kPolar: {
            const graphics::Mesh m = graphics::plane(s.u1, s.u2, s.nu, s.v1, s.v2, s.nv, s.w2);
            // Plane coordinates back to model (x, y, z).
            const Value model = s.cut == 5 ? columns(m.P, 1, 3, 2) : s.cut == 6 ? columns(m.P, 3, 1, 2) : m.P;
            // Only this plot's own field patch: the graphics window's and the
            // other lobe picture's stay.
            const Value old = g::findobj({Value(ax), Value("Tag"), Value("fig3d")});
            if (old.numel() > 0) g::deleteObjects(old);
            graphics::fieldPatch(ax, graphics::displayOrder(model), graphics::firstThreeColumns(m.T), s.cop,
                                 "fig3d");
            reflectors(ax);
            p::axis(ax, {Value("equal")});
            break;
        }
        case kNoType: break;
        }
        graphics::enable_colorbar(ax);
        p::grid(ax, "on");
    }
    gridMaxima(s);
}

} // namespace lobe_analysis::detail
