// The entry rules of the range edits and of the axis-limit edits.
//
// A range edit holds one value of the observation grid: the start, the end
// or the number of points of one axis. An entry is accepted only when it is
// one finite real number. A start may lie beyond its end: the axis is then
// swept downwards. A number of points is taken as floor(|x|), which must be
// at least 1 (a swept axis of one point is a line or a single direction), 1
// on a held axis, and no more than kMaxPoints. An accepted entry is written back
// in the short form with every digit of the number kept behind it (the field
// computation reads the kept number); a refused one puts back the text the edit held before
// and raises the message to show. On a held axis the end edit carries the
// axis's one value, and an accepted end is copied into the hidden start edit.
#pragma once

#include "platform/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace analysis {

// A number of points beyond this would ask the computation for more
// directions or points than any machine holds.
inline constexpr double kMaxPoints = 100000;

enum class RangeRole { Start, End, Count };

struct EntryVerdict {
    bool accepted = false;
    std::string text;    // accepted: the text to write back
    std::string message; // refused: what to tell the user
};

// The one finite real number a text holds, if it holds exactly one.
std::optional<double> oneFiniteNumber(std::string_view text);

// Checks an entry of a range edit. `swept` says whether the cut kind sweeps
// the axis.
EntryVerdict checkRangeEntry(RangeRole role, bool swept, std::string_view typed);

// An axis-limit edit: one real number (infinite and not-a-number included)
// as the text that reads back to it exactly (`exactText`); anything else gives the empty
// text.
std::string limitEntryText(std::string_view typed);

// --- window callbacks ----------------------------------------------------------------

// The entry callback of the far range edit `tag` (faru1 ... farnv) or of the
// near range edit `tag` (nearu1 ... nearnw) in the active window.
void farRangeEntry(const std::string& tag);
void nearRangeEntry(const std::string& tag);
// The entry callback of an axis-limit edit in the active window.
void limitEntry(const std::string& tag);

} // namespace analysis
