// The file-defined feed window `feedfile`: the user loads a feed pattern
// file, computes its radiated power and gain, sees the illumination it gives
// on the first surface, and OK makes it the project's feed and computes the
// currents.
//
// The window keeps the file's rows, the stored pattern and its power in its
// own application data until OK: Compute never touches the project, and
// Cancel or the close box leave it as it was. One window at a time: opening
// it again raises the open one.
#pragma once

#include "platform/registry.hpp"

namespace feed {

// `feedfile`: no arguments open the window (result 1 its figure when asked
// for); the callback form runs one of its local functions.
platform::Results feedfile(int nargout, const platform::Args& args);
// Fills the open window for a feed: the project's length unit, an empty
// pattern, Compute and OK off.
void set_feedfile();
// Draws the illumination of surface row 1 by the window's pattern into the
// window's axes.
void plot_feed();

void registerFeedfileFunctions(platform::FunctionTable& table);

} // namespace feed
