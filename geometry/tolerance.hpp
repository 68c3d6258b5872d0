// The tolerance editor `tolerance` (figure `tolerances`): perturbs a copy of
// the project's geometry step by step and commits it on OK.
//
// The working copy is the UserData of the window's `pushbutton_OK`; every
// step runs its pure core (geometry/tolerance_steps.hpp) before it writes
// anything, so a refused step changes neither the copy nor a field.
#pragma once

#include "platform/registry.hpp"

namespace geometry {

platform::Results tolerance(int nargout, const platform::Args& args);
void set_tolerance();
void plot_tolerance();

void registerToleranceFunctions(platform::FunctionTable& table);

} // namespace geometry
