/*
 * Checks the line list that draws a reflector system in side view, and the functions that turn a
 * pointer position back into design values. sketch_parabolic takes a SketchInput and returns lines
 * with z in h and x in v, the main focus at the origin; lines with a button-down text are the drag
 * handles. The drag functions go the other way, from a position and the current values to a width,
 * focal length, distance, tilt or eccentricity, and give nothing where the position allows no
 * design. Dual systems take their raypath from set_subreflector_core, which ties the drawing to
 * the design.
 */
#include "geometry/sketch.hpp"
#include "geometry/sketch_drag.hpp"

#include "geometry/set_subreflector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace geometry;

namespace {

// The handles of a sketch by their button-down text.
std::map<std::string, std::pair<double, double>> handles(const std::vector<SketchLine>& lines) {
    // Two lines with the same text would share one entry, the later one winning, so the tests that
    // check the size of this map also catch a doubled handle.
    std::map<std::string, std::pair<double, double>> out;
    for (const SketchLine& l : lines)
        if (!l.buttonDown.empty()) out[l.buttonDown] = {l.h.at(0), l.v.at(0)};
    return out;
}

const SketchLine& withSpec(const std::vector<SketchLine>& lines, const std::string& lineSpec, int nth = 0) {
    // nth counts down on matching lines alone, because the && skips the decrement for other specs;
    // nth = 1 is thus the second match. The reference points into the caller's vector, which has
    // to outlive it.
    for (const SketchLine& l : lines)
        if (l.lineSpec == lineSpec && nth-- == 0) return l;
    throw std::runtime_error("no line " + lineSpec);
}

SketchInput dual(int type, double e, double tiltDeg = 0) {
    // The window's fields after set_subreflector with f 1, offset 0, sizes 1.
    SetSubreflectorInput in;
    // Focal length, offset and sizes are left at their defaults. The tilt is converted because the
    // design takes radians, while SketchInput keeps degrees.
    in.fs = 0.9;
    in.e = e;
    in.tilt = tiltDeg * 0.017453292519943295;
    in.type = std::string(subreflectorTypeName(static_cast<SubreflectorType>(type)));
    const SetSubreflectorResult r = set_subreflector_core(in);
    SketchInput s;
    s.type = type;
    s.interfocal = 0.9;
    s.eccen = e;
    s.raypath = r.raypath;
    s.tiltDeg = tiltDeg;
    return s;
}

} // namespace

TEST(Sketch, SingleParaboloid) {
    SketchInput in;
    in.focal = 1;
    in.offset = 2;
    in.sizex = 1;
    const auto lines = sketch_parabolic(in);
    ASSERT_EQ(lines.size(), 7u);
    const SketchLine& profile = lines[0];
    EXPECT_EQ(profile.lineSpec, "r");
    ASSERT_EQ(profile.v.size(), 51u);
    EXPECT_EQ(profile.v.front(), 1.5);
    EXPECT_EQ(profile.v.back(), 2.5);
    // This is z = x^2 / (4f) - f with f = 1, so the point at x = 2 lies level with the focus, at h
    // = 0.
    for (std::size_t k = 0; k < 51; ++k) EXPECT_DOUBLE_EQ(profile.h[k], -1 + profile.v[k] * profile.v[k] / 4);
    EXPECT_EQ(lines[1].lineSpec, "*r");
    EXPECT_EQ(lines[2].lineSpec, "or");
    // The edge rays meet at the focus.
    const SketchLine& rays = withSpec(lines, "g:");
    EXPECT_EQ(rays.h[1], 0.0);
    EXPECT_EQ(rays.v[1], 0.0);
    const auto hs = handles(lines);
    // A single reflector has the vertex and its two rim edges as handles; dual systems add the
    // feed and the subreflector vertex.
    ASSERT_EQ(hs.size(), 3u);
    EXPECT_EQ(hs.at(kHandleVertex), std::make_pair(-1.0, 0.0)) << "the vertex sits on the axis";
    EXPECT_EQ(hs.at(kHandleLowerEdge).second, 1.5);
    EXPECT_EQ(hs.at(kHandleUpperEdge).second, 2.5);
}

