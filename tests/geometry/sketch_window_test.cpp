// The sketch of the geometry window and its handles, dragged with the mouse
// through the object model's events: press on a marker, motion, release.
#include "parabolic_window_fixture.hpp"

#include "geometry/set_parabolic.hpp"
#include "geometry/sketch.hpp"

#include "platform/error.hpp"

#include <cmath>

using namespace geowin_test;

namespace {

// The marker that carries a drag handle's button-down text.
std::pair<double, double> handleAt(g::Handle fig, const char* text) {
    // Handles are recognised by the exact text of their callback. The pair is z from XData and x
    // from YData; both must be scalars, as they are for a marker of one point.
    for (double h : g::findobj({Value(fig), Value("Type"), Value("line")}).toVector())
        if (g::get(h, "ButtonDownFcn").str() == text)
            return {g::get(h, "XData").scalar(), g::get(h, "YData").scalar()};
    // This records a failure without stopping the test, so the (0, 0) below is a placeholder and
    // not a position.
    ADD_FAILURE() << "no handle " << text;
    return {0, 0};
}

} // namespace

// Runs drags through real mouse events. Positions are given in sketch coordinates, z then x, and
// pixelOf turns them into pixels for each event. A test has to store the window from openNew in
// fig before it uses the helpers.
class SketchDragging : public GeometryWindow {
protected:
    g::Handle fig = 0;
    bool down(double z, double x) {
        const auto [px, py] = pixelOf(z, x);
        return g::events::mouseDown(fig, px, py);
    }
    void move(double z, double x) {
        const auto [px, py] = pixelOf(z, x);
        g::events::mouseMove(fig, px, py);
    }
    void up(double z, double x) {
        const auto [px, py] = pixelOf(z, x);
        g::events::mouseUp(fig, px, py);
    }
    // Press on a handle, move through the points, release at the last.
    void drag(const char* handle, std::initializer_list<std::pair<double, double>> moves) {
        // The start is read from the drawing at the moment of the press, so drags can follow one
        // another although the handles have moved.
        auto [z, x] = handleAt(fig, handle);
        ASSERT_TRUE(down(z, x));
        // The release callback is in place only if the press reached a handle; without this check
        // a miss would look like a drag without effect. A failed ASSERT leaves this helper, not
        // the test that called it.
        ASSERT_EQ(g::get(fig, "WindowButtonUpFcn").str(), "hot_parabolic('fin')") << "the press hit " << handle;
        for (const auto& [mz, mx] : moves) {
            move(mz, mx);
            z = mz;
            x = mx;
        }
        // With an empty list z and x still hold the handle's own position, so this is a plain
        // click.
        up(z, x);
    }
    Value limits() const { return Value::cellRow({g::get(sketchAxes(), "XLim"), g::get(sketchAxes(), "YLim")}); }
};

TEST_F(SketchDragging, TheVertexSetsTheFocalLength) {
    fig = openNew(3);
    const Value square = limits();
    const auto [z, x] = handleAt(fig, geometry::kHandleVertex);
    EXPECT_EQ(z, -1.0);
    ASSERT_TRUE(down(z, x));
    // The press alone switches the sketch axes from automatic to manual, before any motion.
    EXPECT_EQ(value("radioaxisman"), 1.0);
    EXPECT_EQ(value("radioaxisauto"), 0.0);
    EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), "hot_focal");
    EXPECT_EQ(g::get(fig, "WindowButtonUpFcn").str(), "hot_parabolic('fin')");

    // Only z counts for this handle, so the 0.3 across has no effect. The raypath becomes 2 * 2 +
    // 0.45 = 4.45.
    move(-2, 0.3);
    EXPECT_EQ(text("focal"), "2");
    EXPECT_EQ(text("raypath"), "4.45") << "the subreflector follows";
    EXPECT_NEAR(handleAt(fig, geometry::kHandleVertex).first, -2.0, 1e-9);
    EXPECT_EQ(limits(), square) << "the square stays fixed during a drag";
    geometry::SetParabolicInput in;
    // Row 2 of the record is the main reflector. It has to equal what the core gives for f = 2
    // directly, so a drag and a typed value lead to the same surface.
    in.f = 2;
    in.popreflector = 3;
    EXPECT_EQ(working().cell(1).cell(2, 1), geometry::set_parabolic_core(in).surfacedata.cell(1).cell(2, 1));

    // A pointer on or past the focus gives no paraboloid: those positions
    // are skipped, as a typed focal length of 0 or below is refused.
    const Value record = working();
    // The last good design stays in both the field and the record, and the drag goes on without an
    // error dialog.
    for (const double h : {0.0, 0.4}) {
        move(h, 0.3);
        EXPECT_EQ(text("focal"), "2") << h;
        EXPECT_EQ(working(), record) << h;
    }
    EXPECT_EQ(errorDialogs(), 0u);

    up(-2, 0.3);
    for (const char* slot : {"WindowButtonMotionFcn", "WindowButtonDownFcn", "WindowButtonUpFcn"})
        EXPECT_TRUE(g::get(fig, slot).str().empty()) << slot;
    EXPECT_EQ(value("radioaxisman"), 1.0);
    // With the callbacks cleared by the release, motion over the sketch must no longer reach the
    // design.
    move(-1.5, 0);
    EXPECT_EQ(text("focal"), "2") << "no handler after the release";
}

