// The entry rules of the range edits and the axis-limit edits.
#include "analysis_fixture.hpp"

#include "analysis/cut_presets.hpp"
#include "analysis/range_entries.hpp"

namespace analysis_test {
namespace {

using analysis::RangeRole;

struct Verdict {
    RangeRole role;
    bool swept;
    const char* typed;
    std::optional<double> other;
    const char* accepted; // nullptr: refused
    const char* messagePart;
};

const Verdict kVerdicts[] = {
    // Starts and ends: one finite real number, in order on a swept axis.
    {RangeRole::Start, true, "-0.25", 0.5, "-0.25", ""},
    {RangeRole::Start, true, " 1e1 ", 20.0, "10", ""},
    {RangeRole::Start, true, "0.123456789012345", 1.0, "0.123456789", ""},
    {RangeRole::Start, true, "0.5", 0.5, "0.5", ""},
    {RangeRole::Start, true, "", 0.5, nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "abc", 0.5, nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "1 2", 0.5, nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "1+2i", 0.5, nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "Inf", 0.5, nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "NaN", 0.5, nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "0.7", 0.5, nullptr, "must not be greater than its end (0.5)"},
    {RangeRole::End, true, "-0.7", -0.5, nullptr, "must not be less than its start (-0.5)"},
    {RangeRole::End, true, "-Inf", -0.5, nullptr, "end of the range must be one finite number"},
    // A held axis has no order to keep.
    {RangeRole::End, false, "-30", 10.0, "-30", ""},
    // An angle beyond a turn is a valid cut.
    {RangeRole::End, true, "400", 0.0, "400", ""},
    // Counts: whole numbers, at least 2 on a swept axis, 1 on a held one.
    {RangeRole::Count, true, "12", std::nullopt, "12", ""},
    {RangeRole::Count, true, "2", std::nullopt, "2", ""},
    {RangeRole::Count, true, "0", std::nullopt, nullptr, "at least 1"},
    {RangeRole::Count, true, "-7", std::nullopt, nullptr, "at least 1"},
    {RangeRole::Count, true, "-7.9", std::nullopt, nullptr, "whole number"},
    {RangeRole::Count, true, "0.4", std::nullopt, nullptr, "whole number"},
    {RangeRole::Count, true, "Inf", std::nullopt, nullptr, "whole number"},
    {RangeRole::Count, true, "1", std::nullopt, nullptr, "at least 2 on a swept axis"},
    {RangeRole::Count, true, "100001", std::nullopt, nullptr, "must not exceed 100000"},
    {RangeRole::Count, false, "1", std::nullopt, "1", ""},
    {RangeRole::Count, false, "5", std::nullopt, nullptr, "must be 1 on an axis"},
};

TEST(RangeEntryRules, AcceptOneFiniteNumberInOrderAndWholeCounts) {
    for (const Verdict& v : kVerdicts) {
        SCOPED_TRACE(std::string("typed '") + v.typed + "'");
        const auto r = analysis::checkRangeEntry(v.role, v.swept, v.typed, v.other);
        EXPECT_EQ(r.accepted, v.accepted != nullptr);
        if (v.accepted) EXPECT_EQ(r.text, v.accepted);
        else EXPECT_NE(r.message.find(v.messagePart), std::string::npos) << r.message;
    }
}

TEST(RangeEntryRules, LimitEditsTakeAnyOneRealNumberElseBecomeEmpty) {
    EXPECT_EQ(analysis::limitEntryText("-40"), "-40");
    EXPECT_EQ(analysis::limitEntryText("Inf"), "Inf");
    EXPECT_EQ(analysis::limitEntryText("NaN"), "NaN");
    EXPECT_EQ(analysis::limitEntryText("3.14159265358979"), "3.141592654");
    EXPECT_EQ(analysis::limitEntryText(""), "");
    EXPECT_EQ(analysis::limitEntryText("1 2"), "");
    EXPECT_EQ(analysis::limitEntryText("2i"), "");
    EXPECT_EQ(analysis::limitEntryText("dB"), "");
}

using Entries = AnalysisTest;

TEST_F(Entries, ARefusedFarEntryKeepsItsPreviousTextAndSaysWhy) {
    const Handle w = openFar(3);
    ASSERT_TRUE(ev::type(in(w, "faru2"), "0.3"));
    EXPECT_EQ(str(w, "faru2"), "0.3");
    ASSERT_TRUE(ev::type(in(w, "farv1"), "-0.45"));

    ASSERT_TRUE(ev::type(in(w, "faru2"), "x"));
    EXPECT_EQ(str(w, "faru2"), "0.3");
    ASSERT_TRUE(ev::type(in(w, "farnu"), "0"));
    EXPECT_EQ(str(w, "farnu"), "21");
    ASSERT_TRUE(ev::type(in(w, "farnv"), "7.9"));
    EXPECT_EQ(str(w, "farnv"), "21");
    ASSERT_TRUE(ev::type(in(w, "faru1"), "0.31"));
    EXPECT_EQ(str(w, "faru1"), "-0.5");
    // Nothing else moved: the accepted entries and the presets of the others stay.
    EXPECT_EQ(str(w, "farv1"), "-0.45");
    EXPECT_EQ(str(w, "farv2"), "0.5");

    const auto shown = errors();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0].find("end of the range must be one finite number"), std::string::npos);
    EXPECT_NE(shown[1].find("at least 1"), std::string::npos);
    EXPECT_NE(shown[2].find("whole number"), std::string::npos);
    EXPECT_NE(shown[3].find("greater than its end (0.3)"), std::string::npos);
    for (const auto& d : front->dialogs(gui::DialogInfo::Kind::Error)) EXPECT_EQ(d.info.title, "Error");
}

