// The main window's record holders as the feed windows reach them: always
// inside the figure tagged `tovra`, never by a search across every window
// (other windows reuse some of its tags, `edit_feed` among them).
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <string>
#include <string_view>

namespace feed::holders {

using Handle = platform::graphics::Handle;

// The main window, or 0 when it is not open.
Handle mainWindow();
// The first object of the main window tagged `tag`, or 0.
Handle find(std::string_view tag);
// A property of that object; the empty value when the main window or the
// object is missing.
platform::Value get(std::string_view tag, std::string_view property);
// Writes a property; does nothing when the object is missing.
void set(std::string_view tag, std::string_view property, const platform::Value& v);

// A function of another subsystem, called by name when it is registered.
// Returns false (and does nothing) when it is not.
bool callIfDefined(const std::string& name, const platform::Args& args = {});

} // namespace feed::holders
