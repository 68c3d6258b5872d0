// The current solver in the form the feed windows call it: the PO/PTD choice
// read from the main window's check box `checkboxPTD` at every source step,
// the progress dialog, and the aspect of the current axes at the end.
#pragma once

#include "platform/registry.hpp"
#include "platform/value.hpp"

namespace solver {

// The solver on given records (the cos-q feed window's OK runs it on the
// records it has built, before anything is stored): returns the geometry
// record with the incident fields of every surface after the first and the
// back-radiated row. Stores nothing.
platform::Value run_set_sumhfield(const platform::Value& surfacedata, const platform::Value& feeddata);

// `set_sumhfield`: the same on the main window's `surfacedata` and
// `feeddata`, writing `surfacedata` after every source step and `feeddata`
// once at the end.
void set_sumhfield();

// Enters `set_sumhfield` (no arguments, no results) and the feeds' direct
// radiation `feedradiation`(p_i, n) and `apertureradiation`(Pcobs, cut) on
// the main window's records in the function table, and gives the cos-q feed
// window its solver.
void registerSolverWindowFunctions(platform::FunctionTable& table = platform::functions());

} // namespace solver
