/*
 * Tests the window that refines a single far-field cut, from opening through typed entries and
 * Calculate to Save or Cancel. Records go into the store and a list entry is selected before the
 * window opens; after that the tests act only through fields and buttons, and read back texts,
 * error messages and the store. Save needs a Calculate whose entries have not changed since.
 * Expected ranges and counts are worked by hand from the sample step divided by 2M + 1 for a
 * factor M, and values far outside the samples are checked against a directly summed series.
 */
#include "window_fixture.hpp"

#include "sampling/band_limited.hpp"

#include "platform/matfile.hpp"
#include "platform/text.hpp"

#include <complex>
#include <filesystem>
#include <unistd.h>

namespace samplingtest {
namespace {

using Cut = InterpolationWindowTest;

// A phi-constant cut at phi = 0, theta -90..90 in 181 samples.
Value wideCut() { return farRecord(1, {0, 0, 1, -90, 90, 181}, beamTable(-90, 90, 181)); }

TEST_F(Cut, OpensOnTheSelectedCutWithTheWholeRangeAndFactorTwo) {
    // The first cut has 50 intervals, so factor 2 gives 50 * 5 + 1 = 251 points; the
    // theta-constant one has 72 and gives 361, its angles taken from the phi range.
    records({farRecord(1, {0, 0, 1, 0, 10, 51}, beamTable(0, 10, 51)),
             farRecord(2, {0, 360, 73, 30, 30, 1}, beamTable(0, 360, 73))},
            2);
    Handle fig = open("interpolation");
    ASSERT_NE(fig, 0);
    EXPECT_EQ(text(fig, "int_min"), "0");
    EXPECT_EQ(text(fig, "int_max"), "10");
    EXPECT_EQ(text(fig, "int_factor"), "2");
    EXPECT_EQ(text(fig, "int_old_points"), "51");
    EXPECT_EQ(text(fig, "int_new_points"), "251");
    EXPECT_FALSE(enabled(fig, "int_save_button"));
    const std::vector<Handle> lines = g::children(own(fig, "preview"));
    ASSERT_EQ(lines.size(), 2u);
    // The preview's two lines together hold 2 * 51 points, the recorded samples only, since
    // nothing has been calculated yet.
    EXPECT_EQ(g::get(lines[0], "XData").numel() + g::get(lines[1], "XData").numel(), 102u);

    g::deleteObject(fig);
    select(3);
    fig = open("interpolation");
    ASSERT_NE(fig, 0);
    EXPECT_EQ(text(fig, "int_max"), "360");
    EXPECT_EQ(text(fig, "int_new_points"), "361");
}

TEST_F(Cut, RefusesWhatItCannotRefine) {
    struct Case {
        Value record;
        std::size_t entry;
        std::string message;
    };
    // Entry 1 is the list's heading, which stands for no record. The others fail in turn on an
    // even count of 180, on two phi values, on a last farRecord argument of 2, and on a u-v grid.
    const Case cases[] = {
        {wideCut(), 1, "Select a recorded far-field result in the lobe-analysis window first."},
        {farRecord(1, {0, 0, 1, -90, 90, 180}, beamTable(-90, 90, 180)), 2, "The number of points must be odd"},
        {farRecord(1, {0, 90, 2, -90, 90, 181}, beamTable(-90, 90, 362)), 2,
         "The record holds more than one cut; only a single cut can be interpolated."},
        {farRecord(1, {0, 0, 1, -1, 1, 21}, beamTable(-1, 1, 21), 2), 2,
         "Only far-field phi-constant and theta-constant cuts are interpolated in this window."},
        {farRecord(3, {-0.5, 0.5, 5, -0.5, 0.5, 5}, uvTable(5, 5, -0.5, 0.5, -0.5, 0.5)), 2,
         "Only far-field phi-constant and theta-constant cuts are interpolated in this window."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Messages accumulate, so they are cleared for each case to let the count of one below
        // prove that a refusal is reported once.
        frontend->shown.clear();
        records({c.record}, c.entry);
        EXPECT_EQ(open("interpolation"), 0);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0], c.message);
        EXPECT_EQ(platform::graphics::findobj("Tag", Value("interpolation")).numel(), 0u);
    }
}

// Entries on the -90..90 cut of 181 samples (sample step 1, fine step 0.2
// with the factor 2), worked by hand.
TEST_F(Cut, EntriesSnapTheRangeAndRefuseWhatTheyMust) {
    records({wideCut()}, 2);
    const Handle fig = open("interpolation");
    ASSERT_NE(fig, 0);
    struct Step {
        const char* field;
        const char* typed;
        const char* min;
        const char* max;
        const char* points;
        const char* message; // "" when accepted
    };
    // The steps run in order on one window, each starting from the state the last one left. Ends
    // snap outwards: -10.1 is 399.5 fine steps from -90, goes down to step 399, which is -10.2,
    // and 20.2 / 0.2 + 1 gives 102 points. A refused entry returns to its opening value, not to
    // the previous one: "abc" after factor 1 gives 101 points, those of factor 2, and a refused
    // minimum goes back to -90. Equal ends are refused as well, while -100, outside the samples,
    // is accepted.
    const Step steps[] = {
        {"int_min", "-10", "-10", "90", "501", ""},
        {"int_max", "10", "-10", "10", "101", ""},
        {"int_min", "-10.1", "-10.2", "10", "102", ""},
        {"int_min", "-10.2", "-10.2", "10", "102", ""}, // a snapped end read back stays put
        {"int_min", "-10", "-10", "10", "101", ""},
        {"int_factor", "0", "-10", "10", "21", ""},
        {"int_factor", "1", "-10", "10", "61", ""},
        {"int_factor", "abc", "-10", "10", "101", "La entrada ha de ser un numero"},
        {"int_factor", "1.5", "-10", "10", "101", "The interpolation factor must be a whole number from 0 to 1000."},
        {"int_factor", "-1", "-10", "10", "101", "The interpolation factor must be a whole number from 0 to 1000."},
        {"int_min", "abc", "-90", "10", "501", "Not a number"},
        {"int_min", "20", "-90", "10", "501", "Max > Min "},
        {"int_min", "10", "-90", "10", "501", "Max > Min "},
        {"int_max", "-95", "-90", "90", "901", "Max > Min "},
        {"int_min", "-100", "-100", "90", "951", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " <- " + s.typed);
        frontend->shown.clear();
        type("interpolation", fig, s.field, s.typed);
        EXPECT_EQ(text(fig, "int_min"), s.min);
        EXPECT_EQ(text(fig, "int_max"), s.max);
        EXPECT_EQ(text(fig, "int_new_points"), s.points);
        if (*s.message) {
            ASSERT_EQ(errors().size(), 1u);
            EXPECT_EQ(errors()[0], s.message);
        } else {
            EXPECT_TRUE(errors().empty());
        }
        // No step presses Calculate, so there is never a result to save.
        EXPECT_FALSE(enabled(fig, "int_save_button"));
    }
}

TEST_F(Cut, CalculateRefinesAndSaveStoresAPhiCut) {
    Value other = farRecord(3, {-0.5, 0.5, 5, -0.5, 0.5, 5}, uvTable(5, 5, -0.5, 0.5, -0.5, 0.5));
    records({other, wideCut()}, 3);
    const Handle fig = open("interpolation");
    ASSERT_NE(fig, 0);
    // The range becomes 40 / 0.2 + 1 = 201 points, with both ends on recorded samples.
    type("interpolation", fig, "int_min", "-20");
    type("interpolation", fig, "int_max", "20");
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    EXPECT_TRUE(enabled(fig, "int_save_button"));
    EXPECT_EQ(text(fig, "int_new_points"), "201");
    // A second press shows its own two curves only.
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    ASSERT_EQ(g::children(own(fig, "preview")).size(), 2u);
    // The record the window opened for is the one refined, whatever the
    // lobe list selects by the time Save is pressed.
    select(2);
    press("interpolation", fig, "int_save_button", "int_save_button_Callback");
    EXPECT_EQ(g::findobj("Tag", Value("interpolation")).numel(), 0u);

    const Value s = store();
    // Save appends: the two original records keep rows 1 and 2.
    ASSERT_EQ(s.rows(), 3u);
    EXPECT_EQ(s.cell(3, 1).str(), "Far Field Interpolation: Phi constant cuts(0\u00ba) Theta -20 to 20:201 points");
    EXPECT_TRUE(platform::isequal(s.cell(3, 2), Value::row({1, 1})));
    const Value rec = s.cell(3, 3);
    EXPECT_TRUE(platform::isequal(rec.cell(4), Value::row({0, 0, 1, -20, 20, 201})));
    const Value& table = rec.cell(5);
    ASSERT_EQ(table.rows(), 201u);
    const Value cut = wideCut();
    const Value& source = cut.cell(5);
    // Every fifth fine point is a sample: the refined cut passes through
    // the recorded levels and phases there.
    for (std::size_t j = 0; j <= 40; ++j) {
        // The sample step is 1 degree and the fine step 0.2. For j = 20, theta 0, fine row 101
        // meets sample 91.
        const std::size_t fine = 1 + 5 * j, sample = 71 + j; // theta -20 is sample 71
        // Stored levels stop at -60 dB. The floor matters at theta -20 and 20, where the beam's
        // sinc has a zero: the source table holds -70 co-polar and -95 cross-polar there.
        EXPECT_NEAR(table(fine, 1), std::max(source(sample, 1), -60.0), 1e-6) << j;
        EXPECT_NEAR(table(fine, 3), std::max(source(sample, 3), -60.0), 1e-6) << j;
    }
    // The complex values of the single source are the field's own.
    const Value& co = rec.cell(6).cell(11);
    ASSERT_EQ(co.numel(), 201u);
    // Point 101 is theta 0, the beam's peak; its magnitude in dB must equal the level in the
    // table, which ties the complex values to the same scale.
    EXPECT_NEAR(20 * std::log10(std::abs(co.complexAt(101))), table(101, 1), 1e-9);
    EXPECT_EQ(rec.cell(7).scalar(), 1.0);
    // Both lists come from the store and keep the refined record selected.
    const Value list = g::get(Handle(g::findobj("Tag", Value("lixtbox_lobe_analysis"))(1)), "String");
    // The heading plus three records. The selection is entry 3, the cut that was refined, although
    // the test had moved the list to entry 2.
    ASSERT_EQ(list.numel(), 4u);
    EXPECT_EQ(list.cell(4).str(), s.cell(3, 1).str());
    EXPECT_EQ(g::get(Handle(g::findobj("Tag", Value("lixtbox_lobe_analysis"))(1)), "Value").scalar(), 3.0);
    EXPECT_EQ(g::get(Handle(g::findobj("Tag", Value("get_analysis"))(1)), "String").numel(), 4u);
    // SetUp put 0 here, so a nonzero value comes from the save.
    EXPECT_NE(platform::globals()["Save_project"].scalar(), 0.0);
}

TEST_F(Cut, ThetaCutKeepsItsKind) {
    // Samples lie 5 degrees apart, so factor 2 gives a 1-degree step and 0 to 40 holds 41 points.
    // In the ranges of this kind the varying phi comes first and the fixed theta last.
    records({farRecord(2, {-180, 180, 73, 30, 30, 1}, beamTable(-180, 180, 73, 20))}, 2);
    const Handle fig = open("interpolation");
    ASSERT_NE(fig, 0);
    type("interpolation", fig, "int_min", "0");
    type("interpolation", fig, "int_max", "40");
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    press("interpolation", fig, "int_save_button", "int_save_button_Callback");
    const Value s = store();
    ASSERT_EQ(s.rows(), 2u);
    EXPECT_EQ(s.cell(2, 1).str(), "Far Field Interpolation: Theta constant cuts(30\u00ba) Phi 0 to 40:41 points");
    EXPECT_TRUE(platform::isequal(s.cell(2, 2), Value::row({1, 2})));
    EXPECT_TRUE(platform::isequal(s.cell(2, 3).cell(3), Value::row({1, 2})));
    EXPECT_TRUE(platform::isequal(s.cell(2, 3).cell(4), Value::row({0, 40, 41, 30, 30, 1})));
    // And through the file the project is saved in.
    const auto path = std::filesystem::temp_directory_path() / ("theta_cut_" + std::to_string(::getpid()) + ".mat");
    platform::saveMat(path, {{"hold_plot_data", s}});
    const Value back = platform::loadMatVariable(path, "hold_plot_data");
    std::filesystem::remove(path);
    EXPECT_TRUE(platform::isequal(back.cell(2, 2), Value::row({1, 2})));
    EXPECT_TRUE(platform::isequal(back.cell(2, 3).cell(4), Value::row({0, 40, 41, 30, 30, 1})));
}

TEST_F(Cut, SaveBeforeCalculateAndCancelStoreNothing) {
    records({wideCut()}, 2);
    Handle fig = open("interpolation");
    // The button is disabled at this point, but press calls the callback directly, so this
    // exercises the callback's own check.
    press("interpolation", fig, "int_save_button", "int_save_button_Callback");
    EXPECT_EQ(store().rows(), 1u);
    EXPECT_EQ(errors().back(), "Press Calculate before Save.");
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    // Changing an entry after Calculate must disable Save again, or the stored points would not
    // match the fields.
    type("interpolation", fig, "int_factor", "3"); // a result no longer matching the entries
    EXPECT_FALSE(enabled(fig, "int_save_button"));
    press("interpolation", fig, "int_cancel_button", "int_cancel_button_Callback");
    EXPECT_EQ(g::findobj("Tag", Value("interpolation")).numel(), 0u);
    EXPECT_EQ(store().rows(), 1u);
    EXPECT_EQ(platform::globals()["Save_project"].scalar(), 0.0);
}

TEST_F(Cut, RefusesAResultTooLargeToCompute) {
    records({wideCut()}, 2);
    const Handle fig = open("interpolation");
    // Each entry is acceptable by itself: the factor is the largest allowed, and -1e6 lies 999910
    // sample intervals below -90, inside the reach. Together they ask for about 1000090 * 2001, or
    // two thousand million points, so only the limit on the count can refuse them.
    type("interpolation", fig, "int_factor", "1000");
    type("interpolation", fig, "int_min", "-1e6");
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    EXPECT_FALSE(enabled(fig, "int_save_button"));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("at most 1000000 are computed"), std::string::npos);
}

