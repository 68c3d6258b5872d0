// The interpolation windows: `interpolation` refines a recorded far-field
// phi-constant or theta-constant cut, `interpolation_uv` a recorded u-v
// grid, by band-limited interpolation over a wanted range, and save the
// refined result as a new record. Both are opened by the lobe-analysis
// window for the record selected in its list, and work on that record until
// they close.
#pragma once

#include "platform/registry.hpp"

namespace sampling {

using platform::Args;
using platform::Results;

// Window functions: no arguments open the window (result 1 its figure when
// asked for); the callback form runs a local function.
Results interpolation(int nargout, const Args& args);
Results interpolation_uv(int nargout, const Args& args);

// Registers both windows, their local functions and the numeric routines
// that are reachable by name.
void registerSamplingFunctions(platform::FunctionTable& table);

} // namespace sampling
