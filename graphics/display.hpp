// Display-selection helpers shared by the window and its tests.
#pragma once

#include "platform/value.hpp"

#include <string>

namespace graphics {

// The name of display kind 1..13 (" " for any other number).
std::string kindName(int kind);
// The last kept far (kinds 3-6) or near (7-12) record of that kind, [] when
// none was kept.
platform::Value lastRecord(int kind);
// Display kind of a kind pair [far 1 | near 2, cut kind].
int recordKind(const platform::Value& kindPair);

// `shown` made the current analysis record for viewing: its result, with
// the aperture box and frame (elements 1 and 2) of the current record, which
// describe the geometry as it is now and feed the next presets and the
// circular decomposition. Returns whether the result on view changed.
bool showResult(const platform::Value& shown);

} // namespace graphics
