// The OK buttons: the computation by name, the result kept by cut kind, the
// display kind, the workflow controls, the graphics window and the failures.
#include "analysis_fixture.hpp"

#include <algorithm>

namespace analysis_test {
namespace {

using Computation = AnalysisTest;

// Index of the first call of that name. A name that was never called gives calls.size(), past
// every real index, so an EXPECT_LT with a missing name on its left side fails.
std::size_t position(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin());
}

// Follows one far OK from the typed entry to the stored record, then checks the order in which the
// surrounding calls were made.
TEST_F(Computation, FarOkKeepsTheRecordAsTheLastResultOfItsCutKind) {
    const Handle w = openFar(3);
    // 11 differs from the preset 21, so the ranges checked below show that the typed count, and
    // not the preset, is handed to the computation.
    ASSERT_TRUE(ev::type(in(w, "farnv"), "11"));
    ASSERT_TRUE(ev::press(in(w, "checkblockage")));
    // Cleared once the window is open and edited, so the positions compared below come from the OK
    // press alone.
    journal().calls.clear();
    ASSERT_TRUE(ev::press(in(w, "farok")));

    ASSERT_EQ(journal().far.size(), 1u);
    const DriverCall& c = journal().far[0];
    EXPECT_EQ(c.cutKind, 3);
    // The entries travel as text: start, end and count of u, then the same for v. Only the last
    // one was typed; the other five are the presets of cut kind 3.
    EXPECT_EQ(c.ranges, (std::vector<std::string>{"-0.5", "0.5", "21", "-0.5", "0.5", "11"}));
    EXPECT_EQ(c.spillover, 0);
    EXPECT_EQ(c.blockage, 1);

    const Value record = analysis::mainGet("pushanalysis", "UserData");
    const Value kept = analysis::mainGet("tag_text_analysis", "UserData");
    ASSERT_TRUE(kept.isCell());
    // The kept results form a cell with one row per cut kind and far results in column 1. Storing
    // cut kind 3 first gives 3 by 1, with the rows before it left empty.
    EXPECT_EQ(kept.dims(), (platform::Dims{3, 1}));
    EXPECT_EQ(kept.cell(3, 1), record);
    EXPECT_TRUE(kept.cell(1, 1).isEmpty());
    // A far cut's display kind is its cut kind plus 2, so cut kind 3 shows as 5.
    EXPECT_EQ(analysis::mainGet("tag_plot", "Value").scalar(), 5);
    const Value flags = analysis::mainGet("tag_text_analysis", "Value");
    EXPECT_EQ(flags(5), 1);
    // 3, 4 and 6 are the display kinds of the other far cuts; none of them may be marked by this
    // result.
    EXPECT_EQ(flags(3) + flags(4) + flags(6), 0);

    EXPECT_EQ(platform::gui::openWindow("analysis_far"), 0);
    EXPECT_TRUE(workflowEnabled("on"));
    // The graphics window opens on the new display kind, after the window is gone.
    EXPECT_EQ(journal().plotKindSeen, 5);
    // Equality with the final record means it was already stored when plot_all ran, so the
    // graphics window never draws an older result.
    EXPECT_EQ(journal().recordSeenByPlot, record);
    const auto& calls = journal().calls;
    // These four comparisons chain into one order: compute, give the workflow back, plot, set the
    // display, update. Each call may rely on what the earlier ones left behind, so the order
    // itself is tested.
    EXPECT_LT(position(calls, "set_farfield_array"), position(calls, "enable_all"));
    EXPECT_LT(position(calls, "enable_all"), position(calls, "plot_all"));
    EXPECT_LT(position(calls, "plot_all"), position(calls, "set_display"));
    EXPECT_LT(position(calls, "set_display"), position(calls, "analysisupdate"));
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(frontend->pauses.empty());
}

// Covers growth of the kept cell in both directions and the overwriting of a single slot.
TEST_F(Computation, ResultsOfOtherCutKindsAreKeptAndTheSameKindIsReplaced) {
    ev::press(in(openFar(4), "farok"));
    Value kept = analysis::mainGet("tag_text_analysis", "UserData");
    EXPECT_EQ(kept.dims(), (platform::Dims{4, 1}));
    const Value firstFour = kept.cell(4, 1);

    ev::press(in(openFar(1), "farok"));
    ev::press(in(openNear(2), "nearok"));
    kept = analysis::mainGet("tag_text_analysis", "UserData");
    // Far cut 1 fits into the existing 4 by 1 cell. Near cut 2 belongs in column 2, so the cell
    // widens to 4 by 2 and must carry the earlier far record along.
    EXPECT_EQ(kept.dims(), (platform::Dims{4, 2}));
    EXPECT_EQ(kept.cell(4, 1), firstFour);
    // Element 3 identifies the cut of a record: {1, 1} for far cut 1 and {2, 2} for near cut 2. A
    // record filed in the wrong slot would show here.
    EXPECT_EQ(analysis::element(kept.cell(1, 1), 3), Value::row({1, 1}));
    EXPECT_EQ(analysis::element(kept.cell(2, 2), 3), Value::row({2, 2}));

    ev::press(in(openFar(4), "farok"));
    kept = analysis::mainGet("tag_text_analysis", "UserData");
    // The same cut with the same entries is computed twice, so this check needs a computation that
    // gives a different record on each run.
    EXPECT_NE(kept.cell(4, 1), firstFour);
    EXPECT_EQ(kept.cell(4, 1), analysis::mainGet("pushanalysis", "UserData"));
    const Value flags = analysis::mainGet("tag_text_analysis", "Value");
    // Far cuts 1 and 4 give display kinds 3 and 6, near cut 2 gives 8. A sum of 3 means the later
    // results cleared none of the earlier marks.
    EXPECT_EQ(flags(3) + flags(6) + flags(8), 3);
}

// A near cut's display kind is its cut kind plus 6, which puts it after the far kinds: 1 gives 7
// and 6 gives 12.
struct NearOkCase {
    double kind;
    double displayKind;
};

TEST_F(Computation, NearOkKeepsTheRecordInTheNearColumnAndClosesTheWindow) {
    for (const NearOkCase c : {NearOkCase{1, 7}, NearOkCase{6, 12}}) {
        SCOPED_TRACE("near cut kind " + platform::num2str(c.kind));
        const Handle w = openNear(c.kind);
        // Reset on each pass, so the count checked at the end cannot come from the previous
        // window.
        journal().enableAll = 0;
        ASSERT_TRUE(ev::press(in(w, "nearok")));
        // The journal gathers calls over both passes; the last entry is the one this press made.
        const DriverCall& call = journal().near.back();
        EXPECT_EQ(call.cutKind, c.kind);
        // Three axes with a start, an end and a count each.
        EXPECT_EQ(call.ranges.size(), 9u);
        const Value kept = analysis::mainGet("tag_text_analysis", "UserData");
        EXPECT_EQ(kept.cell(static_cast<std::size_t>(c.kind), 2), analysis::mainGet("pushanalysis", "UserData"));
        EXPECT_EQ(analysis::mainGet("tag_plot", "Value").scalar(), c.displayKind);
        EXPECT_EQ(analysis::mainGet("tag_text_analysis", "Value")(static_cast<std::size_t>(c.displayKind)), 1);
        EXPECT_EQ(journal().plotKindSeen, c.displayKind);
        EXPECT_EQ(platform::gui::openWindow("analysis_near"), 0);
        EXPECT_TRUE(workflowEnabled("on"));
        EXPECT_GE(journal().enableAll, 1);
    }
    const Value kept = analysis::mainGet("tag_text_analysis", "UserData");
    // Near cut 1 and then near cut 6 leave six rows and two columns. Column 1 exists only because
    // column 2 does, and stays empty without a far result.
    EXPECT_EQ(kept.dims(), (platform::Dims{6, 2}));
    EXPECT_TRUE(kept.cell(1, 1).isEmpty());
}

TEST_F(Computation, SpillOverAndBlockageReachTheComputationOnlyWithTwoSurfaces) {
    setSurfaces(1);
    Handle w = openFar(1);
    for (const char* tag : {"checkspillover", "checkblockage"}) {
        EXPECT_EQ(prop(w, tag, "Enable"), "off");
        EXPECT_EQ(prop(w, tag, "Visible"), "on");
        EXPECT_EQ(value(w, tag), 0);
        // A disabled control takes no press, so the value 0 read above is also what OK passes on.
        EXPECT_FALSE(ev::press(in(w, tag)));
    }
    EXPECT_EQ(prop(w, "framespillblock", "Enable"), "off");
    EXPECT_EQ(prop(w, "framespillblock", "Visible"), "off");
    ev::press(in(w, "farok"));
    EXPECT_EQ(journal().far.back().spillover, 0);
    EXPECT_EQ(journal().far.back().blockage, 0);

    // The far window was closed by its OK; the next window is opened after the change and so reads
    // the new surface count.
    setSurfaces(2);
    w = openNear(3);
    EXPECT_EQ(prop(w, "checkspillover", "Enable"), "on");
    // Only one of the two boxes is ticked, so 1 and 0 below would expose swapped arguments.
    ASSERT_TRUE(ev::press(in(w, "checkspillover")));
    ev::press(in(w, "nearok"));
    EXPECT_EQ(journal().near.back().spillover, 1);
    EXPECT_EQ(journal().near.back().blockage, 0);
}

struct FailureCase {
    bool far;
    DriverMode mode;
};

// Each pass takes a snapshot of the button and the main window, makes the computation fail,
// compares everything with the snapshot and then retries in the same window.
TEST_F(Computation, AFailedComputationRestoresTheButtonTheRecordAndTheWorkflow) {
    for (const FailureCase c : {FailureCase{true, DriverMode::FailBeforeWriting},
                                FailureCase{true, DriverMode::FailAfterWriting},
                                FailureCase{false, DriverMode::FailAfterWriting}}) {
        SCOPED_TRACE(std::string(c.far ? "far" : "near") +
                     (c.mode == DriverMode::FailAfterWriting ? ", after writing" : ", before writing"));
        const Handle w = c.far ? openFar(2) : openNear(5);
        const char* ok = c.far ? "farok" : "nearok";
        const Value label = g::get(in(w, ok), "String");
        const Value fg = g::get(in(w, ok), "ForegroundColor");
        const Value bg = g::get(in(w, ok), "BackgroundColor");
        // When the failure comes after writing, the stored record has already been touched.
        // Equality with this snapshot then proves that the old record was put back.
        const Value record = analysis::mainGet("pushanalysis", "UserData");
        const Value kept = analysis::mainGet("tag_text_analysis", "UserData");
        const Value flags = analysis::mainGet("tag_text_analysis", "Value");
        const Value plot = analysis::mainGet("tag_plot", "Value");
        // Dialogs add up over the passes, so the checks below count from here.
        const std::size_t dialogs = errors().size();
        EXPECT_TRUE(workflowEnabled("off"));

        journal().mode = c.mode;
        // The press itself counts as handled: the failure ends in an error dialog and does not
        // escape from the callback.
        ASSERT_TRUE(ev::press(in(w, ok)));
        EXPECT_EQ(g::get(in(w, ok), "String"), label);
        EXPECT_EQ(g::get(in(w, ok), "ForegroundColor"), fg);
        EXPECT_EQ(g::get(in(w, ok), "BackgroundColor"), bg);
        EXPECT_TRUE(g::isHandle(w));
        EXPECT_EQ(analysis::mainGet("pushanalysis", "UserData"), record);
        EXPECT_EQ(analysis::mainGet("tag_text_analysis", "UserData"), kept);
        EXPECT_EQ(analysis::mainGet("tag_text_analysis", "Value"), flags);
        EXPECT_EQ(analysis::mainGet("tag_plot", "Value"), plot);
        EXPECT_TRUE(workflowEnabled("off")) << "the window stays open, and so the workflow stays off";
        ASSERT_EQ(errors().size(), dialogs + 1);
        EXPECT_NE(errors().back().find("Driver failed"), std::string::npos);

        // Another try from the same window succeeds.
        journal().mode = DriverMode::Succeed;
        ASSERT_TRUE(ev::press(in(w, ok)));
        EXPECT_EQ(analysisWindows(), 0u);
        EXPECT_NE(analysis::mainGet("pushanalysis", "UserData"), record);
        EXPECT_EQ(errors().size(), dialogs + 1);
    }
}

TEST_F(Computation, AnOkRefusesCurrentsThatAreNoLongerComputed) {
    struct Case {
        const char* holder;
        Value state;
    };
    // A geometry change and a change of method made while the window was open.
    const Case cases[] = {{"edit_surface", Value::cellRow({Value(3.0), Value(0.0)})},
                          {"edit_feed", Value::cellRow({Value(2.0), Value(1.0), Value(0.0)})}};
    for (const bool far : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(far ? "far " : "near ") + c.holder);
            const Handle w = far ? openFar(1) : openNear(1);
            // The main window is shared by all passes, so the good state is kept here and put back
            // before the next one.
            const Value good = g::get(mainControl(c.holder), "UserData");
            g::set(mainControl(c.holder), "UserData", c.state);
            const std::size_t computed = (far ? journal().far : journal().near).size();
            const std::size_t dialogs = errors().size();
            ASSERT_TRUE(ev::press(in(w, far ? "farok" : "nearok")));
            // An unchanged count means the refusal came before the computation was reached.
            EXPECT_EQ((far ? journal().far : journal().near).size(), computed);
            EXPECT_TRUE(g::isHandle(w));
            EXPECT_TRUE(workflowEnabled("off"));
            ASSERT_EQ(errors().size(), dialogs + 1);
            EXPECT_NE(errors().back().find("currents are not computed"), std::string::npos);
            g::set(mainControl(c.holder), "UserData", good);
            // A refused OK leaves its window open, so the test closes it before the next pass
            // opens another.
            ev::closeBox(w);
        }
    }
}

