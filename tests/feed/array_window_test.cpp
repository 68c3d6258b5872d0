// The cos-q feed window's frame: opening for a new feed, the preview,
// reuse, Cancel and the close box, the dispatch by name.
#include "array_fixture.hpp"

#include "feed/set_position.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace {

using namespace arraytest;

// Element 1 of a new feed computed straight from the cores, for comparison.
feed::CosqFeedOutput expectedNewElement(const Value& surfacedata, const Value& feeddata, double lambda, int pol) {
    // Two steps in a fixed order: the position core turns feed point, target and surface nodes
    // into angles, exponents and an updated element cell, and the field core needs all of these.
    feed::PositionInput pin;
    pin.nodes = feed::surface_nodes(surfacedata, 1);
    pin.element = 1;
    pin.elements = feeddata.cell(11);
    // In the surface's first row, cell 1 is used as the feed point and cell 3 as the point the
    // feed aims at.
    pin.feed = platform::toVector3(surfacedata.cell(1).cell(1, 1));
    pin.target = platform::toVector3(surfacedata.cell(1).cell(1, 3));
    const feed::PositionOutput pos = feed::set_new_position_core(pin);
    feed::CosqFeedInput in;
    in.thoff = pos.thoff;
    in.thtra = pos.thtra;
    in.qoff = pos.qoff;
    in.qtra = pos.qtra;
    in.surfacedata = surfacedata;
    in.feeddata = feeddata;
    in.element = 1;
    // The element cell comes from the position step. The one in feeddata still lacks the position
    // results and would give a different element.
    in.elements = pos.elements;
    in.wavelength = lambda;
    in.polarisation = pol;
    return feed::set_cosq_feed_core(in);
}

TEST_F(ArrayWindow, NewArrayShowsElementOneOfTheGeometryAndChangesNoRecord) {
    commitGeometry(1);
    // Taken before the window opens, so that the comparison at the end covers everything that
    // opening and filling do.
    const std::vector<Value> before = project();
    const g::Handle fig = open("set_array");
    ASSERT_TRUE(g::isHandle(fig));
    EXPECT_EQ(fig, window());
    // Of the recorded workflow functions only centerw may run. A flag_feed or feedconfupdate here
    // would mean that opening already changed the project's state.
    EXPECT_EQ(calls, Strings{"centerw"});

    const Value sd = mainGet("surfacedata", "UserData");
    const feed::CosqFeedOutput want = expectedNewElement(sd, mainGet("feeddata", "UserData"), 0.03, 1);
    // Exact equality, not a tolerance: window and test run the same cores on the same input, so a
    // difference means that the window passed something else.
    EXPECT_EQ(cell(), want.elements);
    EXPECT_EQ(count(), 1.0);
    EXPECT_EQ(text("array_nelements"), "1");
    EXPECT_EQ(value("array_popwaveunit"), 4.0);
    EXPECT_EQ(text("array_wavelength"), "0.03");
    EXPECT_EQ(text("array_freq"), "10");
    EXPECT_EQ(text("array_taperoff"), "12");
    EXPECT_EQ(text("array_tapertra"), "12");
    EXPECT_EQ(text("array_qoff"), want.texts.qoff);
    EXPECT_EQ(text("array_suboff"), want.texts.suboff);
    EXPECT_EQ(text("array_spillover"), want.texts.spillover);
    EXPECT_EQ(text("array_gcosq"), want.texts.gcosq);
    const Value target = sd.cell(1).cell(1, 3);
    EXPECT_EQ(text("array_targetx"), "0.66288");
    // The field shows the short text 0.66288 but keeps the full number behind it. Reading the text
    // back instead would move the target by the rounding.
    EXPECT_EQ(platform::gui::fieldNumber(control("array_targetx")), target(1));
    EXPECT_EQ(text("array_feedz"), "0");
    for (const char* tag : {"array_addnew", "array_delete", "array_nelements", "array_freq"})
        EXPECT_EQ(visible(tag), "on") << tag;
    EXPECT_EQ(visible("c_subreflectorblockage"), "on");
    // The project is untouched: the window works on copies.
    expectProject(before);
    // The working copy already holds the computed element, while the project's own feeddata,
    // checked just above, does not. Cell 3 is the polarisation, 1 for a new feed.
    EXPECT_EQ(working().cell(11), want.feeddata.cell(11));
    EXPECT_EQ(working().cell(3), Value(1.0));
}

