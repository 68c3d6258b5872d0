/*
 * Checks the cursors that read a plotted cut at the pointer, in the graphics window and in the
 * lobe-analysis window. cursorSample picks the sample; hot_point, hot_lobe_cop and hot_lobe_xtp
 * take the pointer from the CurrentPoint of the axes, read the record in the UserData of a_lobe,
 * and write texts, guide lines and marker. hot_p and hot_lobe start and end a drag by swapping the
 * figure's motion and release handler texts. These functions are called by name through the
 * function table and act on the current figure, so the right figure has to be current first.
 */
#include "fixture.hpp"

#include "graphics/view_tools.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

using namespace graphicstest;
namespace ev = platform::graphics::events;
// Readouts are shown texts: the short number form.
const auto num2str = [](double x) { return platform::shownNumber(x); };

namespace {

const std::string kDegree = "\u00BA";
// The graphics window's own pointer-motion handler, as its layout binds it.
const std::string kOwnMotion = "plot_all('figure1_WindowButtonMotionFcn',gcbo,[],guidata(gcbo))";

// --- which sample a cursor reads ----------------------------------------------------

TEST(CursorSample, AtOrLeftOfThePointerAndTheLastOneAtTheEnd) {
    struct Case {
        double x, amin, amax;
        std::size_t n;
        bool clampLeft;
        std::size_t row; // 0: no sample
        double abscissa;
    };
    // The step is (amax - amin) / (n - 1), and the row is one more than the whole steps from amin:
    // 10.7 on -90..90 with 181 samples lies 100.7 steps in, which gives row 101 at 10. At or past
    // the upper end the last sample is expected whatever the division gives, so a range of no
    // width still has a readable end. On a downward range, left means the lower abscissa and so
    // the higher row.
    const Case cases[] = {
        {10.9, 0, 90, 91, true, 11, 10},   // truncated, never the nearer right neighbour
        {11.0, 0, 90, 91, true, 12, 11},
        {-5, 0, 90, 91, true, 1, 0},       // left of the range reads the first sample
        {-5, 0, 90, 91, false, 0, 0},      // or none
        {95, 0, 90, 91, true, 91, 90},
        {90, 0, 90, 91, true, 91, 90},
        {10.7, -90, 90, 181, false, 101, 10},
        {89.99, -90, 90, 181, false, 180, 89},
        {0.3, 0, 0.3, 4, false, 4, 0.3}, // (0.3 - 0) / 0.1 falls short of 3: still the end
        {0.2999999, 0, 0.3, 4, false, 3, 0.2},
        {5, 5, 5, 10, true, 10, 5},      // no step: only the end
        {4, 5, 5, 10, false, 0, 0},
        {3, 0, 90, 1, true, 0, 0},       // one sample: only at or past the end
        {90, 0, 90, 1, true, 1, 90},
        {std::nan(""), 0, 90, 91, true, 0, 0},
        // A range swept downwards, 90 to 0: row k sits at 91 - k degrees.
        {10.9, 90, 0, 91, true, 81, 10},
        {95, 90, 0, 91, true, 1, 90},
        {-5, 90, 0, 91, true, 91, 0},
        {-5, 90, 0, 91, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto s = graphics::cursorSample(c.x, c.amin, c.amax, c.n, c.clampLeft);
        if (c.row == 0) {
            EXPECT_FALSE(s) << c.x;
            continue;
        }
        ASSERT_TRUE(s) << c.x;
        EXPECT_EQ(s->row, c.row) << c.x;
        EXPECT_NEAR(s->abscissa, c.abscissa, 1e-12) << c.x;
    }
}

// --- the graphics window's readout ---------------------------------------------------

class GraphicsCursor : public GraphicsTest {
protected:
    // Theta 0..90 in 91 samples; co-polar maximum 30 dBi at 0.
    void openCut(double cut = 1) {
        // Kind 3 sweeps theta with phi fixed, kind 4 sweeps phi with theta fixed. Both use the
        // same table, so one row means the same level in either.
        const Value table = lobeTable(range(0, 90, 91), 30);
        if (cut == 1) computed(3, farRecord(1, {0, 0, 1, 0, 90, 91}, table));
        else computed(4, farRecord(2, {0, 90, 91, 0, 0, 1}, table));
        open();
        // The record is taken after open() has stored it, so expected values come from the data
        // the window itself reads. Column 1 is the co-polar level, column 2 the cross-polar level
        // and column 3 the co-polar phase.
        rec = get("a_lobe", "UserData");
        g::makeCurrent(window());
    }
    Handle window() { return g::findobj("Tag", Value("figure1"))(1); }
    void pointAt(double x, double y = 0) {
        // CurrentPoint has a front and a back point of the line of sight; both get the same x and
        // y, as in a flat view.
        g::set(axes(), "CurrentPoint", Value::matrix({{x, y, 1}, {x, y, -1}}));
    }
    double level(std::size_t row, std::size_t col = 1) { return rec.cell(1)(row, col); }
    // Marks are told apart by UserData and labels by Tag. The search starts at the plot's axes, so
    // equal names in other windows are not found.
    Handle mark(const char* m) { return g::findobj({Value(axes()), Value("UserData"), Value(m)})(1); }
    Handle label(const char* tag) { return g::findobj({Value(axes()), Value("Tag"), Value(tag)})(1); }
    void readout(const char* which) { platform::functions().call("hot_point", 0, {Value(which)}); }
    double maxOf(std::size_t col) {
        double m = -1e300;
        for (std::size_t r = 1; r <= rec.cell(1).rows(); ++r) m = std::max(m, level(r, col));
        return m;
    }

    Value rec;
};

TEST_F(GraphicsCursor, FirstReadoutPutsTheLabelAtTheMaximum) {
    openCut();
    pointAt(50);
    click("tag_graphics", "tag_graphics_Callback");
    // A new plot's readouts show the sample the marker sits on, wherever
    // the pointer was left; the window's own motion handler stays.
    // Both curves are shown; the cross-polar readout runs last.
    EXPECT_EQ(str("t2"), "Theta(deg):0");
    EXPECT_EQ(str("t3"), "Mag(dB): " + num2str(maxOf(2)));
    EXPECT_EQ(str("t1"), "Mag(dBi): 0");
    const Handle lab = label("point_cop");
    EXPECT_EQ(g::get(lab, "Position")(1), 0);
    EXPECT_NEAR(g::get(lab, "Position")(2), 30, 1e-12);
    EXPECT_EQ(g::get(lab, "String").str(),
              " \\leftarrow [" + num2str(level(1)) + "dB," + num2str(level(1, 3)) + kDegree + "]");
    EXPECT_EQ(g::get(lab, "FontWeight").str(), "bold");
    EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), kOwnMotion);
    EXPECT_NEAR(g::get(mark("H_cop"), "XData").scalar(), 0, 1e-12);
}

