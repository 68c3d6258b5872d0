// A designed reflector system exported surface by surface through the
// export window, loaded back through the file-surface window, radiates the
// same far field as the design itself.
#include "../geometry/file_surface_fixture.hpp"

#include "solver/set_farfield_array.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/acoplo.hpp"
#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/trian_surfaces.hpp"

#include "platform/eigen.hpp"
#include "platform/text.hpp"

#include "focus_feed.hpp"

#include <complex>

using namespace fsw_test;

namespace {

// Tests that a reflector mesh keeps its far field through a trip to text files and back. For an
// offset single reflector and then a Cassegrain pair, the test builds a meshed design, puts it in
// the project record, exports it through one window and reads it back through another. Nodes,
// triangles, feed points and aim points must then match exactly. Both records finally go through
// the same feed, current and far-field steps, and the complex fields are compared.
constexpr double kLambda = 1.0;

// An offset paraboloid (f = 7, aperture centre 6 off the axis, 8
// wavelengths wide), alone or with a Cassegrain subreflector.
Value designed(bool cassegrain) {
    geometry::SetParabolicInput p;
    p.f = 7;
    // Only the single reflector is offset; with the subreflector the main dish is centred, so hoff
    // is 0.
    p.hoff = cassegrain ? 0 : 6;
    p.dx = p.dy = 8;
    p.popreflector = cassegrain ? 3 : 2;
    geometry::TrianSurfacesInput mesh;
    mesh.focal = p.f;
    mesh.offset = p.hoff;
    mesh.sizex = p.dx;
    mesh.sizey = p.dy;
    mesh.nrings = 6;
    mesh.nringssub = 4;
    mesh.popsubreflector = 1;
    mesh.surfacedata = geometry::set_parabolic_core(p).surfacedata;
    if (cassegrain) {
        geometry::SetSubreflectorInput s;
        s.fs = 5;
        s.e = 2;
        s.type = "cass";
        s.focal = p.f;
        s.offset = p.hoff;
        s.sizex = p.dx;
        s.sizey = p.dy;
        // The subreflector is computed from the record that already holds the paraboloid, and its
        // result replaces that record before meshing, so this order matters.
        s.surfacedata = mesh.surfacedata;
        const auto r = geometry::set_subreflector_core(s);
        mesh.surfacedata = r.surfacedata;
        mesh.subreflector.datart = r.datart;
        mesh.subreflector.popsubreflector = r.popsubreflector;
        mesh.popsubreflector = r.popsubreflector;
    }
    return geometry::trian_surfaces_core(mesh).surfacedata;
}

// The co-polar and cross-polar fields of a phi = 0 cut (theta -10..10), as
// complex numbers from the driver's levels and phases.
Eigen::MatrixXcd farCut(const Value& record) {
    // The feed is rebuilt from the record's own first surface: feed point in column 1, aim point
    // in column 3, nodes in column 6. A wrong point after loading would therefore change the
    // field.
    const solver_test::FocusFeed lit = solver_test::focusFeed(record, kLambda);
    const Value surfacedata = solver::set_sumhfield(lit.surfacedata, lit.feeddata, {});
    solver::FarFieldInput in;
    in.cut = 1;
    // One phi sample at 0 and 41 theta samples from -10 to 10, so a step of 0.5 degrees.
    in.ranges = {0, 0, 1, -10, 10, 41};
    in.analysis = Value::cellRow({Value::row({-10, 10, -10, 10}), Value::eye(3)});
    in.surfacedata = surfacedata;
    in.feeddata = feed::acoplo_core(lit.feeddata).feeddata;
    in.feedKind = solver::kFeedCosq;
    const Eigen::MatrixXd t = platform::toMatrix(solver::set_farfield_array_core(in).analysis.cell(5));
    Eigen::MatrixXcd e(t.rows(), 2);
    // Columns 2c and 2c + 1 hold a level in dB and a phase in radians: 40 dB gives the amplitude
    // 10^(40/20) = 100. Column 0 of e is co-polar, column 1 cross-polar.
    for (Eigen::Index k = 0; k < t.rows(); ++k)
        for (int c = 0; c < 2; ++c) e(k, c) = std::polar(std::pow(10.0, t(k, 2 * c) / 20), t(k, 2 * c + 1));
    return e;
}

class RoundTrip : public SurfaceWindows {
protected:
    // Every surface of the project written with the export window.
    void exportAll(std::size_t n) {
        auto& t = platform::functions();
        t.call("save_surfaces", 0, {});
        t.call("set_save_surfaces", 0, {});
        const g::Handle fig = gui::openWindow("save_surfaces");
        for (std::size_t k = 1; k <= n; ++k) {
            g::events::type(gui::findInFigure(fig, "active_surface"), std::to_string(k));
            // The answer is queued before the press that asks for a file. The name has no
            // extension here but loadAll opens it with .txt, so the export has to add that.
            script.answerFile(dir / ("nodes" + std::to_string(k)));
            g::events::press(gui::findInFigure(fig, "b_savenodefile_main"));
            script.answerFile(dir / ("triangles" + std::to_string(k)));
            g::events::press(gui::findInFigure(fig, "b_savetrianglefile_main"));
        }
        g::events::press(gui::findInFigure(fig, "b_saveok_mainsub"));
    }
    void typePoint(const char* const tags[3], const Value& p) {
        // The points are later compared for equality, so the text must read back as the same
        // double.
        for (int i = 0; i < 3; ++i) type(tags[i], platform::shortestText(p(i + 1)));
    }
    // A new file geometry from those files, each surface with the design's
    // feed and aim points typed in.
    Value loadAll(const Value& design) {
        // Replaces the design in the project with a record of zero surfaces, so exportAll must
        // have run before this.
        stand.set("surfacedata", "UserData", Value::cellRow({Value(), Value(0.0), Value::cellRow({Value(), Value()})}));
        openNew();
        const Value surface = design.cell(1);
        const std::size_t n = static_cast<std::size_t>(design.cell(2).scalar());
        static const char* const feedTags[3] = {"e_openfeedx", "e_openfeedy", "e_openfeedz"};
        static const char* const targetTags[3] = {"e_opentargetx", "e_opentargety", "e_opentargetz"};
        for (std::size_t k = 1; k <= n; ++k) {
            // With n = 2 the order is surface 1, checkbox3, pushbutton6, surface 2, then OK; with
            // n = 1 neither extra control is pressed.
            if (k > 1) press("pushbutton6");
            typePoint(feedTags, surface.cell(k, 1));
            load("b_openode_1", dir / ("nodes" + std::to_string(k) + ".txt"));
            load("b_opentriangle_1", dir / ("triangles" + std::to_string(k) + ".txt"));
            typePoint(targetTags, surface.cell(k, 3));
            if (k < n) press("checkbox3");
        }
        press("b_ok_open");
        EXPECT_EQ(errorDialogs(), 0u) << lastError();
        return stand.get("surfacedata", "UserData");
    }
};

} // namespace