TEST_F(Computation, AnOkPressedWhileTheComputationRunsStartsNoSecondOne) {
    for (const bool far : {true, false}) {
        const Handle w = far ? openFar(1) : openNear(1);
        const char* ok = far ? "farok" : "nearok";
        // Presses the same button from inside the running computation, as a second click would.
        // The journal keeps this function beyond the loop body, so it holds copies of w and ok.
        journal().duringComputation = [w, ok] { ev::press(in(w, ok)); };
        ASSERT_TRUE(ev::press(in(w, ok)));
        EXPECT_EQ((far ? journal().far : journal().near).size(), 1u);
        // The call log is not cleared between passes: one plot after the far window, two after the
        // near one.
        EXPECT_EQ(std::count(journal().calls.begin(), journal().calls.end(), "plot_all"), far ? 1 : 2);
        EXPECT_EQ(analysisWindows(), 0u);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(Computation, WithoutAGraphicsWindowTheResultIsKeptAndTheUserIsTold) {
    withdraw("plot_all");
    const Handle w = openFar(1);
    ASSERT_TRUE(ev::press(in(w, "farok")));
    // (The error dialog may take over the window's figure number.)
    EXPECT_EQ(platform::gui::openWindow("analysis_far"), 0);
    // Far cut 1 still sets display kind 3, although no graphics window could open to show it.
    EXPECT_EQ(analysis::mainGet("tag_plot", "Value").scalar(), 3);
    EXPECT_TRUE(workflowEnabled("on"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "The function 'plot_all' is not available in this build.");
    // The missing plot_all does not cut the sequence short; the update that follows it still runs.
    EXPECT_NE(std::find(journal().calls.begin(), journal().calls.end(), "analysisupdate"), journal().calls.end());

    const Handle n = openNear(2);
    ASSERT_TRUE(ev::press(in(n, "nearok")));
    EXPECT_EQ(platform::gui::openWindow("analysis_near"), 0);
    EXPECT_TRUE(workflowEnabled("on"));
    EXPECT_EQ(errors().size(), 2u);
}

TEST_F(Computation, WithoutAComputationTheWindowStaysOpenWithItsButton) {
    withdraw("set_farfield_array");
    const Handle w = openFar(1);
    ASSERT_TRUE(ev::press(in(w, "farok")));
    EXPECT_TRUE(g::isHandle(w));
    // The button has its normal text again, so the window is left ready for another press.
    EXPECT_EQ(str(w, "farok"), "OK");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "The field computation is not available in this build.");
}

TEST_F(Computation, TheNearWindowsFarOkAlsoGivesTheWorkflowBack) {
    const Handle w = openNear(1);
    g::set(in(w, "farcuts"), "Value", Value(2.0));
    journal().enableAll = 0;
    // Calls the callback by name through the function table, with the control, empty event data
    // and the window's handles as arguments.
    platform::functions().call("analysis_near", 0, {Value("farok_Callback"), Value(in(w, "farok")), Value(), g::guidata(w)});
    EXPECT_EQ(analysisWindows(), 0u);
    EXPECT_EQ(journal().far.back().cutKind, 2);
    EXPECT_EQ(analysis::mainGet("tag_plot", "Value").scalar(), 4);
    // The far column is used although the near window started the computation: the kind of cut
    // decides the slot, not the window.
    EXPECT_EQ(analysis::mainGet("tag_text_analysis", "UserData").cell(2, 1),
              analysis::mainGet("pushanalysis", "UserData"));
    EXPECT_EQ(journal().enableAll, 1);
    EXPECT_TRUE(workflowEnabled("on"));
}

} // namespace
} // namespace analysis_test