TEST_F(SketchDragging, RimEdgesMoveOneAtATime) {
    fig = openNew(2);
    // The edges start at -0.5 and 0.5. Lifting the lower one to 0.1 leaves 0.1 to 0.5, width 0.4
    // around 0.3; lifting the upper one to 1.3 then gives width 1.2 around 0.7.
    drag(geometry::kHandleLowerEdge, {{-0.9, 0.1}});
    EXPECT_EQ(text("sizex"), "0.4");
    EXPECT_EQ(text("offset"), "0.3");
    drag(geometry::kHandleUpperEdge, {{-0.9, 1.3}});
    EXPECT_EQ(text("sizex"), "1.2");
    EXPECT_EQ(text("offset"), "0.7");
    // Onto or past the fixed edge the width would not be positive: the
    // design stays where it was.
    const Value record = working();
    // The upper edge is now at 1.3, so these are one position past it and one exactly on it.
    for (const double v : {2.0, 1.3}) {
        drag(geometry::kHandleLowerEdge, {{-0.9, v}});
        EXPECT_EQ(text("sizex"), "1.2") << v;
        EXPECT_EQ(text("offset"), "0.7") << v;
        EXPECT_EQ(working(), record) << v;
    }
    EXPECT_EQ(text("sizey"), "1");
    EXPECT_EQ(text("focal"), "1");
}

TEST_F(SketchDragging, TheFeedSetsDistanceAndTilt) {
    fig = openNew(3);
    const auto [z, x] = handleAt(fig, geometry::kHandleFeed);
    EXPECT_NEAR(z, -0.9, 1e-15);
    // A wide sketch window, so that the far positions stay in view.
    type("axiszmin", "-8");
    // Together the three fields show z from -8 to 2 and x from -5 to 5.
    type("axisxmin", "-5");
    type("axissize", "10");
    drag(geometry::kHandleFeed, {{-2, 0}});
    EXPECT_EQ(text("interfocal"), "2");
    EXPECT_EQ(text("tiltfocal"), "0");
    // The distance is hypot(0.6, 0.8) = 1 and the angle -53.13 degrees, which the slider's range
    // cuts to -50. The feed then lies off the pointer, so the next drag has to look up its handle
    // again.
    drag(geometry::kHandleFeed, {{-0.6, 0.8}});
    EXPECT_EQ(text("interfocal"), "1");
    EXPECT_EQ(text("tiltfocal"), "-50") << "held inside the slider's range";
    EXPECT_EQ(value("slidertiltfocal"), -50.0);
    // A feed so far off that the hyperboloid would lie behind the main
    // reflector: that position is skipped.
    const Value record = working();
    // This would be a distance of 5 at the same held tilt; neither value may change, although the
    // pointer itself gives a valid distance.
    drag(geometry::kHandleFeed, {{-3, 4}});
    EXPECT_EQ(text("interfocal"), "1");
    EXPECT_EQ(working(), record);
    // Locks the tilt. The position below would otherwise set it to 0, so the -50 shows that the
    // lock holds.
    g::set(control("radiotilt"), "Value", Value(1.0));
    drag(geometry::kHandleFeed, {{-0.6, 0}});
    EXPECT_EQ(text("interfocal"), "0.6");
    EXPECT_EQ(text("tiltfocal"), "-50") << "the tilt is locked";
}

