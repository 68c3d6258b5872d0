#include "fixture.hpp"

#include <functional>

#include "graphics/geometry_plots.hpp"

using namespace graphicstest;

namespace {

TEST_F(GraphicsTest, GeometryDrawsEverySurfaceAndFeedMarkers) {
    geometry(*this, 3, 2);
    open();
    auto patches = ofType(axes(), "patch");
    ASSERT_EQ(patches.size(), 3u);
    // "All" draws the last surface first (children list the newest first);
    // nodes (x, y, z) land at (y, z, x).
    EXPECT_EQ(g::get(patches[2], "Vertices")(1, 3), 3);
    EXPECT_EQ(g::get(patches[1], "Vertices")(1, 3), 1);
    EXPECT_EQ(g::get(patches[0], "Vertices")(1, 3), 2);
    EXPECT_EQ(g::get(patches[0], "Vertices")(1, 1), -1);
    EXPECT_EQ(g::get(patches[0], "Faces").cols(), 3u);
    EXPECT_EQ(str("text_superficie"), "Nº surfaces:3");
    EXPECT_TRUE(ofType(axes(), "line").empty());
    set("tag_show_feed", "Value", Value(1.0));
    set("tag_view_target", "Value", Value(1.0));
    click("tag_show_feed", "i_sour_Callback");
    // Two sources: circle, three axis lines and the aim line each.
    EXPECT_EQ(ofType(axes(), "line").size(), 10u);
    set("i_sour", "Value", Value(3.0));
    set("i_surf", "Value", Value(2.0));
    click("i_surf", "i_surf_Callback");
    EXPECT_EQ(ofType(axes(), "line").size(), 5u);
    patches = ofType(axes(), "patch");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(g::get(patches[0], "Vertices")(1, 3), 1);
    EXPECT_EQ(g::get(axes(), "Color"), Value::row({0.741, 0.855, 0.867}));
}

TEST_F(GraphicsTest, FedSurfaceColoursTrianglesByLevel) {
    // A far-field cut first leaves its limits behind as manual limits.
    computed(3, farRecord(1, {0, 0, 1, -90, 90, 5}, Value::zeros(5, 4)));
    geometry(*this, 2, 2);
    open();
    setMain("tag_plot", "Value", Value(2.0));
    open();
    // The squares (plot z from 1 to 2) must lie inside the new limits.
    const Value zl = g::get(axes(), "ZLim");
    EXPECT_LE(zl(1), 1);
    EXPECT_GE(zl(2), 2);
    const auto patches = ofType(axes(), "patch");
    ASSERT_EQ(patches.size(), 2u);
    const Value L = g::get(patches[0], "FaceVertexCData");
    ASSERT_EQ(L.numel(), 8u);
    EXPECT_NEAR(L(8), 0, 1e-12);
    EXPECT_NEAR(L(1), -18.0618, 1e-3);
    EXPECT_EQ(g::findobj({g::findobj("Tag", Value("figure1")), Value("Tag"), Value("Colorbar1")}).numel(), 1u);
    EXPECT_EQ(g::get(axes(), "Color"), Value::row({1, 1, 1}));
}

TEST_F(GraphicsTest, FedSurfaceOfAllSourcesShowsTheirCoherentSum) {
    geometry(*this, 1, 2);
    // Source 2 out of phase with source 1: h1 = r, h2 = -(9 - r) / 2 on
    // triangle r, so the sum 1.5 r - 4.5 vanishes on triangle 3.
    Value data = getMain("surfacedata", "UserData");
    Value incident = data.cell(3);
    Value h2 = Value::complexZeros(8, 3);
    for (std::size_t r = 1; r <= 8; ++r) h2.set(r, 1, platform::cdouble(-(9.0 - double(r)) / 2, 0));
    incident.setCell(platform::Dims{1, 2, 1}, h2);
    data.setCell(3, incident);
    setMain("surfacedata", "UserData", data);
    setMain("tag_plot", "Value", Value(2.0));
    open();
    struct Case {
        double source; // i_sour entry: 1 all, k + 1 source k
        std::function<double(double)> field;
    };
    const Case cases[] = {{1, [](double r) { return std::abs(1.5 * r - 4.5); }},
                          {2, [](double r) { return r; }},
                          {3, [](double r) { return (9 - r) / 2; }}};
    for (const Case& c : cases) {
        set("i_sour", "Value", Value(c.source));
        click("i_sour", "i_sour_Callback");
        const auto patches = ofType(axes(), "patch");
        ASSERT_EQ(patches.size(), 1u);
        const Value L = g::get(patches[0], "FaceVertexCData");
        ASSERT_EQ(L.numel(), 8u);
        double strongest = 0;
        for (double r = 1; r <= 8; ++r) strongest = std::max(strongest, c.field(r));
        for (std::size_t r = 1; r <= 8; ++r) {
            const double level = c.field(double(r)) > 0 ? 20 * std::log10(c.field(double(r)) / strongest) : -1e9;
            EXPECT_NEAR(L(r), std::max(level, -20.0), 1e-9) << "entry " << c.source << ", triangle " << r;
        }
    }
}

TEST(GetHfield2plot, LevelsClipAndScaleToTheStrongest) {
    Value h = Value::complexZeros(4, 3);
    h.set(1, 1, platform::cdouble(1, 0));
    h.set(2, 2, platform::cdouble(0, 1));
    h.set(3, 3, platform::cdouble(-0.1, 0));
    const Value L = graphics::get_hfield2plot(h);
    EXPECT_EQ(L, Value::column({0, 0, -20, -20}));
    EXPECT_EQ(graphics::get_hfield2plot(Value::complexZeros(2, 3)), Value::column({-20, -20}));
    EXPECT_TRUE(graphics::get_hfield2plot(Value::complexZeros(0, 3)).isEmpty());
}

} // namespace
