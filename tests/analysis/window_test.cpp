// The window functions: one instance each, the main window's analysis menus,
// closing, the dispatch of callbacks by name and the display options.
#include "analysis_fixture.hpp"

#include "analysis/field_menus.hpp"

#include <algorithm>

namespace analysis_test {
namespace {

using Window = AnalysisTest;

TEST_F(Window, EachWindowIsOpenAtMostOnceAndLocksTheAnalysisMenus) {
    // The near-field menu starts disabled so that closing must restore each menu's earlier state;
    // simply enabling both would fail the last check on this menu.
    g::set(mainControl("Menu_nearfield"), "Enable", Value("off"));
    const Handle w = openFar(1);
    EXPECT_EQ(prop(main, "Menu_farfield", "Enable"), "off");
    EXPECT_EQ(prop(main, "Menu_nearfield", "Enable"), "off");
    // A second call returns the handle of the open window instead of making another.
    const Results again = platform::functions().call("analysis_far", 1, {});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].scalar(), w);
    EXPECT_EQ(analysisWindows(), 1u);
    EXPECT_EQ(g::get(w, "Visible").str(), "on");
    EXPECT_NE(std::find(journal().calls.begin(), journal().calls.end(), "centerw analysis_far"), journal().calls.end());

    // The close box gives back the workflow controls and the menus' own states.
    ASSERT_TRUE(ev::closeBox(w));
    EXPECT_EQ(analysisWindows(), 0u);
    EXPECT_TRUE(workflowEnabled("on"));
    EXPECT_EQ(prop(main, "Menu_farfield", "Enable"), "on");
    EXPECT_EQ(prop(main, "Menu_nearfield", "Enable"), "off");
    EXPECT_EQ(analysis::mainGet("pushanalysis", "UserData"), Value::cellRow({box}));
}

// Removes the two windows by different routes, a direct delete and a close, neither of them a
// click on the close box. After the first one goes, one window is left and the far menu must still
// be off; only the second removal frees both menus.
TEST_F(Window, TheMenusStayLockedUntilTheLastAnalysisWindowGoes) {
    const Handle far = openFar(1);
    const Results near = platform::functions().call("analysis_near", 1, {});
    EXPECT_EQ(analysisWindows(), 2u);
    g::deleteObject(far);
    EXPECT_EQ(prop(main, "Menu_farfield", "Enable"), "off");
    g::close(near[0].scalar());
    EXPECT_EQ(prop(main, "Menu_farfield", "Enable"), "on");
    EXPECT_EQ(prop(main, "Menu_nearfield", "Enable"), "on");
}

TEST_F(Window, PresetsWriteOnlyIntoTheActiveAnalysisWindow) {
    // Another window carrying a caption tag the layout step hides.
    const Handle other = g::figure({Value("Tag"), Value("parabolic")});
    const Handle caption = g::create("uicontrol", other, {Value("Style"), Value("text"), Value("Tag"), Value("text21")});
    const Handle w = openFar(2);
    // Both captions carry the tag text21, so a lookup over all figures could have hidden this one
    // too.
    EXPECT_EQ(g::get(caption, "Visible").str(), "on");
    EXPECT_EQ(prop(w, "text21", "Visible"), "off");
}

TEST_F(Window, TheDispatcherRunsCallbacksByNameAndReportsTheirErrors) {
    const Handle w = openFar(1);
    const Value handles = g::guidata(w);
    auto call = [&](const Args& args) { return platform::functions().call("analysis_far", 0, args); };

    // A first argument that is not plain text, even a cell holding a valid callback name, runs no
    // OK and returns nothing.
    EXPECT_TRUE(call({Value(5.0)}).empty());
    EXPECT_TRUE(call({Value::cellRow({Value("farok_Callback")})}).empty());
    EXPECT_TRUE(journal().far.empty());

    // The arguments are callback name, source control, an empty value and the window's handles. An
    // unknown name and an empty one add one error each, hence two, and leave the window open.
    call({Value("no_such_Callback"), Value(in(w, "farok")), Value(), handles});
    call({Value(""), Value(in(w, "farok")), Value(), handles});
    EXPECT_TRUE(g::isHandle(w));
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_NE(errors()[0].find("no_such_Callback"), std::string::npos);

    // The analysis-frame item opens the coordinate-system dialog.
    ASSERT_TRUE(ev::press(in(w, "set_analysis_axis")));
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_TRUE(g::isHandle(only(g::findall({Value("Type"), Value("figure"), Value("Tag"), Value("axis_analysis")}))));

    // Called by name, the OK callback does its full work: one far computation, then the window
    // closes.
    call({Value("farok_Callback"), Value(in(w, "farok")), Value(), handles});
    EXPECT_EQ(journal().far.size(), 1u);
    EXPECT_EQ(analysisWindows(), 0u);
}

