// Project records and workflow state of the main window: the start state,
// the new-project reset, the enabling rules of the fourteen workflow
// controls and the change flags that mark a surface as defined and the
// induced currents as computed or stale.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include <array>
#include <functional>
#include <initializer_list>

namespace app {

// The fourteen workflow controls, in the order the enabling rules switch them.
inline constexpr std::array<const char*, 14> kWorkflowControls{
    "radiobutton_newgeometry", "edit_surface",     "Tag_gview_surface",         "tag_gsave_surface",
    "Tag_tolerances",          "radiobutton_setfeed", "popupmenu_choosefeed",   "edit_feed",
    "Tag_csetfeed",            "push_far_field",   "push_near_field",           "get_analysis",
    "popupmenu_select_farfield", "popupmenu_selectnearfield"};

// The start state of the main window: long title, top-level menus and
// selection popups hidden, start picture shown, a clean project without file
// and fresh workflow state cells.
void tovra_init();
// A new, empty project: every holder that a project file saves is reset
// (geometry, feed, record store, geometry and feed codes, editor memories,
// tolerance memory, current analysis record), and so are the availability
// flags, the last results, the display kind and the recorded-data list with
// its selection; menus and popups shown, start picture hidden, title the
// program name, project clean and without file.
void tovra_new_init();

void enable_all();
void disable_all();
// The geometry phase: geometry commands and the new-feed radio on, the feed,
// analysis and recorded-result commands off.
void enable_geometry();
// The workflow of a project read from its state cells: everything once the
// currents are computed on a defined surface, else the geometry phase. The
// panels then switch what their own state allows.
void workflowFromFlags();

// Run by the OK of every feed window: marks the currents as computed, or,
// with no surface defined, shows the error and leaves them unmarked.
void flag_feed();
// Run by the OK of the geometry, file-surface and tolerance windows: marks
// the surface as defined; when currents had been computed, warns, clears the
// mark, refreshes the feed panel and reopens the active feed window filled
// with the stored feed.
void flag_surface();
// Run when the analysis method changes: records the choice; when currents
// had been computed, the same warning and reopening as flag_surface.
void flag_options();

// Whether a window that edits the project (geometry, file surfaces,
// tolerances, a feed window, an analysis window) is open.
bool editorOpen();
// The open window of an editor: the one opened from its layout, else the
// figure carrying its tag; 0 when none is open.
platform::graphics::Handle editorWindow(const char* window);
// The geometry record as the project keeps it. While a new-feed window is
// open `surfacedata` shows row 1 at the committed feed position, which stays
// only if that window publishes a feed: until then the record it replaced.
platform::Value storedSurfacedata();
// Opens an editor and fills it. When a filling step fails the window goes
// again before the error goes on, so that no half-filled window is left.
void openEditor(const char* window, std::initializer_list<const char*> initialisers);
// The same with filling steps of the caller's own, which get what the window
// function returned (`nargout` results).
void openEditor(const char* window, const std::function<void(const platform::Results&)>& fill, int nargout = 0);
// Closes every open editor without asking: the project they edit is being
// replaced.
void closeEditors();
// Closes the graphics window through its own close button, when it is open.
void closeGraphicsWindow();
// Forgets the field results kept per display kind: they were computed for a
// system that is no longer the stored one. Held records carry their own
// summary and stay.
void withdrawResults();

// `set_copxtp`: an empty step of the analysis commands.
void set_copxtp();

void registerWorkflow(platform::FunctionTable& table);

} // namespace app
