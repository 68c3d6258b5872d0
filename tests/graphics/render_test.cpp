// Renders each far-field kind to an image, kept in TOVRA_PLOT_DIR (where it
// is set) for a look by eye.
#include "fixture.hpp"

#include "platform/graphics/events.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"

#include "../support/gui_environment.hpp"

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <set>

// Draws plots of made-up far-field, near-field and geometry data through the real painter and
// checks that the picture is not blank; the last test also presses and drags the drawn cursor
// marker. A four-column table goes into a record with farRecord, computed hands it over under its
// kind number, open draws the window, and shoot renders it and counts colours. Switches set for
// one picture stay set for the next in the same test, so the order of steps matters. The hook
// defined here is called by LeakSanitizer, which then ignores leaks that pass through
// libfontconfig.so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace graphicstest;

namespace {

// The picture kept for a look by eye in TOVRA_PLOT_DIR, where that names a
// folder; else none is written, so that a run leaves nothing behind.
void keepForALook(const QImage& img, const std::string& name) {
    // The null test comes before *dir is read, and an empty value counts as unset.
    if (const char* dir = std::getenv("TOVRA_PLOT_DIR"); dir && *dir)
        platform::render::savePng(img, std::string(dir) + "/" + name + ".png");
}

// Samples a round sin(r) / r beam on a square grid from lo to hi in both directions. nu and nv
// must each be at least 2, as the step divides by the count less one.
Value uvTable(std::size_t nu, std::size_t nv, double lo, double hi) {
    std::vector<double> t(4 * nu * nv);
    const std::size_t n = nu * nv;
    for (std::size_t j = 0; j < nv; ++j)
        for (std::size_t i = 0; i < nu; ++i) {
            const double u = lo + (hi - lo) * double(i) / double(nu - 1);
            const double v = lo + (hi - lo) * double(j) / double(nv - 1);
            const double r = std::hypot(u, v) * 12;
            // The centre can be a grid point (41 points from -0.5 to 0.5 give u = 0 at i = 20),
            // where sin(r) / r would be 0 / 0, so its limit of 1 is put in.
            const double s = r < 1e-9 ? 1 : std::sin(r) / r;
            // The first count runs fastest: with nu = 41, i = 2 and j = 1 give row 43.
            const std::size_t k = j * nu + i;
            // The floor of 1e-3 keeps log10 off zero at the nulls, so the level stays between 30 -
            // 60 = -30 and 30.
            t[k] = 30 + 20 * std::log10(std::max(std::abs(s), 1e-3));
            t[n + k] = 0;
            t[2 * n + k] = t[k] - 30;
            t[3 * n + k] = 0;
        }
    return Value::fromColumnMajor(n, 4, t);
}

class RenderTest : public GraphicsTest {
protected:
    // Renders the window and checks that the plot area is not blank.
    void shoot(const std::string& name) {
        const Handle f = g::findobj("Tag", Value("figure1"))(1);
        const QImage img = platform::render::renderFigureObject(f);
        ASSERT_FALSE(img.isNull());
        std::set<QRgb> colours;
        // Looks at every fourth pixel of the middle half, away from the side margins: an image 800
        // wide is read from x = 200 to 596.
        for (int y = 0; y < img.height(); y += 4)
            for (int x = img.width() / 4; x < img.width() * 3 / 4; x += 4) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 10u) << name;
        keepForALook(img, name);
    }
};

TEST_F(RenderTest, EveryFarFieldKindRenders) {
    computed(3, farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30.2)));
    setMain("tag_plot", "Value", Value(3.0));
    open();
    shoot("kind3_phi_cut");
    computed(4, farRecord(2, {0, 360, 181, 10, 10, 1}, lobeTable(range(-90, 90, 181), 20)));
    open();
    shoot("kind4_theta_cut");
    computed(5, farRecord(3, {-0.5, 0.5, 41, -0.5, 0.5, 41}, uvTable(41, 41, -0.5, 0.5)));
    open();
    shoot("kind5_uv_polar");
    set("radiobutton_contour", "Value", Value(1.0));
    click("radiobutton_contour", "radiobutton_contour_Callback");
    shoot("kind5_uv_contour");
    set("tag_3dview", "Value", Value(1.0));
    click("tag_3dview", "tag_3dview_Callback");
    shoot("kind5_uv_surface");
    set("tag_3dview", "Value", Value(0.0));
    Value x = farRecord(4, {0, 180, 37, 0, 90, 19}, uvTable(37, 19, -0.5, 0.5));
    computed(6, x);
    open();
    shoot("kind6_xsym_sphere");
}