TEST_F(GraphicsCursor, MovesTheCursorToTheSampleAtOrLeftOfThePointer) {
    openCut();
    set("dinamic", "Value", Value(0.0));
    // These spans are kept for comparison: a readout moves the vertical guide only in x and the
    // horizontal one only in y.
    const Value hLimits = g::get(mark("B_H_cop"), "XData");
    const Value vLimits = g::get(mark("B_V_cop"), "YData");
    // The pointer's height of 123 plays no part; the marker and the guides take their y from the
    // record.
    pointAt(10.9, 123);
    readout("cop");
    EXPECT_EQ(str("t2"), "Theta(deg):10");
    EXPECT_EQ(str("t3"), "Mag(dB): " + num2str(level(11)));
    EXPECT_EQ(str("t1"), "Mag(dBi): " + num2str(level(11) - 30));
    EXPECT_EQ(g::get(mark("B_V_cop"), "XData"), Value::row({10, 10}));
    EXPECT_EQ(g::get(mark("B_V_cop"), "YData"), vLimits);
    EXPECT_EQ(g::get(mark("B_H_cop"), "YData"), Value::row({level(11), level(11)}));
    EXPECT_EQ(g::get(mark("B_H_cop"), "XData"), hLimits);
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 10);
    EXPECT_EQ(g::get(mark("H_cop"), "YData").scalar(), level(11));
    // The label is moved even while it is hidden, so it is already in place when the dynamic
    // cursor shows it.
    EXPECT_EQ(g::get(label("point_cop"), "Position"), Value::row({10, level(11), 0}));
    EXPECT_EQ(g::get(label("point_cop"), "Visible").str(), "off");
    EXPECT_TRUE(platform::plotting::ishold(axes()));

    struct Case {
        double x;
        const char* t2;
        std::size_t row;
    };
    // 11.0 sits on a sample; -5 and 95 lie outside the range and read the first and the last one,
    // so this window clamps on both sides.
    for (const Case& c : {Case{11.0, "Theta(deg):11", 12}, Case{-5, "Theta(deg):0", 1}, Case{95, "Theta(deg):90", 91},
                          Case{90, "Theta(deg):90", 91}}) {
        pointAt(c.x);
        readout("cop");
        EXPECT_EQ(str("t2"), c.t2) << c.x;
        EXPECT_EQ(g::get(mark("H_cop"), "YData").scalar(), level(c.row)) << c.x;
    }
    pointAt(0);
    readout("cop");
    EXPECT_EQ(str("t1"), "Mag(dBi): 0");
}

