// The layout reader on any text: a figure is built or the text is refused.
#include "fuzz_target.hpp"

#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/layout.hpp"

#include <string>

TOVRA_FUZZ_TARGET(layout) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)platform::gui::loadLayoutText(text, "fuzz", platform::gui::Visibility::Invisible);
    } catch (const platform::RuntimeError&) {
    }
    platform::graphics::resetAll();
}
