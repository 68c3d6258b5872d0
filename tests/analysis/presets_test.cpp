// Each cut kind opens with its own controls, default ranges and point counts.
#include "analysis_fixture.hpp"

#include "analysis/cut_presets.hpp"

namespace analysis_test {
namespace {

using Presets = AnalysisTest;

// One row per far cut kind: the kind to open and what its window must show before anything is
// typed. The kind is a double because it is compared directly with the number read from the
// farcuts control.
struct FarCase {
    double kind;
    std::array<const char*, 6> texts; // faru1 faru2 farnu farv1 farv2 farnv
    const char* labelU;
    const char* labelV;
    // Only the start fields and the counts need flags, since they differ between kinds. The end
    // fields are expected visible for every kind, because a held coordinate shows its single value
    // there.
    bool u1Visible, nuEnabled, v1Visible, nvEnabled;
};

// Kind 1 holds phi: its start is hidden, the end field shows 0 and the count is fixed at 1, while
// theta runs from 0 to 10 with 51 points. Kind 2 swaps the roles, holding theta at 10 and running
// phi from 0 to 360. Kinds 3 and 4 sweep both coordinates, so all four flags are true.
const FarCase kFarCases[] = {
    {1, {"0", "0", "1", "0", "10", "51"}, "PHI (degs)", "THETA (degs)", false, false, true, true},
    {2, {"0", "360", "73", "10", "10", "1"}, "PHI (degs)", "THETA (degs)", true, true, false, false},
    {3, {"-0.5", "0.5", "21", "-0.5", "0.5", "21"}, "U", "V", true, true, true, true},
    {4, {"0", "360", "21", "0", "180", "21"}, "Alpha", "Beta", true, true, true, true},
};

TEST_F(Presets, EachFarCutKindOpensWithItsRangesCountsAndControls) {
    for (const FarCase& c : kFarCases) {
        SCOPED_TRACE("far cut kind " + platform::num2str(c.kind));
        const Handle w = openFar(c.kind);
        // A zero handle ends the test here, since every check below looks up controls inside this
        // window.
        ASSERT_NE(w, 0);
        EXPECT_EQ(value(w, "farcuts"), c.kind);
        // The texts are matched by position, so each row must keep the order of kFarRangeTags.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(str(w, analysis::kFarRangeTags[i]), c.texts[i]) << analysis::kFarRangeTags[i];
        EXPECT_EQ(str(w, "textfaru"), c.labelU);
        EXPECT_EQ(str(w, "textfarv"), c.labelV);
        EXPECT_EQ(prop(w, "faru1", "Visible"), c.u1Visible ? "on" : "off");
        EXPECT_EQ(prop(w, "farv1", "Visible"), c.v1Visible ? "on" : "off");
        EXPECT_EQ(prop(w, "farnu", "Enable"), c.nuEnabled ? "on" : "off");
        EXPECT_EQ(prop(w, "farnv", "Enable"), c.nvEnabled ? "on" : "off");
        for (const char* tag : {"faru2", "farv2", "farnu", "farnv", "textfaru", "textfarv", "farcuts", "farok",
                                "gaindbi", "checkspillover", "checkblockage"})
            EXPECT_EQ(prop(w, tag, "Visible"), "on") << tag;
        for (const char* tag : {"framespillblock", "plotfield", "radiomag", "radiofieldauto", "xminfield",
                                "textfieldmin", "analysis_lobe", "analysis_saveEfield", "analysis_exitkavrin"})
            EXPECT_EQ(prop(w, tag, "Visible"), "off") << tag;
        EXPECT_EQ(prop(w, "set_analysis_axis", "Visible"), "on");
        // Closing is part of what is tested: the workflow must be off while the window is open and
        // on again afterwards. It also gives the next kind a fresh window.
        EXPECT_TRUE(workflowEnabled("off"));
        g::close(w);
        EXPECT_TRUE(workflowEnabled("on"));
    }
}

struct NearCase {
    double kind;
    Value box;
    // Three groups of start, end and count, one per axis. The test finds an axis by its offset 3 *
    // a, so this order must match kNearRangeTags.
    std::array<const char*, 9> texts;
    // Per axis: swept (start shown and enabled, count enabled) or held.
    std::array<bool, 3> swept;
};

// The box reads as x start, x end, y start, y end. With {-2, 4, -1, 3}, kind 1 holds x at (-2 + 4)
// / 2 = 1 and sweeps y from -1 to 3. The third axis takes nothing from the box: it is 0 when held
// and 0 to 1 when swept.
const NearCase kNearCases[] = {
    {1, Value::row({-2, 4, -1, 3}), {"1", "1", "1", "-1", "3", "51", "0", "0", "1"}, {false, true, false}},
    {2, Value::row({-2, 4, -1, 3}), {"-2", "4", "51", "1", "1", "1", "0", "0", "1"}, {true, false, false}},
    {3, Value::row({-2, 4, -1, 3}), {"1", "1", "1", "1", "1", "1", "0", "1", "51"}, {false, false, true}},
    {4, Value::row({-2, 4, -1, 3}), {"-2", "4", "51", "-1", "3", "51", "0", "0", "1"}, {true, true, false}},
    {5, Value::row({-2, 4, -1, 3}), {"-2", "4", "51", "1", "1", "1", "0", "1", "51"}, {true, false, true}},
    {6, Value::row({-2, 4, -1, 3}), {"1", "1", "1", "-1", "3", "51", "0", "1", "51"}, {false, true, true}},
    // Held coordinates sit at the box's centre, not at zero; a fifth element is ignored.
    {2, Value::row({0, 1, 0, 3}), {"0", "1", "51", "1.5", "1.5", "1", "0", "0", "1"}, {true, false, false}},
    {3, Value::row({2, 6, -1, 1, 99}), {"4", "4", "1", "0", "0", "1", "0", "1", "51"}, {false, false, true}},
};

TEST_F(Presets, EachNearCutKindOpensWithItsRangesFromTheApertureBox) {
    for (const NearCase& c : kNearCases) {
        SCOPED_TRACE("near cut kind " + platform::num2str(c.kind) + " box " + platform::num2str(c.box));
        // The box must be set before the window opens, because the ranges checked below are filled
        // in from it at opening.
        setBox(c.box);
        const Handle w = openNear(c.kind);
        ASSERT_NE(w, 0);
        EXPECT_EQ(value(w, "nearcuts"), c.kind);
        for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(str(w, analysis::kNearRangeTags[i]), c.texts[i]) << analysis::kNearRangeTags[i];
        for (std::size_t a = 0; a < 3; ++a) {
            const char* start = analysis::kNearRangeTags[3 * a];
            const char* end = analysis::kNearRangeTags[3 * a + 1];
            const char* count = analysis::kNearRangeTags[3 * a + 2];
            // One state serves three checks: the start's visibility, the start's enabling and the
            // count's enabling switch together. The end field stays visible and editable either
            // way, as a held axis is set there.
            const char* state = c.swept[a] ? "on" : "off";
            EXPECT_EQ(prop(w, start, "Visible"), state) << start;
            EXPECT_EQ(prop(w, start, "Enable"), state) << start;
            EXPECT_EQ(prop(w, end, "Visible"), "on") << end;
            EXPECT_EQ(prop(w, end, "Enable"), "on") << end;
            EXPECT_EQ(prop(w, count, "Visible"), "on") << count;
            EXPECT_EQ(prop(w, count, "Enable"), state) << count;
            // The labels name the axes x, y and z, although the tags use u, v and w.
            EXPECT_EQ(str(w, analysis::kNearLabelTags[a]), std::string(1, static_cast<char>('x' + a)));
        }
        // The far cut group the near window carries stays hidden.
        for (const char* tag : {"farcuts", "faru1", "farv1", "farnu", "farok", "gaindbi", "textd", "frame1",
                                "radiomag", "plotfield", "framespillblock"})
            EXPECT_EQ(prop(w, tag, "Visible"), "off") << tag;
        for (const char* tag : {"nearcuts", "nearok", "checkspillover", "checkblockage"})
            EXPECT_EQ(prop(w, tag, "Visible"), "on") << tag;
        g::close(w);
    }
}

TEST_F(Presets, ChangingTheCutKindReplacesTypedValuesAndControlStates) {
    const Handle far = openFar(1);
    // 45 differs from the 0.5 that kind 3 puts in this field, so a typed value that survived the
    // change would be noticed.
    ASSERT_TRUE(ev::type(in(far, "farv2"), "45"));
    ASSERT_TRUE(ev::choose(in(far, "farcuts"), 3));
    EXPECT_EQ(str(far, "farv2"), "0.5");
    EXPECT_EQ(prop(far, "faru1", "Visible"), "on");
    EXPECT_EQ(prop(far, "farnu", "Enable"), "on");
    EXPECT_EQ(str(far, "textfaru"), "U");
    g::close(far);

    const Handle near = openNear(1);
    ASSERT_TRUE(ev::type(in(near, "nearv2"), "2.5"));
    // No box is set in this test, so the expected end of 3 and the held value of 1 rest on the
    // fixture's own box.
    ASSERT_TRUE(ev::choose(in(near, "nearcuts"), 6));
    EXPECT_EQ(str(near, "nearv2"), "3");
    EXPECT_EQ(prop(near, "nearw1", "Visible"), "on");
    EXPECT_EQ(str(near, "nearw2"), "1");
    EXPECT_EQ(str(near, "nearnw"), "51");
    EXPECT_EQ(prop(near, "nearnw", "Enable"), "on");
    EXPECT_EQ(str(near, "nearu2"), "1");
    EXPECT_TRUE(errors().empty());
}

TEST_F(Presets, ARecordWithoutApertureBoxStopsTheNearPresetsBeforeAnyWrite) {
    const Handle near = openNear(4);
    ASSERT_TRUE(ev::type(in(near, "nearu2"), "3"));
    // Three elements cannot give limits for both x and y, whereas the five-element row in the
    // table is accepted. The window is already open, so the bad box is first met when the kind
    // changes.
    setBox(Value::row({1, 2, 3}));
    ASSERT_TRUE(ev::choose(in(near, "nearcuts"), 1));
    EXPECT_EQ(str(near, "nearu2"), "3");
    // Kind 1 would hide this start field, so finding it still visible shows that the control
    // states were left alone as well as the texts.
    EXPECT_EQ(prop(near, "nearu1", "Visible"), "on");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("aperture box"), std::string::npos);