TEST_F(GraphicsCursor, ADescendingCutReadsTheSampleUnderThePointer) {
    // Theta from 90 down to 0: row k lies at 91 - k degrees.
    computed(3, farRecord(1, {0, 0, 1, 90, 0, 91}, lobeTable(range(90, 0, 91), 30)));
    open();
    // The window is built here rather than by openCut, so rec has to be filled here too; level()
    // would otherwise look into an empty value.
    rec = get("a_lobe", "UserData");
    g::makeCurrent(window());
    set("dinamic", "Value", Value(0.0));
    pointAt(10.9);
    readout("cop");
    EXPECT_EQ(str("t2"), "Theta(deg):10");
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 10);
    EXPECT_EQ(g::get(mark("H_cop"), "YData").scalar(), level(81));
}

TEST_F(GraphicsCursor, ALabelRightOfTheMiddlePointsBackFromTheLeft) {
    openCut();
    pointAt(80);
    readout("cop");
    const Handle lab = label("point_cop");
    // 80 lies past the middle of 0..90, so the text ends at the sample and its arrow closes it; at
    // 20 the text starts there. Alignment and arrow have to change together, or the arrow would
    // point away from the curve.
    EXPECT_EQ(g::get(lab, "HorizontalAlignment").str(), "right");
    const std::string text = g::get(lab, "String").str();
    EXPECT_EQ(text, "[" + num2str(level(81)) + "dB," + num2str(level(81, 3)) + kDegree + "] \\rightarrow ");
    pointAt(20);
    readout("cop");
    EXPECT_EQ(g::get(lab, "HorizontalAlignment").str(), "left");
    EXPECT_EQ(g::get(lab, "String").str().rfind(" \\leftarrow [", 0), 0u);
}

TEST_F(GraphicsCursor, DynamicCursorShowsTheLabel) {
    openCut();
    set("dinamic", "Value", Value(1.0));
    pointAt(20);
    readout("cop");
    EXPECT_EQ(g::get(label("point_cop"), "Visible").str(), "on");
}

TEST_F(GraphicsCursor, PhasesSwapColumnsPrefixesAndUnits) {
    openCut();
    Value r = rec;
    // Entry 9 of the record selects what is read; 0 makes the readout take phases. The table in
    // entry 1 stays as it was, so level() still gives the expected numbers.
    r.setCell(9, Value(0.0));
    set("a_lobe", "UserData", r);
    pointAt(30);
    readout("cop");
    EXPECT_EQ(str("t3"), "Ph(deg): " + num2str(level(31, 3)));
    // The relative phase is taken against the largest phase of the curve, not against the phase at
    // the level maximum.
    EXPECT_EQ(str("t1"), "Ph(deg): " + num2str(level(31, 3) - maxOf(3)));
    EXPECT_EQ(g::get(label("point_cop"), "String").str(),
              " \\leftarrow [" + num2str(level(31, 3)) + kDegree + "," + num2str(level(31, 1)) + "dB]");
}

TEST_F(GraphicsCursor, AbscissaPrefixFollowsTheCutKind) {
    openCut(2);
    pointAt(45);
    readout("cop");
    EXPECT_EQ(str("t2"), "phi(deg):45");
    readout("xtp");
    EXPECT_EQ(str("t2"), "Phi(deg):45");
    // Both curves share the three texts: the last readout shows.
    EXPECT_EQ(str("t3"), "Mag(dB): " + num2str(level(46, 2)));
    // Relative to the cross-polar curve's own maximum; the lobe-analysis window takes the same
    // difference to the co-polar maximum.
    EXPECT_EQ(str("t1"), "Mag(dBi): " + num2str(level(46, 2) - maxOf(2)));
    EXPECT_EQ(g::get(mark("H_xtp"), "XData").scalar(), 45);
}

