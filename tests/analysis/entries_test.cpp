// The entry rules of the range edits and the axis-limit edits.
#include "analysis_fixture.hpp"

#include "analysis/cut_presets.hpp"
#include "analysis/range_entries.hpp"

namespace analysis_test {
namespace {

using analysis::RangeRole;

// One row of the rule table. A swept value of false stands for an axis held at one value, and
// messagePart is compared only when the entry is refused.
struct Verdict {
    RangeRole role;
    bool swept;
    const char* typed;
    const char* accepted; // nullptr: refused
    const char* messagePart;
};

const Verdict kVerdicts[] = {
    // Starts and ends: one finite real number, in either order.
    {RangeRole::Start, true, "-0.25", "-0.25", ""},
    {RangeRole::Start, true, " 1e1 ", "10", ""},
    // Every digit typed is kept (the field shows it short).
    {RangeRole::Start, true, "0.123456789012345", "0.123456789012345", ""},
    {RangeRole::Start, true, "", nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "abc", nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "1 2", nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "1+2i", nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "Inf", nullptr, "start of the range must be one finite number"},
    {RangeRole::Start, true, "NaN", nullptr, "start of the range must be one finite number"},
    {RangeRole::End, true, "-Inf", nullptr, "end of the range must be one finite number"},
    {RangeRole::End, false, "-30", "-30", ""},
    // An angle beyond a turn is a valid cut.
    {RangeRole::End, true, "400", "400", ""},
    // Counts: floor(|x|), at least 1, 1 on a held axis.
    {RangeRole::Count, true, "12", "12", ""},
    {RangeRole::Count, true, "1", "1", ""},
    {RangeRole::Count, true, "-7.9", "7", ""},
    {RangeRole::Count, true, "2.99", "2", ""},
    {RangeRole::Count, true, "100000", "100000", ""},
    {RangeRole::Count, true, "0", nullptr, "at least 1"},
    {RangeRole::Count, true, "0.4", nullptr, "at least 1"},
    {RangeRole::Count, true, "-0.9", nullptr, "at least 1"},
    {RangeRole::Count, true, "Inf", nullptr, "number of points must be one finite number"},
    {RangeRole::Count, true, "NaN", nullptr, "number of points must be one finite number"},
    {RangeRole::Count, true, "3 4", nullptr, "number of points must be one finite number"},
    {RangeRole::Count, true, "100001", nullptr, "must not exceed 100000"},
    {RangeRole::Count, false, "1", "1", ""},
    {RangeRole::Count, false, "-1.5", "1", ""},
    {RangeRole::Count, false, "5", nullptr, "must be 1 on an axis"},
};

TEST(RangeEntryRules, AcceptOneFiniteNumberAndWholeCounts) {
    for (const Verdict& v : kVerdicts) {
        // Names the typed text in a failure report, since all rows share the same checks.
        SCOPED_TRACE(std::string("typed '") + v.typed + "'");
        const auto r = analysis::checkRangeEntry(v.role, v.swept, v.typed);
        EXPECT_EQ(r.accepted, v.accepted != nullptr);
        // An accepted entry is compared by the text that goes back into the field, so a changed
        // digit or a different number format fails too.
        if (v.accepted) EXPECT_EQ(r.text, v.accepted);
        else EXPECT_NE(r.message.find(v.messagePart), std::string::npos) << r.message;
    }
}

// Limit edits are looser than range edits: Inf and NaN pass here. There is no message either;
// anything that is not one real number simply becomes an empty text.
TEST(RangeEntryRules, LimitEditsTakeAnyOneRealNumberElseBecomeEmpty) {
    EXPECT_EQ(analysis::limitEntryText("-40"), "-40");
    EXPECT_EQ(analysis::limitEntryText("Inf"), "Inf");
    EXPECT_EQ(analysis::limitEntryText("NaN"), "NaN");
    EXPECT_EQ(analysis::limitEntryText("3.14159265358979"), "3.14159265358979");
    EXPECT_EQ(analysis::limitEntryText(""), "");
    EXPECT_EQ(analysis::limitEntryText("1 2"), "");
    EXPECT_EQ(analysis::limitEntryText("2i"), "");
    EXPECT_EQ(analysis::limitEntryText("dB"), "");
}

using Entries = AnalysisTest;

// Mixes accepted and refused entries in one window, so that a refusal which also reset a
// neighbouring field would be noticed.
TEST_F(Entries, ARefusedFarEntryKeepsItsPreviousTextAndSaysWhy) {
    const Handle w = openFar(3);
    ASSERT_TRUE(ev::type(in(w, "faru2"), "0.3"));
    EXPECT_EQ(str(w, "faru2"), "0.3");
    // Accepted before the refusals start and read again after them, to show that they leave it
    // alone.
    ASSERT_TRUE(ev::type(in(w, "farv1"), "-0.45"));

    // type returns true for a refused entry as well: it reports that the edit took the typing, not
    // that the value was accepted. The field's text tells the two apart.
    ASSERT_TRUE(ev::type(in(w, "faru2"), "x"));
    EXPECT_EQ(str(w, "faru2"), "0.3");
    ASSERT_TRUE(ev::type(in(w, "farnu"), "0"));
    // This count was never edited, so the text that comes back is the preset 21.
    EXPECT_EQ(str(w, "farnu"), "21");
    ASSERT_TRUE(ev::type(in(w, "farnv"), "Inf"));
    EXPECT_EQ(str(w, "farnv"), "21");
    // Nothing else moved: the accepted entries and the presets of the others stay.
    EXPECT_EQ(str(w, "faru1"), "-0.5");
    EXPECT_EQ(str(w, "farv1"), "-0.45");
    EXPECT_EQ(str(w, "farv2"), "0.5");

    const auto shown = errors();
    // One dialog per refusal, in the order of typing; the three accepted entries add none.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find("end of the range must be one finite number"), std::string::npos);
    EXPECT_NE(shown[1].find("at least 1"), std::string::npos);
    EXPECT_NE(shown[2].find("number of points must be one finite number"), std::string::npos);
    for (const auto& d : frontend->dialogs(gui::DialogInfo::Kind::Error)) EXPECT_EQ(d.info.title, "Error");
}

TEST_F(Entries, ARangeMovesUpByTypingItsNewStartFirst) {
    // A u range of [-0.5, 0.5] moved to [0.6, 0.9]: the start goes past the
    // old end on the way, and the counts take their whole magnitude.
    const Handle w = openFar(3);
    // 0.6 lies above the old end of 0.5 and is still accepted, because a start is not compared
    // with its end. Such a check would force the user to type the end first.
    ASSERT_TRUE(ev::type(in(w, "faru1"), "0.6"));
    EXPECT_EQ(str(w, "faru1"), "0.6");
    ASSERT_TRUE(ev::type(in(w, "faru2"), "0.9"));
    EXPECT_EQ(str(w, "faru2"), "0.9");
    ASSERT_TRUE(ev::type(in(w, "farnu"), "-7.9"));
    EXPECT_EQ(str(w, "farnu"), "7");
    ASSERT_TRUE(ev::type(in(w, "farnv"), "1"));
    EXPECT_EQ(str(w, "farnv"), "1");
    EXPECT_TRUE(errors().empty());
}

TEST_F(Entries, TheHeldAxisOfAFarCutTakesOneValueInBothEdits) {
    const Handle w = openFar(2);
    // Far cut 2 holds v at one value, so the end edit writes the start as well and the two cannot
    // drift apart.
    ASSERT_TRUE(ev::type(in(w, "farv2"), "5"));
    EXPECT_EQ(str(w, "farv2"), "5");
    EXPECT_EQ(str(w, "farv1"), "5");
    EXPECT_FALSE(ev::type(in(w, "farnv"), "3")); // disabled: no entry at all
    EXPECT_EQ(str(w, "farnv"), "1");
    // floor(0.5) is 0, below the least count of 1, so the preset 73 stays.
    ASSERT_TRUE(ev::type(in(w, "farnu"), "0.5"));
    EXPECT_EQ(str(w, "farnu"), "73");
    // Only the refused count raised a dialog; typing into the disabled farnv raised none.
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Entries, NearEntriesFollowTheSameRulesPerAxis) {
    const Handle w = openNear(4);
    ASSERT_TRUE(ev::type(in(w, "nearu2"), "3.5"));
    // Two numbers in one field are refused as a whole; the first is not taken on its own.
    ASSERT_TRUE(ev::type(in(w, "nearv1"), "1 2"));
    EXPECT_EQ(str(w, "nearv1"), "-1");
    EXPECT_EQ(str(w, "nearu2"), "3.5");
    ASSERT_TRUE(ev::type(in(w, "nearnv"), "0"));
    EXPECT_EQ(str(w, "nearnv"), "51");
    ASSERT_TRUE(ev::type(in(w, "nearnv"), "101"));
    EXPECT_EQ(str(w, "nearnv"), "101");
    // z is held at one height in the XY plane: the end edit carries it.
    ASSERT_TRUE(ev::type(in(w, "nearw2"), "-0.75"));
    EXPECT_EQ(str(w, "nearw2"), "-0.75");
    EXPECT_EQ(str(w, "nearw1"), "-0.75");
    ASSERT_TRUE(ev::type(in(w, "nearw2"), "NaN"));
    EXPECT_EQ(str(w, "nearw2"), "-0.75");
    // The refused entries are "1 2", "0" and "NaN", each with its own dialog.
    EXPECT_EQ(errors().size(), 3u);
}

TEST_F(Entries, LimitEditsClearARefusedEntry) {
    const Handle w = openFar(1);
    const Handle x = in(w, "xminfield");
    g::set(x, "Visible", Value("on"));
    ASSERT_TRUE(ev::type(x, "-40"));
    EXPECT_EQ(str(w, "xminfield"), "-40");
    ASSERT_TRUE(ev::type(x, "low"));
    // The earlier -40 is not restored: a refused limit is cleared, where a refused range entry
    // would get its old text back.
    EXPECT_EQ(str(w, "xminfield"), "");
    // Clearing is silent, unlike the refusals of the range edits.
    EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace analysis_test
