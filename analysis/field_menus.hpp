// The layout steps of the two analysis windows and the axis-limit fields.
// Each acts on the active analysis window (window_access.hpp) only.
#pragma once

#include <array>

namespace analysis {

// The eight manual axis-limit controls (limit edits and their labels).
inline constexpr std::array<const char*, 8> kAxisFieldTags{"textfieldmin", "textfieldmax", "textabscissa",
                                                           "textdbdegs",   "xminfield",    "xmaxfield",
                                                           "yminfield",    "ymaxfield"};

// `set_farfieldmenu`: shows the far-field group and the spill-over and
// blockage boxes; hides the near-field group, the boxes' frame, the three
// hidden menu items and the display-option and axis-limit controls; applies
// the single-surface rule (fewer than two surfaces in the main window's
// `surfacedata`: both boxes unticked and disabled, their frame disabled);
// last loads the far cut presets (`set_farcuts`).
void set_farfieldmenu();
// `set_nearfieldmenu`: hides the far-field group, the display-option and
// axis-limit controls, the boxes' frame and the three menu items; shows the
// two boxes and applies the single-surface rule. The near-field controls
// keep what the layout and the near presets gave them.
void set_nearfieldmenu();

// `disable_axisfield`: hides the eight axis-limit controls.
void disable_axisfield();
// `enable_axisfield`, its converse: shows them.
void enable_axisfield();

} // namespace analysis