// The truncated cardinal series of the samples at t sample intervals from
// the middle one, summed directly.
std::complex<double> slowSeries(const Eigen::VectorXcd& z, double t) {
    // Half the number of intervals, and so the middle sample's index; 61 samples give N = 30, with
    // positions from -30 to 30. The count must be odd for a middle sample to exist.
    const double N = (static_cast<double>(z.size()) - 1) / 2;
    std::complex<double> sum = 0;
    for (Eigen::Index i = 0; i < z.size(); ++i) {
        const double u = t - (static_cast<double>(i) - N);
        // The sinc is 0 / 0 at its centre, so its limit of 1 is used there.
        sum += z(i) * (u == 0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u));
    }
    return sum;
}

// Two million degrees out on a 61-sample cut (sample step 3, fine step 0.6):
// by hand the range snaps to 1999999.8 .. 2000001, three fine points, 3333483
// to 3333485 fine steps from -90.
TEST_F(Cut, ARangeFarBeyondTheSamplesGivesItsOwnPointsOfTheSeries) {
    const Value cut = farRecord(1, {0, 0, 1, -90, 90, 61}, beamTable(-90, 90, 61));
    records({cut}, 2);
    const Handle fig = open("interpolation");
    // The maximum is typed first because a minimum of 2000000 would be refused against 90. The
    // minimum is 2000090 / 0.6 = 3333483.33 fine steps from -90 and rounds down to 3333483, which
    // is 1999999.8.
    type("interpolation", fig, "int_max", "2000001");
    type("interpolation", fig, "int_min", "2000000");
    EXPECT_TRUE(errors().empty());
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    ASSERT_TRUE(enabled(fig, "int_save_button"));
    EXPECT_EQ(text(fig, "int_min"), "1999999.8");
    EXPECT_EQ(text(fig, "int_max"), "2000001");
    EXPECT_EQ(text(fig, "int_new_points"), "3");
    press("interpolation", fig, "int_save_button", "int_save_button_Callback");
    const Value& co = store().cell(2, 3).cell(6).cell(11);
    ASSERT_EQ(co.numel(), 3u);
    Eigen::VectorXcd z(61);
    const Value& t = cut.cell(5);
    // Rebuilds the complex samples from level and phase; 20 dB per decade makes 30 dB a magnitude
    // of about 31.6. Value counts from 1 and Eigen from 0.
    for (std::size_t i = 1; i <= 61; ++i) z(Eigen::Index(i - 1)) = std::polar(std::pow(10.0, t(i, 1) / 20), t(i, 2));
    for (std::size_t j = 0; j < 3; ++j) {
        // Fine step 3333483 + j from -90 is 3333483 + j - 150 fifths of a
        // sample interval from the middle sample.
        const double pos = static_cast<double>(3333483 + j - 150) / 5;
        const std::complex<double> want = slowSeries(z, pos);
        EXPECT_LE(std::abs(co.complexAt(j + 1) - want), 1e-8 * std::abs(want)) << j;
    }
}

