// The file-surface window `open_surface`, where a reflector system is built
// from node and triangle files one surface after another, and the surface
// export window `save_surfaces`, which writes any surface of the project's
// geometry to the same files.
//
// The file-surface window works on a copy of the geometry record, kept in
// its hidden holder `open_surface_surfacedata` and taken from the main
// window's `surfacedata` at every opening; the length unit is its popup
// `b_openlength`. Only OK writes the main window (geometry, feed record,
// aperture box, codes, modified mark); Cancel and the close box leave the
// project as it was. Each callback runs all or nothing: an error (a damaged
// file, an aim point on the feed point) puts the window back as it was
// before the callback and shows the message.
//
// The export window (figure tag `save_surfaces`, one instance) only reads
// the geometry record.
#pragma once

#include "platform/registry.hpp"

namespace geometry {

// No argument: opens the window (a window already open is closed first, so
// every opening starts from the project) and returns its handle when a
// result is asked for. A text first: runs the window's callback of that
// name with the other arguments. Anything else does nothing.
platform::Results open_surface(int nargout, const platform::Args& args);

// After open_surface on a committed file geometry: refuses with "No surface
// defined" when the project holds no geometry record, else clears the
// loaded flags and shows the last row's points so that what OK stores is
// what the window shows.
void edit_open_surface();
// Starts the next surface row of the window's copy (feed at the origin,
// both files still to read); a new geometry starts in metres.
void set_surface();
// Half-angles and rim ellipse of the current row, from its feed point, feed
// axis and nodes; shown in the window.
void set_subtend();
// The default aim point of the current row from its nodes, stored and shown.
double set_target_one();
// Replaces the main window's analysis record by {aperture box of the
// current row}.
void trian_surface_file();
// Draws the current row (and the earlier ones while `allsurfaces` is ticked)
// in the window's axes.
void plot_surfacefile();

// No argument: opens the export window, or raises the open one. A text
// first: runs its callback.
platform::Results save_surfaces(int nargout, const platform::Args& args);
// Starts the export window on surface 1 and draws.
void set_save_surfaces();
// Draws every surface, the chosen one red with its feed point.
void plot_save_surfaces();

void registerFileSurfaceFunctions(platform::FunctionTable& table = platform::functions());

} // namespace geometry
