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

// The same passes for the aperture feed's records (the feed record is not
// rewritten).
platform::Value run_set_sumhfield_aperture(const platform::Value& surfacedata, const platform::Value& feeddata);

// `set_sumhfield`: the same on the main window's `surfacedata` and
// `feeddata`, writing `surfacedata` after every source step and `feeddata`
// once at the end.
void set_sumhfield();

// `set_sumhfield_aperture`: the aperture passes on the main window's
// records, writing `surfacedata` after every source step; `pushanalysis` is
// enabled at the end.
void set_sumhfield_aperture();

// Enters `set_sumhfield`, `set_sumhfield_aperture` (no arguments, no
// results) and the feeds' direct radiation `feedradiation`(p_i, n) and
// `apertureradiation`(Pcobs, cut) on the main window's records in the
// function table, gives the cos-q feed window its solver and the aperture
// feed window its near-field kernels and solver.
void registerSolverWindowFunctions(platform::FunctionTable& table = platform::functions());

} // namespace solver