TEST_F(ArrayWindow, SingleFeedHidesTheElementList) {
    commitGeometry(1);
    // This handle stays valid through the later open calls because they refill the same window.
    // The title checks below rely on that.
    const g::Handle fig = open("set_array_single");
    for (const char* tag : {"array_addnew", "array_delete", "array_nelements"}) EXPECT_EQ(visible(tag), "off") << tag;
    EXPECT_EQ(text("array_nelements"), "1");
    EXPECT_EQ(g::get(fig, "Name").str(), "Cos-Q Feed");
    // A later new array in the same window gets its list back, and the
    // window's title names the feed kind it now edits.
    open("set_array");
    for (const char* tag : {"array_addnew", "array_delete", "array_nelements"}) EXPECT_EQ(visible(tag), "on") << tag;
    EXPECT_EQ(g::get(fig, "Name").str(), "Cos-Q Array");
    open("set_array_single");
    EXPECT_EQ(g::get(fig, "Name").str(), "Cos-Q Feed");
}

TEST_F(ArrayWindow, LengthUnitSetsTheWavelengthOfANewFeed) {
    // The unit code selects the number for one physical wavelength, 30 down to 0.03. Code 5
    // measures lengths in wavelengths, so there the number is 1.
    const std::pair<double, const char*> cases[] = {{1, "30"}, {2, "3"}, {3, "0.3"}, {4, "0.03"}, {5, "1"}};
    for (const auto& [unit, wave] : cases) {
        commitGeometry(1, 3, unit);
        open("set_array");
        EXPECT_EQ(value("array_popwaveunit"), unit);
        EXPECT_EQ(text("array_wavelength"), wave) << unit;
        // With lengths in wavelengths no frequency follows from the geometry, so the frequency
        // controls are hidden.
        const char* shown = unit == 5 ? "off" : "on";
        for (const char* tag : {"array_freq", "array_popfreq", "array_textfreq1"})
            EXPECT_EQ(visible(tag), shown) << tag << " " << unit;
    }
}

