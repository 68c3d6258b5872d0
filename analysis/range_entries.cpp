/*
 * Turns what is typed into a range or limit edit of the active analysis window into text to keep,
 * or into a refusal. A range callback finds its tag's index in a tag table; the index gives the
 * axis and the role, so each table must list start, end and count for one axis after another. The
 * check itself touches no window and returns a verdict, which applyEntry then carries out on the
 * controls. Limit edits take a shorter path with no verdict and no raise.
 */
#include "analysis/range_entries.hpp"

#include "analysis/cut_presets.hpp"
#include "analysis/window_access.hpp"

#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <cmath>

namespace analysis {

namespace {

// The one real number of a text (finite or not), if it holds exactly one.
std::optional<double> oneRealNumber(std::string_view text) {
    const Value v = platform::str2num(text);
    // Infinite and not-a-number values pass here because limit edits accept them; oneFiniteNumber
    // adds the finite test for range edits.
    if (!v.isNumeric() || v.numel() != 1 || !v.isReal()) return std::nullopt;
    return v(1);
}

EntryVerdict refuse(std::string message) { return {false, {}, std::move(message)}; }

// The tags of one axis: start, end, count.
struct AxisTags {
    const char* start;
    const char* end;
    const char* count;
};

// The old text goes back before the raise, since nothing after the raise runs and the edit would
// keep the refused entry.
void applyEntry(Handle w, const std::string& tag, RangeRole role, bool swept, const AxisTags& axis) {
    const EntryVerdict verdict = checkRangeEntry(role, swept, text(w, tag));
    if (!verdict.accepted) {
        restoreAccepted(w, tag);
        TOVRA_RAISE(verdict.message);
    }
    acceptNumberText(w, tag, verdict.text);
    // A held axis has one value, kept in both of its range edits.
    if (!swept && role == RangeRole::End) acceptNumberText(w, axis.start, verdict.text);
}

RangeRole roleOf(std::size_t position) {
    switch (position % 3) {
    case 0:
        return RangeRole::Start;
    case 1:
        return RangeRole::End;
    default:
        return RangeRole::Count;
    }
}

} // namespace

std::optional<double> oneFiniteNumber(std::string_view text) {
    const auto x = oneRealNumber(text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

EntryVerdict checkRangeEntry(RangeRole role, bool swept, std::string_view typed) {
    const auto x = oneFiniteNumber(typed);
    switch (role) {
    case RangeRole::Start:
        if (!x) return refuse("The start of the range must be one finite number.");
        break;
    case RangeRole::End:
        if (!x) return refuse("The end of the range must be one finite number.");
        break;
    case RangeRole::Count: {
        if (!x) return refuse("The number of points must be one finite number.");
        // A count is taken as its whole magnitude, so a stray sign or
        // fraction still names the count the user meant.
        const double n = std::floor(std::fabs(*x));
        // An entry of 0.4 has become 0 and is refused here, while -12.7 has become 12 and passes.
        if (n < 1) return refuse("The number of points must be at least 1.");
        if (!swept && n != 1)
            return refuse("The number of points must be 1 on an axis that the cut holds at one value.");
        if (n > kMaxPoints)
            return refuse("The number of points must not exceed " + platform::num2str(kMaxPoints) + ".");
        // The text comes from the whole number n, not from what was typed, so the edit shows the
        // count that will be used.
        return {true, platform::num2str(n), {}};
    }
    }
    // Only a start or an end gets here, as each path of the count case returns.
    return {true, platform::exactText(*x), {}};
}

std::string limitEntryText(std::string_view typed) {
    const auto x = oneRealNumber(typed);
    return x ? platform::exactText(*x) : std::string();
}

// --- window callbacks ----------------------------------------------------------------------

void farRangeEntry(const std::string& tag) {
    const Handle w = activeWindow();
    // The table size stands for "not found", as no valid index reaches it.
    std::size_t position = kFarRangeTags.size();
    for (std::size_t i = 0; i < kFarRangeTags.size(); ++i)
        if (tag == kFarRangeTags[i]) position = i;
    if (position == kFarRangeTags.size()) TOVRA_RAISE("'" + tag + "' is no far range edit.");
    // Position 4, for example, gives axis 1 and the role End, with entries 3, 4 and 5 as that
    // axis's tags.
    const std::size_t axis = position / 3;
    const AxisTags tags{kFarRangeTags[3 * axis], kFarRangeTags[3 * axis + 1], kFarRangeTags[3 * axis + 2]};
    // Whether the axis is swept is read at each entry, so the same count can pass under one cut
    // kind and be refused under another.
    const bool swept = farSweptAxes(number(w, "farcuts", 0))[axis];
    applyEntry(w, tag, roleOf(position), swept, tags);
}

void nearRangeEntry(const std::string& tag) {
    const Handle w = activeWindow();
    std::size_t position = kNearRangeTags.size();
    for (std::size_t i = 0; i < kNearRangeTags.size(); ++i)
        if (tag == kNearRangeTags[i]) position = i;
    if (position == kNearRangeTags.size()) TOVRA_RAISE("'" + tag + "' is no near range edit.");
    const std::size_t axis = position / 3;
    const AxisTags tags{kNearRangeTags[3 * axis], kNearRangeTags[3 * axis + 1], kNearRangeTags[3 * axis + 2]};
    const bool swept = nearSweptAxes(number(w, "nearcuts", 0))[axis];
    applyEntry(w, tag, roleOf(position), swept, tags);
}

void limitEntry(const std::string& tag) {
    const Handle w = activeWindow();
    const Value hs = gui::objectsIn(w, tag);
    const Value accepted(limitEntryText(text(w, tag)));
    // The text is not recorded as accepted, unlike that of a range edit.
    for (std::size_t i = 1; i <= hs.numel(); ++i) gui::setNumberText(hs(i), accepted);
}

} // namespace analysis
