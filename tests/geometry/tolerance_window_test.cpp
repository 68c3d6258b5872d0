// The tolerance editor against a stand-in main window: steps, refusals,
// entries, Cancel and the commit.
#include "parabolic_window_fixture.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/eigen.hpp"

#include <cmath>

namespace geowin_test {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// Opens the editor on a small two-surface project so that a test can drive it by typing and
// pressing. The editor works on a copy of the surface record kept in the UserData of its OK
// button: the tests read that copy while the window is open, and the main window's records to see
// what was committed. Columns 1 to 3 of a surface row hold the feed point, the feed frame and the
// target point, column 6 the nodes and column 7 the triangles as 1-based node rows.
class ToleranceWindow : public GeometryWindow {
protected:
    void SetUp() override {
        GeometryWindow::SetUp();
        Value surface = Value::cellArray(2, 9);
        for (std::size_t r = 1; r <= 2; ++r) {
            const double z = r == 1 ? 10.0 : -5.0;
            surface.setCell(r, 1, Value::column({0.0, 0.0, 0.0}));
            surface.setCell(r, 2, platform::fromMatrix(Matrix3d::Identity()));
            surface.setCell(r, 3, Value::column({0.0, 0.0, z}));
            surface.setCell(r, 6, Value::matrix({{2, 0, z}, {0, 1, z}, {-2, 0, z}, {0, -1, z}}));
            surface.setCell(r, 7, Value::matrix({{1, 2, 3}, {1, 3, 4}}));
            // Read the matrix by columns: the rim centre (0, 0, z), then its semi-axes (2, 0, 0)
            // and (0, 1, 0). The sketch test relies on the larger length, 2.
            surface.setCell(r, 8, Value::cellRow({Value(0.0), Value::matrix({{0, 2, 0}, {0, 0, 1}, {z, 0, 0}})}));
        }
        record = Value::cellRow({surface, Value(2.0), Value::cellArray(1, 2), Value()});
        setMain("surfacedata", "UserData", record);
        Value elements = Value::cellArray(1, 20);
        blockage = Value::cellRow({Value(1.0), Value(), Value::zeros(3, 3)});
        // Element n of the feed array takes cells 10n + 1 to 10n + 10, so element 1 has its pose
        // in cells 11 to 13 and its blocking element in cell 20.
        elements.setCell(20, blockage);
        elements.setCell(17, Value::row({2, 3}));
        Value feed = Value::cellArray(1, 13);
        feed.setCell(11, elements);
        feed.setCell(12, Value(1.0));
        setMain("feeddata", "UserData", feed);
        // Cell 4 of edit_feed is a second copy of the elements, and cell 4 of text_feed_g says
        // whether anything blocks; a commit has to keep both in step with feeddata.
        g::create("uicontrol", main,
                  {Value("Tag"), Value("edit_feed"), Value("UserData"),
                   Value::cellRow({Value(2.0), Value(0.0), Value(1.0), elements})});
        g::create("uicontrol", main,
                  {Value("Tag"), Value("text_feed_g"), Value("UserData"),
                   Value::cellRow({Value("1"), Value("0.03"), Value("10"), Value("Yes"), Value("Linear X"),
                                   Value("GHz"), Value("m")})});
        platform::functions().call("tolerance", 0, {});
        platform::functions().call("set_tolerance", 0, {});
        w = gui::openWindow("tolerance");
        // A fatal failure in SetUp keeps the test body from running, so the tests use w without
        // checking it.
        ASSERT_NE(w, 0);
    }

    g::Handle in(const char* tag) const { return gui::findInFigure(w, tag); }
    std::string str(const char* tag) const { return g::get(in(tag), "String").str(); }
    Value copy() const { return g::get(in("pushbutton_OK"), "UserData"); }
    Value row1(std::size_t c) const { return copy().cell(1).cell(1, c); }
    void call(const char* name, std::vector<Value> extra = {}) {
        Args a{Value(name), Value(in("pushbutton_OK")), Value(), g::guidata(w)};
        a.insert(a.end(), extra.begin(), extra.end());
        platform::functions().call("tolerance", 0, a);
    }
    // The first button of the layout with this caption and callback.
    g::Handle button(const std::string& caption, const std::string& local) const {
        // The caption alone is ambiguous: "+z" is used with dsub, dfeed and rsub, so the callback
        // text has to match as well. The walk starts at the end of findall's list, so the last
        // match listed wins; 0 means there is none.
        const Value hs = g::findall({Value(w), Value("Style"), Value("pushbutton")});
        for (std::size_t i = hs.numel(); i >= 1; --i)
            if (g::get(hs(i), "String").str() == caption &&
                g::get(hs(i), "Callback").str().find(local) != std::string::npos)
                return hs(i);
        return 0;
    }

