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

} // namespace graphics