TEST(Sketch, DualSystemsDrawTheSubreflectorAndTheFeed) {
    for (const auto& [type, e] : std::vector<std::pair<int, double>>{{2, 2}, {3, 0.5}, {4, 2}, {5, 0.5}}) {
        SCOPED_TRACE(type);
        // The tilt has to suit the type: greg_inv needs its feed above the focus, and cass_inv is
        // kept on the axis because it soon fails when tilted.
        const SketchInput in = dual(type, e, type == 5 ? 180 : type == 4 ? 0 : 10);
        const auto lines = sketch_parabolic(in);
        const auto hs = handles(lines);
        ASSERT_EQ(hs.size(), 5u);
        const double t = in.tiltDeg * 0.017453292519943295;
        const double zf = -0.9 * std::cos(t), xf = -0.9 * std::sin(t);
        EXPECT_NEAR(hs.at(kHandleFeed).first, zf, 1e-15);
        EXPECT_NEAR(hs.at(kHandleFeed).second, xf, 1e-15);
        // Each edge ray goes rim edge, subreflector edge, feed, subreflector
        // edge, rim edge; each subreflector edge lies on the line from its
        // rim edge through the main focus.
        const SketchLine& rays = withSpec(lines, "g:");
        ASSERT_EQ(rays.h.size(), 5u);
        EXPECT_EQ(rays.h[2], zf);
        EXPECT_EQ(rays.v[2], xf);
        for (int k : {0, 4}) {
            const int s = k == 0 ? 1 : 3;
            // A zero cross product puts the rim edge, the subreflector edge and the origin on one
            // line.
            EXPECT_NEAR(rays.h[k] * rays.v[s] - rays.v[k] * rays.h[s], 0.0, 1e-12);
            // One path length from the aperture plane to the feed.
            const double path = -rays.h[k] + std::hypot(rays.h[s] - rays.h[k], rays.v[s] - rays.v[k]) +
                                std::hypot(zf - rays.h[s], xf - rays.v[s]);
            // For cass the rim edge at z = -0.9375 gives 0.9375 up to the aperture plane, 0.81835
            // to the subreflector and 0.69415 to the feed, together 2.45.
            EXPECT_NEAR(path, in.raypath, 1e-12);
        }
        // The vertex handle lies on the subreflector's axis at a = c / e from
        // the foci's midpoint.
        const auto [zv, xv] = hs.at(kHandleSubVertex);
        // With c = 0.45 this distance is 0.225 for e = 2 and 0.9 for e = 0.5.
        EXPECT_NEAR(std::hypot(zv - zf / 2, xv - xf / 2), 0.45 / e, 1e-12);
        EXPECT_EQ(withSpec(lines, "b:").h, (std::vector<double>{zf, 0.0}));
    }
}

TEST(Sketch, ParaboloidalTypesMarkTheBeamCentre) {
    SketchInput in = dual(6, 1.0);
    const auto lines = sketch_parabolic(in);
    const auto hs = handles(lines);
    EXPECT_NEAR(hs.at(kHandleFeed).first, -0.9, 1e-15) << "the feed handle stays at the secondary focus";
    // Second "or" line: the beam centre point, where the design puts the feed.
    SetSubreflectorInput sin;
    // The rest of the input stays at its defaults, so this is the design behind the sketch above.
    sin.type = "cass_conf";
    sin.e = 1;
    const auto design = set_subreflector_core(sin).design;
    const SketchLine& centre = withSpec(lines, "or", 1);
    EXPECT_NEAR(centre.h[0], design.feed(2), 1e-12);
    EXPECT_NEAR(centre.v[0], design.feed(0), 1e-12);
    // The conic types draw five points because both edge rays meet in the feed. Here the rays
    // arrive parallel and have separate end points.
    EXPECT_EQ(withSpec(lines, "g:").h.size(), 6u);
}

TEST(Sketch, AutomaticWindowFollowsTheVerticalRange) {
    // The range is given as zmin, zmax, xmin, xmax. The side is 1.2 times the longer extent, 1.2 *
    // 1.2 = 1.44, and the square is centred on the range: zmin is -0.5 - 0.72 = -1.22.
    const SketchWindow w = autoSketchWindow({-1.0, 0.0, -0.6, 0.6});
    EXPECT_DOUBLE_EQ(w.size, 1.44);
    EXPECT_DOUBLE_EQ(w.xmin, -0.72);
    EXPECT_DOUBLE_EQ(w.zmin, -1.22);
}

