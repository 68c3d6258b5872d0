// Presentation controls of the graphics window: the view sliders, the
// drawing switches (magnitude/phase, polarisation, 3-D surface, feeds,
// separate figure, display list, surfaces and sources), box, grid and
// aspect, the automatic and manual axis limits, and the live cursor readout.
//
// All of them are local functions of `plot_all` taking the three callback
// arguments (hObject, eventdata, handles); they find every control again by
// its tag. The ones that redraw run `plot_all/tag_graphics_Callback` by name.
#pragma once

#include "platform/registry.hpp"
#include "platform/value.hpp"

namespace graphics {

using platform::Args;
using platform::Value;

// Registers the controls' callbacks as "plot_all/<name>" entries (3 inputs,
// no outputs); line numbers are left for the window's own table to place.
void registerViewControls(platform::FunctionTable& table);

// Those the redraw runs itself after every completed drawing.

// Flips the box state held in the check mark of `tag_box`, mirrors it into
// `set_box` and `checkbox_box` and applies it to the current axes.
void tag_box_Callback(const Args& a);
// The same for the grid (`tag_grid`, `set_grid`, `checkbox_grid`).
void tag_grid_Callback(const Args& a);
// Automatic limit mode: the limits of the last drawing (the UserData of
// `X_axis`, `Y_axis`, `Z_axis`) onto the current axes and into the six
// limit edits, which are disabled; cuts and contour maps seen from above.
void tag_Autoaxis_Callback(const Args& a);
// Shows or hides the cursor objects of the curves on show after `dinamic`.
void dinamic_Callback(const Args& a);

} // namespace graphics