TEST_F(ArrayWindow, PreviewShowsTheFieldLevelsTheElementsAndTheAimLine) {
    commitGeometry(1);
    open("set_array");
    const Value sd = mainGet("surfacedata", "UserData");
    const feed::CosqFeedOutput want = expectedNewElement(sd, mainGet("feeddata", "UserData"), 0.03, 1);
    const g::Handle ax = previewAxes();
    Value patches = g::findobj({Value(ax), Value("Type"), Value("patch")});
    ASSERT_EQ(patches.numel(), 1u);
    const g::Handle patch = patches(1);
    const Eigen::MatrixXd levels = platform::toMatrix(g::get(patch, "FaceVertexCData"));
    // One level for each row of the field matrix H, which matches the flat face colouring checked
    // below.
    ASSERT_EQ(levels.rows(), want.H.rows());
    // Start values outside the range of -20 to 0, so that the first level replaces both.
    double top = -100, low = 100;
    for (Eigen::Index t = 0; t < levels.rows(); ++t) {
        const double a = want.H.row(t).norm();
        const double amax = want.H.rowwise().norm().maxCoeff();
        // The level is 20 log10 of the field's magnitude over the largest one, cut at -20. Half
        // the maximum gives about -6.02; a hundredth gives -40 and is shown as -20. The inner
        // bound of 1e-6 keeps a zero field away from the logarithm.
        EXPECT_NEAR(levels(t, 0), std::max(20 * std::log10(std::max(a, 1e-6 * amax) / amax), -20.0), 1e-12);
        top = std::max(top, levels(t, 0));
        low = std::min(low, levels(t, 0));
    }
    // Exactly 0, since the strongest row is divided by itself and the logarithm of 1 is 0.
    EXPECT_EQ(top, 0.0);
    EXPECT_GE(low, -20.0);
    // Vertices in display coordinates (y, z, x).
    const Eigen::MatrixXd v = platform::toMatrix(g::get(patch, "Vertices"));
    // One vertex is enough to catch a wrong axis order: display columns 0, 1, 2 must be the global
    // columns 1, 2, 0.
    EXPECT_EQ(v(3, 0), want.nodes(3, 1));
    EXPECT_EQ(v(3, 1), want.nodes(3, 2));
    EXPECT_EQ(v(3, 2), want.nodes(3, 0));
    EXPECT_EQ(g::get(patch, "FaceColor").str(), "flat");

    // One element: no blue marker, a red one at its feed point, its aim line.
    EXPECT_TRUE(previewLines("o", "none").size() == 1);
    const auto red = previewLines("o", "none");
    EXPECT_EQ(g::get(red[0], "Color"), Value::row({1, 0, 0}));
    const auto aim = previewLines("none", "-.");
    ASSERT_EQ(aim.size(), 1u);
    const Value target = sd.cell(1).cell(1, 3);
    // The line runs from the feed point, here 0 in these coordinates, to the target. Display x is
    // global y, hence target(2), and display z is global x, hence target(1).
    EXPECT_EQ(g::get(aim[0], "XData"), Value::row({0, target(2)}));
    EXPECT_EQ(g::get(aim[0], "ZData"), Value::row({0, target(1)}));
    // The colour bar as the preview dresses it.
    const Value bars = g::findobj({Value(window()), Value("Tag"), Value("Colorbar1")});
    ASSERT_EQ(bars.numel(), 1u);
    // The third entry of a position is the width, which the preview sets narrow.
    EXPECT_EQ(g::get(bars(1), "Position")(3), 0.025);
    EXPECT_EQ(g::get(bars(1), "FontSize"), Value(8.0));
    EXPECT_EQ(g::get(ax, "XGrid").str(), "on");
    // Drawing the colour bar must not leave another axes current.
    EXPECT_EQ(g::get(window(), "CurrentAxes"), Value(ax));

    // A second drawing replaces the first.
    open("set_array");
    EXPECT_EQ(g::findobj({Value(ax), Value("Type"), Value("patch")}).numel(), 1u);
    EXPECT_EQ(previewLines("none", "-.").size(), 1u);
    EXPECT_EQ(g::findobj({Value(window()), Value("Tag"), Value("Colorbar1")}).numel(), 1u);
}

TEST_F(ArrayWindow, OpeningAgainReusesTheWindow) {
    commitGeometry(1);
    const g::Handle a = open("set_array");
    // An edit that the second opening has to discard; without it the refill could not be told from
    // doing nothing.
    type("array_feedx", "0.05");
    const g::Handle b = open("set_array");
    EXPECT_EQ(a, b);
    EXPECT_EQ(gui::openWindow("array"), a);
    EXPECT_EQ(g::findall({Value("Tag"), Value("array")}).numel(), 1u);
    // Refilled: element 1 is back at the geometry's feed point.
    EXPECT_EQ(text("array_feedx"), "0");
    // The window is centred on each opening, also when it already exists.
    EXPECT_EQ(calls, (Strings{"centerw", "centerw"}));
}