// A design longer along z than across x: the square follows z.
TEST(Sketch, AutomaticWindowFollowsTheLongerRange) {
    // Here z spans 3, so the side is 3.6 and zmin is 0.5 - 1.8 = -1.3.
    const SketchWindow w = autoSketchWindow({-1.0, 2.0, -0.6, 0.6});
    EXPECT_DOUBLE_EQ(w.size, 3.6);
    EXPECT_DOUBLE_EQ(w.zmin, -1.3);
    EXPECT_DOUBLE_EQ(w.xmin, -1.8);
}

TEST(SketchDrag, RimEdges) {
    struct Case {
        bool upper;
        double v, wantLower, wantUpper;
    };
    // The rim starts at offset 0 and width 1, with edges at -0.5 and 0.5. Moving one edge must
    // leave the other in place, so offset and width change together: a lower edge at 0.1 gives
    // width 0.4 and offset 0.3.
    const Case cases[] = {{false, 0.1, 0.1, 0.5},  {true, 0.2, -0.5, 0.2}, {false, -3.0, -3.0, 0.5},
                          {false, 0.4999, 0.4999, 0.5}};
    for (const Case& c : cases) {
        const auto r = dragRimEdge(c.upper, c.v, 0.0, 1.0, 1e-6);
        ASSERT_TRUE(r) << c.v;
        EXPECT_NEAR(r->offset - r->sizex / 2, c.wantLower, 1e-15) << c.v;
        EXPECT_NEAR(r->offset + r->sizex / 2, c.wantUpper, 1e-15) << c.v;
    }
    // Onto or past the fixed edge, or narrower than the minimum: refused, as
    // the typed width is.
    for (const auto& [upper, v] : std::vector<std::pair<bool, double>>{
             {false, 0.5}, {false, 0.7}, {true, -0.5}, {true, -0.6}, {false, 0.5 - 5e-7}, {true, std::nan("")}})
        EXPECT_FALSE(dragRimEdge(upper, v, 0.0, 1.0, 1e-6)) << upper << " " << v;
    EXPECT_DOUBLE_EQ(minimumRimWidth(2.0), 2e-6);
}

TEST(SketchDrag, TheVertexGivesOnlyPositiveFocalLengths) {
    // The focus is the origin, so a vertex at h means a focal length of -h; the pointer's x plays
    // no part.
    EXPECT_EQ(focalFromPointer(-1.5), 1.5);
    for (const double h : {0.0, 0.3, std::nan("")}) EXPECT_FALSE(focalFromPointer(h)) << h;
}

