// The current solver in its window form: records from the main window's
// holders, the PO/PTD check box, the aspect of the current axes.
#include "solver/set_sumhfield.hpp"
#include "solver/set_sumhfield_window.hpp"

#include "helpers.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"

#include <gtest/gtest.h>

namespace {

using namespace solver_test;
namespace g = platform::graphics;
using platform::Dims;
using platform::Value;

// Goes into both the incident field and cell 2 of the feed record, which have to match.
constexpr double kLambda = 0.1;

// Two plates facing each other, lit from the origin.
struct TwoPlates {
    Value surfacedata, feeddata;
    TwoPlates() {
        // The upper plate is flipped to face down towards the feed and the lower one keeps facing
        // up towards it, so both pass the solver's lit check.
        const Mesh a = flipped(plate(3, 1.6, 2.0)), b = plate(3, 1.9, -2.0);
        Value surface = Value::cellArray(2, 9);
        std::size_t r = 1;
        for (const Mesh* m : {&a, &b}) {
            const Rim rim = rimOf(*m);
            surface.setCell(r, 6, platform::fromMatrix(m->P));
            surface.setCell(r, 7, platform::fromMatrix(m->T));
            surface.setCell(r, 9, Value::cellRow({platform::fromMatrix(rim.ind_Te), platform::fromMatrix(rim.Aristas)}));
            ++r;
        }
        const Incident in = pointSource(a, {0, 0, 0}, Eigen::Vector3d(1, 0, 0), kLambda);
        // One source gives a single column, with the H field in part 1 and its directions in part
        // 2. The solver extends this to three rows: feed, forward step and back step.
        Value incident = Value::cellArray(Dims{1, 1, 2});
        incident.setCell(Dims{1, 1, 1}, platform::fromMatrix(in.H));
        incident.setCell(Dims{1, 1, 2}, platform::fromMatrix(in.dir));
        surfacedata = Value::cellRow({surface, Value(2.0), incident, Value()});
        Value elements = Value::cellArray(1, 20);
        // Column 20 is 10 * 1 + 10, the blockage cell of element 1. Its flag is 0, so no ellipse
        // needs to follow.
        elements.setCell(20, Value::cellRow({Value(0.0)}));
        feeddata = Value::cellArray(1, 12);
        feeddata.setCell(2, Value(kLambda));
        feeddata.setCell(11, elements);
        feeddata.setCell(12, Value(1.0));
    }
};

// Rebuilds the main window's controls for each test. The records live in the UserData of two
// hidden controls found by tag, and the PTD check box is found the same way, so these tags are
// what connects the solver to the window.
class SolverWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Graphics objects are global, so leftovers from another test could be found first by tag.
        // The reset has to come before the figure and its controls are made.
        g::resetAll();
        solver::registerSolverWindowFunctions();
        main = g::figure({Value("Tag"), Value("tovra")});
        for (const char* tag : {"surfacedata", "feeddata"})
            g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Visible"), Value("off")});
        ptd = g::create("uicontrol", main, {Value("Style"), Value("checkbox"), Value("Tag"), Value("checkboxPTD")});
        set("surfacedata", c.surfacedata);
        set("feeddata", c.feeddata);
    }
    void TearDown() override { g::resetAll(); }
    // findobj may return several handles and the first is taken, which is unambiguous because each
    // holder tag is created once after the reset.
    Value get(const char* tag) { return g::get(g::findobj("Tag", Value(tag))(1), "UserData"); }
    void set(const char* tag, const Value& v) { g::set(g::findobj("Tag", Value(tag))(1), "UserData", v); }

    TwoPlates c;
    g::Handle main = 0, ptd = 0;
};

