// The steps behind the analysis windows' controls, shared by both window
// modules. Each works on the active analysis window.
#pragma once

#include "analysis/window_access.hpp"

#include <string>

namespace analysis {

// --- computation requests (computation.cpp) -----------------------------------------

// The far-field OK of the far window.
void farOkInFarWindow();
// The far-field OK that the near window carries (hidden while it is laid out
// for near-field work): the same steps with the near window's own export
// control and a longer pause before the window goes.
void farOkInNearWindow();
// The near-field OK.
void nearOk();

// --- display options (display_options.cpp) ---------------------------------------------

void radiomag();
void radiophase();
void radio3dview();
void radiocontour();
void radiofieldauto();
void radiofieldman();

// --- menus, plot button and closing (closing.cpp) ----------------------------------------

// Exit item: closes the window's menu object (the handles table's field
// `menuField`) and then asks the main window to close.
void exitItem(const Value& handles, const std::string& menuField);
void saveEfieldItem();
void lobeItem();
void plotfield();
void analysisFrameItem();
// The close request: re-enables the workflow controls and deletes the window.
void closeRequest();
// Run when an analysis window is deleted, by whatever path.
void windowDeleted(Handle window);

// Disables the main window's analysis menu items while an analysis window is
// open (keeping their state to restore).
void lockAnalysisMenus();

} // namespace analysis