TEST(SketchDrag, FeedPoint) {
    struct Case {
        double h, v, min, max, wantFs;
        std::optional<double> wantTilt;
    };
    // The wanted tilts fit atan2(v, h) in degrees plus 180, less 360 where that is needed left of
    // the focus. (-3, 4) gives 126.87 + 180 - 360 = -53.13, held at -50. At h = 0 nothing is taken
    // off: (0, 1) gives 270 and is held at 50, while (-1e-9, 1) lands near -90 and is held at -50.
    const Case cases[] = {
        {-2, 0, -50, 50, 2, 0.0},
        {-4, 3, -50, 50, 5, std::atan2(3.0, -4.0) * 57.29577951308232 + 180 - 360},
        {-3, 4, -50, 50, 5, -50.0},
        {0, 1, -50, 50, 1, 50.0},
        {0, 1, 130, 230, 1, 230.0},
        {0, -1, -50, 50, 1, 50.0},
        {0, -1, 130, 230, 1, 130.0},
        {1, 0, -50, 50, 1, 50.0},
        {1, 0, 130, 230, 1, 180.0},
        {-1e-9, 1, -50, 50, 1, -50.0},
        {1e-9, 1, -50, 50, 1, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
        const FeedDrag d = dragFeed(c.h, c.v, 0, c.min, c.max);
        EXPECT_DOUBLE_EQ(*d.interfocal, c.wantFs);
        ASSERT_TRUE(d.tilt);
        EXPECT_NEAR(*d.tilt, *c.wantTilt, 1e-9);
    }
    // The third argument locks the tilt: the distance still follows the pointer, here hypot(4, 3)
    // = 5, and the tilt is left unset.
    const FeedDrag locked = dragFeed(-4, 3, 1, -50, 50);
    EXPECT_EQ(locked.interfocal, 5.0);
    EXPECT_FALSE(locked.tilt);
    // On the focus there is no interfocal distance to give.
    const FeedDrag onFocus = dragFeed(0, 0, 0, -50, 50);
    EXPECT_FALSE(onFocus.interfocal);
    EXPECT_FALSE(onFocus.tilt);
    // A lock value other than 0 or 1 gives neither number.
    const FeedDrag odd = dragFeed(-4, 3, 0.5, -50, 50);
    EXPECT_FALSE(odd.interfocal);
    EXPECT_FALSE(odd.tilt);
}

TEST(SketchDrag, SubreflectorVertex) {
    // Foci 0.9 apart at tilt 0: midpoint z = -0.45, c = 0.45.
    EXPECT_DOUBLE_EQ(*dragSubreflectorVertex(-0.225, 0, 0.9, 0, 2), 2.0) << "on the drawn vertex";
    // The eccentricity is c / a, with a the pointer's distance from the midpoint. On the wrong
    // side of the midpoint the result is not refused but set to 5e7, as if a were 9e-9, which
    // makes the hyperboloid nearly flat.
    EXPECT_NEAR(*dragSubreflectorVertex(-0.5, 0, 0.9, 0, 2), 5e7, 1) << "secondary-focus side";
    EXPECT_NEAR(*dragSubreflectorVertex(-0.45, 0.1, 0.9, 0, 2), 5e7, 1) << "same z as the midpoint";
    // a = 0.95 would give e = 0.47, an ellipsoid; the result is held just above 1 so that the type
    // stays a hyperboloid.
    EXPECT_EQ(*dragSubreflectorVertex(0.5, 0, 0.9, 0, 2), 1.00001);
    // For type 4 the sides are swapped: the vertex belongs on the secondary-focus side, where a =
    // 0.225 gives 2 again.
    EXPECT_NEAR(*dragSubreflectorVertex(-0.675, 0, 0.9, 0, 4), 2.0, 1e-12);
    EXPECT_NEAR(*dragSubreflectorVertex(-0.3, 0, 0.9, 0, 4), 5e7, 1);
    // Ellipsoids are held just below 1: a = 0.1 would give 4.5, and on the midpoint a is 0.
    EXPECT_EQ(*dragSubreflectorVertex(-0.45, 0.1, 0.9, 0, 3), 0.99999);
    EXPECT_EQ(*dragSubreflectorVertex(-0.45, 0, 0.9, 0, 5), 0.99999) << "on the midpoint";
    EXPECT_DOUBLE_EQ(*dragSubreflectorVertex(0.45, 0, 0.9, 0, 3), 0.5);
    // The paraboloidal types have e = 1 wherever the pointer is.
    EXPECT_EQ(*dragSubreflectorVertex(3, 7, 0.9, 0, 6), 1.0);
    EXPECT_EQ(*dragSubreflectorVertex(3, 7, 0.9, 0, 7), 1.0);
    // Tilted axis: straight above the midpoint is rejected for both
    // hyperboloids, though the pointer is off the axis.
    const double zM = -0.45 * std::cos(0.5235987755982988);
    EXPECT_NEAR(*dragSubreflectorVertex(zM, 1, 0.9, 30, 2), 5e7, 1);
    EXPECT_NEAR(*dragSubreflectorVertex(zM, 1, 0.9, 30, 4), 5e7, 1);
    // Type 1 has no subreflector and so no eccentricity to give.
    EXPECT_FALSE(dragSubreflectorVertex(0, 0, 0.9, 0, 1));
    EXPECT_EQ(*dragSubreflectorVertex(0, 0, 0, 0, 2), 1.00001) << "0/0 gives the bound";
}
