// The far-field analysis window `analysis_far` and the near-field analysis
// window `analysis_near`: where the user sets the cut kind, the ranges and
// point counts of a field computation and the spill-over and blockage
// switches, and starts the computation.
//
// The main window opens a window by calling its function with no argument,
// then prepares it in its own callback: the single-surface rule, the cut kind
// (`farcuts` / `nearcuts` Value), `set_farcuts`, `set_nearcuts`,
// `disable_axisfield`, the layout step (`set_farfieldmenu` /
// `set_nearfieldmenu`) and `disable_all`. The preparation steps reach the new
// window as the active analysis window (window_access.hpp).
//
// Each window is open at most once: calling its function while it is open
// brings the open one forward. While any analysis window is open, the main
// window's far-field and near-field menu items (which bypass the workflow
// controls) are disabled; they get their state back when the last analysis
// window goes.
//
// The OK buttons run the field computation `set_farfield_array` or
// `set_nearfield_array` by name, keep the new analysis record as the last
// result of its cut kind (`tag_text_analysis` UserData, row = cut kind,
// column 1 far / 2 near), choose its display kind (`tag_plot`), mark it
// available, close the window, re-enable the workflow controls and hand the
// result to the graphics window (`plot_all`, `set_display`, `analysisupdate`,
// each by name). A failed computation puts the OK button's caption and
// colours back, leaves the analysis record as it was, re-enables the workflow
// controls and shows the error; the window stays open for another try.
#pragma once

#include "platform/registry.hpp"

namespace analysis {

// No argument: opens the window (or brings the open one forward) and gives
// its figure when a result is asked for. A text first: runs the window's
// local function of that name, or else the program's function of that name,
// with the other arguments; an error it raises ends that callback only: its
// message is written to standard error and shown in an error dialog titled
// "Error". Any other first argument does nothing.
platform::Results analysis_far(int nargout, const platform::Args& args);
platform::Results analysis_near(int nargout, const platform::Args& args);

// Enters the two window functions, their local functions and the public
// commands `set_farcuts`, `set_nearcuts`, `set_farfieldmenu`,
// `set_nearfieldmenu`, `disable_axisfield` and `enable_axisfield` in the
// function table, with their declared counts, and the field drivers
// `set_farfield_array` and `set_nearfield_array`, which read and write the
// active analysis window and the main window (field_driver_access.hpp).
void registerAnalysisFunctions(platform::FunctionTable& table = platform::functions());

} // namespace analysis