TEST_F(SolverWindow, ByNameItWorksOnTheHoldersWithTheCheckBox) {
    for (const double box : {0.0, 1.0}) {
        set("surfacedata", c.surfacedata);
        // The holder was refilled just before, because the call by name writes its result there
        // and the second round would otherwise start from the first round's output.
        g::set(ptd, "Value", Value(box));
        // A new figure with its own axes becomes current, so the aspect change lands on axes this
        // round can inspect. Deleting the figure at the end gives the next round untouched axes.
        const g::Handle plot = g::figure();
        const g::Handle ax = g::gca();
        platform::functions().call("set_sumhfield", 0, {});
        solver::SolverHooks hooks;
        hooks.ptdOn = [box] { return box == 1.0; };
        // The windowless solver with a fixed switch serves as reference, so the window form may
        // add only the reading and writing of records, not change numbers.
        EXPECT_EQ(get("surfacedata"), solver::set_sumhfield(c.surfacedata, c.feeddata, hooks)) << box;
        EXPECT_EQ(get("feeddata"), c.feeddata);
        // The current axes end with equal data units.
        EXPECT_EQ(g::get(ax, "DataAspectRatioMode").str(), "manual");
        EXPECT_EQ(g::get(ax, "PlotBoxAspectRatioMode").str(), "auto");
        g::deleteObject(plot);
    }
    // With PTD the back-radiated and forward rows differ from PO alone.
    g::set(ptd, "Value", Value(0.0));
    const Value po = solver::run_set_sumhfield(c.surfacedata, c.feeddata);
    g::set(ptd, "Value", Value(1.0));
    const Value withPtd = solver::run_set_sumhfield(c.surfacedata, c.feeddata);
    // Compares row 2, the forward step onto the second plate. Both runs start from the same given
    // records, so the check box is the only difference.
    EXPECT_NE(po.cell(3).cell(Dims{2, 1, 1}), withPtd.cell(3).cell(Dims{2, 1, 1}));
}

// The aperture feed's form: the same passes, the feed record left alone and
// the analyses enabled.
TEST_F(SolverWindow, TheApertureFormRunsTheSamePassesAndEnablesTheAnalyses) {
    // Created disabled, so finding it "on" afterwards proves that the call enabled it.
    const g::Handle analysis = g::create("uicontrol", main, {Value("Tag"), Value("pushanalysis"), Value("Enable"), Value("off")});
    platform::functions().call("set_sumhfield_aperture", 0, {});
    EXPECT_EQ(get("surfacedata"), solver::set_sumhfield_aperture(c.surfacedata, c.feeddata, {}));
    EXPECT_EQ(get("feeddata"), c.feeddata);
    EXPECT_EQ(g::get(analysis, "Enable").str(), "on");
    EXPECT_EQ(solver::run_set_sumhfield_aperture(c.surfacedata, c.feeddata), get("surfacedata"));
    EXPECT_THROW(platform::functions().call("set_sumhfield_aperture", 0, {Value(1.0)}), platform::RuntimeError);
}

TEST_F(SolverWindow, OnGivenRecordsItStoresNothing) {
    // The holder still contains the unsolved record with one row, so a stray store of the
    // three-row result would show up as a difference.
    const Value before = get("surfacedata");
    Value changed = c.surfacedata;
    const Value out = solver::run_set_sumhfield(changed, c.feeddata);
    EXPECT_EQ(get("surfacedata"), before);
    EXPECT_EQ(out.cell(3).dims(), (Dims{3, 1, 2}));
}

TEST_F(SolverWindow, DeclaresNoArgumentsAndNoResults) {
    try {
        // The second argument is the number of results asked for. Asking for one from a function
        // that declares none must raise the error, and an unexpected argument is refused as well.
        platform::functions().call("set_sumhfield", 1, {});
        FAIL();
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "Run-time Error: File: set_sumhfield Line: 1 Column: 1 The function "
                                         "\"set_sumhfield\" was called with more than the declared number of "
                                         "outputs (0).");
    }
    EXPECT_THROW(platform::functions().call("set_sumhfield", 0, {Value(1.0)}), platform::RuntimeError);
}

} // namespace
