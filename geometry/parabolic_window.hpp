// The reflector geometry window `parabolic` and the functions that read and
// write its fields: the design equations in their window form, the mesher of
// the commit, the refill of a stored design, the switching of the
// subreflector controls, the sketch and its drag handles.
//
// Every function here works on the geometry window found by its layout and
// its controls through the window's handles table; the design record and kind
// they read and write are the window's working copies (parabolic_access.hpp),
// and the main window's holders change only at OK. Each function runs its
// core before its first write, so a refused design (a RuntimeError with the
// message to show) changes nothing.
#pragma once

#include "geometry/mesh.hpp"

#include "platform/registry.hpp"

#include <string>

namespace geometry {

// --- design equations, window form (cores: set_parabolic.hpp,
// set_subreflector.hpp, trian_subreflector.hpp, trian_surfaces.hpp) ---------------

void set_parabolic(double f, double hoff, double dx, double dy);
// tilt in radians; type "cass", "greg", "cass_inv", "greg_inv", "cass_conf", "greg_conf".
void set_subreflector(double fs, double e, double tilt, const std::string& type);
void update_subreflector();
// The subreflector mesh mapped from a paraboloid mesh, by the window's design.
Mesh trian_subreflector(const Nodes& P, const Triangles& T);
// Meshes the design into the working record and replaces the main window's
// analysis record by the aperture box.
void trian_surfaces();

// --- form state -----------------------------------------------------------------

// The 33 controls that only a dual system uses, on or off together.
void enable_subreflector();
void disable_subreflector();
// At each opening: five entries of the type list, blockage toggles hidden.
void restriction_parabolic();
// Refills the window from the stored typed entries (`text_properties`) to
// edit the stored design; the caller then runs update_subreflector and
// plot_parabolic.
void set_edit_parabolic();

// --- sketch ------------------------------------------------------------------------

void plot_parabolic();
void hot_parabolic(const std::string& action);
void hot_focal();
void hot_edgeup();
void hot_edgedo();
void hot_feedsub();
void hot_vertexsub();

// --- the window ----------------------------------------------------------------------

// No argument: opens the window (one instance) and returns its handle when a
// result is asked for. A text first: runs the window's local function (or a
// program function) of that name with the other arguments; an error it
// raises is written to standard error and shown in an error dialog, and
// whatever the callback had changed in the window is put back.
platform::Results parabolic(int nargout, const platform::Args& args);

// Enters `parabolic`, its 25 local functions and every function above in the
// table, with their declared counts.
void registerGeometryWindowFunctions(platform::FunctionTable& table = platform::functions());

} // namespace geometry
