/*
 * Drives the u-v interpolation window through its callbacks and checks both the field texts and
 * the record it stores. A test puts synthetic grids in the store, selects a list entry, opens the
 * window by its registered name, types into fields and presses buttons. A factor M divides each
 * sample interval into 2M + 1 fine steps, so n samples over the whole range become (n - 1)(2M + 1)
 * + 1 points, and the expected counts follow from that. Results are compared with the recorded
 * samples where the two grids coincide, and with a directly summed sinc series far outside them.
 */
#include "window_fixture.hpp"

#include <complex>

namespace samplingtest {
namespace {

using Grid = InterpolationWindowTest;

// Kind 3 with both axes sampled: the ranges carry start, end and count for u, then for v, and must
// agree with the table, whose rows run through u first.
Value grid(std::size_t nu, std::size_t nv, double u1, double u2, double v1, double v2) {
    return farRecord(3, {u1, u2, double(nu), v1, v2, double(nv)}, uvTable(nu, nv, u1, u2, v1, v2));
}

TEST_F(Grid, OpensWithEachAxisCountedOnItsOwn) {
    // Entry 1 of the list is its heading, so entry 2 is the square grid and entry 3 the 11 x 31
    // one.
    records({grid(21, 21, -0.5, 0.5, -0.5, 0.5), grid(11, 31, -0.5, 0.5, -0.3, 0.3)}, 2);
    Handle fig = open("interpolation_uv");
    ASSERT_NE(fig, 0);
    for (auto [tag, want] : {std::pair{"u_int_factor", "2"}, {"v_int_factor", "2"}, {"intu_old_points", "21"},
                             {"intv_old_points", "21"}, {"int_u_min", "-0.5"}, {"int_u_max", "0.5"},
                             {"int_v_min", "-0.5"}, {"int_v_max", "0.5"}, {"intu_new_points", "101"},
                             {"intv_new_points", "101"}})
        EXPECT_EQ(text(fig, tag), want) << tag;
    g::deleteObject(fig);

    // The window reads the selection when it opens, so the first one is deleted and a new one
    // opened. Unequal counts tell the axes apart: 10 * 5 + 1 = 51 along u and 30 * 5 + 1 = 151
    // along v.
    select(3);
    fig = open("interpolation_uv");
    ASSERT_NE(fig, 0);
    EXPECT_EQ(text(fig, "intu_new_points"), "51");
    EXPECT_EQ(text(fig, "intv_new_points"), "151");
    // The preview: v along x (31 points), u along y (11 points).
    const std::vector<Handle> kids = g::children(own(fig, "previewuv"));
    // The surface is looked up by type, so other children of the axes do not matter.
    bool surface = false;
    for (Handle k : kids)
        if (g::type(k) == "surface") {
            surface = true;
            EXPECT_EQ(g::get(k, "ZData").rows(), 11u);
            EXPECT_EQ(g::get(k, "ZData").cols(), 31u);
        }
    EXPECT_TRUE(surface);
}

TEST_F(Grid, EntriesSnapEveryRange) {
    records({grid(21, 21, -0.5, 0.5, -0.5, 0.5)}, 2);
    const Handle fig = open("interpolation_uv");
    // Factor 3 gives 7 fine steps per sample interval, hence 20 * 7 + 1 = 141.
    type("interpolation_uv", fig, "u_int_factor", "3");
    EXPECT_EQ(text(fig, "intu_new_points"), "141");
    EXPECT_EQ(text(fig, "int_u_min"), "-0.5");
    type("interpolation_uv", fig, "u_int_factor", "2");
    // With the factor back at 2 the fine step is 0.05 / 5 = 0.01. Ends between fine points move
    // outwards, -0.235 to -0.24 and 0.305 to 0.31, which leaves 0.55 / 0.01 + 1 = 56 points; v is
    // untouched.
    type("interpolation_uv", fig, "int_u_min", "-0.235");
    type("interpolation_uv", fig, "int_u_max", "0.305");
    EXPECT_EQ(text(fig, "int_u_min"), "-0.24");
    EXPECT_EQ(text(fig, "int_u_max"), "0.31");
    EXPECT_EQ(text(fig, "intu_new_points"), "56");
    EXPECT_EQ(text(fig, "intv_new_points"), "101");
    EXPECT_TRUE(errors().empty());
    // A maximum below the minimum of -0.5 is refused and the field returns to the recorded end.
    type("interpolation_uv", fig, "int_v_max", "-0.6");
    EXPECT_EQ(errors().back(), "Max > Min ");
    EXPECT_EQ(text(fig, "int_v_max"), "0.5");
    type("interpolation_uv", fig, "v_int_factor", "x");
    EXPECT_EQ(errors().back(), "La entrada ha de ser un numero");
    EXPECT_EQ(text(fig, "v_int_factor"), "2");
}

TEST_F(Grid, CalculateSavesTheRefinedGridUFastest) {
    records({grid(41, 21, -0.4, 0.4, -0.2, 0.2)}, 2);
    const Handle fig = open("interpolation_uv");
    press("interpolation_uv", fig, "intuv_calculate_button", "intuv_calculate_button_Callback");
    EXPECT_EQ(g::findobj("Tag", Value("interpolation_uv")).numel(), 0u);
    const Value s = store();
    ASSERT_EQ(s.rows(), 2u);
    EXPECT_EQ(s.cell(2, 1).str(), "Far Field Interpolation: u-v plots U:-0.4to0.4:201 pts. V:-0.2to0.2:101pts");
    EXPECT_TRUE(platform::isequal(s.cell(2, 2), Value::row({1, 3})));
    const Value rec = s.cell(2, 3);
    EXPECT_TRUE(platform::isequal(rec.cell(4), Value::row({-0.4, 0.4, 201, -0.2, 0.2, 101})));
    EXPECT_TRUE(platform::isequal(rec.cell(1), Value::row({-0.4, 0.4, -0.2, 0.2})));
    const Value& table = rec.cell(5);
    ASSERT_EQ(table.rows(), 201u * 101u);
    // Fine point (5 i, 5 j) is sample (i, j) of the 41 x 21 grid; the
    // table lists u fastest.
    const Value src = grid(41, 21, -0.4, 0.4, -0.2, 0.2);
    const Value& st = src.cell(5);
    // First, inner and last samples of each axis. For i = 13, j = 7 the fine row is 5 * 7 * 201 +
    // 65 + 1 = 7101 and the sample row 7 * 41 + 13 + 1 = 301; swapped axes would pair different
    // points.
    for (std::size_t j : {0u, 7u, 20u})
        for (std::size_t i : {0u, 13u, 40u}) {
            const std::size_t fine = 5 * j * 201 + 5 * i + 1, sample = j * 41 + i + 1;
            EXPECT_NEAR(table(fine, 1), st(sample, 1), 1e-6) << i << "," << j;
            EXPECT_NEAR(table(fine, 2), st(sample, 2), 1e-9) << i << "," << j;
            EXPECT_NEAR(table(fine, 3), st(sample, 3), 1e-6) << i << "," << j;
        }
    EXPECT_EQ(rec.cell(6).cell(11).numel(), 201u * 101u);
}

// u two thousand out on a 21 x 21 grid over -0.5..0.5 (sample step 0.05,
// fine step 0.01): by hand u snaps to 2000 .. 2000.01, two fine points,
// 200050 and 200051 fine steps from -0.5; v keeps its 101 points.
TEST_F(Grid, ARangeFarBeyondTheGridGivesItsOwnPointsOfTheSeries) {
    const Value rec = grid(21, 21, -0.5, 0.5, -0.5, 0.5);
    records({rec}, 2);
    const Handle fig = open("interpolation_uv");
    // The maximum goes first: a minimum of 2000 would be refused while the maximum is still 0.5.
    type("interpolation_uv", fig, "int_u_max", "2000.01");
    type("interpolation_uv", fig, "int_u_min", "2000");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(text(fig, "intu_new_points"), "2");
    press("interpolation_uv", fig, "intuv_calculate_button", "intuv_calculate_button_Callback");
    const Value s = store();
    ASSERT_EQ(s.rows(), 2u);
    const Value& ranges = s.cell(2, 3).cell(4);
    const double wanted[] = {2000, 2000.01, 2, -0.5, 0.5, 101};
    ASSERT_EQ(ranges.numel(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(ranges(i + 1), wanted[i], 1e-9) << i;
    const Value& co = s.cell(2, 3).cell(6).cell(11);
    ASSERT_EQ(co.numel(), 202u);
    const Value& t = rec.cell(5);
    auto sinc = [](double u) { return u == 0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u); };
    for (std::size_t fv : {0u, 37u, 100u})
        for (std::size_t fu : {0u, 1u}) {
            // Fine step f from the first sample lies f / 5 - 10 intervals from the middle one.
            const double tu = static_cast<double>(200050 + fu) / 5 - 10, tv = static_cast<double>(fv) / 5 - 10;
            // The expected value is the separable double sum over all 441 samples, each rebuilt
            // from its level in dB and its phase.
            std::complex<double> want = 0;
            for (std::size_t iv = 0; iv < 21; ++iv)
                for (std::size_t iu = 0; iu < 21; ++iu) {
                    const std::size_t row = iv * 21 + iu + 1;
                    want += std::polar(std::pow(10.0, t(row, 1) / 20), t(row, 2)) * sinc(tu - (double(iu) - 10)) *
                            sinc(tv - (double(iv) - 10));
                }
            // Two u points belong to each v, so the stored index is fv * 2 + fu + 1.
            EXPECT_LE(std::abs(co.complexAt(fv * 2 + fu + 1) - want), 1e-8 * std::abs(want)) << fu << "," << fv;
        }
}

TEST_F(Grid, EntriesBeyondReachAndANegativeZeroFactorAreRefused) {
    records({grid(21, 21, -0.5, 0.5, -0.5, 0.5)}, 2);
    const Handle fig = open("interpolation_uv");
    const std::string reach = "The wanted range must lie within 1000000 sample intervals of the recorded samples.";
    type("interpolation_uv", fig, "int_u_max", "1e308");
    EXPECT_EQ(text(fig, "int_u_max"), "0.5");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(), reach);
    // The reach counts from the nearest recorded end: a million steps of 0.05 below -0.5 is
    // -50000.5, and this entry lies 0.1 past it.
    type("interpolation_uv", fig, "int_v_min", "-50000.6"); // a million steps of 0.05 and a little more
    EXPECT_EQ(text(fig, "int_v_min"), "-0.5");
    EXPECT_EQ(errors().back(), reach);
    type("interpolation_uv", fig, "v_int_factor", "-0");
    EXPECT_EQ(text(fig, "v_int_factor"), "2");
    EXPECT_EQ(errors().back(), "The interpolation factor must be a whole number from 0 to 1000.");
    EXPECT_EQ(errors().size(), 3u);
    // Setting the string directly skips the field's callback, so the refusal has to come from
    // Calculate itself, and the store keeps its single row.
    g::set(own(fig, "int_u_min"), "String", Value("-1e9"));
    press("interpolation_uv", fig, "intuv_calculate_button", "intuv_calculate_button_Callback");
    EXPECT_EQ(errors().back(), reach);
    EXPECT_EQ(store().rows(), 1u);
}

TEST_F(Grid, CancelAndNonGridsStoreNothing) {
    // Entry 3 is a phi-constant cut, for which no window may appear; entry 2 is a proper grid,
    // used for the cancel.
    records({grid(5, 5, -0.5, 0.5, -0.5, 0.5), farRecord(1, {0, 0, 1, -90, 90, 181}, beamTable(-90, 90, 181))}, 3);
    EXPECT_EQ(open("interpolation_uv"), 0);
    EXPECT_EQ(errors().back(), "Only far-field u-v grids are interpolated in this window.");
    select(2);
    const Handle fig = open("interpolation_uv");
    press("interpolation_uv", fig, "intuv_cancel_button", "intuv_cancel_button_Callback");
    EXPECT_EQ(store().rows(), 2u);
}

} // namespace
} // namespace samplingtest
