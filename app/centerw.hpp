// Window placement: a window opened from a callback goes to the centre of the
// window whose callback is running; one opened while no callback runs (the
// main window at start-up) is centred across the screen with its bottom edge
// at two thirds of the free height.
#pragma once

#include "platform/graphics/graphics.hpp"

#include <string>

namespace app {

// Places one figure by that rule, keeping its size; the Units of the figure,
// of the calling figure and of the screen are the same afterwards.
void centreFigure(platform::graphics::Handle figure);

// `centerw(tag)`: places the one window tagged `tag`. No window, or more than
// one, with that tag raises RuntimeError and moves nothing.
void centerw(const std::string& tag);

} // namespace app