TEST_F(Entries, TheHeldAxisOfAFarCutTakesOneValueInBothEdits) {
    const Handle w = openFar(2);
    ASSERT_TRUE(ev::type(in(w, "farv2"), "5"));
    EXPECT_EQ(str(w, "farv2"), "5");
    EXPECT_EQ(str(w, "farv1"), "5");
    EXPECT_FALSE(ev::type(in(w, "farnv"), "3")); // disabled: no entry at all
    EXPECT_EQ(str(w, "farnv"), "1");
    ASSERT_TRUE(ev::type(in(w, "farnu"), "1"));
    EXPECT_EQ(str(w, "farnu"), "73");
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Entries, NearEntriesFollowTheSameRulesPerAxis) {
    const Handle w = openNear(4);
    ASSERT_TRUE(ev::type(in(w, "nearu2"), "3.5"));
    ASSERT_TRUE(ev::type(in(w, "nearv1"), "1 2"));
    EXPECT_EQ(str(w, "nearv1"), "-1");
    EXPECT_EQ(str(w, "nearu2"), "3.5");
    ASSERT_TRUE(ev::type(in(w, "nearnv"), "1"));
    EXPECT_EQ(str(w, "nearnv"), "51");
    ASSERT_TRUE(ev::type(in(w, "nearnv"), "101"));
    EXPECT_EQ(str(w, "nearnv"), "101");
    // z is held at one height in the XY plane: the end edit carries it.
    ASSERT_TRUE(ev::type(in(w, "nearw2"), "-0.75"));
    EXPECT_EQ(str(w, "nearw2"), "-0.75");
    EXPECT_EQ(str(w, "nearw1"), "-0.75");
    ASSERT_TRUE(ev::type(in(w, "nearw2"), "NaN"));
    EXPECT_EQ(str(w, "nearw2"), "-0.75");
    EXPECT_EQ(errors().size(), 3u);
}

TEST_F(Entries, LimitEditsClearARefusedEntry) {
    const Handle w = openFar(1);
    const Handle x = in(w, "xminfield");
    g::set(x, "Visible", Value("on"));
    ASSERT_TRUE(ev::type(x, "-40"));
    EXPECT_EQ(str(w, "xminfield"), "-40");
    ASSERT_TRUE(ev::type(x, "low"));
    EXPECT_EQ(str(w, "xminfield"), "");
    EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace analysis_test