TEST_F(RenderTest, NearFieldAndGeometryKindsRender) {
    std::vector<double> t(4 * 41);
    for (std::size_t k = 0; k < 41; ++k) {
        const double d = double(k) - 20;
        t[k] = -0.04 * d * d;
        t[41 + k] = 0.1 * double(k);
        t[82 + k] = -25 - 0.02 * d * d;
        t[123 + k] = 0;
    }
    Value cut = farRecord(1, {0, 0, 1, -0.5, 0.5, 41, 1, 1, 1}, Value::fromColumnMajor(41, 4, t));
    cut.setCell(3, Value::row({2, 1}));
    computed(7, cut);
    open();
    shoot("kind7_near_y");
    const std::size_t nx = 31, ny = 21, n = nx * ny;
    std::vector<double> p(4 * n);
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) {
            const double x = -1 + 2 * double(i) / double(nx - 1), y = -1 + 2 * double(j) / double(ny - 1);
            // Here the second count runs fastest, the other way round from uvTable: row i * 21 +
            // j. The level falls from 0 in the middle to -12 * 3 = -36 at the corners.
            p[i * ny + j] = -12 * (x * x + 2 * y * y);
            p[2 * n + i * ny + j] = -30;
        }
    Value plane = farRecord(4, {-1, 1, double(nx), -1, 1, double(ny), 0.5, 0.5, 1}, Value::fromColumnMajor(n, 4, p));
    plane.setCell(3, Value::row({2, 4}));
    computed(10, plane);
    open();
    set("tag_3dview", "Value", Value(1.0));
    click("tag_3dview", "tag_3dview_Callback");
    shoot("kind10_near_xy_surface");
    geometry(*this, 2, 2);
    set("tag_show_feed", "Value", Value(1.0));
    set("tag_view_target", "Value", Value(1.0));
    setMain("tag_plot", "Value", Value(1.0));
    open();
    shoot("kind1_geometry");
    setMain("tag_plot", "Value", Value(2.0));
    open();
    shoot("kind2_fed_surface");
}

// The cursor of a drawn cut is taken by a press on its marker, as the window
// is drawn: with the real point mapping and hit test, far and near cuts.
TEST_F(RenderTest, APressOnTheMarkerStartsTheCursorDrag) {
    namespace ev = platform::graphics::events;
    // Other tests put mappings of their own in the event layer.
    platform::render::connectPointer();
    std::vector<double> t(4 * 41);
    for (std::size_t k = 0; k < 41; ++k) {
        const double d = double(k) - 12;
        t[k] = -0.04 * d * d;
        t[41 + k] = -30;
        t[82 + k] = 0.1 * double(k);
        t[123 + k] = 0;
    }
    Value nearCut = farRecord(1, {0, 0, 1, -0.5, 0.5, 41, 1, 1, 1}, Value::fromColumnMajor(41, 4, t));
    nearCut.setCell(3, Value::row({2, 1}));
    struct Case {
        int kind;
        Value record;
    };
    for (const Case& c : {Case{3, farRecord(1, {0, 0, 1, -90, 90, 181}, lobeTable(range(-90, 90, 181), 30.2))},
                          Case{7, nearCut}}) {
        computed(c.kind, c.record);
        open();
        set("tag_crosspolar", "Value", Value(0.0));
        click("tag_crosspolar", "tag_crosspolar_Callback");
        const Handle fig = g::findobj("Tag", Value("figure1"))(1);
        ASSERT_FALSE(platform::render::renderFigureObject(fig).isNull());
        const Handle ax = axes();
        const Handle marker = g::findobj({Value(ax), Value("UserData"), Value("H_cop")})(1);
        const double mx = g::get(marker, "XData").scalar(), my = g::get(marker, "YData").scalar();
        // Pixel to data is linear on a 2-D cut: two probes give the map.
        auto probe = [&](double px, double py) {
            ev::mouseMove(fig, px, py);
            const Value cp = g::get(ax, "CurrentPoint");
            return std::make_pair(cp(1, 1), cp(1, 2));
        };
        set("dinamic", "Value", Value(0.0));
        // The readout is off by now, so these moves leave the marker where its position was read.
        // The probes are 400 pixels apart across and 300 down.
        const auto a = probe(400, 200), b = probe(800, 500);
        // Inverts the linear map: if the probes read x = -50 and 50, a marker at 0 lies at pixel
        // 400 + 50 / 100 * 400 = 600.
        const double px = 400 + (mx - a.first) / (b.first - a.first) * 400;
        const double py = 200 + (my - a.second) / (b.second - a.second) * 300;
        ev::mouseDown(fig, px, py);
        EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), "hot_point('cop')") << c.kind;
        // Dragged to the right the cursor follows.
        ev::mouseMove(fig, px + 150, py);
        EXPECT_GT(g::get(marker, "XData").scalar(), mx) << c.kind;
        ev::mouseUp(fig, px + 150, py);
        // The release must take the drag handler off again, or later moves would go on dragging
        // the cursor.
        EXPECT_NE(g::get(fig, "WindowButtonMotionFcn").str(), "hot_point('cop')") << c.kind;
    }
}

} // namespace