    Value record, blockage;
    g::Handle w = 0;
};

TEST_F(ToleranceWindow, OpensOnTheProjectGeometryAndTheButtonsMoveTheChosenSurface) {
    EXPECT_EQ(copy(), record);
    EXPECT_EQ(str("dztarget"), "10");
    ASSERT_TRUE(g::events::type(in("tolerancestep"), "2"));
    const g::Handle up = button("+z", "dsub_Callback");
    ASSERT_NE(up, 0);
    ASSERT_TRUE(g::events::press(up));
    EXPECT_EQ(errorDialogs(), 0u) << lastError();
    // The surface takes its feed and target along: a step of 2 moves the feed from z = 0 to 2 and
    // the target from 10 to 12.
    EXPECT_EQ(platform::toVector3(row1(1)), Vector3d(0, 0, 2));
    EXPECT_EQ(platform::toVector3(row1(3)), Vector3d(0, 0, 12));
    EXPECT_EQ(str("dzsub"), "2");
    EXPECT_EQ(str("dzfeed"), "2");
    EXPECT_EQ(str("rzsub"), "0");
    // Surface 2 chosen: only row 2 moves; row 1's displays stay.
    ASSERT_TRUE(g::events::type(in("active_tolerance"), "2"));
    ASSERT_TRUE(g::events::press(button("+x", "dsub_Callback")));
    EXPECT_EQ(platform::toVector3(copy().cell(1).cell(2, 1)), Vector3d(2, 0, 0));
    EXPECT_EQ(str("dxsub"), "2");
    EXPECT_EQ(str("dzfeed"), "2");
    // A turn about z by 90 of surface 2 turns its nodes about the origin.
    ASSERT_TRUE(g::events::type(in("rsubstep"), "90"));
    ASSERT_TRUE(g::events::press(button("+z", "rsub_Callback")));
    // The first node began at (2, 0, -5), went to (4, 0, -5) with the +x step and now turns to (0,
    // 4, -5). A turn about the moved feed at (2, 0, 0) would give (2, 2, -5) instead.
    const Eigen::MatrixXd P = platform::toMatrix(copy().cell(1).cell(2, 6));
    EXPECT_LT((Vector3d(P.row(0)) - Vector3d(0, 4, -5)).norm(), 1e-12);
    EXPECT_EQ(str("rzsub"), "90");
    // Row 2's feed turned with its surface from (2, 0, 0) to (0, 2, 0), so its x reading is back
    // at 0.
    EXPECT_EQ(str("dxsub"), "0");
    // The project is untouched until OK.
    EXPECT_EQ(mainGet("surfacedata", "UserData"), record);
}

TEST_F(ToleranceWindow, RefusedStepsChangeNothingAndEntriesAreChecked) {
    // A step of 10 would carry the feed from the origin to (0, 0, 10), exactly onto row 1's target
    // point. The press is refused with one dialog, and copy and display keep their values.
    ASSERT_TRUE(g::events::type(in("tolerancestep"), "10"));
    const Value before = copy();
    ASSERT_TRUE(g::events::press(button("+z", "dfeed_Callback")));
    EXPECT_EQ(copy(), before);
    EXPECT_EQ(str("dzfeed"), "0");
    ASSERT_EQ(errorDialogs(), 1u);
    for (const char* bad : {"", "abc", "1 2", "1+2i"}) {
        ASSERT_TRUE(g::events::type(in("tolerancestep"), bad));
        EXPECT_EQ(str("tolerancestep"), "0") << bad;
    }
    ASSERT_TRUE(g::events::type(in("tolerancestep"), "2.50"));
    EXPECT_EQ(str("tolerancestep"), "2.50");
    // The record has two surfaces, so 3 is already out of range; refused entries fall back to 1.
    for (const char* bad : {"3", "0", "-1", "1.5", ""}) {
        ASSERT_TRUE(g::events::type(in("active_tolerance"), bad));
        EXPECT_EQ(str("active_tolerance"), "1") << bad;
    }
}

TEST_F(ToleranceWindow, FeedTurnAddsUpAndIsMarkedOnlyAtOk) {
    // Entries are increments on the frame in the copy: 30 and then 15 leave the feed turned by 45
    // degrees, not by 15.
    ASSERT_TRUE(g::events::type(in("feedrotation"), "30"));
    ASSERT_TRUE(g::events::type(in("feedrotation"), "15"));
    const Matrix3d f = platform::toMatrix(row1(2));
    EXPECT_LT((f.col(0) - Vector3d(std::cos(M_PI / 4), std::sin(M_PI / 4), 0)).norm(), 1e-15);
    EXPECT_EQ(mainGet("pushtolerance", "UserData"), Value::cellRow({Value(0.0)}));
    ASSERT_TRUE(g::events::type(in("feedrotation"), "abc"));
    EXPECT_EQ(str("feedrotation"), "0");
    // Cancel drops the turn and leaves the mark alone.
    ASSERT_TRUE(g::events::press(in("close_tolerance")));
    EXPECT_EQ(gui::openWindow("tolerance"), 0);
    EXPECT_EQ(mainGet("surfacedata", "UserData"), record);
    EXPECT_EQ(mainGet("pushtolerance", "UserData"), Value::cellRow({Value(0.0)}));
}

// The blocking ellipse is stored in global axes where the feed stood: once
// the feed moves it blocks the wrong rays, so the commit drops it, and the
// feed summary stops reporting it.
TEST_F(ToleranceWindow, OkCommitsTheCopyAndDropsTheBlockingElementOfTheMovedFeed) {
    ASSERT_TRUE(g::events::type(in("tolerancestep"), "1"));
    ASSERT_TRUE(g::events::press(button("+x", "dfeed_Callback")));
    ASSERT_TRUE(g::events::type(in("feedrotation"), "20"));
    // Taken before OK is pressed, because the press closes the window and the copy goes with its
    // button.
    const Value committed = copy();
    ASSERT_TRUE(g::events::press(in("pushbutton_OK")));
    EXPECT_EQ(errorDialogs(), 0u) << lastError();
    EXPECT_EQ(mainGet("surfacedata", "UserData"), committed);
    const Value elements = mainGet("feeddata", "UserData").cell(11);
    // Element 1 must follow row 1 column by column: 1 to cell 11, 2 to 12 and 3 to 13. Cell 17 is
    // no part of the pose and keeps its value.
    EXPECT_EQ(elements.cell(11), committed.cell(1).cell(1, 1));
    EXPECT_EQ(elements.cell(12), committed.cell(1).cell(1, 2));
    EXPECT_EQ(elements.cell(13), committed.cell(1).cell(1, 3));
    EXPECT_EQ(elements.cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(elements.cell(17), Value::row({2, 3}));
    // The copy the cos-q window restores from holds the same feed.
    EXPECT_EQ(mainGet("edit_feed", "UserData").cell(4), elements);
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(4), Value("No"));
    EXPECT_EQ(mainGet("pushtolerance", "UserData"), Value::cellRow({Value(1.0)}));
    EXPECT_EQ(platform::globals()["Save_project"], Value(-1.0));
    EXPECT_EQ(gui::openWindow("tolerance"), 0);
    const auto& n = calls().names;
    EXPECT_NE(std::find(n.begin(), n.end(), "flag_surface"), n.end());
    EXPECT_NE(std::find(n.begin(), n.end(), "gconfupdate"), n.end());
}

TEST_F(ToleranceWindow, OtherElementsOfAnArrayKeepTheirBlockingElements) {
    // Only element 1 follows row 1; element 2 stays where it is, and so does
    // its ellipse, which the summary goes on reporting.
    Value feed = mainGet("feeddata", "UserData");
    // The second element is added after the editor opened, so the test passes only if OK reads the
    // feed data afresh and not from a snapshot made at opening.
    Value elements = feed.cell(11);
    elements.setCell(21, Value::column({0.1, 0.0, 0.0}));
    elements.setCell(30, blockage);
    feed.setCell(11, elements);
    feed.setCell(12, Value(2.0));
    setMain("feeddata", "UserData", feed);
    ASSERT_TRUE(g::events::type(in("tolerancestep"), "1"));
    ASSERT_TRUE(g::events::press(button("+x", "dfeed_Callback")));
    ASSERT_TRUE(g::events::press(in("pushbutton_OK")));
    EXPECT_EQ(errorDialogs(), 0u) << lastError();
    const Value stored = mainGet("feeddata", "UserData").cell(11);
    EXPECT_EQ(stored.cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(stored.cell(30), blockage);
    EXPECT_EQ(stored.cell(21), Value::column({0.1, 0.0, 0.0}));
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(4), Value("Yes"));
}

TEST_F(ToleranceWindow, TheSketchShowsTheChosenSurfaceAndTheFeedAxes) {
    const g::Handle ax = in("tolerance_axes");
    const Value patches = g::findall({Value(ax), Value("Type"), Value("patch")});
    ASSERT_EQ(patches.numel(), 2u);
    EXPECT_EQ(g::get(patches(patches.numel()), "FaceVertexCData"), Value::row({1.0, 0.0, 0.0}));
    // The feed axes are as long as the larger rim semi-axis (2), drawn from
    // the feed point in display order (y, z, x): the z axis ends at (0, 2, 0).
    bool found = false;
    const Value lines = g::findall({Value(ax), Value("Type"), Value("line")});
    for (std::size_t i = 1; i <= lines.numel(); ++i) {
        // Display y carries the global z and display x the global y. The count is tested first so
        // that y(2) is read only from two-point lines.
        const Value y = g::get(lines(i), "YData");
        if (y.numel() == 2 && y(2) == 2.0 && g::get(lines(i), "XData")(2) == 0.0) found = true;
    }
    EXPECT_TRUE(found);
    // Redrawing keeps one patch per surface.
    ASSERT_TRUE(g::events::type(in("active_tolerance"), "2"));
    EXPECT_EQ(g::findall({Value(ax), Value("Type"), Value("patch")}).numel(), 2u);
}

} // namespace
} // namespace geowin_test