TEST_F(GraphicsCursor, OtherActionsAndTheLobeWindowsLookAlikesAreLeftAlone) {
    openCut();
    const Handle lobe = g::figure({Value("Tag"), Value("lobe_analysis")});
    const Handle lax = g::create("axes", lobe);
    const Handle twin = g::create("line", lax, {Value("UserData"), Value("H_cop"), Value("XData"), Value(-7.0)});
    // Creating a figure makes it the current one, so the graphics window must be made current
    // again before a readout.
    g::makeCurrent(window());
    const std::string before = str("t2");
    for (const char* word : {"on", "", "COP", "cop "}) {
        pointAt(40);
        readout(word);
        EXPECT_EQ(str("t2"), before) << word;
    }
    readout("cop");
    EXPECT_EQ(g::get(twin, "XData").scalar(), -7);
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 40);

    g::set(window(), "WindowButtonMotionFcn", Value("hot_point('cop')"));
    // This action clears the motion handler without putting an earlier one back.
    readout("off");
    EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), "");
}

// Without a cut-plot record there is nothing to read: the readout leaves
// the window as it is and says nothing, as it runs on every pointer move.
TEST_F(GraphicsCursor, NoRecordChangesNothing) {
    openCut();
    set("a_lobe", "UserData", Value::zeros(0, 0));
    const std::string before = str("t2");
    const Value markerX = g::get(mark("H_cop"), "XData");
    pointAt(40);
    EXPECT_NO_THROW(readout("cop"));
    EXPECT_NO_THROW(readout("xtp"));
    EXPECT_EQ(str("t2"), before);
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), markerX.scalar());
    EXPECT_THROW(platform::functions().call("hot_point", 0, {Value("cop"), Value("xtp")}), platform::RuntimeError);
}

// The pointer moving over the window, whatever it shows: only a cut has a
// cursor to follow it; over a map, a plane or the geometry nothing changes
// and no error is raised, even with a stale cut record left in the holder.
TEST_F(GraphicsCursor, PointerOverEveryDrawnKind) {
    struct Case {
        int kind;
        bool cut;
    };
    const Case cases[] = {{1, false}, {3, true},  {4, true},   {5, false},  {6, false}, {7, true},
                          {8, true},  {9, true},  {10, false}, {11, false}, {12, false}};
    // Kinds with a cut are checked once and the others twice, without and with a stale record: 5 +
    // 2 * 6 = 17 rounds.
    for (const Case& c : cases) {
        for (const bool staleCut : {false, true}) {
            // Each case in a window of its own.
            TearDown();
            // The fixture's own hooks are called by hand, in this order, so that a round starts
            // from a new window; the framework's final TearDown then closes the last one.
            SetUp();
            if (c.kind == 1) setMain("tag_text_analysis", "Value", Value::row({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
            else if (c.kind <= 6) computed(c.kind, farRecord(c.kind - 2, {0, 0, 1, 0, 90, 5}, lobeTable(range(0, 90, 5), 20)));
            else {
                // A plane takes two ranges of 5 samples, so its table needs 5 * 5 = 25 rows; a cut
                // takes one range and needs 5.
                const bool plane = c.kind >= 10;
                Value r = farRecord(c.kind - 6, {0, 90, 5, 0, 90, 5, 0, 90, 5},
                                    lobeTable(range(0, 90, plane ? 25 : 5), 20));
                r.setCell(3, Value::row({2, double(c.kind - 6)}));
                computed(c.kind, r);
            }
            setMain("tag_plot", "Value", Value(double(c.kind)));
            open();
            const Handle fig = window();
            const Handle ax = axes();
            if (staleCut) {
                if (c.cut) continue;
                // The stale record looks like a theta cut over 0..90: entry 1 has its table,
                // entries 3 and 4 the first range, 6 and 7 the second, and 8 the count of the
                // second. The holder then looks much as it does after a cut was drawn.
                Value stale = Value::cellArray(1, 9);
                stale.setCell(1, lobeTable(range(0, 90, 91), 30));
                for (std::size_t i : {3u, 4u, 6u, 7u}) stale.setCell(i, Value(i == 4 ? 90.0 : 0.0));
                stale.setCell(8, Value(1.0));
                stale.setCell(9, Value(1.0));
                set("a_lobe", "UserData", stale);
            }
            set("dinamic", "Value", Value(1.0));
            set("t2", "String", Value("unread"));
            const std::size_t before = g::children(ax).size();
            // The mapper turns a pixel into a CurrentPoint: 10 pixels per unit, so 100, 500 and
            // 850 become 10, 50 and 85. Axes other than the plot's get 0.
            ev::setPointMapper([ax](Handle a, double x, double) {
                const double d = a == ax ? x / 10 : 0;
                return Value::matrix({{d, 0, 1}, {d, 0, -1}});
            });
            for (const double x : {100.0, 500.0, 850.0})
                EXPECT_TRUE(ev::mouseMove(fig, x, 0)) << c.kind << (staleCut ? " stale" : "");
            // The mapper belongs to the events module, not to one window, and its lambda holds a
            // handle of this round's axes, so it has to be removed before the next round.
            ev::setPointMapper(nullptr);
            if (c.cut) {
                EXPECT_NE(str("t2"), "unread") << c.kind;
            } else {
                EXPECT_EQ(str("t2"), "unread") << c.kind << (staleCut ? " stale" : "");
                EXPECT_EQ(g::children(ax).size(), before) << c.kind << (staleCut ? " stale" : "");
            }
        }
    }
}

// A drag through the figure's own handlers: press on the marker, move, release.
TEST_F(GraphicsCursor, DragMovesTheCursorAndReleaseEndsIt) {
    openCut();
    const Handle ax = axes();
    ev::setPointMapper([ax](Handle a, double x, double) {
        const double d = a == ax ? x / 10 : 0; // 10 pixels per degree
        return Value::matrix({{d, 0, 1}, {d, 0, -1}});
    });
    // The press puts the drag's texts on the figure; the mouse events that follow run whatever
    // text is set there.
    g::runCallback(mark("H_cop"), "ButtonDownFcn");
    EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), "hot_point('cop')");
    EXPECT_EQ(g::get(window(), "WindowButtonUpFcn").str(), "hot_p('fin')");
    // 257 pixels are 25.7 degrees, which reads the sample at 25.
    ev::mouseMove(window(), 257, 0);
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 25);
    ev::mouseUp(window(), 257, 0);
    // The release gives the window its own motion handler back: with the
    // dynamic cursor off the cursor stays, with it on it follows again.
    EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), kOwnMotion);
    EXPECT_EQ(g::get(window(), "WindowButtonUpFcn").str(), "");
    set("dinamic", "Value", Value(0.0));
    // The window's own handler runs again here. 400 pixels are 40 degrees, but the cursor follows
    // only with dinamic set.
    ev::mouseMove(window(), 400, 0);
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 25);
    set("dinamic", "Value", Value(1.0));
    ev::mouseMove(window(), 400, 0);
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 40);
    // The label, the cross and the curve start the drag as the marker does.
    std::vector<Handle> grips{label("point_cop")};
    for (Handle h : g::children(axes()))
        if (g::type(h) == "line" && g::get(h, "ButtonDownFcn").str() == "hot_p('cop')") grips.push_back(h);
    EXPECT_EQ(grips.size(), 4u); // label, circle, cross, co-polar curve
    for (Handle h : grips) {
        g::runCallback(h, "ButtonDownFcn");
        EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), "hot_point('cop')");
        // Each drag is ended before the next starts, so the handler saved at the start of a drag
        // is the window's own.
        g::runCallbackText(window(), Value("hot_p('fin')"));
        EXPECT_EQ(g::get(window(), "WindowButtonMotionFcn").str(), kOwnMotion);
    }
    ev::setPointMapper(nullptr);
}