// Entries no interpolation can use are refused where they are typed, and
// Calculate refuses them too when a field holds one regardless.
TEST_F(Cut, EntriesBeyondReachAndANegativeZeroFactorAreRefused) {
    records({wideCut()}, 2);
    const Handle fig = open("interpolation");
    const std::string reach = "The wanted range must lie within 1000000 sample intervals of the recorded samples.";
    const std::string factor = "The interpolation factor must be a whole number from 0 to 1000.";
    struct Step {
        const char* field;
        const char* typed;
        const char* shown; // what the edited field holds after the entry
        std::string message;
    };
    // The sample step is 1 degree, so 1000091 lies 1000001 intervals past 90 and 1000089 lies
    // 999999 past it. The sign of "-0" must be noticed, since it compares equal to the 0 accepted
    // right after it.
    const Step steps[] = {
        {"int_max", "1e308", "90", reach},    // would snap to infinity
        {"int_min", "-1e308", "-90", reach},
        {"int_max", "1000091", "90", reach},  // just over a million sample steps beyond 90
        {"int_max", "1000089", "1000089", ""}, // just under
        {"int_factor", "-0", "2", factor},
        {"int_factor", "0", "0", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " <- " + s.typed);
        frontend->shown.clear();
        type("interpolation", fig, s.field, s.typed);
        EXPECT_EQ(text(fig, s.field), s.shown);
        if (s.message.empty()) {
            EXPECT_TRUE(errors().empty());
        } else {
            ASSERT_EQ(errors().size(), 1u);
            EXPECT_EQ(errors()[0], s.message);
        }
    }
    frontend->shown.clear();
    // Written past the field's callback, so the check that runs on typing never sees it.
    g::set(own(fig, "int_max"), "String", Value("5e8"));
    press("interpolation", fig, "int_calculate_button", "int_calculate_button_Callback");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], reach);
    EXPECT_FALSE(enabled(fig, "int_save_button"));
}

} // namespace
} // namespace samplingtest
