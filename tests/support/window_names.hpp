// The short names every window test uses, brought into a test namespace with
// `using namespace testsupport::window_names;`.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

namespace platform::gui {}

namespace testsupport::window_names {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;
using platform::Results;
using platform::Value;

} // namespace testsupport::window_names
