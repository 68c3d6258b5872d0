// Calls by name of the geometry functions that need no window: the vector
// helpers, the line-plane intersection, the subreflector point formulas and
// the three meshers, with their declared argument and result counts. The
// window functions of the geometry window register themselves with it.
#pragma once

#include "platform/registry.hpp"

namespace geometry {

void registerGeometryFunctions(platform::FunctionTable& table = platform::functions());

} // namespace geometry