// --- the drag switches ------------------------------------------------------------------

class DragSwitches : public ::testing::Test {
protected:
    // The function table is global. It is saved before the graphics functions are added, so that
    // TearDown can hand the next test the table as it was.
    void SetUp() override {
        g::resetAll();
        saved_ = platform::functions();
        graphics::registerGraphicsFunctions();
        fig = g::figure();
    }
    void TearDown() override {
        g::resetAll();
        platform::functions() = saved_;
    }
    void run(const char* fn, const std::string& action) { platform::functions().call(fn, 0, {Value(action)}); }
    void handlers(const char* motion, const char* up) {
        g::set(fig, "WindowButtonMotionFcn", Value(motion));
        g::set(fig, "WindowButtonUpFcn", Value(up));
    }
    std::string motion() { return g::get(fig, "WindowButtonMotionFcn").str(); }
    std::string up() { return g::get(fig, "WindowButtonUpFcn").str(); }

    Handle fig = 0;

private:
    platform::FunctionTable saved_;
};

TEST_F(DragSwitches, InstallAndRemoveTheHandlerTexts) {
    struct Case {
        const char* fn;
        const char* action;
        const char* motion;
        const char* up;
    };
    const Case cases[] = {
        {"hot_p", "cop", "hot_point('cop')", "hot_p('fin')"},
        {"hot_p", "xtp", "hot_point('xtp')", "hot_p('fin')"},
        // Nothing taken, nothing to give back.
        {"hot_p", "fin", "other_motion", "other_up"},
        {"hot_p", "", "other_motion", "other_up"},
        {"hot_p", "COP", "other_motion", "other_up"},
        {"hot_p", "cop ", "other_motion", "other_up"},
        {"hot_p", "off", "other_motion", "other_up"},
        {"hot_lobe", "cop", "hot_lobe_cop", "hot_lobe('fin')"},
        {"hot_lobe", "xtp", "hot_lobe_xtp", "hot_lobe('fin')"},
        {"hot_lobe", "fin", "other_motion", "other_up"},
    };
    // other_motion and other_up stand for handlers already on the figure. They are written again
    // in each round, as a start action replaces them; a word that is not an action must leave
    // both.
    for (const Case& c : cases) {
        handlers("other_motion", "other_up");
        run(c.fn, c.action);
        EXPECT_EQ(motion(), c.motion) << c.fn << " '" << c.action << "'";
        EXPECT_EQ(up(), c.up) << c.fn << " '" << c.action << "'";
    }
    // The end of a drag gives back what it replaced, once.
    handlers("other_motion", "other_up");
    // The first end restores the saved texts and drops them. Had they been kept, the second end
    // would overwrite later_motion with other_motion.
    run("hot_p", "cop");
    run("hot_p", "fin");
    EXPECT_EQ(motion(), "other_motion");
    EXPECT_EQ(up(), "other_up");
    handlers("later_motion", "later_up");
    run("hot_p", "fin");
    EXPECT_EQ(motion(), "later_motion");
    EXPECT_EQ(up(), "later_up");
}

