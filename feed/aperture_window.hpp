// The aperture feed window `aperture`: the user defines a radiating
// aperture (rings or patch, cosine or Gaussian illumination, J, M or both,
// polarisation, frequency, axial displacement, the feed frame), sees its
// currents or the phase error it gives on the first surface, and OK makes it
// the project's feed and computes the currents on every surface.
//
// The window works on copies: its hidden holders `surface` and `feed` carry
// the working geometry and feed records from the moment it is filled. Every
// change reruns the aperture model (`aperture_field_new`), which computes
// everything before it writes the holders and redraws the preview. A
// callback that is refused (an entry that is no positive size, a "none"
// entry of a list, a Gaussian pedestal that is not positive, a field the
// model cannot form) puts every control and holder back as it was and shows
// why. OK computes the model and the solver's currents into temporaries and
// publishes the feed, the geometry with its currents, the summary, the editor
// memory and the workflow state together; the window takes no input while it
// runs, and a failure leaves the project as it was. Closing the window
// changes nothing in the project.
//
// Lengths are the project's: the wavelength is the frequency's in the
// project's length unit, which the feed record keeps in element 1.
#pragma once

#include "feed/array_window.hpp"

#include "platform/registry.hpp"

namespace feed {

// `aperture`: no arguments open the window (one instance, raised when open)
// and return its figure when asked; the callback form (a local name, the
// object, [], the handles table) runs that local function.
platform::Results aperture(int nargout, const platform::Args& args);
// Fill the open window for a new feed on the stored geometry (12 dB edge
// taper sizes at 10 GHz), or with the stored aperture feed.
void set_aperture();
void set_edit_aperture();
// Recomputes the model from the window's controls and holders, writes the
// holders and redraws the preview.
void aperture_field_new();

// The solver the OK runs on the records it has built (the aperture passes
// of solver/set_sumhfield.hpp); the solver library installs it.
void setApertureSolver(CurrentSolver solver);

void registerApertureFunctions(platform::FunctionTable& table);

} // namespace feed
