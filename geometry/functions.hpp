// Calls by name of the geometry functions, with their declared argument and
// result counts: the vector helpers, the line-plane intersection, the
// subreflector point formulas and the three meshers, and then the geometry
// window with its local functions, design functions, form state, sketch and
// drag handlers (registerGeometryWindowFunctions, parabolic_window.hpp).
#pragma once

#include "platform/registry.hpp"

namespace geometry {

void registerGeometryFunctions(platform::FunctionTable& table = platform::functions());

} // namespace geometry