TEST_F(DragSwitches, ActOnTheCurrentFigureOnly) {
    // The new figure becomes the current one, so fig is in the background and must keep its text.
    const Handle other = g::figure();
    g::set(fig, "WindowButtonMotionFcn", Value("keep"));
    run("hot_lobe", "cop");
    EXPECT_EQ(g::get(other, "WindowButtonMotionFcn").str(), "hot_lobe_cop");
    EXPECT_EQ(motion(), "keep");
    EXPECT_THROW(platform::functions().call("hot_p", 1, {Value("cop")}), platform::RuntimeError);
    EXPECT_THROW(platform::functions().call("hot_lobe", 0, {}), platform::RuntimeError);
}

// --- the lobe-analysis window's hot points ----------------------------------------------------

class LobeHotPoints : public DragSwitches {
protected:
    void SetUp() override {
        // The base fixture runs first because it resets all graphics objects and registers the
        // functions; a window made before it would be gone.
        DragSwitches::SetUp();
        lobe = g::figure({Value("Tag"), Value("lobe_analysis")});
        ax = g::create("axes", lobe, {Value("Tag"), Value("Lobe_axes")});
        holder = g::create("uicontrol", lobe, {Value("Tag"), Value("a_lobe"), Value("Style"), Value("text")});
        // These fields start with the text old, so a field that a readout did not write can be
        // told from one it did.
        for (const char* tag : {"e_l_cop_amp", "e_l_cop_ang", "e_l_cop_amp_h", "e_l_cop_ampr_h", "e_l_cop_ang_h",
                                "e_l_xtp_amp", "e_l_xtp_ang", "e_l_xtp_amp_h", "e_l_xtp_ampr_h", "e_l_xtp_ang_h",
                                "t_l_hotpoint"})
            g::create("uicontrol", lobe,
                      {Value("Tag"), Value(tag), Value("Style"), Value("edit"), Value("String"), Value("old")});
        for (const char* m : {"B_H_cop", "B_V_cop", "H_cop", "B_H_xtp", "B_V_xtp", "H_xtp"})
            g::create("line", ax, {Value("UserData"), Value(m), Value("XData"), Value::row({-100, 100}),
                                   Value("YData"), Value::row({-50, 50})});
        // A theta-constant cut from -90 to 90 in 181 samples, the second
        // coordinate fixed.
        for (int k = 0; k < 181; ++k) {
            // Sample k + 1 lies at -90 + k degrees. The co-polar curve peaks with 20 at 0 degrees,
            // sample 91, and the cross-polar one with -10 at 30 degrees, sample 121.
            const double t = -90 + k;
            cop.push_back(20 - 0.01 * t * t);
            xtp.push_back(-10 - 0.02 * (t - 30) * (t - 30));
        }
        setRecord(1);
        // The readouts work in the current axes, so these have to be current before a test calls
        // one.
        g::axes(ax);
    }
    // A second count of 1 makes the first range, entries 3 and 4, the abscissa; otherwise it is
    // the second, entries 6 and 7. Either one is spread over the 181 samples of the curves.
    void setRecord(double second, double amin = -90, double amax = 90) {
        Value r = Value::cellArray(1, 8);
        r.setCell(1, Value::column(cop));
        r.setCell(2, Value::column(xtp));
        r.setCell(3, Value(amin));
        r.setCell(4, Value(amax));
        r.setCell(5, Value(181.0));
        r.setCell(6, Value(0.0));
        r.setCell(7, Value(360.0));
        r.setCell(8, Value(second));
        g::set(holder, "UserData", r);
    }
    void pointAt(double x) { g::set(ax, "CurrentPoint", Value::matrix({{x, 5, 1}, {x, 5, -1}})); }
    std::string field(const char* tag) {
        return g::get(Handle(g::findobj({Value(lobe), Value("Tag"), Value(tag)})(1)), "String").str();
    }
    Handle mark(const char* m) { return g::findobj({Value(ax), Value("UserData"), Value(m)})(1); }

