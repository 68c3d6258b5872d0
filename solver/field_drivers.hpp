// The named field drivers `set_farfield_array` and `set_nearfield_array`:
// they read the analysis window's fields and the main window's holders, run
// the record cores and write the results back. They take no arguments and
// return nothing; the analysis window's OK calls them as a statement and
// reads the result from the UserData of `pushanalysis`.
//
// The window layer says how a tag is found (across all open windows) by
// filling ControlAccess, so this folder stays free of windows.
#pragma once

#include "solver/field_records.hpp"

#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <functional>
#include <string>

namespace solver {

// Where each tag lives is the window layer's business: `farcuts`,
// `faru1` .. `farnv`, `nearcuts`, `nearu1` .. `nearnw`, `checkspillover`,
// `checkblockage` and `gaindbi` are controls of the open analysis window;
// `pushanalysis`, `surfacedata`, `feeddata`, `edit_feed` and `checkboxPTD`
// belong to the main window (other windows reuse `edit_feed`, so it is the
// main window's that counts).
struct ControlAccess {
    // The property of the control or holder tagged `tag`; the empty value
    // when none carries the tag.
    std::function<platform::Value(const std::string& tag, const std::string& property)> get;
    // Sets the property on every control tagged `tag` (none: nothing happens).
    std::function<void(const std::string& tag, const std::string& property, const platform::Value& value)> set;
    // The file-defined feed's pattern (efield_sampled on the current feed
    // record), for the spill-over term of that feed kind.
    SampledPattern sampledPattern;
};

// Reads, in the order of FarFieldInput's wiring, runs the core, then sets
// the String of `gaindbi` and last the UserData of `pushanalysis`. An entry
// that is not exactly one real number, a missing control or holder, and any
// error of the core raise platform::RuntimeError before anything is written.
void set_farfield_array(const ControlAccess& ui);
// Likewise, writing only the UserData of `pushanalysis`.
void set_nearfield_array(const ControlAccess& ui);

// Registers both in the function table with no arguments and no results, so
// that a call by name with either stops with the run-time count error
// ("... File: set_farfield_array Line: 2 Column: 1 The function
// "set_farfield_array" was called with more than the declared number of
// inputs (0).").
void registerFieldDrivers(ControlAccess ui, platform::FunctionTable& table = platform::functions());

} // namespace solver