    // The far window reads no box at all.
    g::close(near);
    const Handle far = openFar(2);
    EXPECT_EQ(str(far, "faru2"), "360");
    // The box is still the bad one here, so an unchanged count of one error shows that opening the
    // far window did not complain about it.
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Presets, AKindOutsideTheListWritesNothing) {
    const Handle far = openFar(3);
    ASSERT_TRUE(ev::type(in(far, "faru2"), "0.25"));
    // 5 lies just past the four far kinds. The command is then called by name, so the check does
    // not depend on whether setting the property runs it.
    g::set(in(far, "farcuts"), "Value", Value(5.0));
    platform::functions().call("set_farcuts", 0, {});
    EXPECT_EQ(str(far, "faru2"), "0.25");
    // A kind between whole numbers has no preset either, and near kinds end at 6. Both lookups
    // report this with a result that tests false.
    EXPECT_FALSE(analysis::farCutPreset(0.5));
    EXPECT_FALSE(analysis::nearCutPreset(7, {}));
}

TEST_F(Presets, CommandsRefuseArgumentsAndResultsByName) {
    // Turns a thrown error into its text. An empty string means the call went through, so the
    // comparisons below also fail when nothing is thrown.
    auto message = [](const std::string& name, int nargout, const Args& args) {
        try {
            platform::functions().call(name, nargout, args);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // This call passes an argument and also asks for a result. The expected text speaks of
    // outputs, so that complaint must win over any about inputs.
    EXPECT_EQ(message("set_farcuts", 1, {Value(1.0)}),
              "Run-time Error: File: set_farcuts Line: 4 Column: 1 The function \"set_farcuts\" was called with "
              "more than the declared number of outputs (0).");
    EXPECT_EQ(message("set_nearcuts", 0, {Value(1.0)}),
              "Run-time Error: File: set_nearcuts Line: 4 Column: 1 The function \"set_nearcuts\" was called with "
              "more than the declared number of inputs (0).");
    EXPECT_EQ(message("set_nearfieldmenu", 1, {}),
              "Run-time Error: File: set_nearfieldmenu Line: 1 Column: 1 The function \"set_nearfieldmenu\" was "
              "called with more than the declared number of outputs (0).");
    // Only the refusal itself is required here; the wording is left open.
    EXPECT_NE(message("disable_axisfield", 0, {Value(1.0)}), "");
}

} // namespace
} // namespace analysis_test
