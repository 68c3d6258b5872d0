/*
 * Feeds near-field records for axis cuts and planes to the graphics window and checks what it
 * draws. A test builds a table of levels, wraps it with nearRecord(), stores it with computed()
 * and then calls open(); later changes go through set() followed by click(), because setting a
 * control alone does not run its callback. Cuts are checked by their lines and cursors, planes by
 * their surface grid, colour bar and view. Peaks are placed off centre and grid sides are unequal,
 * so a reversed or transposed axis shows up as a wrong number.
 */
#include "fixture.hpp"

using namespace graphicstest;

namespace {

// Builds on the far-field record and replaces cell 3, which carries the cut number. The ranges are
// first value, last value and count for x, y and z in turn; a fixed coordinate has count 1.
Value nearRecord(int cut, const std::vector<double>& ranges, const Value& field) {
    Value r = farRecord(cut, ranges, field);
    r.setCell(3, Value::row({2, double(cut)}));
    return r;
}

// Levels relative to the maximum, peaking at sample `peak`.
Value nearTable(std::size_t n, std::size_t peak) {
    std::vector<double> t(4 * n);
    for (std::size_t k = 0; k < n; ++k) {
        // Distance in rows from the peak, which counts from 0. With peak = 20, row 0 has d = -20,
        // giving -20 in the first column and -33 in the third.
        const double d = double(k) - double(peak);
        t[k] = -0.05 * d * d;
        t[n + k] = 0.3 * double(k);
        t[2 * n + k] = -25 - 0.02 * d * d;
        t[3 * n + k] = 0;
    }
    return Value::fromColumnMajor(n, 4, t);
}

// Adds nothing to GraphicsTest but a test suite name of its own.
class NearFieldTest : public GraphicsTest {};

TEST_F(NearFieldTest, YAxisSamplesAreCutsWithCursorsAndRecord) {
    // 51 samples from -0.5 to 0.5 are 0.02 apart, so the peak in row 20 lies at y = -0.1, where
    // the co-polar cursor is expected.
    computed(7, nearRecord(1, {0, 0, 1, -0.5, 0.5, 51, 1, 1, 1}, nearTable(51, 20)));
    open();
    // Two curves and the lines of their two cursors.
    EXPECT_EQ(ofType(axes(), "line").size(), 10u);
    const Value cop = g::findobj({Value(axes()), Value("UserData"), Value("H_cop")});
    // Must hold before cop(1) is read below.
    ASSERT_EQ(cop.numel(), 1u);
    EXPECT_NEAR(g::get(Handle(cop(1)), "XData").scalar(), -0.5 + 20 * 0.02, 1e-12);
    const Value rec = get("a_lobe", "UserData");
    EXPECT_EQ(rec.cell(3).scalar(), -0.5);
    EXPECT_EQ(rec.cell(6).scalar(), -0.5);
    EXPECT_EQ(rec.cell(4).scalar(), 0.5);
    EXPECT_EQ(rec.cell(8).scalar(), 1);
    EXPECT_EQ(g::get(axes(), "View"), Value::row({0, 90}));
    EXPECT_EQ(g::get(axes(), "Color"), Value::row({0.6, 0.773, 0.8}));
    EXPECT_EQ(str("tag_textEL"), "Elevation:90");
}

TEST_F(NearFieldTest, DescendingRangeDrawsEachSampleAtItsOwnPosition) {
    // x from 2 down to 0: the first row, the peak, lies at x = 2.
    computed(8, nearRecord(2, {2, 0, 11, 0, 0, 1, 0, 0, 1}, nearTable(11, 0)));
    open();
    const Value cop = g::findobj({Value(axes()), Value("UserData"), Value("H_cop")});
    EXPECT_NEAR(g::get(Handle(cop(1)), "XData").scalar(), 2, 1e-12);
    const Value xl = g::get(axes(), "XLim");
    // Axis limits increase even though the range runs down, and they leave a margin beyond both 0
    // and 2.
    EXPECT_LT(xl(1), 0);
    EXPECT_GT(xl(2), 2);
    // Only the cross-polar curve: one legend entry, only its cursor.
    set("tag_copolar", "Value", Value(0.0));
    click("tag_copolar", "tag_copolar_Callback");
    // Switching the co-polar curve off must leave the cross-polar one on.
    EXPECT_EQ(get("tag_crosspolar", "Value").scalar(), 1);
    set("tag_crosspolar", "Value", Value(1.0));
    set("tag_copolar", "Value", Value(0.0));
    // Redraws with the two settings above, after which no co-polar cursor may remain from the
    // earlier drawing.
    click("tag_magnitude", "tag_magnitude_Callback");
    EXPECT_EQ(g::findobj({Value(axes()), Value("UserData"), Value("H_cop")}).numel(), 0u);
    EXPECT_EQ(g::findobj({Value(axes()), Value("UserData"), Value("H_xtp")}).numel(), 1u);
}

TEST_F(NearFieldTest, APlaneOfOneColumnIsALineAlongItsOtherAxis) {
    // An XY plane with one x: 21 points on y from 1 down to -1, peak at row 6.
    computed(10, nearRecord(4, {0.3, 0.3, 1, 1, -1, 21, 0.5, 0.5, 1}, nearTable(21, 5)));
    open();
    EXPECT_TRUE(ofType(axes(), "surface").empty());
    EXPECT_EQ(ofType(axes(), "line").size(), 10u) << "two curves and their cursors";
    const Value cop = g::findobj({Value(axes()), Value("UserData"), Value("H_cop")});
    ASSERT_EQ(cop.numel(), 1u);
    // y is the only coordinate that varies, so it is drawn along the plot's x axis: row 5, counted
    // from 0, lies at 1 - 5 * 0.1 = 0.5. The cursor's YData is the level there, 0.
    EXPECT_NEAR(g::get(Handle(cop(1)), "XData").scalar(), 0.5, 1e-12);
    EXPECT_NEAR(g::get(Handle(cop(1)), "YData").scalar(), 0, 1e-12);
}

TEST_F(NearFieldTest, PlaneIsASurfaceWithColourBarOrAContourMap) {
    // Unequal sides, so that swapped rows and columns are caught by the ZData size.
    const std::size_t nx = 41, ny = 21;
    std::vector<double> t(4 * nx * ny);
    const std::size_t n = nx * ny;
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) {
            // y runs fastest: the ny samples of one x are consecutive rows of the table.
            const std::size_t k = i * ny + j;
            const double xv = -1 + 2 * double(i) / double(nx - 1), yv = -1 + 2 * double(j) / double(ny - 1);
            t[k] = -10 * (xv * xv + 2 * yv * yv);
            t[2 * n + k] = -30;
        }
    computed(10, nearRecord(4, {-1, 1, double(nx), -1, 1, double(ny), 0.5, 0.5, 1}, Value::fromColumnMajor(n, 4, t)));
    // A marker put into a_lobe after the first drawing. Redrawing the plane must leave it alone,
    // while a cut stores its own record there.
    Value before = Value::cellRow({Value("kept")});
    open();
    set("a_lobe", "UserData", before);
    set("tag_3dview", "Value", Value(1.0));
    click("tag_3dview", "tag_3dview_Callback");
    const auto surfaces = ofType(axes(), "surface");
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(g::get(surfaces[0], "ZData").rows(), ny);
    EXPECT_EQ(g::get(surfaces[0], "ZData").cols(), nx);
    EXPECT_EQ(g::findobj({g::findobj("Tag", Value("figure1")), Value("Tag"), Value("colorbar")}).numel(), 1u);
    EXPECT_EQ(get("a_lobe", "UserData"), before);
    set("tag_3dview", "Value", Value(0.0));
    click("tag_3dview", "tag_3dview_Callback");
    EXPECT_TRUE(ofType(axes(), "surface").empty());
    EXPECT_EQ(g::findobj({g::findobj("Tag", Value("figure1")), Value("Tag"), Value("colorbar")}).numel(), 0u);
    // The contour map is expected with the oblique view, not with the 0, 90 of the cuts.
    EXPECT_EQ(g::get(axes(), "View"), Value::row({-37.5, 30}));
}