TEST_F(ArrayWindow, CancelAndTheCloseBoxLeaveTheProjectAsItWas) {
    for (const bool closeBox : {false, true}) {
        // Committed anew in each pass, so that the close box is tested from the same start as the
        // Cancel button.
        commitGeometry(1);
        const std::vector<Value> before = project();
        open("set_array");
        // Three kinds of edit, a new element, a taper and a polarisation, so that closing has real
        // changes to throw away.
        press("array_addnew");
        type("array_taperoff", "15");
        choose("array_poppolarization", 2);
        // Drops the calls made by opening and editing; the count below then belongs to closing
        // alone.
        calls.clear();
        if (closeBox) g::events::closeBox(window());
        else press("pushbutton_cancel_array");
        EXPECT_EQ(window(), 0.0) << closeBox;
        expectProject(before);
        // The button leads to two enable_all calls and the close box to one. What matters to the
        // user is that the workflow is enabled on both ways out.
        EXPECT_EQ(calls, closeBox ? Strings{"enable_all"} : (Strings{"enable_all", "enable_all"}));
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(ArrayWindow, CallbacksRunByNameWithTheirCounts) {
    commitGeometry(1);
    open("set_array");
    auto& t = platform::functions();
    // Kept for both calls below. The second one passes them after their window has closed, which
    // does no harm because that call is refused for its argument count.
    const Value handles = g::guidata(window());
    EXPECT_EQ(handles.field("output"), Value(window()));
    // The callback form of the window function.
    t.call("array", 0, {Value("pushbutton_cancel_array_Callback"), Value(control("pushbutton_cancel_array")), Value(),
                        handles});
    EXPECT_EQ(window(), 0.0);
    open("set_array");
    try {
        // The callback name is not counted: control, empty event, handles and the extra 1.0 make
        // four inputs against the declared three.
        t.call("array", 0, {Value("array_ok_Callback"), Value(control("array_ok")), Value(), handles, Value(1.0)});
        FAIL() << "five arguments accepted";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("\"array/array_ok_Callback\" was called with more than the declared "
                                             "number of inputs (3)."),
                  std::string::npos)
            << e.what();
    }
    // The refusal has to come before the callback's body runs, so OK must not have closed the
    // window.
    EXPECT_NE(window(), 0.0);
    const std::pair<const char*, const char*> messages[] = {
        {"set_position", "Run-time Error: File: set_position Line: 1 Column: 1 The function \"set_position\" was "
                         "called with more than the declared number of inputs (0)."},
        {"set_cosq_feed", "Run-time Error: File: set_cosq_feed Line: 3 Column: 1 The function \"set_cosq_feed\" was "
                          "called with more than the declared number of inputs (4)."},
        {"plot_cosqfig_feed", "Run-time Error: File: plot_cosqfig_feed Line: 1 Column: 1 The function "
                              "\"plot_cosqfig_feed\" was called with more than the declared number of inputs (3)."}};
    for (const auto& [name, message] : messages) {
        try {
            // Five arguments are more than any of the three functions declares (0, 4 and 3), so
            // one call form serves all.
            t.call(name, 0, Args(5, Value(1.0)));
            FAIL() << name;
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    try {
        // Here the outputs are at fault: one is requested from a function that declares none.
        t.call("plot_cosqfig_feed/enable_colorbar", 1, {});
        FAIL();
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Run-time Error: File: plot_cosqfig_feed/enable_colorbar Line: 66 Column: 1 The function "
                  "\"plot_cosqfig_feed/enable_colorbar\" was called with more than the declared number of outputs "
                  "(0).");
    }
}

TEST_F(ArrayWindow, DisplayFieldsTakeTextAndChangeNothing) {
    commitGeometry(1);
    open("set_array");
    const Value before = cell();
    type("array_spillover", "abc");
    type("array_gcosq", "7");
    EXPECT_EQ(text("array_spillover"), "abc");
    // These two fields only display results, so typed text must not reach the element's data.
    EXPECT_EQ(cell(), before);
    // The next recomputation writes them again.
    choose("array_poppolarization", 1);
    EXPECT_NE(text("array_spillover"), "abc");
    EXPECT_TRUE(errors().empty());
}

TEST_F(ArrayWindow, ANewFeedNeedsACommittedGeometry) {
    // Holders without a geometry: an empty surface cell and an empty feed record.
    setMain("surfacedata", "UserData", Value::cellRow({Value(), Value(0.0), Value::cellArray(1, 2)}));
    setMain("feeddata", "UserData", Value());
    const std::vector<Value> before = project();
    auto& t = platform::functions();
    // The window is created without trouble; only filling it fails. This order leaves an open,
    // empty window that set_array has to close before the error goes on.
    t.call("array", 1, {});
    EXPECT_THROW(t.call("set_array", 0, {}), platform::RuntimeError);
    // No half-filled window is left behind, and the workflow is on again.
    EXPECT_EQ(window(), 0.0);
    EXPECT_EQ(calls.back(), "enable_all");
    expectProject(before);
}

} // namespace