TEST_F(Window, ThePlotButtonFollowsTheKindOfTheCurrentRecord) {
    const Handle w = openFar(1);
    const Handle plot = in(w, "plotfield");
    std::vector<std::string> plotted;
    addFunction("plot_farfield", 0, 0, [&](int, const Args&) {
        plotted.push_back("far");
        return Results{};
    });
    // The starting record holds only the box, with no kind in cell 3, so the press reports an
    // error and the plot double is not reached.
    ev::press(plot);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("no result to plot"), std::string::npos);
    Value record = analysis::mainGet("pushanalysis", "UserData");
    // Cell 3 holds the field type, then the cut kind: {1, 2} is a far cut and reaches the double,
    // while {2, 2} below is a near one and ends in a message.
    record.setCell(3, Value::row({1, 2}));
    g::set(mainControl("pushanalysis"), "UserData", record);
    ev::press(plot);
    EXPECT_EQ(plotted, std::vector<std::string>{"far"});
    record.setCell(3, Value::row({2, 2}));
    g::set(mainControl("pushanalysis"), "UserData", record);
    ev::press(plot);
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1], "The near-field plot is not available in this build.");
}

TEST_F(Window, MagnitudeAndPhaseKeepOneSelectedAndForceAutomaticLimits) {
    const Handle w = openNear(1);
    // Starts from manual limits with their fields on view, which enable_axisfield brings about
    // from the two values set here. Otherwise the switch back to automatic further down would have
    // nothing to change.
    g::set(in(w, "radiofieldman"), "Value", Value(1.0));
    g::set(in(w, "radiofieldauto"), "Value", Value(0.0));
    analysis::enable_axisfield();
    EXPECT_EQ(prop(w, "xminfield", "Visible"), "on");

    ASSERT_TRUE(ev::press(in(w, "radiomag"))); // selected: the click clears it
    EXPECT_EQ(value(w, "radiomag"), 0);
    // Clearing one of the pair selects its partner, so the pair is not left without a choice.
    EXPECT_EQ(value(w, "radiophase"), 1);
    EXPECT_EQ(str(w, "textdbdegs"), "Ordinate (degs)");
    EXPECT_EQ(value(w, "radiofieldauto"), 1);
    EXPECT_EQ(value(w, "radiofieldman"), 0);
    for (const char* tag : analysis::kAxisFieldTags) EXPECT_EQ(prop(w, tag, "Visible"), "off") << tag;

    ASSERT_TRUE(ev::press(in(w, "radiomag")));
    EXPECT_EQ(value(w, "radiophase"), 0);
    EXPECT_EQ(str(w, "textdbdegs"), "Ordinate (dB)");

    ASSERT_TRUE(ev::press(in(w, "radiofieldman")));
    EXPECT_EQ(value(w, "radiofieldauto"), 0);
    for (const char* tag : analysis::kAxisFieldTags) EXPECT_EQ(prop(w, tag, "Visible"), "on") << tag;
    ASSERT_TRUE(ev::press(in(w, "radiofieldauto")));
    EXPECT_EQ(value(w, "radiofieldman"), 0);
    EXPECT_EQ(prop(w, "yminfield", "Visible"), "off");

    // The view pair touches nothing but its partner.
    ASSERT_TRUE(ev::press(in(w, "radiofieldman")));
    ASSERT_TRUE(ev::press(in(w, "radio3dview")));
    EXPECT_EQ(value(w, "radio3dview"), 0);
    EXPECT_EQ(value(w, "radiocontour"), 1);
    EXPECT_EQ(str(w, "textdbdegs"), "Ordinate (dB)");
    EXPECT_EQ(value(w, "radiofieldman"), 1);
    EXPECT_EQ(prop(w, "yminfield", "Visible"), "on");
    EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace analysis_test
