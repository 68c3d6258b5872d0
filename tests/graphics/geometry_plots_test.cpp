#include "fixture.hpp"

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
