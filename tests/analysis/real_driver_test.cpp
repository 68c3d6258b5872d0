// The OK steps with the real field drivers on a small two-surface antenna:
// the record kept is the one the driver gives when called directly with what
// the window shows.
#include "analysis_fixture.hpp"

#include "../solver/antenna_fixture.hpp"
#include "../support/comma_locale.hpp"

#include "solver/set_farfield_array.hpp"
#include "solver/set_nearfield_array.hpp"

namespace analysis_test {
namespace {

// Checks that OK in an analysis window hands the field driver the settings held by that window and
// the main window. SetUp stores one small antenna's records in main-window controls; a test then
// types into the window, saves the current record, presses OK and fills the same driver input by
// hand. Equal records mean that no setting was lost or misplaced on the way. The last test spoils
// the feed record instead, so that the driver fails and the project must stay unchanged.
class RealDriver : public AnalysisTest {
protected:
    void SetUp() override {
        // The base set-up runs first: it provides the main window filled below, and its doubles
        // must already be there to be replaced.
        AnalysisTest::SetUp();
        // The program's drivers in place of the doubles.
        analysis::registerAnalysisFunctions();
        g::set(mainControl("surfacedata"), "UserData", antenna.surfacedata);
        g::set(mainControl("pushanalysis"), "UserData", antenna.analysis);
        g::create("uicontrol", main, {Value("Tag"), Value("feeddata"), Value("UserData"), antenna.feeddata});
        // The leading 4 is the number the direct calls pass as feedKind.
        g::set(mainControl("edit_feed"), "UserData", Value::cellRow({Value(4.0), Value(2.0), Value(1.0)}));
        g::create("uicontrol", main,
                  {Value("Style"), Value("checkbox"), Value("Tag"), Value("checkboxPTD"), Value("Value"), Value(1.0)});
    }

    solver_test::Antenna antenna{2, 2};
};

TEST_F(RealDriver, FarOkKeepsWhatTheDriverGivesForTheWindowsSettings) {
    const Handle w = openFar(1);
    ASSERT_TRUE(ev::type(in(w, "farv2"), "30"));
    ASSERT_TRUE(ev::type(in(w, "farnv"), "31"));
    ASSERT_TRUE(ev::press(in(w, "checkspillover")));
    ASSERT_TRUE(ev::press(in(w, "checkblockage")));
    // Taken before OK, because OK overwrites this record and the direct call must start from the
    // same input.
    const Value before = analysis::mainGet("pushanalysis", "UserData");
    ASSERT_TRUE(ev::press(in(w, "farok")));
    ASSERT_TRUE(errors().empty()) << errors().front();

    solver::FarFieldInput direct;
    direct.cut = 1;
    // Start, end and count for each of two axes: the typed 30 and 31 land in places five and six,
    // and 1 x 31 samples give the 31 table rows checked below.
    direct.ranges = {0, 0, 1, 0, 30, 31};
    direct.analysis = before;
    direct.surfacedata = antenna.surfacedata;
    direct.feeddata = antenna.feeddata;
    direct.spillover = true;
    direct.blockage = true;
    direct.feedKind = 4;
    direct.ptd = true;
    const Value expected = solver::set_farfield_array_core(direct).analysis;

    // The row is the cut kind and column 1 holds far fields; the near test reads cell (2, 2) for
    // its cut 2.
    const Value kept = analysis::mainGet("tag_text_analysis", "UserData").cell(1, 1);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(analysis::mainGet("pushanalysis", "UserData"), expected);
    EXPECT_EQ(analysis::element(kept, 5).rows(), 31u);
    // The far display kind is the cut plus two, so cut 1 gives 3; the near one is the cut plus
    // six, so cut 2 gives 8.
    EXPECT_EQ(journal().plotKindSeen, 3);
    EXPECT_EQ(analysisWindows(), 0u);
}

// A user whose locale writes decimal commas types a range end that is not
// whole: the field keeps it as typed and the OK computes the cut it names.
TEST_F(RealDriver, UnderACommaLocaleATypedRangeEndIsKeptAndComputed) {
    // Stays in force to the end of the test, over typing, OK and the direct call alike. A parser
    // that obeyed the locale would stop at the point and read 2.5 as 2.
    testsupport::CommaLocale comma;
    const Handle w = openFar(1);
    ASSERT_TRUE(ev::type(in(w, "farv2"), "2.5"));
    ASSERT_TRUE(ev::type(in(w, "farnv"), "6"));
    EXPECT_EQ(str(w, "farv2"), "2.5");
    const Value before = analysis::mainGet("pushanalysis", "UserData");
    ASSERT_TRUE(ev::press(in(w, "farok")));
    ASSERT_TRUE(errors().empty()) << errors().front();

    solver::FarFieldInput direct;
    direct.cut = 1;
    direct.ranges = {0, 0, 1, 0, 2.5, 6};
    direct.analysis = before;
    direct.surfacedata = antenna.surfacedata;
    direct.feeddata = antenna.feeddata;
    direct.feedKind = 4;
    direct.ptd = true;
    EXPECT_EQ(analysis::mainGet("pushanalysis", "UserData"), solver::set_farfield_array_core(direct).analysis);
}

TEST_F(RealDriver, NearOkKeepsWhatTheDriverGivesForTheWindowsSettings) {
    const Handle w = openNear(2);
    ASSERT_TRUE(ev::type(in(w, "nearnu"), "9"));
    ASSERT_TRUE(ev::type(in(w, "nearw2"), "0.5"));
    const Value before = analysis::mainGet("pushanalysis", "UserData");
    ASSERT_TRUE(ev::press(in(w, "nearok")));
    ASSERT_TRUE(errors().empty()) << errors().front();

    solver::NearFieldInput direct;
    direct.cut = 2;
    // Three triples here: the typed 9 is the first axis's count and the typed 0.5 the third axis's
    // end.
    direct.ranges = {-1, 1, 9, 0, 0, 1, 0.5, 0.5, 1};
    direct.analysis = before;
    direct.surfacedata = antenna.surfacedata;
    direct.feeddata = antenna.feeddata;
    direct.feedKind = 4;
    const Value expected = solver::set_nearfield_array_core(direct).analysis;

    EXPECT_EQ(analysis::mainGet("tag_text_analysis", "UserData").cell(2, 2), expected);
    EXPECT_EQ(analysis::element(expected, 5).rows(), 9u);
    EXPECT_EQ(journal().plotKindSeen, 8);
}

TEST_F(RealDriver, ADriverRefusalLeavesTheWindowOpenAndTheProjectAsItWas) {
    // A feed record the driver cannot use.
    g::set(mainControl("feeddata"), "UserData", Value::cellRow({Value(4.0)}));
    const Handle w = openFar(3);
    const Value before = analysis::mainGet("pushanalysis", "UserData");
    // The press itself still succeeds: the driver's failure arrives as one reported error, and the
    // window stays for another try.
    ASSERT_TRUE(ev::press(in(w, "farok")));
    EXPECT_EQ(analysisWindows(), 1u);
    EXPECT_EQ(str(w, "farok"), "OK");
    EXPECT_EQ(analysis::mainGet("pushanalysis", "UserData"), before);
    EXPECT_TRUE(workflowEnabled("off")) << "the window is still open";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_FALSE(errors()[0].empty());
}

} // namespace
} // namespace analysis_test
