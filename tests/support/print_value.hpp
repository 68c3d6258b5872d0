// Values printed readably in test failure messages.
#pragma once

#include "platform/value.hpp"

#include <ostream>

namespace platform {
inline void PrintTo(const Value& v, std::ostream* os) { *os << describe(v); }
} // namespace platform