TEST_F(RoundTrip, ExportedSystemsLoadBackAndRadiateTheSameField) {
    // Both passes use the names nodes1 and triangles1, so the second export must replace the first
    // one's contents.
    for (bool cassegrain : {false, true}) {
        const Value design = designed(cassegrain);
        const std::size_t n = cassegrain ? 2 : 1;
        ASSERT_EQ(design.cell(2).scalar(), static_cast<double>(n));
        stand.set("surfacedata", "UserData", design);
        exportAll(n);
        const Value loaded = loadAll(design);
        ASSERT_EQ(loaded.cell(2).scalar(), static_cast<double>(n));
        for (std::size_t k = 1; k <= n; ++k) {
            EXPECT_EQ(loaded.cell(1).cell(k, 6), design.cell(1).cell(k, 6)) << "nodes of surface " << k;
            EXPECT_EQ(loaded.cell(1).cell(k, 7), design.cell(1).cell(k, 7)) << "triangles of surface " << k;
            EXPECT_EQ(loaded.cell(1).cell(k, 1), design.cell(1).cell(k, 1)) << "feed point of surface " << k;
            EXPECT_EQ(loaded.cell(1).cell(k, 3), design.cell(1).cell(k, 3)) << "aim point of surface " << k;
        }
        const Eigen::MatrixXcd a = farCut(design), b = farCut(loaded);
        const double peak = a.cwiseAbs().maxCoeff();
        // Two fields that are zero everywhere would otherwise agree and pass.
        ASSERT_GT(peak, 0);
        // The limit is scaled by the largest amplitude of either polarisation, because a
        // cross-polar value near zero has no useful relative error: a peak of 100 allows 1e-7
        // everywhere. This also covers cells the solver reads that were not compared above.
        EXPECT_LE((a - b).cwiseAbs().maxCoeff(), 1e-9 * peak) << (cassegrain ? "Cassegrain" : "offset single");
    }
}