TEST_F(SketchDragging, TheSubreflectorVertexSetsTheEccentricity) {
    fig = openNew(3);
    const auto [z, x] = handleAt(fig, geometry::kHandleSubVertex);
    EXPECT_NEAR(z, -0.225, 1e-15);
    // The midpoint of the foci is at z = -0.45, so a = 0.15 and e = 0.45 / 0.15 = 3. The
    // magnification follows as (3 + 1) / (3 - 1) = 2.
    drag(geometry::kHandleSubVertex, {{-0.3, 0}});
    EXPECT_EQ(text("eccen"), "3");
    EXPECT_EQ(text("magnification"), "2");
    EXPECT_NEAR(handleAt(fig, geometry::kHandleSubVertex).first, -0.3, 1e-12) << "the vertex is under the pointer";
    EXPECT_EQ(text("interfocal"), "0.9");
    drag(geometry::kHandleSubVertex, {{0.5, 0}});
    // The least eccentricity of a hyperboloid, shown short and kept exactly.
    EXPECT_EQ(text("eccen"), "1");
    // Reading the field's text back would give 1, the eccentricity of a paraboloid; fieldNumber
    // returns the number kept behind the text.
    EXPECT_EQ(gui::fieldNumber(control("eccen")), 1.00001);
    EXPECT_EQ(value("popsubreflector"), 2.0) << "still a hyperboloid";
}

TEST_F(SketchDragging, APressAndReleaseChangesNothingButTheAxisMode) {
    fig = openNew(3);
    const Value record = working();
    const std::string focal = text("focal"), side = text("axissize");
    // No motion at all: the press and the release must not recompute or round the design.
    drag(geometry::kHandleVertex, {});
    EXPECT_EQ(working(), record);
    EXPECT_EQ(text("focal"), focal);
    EXPECT_EQ(value("radioaxisman"), 1.0);
    EXPECT_EQ(value("radioaxisauto"), 0.0);
    // In automatic mode a new focal length would fit the square again; after the press its side
    // has to stay.
    type("focal", "1.5");
    EXPECT_EQ(text("axissize"), side) << "the stored square is used after the drag";
}

TEST_F(SketchDragging, TheDragProtocolIgnoresOtherWords) {
    fig = openNew(2);
    auto& t = platform::functions();
    // The words are compared exactly, so a capital letter or a trailing blank does not start a
    // drag.
    for (const char* word : {"Focal", "focal ", ""}) {
        t.call("hot_parabolic", 0, {Value(word)});
        EXPECT_TRUE(g::get(fig, "WindowButtonMotionFcn").str().empty()) << word;
    }
    // A second press word without a release replaces the first drag, so one motion callback is
    // active at a time.
    t.call("hot_parabolic", 0, {Value("focal")});
    t.call("hot_parabolic", 0, {Value("edgeup")});
    EXPECT_EQ(g::get(fig, "WindowButtonMotionFcn").str(), "hot_edgeup");
    EXPECT_EQ(g::get(fig, "WindowButtonUpFcn").str(), "hot_parabolic('fin')");
    t.call("hot_parabolic", 0, {Value("fin")});
    // Ending a drag that has already ended must do no harm.
    t.call("hot_parabolic", 0, {Value("fin")});
    EXPECT_TRUE(g::get(fig, "WindowButtonUpFcn").str().empty());
}

TEST_F(SketchDragging, DeclaredCounts) {
    openNew(2);
    // nargin is the declared number of inputs, line the one that the error message names for the
    // function.
    struct Case {
        const char* name;
        int nargin, line;
    };
    for (const Case& c : {Case{"hot_parabolic", 1, 1}, Case{"hot_focal", 0, 1}, Case{"hot_edgeup", 0, 1},
                          Case{"hot_edgedo", 0, 1}, Case{"hot_feedsub", 0, 1}, Case{"hot_vertexsub", 0, 1},
                          Case{"plot_parabolic", 0, 2}, Case{"set_parabolic", 4, 4}, Case{"set_subreflector", 4, 4},
                          Case{"update_subreflector", 0, 4}, Case{"trian_surfaces", 0, 2},
                          Case{"set_edit_parabolic", 0, 1}, Case{"enable_subreflector", 0, 1},
                          Case{"disable_subreflector", 0, 1}, Case{"restriction_parabolic", 0, 1}}) {
        SCOPED_TRACE(c.name);
        const std::string head = std::string("Run-time Error: File: ") + c.name + " Line: " + std::to_string(c.line) +
                                 " Column: 1 The function \"" + c.name +
                                 "\" was called with more than the declared number of ";
        try {
            // No inputs and one output: the functions declare no outputs, so this trips the output
            // check and not the input check.
            platform::functions().call(c.name, 1, {});
            // Reached when the call did not throw. It marks a failure and goes on, so the input
            // check below still runs.
            ADD_FAILURE();
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), head + "outputs (0).");
        }
        try {
            // One input more than declared, with no output asked for: hot_parabolic gets two and
            // must report "inputs (1).".
            platform::functions().call(c.name, 0, platform::Args(c.nargin + 1, Value(1.0)));
            ADD_FAILURE();
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), head + "inputs (" + std::to_string(c.nargin) + ").");
        }
    }
}
