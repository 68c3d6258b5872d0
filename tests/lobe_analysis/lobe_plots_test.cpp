// The lobe plots: curve records, plot-type availability, the cut plots'
// maxima and hot points, the grid and plane recipes, the meshes, and the
// axes every drawing goes to.
#include "lobe_plots_fixture.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

using namespace lobetest;

namespace {

// Text, cells and other non-numeric values count as free of NaN, which lets the caller pass in
// whatever a property holds.
bool anyNaN(const Value& v) {
    if (!v.isNumeric()) return false;
    for (double x : v.real())
        if (std::isnan(x)) return true;
    return false;
}

// Whether anything drawn in `ax`, or a readout of the window, holds NaN.
::testing::AssertionResult finiteDrawing(Handle ax, Handle win) {
    // The search result includes the axes itself beside its children, so the loop meets objects of
    // very different types.
    const Value all = g::findall({Value(ax)});
    for (std::size_t i = 1; i <= all.numel(); ++i) {
        const Handle h = all(i);
        for (const char* prop : {"XData", "YData", "ZData", "Vertices", "FaceVertexCData"}) {
            Value v;
            // Not every object type has all five properties: an axes has no Vertices, for example.
            // A property that cannot be read is skipped instead of ending the check.
            try {
                v = g::get(h, prop);
            } catch (const platform::RuntimeError&) {
                continue;
            }
            if (anyNaN(v)) return ::testing::AssertionFailure() << g::type(h) << " " << prop << " holds NaN";
        }
    }
    // The amplitude, angle and axis-limit texts. They are searched for Inf as well as NaN, since a
    // division by a zero range could show up as either.
    for (const char* tag : {"e_l_cop_amp", "e_l_xtp_amp", "e_l_cop_ang", "e_l_xtp_ang", "e_l_cop_ang_h",
                            "e_l_xtp_ang_h", "t_xmin", "t_xmax", "t_ymin", "t_ymax", "t_zmin", "t_zmax"}) {
        const std::string s = g::get(g::findall({Value(win), Value("Tag"), Value(tag)})(1), "String").str();
        if (s.find("NaN") != std::string::npos || s.find("Inf") != std::string::npos)
            return ::testing::AssertionFailure() << tag << " shows " << s;
    }
    return ::testing::AssertionSuccess();
}

// --- the curve record and the plot types on offer ----------------------------------

TEST(LobeCurveRecord, TriplesFollowTheKindAndCopyTheRangesUnchanged) {
    // The numbers 1 to 9 stand for the x, y and z triples in turn, so a swapped triple shows at
    // once in the expected lists below.
    const Value t = fieldTable({1, 2}, {-1, -2});
    const std::vector<double> far{-0.5, 0.5, 2, -0.25, 0.25, 1}, near{1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        double farNear;
        int cut;
        std::vector<double> ranges, triples;
    };
    // Far ranges keep their order. Near ranges are turned so that the sampled axes come first:
    // kind 1 runs along Y and gives y, z, x; kind 5 is the XZ plane and gives x, z, y. The two
    // last rows carry 2 and 3 as first number, and both are read as near results.
    const std::vector<Case> cases{
        {1, 3, far, far},
        {1, 1, far, far},
        {2, 1, near, {4, 5, 6, 7, 8, 9, 1, 2, 3}},
        {2, 2, near, near},
        {2, 3, near, {7, 8, 9, 1, 2, 3, 4, 5, 6}},
        {2, 4, near, near},
        {2, 5, near, {1, 2, 3, 7, 8, 9, 4, 5, 6}},
        {3, 6, near, {4, 5, 6, 7, 8, 9, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const auto r = lobe_analysis::lobeCurveRecord(record(c.farNear, c.cut, c.ranges, t));
        ASSERT_TRUE(r) << c.cut;
        // Two level columns plus one cell per range number: 8 cells for a far record, 11 for a
        // near one.
        ASSERT_EQ(r->numel(), 2 + c.triples.size()) << c.cut;
        EXPECT_EQ(r->cell(1), Value::column({1, 2}));
        EXPECT_EQ(r->cell(2), Value::column({-1, -2}));
        for (std::size_t k = 0; k < c.triples.size(); ++k) EXPECT_EQ(r->cell(3 + k), Value(c.triples[k])) << c.cut;
    }
    // Kinds outside 1 to 4 for far results and 1 to 6 for near ones give an empty result, not an
    // error, so a caller can leave the old record in place.
    for (auto [farNear, cut] : {std::pair{1.0, 0}, std::pair{1.0, 5}, std::pair{2.0, 0}, std::pair{2.0, 7}})
        EXPECT_FALSE(lobe_analysis::lobeCurveRecord(record(farNear, cut, near, t))) << farNear << " " << cut;
    // A known near kind with six range numbers instead of nine is an error, as is a record too
    // short to hold a table.
    EXPECT_THROW(lobe_analysis::lobeCurveRecord(record(2, 4, far, t)), platform::RuntimeError);
    EXPECT_THROW(lobe_analysis::lobeCurveRecord(Value::cellArray(1, 2)), platform::RuntimeError);
}

TEST_F(LobePlotsTest, AvailabilityEnablesWhatTheKindAllowsAndKeepsTheChoice) {
    open();
    set("sphereplot", "Value", Value(1.0));
    // The order of the tags is the order of the digits in each enable string below.
    const char* tags[6] = {"plot3d", "plot3dpolar", "contourplot", "sphereplot", "checkbox_rotate3D",
                           "radiobutton_H_view"};
    struct Case {
        double cut, farNear;
        const char* enable; // one letter per control: 1 on, 0 off
    };
    // Cuts offer no plot type but do offer the marks' switch, grids and planes the reverse. The
    // sphere is offered for far kind 4 alone. Kind 3 is a grid when far but an axis when near,
    // which is why both numbers are needed; the last row shows 5 treated as near.
    for (const Case& c : std::vector<Case>{{1, 1, "000001"}, {2, 1, "000001"}, {3, 1, "111010"}, {4, 1, "111110"},
                                           {1, 2, "000001"}, {3, 2, "000001"}, {4, 2, "111010"}, {6, 5, "111010"}}) {
        lobe_analysis::kind_plot_avaliable(c.cut, c.farNear);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(str(tags[k], "Enable"), c.enable[k] == '1' ? "on" : "off") << c.cut << "/" << c.farNear << tags[k];
        // The sphere was chosen before the loop and must stay chosen even while its toggle is
        // disabled.
        EXPECT_EQ(num("sphereplot"), 1);
    }
    // Unknown kinds change nothing, so the states checked next are those left by the last row of
    // the table, a near plane.
    for (double cut : {0.0, 7.0}) lobe_analysis::kind_plot_avaliable(cut, 2);
    EXPECT_EQ(str("plot3d", "Enable"), "on");
    EXPECT_EQ(str("radiobutton_H_view", "Enable"), "off");
}

TEST(LobePlotTypes, NoneOrAnUnofferedSphereDrawsThePolarPattern) {
    using namespace lobe_analysis;
    // The second argument says whether the sphere is offered. No choice at all gives the polar
    // pattern even where the sphere would be allowed.
    EXPECT_EQ(drawnPlotType(kNoType, true), kPolar);
    EXPECT_EQ(drawnPlotType(kSphere, false), kPolar);
    EXPECT_EQ(drawnPlotType(kSphere, true), kSphere);
    // The other types do not depend on the sphere and come back unchanged.
    for (PlotType t : {kSurface, kPolar, kContour}) EXPECT_EQ(drawnPlotType(t, false), t);
}

// --- preparation ----------------------------------------------------------------------

TEST_F(LobePlotsTest, PreparationHidesTheFileGroupAndShowsArraySourcePositions) {
    Value elements = Value::cellArray(1, 80);
    // Source s has its position in cell 10 s + 1, so source 2 is read from cell 21. The 1/3 in z
    // gives a long decimal fraction, which the check on short display needs.
    for (int s = 1; s <= 7; ++s) elements.setCell(10 * s + 1, Value::column({0.1 * s, -0.2 * s, 1.0 / 3 + s}));
    Value feedRecord = Value::cellArray(1, 13);
    // Cell 11 holds the sources and cell 12, set in the loop, their number.
    feedRecord.setCell(11, elements);
    struct Case {
        double feedKind, sources;
        int rowsWritten;
    };
    // With feed kind 4 the rows written are the number of sources, but no more than the four rows
    // the window has: 7 sources write 4. With feed kind 3 none are written, whatever the count.
    for (const Case& c : std::vector<Case>{{4, 7, 4}, {4, 2, 2}, {4, 1, 1}, {3, 7, 0}}) {
        feedRecord.setCell(12, Value(c.sources));
        setMain("feeddata", "UserData", feedRecord);
        setMain("tag_text_feed", "Value", Value(c.feedKind));
        // The window is opened before show so that its rows can be marked first. The open call
        // inside show must then return the same window, or the marks would be lost.
        open();
        for (int k = 1; k <= 4; ++k) set("lx_" + std::to_string(k), "String", Value("kept"));
        show(phiCut());
        for (const char* t : {"p_load_file", "e_load_file", "e_l_anle_max", "e_l_anle_min", "lobe_c"})
            EXPECT_EQ(str(t, "Visible"), "off") << t;
        for (int k = 1; k <= 4; ++k) {
            const std::string n = std::to_string(k);
            if (k <= c.rowsWritten) {
                EXPECT_EQ(str("lx_" + n), platform::shownNumber(0.1 * k));
                EXPECT_EQ(str("ly_" + n), platform::shownNumber(-0.2 * k));
                // Shown short, not to ten digits.
                EXPECT_EQ(str("lz_" + n), platform::shownNumber(1.0 / 3 + k));
                EXPECT_LE(str("lz_" + n).size(), 7u);
            } else {
                // Rows beyond the last source are left untouched, not cleared.
                EXPECT_EQ(str("lx_" + n), "kept") << c.sources << " sources, row " << k;
            }
        }
    }
}

TEST_F(LobePlotsTest, PreparationRoutesByTheFirstKindNumberAndStoresTheRecord) {
    // A near record has 2 + 9 cells and a far one 2 + 6. Going from near to far therefore also
    // shows that no cells of the longer record are left behind.
    show(nearAxis(1));
    EXPECT_EQ(get("a_lobe", "UserData").numel(), 11u);
    EXPECT_NE(marked(axes(), "H_cop"), 0);
    show(phiCut());
    EXPECT_EQ(get("a_lobe", "UserData").numel(), 8u) << "a far build replaces a near record whole";
    // A kind the builders do not know leaves the record and the plot alone.
    const Value before = get("a_lobe", "UserData");
    // The lines are counted before the unknown kind is shown, as an unchanged picture is part of
    // what is checked.
    const std::size_t drawn = kids(axes(), "line").size();
    show(record(1, 5, {0, 0, 1, 0, 10, 51}, fieldTable(std::vector<double>(51, 0), std::vector<double>(51, 0))));
    EXPECT_EQ(get("a_lobe", "UserData"), before);
    EXPECT_EQ(kids(axes(), "line").size(), drawn);
    // Two cells are too few to hold the kind numbers in cell 3, and unlike an unknown kind this is
    // an error.
    setMain("pushanalysis", "UserData", Value::cellArray(1, 2));
    EXPECT_THROW(platform::functions().call("set_wlobe_analysis", 0, {}), platform::RuntimeError);
}

TEST_F(LobePlotsTest, ARecordPreparedWhileThePhaseIsShownIsDrawnAsPhases) {
    show(phiCut());
    // The switch is pressed with one result shown and a different one is then prepared, so phases
    // copied over from the first record would be noticed.
    ASSERT_TRUE(press("radiophase_l"));
    show(thetaCut());
    EXPECT_EQ(num("radiophase_l"), 1);
    // The table's phases grow by 0.3 rad a row; the largest is the last.
    const double last = 0.3 * 72 * 180 / std::numbers::pi;
    // Row 73 lies 72 steps after the first: 21.6 rad, about 1237.6 degrees. The phases are thus
    // kept unwrapped, far beyond 360.
    EXPECT_NEAR(get("a_lobe", "UserData").cell(1)(73), last, 1e-9);
    EXPECT_NEAR(g::get(marked(axes(), "H_cop"), "YData")(1), last, 1e-9);
    EXPECT_NEAR(g::get(marked(axes(), "H_cop"), "XData")(1), 360, 1e-9);
}

// --- cut plots --------------------------------------------------------------------------

struct CutCase {
    const char* what;
    std::function<Value()> make;
    // Where the co-polar and cross-polar maxima lie along the cut, and their levels there.
    double copAt, copMax, xtpAt, xtpMax;
};

TEST_F(LobePlotsTest, CutMaximaHotPointsAndReadoutsSitAtTheTrueMaxima) {
    // The expected positions all fall on samples. Theta runs in steps of 0.2, phi in steps of 5
    // and the near axes in steps of 0.04, so 4, 90 and 0.2 are met without interpolation. The near
    // cross-polar level is -30 + s, largest at the end s = 1, giving -29.
    const std::vector<CutCase> cases{
        {"phi-constant cut, against theta", phiCut, 4, 0, 7, -20},
        {"theta-constant cut, against phi", thetaCut, 90, 0, 300, -25},
        {"near samples along Y", [] { return nearAxis(1); }, 0.2, 0, 1, -29},
        {"near samples along X", [] { return nearAxis(2); }, 0.2, 0, 1, -29},
        {"near samples along Z", [] { return nearAxis(3); }, 0.2, 0, 1, -29},
    };
    for (const CutCase& c : cases) {
        show(c.make());
        const Handle ax = axes();
        // The hot points are single markers, so their first coordinates are their position.
        auto at = [&](const char* label) {
            const Handle h = marked(ax, label);
            return std::pair{g::get(h, "XData")(1), g::get(h, "YData")(1)};
        };
        EXPECT_NEAR(at("H_cop").first, c.copAt, 1e-9) << c.what;
        EXPECT_NEAR(at("H_cop").second, c.copMax, 1e-9) << c.what;
        EXPECT_NEAR(at("H_xtp").first, c.xtpAt, 1e-9) << c.what;
        EXPECT_NEAR(at("H_xtp").second, c.xtpMax, 1e-9) << c.what;
        // A vertical guide is fixed by its x and a horizontal one by its y; the other coordinate
        // is compared with the axes' limits below.
        EXPECT_NEAR(g::get(marked(ax, "B_V_cop"), "XData")(2), c.copAt, 1e-9) << c.what;
        EXPECT_NEAR(g::get(marked(ax, "B_H_xtp"), "YData")(1), c.xtpMax, 1e-9) << c.what;
        // The guide lines span the axes, margins included.
        EXPECT_EQ(g::get(marked(ax, "B_H_cop"), "XData"), g::get(ax, "XLim")) << c.what;
        EXPECT_EQ(g::get(marked(ax, "B_V_xtp"), "YData"), g::get(ax, "YLim")) << c.what;
        EXPECT_EQ(g::get(marked(ax, "H_cop"), "ButtonDownFcn").str(), "hot_lobe('cop')");
        EXPECT_EQ(g::get(marked(ax, "H_xtp"), "ButtonDownFcn").str(), "hot_lobe('xtp')");
        EXPECT_EQ(str("e_l_cop_ang"), platform::shownNumber(c.copAt)) << c.what;
        // The relative readouts count from the co-polar maximum for both components. The co-polar
        // point therefore starts at 0, and the cross-polar one of the phi cut at -20 - 0 = -20.
        EXPECT_EQ(str("e_l_cop_ampr_h"), "0") << c.what;
        EXPECT_EQ(str("e_l_xtp_ampr_h"), platform::shownNumber(c.xtpMax - c.copMax)) << c.what;
        EXPECT_EQ(str("e_l_xtp_ang_h"), platform::shownNumber(c.xtpAt)) << c.what;
        EXPECT_EQ(str("e_l_cop_amp_h", "Enable"), "on") << c.what;
        // Flat view from above, automatic limits kept for the limit controls.
        EXPECT_EQ(g::get(ax, "View"), Value::row({0, 90})) << c.what;
        // The limits are compared with the axes as drawn, since going back to automatic limits
        // depends on the two being equal.
        EXPECT_EQ(get("t_X", "UserData"), g::get(ax, "XLim")) << c.what;
        EXPECT_EQ(num("tag_axisauto"), 1);
        EXPECT_TRUE(finiteDrawing(ax, window())) << c.what;
    }
}

TEST_F(LobePlotsTest, CutLimitsAreTheWidenedRangeAndTheTitleColourTellsFarFromNear) {
    show(phiCut());
    // Levels from -69 (cross-polar at theta 0) to 0: x widened by 3 % of 10,
    // y by 7 % of 69, the zero ends first moved 0.001 outwards.
    const Value xl = g::get(axes(), "XLim"), yl = g::get(axes(), "YLim");
    EXPECT_NEAR(xl(1), -0.001 - 0.3, 1e-12);
    EXPECT_NEAR(xl(2), 10.3, 1e-12);
    EXPECT_NEAR(yl(1), -69 - 0.07 * 69, 1e-12);
    EXPECT_NEAR(yl(2), 0.001 + 0.07 * 69, 1e-12);
    // The texts show the same limits as above: -0.001 - 0.3 reads -0.301, and 0.001 + 4.83 reads
    // 4.831.
    EXPECT_EQ(str("t_xmin"), "-0.301");
    EXPECT_EQ(str("t_xmax"), "10.3");
    EXPECT_EQ(str("t_ymin"), "-73.83");
    EXPECT_EQ(str("t_ymax"), "4.831");
    // The Title property gives a handle to a text object, whose colour is read in turn: black for
    // a far result, blue for a near one.
    const Handle title = Handle(g::get(axes(), "Title").scalar());
    EXPECT_EQ(g::get(title, "Color"), Value::row({0, 0, 0}));
    show(nearAxis(1));
    EXPECT_EQ(g::get(Handle(g::get(axes(), "Title").scalar()), "Color"), Value::row({0, 0, 1}));
}

TEST_F(LobePlotsTest, TiesTakeTheFirstSampleAndASingleSampleStaysFinite) {
    // Maxima at samples 3 and 7 of 9 over 0..80 degrees: the first wins.
    std::vector<double> co(9, -10), cross(9, -40);
    // Indices 2 and 6 lie at 20 and 60 degrees, as the nine samples are 10 degrees apart. The
    // cross-polar ties lie at 60 and 80, so the two components have to be searched separately.
    co[2] = co[6] = -1;
    cross[6] = cross[8] = -20;
    show(record(1, 1, {0, 0, 1, 0, 80, 9}, fieldTable(co, cross)));
    EXPECT_NEAR(g::get(marked(axes(), "H_cop"), "XData")(1), 20, 1e-12);
    EXPECT_NEAR(g::get(marked(axes(), "H_xtp"), "XData")(1), 60, 1e-12);
    EXPECT_EQ(str("e_l_cop_ang_h"), "20");
    // One sample: drawn at its only abscissa, every readout a number.
    show(record(1, 2, {5, 5, 1, 10, 10, 1}, fieldTable({-3}, {-17})));
    // A single sample makes the ranges of x and of each level zero wide, so any scaling by a width
    // would divide by zero.
    EXPECT_TRUE(finiteDrawing(axes(), window()));
    EXPECT_EQ(str("e_l_cop_ang"), "5");
    // The difference of the two single levels, -17 - (-3).
    EXPECT_EQ(str("e_l_xtp_ampr_h"), "-14");
    EXPECT_EQ(g::get(marked(axes(), "H_cop"), "XData"), Value(5.0));
}

TEST_F(LobePlotsTest, ADraggedHotPointLandsOnTheDrawnSamples) {
    show(thetaCut());
    const Handle ax = axes();
    // The pointer at phi = 47 reads the sample at 45.
    g::set(ax, "CurrentPoint", Value::matrix({{47, -1, 1}, {47, -1, -1}}));
    // The callback is called without arguments, so the window and its axes are made current first
    // for it to work on them.
    g::makeCurrent(window());
    g::axes(ax);
    platform::functions().call("hot_lobe_cop", 0, {});
    // The samples are 5 degrees apart, and 47 is nearer to 45 than to 50. The level is that of the
    // curve, -|45 - 90| / 10 = -4.5, not the pointer's own y of -1.
    EXPECT_NEAR(g::get(marked(ax, "H_cop"), "XData")(1), 45, 1e-9);
    EXPECT_NEAR(g::get(marked(ax, "H_cop"), "YData")(1), -4.5, 1e-9);
    // The co-polar maximum is 0, so the relative readout equals the level itself.
    EXPECT_EQ(str("e_l_cop_ampr_h"), "-4.5");
}

TEST_F(LobePlotsTest, HiddenMarksStayHiddenOnTheNextDrawing) {
    show(phiCut());
    // The switch is pressed once and the plot then drawn anew. The new marks have to take their
    // visibility from the switch, not from the marks they replace.
    ASSERT_TRUE(press("radiobutton_H_view"));
    redraw();
    for (const char* label : {"B_H_cop", "B_V_cop", "B_H_xtp", "B_V_xtp", "H_cop", "H_xtp"})
        EXPECT_EQ(g::get(marked(axes(), label), "Visible").str(), "off") << label;
}

// --- grids and planes ---------------------------------------------------------------------

// Distance of vertex row k from the origin.
double radiusOf(const Value& V, std::size_t k) {
    // Rows and columns count from 1, with x, y and z in columns 1 to 3.
    return std::sqrt(V(k, 1) * V(k, 1) + V(k, 2) * V(k, 2) + V(k, 3) * V(k, 3));
}

TEST_F(LobePlotsTest, PolarPatternRadiiFollowTheNormalisedLevelAndTheSphereIsUnit) {
    show(uvGrid());
    choose(lobe_analysis::kPolar);
    redraw();
    const Value V = g::get(fieldPatch(axes()), "Vertices");
    const Value C = g::get(fieldPatch(axes()), "FaceVertexCData");
    // One vertex for each of the 9 by 7 nodes.
    ASSERT_EQ(V.rows(), 63u);
    // Node (iu, iv) is row (iv - 1) 9 + iu, at m (v, w, u): the largest
    // level (u = 0.125 nearest +1/12, v = 0) at distance 1, the smallest
    // (u = -0.5, v = +-0.4) at the origin. Colours are the levels.
    const auto u = samples(-0.5, 0.5, 9), v = samples(-0.4, 0.4, 7);
    // The extremes are taken over the nodes, not from the formula's own peak at u = 1/12, which
    // lies between samples. The largest node level is 10.15625 at u = 0.125, the smallest -4.8 at
    // u = -0.5.
    double lo = 1e9, hi = -1e9;
    for (double a : u)
        for (double b : v) lo = std::min(lo, 10 - 30 * (a * a + b * b) + 5 * a), hi = std::max(hi, 10 - 30 * (a * a + b * b) + 5 * a);
    for (std::size_t iv = 1; iv <= 7; ++iv)
        for (std::size_t iu = 1; iu <= 9; ++iu) {
            const std::size_t k = (iv - 1) * 9 + iu;
            const double a = u[iu - 1], b = v[iv - 1], level = 10 - 30 * (a * a + b * b) + 5 * a;
            // At the centre node u = v = 0 the level is 10, so m = 14.8 / 14.95625, about 0.99,
            // and the vertex lies at (0, 0.99, 0).
            const double m = (level - lo) / (hi - lo), w = std::sqrt(1 - a * a - b * b);
            EXPECT_NEAR(V(k, 1), m * b, 1e-12);
            EXPECT_NEAR(V(k, 2), m * w, 1e-12);
            EXPECT_NEAR(V(k, 3), m * a, 1e-12);
            EXPECT_NEAR(C(k), level, 1e-12);
        }
    EXPECT_EQ(str("e_l_cop_amp"), platform::shownNumber(hi));
    // Unlike a cut, a grid has no hot points to move, so the field is disabled.
    EXPECT_EQ(str("e_l_cop_amp_h", "Enable"), "off");
    // The X-symmetry sphere: every vertex on the unit sphere.
    show(xGrid());
    // The type is set after show, when the record is already in place, so redraw is needed to
    // bring the sphere up.
    choose(lobe_analysis::kSphere);
    redraw();
    const Value S = g::get(fieldPatch(axes()), "Vertices");
    for (std::size_t k = 1; k <= S.rows(); ++k) EXPECT_NEAR(radiusOf(S, k), 1, 1e-12);
    // Node (alpha 60, beta 20) at (sin b cos a, sin b sin a, cos b).
    const std::size_t k = (5 - 1) * 13 + 5;
    // Alpha runs in steps of 15 degrees and beta in steps of 5, so 60 and 20 are both the fifth
    // sample and the node is row 4 * 13 + 5 = 57.
    const double a = 60 * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
    EXPECT_NEAR(S(k, 1), std::sin(b) * std::cos(a), 1e-12);
    EXPECT_NEAR(S(k, 2), std::sin(b) * std::sin(a), 1e-12);
    EXPECT_NEAR(S(k, 3), std::cos(b), 1e-12);
}

TEST_F(LobePlotsTest, AUniformGridDrawsAtUnitRadiusWithFiniteReadouts) {
    // All levels are equal, so scaling by the largest minus the smallest would give 0 / 0. The
    // pattern must fall back to radius 1.
    show(uvGrid([](double, double) { return -6.0; }));
    choose(lobe_analysis::kPolar);
    redraw();
    const Value V = g::get(fieldPatch(axes()), "Vertices");
    for (std::size_t k = 1; k <= V.rows(); ++k) {
        // At unit scale z is u and x is v, and u * u + v * v is at most 0.41 on this grid, so the
        // expected radius is 1. A vertex collapsed to the origin would give a = b = 0, still
        // expect 1, and fail.
        const double a = V(k, 3), b = V(k, 1);
        EXPECT_NEAR(radiusOf(V, k), std::sqrt(a * a + b * b + std::abs(1 - a * a - b * b)), 1e-12);
    }
    EXPECT_TRUE(finiteDrawing(axes(), window()));
    EXPECT_EQ(str("e_l_cop_amp"), "-6");
}

TEST_F(LobePlotsTest, OneRowGridsAreCutsAndTablesThatDoNotFillTheirGridDrawOnlyTheMaxima) {
    choose(lobe_analysis::kPolar);
    // Five u samples at one v: a cut along u, its maximum at u = 0.25.
    show(record(1, 3, {-0.5, 0.5, 5, 0.1, 0.1, 1}, fieldTable({-9, -4, -1, 0, -3}, {-30, -31, -32, -33, -34})));
    // The samples are 0.25 apart and the fourth has the largest co-polar level, 0. The cross-polar
    // levels fall from the start, so their maximum is at the first sample, -0.5.
    EXPECT_NEAR(g::get(marked(axes(), "H_cop"), "XData")(1), 0.25, 1e-12);
    EXPECT_NEAR(g::get(marked(axes(), "H_xtp"), "XData")(1), -0.5, 1e-12);
    // One first-axis sample of a plane: a cut along the second.
    show(record(2, 4, {0.5, 0.5, 1, -2, 2, 5, 1, 1, 1}, fieldTable({-9, -4, -1, 0, -3}, {-30, -31, -32, -33, -34})));
    // The second axis steps by 1 from -2, which puts the fourth sample at 1.
    EXPECT_NEAR(g::get(marked(axes(), "H_cop"), "XData")(1), 1, 1e-12);
    // Three ways not to fit five rows: 2 by 2 nodes are four; 1e30 by 1e30 is beyond any index;
    // and 2.5 by 2 multiplies to exactly five but is no whole number of samples, so comparing the
    // product alone is not enough.
    for (const std::vector<double>& ranges : {std::vector<double>{-0.5, 0.5, 2, 0.1, 0.2, 2},
                                              std::vector<double>{-0.5, 0.5, 1e30, 0.1, 0.2, 1e30},
                                              std::vector<double>{-0.5, 0.5, 2.5, 0.1, 0.2, 2}}) {
        show(record(1, 3, ranges, fieldTable({-9, -4, -1, 0, -3}, {-30, -31, -32, -33, -34})));
        // The cut drawn just before must be gone as well: neither a patch nor a line remains.
        EXPECT_TRUE(kids(axes(), "patch").empty()) << ranges[2];
        EXPECT_TRUE(kids(axes(), "line").empty()) << ranges[2];
        // The maxima come from the table alone, so they are shown even though no grid can be
        // drawn.
        EXPECT_EQ(str("e_l_cop_amp"), "0");
        EXPECT_EQ(str("e_l_xtp_amp"), "-30");
    }
}

TEST_F(LobePlotsTest, StaleOrMissingPlotTypesFallBackToThePolarPatternAndSayItOnTheToggles) {
    show(uvGrid());
    // A u-v grid does not offer the sphere, so the choice left on the toggle cannot be drawn as it
    // stands.
    choose(lobe_analysis::kSphere);
    redraw();
    EXPECT_EQ(g::get(fieldPatch(axes()), "Vertices").rows(), 63u);
    // The toggles must show what was really drawn, not what had been asked for.
    EXPECT_EQ(num("plot3dpolar"), 1);
    EXPECT_EQ(num("sphereplot"), 0);
    choose(lobe_analysis::kNoType);
    show(nearPlane(4));
    // A near plane has 5 by 9 nodes. No toggle was on, and the polar one is set by the drawing.
    EXPECT_EQ(g::get(fieldPatch(axes()), "Vertices").rows(), 45u);
    EXPECT_EQ(num("plot3dpolar"), 1);
}

TEST_F(LobePlotsTest, SurfacesAndContoursLayTheAxesAsTheKindSays) {
    struct Case {
        const char* what;
        std::function<Value()> make;
        lobe_analysis::PlotType type;
        std::size_t xCount, yCount; // samples along the plot's x and y
        bool labelled;
    };
    // The far grids lay their second coordinate along x: u-v has 9 u and 7 v samples, so x takes 7
    // and y 9. The near planes lay their first axis, with 5 samples, along x and the second, with
    // 9, along y. Unequal counts make a swap show.
    const std::vector<Case> cases{
        {"u-v surface: v along x", [] { return uvGrid(); }, lobe_analysis::kSurface, 7, 9, false},
        {"u-v contour, unlabelled", [] { return uvGrid(); }, lobe_analysis::kContour, 7, 9, false},
        {"X-symmetry contour, labelled", xGrid, lobe_analysis::kContour, 7, 13, true},
        {"XZ plane surface: x along x", [] { return nearPlane(5); }, lobe_analysis::kSurface, 5, 9, false},
        {"YZ plane contour, labelled", [] { return nearPlane(6); }, lobe_analysis::kContour, 5, 9, true},
    };
    for (const Case& c : cases) {
        // The type is set before show, so the drawing made by the preparation is the one checked
        // and no redraw is needed.
        choose(c.type);
        show(c.make());
        const char* type = c.type == lobe_analysis::kSurface ? "surface" : "contour";
        const auto drawn = kids(axes(), type);
        ASSERT_FALSE(drawn.empty()) << c.what;
        EXPECT_EQ(g::get(drawn[0], "XData").numel(), c.xCount) << c.what;
        EXPECT_EQ(g::get(drawn[0], "YData").numel(), c.yCount) << c.what;
        const Value z = g::get(drawn[0], "ZData");
        // Columns of ZData follow x and rows follow y, so a transposed level grid fails here.
        EXPECT_EQ(z.cols(), c.xCount) << c.what;
        if (c.type == lobe_analysis::kContour) {
            EXPECT_EQ(g::get(drawn[0], "ShowText").str(), c.labelled ? "on" : "off") << c.what;
            EXPECT_EQ(g::get(axes(), "View"), Value::row({0, 90})) << c.what;
        }
        EXPECT_FALSE(kids(window(), "axes").empty());
        // One colour bar after each drawing: the one from the case before must be replaced, not
        // joined by another.
        const Value bars = g::findall({Value(window()), Value("Tag"), Value("Colorbar1")});
        ASSERT_EQ(bars.numel(), 1u) << c.what;
        EXPECT_EQ(g::get(Handle(bars(1)), "Position")(3), 0.025) << c.what;
    }
    // The plane's level grid: sample (a, b) of the XZ plane at row b,
    // column a, its largest level -3.5 at a = 0, b = 1.
    const Value z = g::get(kids(axes(), "contour")[0], "ZData");
    // The axes still hold the picture of the last case. Its a = 0 is the third of five samples and
    // its b = 1 the seventh of nine, hence row 7, column 3.
    EXPECT_DOUBLE_EQ(z(7, 3), -3.5);
    EXPECT_EQ(str("e_l_cop_amp"), "-3.5");
    // The cross-polar level peaks at a = b = 0, away from the co-polar maximum.
    EXPECT_EQ(str("e_l_xtp_amp"), "-27.25");
}

TEST_F(LobePlotsTest, PlanesAmongTheReflectorsSitWhereTheirSamplesAre) {
    // Two reflectors of different node counts.
    Value surface = Value::cellArray(2, 7);
    // Cell 6 of a reflector holds its nodes as x, y, z rows and cell 7 its triangles as node
    // numbers from 1.
    surface.setCell(1, 6, Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    surface.setCell(1, 7, Value::matrix({{1, 2, 3}}));
    surface.setCell(2, 6, Value::matrix({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}));
    surface.setCell(2, 7, Value::matrix({{1, 2, 3}, {2, 4, 3}}));
    Value data = Value::cellArray(1, 3);
    data.setCell(1, surface);
    // The number of reflectors, equal to the rows of the surface cell.
    data.setCell(2, Value(2.0));
    setMain("surfacedata", "UserData", data);
    choose(lobe_analysis::kPolar);
    // Sample (a = 0.5, b = -1) of each plane: first axis index 4, second 3,
    // row (4 - 1) 9 + 3; the plane at the last value 1.5 of its third axis.
    const std::size_t k = 3 * 9 + 3;
    struct Case {
        int cut;
        std::array<double, 3> model; // (x, y, z) of the sample
    };
    // The fixed coordinate, 1.5, moves with the kind: z for the XY plane, y for XZ and x for YZ.
    for (const Case& c : std::vector<Case>{{4, {0.5, -1, 1.5}}, {5, {0.5, 1.5, -1}}, {6, {1.5, 0.5, -1}}}) {
        show(nearPlane(c.cut));
        const Value V = g::get(fieldPatch(axes()), "Vertices");
        // Model axes are drawn turned: plot x, y, z show model y, z, x. The index into the model
        // point runs 1, 2, 0 for this reason.
        EXPECT_NEAR(V(k, 1), c.model[1], 1e-12) << c.cut;
        EXPECT_NEAR(V(k, 2), c.model[2], 1e-12) << c.cut;
        EXPECT_NEAR(V(k, 3), c.model[0], 1e-12) << c.cut;
        const Value reflectors = g::findall({Value(axes()), Value("Tag"), Value("srr3d")});
        ASSERT_EQ(reflectors.numel(), 2u) << c.cut;
        std::vector<std::size_t> counts;
        for (std::size_t i = 1; i <= 2; ++i) counts.push_back(g::get(Handle(reflectors(i)), "Vertices").rows());
        // Sorted, so that the check does not depend on the order in which findall lists the
        // patches.
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, (std::vector<std::size_t>{3, 4})) << c.cut;
        EXPECT_EQ(str("e_l_cop_amp"), "-3.5");
    }
    // Model (1, 1, 1) of the second reflector drawn at (y, z, x) = (1, 1, 1);
    // (1, 0, 1) at (0, 1, 1).
    const Value r = g::findall({Value(axes()), Value("Tag"), Value("srr3d")});
    for (std::size_t i = 1; i <= r.numel(); ++i) {
        const Value V = g::get(Handle(r(i)), "Vertices");
        // The second reflector is known by its four nodes, again to be free of the search order.
        // Its first node (0, 0, 1) becomes (0, 1, 0) in the plot.
        if (V.rows() == 4) {
            EXPECT_EQ(V, Value::matrix({{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}));
        }
    }
}

// --- every kind, type and component ----------------------------------------------------------

TEST_F(LobePlotsTest, EveryKindAndOfferedTypeDrawsInMagnitudeAndPhase) {
    using lobe_analysis::PlotType;
    struct Case {
        const char* what;
        std::function<Value()> make;
        // For a cut the list stays empty, and the loop below then runs once without pressing a
        // toggle.
        std::vector<PlotType> types; // empty: a cut
    };
    const std::vector<PlotType> three{lobe_analysis::kSurface, lobe_analysis::kPolar, lobe_analysis::kContour};
    std::vector<PlotType> four = three;
    four.push_back(lobe_analysis::kSphere);
    // The counts follow the availability test: three types for most grids and planes, and a
    // fourth, the sphere, for the X-symmetry grid.
    const std::vector<Case> cases{
        {"far phi cut", phiCut, {}},
        {"far theta cut", thetaCut, {}},
        {"far u-v grid", [] { return uvGrid(); }, three},
        {"far X-symmetry grid", xGrid, four},
        {"near Y axis", [] { return nearAxis(1); }, {}},
        {"near X axis", [] { return nearAxis(2); }, {}},
        {"near Z axis", [] { return nearAxis(3); }, {}},
        {"near XY plane", [] { return nearPlane(4); }, three},
        {"near XZ plane", [] { return nearPlane(5); }, three},
        {"near YZ plane", [] { return nearPlane(6); }, three},
    };
    for (const Case& c : cases) {
        show(c.make());
        const std::vector<PlotType> types = c.types.empty() ? std::vector<PlotType>{lobe_analysis::kNoType} : c.types;
        for (bool phase : {false, true}) {
            // The switch is pressed just when the window shows the other component, so the first
            // round tests the magnitude picture made by show itself.
            if (phase != (num("radiophase_l") == 1)) {
                ASSERT_TRUE(press(phase ? "radiophase_l" : "radiomag_l"));
            }
            ASSERT_TRUE(errors().empty()) << c.what;
            for (PlotType t : types) {
                const std::string what = std::string(c.what) + (phase ? ", phase" : ", magnitude") + ", type " +
                                         std::to_string(int(t));
                // The types are chosen by pressing, so the toggles' own callbacks do the drawing;
                // redraw is not called here.
                if (!c.types.empty()) {
                    ASSERT_TRUE(press(t == lobe_analysis::kSurface   ? "plot3d"
                                      : t == lobe_analysis::kPolar   ? "plot3dpolar"
                                      : t == lobe_analysis::kContour ? "contourplot"
                                                                     : "sphereplot"))
                        << what;
                }
                const Handle ax = axes();
                // The kind of object that proves the right recipe ran: lines for cuts, a patch for
                // the polar pattern and the sphere.
                const char* expected = c.types.empty()                  ? "line"
                                       : t == lobe_analysis::kSurface ? "surface"
                                       : t == lobe_analysis::kContour ? "contour"
                                                                      : "patch";
                EXPECT_FALSE(kids(ax, expected).empty()) << what;
                EXPECT_TRUE(finiteDrawing(ax, window())) << what;
                // The readout must equal the largest stored value of the component on show, so in
                // the phase round it is a phase in degrees.
                EXPECT_EQ(str("e_l_cop_amp"),
                          platform::shownNumber(*std::max_element(get("a_lobe", "UserData").cell(1).real().begin(),
                                                                  get("a_lobe", "UserData").cell(1).real().end())))
                    << what;
            }
        }
        // Phases are the table's, unwrapped, in degrees: 0.3 rad per row.
        EXPECT_NEAR(get("a_lobe", "UserData").cell(1)(2), 0.3 * 180 / std::numbers::pi, 1e-9) << c.what;
        // Back to magnitude, so that the next case starts from the same state as the first.
        ASSERT_TRUE(press("radiomag_l"));
    }
}

// --- where the drawing goes ---------------------------------------------------------------------

TEST_F(LobePlotsTest, ExportDrawsIntoItsOwnFigureAndLeavesTheOtherWindowsAlone) {
    // The graphics window open beside, current, with a sphere of its own.
    const Handle graphicsWindow = gui::openfig("plot_all", gui::OpenPolicy::New, gui::Visibility::Invisible);
    const Handle theirAxes = g::findall({Value(graphicsWindow), Value("Tag"), Value("Plot")})(1);
    ASSERT_NE(theirAxes, 0);
    // This patch has the same tag as the lobe window's field patch. A drawing that cleared the tag
    // across all windows would delete it.
    const Handle theirPatch = g::create("patch", theirAxes, {Value("Tag"), Value("fig3d")});
    g::set(theirAxes, "View", Value::row({10, 20}));
    const Value theirRecord = Value::cellRow({Value("graphics window's")});
    // The other window has a record holder of the same tag as well, so a write through an unscoped
    // search would land in it.
    g::set(g::findall({Value(graphicsWindow), Value("Tag"), Value("a_lobe")})(1), "UserData", theirRecord);

    choose(lobe_analysis::kPolar);
    show(nearPlane(4));
    const Handle mine = axes();
    // The list of handles serves as a snapshot: equality later means that nothing in these axes
    // was deleted, added or replaced.
    const Value myObjects = g::findall({Value(mine)});
    const Value myView = g::get(mine, "View");
    set("togglebutton_export", "Value", Value(1.0));
    // With the other window current, redraw has to find the lobe window and its export switch
    // without relying on the current figure.
    g::makeCurrent(graphicsWindow);
    redraw();
    const Value exported = g::findobj("Tag", Value("Picture_Lobe"));
    ASSERT_EQ(exported.numel(), 1u);
    EXPECT_EQ(g::get(Handle(exported(1)), "Renderer").str(), "zbuffer");
    // The export figure is searched with the same helper as the lobe window, so it must carry its
    // plot axes in the same way.
    const Handle picture = lobe_analysis::detail::plotAxesOf(exported(1));
    EXPECT_NE(fieldPatch(picture), 0);
    EXPECT_EQ(g::findall({Value(mine)}), myObjects) << "the lobe window's axes keep their picture";
    EXPECT_EQ(g::get(mine, "View"), myView);
    // Drawing the lobe window again deletes neither picture's patch.
    set("togglebutton_export", "Value", Value(0.0));
    redraw();
    EXPECT_NE(fieldPatch(picture), 0);
    // The renderer is changed by hand to show that a second export sets it again on the figure it
    // finds, not just when creating one.
    g::set(Handle(exported(1)), "Renderer", Value("painters"));
    set("togglebutton_export", "Value", Value(1.0));
    redraw();
    // The first export's handle is still valid below, so the figure was reused and not closed and
    // opened again.
    EXPECT_EQ(g::findobj("Tag", Value("Picture_Lobe")).numel(), 1u) << "one export picture at a time";
    EXPECT_EQ(g::get(Handle(exported(1)), "Renderer").str(), "zbuffer");
    EXPECT_TRUE(g::isHandle(theirPatch));
    // The view set by hand before the drawing is still there, and the camera angle was not fixed
    // either.
    EXPECT_EQ(g::get(theirAxes, "View"), Value::row({10, 20}));
    EXPECT_EQ(g::get(theirAxes, "CameraViewAngleMode").str(), "auto");
    EXPECT_EQ(g::get(g::findall({Value(graphicsWindow), Value("Tag"), Value("a_lobe")})(1), "UserData"), theirRecord);
}

TEST_F(LobePlotsTest, ALoadedFieldFileDrawsAsACutWhateverResultIsCurrent) {
    // The current result is a plane, while the curves below carry the ranges of a cut. Reading the
    // kind from the current result would choose the wrong recipe.
    setMain("pushanalysis", "UserData", nearPlane(4));
    open();
    // Eight cells, as for a far record: two level columns and two range triples. The first triple
    // has three samples at -90, 0 and 90, the second a single one, which makes it a cut along the
    // first. Both maxima are at the middle sample.
    Value curves = Value::cellArray(1, 8);
    curves.setCell(1, Value::column({-3, 0, -6}));
    curves.setCell(2, Value::column({-30, -25, -28}));
    for (std::size_t k = 0; k < 6; ++k) curves.setCell(3 + k, Value(std::vector<double>{-90, 90, 3, -90, 90, 1}[k]));
    set("a_lobe", "UserData", curves);
    set("p_load_file", "Enable", Value("off"));
    redraw();
    EXPECT_NEAR(g::get(marked(axes(), "H_cop"), "XData")(1), 0, 1e-12);
    EXPECT_NEAR(g::get(marked(axes(), "H_xtp"), "XData")(1), 0, 1e-12);
}

// --- by name: counts, set_axis, plane ------------------------------------------------------------

std::string message(const std::string& name, int nargout, const platform::Args& args) {
    // Gives the error's text, or a fixed phrase when the call succeeds, so an error that fails to
    // come shows up as a plain text mismatch.
    try {
        platform::functions().call(name, nargout, args);
    } catch (const platform::RuntimeError& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(LobePlotsTest, CallsByNameCheckTheirCounts) {
    struct Case {
        const char* name;
        // The line number the message must quote, and whether the outputs or the inputs exceed the
        // declared count.
        int line;
        bool outputs;
        int declared;
        int nargout;
        std::size_t nargin;
    };
    // Each row goes one over its limit and keeps the other count within bounds, so just one
    // complaint can apply. For set_axis that is 2 outputs against 1, then 5 inputs against 4.
    for (const Case& c : std::vector<Case>{{"set_wlobe_analysis", 1, false, 0, 0, 1},
                                           {"set_wlobe_analysis", 1, true, 0, 1, 0},
                                           {"plotw_lobe", 1, false, 0, 0, 1},
                                           {"plotw_lobe", 1, true, 0, 1, 0},
                                           {"plotw_lobe/plotw_lobe_far", 45, false, 0, 0, 1},
                                           {"plotw_lobe/plotw_lobe_near", 348, true, 0, 1, 0},
                                           {"plotw_lobe/enable_colorbar", 693, false, 0, 0, 1},
                                           {"plotw_lobe/set_axis", 706, true, 1, 2, 4},
                                           {"plotw_lobe/set_axis", 706, false, 4, 1, 5},
                                           {"plotw_lobe/reset_display", 730, false, 0, 0, 1},
                                           {"plotw_lobe/currenthandles", 742, true, 2, 3, 0},
                                           {"plane", 1, true, 2, 3, 7},
                                           {"plane", 1, false, 7, 2, 8}}) {
        const std::string expected = "Run-time Error: File: " + std::string(c.name) + " Line: " +
                                     std::to_string(c.line) + " Column: 1 The function \"" + c.name +
                                     "\" was called with more than the declared number of " +
                                     (c.outputs ? "outputs (" : "inputs (") + std::to_string(c.declared) + ").";
        // The arguments are all 1, as it is their number and not their value that is checked.
        EXPECT_EQ(message(c.name, c.nargout, platform::Args(c.nargin, Value(1.0))), expected);
    }
}

TEST(LobeLimitText, ShortAndRoundedOutwards) {
    struct Case {
        double x;
        bool lower;
        const char* text;
    };
    // Lower limits round down and upper ones up by value, not by size: -0.8660254 becomes -0.86603
    // as a lower limit. Rounding 0.12344449 to the nearest would give 0.12344 as an upper limit,
    // too small to hold the data. Short values such as 92.7 stay as they are, and the sum -0.001 -
    // 0.3 must not be pushed a step further out by floating-point error.
    for (const Case& c : std::vector<Case>{{0.8660254, true, "0.86602"},
                                           {0.8660254, false, "0.86603"},
                                           {-0.8660254, true, "-0.86603"},
                                           {-0.8660254, false, "-0.86602"},
                                           {0.12344449, true, "0.12344"},
                                           {0.12344449, false, "0.12345"},
                                           {92.7, true, "92.7"},
                                           {-0.001 - 0.3, true, "-0.301"},
                                           {-60, false, "-60"}})
        EXPECT_EQ(lobe_analysis::detail::limitText(c.x, c.lower), c.text) << c.x << (c.lower ? " lower" : " upper");
}

TEST(LobeSetAxis, MarginsOfThreeAndSevenPerCent) {
    struct Case {
        std::vector<double> in, out;
    };
    // The margin is a share of the larger absolute end, not of the width: 3 % for x and 7 % for y.
    // So -90 to 90 gains 2.7 on each side, and -40 to -3 gains 2.8. An end at zero first moves out
    // by 0.001, which keeps an all-zero range from being empty. A reversed pair is not put in
    // order: 10 and -10 become 9.7 and -9.7.
    const std::vector<Case> cases{{{-90, 90, -60, 0}, {-92.7, 92.7, -64.2, 4.201}},
                                  {{0, 180, -40, -3}, {-5.401, 185.4, -42.8, -0.2}},
                                  {{0, 0, 0, 0}, {-0.001, 0.001, -0.001, 0.001}},
                                  {{5, 5, -20, -20}, {4.85, 5.15, -21.4, -18.6}},
                                  {{10, -10, 1, -1}, {9.7, -9.7, 0.93, -0.93}}};
    // The function table is global to the program. It is copied here and put back at the end, so
    // later tests do not see this registration.
    platform::FunctionTable saved = platform::functions();
    lobe_analysis::registerLobePlotFunctions(platform::functions());
    for (const Case& c : cases) {
        platform::Args args;
        for (double x : c.in) args.emplace_back(x);
        const Value r = platform::functions().call("plotw_lobe/set_axis", 1, args).at(0);
        ASSERT_EQ(r.numel(), 4u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(r(k + 1), c.out[k], 1e-9) << c.in[0] << " " << k;
    }
    platform::functions() = saved;
}

// (P2 - P1) x (P3 - P1), z component, of triangle row t.
double normalZ(const Value& P, const Value& T, std::size_t t) {
    // Triangle entries are node numbers from 1, which serve directly as rows of P.
    auto at = [&](std::size_t corner, std::size_t c) { return P(std::size_t(T(t, corner)), c); };
    const double ax = at(2, 1) - at(1, 1), ay = at(2, 2) - at(1, 2);
    const double bx = at(3, 1) - at(1, 1), by = at(3, 2) - at(1, 2);
    // Positive when the corners run counterclockwise seen from above.
    return ax * by - ay * bx;
}

TEST(LobePlaneMesh, NodesSecondCoordinateFastestAndTrianglesFacingUp) {
    platform::FunctionTable saved = platform::functions();
    lobe_analysis::registerLobePlotFunctions(platform::functions());
    // The arguments are first, last and count for x, the same for y, then the height z. Two
    // outputs are asked for, nodes and triangles.
    auto mesh = [](std::vector<double> a) {
        platform::Args args(a.begin(), a.end());
        return platform::functions().call("plane", 2, args);
    };
    const auto m = mesh({0, 2, 3, 10, 13, 4, 5});
    const Value P = m[0], T = m[1];
    ASSERT_EQ(P.rows(), 12u);
    // With 4 samples along y, node (i, j) is row (i - 1) 4 + j, so x = 1 begins at row 5.
    const std::vector<std::array<double, 3>> firstRows{{0, 10, 5}, {0, 11, 5}, {0, 12, 5},
                                                       {0, 13, 5}, {1, 10, 5}, {1, 11, 5}};
    for (std::size_t r = 0; r < firstRows.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(P(r + 1, c + 1), firstRows[r][c]);
    // Two triangles for each of the 2 by 3 cells.
    ASSERT_EQ(T.rows(), 12u);
    // The cell at node 1 has corners 1, 2, 5 and 6 and is split along the diagonal from 2 to 5.
    const std::vector<std::array<double, 3>> firstTriangles{{1, 5, 2}, {2, 5, 6}, {2, 6, 3}, {3, 6, 7}};
    for (std::size_t r = 0; r < firstTriangles.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(T(r + 1, c + 1), firstTriangles[r][c]);
    for (std::size_t t = 1; t <= T.rows(); ++t) EXPECT_GT(normalZ(P, T, t), 0) << t;
    // A reversed first range: the same triangles, every normal down.
    const auto r = mesh({2, 0, 3, 10, 13, 4, 5});
    // The triangles depend on the counts alone. Reversing x mirrors the nodes beneath them, and
    // that turns the normals over.
    EXPECT_EQ(r[1], T);
    for (std::size_t t = 1; t <= T.rows(); ++t) EXPECT_LT(normalZ(r[0], r[1], t), 0) << t;
    // The smallest mesh that has triangles: one cell, two of them.
    EXPECT_EQ(mesh({0, 1, 2, 0, 1, 2, 0})[1], Value::matrix({{1, 3, 2}, {2, 3, 4}}));
    // One sample along y: nodes at its last value, and no triangles.
    const Value line = platform::functions().call("plane", 1, {Value(0.0), Value(1.0), Value(3.0), Value(4.0),
                                                               Value(7.0), Value(1.0), Value(0.0)})[0];
    // Asked for the nodes alone, the call succeeds with a single sample along y.
    ASSERT_EQ(line.rows(), 3u);
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(line(k, 2), 7);
    // The same arguments with both outputs asked for throw, as one row of nodes spans no triangle.
    EXPECT_THROW(mesh({0, 1, 3, 4, 7, 1, 0}), platform::RuntimeError);
    platform::functions() = saved;
}

} // namespace
