/*
 * Checks how text and numbers turn into colours: plot line specifications, colour names, the jet
 * colormap and the step from a scalar to a colormap row. The parsers answer unusable input with an
 * empty optional. NaN gets no row and no colour.
 */
#include "platform/render/color.hpp"

#include <gtest/gtest.h>

using namespace platform::render;

TEST(LineSpec, TheSpecificationsThePlotsWrite) {
    struct Case {
        const char* lineSpec;
        std::optional<Rgb> color;
        std::optional<LineStyle> style;
        std::optional<Marker> marker;
    };
    const Rgb b{0, 0, 1}, r{1, 0, 0}, g{0, 1, 0};
    // A part that is not written stays empty. Colour and marker may come in either order (bo, ob),
    // and -. is one style, not a dash and a point marker.
    const Case cases[] = {
        {"b", b, {}, {}},
        {"r-.", r, LineStyle::DashDot, {}},
        {"g:", g, LineStyle::Dot, {}},
        {"g--", g, LineStyle::Dash, {}},
        {"bo", b, {}, Marker::Circle},
        {"ob", b, {}, Marker::Circle},
        {"xr", r, {}, Marker::XMark},
        {"*r", r, {}, Marker::Star},
        {"r*", r, {}, Marker::Star},
        {".", {}, {}, Marker::Point},
        {"r", r, {}, {}},
        {"-", {}, LineStyle::Solid, {}},
        {"k-o", Rgb{0, 0, 0}, LineStyle::Solid, Marker::Circle},
        {"", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto s = parseLineSpec(c.lineSpec);
        ASSERT_TRUE(s) << c.lineSpec;
        EXPECT_EQ(s->color.has_value(), c.color.has_value()) << c.lineSpec;
        if (s->color && c.color) {
            EXPECT_EQ(*s->color, *c.color) << c.lineSpec;
        }
        EXPECT_EQ(s->lineStyle, c.style) << c.lineSpec;
        EXPECT_EQ(s->marker, c.marker) << c.lineSpec;
    }
}

TEST(LineSpec, RejectsWhatIsNotASpecification) {
    // A kind may appear only once: rr repeats the colour, o* the marker, --: the style.
    for (const char* bad : {"q", "rr", "o*", "--:", "red", "b-z"}) EXPECT_FALSE(parseLineSpec(bad)) << bad;
}

TEST(ColorName, LettersNamesAnyCaseAndNone) {
    // The outer optional says whether the name is known, the inner one whether it stands for a
    // colour; "none" is known but holds no colour.
    EXPECT_EQ(**parseColorName("Black"), Rgb(0, 0, 0));
    EXPECT_EQ(**parseColorName("cyan"), Rgb(0, 1, 1));
    EXPECT_EQ(**parseColorName("WHITE"), Rgb(1, 1, 1));
    EXPECT_EQ(**parseColorName("r"), Rgb(1, 0, 0));
    const auto none = parseColorName("none");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(parseColorName("purple"));
}

TEST(Colormap, JetRunsFromDarkBlueToDarkRed) {
    const Eigen::MatrixXd m = jetColormap();
    ASSERT_EQ(m.rows(), 64);
    EXPECT_LT(m(0, 0), 0.1);
    EXPECT_GT(m(0, 2), 0.45);
    EXPECT_LT(m(0, 2), 0.7); // dark, not full blue
    EXPECT_GT(m(63, 0), 0.45);
    EXPECT_LT(m(63, 0), 0.7);
    EXPECT_LT(m(63, 2), 0.1);
    // Cyan before the middle, yellow after it.
    EXPECT_GT(m(24, 1), 0.9);
    EXPECT_GT(m(24, 2), 0.9);
    EXPECT_GT(m(40, 0), 0.9);
    EXPECT_GT(m(40, 1), 0.9);
    EXPECT_TRUE((m.array() >= 0).all() && (m.array() <= 1).all());
}

TEST(Colormap, ScalarsFallIntoEqualBins) {
    EXPECT_EQ(colormapIndex(0, 0, 1, 64), 0);
    EXPECT_EQ(colormapIndex(1, 0, 1, 64), 63);
    EXPECT_EQ(colormapIndex(-5, 0, 1, 64), 0);
    EXPECT_EQ(colormapIndex(5, 0, 1, 64), 63);
    // 0.5 * 64 is bin 32 and 0.49 * 64 = 31.36 falls to 31; the upper limit would give 64 and is
    // held at 63.
    EXPECT_EQ(colormapIndex(0.5, 0, 1, 64), 32);
    EXPECT_EQ(colormapIndex(0.49, 0, 1, 64), 31);
    EXPECT_EQ(colormapIndex(NAN, 0, 1, 64), -1);
    EXPECT_FALSE(mapScalar(NAN, {0, 1}, jetColormap()));
}
