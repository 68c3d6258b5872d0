// Pictures of the lobe window with one result of each kind drawn, kept in
// TOVRA_PLOT_DIR (where it is set) for a look by eye.
#include "lobe_plots_fixture.hpp"

#include "platform/render/paint/painter.hpp"

#include "../support/gui_environment.hpp"

#include <QImage>

#include <cstdlib>
#include <set>

// Shows eleven combinations of record, plot type and magnitude or phase in the lobe window and
// checks that each picture has a plot in it. Each shot sets the plot type and title, shows a
// record, switches to phase where asked, and hands the window to the fixture's shoot, which
// renders it, samples its colours and may save it. The dish is stored in the main window before
// the first shot, so the loop runs with it in place. A last shot renders the separate export
// figure. Leaks reported from libfontconfig are suppressed so that they do not fail a run under
// LeakSanitizer.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace lobetest;

namespace {

// The picture kept for a look by eye in TOVRA_PLOT_DIR, where that names a
// folder; else none is written, so that a run leaves nothing behind.
void keepForALook(const QImage& img, const std::string& name) {
    if (const char* dir = std::getenv("TOVRA_PLOT_DIR"); dir && *dir)
        platform::render::savePng(img, std::string(dir) + "/" + name + ".png");
}

// A dish of radius 1 around the antenna axis (model x), its vertex at x = 0.
Value dish() {
    std::vector<double> nodes, tris;
    const int rings = 6, spokes = 16;
    nodes.insert(nodes.end(), {0, 0, 0});
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < spokes; ++s) {
            const double rho = double(r) / rings, phi = 2 * std::numbers::pi * s / spokes;
            // With x = rho * rho / 2 the rim, at rho = 1, lies at x = 0.5.
            nodes.insert(nodes.end(), {rho * rho / 2, rho * std::cos(phi), rho * std::sin(phi)});
        }
    // Node numbers count from 1, the vertex being 1 and ring r starting at 2 + (r - 1) * 16. The
    // modulo closes a ring: node(1, 16) is node(1, 0), which is 2. The last node, node(6, 15), is
    // 97.
    auto node = [&](int r, int s) { return r == 0 ? 1.0 : double(2 + (r - 1) * spokes + (s % spokes)); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < spokes; ++s) {
            tris.insert(tris.end(), {node(r, s), node(r + 1, s), node(r + 1, s + 1)});
            // At the vertex both inner corners are node 1, so a second triangle there would have
            // no area; the other rings need two per spoke.
            if (r > 0) tris.insert(tris.end(), {node(r, s), node(r + 1, s + 1), node(r, s + 1)});
        }
    auto rows = [](const std::vector<double>& flat) {
        const std::size_t n = flat.size() / 3;
        std::vector<double> cm(flat.size());
        // The flat list runs point by point while the matrix is stored column by column, so
        // coordinate c of point k moves from 3k + c to c * n + k.
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t c = 0; c < 3; ++c) cm[c * n + k] = flat[3 * k + c];
        return Value::fromColumnMajor(n, 3, cm);
    };
    Value surface = Value::cellArray(1, 7);
    surface.setCell(1, 6, rows(nodes));
    surface.setCell(1, 7, rows(tris));
    Value data = Value::cellArray(1, 3);
    data.setCell(1, surface);
    data.setCell(2, Value(1.0));
    return data;
}

class LobeRenderTest : public LobePlotsTest {
protected:
    // The window's picture, with a plot area that is not blank.
    void shoot(Handle fig, const std::string& name) {
        // A null image ends only this helper, not the test that called it.
        const QImage img = platform::render::renderFigureObject(fig);
        ASSERT_FALSE(img.isNull());
        std::set<QRgb> colours;
        // Every third pixel of the upper left part is sampled; a blank area would give a few
        // colours, a drawn plot gives more than ten.
        for (int y = img.height() / 20; y < img.height() / 2; y += 3)
            for (int x = img.width() / 10; x < img.width() / 2; x += 3) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 10u) << name;
        keepForALook(img, "lobe_" + name);
    }
};

TEST_F(LobeRenderTest, ARepresentativeSetOfKindsAndTypesRenders) {
    setMain("surfacedata", "UserData", dish());
    struct Shot {
        const char* name;
        std::function<Value()> make;
        lobe_analysis::PlotType type;
        bool phase;
    };
    const std::vector<Shot> shots{
        {"far_phi_cut", phiCut, lobe_analysis::kPolar, false},
        {"far_theta_cut_phase", thetaCut, lobe_analysis::kPolar, true},
        {"uv_surface", [] { return uvGrid(); }, lobe_analysis::kSurface, false},
        {"uv_polar", [] { return uvGrid(); }, lobe_analysis::kPolar, false},
        {"uv_contour", [] { return uvGrid(); }, lobe_analysis::kContour, false},
        {"xsym_sphere", xGrid, lobe_analysis::kSphere, false},
        {"xsym_contour", xGrid, lobe_analysis::kContour, false},
        {"near_y_axis", [] { return nearAxis(1); }, lobe_analysis::kPolar, false},
        {"near_xy_plane_among_reflectors", [] { return nearPlane(4); }, lobe_analysis::kPolar, false},
        {"near_xz_contour", [] { return nearPlane(5); }, lobe_analysis::kContour, false},
        {"near_yz_surface_phase", [] { return nearPlane(6); }, lobe_analysis::kSurface, true},
    };
    for (const Shot& s : shots) {
        choose(s.type);
        set("text_lobe_analysis", "String", Value(s.name));
        show(s.make());
        if (s.phase) {
            ASSERT_TRUE(press("radiophase_l"));
        }
        shoot(window(), s.name);
        // The switch stays as it was left, so magnitude is chosen again before the next shot.
        if (s.phase) {
            ASSERT_TRUE(press("radiomag_l"));
        }
    }
    set("togglebutton_export", "Value", Value(1.0));
    redraw();
    // The export picture is a figure of its own, found by its tag after the redraw.
    shoot(g::findobj("Tag", Value("Picture_Lobe"))(1), "export_picture");
}

} // namespace