    Handle lobe = 0, ax = 0, holder = 0;
    std::vector<double> cop, xtp;
};

TEST_F(LobeHotPoints, CoPolarFollowsThePointerAndSnapsAtTheEnd) {
    g::set(mark("H_cop"), "Visible", Value("off"));
    struct Case {
        double x;
        std::size_t sample; // 1-based
        const char* abscissa;
    };
    // Sample numbers follow from the whole degrees above -90: 89.99 is 179.99 steps in, so 179
    // whole steps give sample 180, at 89 degrees.
    for (const Case& c : {Case{10.7, 101, "10"}, Case{89.99, 180, "89"}, Case{90, 181, "90"}, Case{120, 181, "90"}}) {
        pointAt(c.x);
        platform::functions().call("hot_lobe_cop", 0, {});
        const double y = cop[c.sample - 1];
        EXPECT_EQ(field("e_l_cop_ang_h"), c.abscissa) << c.x;
        EXPECT_EQ(field("e_l_cop_amp_h"), num2str(y)) << c.x;
        EXPECT_EQ(field("e_l_cop_ampr_h"), num2str(y - 20)) << c.x;
        EXPECT_EQ(g::get(mark("H_cop"), "YData").scalar(), y) << c.x;
        EXPECT_EQ(g::get(mark("B_H_cop"), "YData"), Value::row({y, y})) << c.x;
        // The guide lines keep the span they were drawn with.
        EXPECT_EQ(g::get(mark("B_H_cop"), "XData"), Value::row({-100, 100}));
        EXPECT_EQ(g::get(mark("B_V_cop"), "YData"), Value::row({-50, 50}));
    }
    EXPECT_EQ(g::get(mark("B_V_cop"), "XData"), Value::row({90, 90}));
    EXPECT_EQ(g::get(mark("H_cop"), "Visible").str(), "on");
    // At the maximum the relative level is zero.
    pointAt(0.5);
    platform::functions().call("hot_lobe_cop", 0, {});
    EXPECT_EQ(field("e_l_cop_ampr_h"), "0");
    // Left of the range the hot point stays where it was.
    pointAt(-95);
    // Unlike the graphics window, this cursor does not fall back to the first sample, so the
    // values read at 0.5 remain.
    platform::functions().call("hot_lobe_cop", 0, {});
    EXPECT_EQ(field("e_l_cop_ang_h"), "0");
    EXPECT_EQ(g::get(mark("H_cop"), "XData").scalar(), 0);
    // Nothing of the cross-polar point moved.
    EXPECT_EQ(g::get(mark("H_xtp"), "XData"), Value::row({-100, 100}));
    EXPECT_EQ(field("e_l_xtp_ang_h"), "old");
}

TEST_F(LobeHotPoints, CrossPolarIsRelativeToTheCoPolarMaximumAndKeepsItsVisibility) {
    g::set(mark("H_xtp"), "Visible", Value("off"));
    pointAt(30);
    platform::functions().call("hot_lobe_xtp", 0, {});
    EXPECT_EQ(field("e_l_xtp_amp_h"), "-10");
    // -10 - 20: the reference is the co-polar maximum, not the -10 at which the cross-polar curve
    // peaks.
    EXPECT_EQ(field("e_l_xtp_ampr_h"), "-30");
    EXPECT_EQ(field("e_l_xtp_ang_h"), "30");
    EXPECT_EQ(g::get(mark("B_V_xtp"), "XData"), Value::row({30, 30}));
    EXPECT_EQ(g::get(mark("H_xtp"), "Visible").str(), "off");
    EXPECT_EQ(field("e_l_cop_amp_h"), "old");
}

