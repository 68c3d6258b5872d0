// Lookups of the graphics window: its own objects are searched inside its
// figure only (tags like `figure1` and `a_lobe` also exist in other
// windows); the main window's holders are platform/gui/access.hpp's.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/value.hpp"

#include <string>
#include <string_view>

namespace graphics::detail {

using platform::Value;
using Handle = platform::graphics::Handle;
namespace gui = platform::gui;

// The open graphics window, 0 when none.
Handle window();
// Handles tagged `tag` inside the graphics window (empty when it is closed).
Value own(std::string_view tag);

// Reads of the first handle found; [] when none.
Value getOwn(std::string_view tag, std::string_view property);
void setOwn(std::string_view tag, std::string_view property, const Value& v);

// A numeric value as a double, `fallback` when empty or not numeric.
double number(const Value& v, double fallback = 0);
// Element i (1-based) of a record cell or numeric row, [] when absent.
Value element(const Value& record, std::size_t i);

// The axes plots draw into: the current axes of the current figure.
Handle currentAxes();

} // namespace graphics::detail