// The XZ and YZ planes take their two sampled coordinates from the ranges:
// the grid's columns follow the first, its rows the second.
TEST_F(NearFieldTest, XzAndYzPlanesSpanTheirOwnCoordinates) {
    struct Case {
        // Kind selects the plot and the slot in computed(); cut goes into the record. The last
        // four members are the expected ends of the column and row coordinates.
        int kind, cut;
        std::vector<double> ranges;
        std::size_t columns, rows;
        double first0, first1, second0, second1;
    };
    const std::vector<Case> cases{
        {11, 5, {-1, 1, 5, 0.3, 0.3, 1, 0, 2, 3}, 5, 3, -1, 1, 0, 2},
        {12, 6, {0.7, 0.7, 1, -2, 2, 4, 1, 3, 6}, 4, 6, -2, 2, 1, 3},
        {10, 4, {-1, 1, 3, -0.5, 0.5, 7, 0.2, 0.2, 1}, 3, 7, -1, 1, -0.5, 0.5},
    };
    for (const auto& c : cases) {
        const std::size_t n = c.columns * c.rows;
        std::vector<double> t(4 * n, -30.0);
        // Each level is minus its row number, so a value read from the grid tells which table row
        // it came from. For 5 columns of 3 rows, Z(1, 2) must be -3.
        for (std::size_t k = 0; k < n; ++k) t[k] = -double(k);
        computed(c.kind, nearRecord(c.cut, c.ranges, Value::fromColumnMajor(n, 4, t)));
        open();
        set("tag_3dview", "Value", Value(1.0));
        click("tag_3dview", "tag_3dview_Callback");
        const auto surfaces = ofType(axes(), "surface");
        ASSERT_EQ(surfaces.size(), 1u) << c.kind;
        const Value Z = g::get(surfaces[0], "ZData");
        EXPECT_EQ(Z.rows(), c.rows) << c.kind;
        EXPECT_EQ(Z.cols(), c.columns) << c.kind;
        // Table row k is grid row k mod rows of column k / rows.
        EXPECT_EQ(Z(1, 1), 0) << c.kind;
        EXPECT_EQ(Z(2, 1), -1) << c.kind;
        EXPECT_EQ(Z(1, 2), -double(c.rows)) << c.kind;
        // The first and last elements are compared below, which checks the direction of each axis
        // as well as its extent.
        const Value X = g::get(surfaces[0], "XData"), Y = g::get(surfaces[0], "YData");
        EXPECT_DOUBLE_EQ(X(1), c.first0) << c.kind;
        EXPECT_DOUBLE_EQ(X(X.numel()), c.first1) << c.kind;
        EXPECT_DOUBLE_EQ(Y(1), c.second0) << c.kind;
        EXPECT_DOUBLE_EQ(Y(Y.numel()), c.second1) << c.kind;
        set("tag_3dview", "Value", Value(0.0));
    }
}

} // namespace