TEST_F(LobeHotPoints, SecondRangeWhenTheSecondCountIsNotOne) {
    setRecord(19);
    pointAt(100);
    platform::functions().call("hot_lobe_cop", 0, {});
    // 0..360 over 181 samples: a step of 2.
    EXPECT_EQ(field("e_l_cop_ang_h"), "100");
    // 100 / 2 = 50 whole steps, so the 51st sample is read: 20 - 0.01 * 40 * 40 = 4.
    EXPECT_EQ(field("e_l_cop_amp_h"), num2str(cop[50]));
}

TEST_F(LobeHotPoints, DegenerateRecordsAndOtherWindowsChangeNothingUnsound) {
    // No step: only the end can be read, and what is written are numbers.
    setRecord(1, 5, 5);
    pointAt(4);
    platform::functions().call("hot_lobe_cop", 0, {});
    EXPECT_EQ(field("e_l_cop_ang_h"), "old");
    pointAt(6);
    platform::functions().call("hot_lobe_cop", 0, {});
    // 6 is past the end at 5, so the last sample is read although there is no step to divide by.
    EXPECT_EQ(field("e_l_cop_ang_h"), "5");
    EXPECT_EQ(field("e_l_cop_amp_h"), num2str(cop.back()));
    // A holder with something else in it, and a drag in another figure.
    g::set(holder, "UserData", Value("nothing"));
    pointAt(10);
    EXPECT_NO_THROW(platform::functions().call("hot_lobe_cop", 0, {}));
    EXPECT_EQ(field("e_l_cop_ang_h"), "5");
    setRecord(1);
    const Handle elsewhere = g::figure();
    const Handle other = g::create("axes", elsewhere);
    const Handle twin = g::create("line", other, {Value("UserData"), Value("H_cop"), Value("XData"), Value(-7.0)});
    // The record is valid again and this pointer lies inside its range, so only the current axes
    // being in another window keeps the field at 5 and the twin at -7.
    g::set(other, "CurrentPoint", Value::matrix({{10, 0, 1}, {10, 0, -1}}));
    platform::functions().call("hot_lobe_cop", 0, {});
    EXPECT_EQ(g::get(twin, "XData").scalar(), -7);
    EXPECT_EQ(field("e_l_cop_ang_h"), "5");
    EXPECT_THROW(platform::functions().call("hot_lobe_cop", 0, {Value("cop")}), platform::RuntimeError);
}

// --- the hot-point field switches ---------------------------------------------------------------

TEST_F(LobeHotPoints, FieldSwitchesTurnTheGroupAndKeepTheTexts) {
    const char* group[] = {"e_l_cop_ang",   "e_l_cop_amp_h",  "e_l_cop_ampr_h", "e_l_cop_ang_h", "e_l_xtp_ang",
                           "e_l_xtp_amp_h", "e_l_xtp_ampr_h", "e_l_xtp_ang_h",  "t_l_hotpoint"};
    auto enable = [&](const char* tag) {
        return g::get(Handle(g::findobj({Value(lobe), Value("Tag"), Value(tag)})(1)), "Enable").str();
    };
    // This field is not in the group. A state that neither switch sets shows that both leave it
    // alone.
    g::set(g::findobj({Value(lobe), Value("Tag"), Value("e_l_cop_amp")}), "Enable", Value("inactive"));
    for (int k = 0; k < 2; ++k) platform::functions().call("disable_hotpoint", 0, {});
    for (const char* tag : group) {
        EXPECT_EQ(enable(tag), "off") << tag;
        EXPECT_EQ(field(tag), "old") << tag;
    }
    EXPECT_EQ(enable("e_l_cop_amp"), "inactive");
    EXPECT_EQ(enable("e_l_xtp_amp"), "on");
    platform::functions().call("enable_hotpoint", 0, {});
    for (const char* tag : group) EXPECT_EQ(enable(tag), "on") << tag;
    EXPECT_EQ(enable("e_l_cop_amp"), "inactive");
    // With the window closed there is nothing to switch.
    g::deleteObject(lobe);
    EXPECT_NO_THROW(platform::functions().call("disable_hotpoint", 0, {}));
    // The message is checked too, so the error is caught by hand. FAIL is reached only if the call
    // returns, and it ends the test without entering the catch.
    try {
        platform::functions().call("enable_hotpoint", 0, {Value(1.0)});
        FAIL() << "an argument accepted";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("enable_hotpoint Line: 1 Column: 3"), std::string::npos) << e.what();
    }
}

} // namespace
